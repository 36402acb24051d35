// Compress L/R (code 5, along the last axis) and L/.R (code 6, along the
// first): the elements of R at the positions where the boolean mask L
// holds a 1, in order.
//
// PFCOMPRE walks L one packed 32-bit word at a time: the current element
// is the sign bit of the word, which is shifted left once per position,
// and a word is left as soon as its remaining bits are all 0.  The
// result's count comes first from no_of_ones, so its block is reserved
// once; elements are copied one by one, or bit by bit for a packed R into
// a result whose words were zeroed.  A comparison that PFCOMPB left
// pending (the naming state's PendingCompare) is taken over as the condition of one
// loop over the positions, so that (A>0)/A never stores its mask.
//
// L conforms with R when their counts are equal or either is 1 (then it
// stands for as many copies of itself), tested in one run-time line; a
// side of open length that holds one element at run time is widened.  An
// L of integers or reals is checked to hold only 0s and 1s (the run-time
// domain error) and packed into the boolean array temporary.  An L known
// to hold one element gives all of R or an empty result, for R of any
// rank; any other L beside R of rank 2 or more stops the run with the
// stop line.  A C scalar target takes R's element when L is one 1 bit,
// and the length error otherwise.
//
// Reads its request and the texts of SETNAMES; leaves lines in CodeLines,
// the buffer record of a scratch-buffer target, the result bound through
// UPDATEAD/UPDATEAZ (or UPDATEA0),
// and clears the comparison hand-over it takes.
#pragma once

#include "codegen/generators.h"

namespace kav {

// The compress of the operation in hand.  Its GenReturn is the storage
// code of the bound result: 24 a variable, 20 + t the scratch buffer of
// type t; -1 for a C scalar target.
GenResult PFCOMPRE(const GenRequest& request, NamingState& n);

}  // namespace kav
