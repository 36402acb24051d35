// The result bookkeeping that every array-valued generator calls around
// its element loops: the run-time count, lengths and heap block of the
// value being built, and its binding to the target without a copy.
//
// TRANSFAD gives the target the shape of one operand (count in r0, the
// dims of a descriptor, its heap block, the buffer state of a scratch
// buffer).  UPDATEAD opens a new value of a shape the generator worked out
// (its count and lengths in cad, its heap block at cad0); UPDATEAZ binds
// the filled block to the target (dims, valp, reall of a descriptor; the
// buffer state and cad slots of a scratch buffer), UPDATEA0 binds the
// empty result of a compress by 0.  BOOL2INT replaces a packed-boolean
// operand by an integer copy for generators that read integers only.
// Every count set for a scratch-buffer target makes the buffer hold it
// (ensure_scratch_capacity): the generated program grows the buffer, right
// after the count line, when the count exceeds its capacity.  TRANSFAD and UPDATEAD end
// with the operand collision check, which copies an operand that the
// loops would overwrite; TRANSFAD begins with it for a scratch-buffer
// target, whose record its lines make the result's.
//
// Reads the variable, constant, shape and node tables, PostUpdateList and
// the expression-list state (codegen/exprstate.h, codegen/naming.h).
// Leaves lines in CodeLines, the buffer state of a buffer target,
// TargetTypes, ttyp, DimsTargetVar and the rewritten operand descriptors
// of BOOL2INT.
#pragma once

#include <vector>

#include "codegen/naming.h"

namespace kav {

// The shape of a value being built; a negative field is open at compile
// time.
struct NewValueShape {
    double Rank = -1;
    double Count = -1;
    double FirstLength = -1;
    double MoreLengths = -1;  // start in NCVTAIL of the lengths of axes 2 on
};

// The result takes the shape of the left operand (side 'L') or of the
// right one (any other side).  Returns 24.
int TRANSFAD(NamingState& n, char side);
// Count and lengths of the new value into cad[1], r0 and cad[2] onward;
// the rank of a buffer value; the heap block of a descriptor target
// (unless the node is in PostUpdateList); then CKCOLLISION.
void UPDATEAD(NamingState& n, NewValueShape shape);
// Binds the finished value to TARG.  Returns 20 + t for a scratch buffer
// of type t, 24 for a variable target.
std::vector<int> UPDATEAZ(NewValueShape shape);
// Binds the empty result of a compress by 0 of `operand` (the right
// operand's descriptor): the operand's lengths with the compressed axis 0
// (the last for Compress, the first for CompressFirst).
void UPDATEA0(NamingState& n, int mode, const OperandInfo& operand);
// Converts boolean operands to integer copies.  'R', 'O', 'P' the right
// operand, 'L' the left, 'I' the third, anything else both; then the
// naming the request asks for.
void BOOL2INT(NamingState& n, char request);
// BOOL2INT with the target's names left as SETNAMES gave them: a
// generator whose result block does not exist yet (UPDATEAD binds it)
// must not have its target pointer line written by the conversion.
void integer_copies(NamingState& n, char request);

}  // namespace kav
