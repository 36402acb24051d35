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
// Reads the variable, shape and node tables and the expression-list
// state.  Leaves TARG, ReplacedTARG, the two target flags, RightIsTarget,
// LeftIsTarget, LeftElemText and the left operand's reference.
#pragma once

namespace kav {

void CHANGETARG();
void CKCOLLISION();
void CHECKLOP();

}  // namespace kav
