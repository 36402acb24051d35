// cntright: the monadic array evaluator of the compile-time fold.
//
// COMPUTE1 hands it grade, reverse, transpose, first-axis reverse, format
// and matrix inverse of one constant that it has fetched into a
// Fold1Context.  It works on the operand's values as reals and computes
// them with the runtime's routines (a_grade, the reversals, a_fmtI,
// mat_inverse), leaving the result's elements in Fold1ResultValues or
// Fold1CharResult and its shape vector in Fold1ResultShape (empty for a
// scalar).  It makes no table row: fold_by_cntright stores the result.
//
// The ranks it has no case for stop with the "GENERAL ... NOT IMPLEMENTED."
// text of the code, the reverses along an axis with their reports.  The
// cases whose value is not settled (a character operand of grade and
// matrix inverse, format of reals, the inverse of anything but a non-empty
// square matrix) answer NoFold.  mat_inverse ends the process itself on a
// singular matrix or an order above 100, before the C file is begun.
#pragma once

#include "analysis/constants/fold_context.h"

namespace kav {

// numeric: the operand's flag; code: the primitive.
CntvalOutcome cntright(Fold1Context& ctx, int numeric, int code);

}  // namespace kav
