// Monadic format: +.X, the characters that represent a scalar or a
// vector.
//
// PFFORMAT writes the code of one format node.  A character operand is
// its own format: a vector is moved into the result block, a scalar into a
// C scalar target by one assignment (into any other target by the store).
// Numbers are formatted at run time into a malloc'd text (pBuff0): a
// vector of integers by a_fmtI, of reals by a_fmtD with FmtPrecision
// digits, one integer by sprintf "%d", one real through the register d by
// a_fmtD; packed booleans are widened to integers first (BOOL2INT), a
// single one held in a word is read as its bit.  The text is copied into
// the result block, a character vector of its length, and freed.  The
// dyadic form and an operand of rank two or more stop the run through
// ERROR ("Dyadic format not implemented", "Rank > 1 Format not
// implemented").
//
// Reads its request and the texts of SETNAMES; leaves
// lines in CodeLines and the binding of the result to n.TARG.
#pragma once

#include "codegen/generators.h"

namespace kav {

// The format of the right operand in hand into n.TARG; the request's
// code is the operation's (40 for the monadic form).
GenResult PFFORMAT(const GenRequest& request, NamingState& n);

}  // namespace kav
