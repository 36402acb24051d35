// The live lists: which nodes each statement lists for the variables that
// die there, worked out by hand on small hand-made function tables, and
// the lists of a compiled loop filed and read back.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analysis/flow/function_store.h"
#include "analysis/typeshape/tanalysis.h"
#include "rewalk_fixture.h"
#include "scan_fixture.h"
#include "tables/primitives.h"
#include "tables/store.h"

using namespace kav;
using namespace kavtest;

namespace {

// The tables of one function built by hand: statements are added in
// FlowTableI order; every variable is tracked unless made untracked, and
// is preserved by every row of ReachSetB unless a test says otherwise.
class HandMade {
public:
    HandMade(int N, int maxj)
    {
        fresh_tables();
        t.Tree.FlowNodeFirstLine.assign(N, 0);
        t.Matrices.StmtFlowMatrix = BitMatrix(N, N);
        t.Graph.NodeGraph = BitMatrix(maxj, maxj);
        t.FlowTables.FlowTableC.assign(N, 0);
        t.FlowTables.FlowTableH.assign(N, 0);
        FnScanDepth[0] = 1;
        FnResultNode[0] = -1;
    }

    void result(int v) { FnResultNode[0] = node_of(v); }

    int variable(int depth = 1, bool tracked = true)
    {
        const int v = iNCX('V');
        VarScopeDepth[v] = depth;
        if (tracked)
            t.FlowTables.FlowTableJ.push_back(v);
        return v;
    }

    static int node_of(int v)
    {
        const int n = iNCX('N');
        NodeKind[n] = NodeKindCode::Var;
        NodeLink[n] = v;
        return n;
    }

    // An assignment application storing into v (through an indexing when
    // `indexed`).
    static int assignment_to(int v, bool indexed)
    {
        int target = node_of(v);
        if (indexed)
            target = application(Prim::Index, target);
        return application(Prim::Assign, target);
    }

    // Flow edges between statements go into both matrices.
    void flow(const std::vector<std::pair<int, int>>& edges)
    {
        for (auto [from, to] : edges) {
            if (from < t.Tree.nodes() && to < t.Tree.nodes())
                t.Matrices.StmtFlowMatrix.set(from, to);
            t.Graph.NodeGraph.set(from, to);
        }
    }

    void blocks(const std::vector<int>& cuts, const std::vector<int>& nodes, const std::vector<int>& once)
    {
        t.Intervals.IntervalCuts = cuts;
        t.Intervals.IntervalNodes = nodes;
        t.Intervals.IntervalProper = once;  // NodeOrderB
    }

    // Statement s reads `reads`; its node list is `nodes` with their flags.
    void statement(int s, const std::vector<int>& reads, const std::vector<std::pair<int, bool>>& nodes)
    {
        FlowTableBlock& f = t.FlowTables;
        t.FlowTableI.push_back(s);
        f.FlowTableB.insert(f.FlowTableB.end(), reads.begin(), reads.end());
        f.FlowTableC[s] = static_cast<int>(reads.size());
        for (auto [n, flagged] : nodes) {
            f.FlowTableF.push_back(n);
            t.Reach.FlowTableG.push_back(flagged);
        }
        f.FlowTableH[s] = static_cast<int>(nodes.size());
    }

    // ReachSetA all zero, ReachSetB all one, over `rows` rows.
    void reach_rows(int rows)
    {
        const int J = static_cast<int>(t.FlowTables.FlowTableJ.size());
        t.Reach.ReachSetA = BitMatrix(rows, J);
        t.Reach.ReachSetB = BitMatrix(rows, J);
        for (int r = 0; r < rows; ++r)
            for (int j = 0; j < J; ++j)
                t.Reach.ReachSetB.set(r, j);
    }

    LiveSetBlock run()
    {
        if (t.Reach.ReachSetA.rows() == 0)
            reach_rows(t.Graph.MAXJ());
        return live_lists(t, 0);
    }

    FunctionTables t;

private:
    static int application(Prim p, int left)
    {
        const int n = iNCX('N');
        const int e = iNCX('E');
        NodeKind[n] = NodeKindCode::Apply;
        NodeLink[n] = e;
        OpClass[e] = OpClassCode::Primitive;
        OpCode[e] = code(p);
        OpLeft[e] = left;
        LineRoot[left] = n;
        return n;
    }
};

// One straight-line statement 2 between the entry and the exit: nothing
// is live after it but the exit set.
HandMade one_statement()
{
    HandMade f(3, 3);
    f.flow({{1, 2}, {2, 0}});
    f.blocks({0}, {1, 1, 2, 0, -1}, {1});
    return f;
}

std::vector<double> reals(const std::vector<int>& v) { return std::vector<double>(v.begin(), v.end()); }

TEST(LiveLists, TheFirstUnflaggedNodeOfEveryRunIsTaken)
{
    // Entries: (variable: 0 x, 1 y, 2 an untracked z; 3 an assignment to
    // x, 4 an indexed assignment to x), flag.
    const struct {
        const char* what;
        std::vector<std::pair<int, bool>> entries;
        std::vector<int> taken;  // positions
    } cases[] = {
        {"unflagged, unflagged, flagged, unflagged", {{0, false}, {0, false}, {0, true}, {0, false}}, {0, 3}},
        {"the first position flagged", {{0, true}, {0, false}, {0, false}}, {1}},
        {"only flagged nodes", {{0, true}}, {}},
        {"another variable's flag cuts no run", {{0, false}, {1, false}, {0, true}, {1, false}, {0, false}}, {0, 4, 1}},
        {"variables in tracking order", {{1, false}, {0, false}}, {1, 0}},
        {"an untracked variable", {{2, false}}, {}},
        {"an assignment cuts the runs of its variable", {{0, false}, {3, true}, {0, false}}, {0, 2}},
        {"so does an indexed assignment", {{0, false}, {4, true}, {0, false}}, {0, 2}},
        {"no nodes", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HandMade f = one_statement();
        const int x = f.variable(), y = f.variable(), z = f.variable(1, false);
        std::vector<std::pair<int, bool>> nodes;
        for (auto [which, flagged] : c.entries) {
            const int n = which == 3   ? HandMade::assignment_to(x, false)
                          : which == 4 ? HandMade::assignment_to(x, true)
                                       : HandMade::node_of(std::vector<int>{x, y, z}[which]);
            nodes.push_back({n, flagged});
        }
        f.statement(2, {x, y}, nodes);
        std::vector<int> want;
        for (int q : c.taken)
            want.push_back(nodes[q].first);
        const LiveSetBlock lists = f.run();
        EXPECT_EQ(lists.LiveSetsA, reals(want));
        EXPECT_EQ(lists.LiveSetsB, (std::vector<double>{0, 0, static_cast<double>(want.size())}));
    }
}

TEST(LiveLists, TheResultAndDeeperScopedVariablesAreLiveAtTheExit)
{
    // A variable live after the statement is never taken, however often
    // it is read; a global the function assigns is not live at its exit.
    HandMade f = one_statement();
    const int result = f.variable(1), deeper = f.variable(2), global = f.variable(0), local = f.variable(1);
    f.result(result);
    const int r1 = HandMade::node_of(result), r2 = HandMade::node_of(result);
    const int d = HandMade::node_of(deeper), g = HandMade::node_of(global), l = HandMade::node_of(local);
    f.statement(2, {}, {{r1, false}, {d, false}, {g, false}, {r2, true}, {HandMade::node_of(result), false}, {l, false}});
    const LiveSetBlock lists = f.run();
    EXPECT_EQ(lists.LiveSetsA, reals({g, l}));
    EXPECT_EQ(lists.LiveSetsB, (std::vector<double>{0, 0, 2}));
}

TEST(LiveLists, ASingleBlockIsNotSwept)
{
    // 1 -> 2 -> 3 -> 0 is one block: what statement 3 passes on from the
    // exit (the result, live there) does not reach statement 2.  With a
    // second block the sweep carries it back and the result is not taken.
    const struct {
        const char* what;
        bool second_block;
        bool taken;
    } cases[] = {
        {"one block", false, true},
        {"a self-loop entry besides", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HandMade f(4, 4);
        f.flow({{1, 2}, {2, 3}, {3, 0}});
        if (c.second_block)
            f.blocks({0, 3}, {3, 3, -1, 1, 1, 2, 3, 0, -1}, {1, 1});
        else
            f.blocks({0}, {1, 1, 2, 3, 0, -1}, {1});
        const int x = f.variable();
        f.result(x);
        const int n = HandMade::node_of(x);
        f.statement(2, {x}, {{n, false}});
        f.statement(3, {}, {});
        const LiveSetBlock lists = f.run();
        EXPECT_EQ(lists.LiveSetsA, c.taken ? reals({n}) : std::vector<double>{});
    }
}

TEST(LiveLists, ABlockOfImproperLoopsIsSweptUntilStable)
{
    // The loop 2 -> 3 -> 4 -> 2 (interval node 5) with x read by 3 only.
    // Swept from 4 down to 2, the first sweep sees 2's row before x
    // reaches it; only a second sweep makes x live after 3.
    const struct {
        const char* what;
        int once;
        bool taken;
    } cases[] = {
        {"one sweep", 1, true},
        {"until stable", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HandMade f(5, 6);
        f.flow({{1, 2}, {2, 3}, {3, 4}, {4, 2}, {4, 0}});
        f.flow({{1, 5}, {5, 0}});  // the collapsed top level
        f.blocks({0, 5}, {5, 2, 3, 4, -1, 1, 1, 5, 0, -1}, {c.once, 1});
        f.t.Exits.IntervalExitCount = {1};
        f.t.Exits.IntervalExitStart = {0};
        f.t.Exits.IntervalExitNodes = {0};
        const int x = f.variable();
        const int n = HandMade::node_of(x);
        f.statement(2, {}, {});
        f.statement(3, {x}, {{n, false}});
        f.statement(4, {}, {});
        f.reach_rows(6);
        const LiveSetBlock lists = f.run();
        EXPECT_EQ(lists.LiveSetsA, c.taken ? reals({n}) : std::vector<double>{});
        EXPECT_EQ(lists.LiveSetsB, (std::vector<double>{0, 0, 0, c.taken ? 1.0 : 0.0, 0}));
    }
}

TEST(LiveLists, AFunctionOfTwoStatementsListsNothing)
{
    HandMade f(2, 2);
    f.flow({{1, 0}});
    f.blocks({0}, {1, 1, 0, -1}, {1});
    f.variable();
    const LiveSetBlock lists = f.run();
    EXPECT_TRUE(lists.LiveSetsA.empty());
    EXPECT_EQ(lists.LiveSetsB, (std::vector<double>{0, 0}));
}

TEST(LiveLists, AMemberWithoutPredecessorInItsBlockStops)
{
    HandMade f = one_statement();
    f.t.Graph.NodeGraph = BitMatrix(3, 3);  // 2 has no predecessor
    const int x = f.variable();
    f.statement(2, {x}, {});
    auto [status, out] = run_captured([&] { f.run(); });
    EXPECT_EQ(status, ExitCompile);
    EXPECT_EQ(out, framed("COMPILER ERROR IN CALLING ND. I OR J MUST NOT BE EMPTY."));
}

TEST(LiveLists, TheListsOfACompiledLoopAreFiledAndReadBack)
{
    // Lines 2..5 loop; the statements are 2 (line 1), 3 (lines 2, 3),
    // 4 (lines 4, 5) and 5 (line 6).  N, I and Z are live up to the end
    // of the loop; after Z<-I only Z (the result) is, so the use of I in
    // line 6 is the one node listed.
    ASSERT_TRUE(compile_and_give(
        {{"MAIN", {"Z<-MAIN N", "I<-0", "L:I<-I+0.5", "->(I>N)/M", "J<-1", "->L", "M:Z<-I"}}}, TypeInt,
        ScalarShape));
    const int use = var_at(6, "I");
    const std::vector<double> A = {static_cast<double>(use)};
    const std::vector<double> B = {0, 0, 0, 0, 0, 1};
    int starts[2];
    for (int& start : starts) {
        RETRIEVE(2, 0);
        auto [status, out] = run_captured([] { LANALYSIS(0); });
        ASSERT_EQ(status, -1) << out;
        EXPECT_EQ(Loaded.LiveSets.LiveSetsA, A);
        EXPECT_EQ(Loaded.LiveSets.LiveSetsB, B);
        start = FnLiveSetStart[0];
    }
    // Analysed again: a new reservation, the earlier one left in place.
    EXPECT_GT(starts[1], starts[0]);
    EXPECT_EQ(NCVTAIL[starts[0]], use);
    EXPECT_EQ(NCVTAIL[starts[0] + 1 + 5], 1.0);
    Loaded = FunctionTables{};
    RETRIEVE(3, 0);
    EXPECT_EQ(FnLiveSetCount[0], 1);
    EXPECT_EQ(Loaded.LiveSets.LiveSetsA, A);
    EXPECT_EQ(Loaded.LiveSets.LiveSetsB, B);
}

}  // namespace
