// Depth-first spanning trees and the completion of a function's statement
// flow graph.
//
// dFST walks a square bit matrix depth first from a root, taking the
// highest-numbered unvisited successor first; nodes are numbered as they
// finish, counting down from n, so the root of a fully reached graph gets 0
// and ascending numbers give a reverse postorder.  MODFLOW runs it from the
// entry node of the function being scanned, drops the blocks the entry
// does not reach (never the exit and the entry themselves), and files the
// numbers in IntPool.  The walk keeps its own stack, so graphs of any size
// are safe.
#pragma once

#include <vector>

#include "tables/bits.h"

namespace kav {

struct DfstResult {
    std::vector<int> numbers;  // per node; 0 for nodes never reached
    BitMatrix tree;            // [node;child] for each tree edge
};

DfstResult dFST(int root, const BitMatrix& matrix);

// Completes the flow graph of the function being scanned (Scan).
void MODFLOW();

}  // namespace kav
