// The head of the generated C file: include and define lines, the constant
// tables, the runtime globals, the six array temporaries and the
// file-level declarations, the prototypes of the segments, then main().
#pragma once

#include <vector>

namespace kav {

// The first of the six array temporaries (integer, real and boolean
// vectors and matrices of open lengths), declared at file level.
inline int FirstTempVar = -1;
// An argument of the main function is given as a nested list of items.
inline int MainArgNested = 0;
// The variables that receive a nested argument's items (FNSTVCK's result).
inline std::vector<int> MainArgVars;

// Everything of the file before the first code segment.
void DECLARE();
// Sets MainArgNested; the argument-variable list.
std::vector<int> FNSTVCK();

}  // namespace kav
