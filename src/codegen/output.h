// Printing of values by the generated program.
#pragma once

#include "codegen/naming.h"

namespace kav {

// The node whose shape the printing consults (the branch generator and
// the main program set it).
inline int OutputNode = 0;  // (LastBranchNode)
// 1 when the value printed is a variable's, 0 when it is a result the call
// just left in the result globals.
inline int OutputOfVariable = 1;  // (OutputByName)

// The lines that print the value of ref.
void GENOUTPT(const OperandRef& ref);

}  // namespace kav
