// The back end's entry: CODEGEN takes the analysed program and writes the
// one C file named after the main function.
//
// It presets the code generator's tables (PRESET), starts an empty
// code-line matrix, decides the storage format of every program variable
// (DISPLACE), emits the file head and main() (DECLARE), one code segment
// per analysed function in FunctionOrder (FCODEGEN), writes the file
// (WRITEFILE) and prints the closing banner.  Every line comes from the
// modules it calls; CODEGEN itself emits none.
#pragma once

#include <string>
#include <string_view>

namespace kav {

// The main function's name, the base of the C file's name.
inline std::string OutputName;
// The function whose code segment is being generated.
inline int GenFunction = 0;
// The backslash that emitters write into C escape sequences.
inline char Backslash = ' ';

// The preset tables and the types of the predefined scalar variables.
void PRESET();
// Sets Backslash.
void CHAR26();
// The whole back end; ends the run on its errors.
void CODEGEN(std::string_view name);

}  // namespace kav
