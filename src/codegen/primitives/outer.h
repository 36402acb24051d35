// Outer products L .:f R (DerivedCode outer_product_code(f)).
//
// PFOUTERP writes the code of one outer-product node: the result has the
// shape of L followed by the shape of R, its element at ravel position
// i x RightLen + j being L[i] f R[j].  It takes one of several roads:
// a scalar operand makes it an ordinary scalar function (conformability
// check and the scalar generator of f); an operand of one element runs
// that generator after the outer product named the operands and sized
// the result; two packed booleans with or, and or a comparison go to
// OUTPLOGIC (times and min of booleans being and, max being or, residue
// being less, since 0|y is y and 1|y is 0); nor and nand of two booleans
// are the complement of or and and, built in the second boolean
// temporary; a comparison of other operands writes packed
// rows of bits (BCOMPAR); the circle with a constant left vector writes
// one loop over R per left element, its function chosen at compile time;
// every other function writes two nested element loops.  A single
// packed-boolean operand is converted to integers first.  The run stops
// with "Logical outer product not supported yet." for nor and nand of
// non-booleans, "Illegal outer product." for a function outside the
// scalar ones, and "COMPILER LIMIT. ON OUTER PRODUCT OF TRIG FNS: LEFT
// ARG CST LGTH." for a circle whose left count is open.
//
// OUTPLOGIC writes the outer product of two packed booleans by or, and or
// a comparison: each row of the result is a copy of R, its complement,
// all zeros or all ones, chosen by one bit of L and written by a bit
// mover (bitsmov0, bitsmovc, copybits1) into the cleared result.
//
// Read the expression-list record and the naming texts; may convert
// operands (BOOL2INT); leave lines in CodeLines and CircleLeftIndex.  The
// function's texts (PICKPFC, or the comparison of the rows of bits) are
// each road's own.
#pragma once

#include <vector>

#include "codegen/generators.h"

namespace kav {

// The outer product whose DerivedCode is the request's code into
// n.TARG.  Its GenReturn is what UPDATEAZ returns, SFSHAPECK's code
// on the scalar road, and 24 on the road of nor and nand.
GenResult PFOUTERP(const GenRequest& request, NamingState& n);
// The rows of two packed booleans by code codes[0] (12, 13, 16 to 21),
// after the result's count is in r0 and its block reserved.
void OUTPLOGIC(NamingState& n, const std::vector<int>& codes);

}  // namespace kav
