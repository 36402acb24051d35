// The per-function analysis store.
//
// The tables a phase computes for a function and a later phase needs are
// appended to the shared pools (IntPool, NCVTAIL, BoolPool, NodeGraphPool,
// ReachBitPool) as write-once blocks located by start and count columns of
// the FunctionTable.  Each block is one struct below whose parts() list
// names its parts once, in storage order, with the rule for each part's
// length; the one filing and the one loading routine of the store work
// from that list, so a block's layout is written down nowhere else.
//
// Filing a block records the lengths that its writer owns in the
// FunctionTable, checks every part against its rule (a per-line part must
// have one entry per line, a per-node part one per flow node) and copies
// the parts into one fresh reservation; a wrong length stops the run with
// a COMPILER ERROR.  Loading takes each part back with the same rules; a
// block never filed (start -1) loads empty, and so does a part of count 0.
//
// RETRIEVE reloads one function's blocks into `Loaded`, the working tables
// of the phase about to work on it; a mode is a choice of blocks:
//   mode 0  data flow            tree, depth-first numbers, flow matrices,
//                                scan depth, list slot (as SavedList)
//   mode 1  type propagation     tree, depth-first numbers, scan list,
//                                interval structure
//   mode 2  type-shape analysis  all of it but the live sets, the streams
//                                and mode 0's scan depth and SavedList
//   mode 3  code generation      tree, depth-first numbers, flow matrices,
//                                live sets, streams, row table
#pragma once

#include <tuple>
#include <vector>

#include "analysis/flow/intervals.h"
#include "tables/bits.h"
#include "tables/store.h"

namespace kav {

// The pool a block lives in.  Integer parts of a block in NCVTAIL are held
// as reals and reload by floor(x + 1e-13).
enum class StorePool { Ints, Reals, FlowBits, GraphBits, ReachBits };

// The length of a part for function k: entries, or rows of a bit matrix.
using PartCount = int (*)(int k);

// The value of a FunctionTable column for function k, as a length rule.
template <std::vector<int>* Column>
int column(int k)
{
    return (*Column)[k];
}

// One part of a stored block.  `recorded` is the FunctionTable column in
// which the writer records the part's length (null when an earlier part,
// or an earlier phase, has recorded it); `cols` the columns of a bit
// matrix.
template <class Block, class Member>
struct BlockPart {
    const char* name;
    Member Block::*member;
    PartCount count;
    std::vector<int>* recorded = nullptr;
    PartCount cols = nullptr;
};

// Per-line and per-node tables of the function's scan.
struct TreeBlock {
    std::vector<int> LineRootNode;       // per line: root node of its statement (TreeCol1)
    std::vector<int> LineBranchRow;      // per line: its BranchTable row (TreeCol2)
    std::vector<int> LineLastNode;       // per line: last node it made (TreeCol3)
    std::vector<int> StmtLineMap;        // per line: its flow node, 0 for the header (TreeCol4)
    std::vector<int> LineCommentConst;   // per line (StoredListA)
    std::vector<int> FlowNodeFirstLine;  // per flow node: its first line (StmtLine)
    std::vector<int> LabelLines;         // per label: the row of its line (StoredListB)

    int rows() const { return static_cast<int>(LineRootNode.size()); }        // TreeSize
    int nodes() const { return static_cast<int>(FlowNodeFirstLine.size()); }  // FnStmtCount

    static constexpr StorePool pool = StorePool::Ints;
    static constexpr std::vector<int>* start = &FnTreeStart;
    static constexpr bool empty_keeps_start = false;
    static constexpr auto parts()
    {
        constexpr PartCount lines = column<&FnTreeCount>;
        constexpr PartCount nodes = column<&FnStatementCount>;
        return std::tuple{
            BlockPart{"LineRootNode", &TreeBlock::LineRootNode, lines},
            BlockPart{"LineBranchRow", &TreeBlock::LineBranchRow, lines},
            BlockPart{"LineLastNode", &TreeBlock::LineLastNode, lines},
            BlockPart{"StmtLineMap", &TreeBlock::StmtLineMap, lines},
            BlockPart{"LineCommentConst", &TreeBlock::LineCommentConst, lines},
            BlockPart{"FlowNodeFirstLine", &TreeBlock::FlowNodeFirstLine, nodes},
            BlockPart{"LabelLines", &TreeBlock::LabelLines,
                      +[](int k) { return FnHasStoredListB[k] ? FnLabelCount[k] : 0; }, &FnLabelCount},
        };
    }
};

// The depth-first numbers of the flow nodes (FnFlowTablesStart).
struct DfstBlock {
    std::vector<int> DfstNumber;

    static constexpr StorePool pool = StorePool::Ints;
    static constexpr std::vector<int>* start = &FnFlowTablesStart;
    static constexpr bool empty_keeps_start = false;
    static constexpr auto parts()
    {
        return std::tuple{BlockPart{"DfstNumber", &DfstBlock::DfstNumber, column<&FnStatementCount>}};
    }
};

// The scanner's two N x N matrices over the flow nodes, in BoolPool.
struct FlowMatrixBlock {
    BitMatrix StmtFlowMatrix;  // [from;to] (FlowMatrix)
    BitMatrix DfstTree;        // tree edges of the depth-first walk (TreeMatrix)

    static constexpr StorePool pool = StorePool::FlowBits;
    static constexpr std::vector<int>* start = &FnBitMatrixStart;
    static constexpr bool empty_keeps_start = false;
    static constexpr auto parts()
    {
        constexpr PartCount nodes = column<&FnStatementCount>;
        return std::tuple{
            BlockPart{"StmtFlowMatrix", &FlowMatrixBlock::StmtFlowMatrix, nodes, nullptr, nodes},
            BlockPart{"DfstTree", &FlowMatrixBlock::DfstTree, nodes, nullptr, nodes},
        };
    }
};

// The operands of the function's calls: all left ones, then all right
// (ScanList).  An empty list reserves nothing.
struct ScanListBlock {
    std::vector<int> CallOperands;

    static constexpr StorePool pool = StorePool::Ints;
    static constexpr std::vector<int>* start = &FnScanListStart;
    static constexpr bool empty_keeps_start = true;
    static constexpr auto parts()
    {
        return std::tuple{
            BlockPart{"CallOperands", &ScanListBlock::CallOperands, column<&FnScanListCount>, &FnScanListCount}};
    }
};

// The list slot: first the variables the function's local names hide, as
// the header parser files them; later phases file it again.  Reloaded as
// SavedList (mode 0) and TpropList (mode 2).  An empty list reserves
// nothing.
struct ListSlotBlock {
    std::vector<int> Entries;

    static constexpr StorePool pool = StorePool::Ints;
    static constexpr std::vector<int>* start = &FnListStart;
    static constexpr bool empty_keeps_start = true;
    static constexpr auto parts()
    {
        return std::tuple{BlockPart{"Entries", &ListSlotBlock::Entries, column<&FnListCount>, &FnListCount}};
    }
};

// The interval partition that data flow found (see IntervalTables).
struct IntervalBlock {
    std::vector<int> IntervalCuts;    // per entry: its start in IntervalNodes
    std::vector<int> IntervalProper;  // per entry: 1 when no improper loop lies inside (NodeOrderB)
    std::vector<int> IntervalNodes;   // per entry: node, members, -1

    int count() const { return static_cast<int>(IntervalCuts.size()); }  // IntervalCount

    static constexpr StorePool pool = StorePool::Ints;
    static constexpr std::vector<int>* start = &FnIntervalStart;
    static constexpr bool empty_keeps_start = false;
    static constexpr auto parts()
    {
        constexpr PartCount entries = column<&FnIntervalCount>;
        return std::tuple{
            BlockPart{"IntervalCuts", &IntervalBlock::IntervalCuts, entries, &FnIntervalCount},
            BlockPart{"IntervalProper", &IntervalBlock::IntervalProper, entries},
            BlockPart{"IntervalNodes", &IntervalBlock::IntervalNodes, column<&FnIntervalNodeCount>,
                      &FnIntervalNodeCount},
        };
    }
};

// Constant flow's per-node tables and the assigned variables (FlowTableA
// to FlowTableJ); data flow files it right after the interval block.
struct FlowTableBlock {
    std::vector<int> FlowTableA;  // use nodes, node after node
    std::vector<int> FlowTableE;  // per node: its first use in FlowTableA
    std::vector<int> FlowTableD;  // per node: its number of uses
    std::vector<int> FlowTableB;  // variables read, node after node
    std::vector<int> FlowTableC;  // per node: its number of variables read
    std::vector<int> FlowTableF;  // 'V' nodes, node after node
    std::vector<int> FlowTableH;  // per node: its entries in FlowTableF
    std::vector<int> FlowTableJ;  // the variables assigned (FlowCountJ of them)

    static constexpr StorePool pool = StorePool::Ints;
    static constexpr std::vector<int>* start = &FnFlowTableAStart;
    static constexpr bool empty_keeps_start = false;
    static constexpr auto parts()
    {
        constexpr PartCount nodes = column<&FnStatementCount>;
        return std::tuple{
            BlockPart{"FlowTableA", &FlowTableBlock::FlowTableA, column<&FnFlowTableACount>, &FnFlowTableACount},
            BlockPart{"FlowTableE", &FlowTableBlock::FlowTableE, nodes},
            BlockPart{"FlowTableD", &FlowTableBlock::FlowTableD, nodes},
            BlockPart{"FlowTableB", &FlowTableBlock::FlowTableB, column<&FnFlowTableBCount>, &FnFlowTableBCount},
            BlockPart{"FlowTableC", &FlowTableBlock::FlowTableC, nodes},
            BlockPart{"FlowTableF", &FlowTableBlock::FlowTableF, column<&FnFlowTableFCount>, &FnFlowTableFCount},
            BlockPart{"FlowTableH", &FlowTableBlock::FlowTableH, nodes},
            BlockPart{"FlowTableJ", &FlowTableBlock::FlowTableJ, column<&FnFlowCountJ>, &FnFlowCountJ},
        };
    }
};

// The exit tables of the intervals, which iND maps interval nodes through.
struct IntervalExitBlock {
    std::vector<int> IntervalExitCount;  // per exit entry: its exit nodes
    std::vector<int> IntervalExitStart;  // per exit entry: its first in IntervalExitNodes
    std::vector<int> IntervalExitNodes;

    static constexpr StorePool pool = StorePool::Ints;
    static constexpr std::vector<int>* start = &FnIntervalExitStart;
    static constexpr bool empty_keeps_start = false;
    static constexpr auto parts()
    {
        constexpr PartCount entries = column<&FnIntervalExitEntries>;
        return std::tuple{
            BlockPart{"IntervalExitCount", &IntervalExitBlock::IntervalExitCount, entries, &FnIntervalExitEntries},
            BlockPart{"IntervalExitStart", &IntervalExitBlock::IntervalExitStart, entries},
            BlockPart{"IntervalExitNodes", &IntervalExitBlock::IntervalExitNodes,
                      column<&FnIntervalExitNodeCount>, &FnIntervalExitNodeCount},
        };
    }
};

// The reaching-definition sets kept for the analysis: R rows (flow nodes
// and exit edges) of FlowCountJ columns, and constant flow's node flags.
struct ReachBitBlock {
    BitMatrix ReachSetA;
    BitMatrix ReachSetB;
    BitVector FlowTableG;  // one flag per FlowTableF entry

    static constexpr StorePool pool = StorePool::ReachBits;
    static constexpr std::vector<int>* start = &FnReachSetStart;
    static constexpr bool empty_keeps_start = false;
    static constexpr auto parts()
    {
        constexpr PartCount rows = column<&FnReachSetRows>;
        constexpr PartCount vars = column<&FnFlowCountJ>;
        return std::tuple{
            BlockPart{"ReachSetA", &ReachBitBlock::ReachSetA, rows, &FnReachSetRows, vars},
            BlockPart{"ReachSetB", &ReachBitBlock::ReachSetB, rows, nullptr, vars},
            BlockPart{"FlowTableG", &ReachBitBlock::FlowTableG, column<&FnFlowTableFCount>},
        };
    }
};

// The collapsed graph over flow and interval nodes, MAXJ x MAXJ.
struct NodeGraphBlock {
    BitMatrix NodeGraph;

    int MAXJ() const { return NodeGraph.rows(); }

    static constexpr StorePool pool = StorePool::GraphBits;
    static constexpr std::vector<int>* start = &FnNodeGraphStart;
    static constexpr bool empty_keeps_start = false;
    static constexpr auto parts()
    {
        constexpr PartCount side = column<&FnMaxj>;
        return std::tuple{BlockPart{"NodeGraph", &NodeGraphBlock::NodeGraph, side, &FnMaxj, side}};
    }
};

// The operands that constant flow held while it evaluated left operands
// (ConsFlowSaved; ConsFlowStreamList, HeldOperandList).  An empty list
// reserves nothing.
struct ConsFlowBlock {
    std::vector<int> HeldOperandList;

    static constexpr StorePool pool = StorePool::Ints;
    static constexpr std::vector<int>* start = &FnConsFlowStart;
    static constexpr bool empty_keeps_start = true;
    static constexpr auto parts()
    {
        return std::tuple{BlockPart{"HeldOperandList", &ConsFlowBlock::HeldOperandList, column<&FnConsFlowCount>,
                                    &FnConsFlowCount}};
    }
};

// The fusable streams of element-wise operations, in NCVTAIL.  A block
// without stream nodes holds no streams.
struct StreamBlock {
    std::vector<int> StreamNodeList;  // the nodes, stream after stream
    std::vector<int> StreamStarts;    // per stream: its first in StreamNodeList
    std::vector<int> StreamLengths;   // per stream: its node count

    int count() const { return static_cast<int>(StreamStarts.size()); }  // StreamCount

    static constexpr StorePool pool = StorePool::Reals;
    static constexpr std::vector<int>* start = &FnStreamNodeStart;
    static constexpr bool empty_keeps_start = false;
    static constexpr auto parts()
    {
        constexpr PartCount streams = +[](int k) { return FnStreamNodeCount[k] == 0 ? 0 : FnStreamCount[k]; };
        return std::tuple{
            BlockPart{"StreamNodeList", &StreamBlock::StreamNodeList, column<&FnStreamNodeCount>,
                      &FnStreamNodeCount},
            BlockPart{"StreamStarts", &StreamBlock::StreamStarts, streams, &FnStreamCount},
            BlockPart{"StreamLengths", &StreamBlock::StreamLengths, streams},
        };
    }
};

// The live-variable lists, in NCVTAIL: the node lists of the statements
// one after another, and per flow node the length of its list.
struct LiveSetBlock {
    std::vector<double> LiveSetsA;
    std::vector<double> LiveSetsB;

    static constexpr StorePool pool = StorePool::Reals;
    static constexpr std::vector<int>* start = &FnLiveSetStart;
    static constexpr bool empty_keeps_start = false;
    static constexpr auto parts()
    {
        return std::tuple{
            BlockPart{"LiveSetsA", &LiveSetBlock::LiveSetsA, column<&FnLiveSetCount>, &FnLiveSetCount},
            BlockPart{"LiveSetsB", &LiveSetBlock::LiveSetsB, column<&FnStatementCount>},
        };
    }
};

// Type propagation's row table, in NCVTAIL: per line, where the nodes its
// walk recorded (its RowNodeList) lie in NCVTAIL, and how many there are.
struct RowTableBlock {
    std::vector<int> RowListStart;  // -1 when the line recorded nothing
    std::vector<int> RowListCount;

    static constexpr StorePool pool = StorePool::Reals;
    static constexpr std::vector<int>* start = &FnTpropTableStart;
    static constexpr bool empty_keeps_start = false;
    static constexpr auto parts()
    {
        constexpr PartCount lines = column<&FnTreeCount>;
        return std::tuple{
            BlockPart{"RowListStart", &RowTableBlock::RowListStart, lines},
            BlockPart{"RowListCount", &RowTableBlock::RowListCount, lines},
        };
    }
};

// The working tables RETRIEVE fills: the blocks of the function last
// reloaded, and what is derived from them.
struct FunctionTables {
    TreeBlock Tree;
    DfstBlock Dfst;
    std::vector<int> DfstOrder;   // the flow nodes by ascending depth-first number
    std::vector<int> FlowTableI;  // DfstOrder without nodes 0 and 1
    FlowMatrixBlock Matrices;
    int GraphSize = 0;
    int CurScanDepth = 0;
    ScanListBlock ScanList;
    ListSlotBlock SavedList;  // the list slot, in mode 0
    ListSlotBlock TpropList;  // the list slot, in mode 2
    IntervalBlock Intervals;
    FlowTableBlock FlowTables;
    IntervalExitBlock Exits;
    ReachBitBlock Reach;
    NodeGraphBlock Graph;
    ConsFlowBlock ConsFlow;
    StreamBlock Streams;
    LiveSetBlock LiveSets;
    RowTableBlock Rows;
};

inline FunctionTables Loaded;

void RETRIEVE(int mode, int k);

// Function k's tree block, read without touching Loaded.
TreeBlock stored_tree(int k);

// The interval tables of reloaded working tables, for iND.
IntervalView interval_view(const FunctionTables& t);

// The writers of the blocks, one per block, for function k.
void store_tree_block(int k, const TreeBlock& b);
void store_dfst_numbers(int k, const DfstBlock& b);
void store_flow_matrices(int k, const FlowMatrixBlock& b);
void store_scan_list(int k, const ScanListBlock& b);
void store_list_slot(int k, const std::vector<int>& list);
void store_interval_block(int k, const IntervalBlock& b);
void store_flow_tables(int k, const FlowTableBlock& b);
void store_interval_exits(int k, const IntervalExitBlock& b);
void store_reach_bits(int k, const ReachBitBlock& b);
void store_node_graph(int k, const BitMatrix& graph);
void store_consflow_list(int k, const std::vector<int>& list);
void store_streams(int k, const StreamBlock& b);
void store_live_sets(int k, const LiveSetBlock& b);
// Files each line's recorded nodes (one list per line, empty when the line
// recorded nothing), then the row table that locates them.
void store_row_table(int k, const std::vector<std::vector<int>>& row_nodes);

// The nodes that line r recorded, as the row table locates them.
std::vector<int> row_nodes(const RowTableBlock& rows, int r);

}  // namespace kav
