// Depth-first spanning trees, the completion of a flow graph, the
// function order and what a scan files.
#include <gtest/gtest.h>

#include "analysis/flow/dfst.h"
#include "analysis/flow/function_store.h"
#include "base/command.h"
#include "frontend/names.h"
#include "scan_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

using Edges = std::vector<std::pair<int, int>>;

TEST(Dfst, NumbersCountDownAsNodesFinish)
{
    // 1->2, 2->3, 3->4, 3->5, 4->3, 5->0: from 1 the walk takes 5 before 4.
    DfstResult r = dFST(1, graph(6, {{1, 2}, {2, 3}, {3, 4}, {3, 5}, {4, 3}, {5, 0}}));
    EXPECT_EQ(r.numbers, (std::vector<int>{5, 0, 1, 2, 3, 4}));
    EXPECT_EQ(edges(r.tree), (Edges{{1, 2}, {2, 3}, {3, 4}, {3, 5}, {5, 0}}));
}

TEST(Dfst, SelfLoopsUnreachedNodesAndSkippedSuccessors)
{
    // A self loop gets no tree edge; node 3 is never reached and keeps 0.
    DfstResult r = dFST(0, graph(4, {{0, 0}, {0, 1}, {1, 2}}));
    EXPECT_EQ(edges(r.tree), (Edges{{0, 1}, {1, 2}}));
    EXPECT_EQ(r.numbers, (std::vector<int>{1, 2, 3, 0}));
    // 0 -> 1 and 0 -> 2, 2 -> 1: 1 becomes a child of 2, not of 0.
    DfstResult s = dFST(0, graph(3, {{0, 1}, {0, 2}, {2, 1}}));
    EXPECT_EQ(edges(s.tree), (Edges{{0, 2}, {2, 1}}));
    EXPECT_EQ(s.numbers, (std::vector<int>{0, 2, 1}));
}

TEST(Dfst, LongChainsDoNotExhaustTheStack)
{
    const int n = 6000;
    BitMatrix chain(n, n);
    for (int k = 0; k + 1 < n; ++k)
        chain.set(k, k + 1);
    DfstResult r = dFST(0, chain);
    for (int k = 0; k < n; ++k)
        ASSERT_EQ(r.numbers[k], k);
}

class Modflow : public testing::Test {
protected:
    void SetUp() override
    {
        fresh_tables();
        Scan = ScanState{};
        Scan.ScanFnIndex = iNCX('F');
    }
    static void set_graph(int n, const Edges& e, std::vector<int> line_map, std::vector<int> first_lines)
    {
        Scan.ScanStmtCount = n;
        Scan.StmtFlowMatrix = graph(n, e);
        Scan.Tree.StmtLineMap = std::move(line_map);
        Scan.Tree.FlowNodeFirstLine = std::move(first_lines);
        FnStatementCount[Scan.ScanFnIndex] = n;
    }
    static std::vector<int> stored_numbers()
    {
        RETRIEVE(0, Scan.ScanFnIndex);
        return Loaded.Dfst.DfstNumber;
    }
};

TEST_F(Modflow, AFullyReachedGraphKeepsItsNumbering)
{
    set_graph(6, {{1, 2}, {2, 3}, {3, 4}, {3, 5}, {4, 3}, {5, 0}}, {0, 2, 3, 4, 5}, {0, 0, 1, 2, 3, 4});
    MODFLOW();
    EXPECT_EQ(Scan.ScanStmtCount, 6);
    EXPECT_EQ(stored_numbers(), (std::vector<int>{5, 0, 1, 2, 3, 4}));
    EXPECT_EQ(edges(Scan.DfstTree), (Edges{{1, 2}, {2, 3}, {3, 4}, {3, 5}, {5, 0}}));
    EXPECT_EQ(Scan.Tree.StmtLineMap, (std::vector<int>{0, 2, 3, 4, 5}));
}

TEST_F(Modflow, UnreachedBlocksAreDropped)
{
    // Lines: 0 header, 1 "->L" (node 2), 2 unreachable (node 3), 3 "L:..." (node 4).
    set_graph(5, {{1, 2}, {2, 4}, {3, 4}, {4, 0}}, {0, 2, 3, 4}, {0, 0, 1, 2, 3});
    MODFLOW();
    EXPECT_EQ(Scan.ScanStmtCount, 4);
    EXPECT_EQ(FnStatementCount[Scan.ScanFnIndex], 4);
    EXPECT_EQ(edges(Scan.StmtFlowMatrix), (Edges{{1, 2}, {2, 3}, {3, 0}}));
    EXPECT_EQ(Scan.Tree.StmtLineMap, (std::vector<int>{0, 2, 4, 3}));  // the dropped line maps to N
    EXPECT_EQ(Scan.Tree.FlowNodeFirstLine, (std::vector<int>{0, 0, 1, 3}));
    EXPECT_EQ(stored_numbers(), (std::vector<int>{3, 0, 1, 2}));
}

TEST_F(Modflow, ExitAndEntryStayInAFunctionThatNeverReturns)
{
    // A loop with no way out: node 0 is unreachable but kept.
    set_graph(4, {{1, 2}, {2, 3}, {3, 2}}, {0, 2, 3}, {0, 0, 1, 2});
    MODFLOW();
    EXPECT_EQ(Scan.ScanStmtCount, 4);
    EXPECT_EQ(Scan.Tree.StmtLineMap, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(stored_numbers()[1], 1);  // the root, with the exit unreached
    EXPECT_EQ(stored_numbers()[0], 0);
}

struct OrderCase {
    const char* what;
    int functions;
    Edges calls;
    std::vector<int> order;
};

TEST(FunctionOrder, CallersBeforeCalleesLevelByLevel)
{
    const OrderCase cases[] = {
        {"one function", 1, {}, {0}},
        {"B calls A", 3, {{0, 1}, {0, 2}, {2, 1}}, {0, 2, 1}},
        {"two chains", 6, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 2}, {3, 4}}, {0, 1, 3, 2, 4, 5}},
        {"shared callee", 7, {{0, 1}, {0, 3}, {0, 6}, {1, 2}, {3, 4}, {4, 5}, {6, 2}}, {0, 3, 1, 4, 6, 5, 2}},
        {"a cycle keeps its callers unplaced", 5, {{0, 1}, {0, 3}, {1, 2}, {2, 1}, {3, 4}}, {0, 1, 2, 3, 4}},
        {"a cycle reached second", 5, {{0, 2}, {0, 1}, {2, 3}, {3, 2}, {1, 4}}, {0, 2, 3, 1, 4}},
        {"self recursion", 3, {{0, 1}, {1, 1}, {0, 2}}, {0, 1, 2}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(function_order(graph(c.functions, c.calls)), c.order);
    }
}

TEST(FunctionOrder, ScanEndCutsTheCallGraph)
{
    fresh_tables();
    for (int f = 0; f < 3; ++f)
        iNCX('F');
    CallGraph.set(0, 2);
    CallGraph.set(2, 1);
    SCAN_END();
    EXPECT_EQ(CallGraph.rows(), 3);
    EXPECT_EQ(CallGraph.cols(), 3);
    EXPECT_EQ(FunctionOrder, (std::vector<int>{0, 2, 1}));
}

class Scanning : public testing::Test {
protected:
    void SetUp() override { fresh_tables(); }
};

TEST_F(Scanning, AScanFilesItsTablesAndPopsItsLocals)
{
    add_workspace_function("MAIN", {"MAIN", "A<-1", "L:B<-2", "->L"});
    int r = eNTER('F', "MAIN");
    EXPECT_EQ(GlobalObject[r], 0);
    EXPECT_EQ(FnScanDepth[0], 1);
    EXPECT_EQ(ScanDepth[0], 0);
    EXPECT_EQ(LSTNX, -1);           // the label is gone again
    EXPECT_EQ(LocalNameText[0], -1);
    EXPECT_EQ(CurrentFnName, "MAIN");

    // 4 lines, 4 nodes (exit, entry, line 1, lines 2-3), one label.
    const int rows = 4, nodes = 4;
    EXPECT_EQ(FnTreeCount[0], rows);
    EXPECT_EQ(FnStatementCount[0], nodes);
    const TreeBlock tree = stored_tree(0);
    // LineRootNode: the "<-" nodes of lines 1 and 2 (nodes 4 to 6 are A, <-, 1
    // and 7 to 9 B, <-, 2); the branch line records none.
    EXPECT_EQ(tree.LineRootNode, (std::vector<int>{-1, 5, 8, -1}));
    EXPECT_EQ(tree.StmtLineMap, (std::vector<int>{0, 2, 3, 3}));
    EXPECT_EQ(tree.FlowNodeFirstLine, (std::vector<int>{0, 0, 1, 2}));
    EXPECT_EQ(tree.LabelLines, (std::vector<int>{2}));
    // The flow numbers were reserved first (MODFLOW), then 5R + N + L slots.
    EXPECT_EQ(FnFlowTablesStart[0], 0);
    EXPECT_EQ(FnTreeStart[0], nodes);
    EXPECT_EQ(IntPoolTop, nodes + 5 * rows + nodes + 1);
    EXPECT_EQ(FnScanListCount[0], 0);
    EXPECT_EQ(FnScanListStart[0], -1);

    // The flow matrix, then the tree, in the bit pool.
    EXPECT_EQ(FnBitMatrixStart[0], 0);
    EXPECT_EQ(BoolPoolUsed, 2 * nodes * nodes);
    EXPECT_EQ(BoolPool.size(), 2 * nodes * nodes);
    // Edges: entry to line 1, line 1 falls into the label's block, and the
    // branch on line 3 leads back to its own block.
    EXPECT_TRUE(BoolPool[1 * nodes + 2]);
    EXPECT_TRUE(BoolPool[2 * nodes + 3]);
    EXPECT_TRUE(BoolPool[3 * nodes + 3]);
    EXPECT_EQ(BoolPool.count(), 3 + 2);  // three flow edges and two tree edges
}

TEST_F(Scanning, AFunctionThatIsNotInTheWorkspaceStops)
{
    auto [status, out] = run_captured([] { eNTER('F', "NOSUCH"); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, "func. NOSUCH not found\n");
}

TEST_F(Scanning, FunctionNumbersFollowFirstReferences)
{
    for (const char* name : {"A", "B", "C"})
        add_workspace_function(name, {name, "0"});
    add_workspace_function("MAIN", {"MAIN", "0"});
    eNTER('F', "MAIN");
    EXPECT_EQ(gET("A"), std::make_pair(NameKind::Function, 1));
    EXPECT_EQ(gET("C"), std::make_pair(NameKind::Function, 2));
    EXPECT_EQ(gET("B"), std::make_pair(NameKind::Function, 3));
    EXPECT_EQ(gET("A"), std::make_pair(NameKind::Function, 1));
    // Each scan filed its bit matrices after the earlier ones.
    EXPECT_EQ(FnBitMatrixStart[2], 2 * 2 * 9);
    EXPECT_EQ(BoolPoolUsed, 4 * 2 * 9);
}

}  // namespace
