// The types and shapes that the outside world gives the program: the main
// function's parameters (or the items of a nested argument), from the
// compile command, and the general type of the global variables that
// nothing assigns.
#pragma once

#include <vector>

namespace kav {

// Reads one shape (rank, then its lengths) from the front of
// MainParmShapes and removes it; its shape number.  Lengths that are not
// positive are open.  `incomplete` is the message when lengths run out.
int gETSHAPE(const char* incomplete);

// The shapes read from the compile command, kept for later calls.
struct MainShapes {
    bool read = false;
    int left = -1;
    int right = -1;
    std::vector<int> left_items, right_items;
};
inline MainShapes MainParmShapesRead;

// Gives the main function's parameters, or its input items, their types
// and shapes.  Only function 0 is meant.
void PARMASG(int k);

// Lists the global variables that nothing initializes and types them
// general, each with a symbolic shape of its own.
void PRETYPE();

}  // namespace kav
