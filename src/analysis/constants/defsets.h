// The bookkeeping of constant flow's single pass over a function: which
// plain and indexed definitions reach the current point (DefinitionSets),
// what the current flow node refers to (StatementLists), and the
// function-wide tables those lists are appended to at the end of every
// flow node (StatementTables), which the data-flow phase stores and the
// reaching-definitions pass numbers.
//
// The pass does not iterate: a predecessor not yet processed (the source
// of a back edge) contributes nothing to the node being entered.  Nodes
// are NodeTable rows; a node's variable is its NodeLink.
#pragma once

#include <vector>

#include "tables/bits.h"

namespace kav {

struct DefinitionSets {
    std::vector<int> CurPlainDefs;  // plain definitions reaching the current point
    std::vector<int> CurPlainVars;  // their distinct variables
    std::vector<int> CurIndexDefs;  // indexed definitions reaching it
    std::vector<int> CurIndexVars;
    // Per flow node: its OUT lists as slices of the pools.
    std::vector<int> OutPlainDefs, OutPlainStart, OutPlainCount;
    std::vector<int> OutIndexDefs, OutIndexStart, OutIndexCount;
    int OutPlainFill = 0;
    int OutIndexFill = 0;
    // Per flow node: whether its OUT lists were stored.  A processed node
    // with an empty plain list still passes on its indexed definitions.
    std::vector<bool> OutStored;

    // The sets at the entry of a function of N flow nodes: its parameter
    // nodes and the caller's lists; stored as flow node 1's OUT lists.
    void enter(int N, const std::vector<int>& params, const std::vector<int>& plain, const std::vector<int>& indexed);
    // The meet at the start of flow node S over its processed predecessors.
    void merge(int S, const BitMatrix& flow);
    // A whole-variable assignment at target node d, an indexed one at the
    // indexed variable's node a.
    void assign_plain(int d);
    void assign_indexed(int a);
    // A call of a function whose non-local plain (indexed) definition
    // nodes are CP (CI): they replace the nodes of their variables.
    void call(const std::vector<int>& CP, const std::vector<int>& CI);
    // The OUT store at the end of flow node S.
    void store_out(int S);
};

// What one flow node refers to, in walk order.
struct StatementLists {
    std::vector<int> StmtRefNodes;   // kept oldest first; filed newest first
    std::vector<bool> StmtRefIsDef;
    std::vector<int> StmtExposedUses;
    std::vector<int> StmtExposedVars;
    std::vector<int> StmtPlainDefVars;
    std::vector<int> StmtPlainDefNodes;
    std::vector<int> StmtIndexDefVars;
    std::vector<int> StmtIndexDefNodes;

    void clear() { *this = StatementLists{}; }
    // A use of the variable of node n.
    void use(int n);
    // An assignment at application node g to target (or indexed variable) node t.
    void assign(int g, int t, bool indexed);
    // A call whose non-local definitions are CP (variables VP) and CI (VI);
    // plain definitions already among DefSites are not recorded again.
    void call(const std::vector<int>& CP, const std::vector<int>& VP, const std::vector<int>& CI,
              const std::vector<int>& VI, const std::vector<int>& DefSites);
};

// The function-wide tables, one slice per processed flow node.
struct StatementTables {
    std::vector<int> FlowTableA;  // exposed uses
    std::vector<int> FlowTableB;  // their distinct variables
    std::vector<int> FlowTableF;  // references, newest first
    BitVector FlowTableG;         // 1 for a definition among them
    std::vector<int> FlowTableC, FlowTableD, FlowTableE, FlowTableH;  // per flow node
    std::vector<int> DefSites;        // plain definition nodes
    std::vector<int> PlainDefCounts;  // per flow node (StmtDefCount)
    std::vector<int> UseSites;        // indexed definition nodes
    std::vector<int> IndexDefCounts;  // per flow node (StmtUseCount)
    int ExposedUseFill = 0;

    // Empty pools and zero counts for N flow nodes (FlowTableE -1).
    void reset(int N);
    // Files the lists of flow node S and the OUT lists of the sets.
    void end_node(int S, const StatementLists& st, DefinitionSets& sets);
};

}  // namespace kav
