// Result bookkeeping of the generated program: the axis lengths of a
// result, its element count and its heap block.
#pragma once

#include <string>

namespace kav {

// The variable whose dims GENM's target form (2, 0) writes.
inline int DimsTargetVar = -1;

// The loop that copies rank axis lengths: form (0, 0) with source the
// variable V copies the dims of V into cad[2] onward; form (2, 0) with
// source 2 (lshp) or 3 (rshp) copies that array's elements 1 to rank into
// the dims of DimsTargetVar.  Other forms stop.
void GENM(int form, int offset, double rank, double source, double unused);
// A heap block for a result.
void INCHEAPP(int mode, int var);
// A copy of an operand that the result would overwrite.
void TEMPCOPY(int var);

}  // namespace kav
