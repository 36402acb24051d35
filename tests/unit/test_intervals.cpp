// Back targets, the interval partition, the node-list mapping and the
// per-function store.
#include <gtest/gtest.h>

#include "analysis/flow/dfst.h"
#include "analysis/flow/function_store.h"
#include "analysis/flow/intervals.h"
#include "driver/command.h"
#include "driver/compile.h"
#include "frontend/names.h"
#include "scan_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

using Edges = std::vector<std::pair<int, int>>;

// One flow graph with the tables iNTERVALS must fill for it. Block 1 is the entry and 0 the exit;
// n counts block 0 too, so the first newly numbered interval is n itself. nodes packs rows end to
// end: the interval's number, its members with the header first, then -1. cuts holds the start of
// each row. The last row, numbered 1, is what remains at the top level.
struct PartitionCase {
    const char* what;
    int n;
    Edges flow;
    const char* printed;
    std::vector<int> headers;
    // exit_count and exit_start have one entry per interval but none for the last row; exit_start
    // indexes exit_nodes. entry_preds lists the outside predecessors of each header, each list
    // closed by -1. proper has one entry more, for the last row, and turns 0 when a loop is
    // entered twice.
    std::vector<int> nodes, cuts, exit_count, exit_start, exit_nodes, entry_preds, proper;
};

TEST(Intervals, PartitionsOfSmallFlowGraphs)
{
    // In the nested case blocks 3 and 4 collapse first, into 6, which is n. Blocks 2, 6 and 5 then
    // collapse into 7, leaving 1, 7, 0 as the last row, so the rows start at 0, 4 and 9. Interval
    // 6 leaves to 5 and interval 7 to 0, and they are entered from 2 and from 1.
    const PartitionCase cases[] = {
        {"the worked example", 6, {{1, 2}, {2, 3}, {3, 4}, {3, 5}, {4, 3}, {5, 0}}, "3 \n", {3},
         {6, 3, 4, -1, 1, 1, 2, 6, 5, 0, -1}, {0, 4}, {1}, {0}, {5}, {2, -1}, {1, 1}},
        {"a straight line", 4, {{1, 2}, {2, 3}, {3, 0}}, "\n", {}, {1, 1, 2, 3, 0, -1}, {0}, {}, {}, {}, {}, {1}},
        {"a self-loop", 3, {{1, 2}, {2, 2}, {2, 0}}, "2 \n", {2}, {2, 2, -1, 1, 1, 2, 0, -1}, {0, 3}, {1}, {0}, {0},
         {1, -1}, {1, 1}},
        {"nested loops", 6, {{1, 2}, {2, 3}, {2, 0}, {3, 4}, {4, 3}, {4, 5}, {5, 2}}, "3 2 \n", {3, 2},
         {6, 3, 4, -1, 7, 2, 6, 5, -1, 1, 1, 7, 0, -1}, {0, 4, 9}, {1, 1}, {0, 1}, {5, 0}, {2, -1, 1, -1}, {1, 1, 1}},
        {"a loop entered twice", 4, {{1, 2}, {1, 3}, {2, 3}, {3, 2}, {3, 0}}, "3 \n", {3}, {1, 1, 2, 3, 0, -1}, {0},
         {}, {}, {}, {}, {0}},
        {"a loop without exit", 4, {{1, 2}, {2, 3}, {3, 2}}, "2 \n", {2}, {4, 2, 3, -1, 1, 1, 4, -1}, {0, 4}, {0},
         {0}, {}, {1, -1}, {1, 1}},
        {"an unreachable block", 4, {{1, 2}, {2, 0}, {3, 0}}, "\n", {}, {1, 1, 2, 0, -1}, {0}, {}, {}, {}, {}, {1}},
    };
    for (const PartitionCase& c : cases) {
        SCOPED_TRACE(c.what);
        BitMatrix flow = graph(c.n, c.flow);
        // The walk has to start at the entry and use the same matrix, because iNTERVALS takes its
        // tree and its numbering as input.
        DfstResult walk = dFST(1, flow);
        IntervalTables t;
        testing::internal::CaptureStdout();
        std::vector<int> cuts = iNTERVALS(walk.tree, flow, walk.numbers, t);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        // The loop entered twice still lists its header 3 here, although no interval is collapsed
        // for it and the partition has the last row alone.
        EXPECT_EQ(t.LoopHeaders, c.headers);
        EXPECT_EQ(cuts, c.cuts);
        // A self-loop keeps its block's own number, giving the row 2, 2, -1 rather than a new
        // number. An unreachable block is in no row, and 0 is missing when no path reaches the
        // exit.
        EXPECT_EQ(t.IntervalNodes, c.nodes);
        EXPECT_EQ(t.IntervalExitCount, c.exit_count);
        EXPECT_EQ(t.IntervalExitStart, c.exit_start);
        EXPECT_EQ(t.IntervalExitNodes, c.exit_nodes);
        EXPECT_EQ(t.IntervalEntryPreds, c.entry_preds);
        EXPECT_EQ(t.IntervalProper, c.proper);
    }
}

TEST(Intervals, GraphsOfTheWorkedExample)
{
    BitMatrix flow = graph(6, {{1, 2}, {2, 3}, {3, 4}, {3, 5}, {4, 3}, {5, 0}});
    DfstResult walk = dFST(1, flow);
    IntervalTables t;
    testing::internal::CaptureStdout();
    iNTERVALS(walk.tree, flow, walk.numbers, t);
    // The text is dropped here, but the capture must still be ended: gtest allows one stdout
    // capture at a time.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(t.PreorderNumber, (std::vector<int>{0, 5, 4, 3, 2, 1}));
    // Blocks 3 and 4 became node 6, so the entering edge 2 to 3 now reads 2 to 6, and the leaving
    // edge 3 to 5 reads 6 to 5. The edges between the two members stay.
    EXPECT_EQ(edges(t.NodeGraph), (Edges{{1, 2}, {2, 6}, {3, 4}, {4, 3}, {5, 0}, {6, 5}}));
    // NodeGraphB keeps the members' edges to the outside.
    EXPECT_EQ(edges(t.NodeGraphB), (Edges{{1, 2}, {2, 6}, {3, 4}, {3, 5}, {4, 3}, {5, 0}, {6, 5}}));
    EXPECT_EQ(t.BackEdges.size(), 1u);
    // The pair holds the interval's number and its header, not the flow edge from 4 to 3.
    EXPECT_EQ(t.BackEdges[0], (std::array<int, 2>{6, 3}));
}

TEST(Intervals, SelfLoopBitStaysInTheSecondGraph)
{
    BitMatrix flow = graph(3, {{1, 2}, {2, 2}, {2, 0}});
    DfstResult walk = dFST(1, flow);
    IntervalTables t;
    testing::internal::CaptureStdout();
    iNTERVALS(walk.tree, flow, walk.numbers, t);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(t.NodeGraph.get(2, 2));
    EXPECT_TRUE(t.NodeGraphB.get(2, 2));
    // Three flow nodes and one row for the single header make four, even though the self-loop
    // keeps number 2 and never uses the extra row.
    EXPECT_EQ(t.NodeGraph.rows(), 4);  // slot 3 stays free
}

TEST(Intervals, BackTargetLineBreaksAfterEvery20th)
{
    for (int loops : {20, 21, 40}) {
        SCOPED_TRACE(loops);
        const int n = loops + 2;
        // Builds a chain of self-loops: blocks 2 to n-1 each branch to themselves and to the next
        // block, the last one to the exit. That gives exactly the wanted number of back targets,
        // in rising order.
        Edges e{{1, 2}};
        for (int k = 2; k < n; ++k) {
            e.push_back({k, k});
            e.push_back({k, k + 1 < n ? k + 1 : 0});
        }
        BitMatrix flow = graph(n, e);
        DfstResult walk = dFST(1, flow);
        IntervalTables t;
        testing::internal::CaptureStdout();
        bACKTGS(walk.tree, flow, walk.numbers, t);
        std::string out = testing::internal::GetCapturedStdout();
        std::string want;
        for (int k = 0; k < loops; ++k) {
            want += std::to_string(k + 2) + " ";
            // With 20 targets there is no break inside the list. With 21 one follows the 20th, and
            // with 40 the break after the 40th is followed by the closing newline, so the output
            // ends in an empty line.
            if (loops > 20 && (k + 1) % 20 == 0)
                want += "\n";
        }
        want += "\n";
        EXPECT_EQ(out, want);
        EXPECT_EQ(t.LoopHeaders.size(), static_cast<size_t>(loops));
    }
}

TEST(Intervals, SeveralBackEdgesIntoOneHeader)
{
    // 2 is entered again from 3 and from 4.
    BitMatrix flow = graph(5, {{1, 2}, {2, 3}, {3, 2}, {3, 4}, {4, 2}, {4, 0}});
    DfstResult walk = dFST(1, flow);
    IntervalTables t;
    testing::internal::CaptureStdout();
    bACKTGS(walk.tree, flow, walk.numbers, t);
    // The printed list has one entry per back edge, while LoopHeaders keeps the header once.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "2 2 \n");
    EXPECT_EQ(t.LoopHeaders, (std::vector<int>{2}));
}

TEST(Intervals, NodeListMapping)
{
    // Hand-made tables: interval 10 holds 5 and 6 and leaves to 4 and 7; interval 11 holds 8 and
    // leaves to 7. Numbers below N pass through iND unchanged. An interval number becomes N plus
    // the index in IntervalExitNodes of its exit to the wanted target, so 10 leaving to 7 gives 10
    // + 1 = 11.
    IntervalTables t;
    t.N = 10;
    t.IntervalNodes = {10, 5, 6, -1, 11, 8, -1, 1, 1, 10, 11, -1};
    t.IntervalCuts = {0, 4, 7};
    t.IntervalExitCount = {2, 1};
    t.IntervalExitStart = {0, 2};
    t.IntervalExitNodes = {4, 7, 7};
    EXPECT_EQ(iND({2, 5}, {7}, t), (std::vector<int>{2, 5}));
    EXPECT_EQ(iND({10}, {4}, t), (std::vector<int>{10}));
    EXPECT_EQ(iND({10}, {7}, t), (std::vector<int>{11}));
    // The results follow the order of the targets, not that of the exit table.
    EXPECT_EQ(iND({10}, {7, 4}, t), (std::vector<int>{11, 10}));
    // Interval 11 has its own exit to 7 at index 2, which gives 12; the same target reached from
    // 10 gives 11.
    EXPECT_EQ(iND({3, 10, 11}, {7}, t), (std::vector<int>{3, 11, 12}));
    EXPECT_TRUE(iND({}, {3}, t).empty());
    // An empty target list stops with status 99, whereas an empty node list above simply returns
    // empty.
    auto [status, out] = run_captured([&] { iND({10}, {}, t); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed("COMPILER ERROR IN CALLING ND. I OR J MUST NOT BE EMPTY."));

    // A self-loop entry formed first owns the first exit rows.
    IntervalTables s;
    s.N = 10;
    s.IntervalNodes = {4, 4, -1, 10, 5, -1, 1, 1, 4, 10, -1};
    s.IntervalCuts = {0, 3, 6};
    s.IntervalExitCount = {1, 2};
    s.IntervalExitStart = {0, 1};
    s.IntervalExitNodes = {4, 4, 7};
    // Interval 10 sits in the second row here, so its row cannot be taken as 10 - N. Its exits
    // start at index 1 and 7 is at index 2, hence 12.
    EXPECT_EQ(iND({10}, {7}, s), (std::vector<int>{12}));
}

class Retrieve : public testing::Test {
protected:
    void SetUp() override
    {
        fresh_tables();
        add_workspace_function("MAIN", {"MAIN", "L:A<-SUB 1", "->(A=0)/L", "B<-1"});
        add_workspace_function("SUB", {"Z<-SUB X;T", "Z<-X"});
        // Scanning fills the per-function store that RETRIEVE reads: MAIN is function 0 and SUB
        // function 1. Status -1 means no stop occurred; otherwise the fatal assertion keeps the
        // test body from running.
        auto [status, out] = run_captured([] { compile_steps("MAIN", {1}, CompileStep::ScanProgram); });
        ASSERT_EQ(status, -1) << out;
    }
};

TEST_F(Retrieve, ScanTablesComeBackInEveryMode)
{
    for (int mode = 0; mode <= 3; ++mode) {
        SCOPED_TRACE(mode);
        RETRIEVE(mode, 0);
        // Loaded is one global that each RETRIEVE refills, so this reference shows the latest load
        // only.
        const FunctionTables& t = Loaded;
        EXPECT_EQ(t.TreeSize, 4);
        EXPECT_EQ(t.TreeCol4, (std::vector<int>{0, 2, 2, 3}));  // StmtLineMap
        EXPECT_EQ(t.TreeCol2[2], 0);                            // the branch row of line 2
        EXPECT_EQ(t.StoredListA, (std::vector<int>{-1, -1, -1, -1}));
        EXPECT_EQ(t.FnStmtCount, 4);
        EXPECT_EQ(t.StmtLine, (std::vector<int>{0, 0, 1, 3}));
        EXPECT_EQ(t.StoredListB, (std::vector<int>{1}));      // the label's line
        EXPECT_EQ(t.DfstNumber.size(), 4u);
        EXPECT_EQ(t.DfstOrder[0], 1);                         // the entry comes first
        EXPECT_EQ(t.FlowTableI.size(), 2u);
        if (mode != 1) {
            EXPECT_TRUE(t.FlowMatrix.get(1, 2));
            EXPECT_TRUE(t.FlowMatrix.get(2, 2));              // the branch back to the label's block
            EXPECT_TRUE(t.FlowMatrix.get(2, 3));
            EXPECT_EQ(t.GraphSize, 4);
        }
    }
    RETRIEVE(1, 0);
    EXPECT_EQ(Loaded.ScanListCount, 1);                       // the argument of SUB
    RETRIEVE(0, 1);
    EXPECT_EQ(Loaded.CurScanDepth, 2);
    EXPECT_EQ(Loaded.StoredListB, std::vector<int>{});
    EXPECT_EQ(Loaded.SavedListCount, 0);
}

TEST_F(Retrieve, StoredBlocksRoundTripAndEmptyCountsLeaveNothingBehind)
{
    // No two of these tables have equal contents, so a store or load that mixed up two of them
    // would show. The cuts 0 and 4 match the rows in IntervalNodes.
    IntervalBlock b;
    b.IntervalCuts = {0, 4};
    b.IntervalProper = {1, 1};
    b.IntervalNodes = {4, 2, 3, -1, 1, 1, 4, -1};
    b.FlowTableA = {7, 8};
    b.FlowTableE = {1, 2, 3, 4};
    b.FlowTableD = {5, 6, 7, 8};
    b.FlowTableB = {9};
    b.FlowTableC = {0, 0, 1, 1};
    b.FlowTableF = {3, 2, 1};
    b.FlowTableH = {4, 4, 4, 4};
    b.FlowTableJ = {11, 12, 13};
    store_interval_block(0, b);
    iNCX1(5);  // a reservation in between does not disturb FlowTableJ
    // The matrices have the same shape but different bits set, so swapping them would fail the
    // comparison.
    BitMatrix ra(2, 3), rb(2, 3);
    ra.set(0, 1);
    rb.set(1, 2);
    BitVector g(3);
    g.set(2);
    store_reach_bits(0, ra, rb, g);
    BitMatrix ng(5, 5);
    ng.set(1, 4);
    store_node_graph(0, ng);
    store_list_slot(0, {21, 22});
    store_consflow_list(0, {31});
    store_streams(0, {5, 6, 7}, {0}, {3});
    store_live_sets(0, {0.5, 1.5}, {1, 2, 3, 4});

    RETRIEVE(2, 0);
    const FunctionTables& t = Loaded;
    EXPECT_EQ(t.IntervalCuts, b.IntervalCuts);
    EXPECT_EQ(t.IntervalProper, b.IntervalProper);
    EXPECT_EQ(t.IntervalNodes, b.IntervalNodes);
    EXPECT_EQ(t.FlowTableA, b.FlowTableA);
    EXPECT_EQ(t.FlowTableE, b.FlowTableE);
    EXPECT_EQ(t.FlowTableD, b.FlowTableD);
    EXPECT_EQ(t.FlowTableB, b.FlowTableB);
    EXPECT_EQ(t.FlowTableC, b.FlowTableC);
    EXPECT_EQ(t.FlowTableF, b.FlowTableF);
    EXPECT_EQ(t.FlowTableH, b.FlowTableH);
    EXPECT_EQ(t.FlowTableJ, b.FlowTableJ);
    EXPECT_EQ(t.ReachSetA, ra);
    EXPECT_EQ(t.ReachSetB, rb);
    EXPECT_EQ(t.FlowTableG, g);
    EXPECT_EQ(t.MAXJ, 5);
    EXPECT_EQ(t.NodeGraph, ng);
    EXPECT_EQ(t.TpropList, (std::vector<int>{21, 22}));
    EXPECT_EQ(t.ConsFlowSaved, (std::vector<int>{31}));

    RETRIEVE(3, 0);
    EXPECT_EQ(Loaded.StreamNodeList, (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(Loaded.StreamStarts, (std::vector<int>{0}));
    EXPECT_EQ(Loaded.StreamLengths, (std::vector<int>{3}));
    EXPECT_EQ(Loaded.LiveSetsA, (std::vector<double>{0.5, 1.5}));
    EXPECT_EQ(Loaded.LiveSetsB, (std::vector<double>{1, 2, 3, 4}));
    // Integers kept as reals reload with the 1e-13 fuzz.
    NCVTAIL[FnStreamNodeStart[0]] = 4.9999999999999996;
    RETRIEVE(3, 0);
    EXPECT_EQ(Loaded.StreamNodeList[0], 5);

    // Function 1 stored nothing of these: its tables come back empty.
    RETRIEVE(3, 1);
    // Function 0's streams were loaded just before, so leftovers in Loaded would show up here.
    EXPECT_TRUE(Loaded.StreamNodeList.empty());
    EXPECT_TRUE(Loaded.LiveSetsA.empty());
    RETRIEVE(2, 1);
    EXPECT_TRUE(Loaded.IntervalCuts.empty());
    EXPECT_TRUE(Loaded.FlowTableJ.empty());
    EXPECT_TRUE(Loaded.ConsFlowSaved.empty());
    EXPECT_EQ(Loaded.NodeGraph.rows(), 0);
    EXPECT_EQ(Loaded.TpropList, (std::vector<int>{}));  // its list slot: the shadow list, empty
    RETRIEVE(1, 0);
    // Function 1 was the last one loaded in mode 2, so this match shows that mode 1 brings back
    // function 0's interval nodes as well.
    EXPECT_EQ(Loaded.IntervalNodes, b.IntervalNodes);
}

}  // namespace
