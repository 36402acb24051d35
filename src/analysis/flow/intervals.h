// Back targets and the interval partition of a function's flow graph, and
// the mapping of interval nodes to exit-edge rows.
//
// bACKTGS finds the back edges of the depth-first spanning tree, prints
// their targets, and orders the loop headers inner loops first (by the
// countdown preorder of RPRe).  iNTERVALS then forms one interval per
// header: a loop with a single entry is collapsed into a new interval node
// (numbered N and up) in NodeGraph, a header whose back edges are all
// self-loops makes a self-loop entry, and a loop that can also be entered
// at the function's entry is improper and only flagged.  The last entry is
// the top level in the reverse postorder of DFs0.  iND maps nodes of the
// collapsed graph to the rows of the reaching-definitions matrices.
//
// The walks keep their own stacks, so graphs of any size are safe.
#pragma once

#include <array>
#include <vector>

#include "tables/bits.h"

namespace kav {

struct IntervalTables {
    int N = 0;                                // flow nodes
    std::vector<std::array<int, 2>> BackEdges;  // [source, target] per back edge
    std::vector<int> BackTargets;
    std::vector<int> LoopHeaders;
    std::vector<int> PreorderNumber;
    BitMatrix NodeGraph;   // the collapsed graph over flow and interval nodes
    BitMatrix NodeGraphB;  // the same, keeping the members' edges to the outside
    std::vector<int> IntervalNodes;  // per entry: node, members, -1
    std::vector<int> IntervalCuts;   // per entry: its start in IntervalNodes
    std::vector<int> IntervalProper; // per entry: 1 when no improper loop lies inside
    std::vector<int> IntervalExitCount;
    std::vector<int> IntervalExitStart;
    std::vector<int> IntervalExitNodes;
    std::vector<int> IntervalEntryPreds;  // per entry: its entering predecessors, -1
    int IntervalCount() const { return static_cast<int>(IntervalCuts.size()); }
};

// What iND and interval_entry read of an interval structure: data flow's
// own tables, or the ones that RETRIEVE reloaded (interval_view).
struct IntervalView {
    int N;
    const std::vector<int>& IntervalCuts;
    const std::vector<int>& IntervalNodes;
    const std::vector<int>& IntervalExitCount;
    const std::vector<int>& IntervalExitStart;
    const std::vector<int>& IntervalExitNodes;

    IntervalView(int n, const std::vector<int>& cuts, const std::vector<int>& nodes, const std::vector<int>& exit_count,
                 const std::vector<int>& exit_start, const std::vector<int>& exit_nodes)
        : N(n), IntervalCuts(cuts), IntervalNodes(nodes), IntervalExitCount(exit_count),
          IntervalExitStart(exit_start), IntervalExitNodes(exit_nodes)
    {
    }
    // Implicit, so that data flow passes its own tables as they are.
    IntervalView(const IntervalTables& t)
        : IntervalView(t.N, t.IntervalCuts, t.IntervalNodes, t.IntervalExitCount, t.IntervalExitStart,
                       t.IntervalExitNodes)
    {
    }
    int IntervalCount() const { return static_cast<int>(IntervalCuts.size()); }
};

// The countdown preorder of a spanning tree from node 1: the root gets
// N-1, each node more than every node of its subtree; unreached nodes 0.
std::vector<int> RPRe(const BitMatrix& tree);

// The back edges of the flow graph with respect to its spanning tree and
// depth-first numbers; prints the back-target line; the loop headers.
std::vector<int> bACKTGS(const BitMatrix& tree, const BitMatrix& flow, const std::vector<int>& dfst,
                         IntervalTables& out);

// The nodes a root reaches (lowest-numbered successor first) and their
// finishing numbers, counting down from the number of nodes.
struct ReachWalk {
    std::vector<bool> reached;
    std::vector<int> finish;
};
ReachWalk DFs0(int root, const BitMatrix& matrix);

// The interval partition; returns IntervalCuts.
std::vector<int> iNTERVALS(const BitMatrix& tree, const BitMatrix& flow, const std::vector<int>& dfst,
                           IntervalTables& out);

// The entry whose own node is x (its interval node, or a self-loop
// header), -1 when there is none.
int interval_entry(int x, const IntervalView& t);

// The matrix rows that stand for the nodes I when control goes to J.
std::vector<int> iND(const std::vector<int>& I, const std::vector<int>& J, const IntervalView& t);

}  // namespace kav
