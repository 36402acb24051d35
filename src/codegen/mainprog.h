// The generated main(): it reads the main function's arguments from their
// argument files, checks each file's header, calls the main function
// between two clock readings, prints the elapsed time and the result, and
// exits.
#pragma once

#include <string>
#include <vector>

namespace kav {

// The main function's parameter variables, left before right.
inline std::vector<int> MainParmVars;

// The lines of main(), the last stage of DECLARE.
void emit_main_program();
// The rank tables of nested arguments.
void DECLRANKS();
// The opening and header check of one argument's file(s): side 0 left,
// 1 right or only; type the argument's TypeCode.
void PARMTPSP(int side, int type);
// The argument-file code of every argument; the argument text of the call.
std::string PASSPARM(int mode);

}  // namespace kav
