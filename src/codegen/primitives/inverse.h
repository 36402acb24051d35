// Matrix inverse: #.M, the inverse of a square real matrix.
//
// PFINVERT makes one call of the runtime's mat_inverse, which reads a copy
// of its first argument and may write the inverse over it: the operand is
// never changed, and an operand that is also the target needs no copy
// beyond the one the result's bookkeeping makes (TRANSFAD).  The result
// takes the operand's shape.  An integer or boolean operand is first
// stored as reals into the real matrix temporary FirstTempVar + 3
// (the work's TempVar), which the call then reads.
// Squareness is checked on the operand as it stands before a conversion:
// lengths known at compile time that differ stop with "ROP must be a
// square matrix for inversion.", as a vector or an array of higher rank
// does; open lengths are compared by the generated program before the
// call, which stops with the length error when they differ.  The order
// is the first length: its digits when known, else the descriptor's
// dims[0] or the real buffer's first length slot.  The inverse of one
// element (a scalar or a 1 by 1 matrix) is its reciprocal, through the
// same call in the real register d, so that 0 stops as "Singular matrix".
//
// The matrix divide calls the PFINVERT slot with the target
// FirstTempVar + 3 and its right operand (B) as the dispatch prepared it:
// afterwards that temporary holds the inverse of B (elements, reall,
// dims), B's own values are as they were, and the expression list's
// result (Expr.Saved.ListResult) is untouched.
//
// Reads the expression-list record and the texts of SETNAMES; leaves
// lines in CodeLines and the rewritten right operand.
#pragma once

#include "codegen/generators.h"

namespace kav {

// The work of one inverse: the real matrix temporary (FirstTempVar + 3)
// that an integer or boolean operand was stored into, -1 while the
// operand is read where it stands.
struct InverseWork {
    int TempVar = -1;
};

// The inverse of the right operand in hand into n.TARG.
GenResult PFINVERT(const GenRequest& request, NamingState& n);
// The same on the work w, which it leaves for the caller to read; the
// entry hands it a fresh one.  For the unit tests.
GenResult invert_with(const GenRequest& request, NamingState& n, InverseWork& w);

}  // namespace kav
