// Grade up (<V) and grade down (>V): the positions, in the program's
// index origin, that put a vector in ascending or descending order.
//
// PFGRADE makes one guarded call of the runtime's stable grade (a_grade),
// which writes the positions straight into the result in the origin, so
// equal keys keep ascending position order in both directions and reals
// compare exactly.  A packed-boolean operand, and a progression constant
// (which has no array to hand over), is first stored into an integer or
// real array temporary.  The result takes the operand's shape; a vector of
// no elements skips the call.  The grade of one element (a scalar, or a
// vector of one element) is the origin itself.  A matrix stops with "ROP
// must be a vector to use grade".  Every grade writes the line " 24" on
// the compiler's standard output.
//
// The transpose generator inverts a permutation through the PFGRADE slot:
// a request of code 24 into FirstTempVar, the naming state's RightOpInfo an integer or
// real vector (RightOpTypes alike, Expr.Saved.RightOpConst, RightOpVar and
// RightOpRef naming it).  Nothing is converted then: the lines are
// TRANSFAD('R') (which reserves the temporary's block for r0 elements),
// the pointer line "p1 = (  int  *) v<F>.valp; ", and the guard and call
// in direction 1 and origin IndexOrigin; FirstTempVar then holds the
// inverse permutation, its count in reall.  TARG, RightOpInfo and
// RightOpTypes are left as they were.  That the vector is a permutation
// is the caller's to check.
//
// Reads the expression-list record, IndexOrigin and the texts of SETNAMES;
// leaves lines in CodeLines and the line on standard output.
#pragma once

#include "codegen/generators.h"

namespace kav {

// The grade of the right operand in hand into n.TARG: code 24 grade
// up, any other grade down.
GenResult PFGRADE(const GenRequest& request, NamingState& n);

}  // namespace kav
