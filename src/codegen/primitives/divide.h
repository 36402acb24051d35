// Matrix divide: L#.R, the solution X of R +.x X = L, computed as the
// inverse of R times L.
//
// PFDIVIDE writes no arithmetic of its own: it has the inverse of R built
// into the real matrix temporary FirstTempVar + 3 through
// the PFINVERT slot, then describes that temporary as the left operand
// and L as the right one, gives the statement its target back and calls
// the inner product +.x (PFINNERP) into it.  The temporary is described
// with R's own element count (n x n, or open), so that the product reads
// the whole inverse and checks its length against L's.  The product's
// request names the temporary and L as its operands, and is lent to the
// naming state and the expression-list record (lend_operands), where they
// stay for the rest of the statement.
//
// Reads its request; leaves lines in CodeLines, SavedTARG (the target at
// entry) and the product's operands in the shared state.
#pragma once

#include "codegen/generators.h"

namespace kav {

// The matrix divide of the operands in hand into n.TARG.  GenReturn
// is the product's binding code.
GenResult PFDIVIDE(const GenRequest& request, NamingState& n);

}  // namespace kav
