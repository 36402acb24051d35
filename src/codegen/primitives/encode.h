// Encode: A<.B, every element of B written as digits in the mixed radix
// that A gives, the last radix first.
//
// PFENCODE writes the digit loops in line.  The result has the shape of A
// followed by the shape of B and is cleared first, so the digits that a
// radix of 0 leaves unreached stay 0.  A scalar A, and an A of one element
// beside a scalar B, is the residue B modulo A: the conformability check
// and the scalar generator write it, as they write |.  An integer result
// takes each digit with imod in the integer t; a real one (a real A or B)
// keeps the value in the real d and takes each digit with the tolerant
// gmod, so no real is truncated.  A radix of 0 takes the remaining value
// and ends its column.
//
// Reads the expression-list record and the texts of SETNAMES; leaves
// lines in CodeLines and, on the residue road, ExprOpCodes set to the
// residue's code.
#pragma once

#include "codegen/generators.h"

namespace kav {

// The encode of the operands in hand into n.TARG.  GenReturn is the
// binding's code (or the conformability check's on the residue road).
GenResult PFENCODE(const GenRequest& request, NamingState& n);

}  // namespace kav
