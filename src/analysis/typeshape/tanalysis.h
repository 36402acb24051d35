// Per-function type-shape analysis and its live-variable analysis.
//
// TANALYSIS brings the types and shapes of function CurrentFnIndex to a
// fixed point after its propagation: pass after pass over its intervals,
// it joins what reaches every use with other than exactly one definition
// (or with use sites in its second list), records a changed join in the
// variable and re-walks the line above the use (TREEWALK mode 1).  A
// function still changing in its last allowed pass stops the run with the
// instability report.  Before the passes LANALYSIS computes the live
// lists; after the fixed point every line goes through POSTWALK and the
// result variables are made (postwalk.h).
//
// Reads the function's stored tables (RETRIEVE mode 2); writes VarType and
// VarShape of joined variables, the re-walked nodes, FnListCount,
// FnAnalysisValueA/B, FixedLengthNodes and the live lists (filed with the
// function store, reloaded by RETRIEVE mode 3).
#pragma once

#include <array>
#include <vector>

#include "analysis/flow/intervals.h"
#include "analysis/typeshape/treewalk.h"
#include "tables/bits.h"

namespace kav {

// The function the analysis loop is on.
inline int CurrentFnIndex = 0;

// The number of passes a function may take to come to rest.
inline int AnalysisPassLimit = 8;

void TANALYSIS();

// The passes of TANALYSIS over function fn, whose tables RETRIEVE mode 2
// has loaded: the number of passes made.  Stops with the instability
// report when the last allowed pass still changed a statement.
int tanalysis_passes(int fn);

// The statement walk the passes re-walk lines with; a test may put a
// stand-in in its place.
inline void (*AnalysisRewalk)(int mode, const std::array<int, 3>& R) = TREEWALK;

// The members of block k of an interval partition: the entries of `nodes`
// after the drop of cuts[k] + 1 entries (from the back when that is
// negative), up to the first -1.
std::vector<int> block_members(const std::vector<int>& cuts, const std::vector<int>& nodes, int k);

// ---- live-variable analysis ----------------------------------------------

// What the live analysis reads of one function.  Sets are rows of one bit
// per entry of FlowTableJ; flow nodes are the statements 0..N-1 and the
// interval nodes N..MAXJ-1.
struct LiveInput {
    int N = 0;     // statements (FnStmtCount)
    int MAXJ = 0;  // flow nodes
    std::vector<int> FlowTableJ;  // the tracked (assigned) variables
    std::vector<int> FlowTableI;  // statements 2..N-1 in list order
    std::vector<int> FlowTableB;  // per statement: the variables it reads
    std::vector<int> FlowTableC;  // per statement: their number
    std::vector<int> FlowTableF;  // per statement: its 'V' nodes
    BitVector FlowTableG;         // one flag per FlowTableF entry
    std::vector<int> FlowTableH;  // per statement: its FlowTableF entries
    BitMatrix FlowMatrix;         // N x N: [s;t] when t follows s
    BitMatrix NodeGraph;          // MAXJ x MAXJ over flow nodes
    BitMatrix ReachSetA, ReachSetB;  // per matrix row (iND's rows)
    IntervalTables Intervals;     // cuts, nodes and exit tables, for iND
    std::vector<int> NodeOrderB;  // per block: not 0 when one sweep suffices
    int ResultVar = -1;           // the function's result variable, -1 none
    int ScanDepth = 0;            // the function's scan depth
};

// Per statement of FlowTableI, the nodes of its variables that are not
// live after it (LiveSetsA, statement after statement), and per statement
// the length of its list (LiveSetsB; 0 for statements 0 and 1).
struct LiveLists {
    std::vector<double> LiveSetsA;
    std::vector<double> LiveSetsB;
};
LiveLists live_lists(const LiveInput& in);

// The live lists of CurrentFnIndex from its loaded tables, filed with the
// function store and left in the loaded tables.
void LANALYSIS();

}  // namespace kav
