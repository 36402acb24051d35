// C file writer and the code-line trace.
//
// Code generation hands the rows of its code-line matrix, read through
// the emitters, to writecode, which writes them as "<name>.c" (trailing
// blanks cut, blank rows dropped).  The file appears only whole: the
// rows go to a temporary file in the same directory, which replaces
// "<name>.c" once every write and the close succeeded.  dispchar traces
// a line on standard output.
#pragma once

#include <string_view>

namespace kav {

// Writes nrows rows of width characters from `rows` (row-major) to
// "<name>.c"; 0 when written, 1 when the file could not be written.
int writecode(std::string_view name, const char* rows, int nrows, int width);

// writecode, and on failure the write-error line and exit status 90.
void WRITEFILE(std::string_view name, const char* rows, int nrows, int width);
// The same for the rows of the code-line matrix, read through the
// emitters (codegen/emit.h): the file code generation ends with.
void WRITEFILE(std::string_view name);

// Prints "<label>: <count characters of text>" and a line end.
void dispchar(std::string_view label, const char* text, int count);

}  // namespace kav
