// The per-function analysis store.
//
// The tables a phase computes for a function and a later phase needs are
// appended to the shared pools (IntPool, NCVTAIL, BoolPool, NodeGraphPool,
// ReachBitPool) as write-once blocks located by start and count columns of
// the FunctionTable.  The writers below are the one way to file a block;
// RETRIEVE reloads one function's blocks into `Loaded`, the working tables
// of the phase about to work on it:
//   mode 0  data flow          tree block, flow matrices, scan depth, list slot
//   mode 1  type propagation   tree block, scan list, interval structure
//   mode 2  type-shape analysis  all of it but the live sets and streams
//   mode 3  code generation    tree block, flow matrices, live sets, streams
// A table whose count is 0 reloads as empty, so nothing of another
// function survives into the one loaded.
//
// The tree block is the scan's: LineRootNode, LineBranchRow, LineLastNode,
// StmtLineMap (TreeCol1..4), LineCommentConst (StoredListA), the flow
// nodes' first lines (StmtLine) and LabelLines (StoredListB).
#pragma once

#include <vector>

#include "tables/bits.h"

namespace kav {

struct FunctionTables {
    int TreeSize = 0;
    std::vector<int> TreeCol1, TreeCol2, TreeCol3, TreeCol4, StoredListA;
    int FnStmtCount = 0;
    std::vector<int> StmtLine;
    std::vector<int> StoredListB;
    int ScanListCount = 0;
    std::vector<int> ScanList;
    int TpropListCount = 0;
    std::vector<int> TpropList;
    int SavedListCount = 0;
    std::vector<int> SavedList;
    std::vector<int> DfstNumber, DfstOrder, FlowTableI;
    BitMatrix FlowMatrix, TreeMatrix;
    int GraphSize = 0;
    int CurScanDepth = 0;
    int LiveSetCount = 0;
    std::vector<double> LiveSetsA, LiveSetsB;
    int StreamNodeCount = 0, StreamCount = 0;
    std::vector<int> StreamNodeList, StreamStarts, StreamLengths;
    int IntervalCount = 0, IntervalNodeCount = 0;
    std::vector<int> IntervalCuts, IntervalProper, IntervalNodes;
    std::vector<int> FlowTableA, FlowTableB, FlowTableC, FlowTableD, FlowTableE, FlowTableF, FlowTableH, FlowTableJ;
    int FlowCountJ = 0;
    BitMatrix ReachSetA, ReachSetB;
    BitVector FlowTableG;
    int MAXJ = 0;
    BitMatrix NodeGraph;
    int ConsFlowCount = 0;
    std::vector<int> ConsFlowSaved;
};

inline FunctionTables Loaded;

void RETRIEVE(int mode, int k);

// The writers of the blocks that later phases file for function k.
struct IntervalBlock {
    std::vector<int> IntervalCuts, IntervalProper, IntervalNodes;
    std::vector<int> FlowTableA, FlowTableE, FlowTableD, FlowTableB, FlowTableC, FlowTableF, FlowTableH, FlowTableJ;
};
void store_interval_block(int k, const IntervalBlock& b);
void store_reach_bits(int k, const BitMatrix& a, const BitMatrix& b, const BitVector& g);
void store_node_graph(int k, const BitMatrix& graph);
void store_list_slot(int k, const std::vector<int>& list);
void store_consflow_list(int k, const std::vector<int>& list);
void store_streams(int k, const std::vector<int>& nodes, const std::vector<int>& starts, const std::vector<int>& lengths);
void store_live_sets(int k, const std::vector<double>& a, const std::vector<double>& b);

}  // namespace kav
