// Back targets, the interval partition, the node-list mapping and the
// per-function store.
#include <gtest/gtest.h>

#include "analysis/flow/dfst.h"
#include "analysis/flow/function_store.h"
#include "analysis/flow/intervals.h"
#include "base/command.h"
#include "driver/compile.h"
#include "frontend/names.h"
#include "scan_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

using Edges = std::vector<std::pair<int, int>>;

// One flow graph with the tables that iNTERVALS should build from it. Node 0 is the exit, node 1
// the entry, and nodes at or above n are intervals formed from loops.
struct PartitionCase {
    const char* what;
    int n;
    Edges flow;
    // The exact text sent to standard output: each back target followed by a space, then a
    // newline, which is there even when the graph has no loop.
    const char* printed;
    std::vector<int> headers;
    // nodes holds one group per interval: the number that stands for it, its header, the further
    // members, then -1. cuts gives the index where each group begins. The exit fields have one
    // entry per loop group and leave out the closing group around the entry, while proper has one
    // flag for that group too. entry_preds lists, for each loop, the outside predecessors of its
    // header, ended by -1.
    std::vector<int> nodes, cuts, exit_count, exit_start, exit_nodes, entry_preds, proper;
};

TEST(Intervals, PartitionsOfSmallFlowGraphs)
{
    // In the nested case the inner loop 3, 4 becomes node 6. The outer loop is then 2, 6, 5 and
    // becomes node 7, and the closing group is 1, 7, 0. The groups start at 0, 4 and 9. The loop
    // entered twice still prints 3 as a back target but forms no loop group, and its single flag
    // is 0, so headers and groups may differ in number. An unreachable block appears in no group,
    // and neither does an unreachable exit.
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
        // The walk starts at the entry, node 1. Its tree and numbers must belong to the same flow
        // graph that is passed to iNTERVALS below.
        DfstResult walk = dFST(1, flow);
        // A new set of tables for each case, so that no entry of the graph before it can satisfy
        // the checks.
        IntervalTables t;
        testing::internal::CaptureStdout();
        std::vector<int> cuts = iNTERVALS(walk.tree, flow, walk.numbers, t);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(t.LoopHeaders, c.headers);
        // The group starts come back as the return value; the other tables are filled in through
        // t.
        EXPECT_EQ(cuts, c.cuts);
        EXPECT_EQ(t.IntervalNodes, c.nodes);
        EXPECT_EQ(t.IntervalExitCount, c.exit_count);
        EXPECT_EQ(t.IntervalExitStart, c.exit_start);
        EXPECT_EQ(t.IntervalExitNodes, c.exit_nodes);
        EXPECT_EQ(t.IntervalEntryPreds, c.entry_preds);
        EXPECT_EQ(t.IntervalProper, c.proper);
    }
}

// The loop 3, 4 is replaced by node 6: the entering edge 2 to 3 becomes 2 to 6, and the leaving
// edge 3 to 5 becomes 6 to 5. The edges between 3 and 4 stay as they were.
TEST(Intervals, GraphsOfTheWorkedExample)
{
    BitMatrix flow = graph(6, {{1, 2}, {2, 3}, {3, 4}, {3, 5}, {4, 3}, {5, 0}});
    DfstResult walk = dFST(1, flow);
    IntervalTables t;
    // iNTERVALS prints the back targets as it runs. They are captured here and dropped, since the
    // partition test already compares them.
    testing::internal::CaptureStdout();
    iNTERVALS(walk.tree, flow, walk.numbers, t);
    testing::internal::GetCapturedStdout();
    // The walk numbers of this graph are 5, 0, 1, 2, 3, 4, and each value here is 5 minus the walk
    // number of its node. The entry thus has the highest value and the exit the lowest.
    EXPECT_EQ(t.PreorderNumber, (std::vector<int>{0, 5, 4, 3, 2, 1}));
    EXPECT_EQ(edges(t.NodeGraph), (Edges{{1, 2}, {2, 6}, {3, 4}, {4, 3}, {5, 0}, {6, 5}}));
    // NodeGraphB keeps the members' edges to the outside.
    EXPECT_EQ(edges(t.NodeGraphB), (Edges{{1, 2}, {2, 6}, {3, 4}, {3, 5}, {4, 3}, {5, 0}, {6, 5}}));
    EXPECT_EQ(t.BackEdges.size(), 1u);
    EXPECT_EQ(t.BackEdges[0], (std::array<int, 2>{6, 3}));
}

// A loop of one node keeps its own number instead of getting a new one, so node 2 stands for
// itself. Its edge to itself is taken out of NodeGraph and survives in NodeGraphB alone.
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
    // Three flow nodes plus one slot for the loop header give four rows, even though this loop
    // does not use its slot.
    EXPECT_EQ(t.NodeGraph.rows(), 4);  // slot 3 stays free
}

TEST(Intervals, BackTargetLineBreaksAfterEvery20th)
{
    // 20 is the longest list without an inner break, 21 the shortest with one, and 40 ends exactly
    // on a break.
    for (int loops : {20, 21, 40}) {
        SCOPED_TRACE(loops);
        // Nodes 0 and 1 carry no loop, so the self-loops sit on nodes 2 to loops + 1.
        const int n = loops + 2;
        Edges e{{1, 2}};
        for (int k = 2; k < n; ++k) {
            e.push_back({k, k});
            // The nodes form a chain, each leading to the next, and the last one leaves to the
            // exit.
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
            // With 20 targets there is no inner break, only the closing newline. With 40 a break
            // follows the 20th and the 40th, so the closing newline leaves an empty line at the
            // end.
            if (loops > 20 && (k + 1) % 20 == 0)
                want += "\n";
        }
        want += "\n";
        EXPECT_EQ(out, want);
        EXPECT_EQ(t.LoopHeaders.size(), static_cast<size_t>(loops));
    }
}

// A header is printed once for each back edge that enters it, here from 3 and from 4, but is
// entered in LoopHeaders just once.
TEST(Intervals, SeveralBackEdgesIntoOneHeader)
{
    // 2 is entered again from 3 and from 4.
    BitMatrix flow = graph(5, {{1, 2}, {2, 3}, {3, 2}, {3, 4}, {4, 2}, {4, 0}});
    DfstResult walk = dFST(1, flow);
    IntervalTables t;
    testing::internal::CaptureStdout();
    bACKTGS(walk.tree, flow, walk.numbers, t);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "2 2 \n");
    EXPECT_EQ(t.LoopHeaders, (std::vector<int>{2}));
}

// iND turns nodes into row numbers. A node below N is its own row; an interval node has one row
// per exit, numbered N plus the position of that exit in IntervalExitNodes.
TEST(Intervals, NodeListMapping)
{
    IntervalTables t;
    // With N = 10, interval 10 leaves to 4 and 7 and has rows 10 and 11. Interval 11 leaves to 7
    // and has row 12.
    t.N = 10;
    t.IntervalNodes = {10, 5, 6, -1, 11, 8, -1, 1, 1, 10, 11, -1};
    t.IntervalCuts = {0, 4, 7};
    t.IntervalExitCount = {2, 1};
    t.IntervalExitStart = {0, 2};
    t.IntervalExitNodes = {4, 7, 7};
    EXPECT_EQ(iND({2, 5}, {7}, t), (std::vector<int>{2, 5}));
    EXPECT_EQ(iND({10}, {4}, t), (std::vector<int>{10}));
    EXPECT_EQ(iND({10}, {7}, t), (std::vector<int>{11}));
    // The rows follow the order of the targets asked for, not the order in which the exits are
    // stored.
    EXPECT_EQ(iND({10}, {7, 4}, t), (std::vector<int>{11, 10}));
    EXPECT_EQ(iND({3, 10, 11}, {7}, t), (std::vector<int>{3, 11, 12}));
    // An empty first list gives an empty result, whereas an interval node with an empty target
    // list stops with status 99.
    EXPECT_TRUE(iND({}, {3}, t).empty());
    auto [status, out] = run_captured([&] { iND({10}, {}, t); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed("COMPILER ERROR IN CALLING ND. I OR J MUST NOT BE EMPTY."));

    // A self-loop entry formed first owns the first exit rows.
    IntervalTables s;
    // Interval 10 is the second group here, because the self-loop on 4 comes first under its own
    // number. The group has to be found through the first entry of each group: 10 minus N would
    // pick group 0. Group 1 starts at exit 1, and target 7 is at position 2, which gives row 12.
    s.N = 10;
    s.IntervalNodes = {4, 4, -1, 10, 5, -1, 1, 1, 4, 10, -1};
    s.IntervalCuts = {0, 3, 6};
    s.IntervalExitCount = {1, 2};
    s.IntervalExitStart = {0, 1};
    s.IntervalExitNodes = {4, 4, 7};
    EXPECT_EQ(iND({10}, {7}, s), (std::vector<int>{12}));
}

// MAIN has five lines and four flow nodes, so that a part read with the
// other count goes wrong: exit 0, entry 1, block 2 (lines 1 and 2, which
// branch back to the label), block 3 (lines 3 and 4).
class Retrieve : public testing::Test {
protected:
    // MAIN becomes function 0 and SUB function 1. A failed assertion here keeps the test body from
    // running.
    void SetUp() override
    {
        fresh_tables();
        add_workspace_function("MAIN", {"MAIN", "L:A<-SUB 1", "->(A=0)/L", "B<-1", "C<-2"});
        add_workspace_function("SUB", {"Z<-SUB X;T", "Z<-X"});
        auto [status, out] = run_captured([] { compile_steps("MAIN", {1}, CompileStep::ScanProgram); });
        ASSERT_EQ(status, -1) << out;
    }
};

TEST_F(Retrieve, ScanTablesComeBackInEveryMode)
{
    for (int mode = 0; mode <= 3; ++mode) {
        SCOPED_TRACE(mode);
        RETRIEVE(mode, 0);
        // A reference to the one shared result area, which the next RETRIEVE overwrites.
        const FunctionTables& t = Loaded;
        EXPECT_EQ(t.Tree.rows(), 5);
        EXPECT_EQ(t.Tree.StmtLineMap, (std::vector<int>{0, 2, 2, 3, 3}));
        EXPECT_EQ(t.Tree.LineBranchRow[2], 0);  // the branch row of line 2
        EXPECT_EQ(t.Tree.LineCommentConst, (std::vector<int>{-1, -1, -1, -1, -1}));
        EXPECT_EQ(t.Tree.nodes(), 4);
        EXPECT_EQ(t.Tree.FlowNodeFirstLine, (std::vector<int>{0, 0, 1, 3}));
        EXPECT_EQ(t.Tree.LabelLines, (std::vector<int>{1}));  // the label's line
        EXPECT_EQ(t.Dfst.DfstNumber.size(), 4u);
        EXPECT_EQ(t.DfstOrder[0], 1);  // the entry comes first
        EXPECT_EQ(t.FlowTableI.size(), 2u);
        // The flow matrix and the graph size are expected in modes 0, 2 and 3 only.
        if (mode != 1) {
            EXPECT_TRUE(t.Matrices.StmtFlowMatrix.get(1, 2));
            EXPECT_TRUE(t.Matrices.StmtFlowMatrix.get(2, 2));  // the branch back to the label's block
            EXPECT_TRUE(t.Matrices.StmtFlowMatrix.get(2, 3));
            EXPECT_EQ(t.GraphSize, 4);
        }
    }
    RETRIEVE(1, 0);
    EXPECT_EQ(Loaded.ScanList.CallOperands.size(), 1u);  // the argument of SUB
    // SUB is scanned from within MAIN, hence depth 2.
    RETRIEVE(0, 1);
    EXPECT_EQ(Loaded.CurScanDepth, 2);
    EXPECT_EQ(Loaded.Tree.LabelLines, std::vector<int>{});
    EXPECT_EQ(Loaded.SavedList.Entries.size(), 0u);
}

// Blocks as data flow and the later phases file them for MAIN (N = 4).
struct FiledBlocks {
    // Interval 4 holds blocks 2 and 3. The values are made up for the round trip; in MAIN itself
    // only block 2 loops.
    IntervalBlock intervals{{0, 4}, {1, 1}, {4, 2, 3, -1, 1, 1, 4, -1}};
    FlowTableBlock flow{{7, 8}, {1, 2, 3, 4}, {5, 6, 7, 8}, {9}, {0, 0, 1, 1}, {3, 2, 1}, {4, 4, 4, 4}, {11, 12, 13}};
    IntervalExitBlock exits{{2}, {0}, {0, 3}};
    ReachBitBlock reach{BitMatrix(2, 3), BitMatrix(2, 3), BitVector(3)};
    // Four flow nodes and the one interval node.
    BitMatrix graph = BitMatrix(5, 5);
    StreamBlock streams{{5, 6, 7}, {0}, {3}};
    LiveSetBlock live{{0.5, 1.5}, {1, 2, 3, 4}};
    std::vector<std::vector<int>> rows{{}, {41, 42}, {}, {43}, {}};

    // Each matrix gets a bit in a different place, so that two swapped parts would not compare
    // equal.
    FiledBlocks()
    {
        reach.ReachSetA.set(0, 1);
        reach.ReachSetB.set(1, 2);
        reach.FlowTableG.set(2);
        graph.set(1, 4);
    }
    // The flow tables must be filed before the reach sets, whose column count is checked against
    // the assigned variables already on file, three here.
    void file() const
    {
        store_interval_block(0, intervals);
        iNCX1(5);  // a reservation in between does not disturb the flow tables
        store_flow_tables(0, flow);
        store_interval_exits(0, exits);
        store_reach_bits(0, reach);
        store_node_graph(0, graph);
        store_list_slot(0, {21, 22});
        store_consflow_list(0, {31});
        store_streams(0, streams);
        store_live_sets(0, live);
        store_row_table(0, rows);
    }
};

TEST_F(Retrieve, StoredBlocksRoundTripAndEmptyCountsLeaveNothingBehind)
{
    const FiledBlocks b;
    b.file();

    RETRIEVE(2, 0);
    const FunctionTables& t = Loaded;
    EXPECT_EQ(t.Intervals.IntervalCuts, b.intervals.IntervalCuts);
    EXPECT_EQ(t.Intervals.IntervalProper, b.intervals.IntervalProper);
    EXPECT_EQ(t.Intervals.IntervalNodes, b.intervals.IntervalNodes);
    EXPECT_EQ(t.FlowTables.FlowTableA, b.flow.FlowTableA);
    EXPECT_EQ(t.FlowTables.FlowTableE, b.flow.FlowTableE);
    EXPECT_EQ(t.FlowTables.FlowTableD, b.flow.FlowTableD);
    EXPECT_EQ(t.FlowTables.FlowTableB, b.flow.FlowTableB);
    EXPECT_EQ(t.FlowTables.FlowTableC, b.flow.FlowTableC);
    EXPECT_EQ(t.FlowTables.FlowTableF, b.flow.FlowTableF);
    EXPECT_EQ(t.FlowTables.FlowTableH, b.flow.FlowTableH);
    EXPECT_EQ(t.FlowTables.FlowTableJ, b.flow.FlowTableJ);
    EXPECT_EQ(t.Reach.ReachSetA, b.reach.ReachSetA);
    EXPECT_EQ(t.Reach.ReachSetB, b.reach.ReachSetB);
    EXPECT_EQ(t.Reach.FlowTableG, b.reach.FlowTableG);
    EXPECT_EQ(t.Graph.MAXJ(), 5);
    EXPECT_EQ(t.Graph.NodeGraph, b.graph);
    EXPECT_EQ(t.TpropList.Entries, (std::vector<int>{21, 22}));
    EXPECT_EQ(t.ConsFlow.HeldOperandList, (std::vector<int>{31}));

    // Streams and live sets are read back in mode 3, the interval, flow and reach tables above in
    // mode 2.
    RETRIEVE(3, 0);
    EXPECT_EQ(Loaded.Streams.StreamNodeList, (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(Loaded.Streams.StreamStarts, (std::vector<int>{0}));
    EXPECT_EQ(Loaded.Streams.StreamLengths, (std::vector<int>{3}));
    EXPECT_EQ(Loaded.LiveSets.LiveSetsA, (std::vector<double>{0.5, 1.5}));
    EXPECT_EQ(Loaded.LiveSets.LiveSetsB, (std::vector<double>{1, 2, 3, 4}));
    // Integers kept as reals reload with the 1e-13 fuzz.
    NCVTAIL[FnStreamNodeStart[0]] = 4.9999999999999996;
    RETRIEVE(3, 0);
    EXPECT_EQ(Loaded.Streams.StreamNodeList[0], 5);

    // Function 1 stored nothing of these: its tables come back empty.
    RETRIEVE(3, 1);
    EXPECT_TRUE(Loaded.Streams.StreamNodeList.empty());
    EXPECT_TRUE(Loaded.LiveSets.LiveSetsA.empty());
    EXPECT_TRUE(Loaded.Rows.RowListStart.empty());
    RETRIEVE(2, 1);
    EXPECT_TRUE(Loaded.Intervals.IntervalCuts.empty());
    EXPECT_TRUE(Loaded.FlowTables.FlowTableJ.empty());
    EXPECT_TRUE(Loaded.Exits.IntervalExitNodes.empty());
    EXPECT_TRUE(Loaded.ConsFlow.HeldOperandList.empty());
    EXPECT_EQ(Loaded.Graph.NodeGraph.rows(), 0);
    EXPECT_EQ(Loaded.TpropList.Entries, (std::vector<int>{}));  // its list slot: the shadow list, empty
    // Function 1 was loaded in between, so this match comes from the store and is not left over
    // from an earlier load.
    RETRIEVE(1, 0);
    EXPECT_EQ(Loaded.Intervals.IntervalNodes, b.intervals.IntervalNodes);
}

TEST_F(Retrieve, ReloadedExitTablesMapIntervalNodes)
{
    const FiledBlocks b;
    b.file();
    RETRIEVE(2, 0);
    EXPECT_EQ(Loaded.Exits.IntervalExitCount, b.exits.IntervalExitCount);
    EXPECT_EQ(Loaded.Exits.IntervalExitStart, b.exits.IntervalExitStart);
    EXPECT_EQ(Loaded.Exits.IntervalExitNodes, b.exits.IntervalExitNodes);
    // Interval node 4 (blocks 2 and 3) leaves towards 0 and 3: rows N + 0
    // and N + 1 of the reach sets.
    const IntervalView v = interval_view(Loaded);
    EXPECT_EQ(iND({4}, {0}, v), (std::vector<int>{4}));
    EXPECT_EQ(iND({4}, {3, 0}, v), (std::vector<int>{5, 4}));
    EXPECT_EQ(iND({2, 4}, {3}, v), (std::vector<int>{2, 5}));
    // Blocks 2 and 3 are below N and stay as they are, although both are members of interval 4.
    EXPECT_EQ(iND({2, 3}, {0}, v), (std::vector<int>{2, 3}));
}

TEST_F(Retrieve, RowTableLocatesEachLinesNodes)
{
    // One list per line of MAIN. An empty list is filed with start -1 and count 0, and row_nodes
    // gives an empty result for it.
    store_row_table(0, {{}, {41, 42}, {}, {43}, {}});
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        RETRIEVE(mode, 0);
        const RowTableBlock& rows = Loaded.Rows;
        EXPECT_EQ(rows.RowListCount, (std::vector<int>{0, 2, 0, 1, 0}));
        EXPECT_EQ(rows.RowListStart[0], -1);
        EXPECT_EQ(rows.RowListStart[2], -1);
        EXPECT_EQ(row_nodes(rows, 1), (std::vector<int>{41, 42}));
        EXPECT_EQ(row_nodes(rows, 3), (std::vector<int>{43}));
        EXPECT_TRUE(row_nodes(rows, 4).empty());
    }
}

// A part that does not have its count of entries stops the filing: MAIN
// has five lines and four flow nodes.
TEST_F(Retrieve, APartOfTheWrongLengthIsACompilerError)
{
    // The file member is a plain function pointer, so the lambdas below can capture nothing and
    // each builds its own blocks.
    struct Case {
        const char* what;
        void (*file)();
        const char* message;
    };
    // Each case breaks one count and leaves the others consistent, so the message names that part.
    // Expected counts come from the function (4 nodes, 5 lines) or from a companion part: two
    // interval starts need two flags, and no stream nodes allow no stream starts.
    const Case cases[] = {
        {"a per-node table with one entry per line",
         [] {
             FiledBlocks b;
             b.flow.FlowTableE = {1, 2, 3, 4, 5};
             store_flow_tables(0, b.flow);
         },
         "COMPILER ERROR: STORED FlowTableE HAS 5 ENTRIES, NOT 4"},
        {"per-node live counts one short",
         [] { store_live_sets(0, LiveSetBlock{{0.5}, {1, 2, 3}}); },
         "COMPILER ERROR: STORED LiveSetsB HAS 3 ENTRIES, NOT 4"},
        {"a row table with one list per flow node",
         [] { store_row_table(0, {{}, {41}, {}, {}}); },
         "COMPILER ERROR: STORED RowListStart HAS 4 ENTRIES, NOT 5"},
        {"a tree block of the wrong line count",
         [] {
             RETRIEVE(0, 0);
             // A valid tree is copied out of Loaded and loses one entry of a single per-line
             // table.
             TreeBlock tree = Loaded.Tree;
             tree.LineLastNode.pop_back();
             store_tree_block(0, tree);
         },
         "COMPILER ERROR: STORED LineLastNode HAS 4 ENTRIES, NOT 5"},
        {"interval entries without their proper flags",
         [] { store_interval_block(0, IntervalBlock{{0, 4}, {1}, {4, 2, 3, -1, 1, 1, 4, -1}}); },
         "COMPILER ERROR: STORED IntervalProper HAS 1 ENTRIES, NOT 2"},
        {"reach sets whose columns are not the assigned variables",
         [] {
             FiledBlocks b;
             store_flow_tables(0, b.flow);  // three assigned variables
             store_reach_bits(0, ReachBitBlock{BitMatrix(2, 2), BitMatrix(2, 2), BitVector(3)});
         },
         "COMPILER ERROR: STORED ReachSetA HAS 2 COLUMNS, NOT 3"},
        {"streams without nodes", [] { store_streams(0, StreamBlock{{}, {0}, {1}}); },
         "COMPILER ERROR: STORED StreamStarts HAS 1 ENTRIES, NOT 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [status, out] = run_captured(c.file);
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, framed(c.message));
    }
}

// Data flow files every function's exit tables with the function: SUB,
// analysed first, keeps its own.  MAIN's block 2 loops on itself and
// leaves towards block 3.
TEST(DataflowStore, EachFunctionKeepsItsExitTables)
{
    fresh_tables();
    add_workspace_function("MAIN", {"MAIN", "L:A<-SUB 1", "->(A=0)/L", "B<-1", "C<-2"});
    add_workspace_function("SUB", {"Z<-SUB X;T", "Z<-X"});
    auto [status, out] = run_captured([] { compile_steps("MAIN", {1}, CompileStep::AnalyseDataflow); });
    ASSERT_EQ(status, -1) << out;
    RETRIEVE(2, 0);
    EXPECT_EQ(Loaded.Exits.IntervalExitCount, (std::vector<int>{1}));
    EXPECT_EQ(Loaded.Exits.IntervalExitStart, (std::vector<int>{0}));
    EXPECT_EQ(Loaded.Exits.IntervalExitNodes, (std::vector<int>{3}));
    RETRIEVE(2, 1);
    // SUB has no loop, so its lists are empty; the start of 0 or more shows that a block was filed
    // for it all the same.
    EXPECT_GE(FnIntervalExitStart[1], 0);
    EXPECT_TRUE(Loaded.Exits.IntervalExitCount.empty());
    EXPECT_TRUE(Loaded.Exits.IntervalExitNodes.empty());
}

}  // namespace
