// The main function's input assignment.
//
// A main function whose left or right parameter is specified as a nested
// list names its items on its first lines, one line (A B C)<-P per nested
// parameter P.  VCASSIGN reads those lines before PaRSE parses the rest:
// the item variables become global, assigned once, and get parse-tree
// nodes, which data flow takes as the main function's incoming
// definitions; the analysis types the items from the parameter
// specification, and main() fills them from the argument files.
#pragma once

#include <vector>

namespace kav {

inline std::vector<int> MainInputNames;   // variables receiving the left items
inline std::vector<int> MainInputVars;    // variables receiving the right items
inline std::vector<int> MainInputTypes;   // nodes made for MainInputNames
inline std::vector<int> MainInputShapes;  // nodes made for MainInputVars
inline std::vector<int> InputAssignList;  // MainInputTypes, then MainInputShapes

// The input-assignment lines of the main function.
void VCASSIGN();

}  // namespace kav
