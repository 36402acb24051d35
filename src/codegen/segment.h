// The code segment of one defined function: the segment comment, the
// old-style C header, the declarations, the entry code, one group of lines
// per source line (label, LINE comment, branch or expression code) and the
// exit label with the result hand-over.
#pragma once

#include <string>
#include <vector>

namespace kav {

// The segment of GenFunction; nothing for a function never analysed.
void FCODEGEN();
// The C name text of the function whose global-name row is `row`.
std::string GNAMZ(int row);
// The prototype line of function f's segment.
std::string segment_prototype(int f);

// Entry code: the descriptors without a value, and the binding of the
// descriptor parameters.
void ZEROLGTH();
void PASSPARM0(const std::vector<int>& params);
void INCHEAP2V(int var);

}  // namespace kav
