// A readable text of one function's type-shape analysis results, for
// tests and debugging (the command line never prints it).
//
// It reads the tables as they stand: per tree row the row's tree
// (tree_text) and each of its nodes with kind, type and shape, an
// application with its OpMark; the variables those nodes name and the
// function's result variables; the lists for code generation; the row
// table that type propagation filed at FnTpropTableStart; and the live
// lists filed at FnLiveSetStart.  A shape prints as its number and its
// content: s14(r2 3 4) is rank 2 with lengths 3 and 4, "?" an open field,
// n12 the run-time value of node 12, "-" no shape, p2 the symbolic shape
// of ParmTable entry -2.
#pragma once

#include <string>

namespace kav {

std::string shape_text(int s);

std::string analysis_dump(int f);

}  // namespace kav
