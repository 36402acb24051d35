// The protection of an operation's result and operands once its target
// is chosen.
//
// CHANGETARG replaces a target that cannot take the result directly (a
// one-element result aimed at a descriptor, or a result of another type
// than the program variable it is aimed at) by a temporary; the end of
// the operation stores the temporary into the variable it replaced
// (ReplacedTARG).  CKCOLLISION finds out whether the target is also an
// operand and has that operand copied (TEMPCOPY) where the loops would
// overwrite its elements before reading them.  CHECKLOP stores the left
// operand of a rotate into the integer array temporary when it is neither
// a single element nor of integer type.  None of them emits a line
// itself; the copies and stores are TEMPCOPY's and GENSTORE's.
//
// Reads the variable, shape, node and constant tables and the
// expression-list state.  Leaves TARG, ReplacedTARG, the two target
// flags, VarShape of a matrix temporary, RightIsTarget, LeftIsTarget, the
// left operand's element and array texts when both operands share one
// copy, and the left operand's reference and descriptor.
#pragma once

#include "codegen/bookkeeping.h"

namespace kav {

struct NamingState;

// The routine through which CKCOLLISION has an operand copied (side 0
// right, 1 left): TEMPCOPY, unless a test puts a recorder in its place.
using OperandCopyRoutine = void (*)(int side, int var);
inline OperandCopyRoutine OperandCopy = TEMPCOPY;

// Before a generator runs, when SmallResultInDescriptor or
// TargetTypeClash is set: a one-element result goes to a typed temporary;
// a result of another type than its array variable goes to the array
// temporary of its own type (integer for characters), the matrix one,
// with the variable's shape, for a target of two or more axes or of an
// open rank.  A reshape of one boolean element or of an operand without a
// variable keeps its target and clears both flags.
void CHANGETARG(NamingState& n);
// Once an array result's target is known: sets RightIsTarget and
// LeftIsTarget and copies each operand that is the target and would be
// overwritten before it is read.  Ravel, index-of's right operand, a take
// of a vector by a count known to be 0 or more, and the left operand of a
// catenate that lies at the front of the result read in place.
void CKCOLLISION();
// A result held as a C scalar that is also an operand: the generators
// that write their result before they have read every operand (the
// membership's search, the decode's sum) build it apart.  apart_from_
// scalar_operand, before the operation's names are made, points TARG at
// a typed temporary when the target is one of the operands;
// store_apart_result then stores the temporary into the target and
// points TARG at it again.
struct ScalarApart {
    int target = -1;  // the target the operation was given
    int temp = -1;    // the temporary that holds the result, -1 none
};
ScalarApart apart_from_scalar_operand(NamingState& n);
void store_apart_result(NamingState& n, const ScalarApart& a);
// Before a rotate: a left operand of more than one element that is not
// integer is stored into the integer vector (or matrix) temporary, which
// the left operand's reference and descriptor then name.
void CHECKLOP(NamingState& n);

}  // namespace kav
