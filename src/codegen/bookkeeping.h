// Result bookkeeping of the generated program: the axis lengths of a
// result, its element count and its heap block.
//
// GENM copies axis lengths at run time: into cad (the value in work), the
// cad slots of a scratch buffer, the dims of a descriptor, or lshp/rshp of
// a call; from a constant, cad, lshp, rshp, a scratch buffer or a
// variable.  GENMC writes the lengths of a constant, known from the
// constant tables, into cad, a buffer's cad slots or the store's target
// dims.  INCHEAPP binds a descriptor to a heap block for r0 elements
// (mode 0).  Every other form stops the run.
//
// Reads the variable, constant and shape tables, the buffer state of the
// expression list (codegen/naming.h, codegen/exprstate.h) and
// BufferDimsInCad (codegen/genstate.h); leaves lines in CodeLines.
#pragma once

#include <string>
#include <vector>

namespace kav {

// The variable whose dims GENM's destination kind 2 writes.
inline int DimsTargetVar = -1;
// The targets of the store in hand and their element types, as GENSTORE
// sets them at its entry; GENMC's destination kinds 1 and 2 read them.
inline std::vector<int> StoreTargets;
inline std::vector<int> StoreTargetTypes;

// Copies `count` axis lengths.  Destination (form, offset): 0 cad[2 +
// offset] onward, 1 the cad slots of the scratch buffer of type ttyp
// (codegen/exprstate.h), 2 the dims of DimsTargetVar from axis offset, 3
// lshp, 4 rshp; any other form stops with "IN CALLING GENM FOR MVC.".
// Source: -c numeric constant c (its length, one line), 0 the cad slots
// of the value in work (from axis `first`), 2 lshp, 3 rshp, 4..7 a
// scratch buffer, a variable above 7 (its dims, or its fixed lengths when
// it is a fixed-size array).  A count of 0 or less writes 1 through a loop
// that runs no times.
void GENM(int form, int offset, double count, double source, double first);
// The axis lengths of constant `constant` (a character constant when the
// store's target type is 3): destination 0 cad[2 + offset] onward, 1 the
// cad slots of the buffer of the store's target type, 2 the store
// target's dims.  A scalar constant writes 1 into axes 0 and 1 and every
// further axis below TargetRank.  Other forms stop with "IN CALLING GENM
// FOR MVC.", a negative constant with "IN CALLING GENMC FOR MVC.".
void GENMC(int form, int offset, double constant);
// The heap block of descriptor variable var for r0 elements (mode 0).
void INCHEAPP(int mode, int var);
// A copy of an operand that the result would overwrite.
void TEMPCOPY(int var);

}  // namespace kav
