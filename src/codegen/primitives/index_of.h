// Index-of, A!B: for each element of B the origin plus the position of its
// first occurrence among the elements of A (in ravel order), or the origin
// plus the count of A when it does not occur.  The result is an integer
// array with the shape of B.
//
// The dispatch has given the target B's shape and storage (TRANSFAD 'R')
// before GENIDXOF runs; it writes the element values only.  By the
// operands it writes one of these shapes: a search loop for one right
// element; a nested search loop for one left element or a constant whose
// elements are written inline (a progression, a repeated character, any
// numeric right constant); a fill loop for a left known to be empty, or
// for a character beside a number, which never equals it; a call of the
// typed runtime search (idxofi, idxofd, idxofc, idxofn, idxofm) otherwise.
// Two packed-boolean operands go to the runtime's bit searches
// (boolidxof, bol1idxof, findfst0, findfst1) or, one element each, to a
// two-line formula.  Reals compare tolerantly in the loops as in the
// runtime (within QDCT of the larger magnitude); integers and characters
// exactly.  A packed boolean of several elements beside another type is
// widened to integers first; a one-element boolean held in a word is read
// as its top bit.
//
// Reads the naming texts (SETNAMES) and the operand descriptors; leaves
// lines in CodeLines.  Stops with "GENIDXOP FOR EQUAL TYPE OPS ONLY" for
// operand types that cannot be searched, and with "RANK ERROR IN INDEX OF"
// for a boolean left operand of one element that is not a vector.
#pragma once

#include "codegen/generators.h"

namespace kav {

// The index-of of the operands in hand into the target TARG.  Answers
// nothing.
GenResult GENIDXOF(const GenRequest& request, NamingState& n);

}  // namespace kav
