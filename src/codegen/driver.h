// The back end's entry: CODEGEN takes the analysed program and writes the
// one C file named after the main function.
//
// It presets the code generator's tables (PRESET), starts an empty
// code-line matrix and the label count, rebuilds FunctionNameIndex,
// decides the storage format of every program variable (DISPLACE), emits
// the file head and main() (DECLARE), one code segment per analysed
// function in FunctionOrder (FCODEGEN), the constant tables at their place
// in the head (write_constant_tables), writes the file (WRITEFILE) and
// prints the closing banner with the time it took.  Every line comes from
// the modules it calls; CODEGEN itself emits none.  FmtPrecision returns
// to 10 after the last segment.
#pragma once

#include <string>
#include <string_view>

namespace kav {

// The main function's name, the base of the C file's name.
inline std::string OutputName;
// The backslash that emitters write into C escape sequences.
inline char Backslash = ' ';

// The preset tables: the temporaries' type exclusion, the types of the
// predefined scalar variables, Backslash.
void PRESET();
// Sets Backslash.
void CHAR26();
// The whole back end; ends the run on its errors.
void CODEGEN(std::string_view name);
// The second banner line for a back end that took `seconds`.
std::string back_end_time_line(double seconds);

}  // namespace kav
