// Result bookkeeping of the generated program: the axis lengths of a
// result, its element count and its heap block.
//
// Stand-ins for the forms that the segment frame calls: GENM copies axis
// lengths into cad (the value in work) or into the dims of a descriptor,
// from cad, lshp, rshp or a variable; INCHEAPP binds a descriptor to a
// heap block for r0 elements (mode 0).  Every other form stops the run.
#pragma once

#include <string>

namespace kav {

// The variable whose dims GENM's destination kind 2 writes.
inline int DimsTargetVar = -1;

// Copies `count` axis lengths.  Destination (form, offset): 0 cad[2 +
// offset] onward, 1 the cad slots of a scratch buffer, 2 the dims of
// DimsTargetVar from axis offset, 3 lshp, 4 rshp; any other form stops with
// "IN CALLING GENM FOR MVC.".  Source: 0 the cad slots of the value in work
// (from axis `first`), 2 lshp, 3 rshp, a variable above 7 (its dims, or its
// fixed lengths when it is a fixed-size array).  A count of 0 or less
// writes 1 through a loop that runs no times.
void GENM(int form, int offset, double count, double source, double first);
// The heap block of descriptor variable var for r0 elements (mode 0).
void INCHEAPP(int mode, int var);
// A copy of an operand that the result would overwrite.
void TEMPCOPY(int var);

}  // namespace kav
