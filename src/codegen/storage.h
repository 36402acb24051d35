// Storage formats and variable declarations.
//
// Every variable that has storage in the generated C is a plain scalar
// (format 0), a fixed-size C array (1), a vector descriptor STOFM2 (2),
// an array descriptor STOFM3 (3), or unsupported (4).  One rule decides
// the format from the variable's shape; DISPLACE applies it to every
// program variable before any line is emitted, DATASEG applies it again
// and writes v<N> declarations, DATASEG0A writes the g<N> declarations of
// main()'s argument variables, and DATASEG0 the p<N> pointers of the
// parameters a function receives by pointer.
#pragma once

#include <vector>

namespace kav {

void DISPLACE(const std::vector<int>& vars);
void DATASEG(const std::vector<int>& vars);
void DATASEG0A(const std::vector<int>& vars);
void DATASEG0(const std::vector<int>& vars);

}  // namespace kav
