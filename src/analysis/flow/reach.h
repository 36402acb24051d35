// Reaching definitions and reaching uses of one function, by elimination
// over its interval structure.
//
// INITBITV numbers the function's definitions and uses and builds the
// per-row generate (G) and preserve (P) sets; REACH then runs a forward
// pass over the interval entries, inner loops first, summarising every
// interval as transparency (A) and generation (C) sets per exit edge, and a
// backward pass from the whole function inwards that yields the incoming
// set of every node; UDCHAINING turns those into use-def chains.  Rows 0..N-1 are flow nodes; row N+j is the exit edge
// of an interval towards IntervalExitNodes[j].  Every side keeps its rows
// as separate word-aligned bit vectors, so rows are ORed, ANDed and
// compared a word at a time.
#pragma once

#include <string>
#include <vector>

#include "analysis/flow/intervals.h"
#include "tables/bits.h"

namespace kav {

using BitRows = std::vector<BitVector>;

// What INITBITV needs of the function being analysed.
struct ReachInput {
    int k = 0;                       // the function's number
    std::string FlowFnName;          // its name, blank-padded to 8
    int N = 0;                       // flow nodes
    std::vector<int> FlowTableI;     // nodes 2..N-1 in reverse postorder
    std::vector<int> DefSites;       // definition nodes: node 1's, then per statement
    std::vector<int> StmtDefCount;   // per flow node: its entries in DefSites
    std::vector<int> UseSites;       // use nodes, likewise
    std::vector<int> StmtUseCount;   // per flow node: its entries in UseSites
};

// The bit sets of one function.  The use side mirrors the definition side
// and is only built when the function has uses.
struct ReachSets {
    int MAXJ = 0;
    int TND = 0;
    int TNU = 0;
    int R = 0;
    bool NoUses = true;
    BitRows ReachingDefs;  // per node: the definitions reaching its entry
    BitRows DefGenSets;    // G per row
    BitRows ReachSetB;     // P per row
    BitRows ReachSetA;     // transparency from the current header
    BitRows DefSetB;       // outgoing set per row
    BitRows DefSetC;       // generation from the current header
    BitRows ReachingUses;
    BitRows UseGenSets;
    BitRows UseReachSetB;
    BitRows UseReachSetA;
    BitRows UseSetB;
    BitRows UseSetC;
    BitVector FirstDefMask;       // the first definition of each variable
    std::vector<int> FlowTableJ;  // the variables assigned, in first-definition order
    int FlowCountJ = 0;
};

// Builds the bit sets of the function `in` describes; trims the node
// graphs of `t` to MAXJ and files NodeGraph in the function store.
void INITBITV(const ReachInput& in, IntervalTables& t, ReachSets& s);

// Fills ReachingDefs (and ReachingUses) with the incoming sets.
void REACH(const std::string& FlowFnName, IntervalTables& t, ReachSets& s);

// The use-def chains of the function: one UseDefTable row per use node of
// FlowTableA (FlowTableD of them per flow node, in FlowTableI order) with
// the definitions and the earlier uses of its variable that reach it, and
// NodeNext of the use pointing at its row.  A use that no definition
// reaches stops the run, naming the variable and the block's first line.
void UDCHAINING(const ReachInput& in, const std::vector<int>& FlowTableA, const std::vector<int>& FlowTableD,
                const std::vector<int>& StmtLine, const ReachSets& s);

// A set of rows packed row after row, as the function store keeps them.
BitMatrix pack_rows(const BitRows& rows, int width);

}  // namespace kav
