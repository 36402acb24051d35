// The shape idioms: 1^.#X and _1^.#X (the first and the last length of
// X), 1!.#M and _1!.#M (the last and the first length of a matrix), and
// ##X (the rank of X), each a one-element integer vector produced without
// building the shape of X.
//
// A length or a rank known at compile time becomes a new one-element
// integer row of the numeric-constant table (shape number 1), the first
// number of the result pair; the generated program also gets the line
// "  c6=<v>;".  The predefined row 6 (the vector 1, which the folds hand
// out) is never written, so two idioms of one expression each keep their
// own value.  A length open at compile time is read from X's descriptor
// at run time into an integer typed temporary (GETTARG), the second
// number of the pair, marked in TempHoldsShape; the length of a vector of
// open count in a scratch buffer is read from the buffer's count slot.  X
// is a constant, a value in a scratch buffer (whose needed length must
// otherwise be recorded: "I am not sure why you are here") or a variable;
// X in a typed temporary
// stops with "unknown REGRNK", any other residence with "INTERNAL ERROR:
// Illegal residence number in GENRHO" or, for the rank, "COMPILATION
// ERROR: ILLEGAL ARG FOR GENRORO.".  A rank recorded as open stops as the
// naming stops such an operand, with "VSTOFMT=4".
//
// The shape family of the dispatch calls PFTAKRHO only for X of known
// rank 1 or more and PFDRPRHO only for a matrix X, the ranks for which
// the idiom has one element.
//
// Reads the request's right operand (X), the constant, variable and
// shape tables and the buffer state; leaves lines in
// CodeLines, the new constant rows, and a typed temporary with its mark.
#pragma once

#include "codegen/generators.h"

namespace kav {

// N^.#X for N = request.LeftValues[0], 1 or -1.  The result's
// RightOpConst is the constant row, its TARG the temporary; the other -1.
GenResult PFTAKRHO(const GenRequest& request, NamingState& n);
// N!.#X of a matrix X, the same way.
GenResult PFDRPRHO(const GenRequest& request, NamingState& n);
// ##X: RightOpConst the row that holds the rank.
GenResult GENRORO(const GenRequest& request, NamingState& n);

}  // namespace kav
