// Decode: L>.R, the value of the digits along the first axis of R in the
// number system whose radices are the last axis of L.
//
// PFDECODE writes a backward weight loop over operands of any rank: the
// weight of the last digit is 1, and each step to the left multiplies it
// by the radix to the right of that digit.  The result has the shape of L
// without its last axis followed by the shape of R without its first.  At
// run time q0 is R's first length, q1 the product of R's other lengths,
// w0 L's last length and q2 the product of L's other lengths (each
// product checked against the int range); the result's lengths go into
// cad[2] onward, L's leading axes first.  A left whose last length is 1
// repeats its one radix for every digit (r1 is 0 then, 1 otherwise); any
// other disagreement of w0 and q0 stops the program with the length
// error.  An empty decoded axis gives zeros.  A boolean operand is read
// as integers (BOOL2INT), one of one element as its bit.  The running
// weight is d for a real target, t otherwise; t and the integer sum are
// taken modulo 2^32, so that a weight beyond the int range (which the
// value need not be) is no overflow.
//
// Reads the expression-list record and the texts of SETNAMES; leaves
// lines in CodeLines.  The expression list's own result is left alone.
#pragma once

#include "codegen/generators.h"

namespace kav {

// The decode of the operands in hand into n.TARG.  GenReturn is the
// binding's code (-1 for the one-line store of two one-element operands).
GenResult PFDECODE(const GenRequest& request, NamingState& n);

}  // namespace kav
