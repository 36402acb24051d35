// Laminate: A,[k+0.5]B joins two arrays of one shape along a new axis of
// length 2 (codes 82 to 88, the new axis before the operands' axis
// code - 82).
//
// PFLAMI writes the code of one laminate node.  Either operand may be a
// singleton, which fills the whole half of the result that it gives.  A C
// scalar target takes the one element; two scalars make a vector of two;
// with the new axis first the result is the left operand followed by the
// right one, with the new axis later it interleaves the operands' cells
// (the elements of the axes after the new one).  Packed booleans are moved
// by bitsmov1 at the result's bit cursor, a singleton half being a run of
// ones (copybits1) or nothing; a boolean operand of a numeric result is
// converted to integers first.  An empty operand takes the general path:
// its count is 0, and the run-time length check still compares it with
// the other operand.
//
// Reads the expression-list record and the texts of SETNAMES; leaves lines
// in CodeLines.  Compile-time stops: "New axis in laminate larger than 1+
// old-rank" and "LENGTH ERROR IN PFLAMI."; the generated program checks
// the lengths it cannot know.
#pragma once

#include "codegen/generators.h"

namespace kav {

// The laminate of the request's code.
GenResult PFLAMI(const GenRequest& request, NamingState& n);

}  // namespace kav
