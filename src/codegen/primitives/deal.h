// Deal: L?.R, L distinct indices drawn at random from the R indices of
// the index origin (IO to R-1+IO).
//
// PFDEAL writes a run-time domain test (L below 0, R below 1 or L above R
// print the deal's own message and end the program with status 99), then
// one of two draws.  A small L (L < R>>4) is drawn by rejection: each
// randomn draw that repeats an earlier one is drawn again, and only L
// elements are reserved.  Any other L shuffles all R indices and keeps
// the first L; a target of fixed size, which has room for L only, gets
// the deal through the integer buffer (or vector temporary) and a store.
// Both operands are scalars of boolean or integer type; any
// other count or type stops at compile time.  The rejection loop's label
// takes the deal's own label number, so one function may hold several
// deals.
//
// Reads the operand descriptors and texts of SETNAMES (the naming state), the index
// origin, GenLine and the function's C name.  Leaves lines in CodeLines
// and the result bound to n.TARG.
#pragma once

#include "codegen/generators.h"

namespace kav {

// The deal of the operands in hand into n.TARG; GenReturn is the
// binding's code.
GenResult PFDEAL(const GenRequest& request, NamingState& n);

}  // namespace kav
