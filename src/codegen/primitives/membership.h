// Membership: A?B, a boolean array of the shape of A whose element is 1
// where that element of A equals some element of B.
//
// PFMEMBSP writes one of three forms.  A scalar target gets the test in
// line: one comparison, a search loop that stops at the first match, or
// membsp0b over a packed B.  Two arrays go to the runtime's search for
// their types (membspi, membspd, membspc, membspn, membspm; a packed
// operand beside another type is widened to integers first).  One-element
// operands, progression constants and two packed operands get loops over
// the result's words, 32 bits at a time; two packed operands are answered
// from whether B holds a 1 and whether it holds a 0.  Equality is the
// one of every comparison of reals in generated code: a pair with a real
// side is equal within the tolerance QDCT of the larger magnitude, and
// integers and characters compare exactly.  A character operand beside a
// numeric one finds nothing: the result is all zeros.  Words shift as
// unsigned values; a sum or difference under a shift is bracketed, as
// -Wall wants it.
//
// PFMEMBSP gives the target A's shape itself (TRANSFAD 'L'): a packed
// operand held in the boolean buffer that the result takes, when it is
// searched as integers, is widened before the buffer becomes the
// result's.
//
// Reads the operand descriptors and texts of SETNAMES (the naming state) and the
// constant table.  Leaves lines in CodeLines, the operand descriptors of a
// conversion and the element texts of the loops in the naming state.
#pragma once

#include "codegen/generators.h"

namespace kav {

// The membership of the operands in hand into n.TARG.
GenResult PFMEMBSP(const GenRequest& request, NamingState& n);

}  // namespace kav
