// Definition and use bit sets and reaching definitions over intervals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/flow/dfst.h"
#include "analysis/flow/intervals.h"
#include "analysis/flow/reach.h"
#include "scan_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

using Edges = std::vector<std::pair<int, int>>;
using Vars = std::vector<std::vector<int>>;  // per flow node: the variables it assigns (or uses)

std::string bits(const BitVector& v)
{
    std::string s;
    for (int i = 0; i < v.size(); ++i)
        s += v[i] ? '1' : '0';
    return s;
}

std::vector<std::string> rows_text(const BitRows& rows, int count)
{
    std::vector<std::string> out;
    for (int r = 0; r < count; ++r)
        out.push_back(bits(rows[r]));
    return out;
}

// A function built from its flow graph and the variables of its nodes:
// node rows are made with NodeLink holding the variable.
struct Problem {
    IntervalTables t;
    ReachInput in;
    ReachSets s;
    std::string printed;

    // N and FlowTableI must be filled before sites() reads them, and the definition sites are made
    // before the use sites. With fresh false, rows that the caller has already made stay in the
    // tables.
    Problem(int n, const Edges& flow_edges, const std::vector<int>& order, const Vars& defs, const Vars& uses,
            bool fresh = true)
    {
        if (fresh)
            fresh_tables();
        in.k = iNCX('F');
        in.FlowFnName = "MAIN";
        in.N = n;
        in.FlowTableI = order;
        BitMatrix flow = graph(n, flow_edges);
        DfstResult walk = dFST(1, flow);
        // The interval output is captured and dropped, so that printed later holds only what
        // INITBITV and REACH write.
        testing::internal::CaptureStdout();
        iNTERVALS(walk.tree, flow, walk.numbers, t);
        testing::internal::GetCapturedStdout();
        sites(defs, in.DefSites, in.StmtDefCount);
        sites(uses, in.UseSites, in.StmtUseCount);
    }

    // Makes one site for each listed variable and so fixes the bit numbering: node 1 comes first,
    // then the nodes in flow order. With order 4, 5, 2, 3 a site in node 4 gets a lower bit than
    // one in node 2. A variable listed twice gets two sites, and a node past the end of vars keeps
    // the count 0.
    void sites(const Vars& vars, std::vector<int>& out, std::vector<int>& counts)
    {
        counts.assign(in.N, 0);
        std::vector<int> nodes{1};
        nodes.insert(nodes.end(), in.FlowTableI.begin(), in.FlowTableI.end());
        for (int node : nodes) {
            if (node >= static_cast<int>(vars.size()))
                continue;
            for (int v : vars[node]) {
                const int row = iNCX3(1)[0];
                NodeLink[row] = v;
                out.push_back(row);
            }
            counts[node] = static_cast<int>(vars[node].size());
        }
    }

    void run()
    {
        testing::internal::CaptureStdout();
        // INITBITV fills the starting sets in s that REACH then works on, so the order is fixed.
        // One capture spans both calls, which is why an expected text opens with the INITBITV
        // line.
        INITBITV(in, t, s);
        REACH(in.FlowFnName, t, s);
        printed = testing::internal::GetCapturedStdout();
    }
};

struct ReachCase {
    const char* what;
    int n;
    Edges flow;
    std::vector<int> order;
    Vars defs, uses;
    // In these cases TND is the number of definition sites, and MAXJ is n plus one for each proper
    // loop of two or more blocks: the nested loops have 6 nodes and 2 loops, giving 8, while the
    // self-loop stays at 3.
    std::string printed;
    std::vector<std::string> defs_in, uses_in;  // incoming sets of nodes 0..N-1
};

const int A = 100, B = 101, C = 102;

TEST(Reach, IncomingSetsOfSmallFunctions)
{
    // In the straight line, A is assigned in node 2 (bit 0) and again in node 3 (bit 1). Node 3
    // receives "10"; its own assignment replaces the first, so node 0 receives "01". Uses follow
    // another rule: a use is ended by a later use of the same variable, not by an assignment. In
    // the nested loops the use in node 2 passes the assignment in node 3 and still reaches node 4
    // ("11"), but the use in node 4 ends it, leaving "01" for node 5.
    const ReachCase cases[] = {
        {"a straight line", 4, {{1, 2}, {2, 3}, {3, 0}}, {2, 3}, {{}, {}, {A}, {A}}, {{}, {}, {B}, {A}},
         "INITBITV---[0] = MAIN    , (MAXJ, TND) = 4 2\n", {"01", "00", "00", "10"}, {"11", "00", "00", "10"}},
        {"a loop of two blocks", 4, {{1, 2}, {2, 3}, {3, 2}, {3, 0}}, {2, 3}, {{}, {}, {A}}, {{}, {}, {}, {A}},
         "INITBITV---[0] = MAIN    , (MAXJ, TND) = 5 1\n", {"1", "0", "1", "1"}, {"1", "0", "1", "1"}},
        {"a loop entered at two blocks", 4, {{1, 2}, {1, 3}, {2, 3}, {3, 2}, {3, 0}}, {2, 3}, {{}, {}, {A}, {B}},
         {{}, {}, {}, {A}},
         "INITBITV---[0] = MAIN    , (MAXJ, TND) = 4 2\n"
         "IMPROPER INTERVAL in MAIN    \n\nCHANGE I 0 \nCHANGE II 1 \nCHANGE II 0 \n"
         "IMPROP2\n CHANGE 1 \n CHANGE 0 \n",
         {"11", "00", "11", "11"}, {"1", "0", "1", "1"}},
        // What goes round a self-loop reaches the loop's own entry.
        {"a self-loop", 3, {{1, 2}, {2, 2}, {2, 0}}, {2}, {{}, {}, {A}}, {{}, {}, {A}},
         "INITBITV---[0] = MAIN    , (MAXJ, TND) = 3 1\n", {"1", "0", "1"}, {"1", "0", "1"}},
        {"an endless inner loop", 5, {{1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 3}}, {2, 3, 4}, {{}, {}, {A}}, {},
         "INITBITV---[0] = MAIN    , (MAXJ, TND) = 6 1\n", {"1", "0", "0", "1", "1"}, {}},
        {"nested loops", 6, {{1, 2}, {2, 3}, {2, 0}, {3, 4}, {4, 3}, {4, 5}, {5, 2}}, {2, 3, 4, 5},
         {{}, {}, {}, {A}, {}, {A}}, {{}, {}, {A}, {}, {A}},
         "INITBITV---[0] = MAIN    , (MAXJ, TND) = 8 2\n", {"01", "00", "01", "11", "10", "10"},
         {"10", "00", "01", "11", "11", "01"}},
        // The second loop is entered from the first one's second exit.
        {"two loops in a row", 6, {{1, 2}, {2, 3}, {2, 0}, {3, 2}, {3, 4}, {4, 5}, {5, 4}, {5, 0}}, {2, 3, 4, 5},
         {{}, {}, {B}, {B}, {}, {A}}, {},
         "INITBITV---[0] = MAIN    , (MAXJ, TND) = 8 3\n", {"111", "000", "010", "100", "011", "011"}, {}},
        // The loop of 4 and 5 leaves by its second exit edge into the loop of 2 and 3.
        {"a loop leaving into a later loop", 6, {{1, 2}, {1, 4}, {2, 3}, {3, 2}, {3, 0}, {4, 5}, {4, 0}, {5, 4}, {5, 2}},
         {4, 5, 2, 3}, {{}, {}, {}, {}, {A}, {A}}, {},
         "INITBITV---[0] = MAIN    , (MAXJ, TND) = 8 2\n", {"11", "00", "01", "01", "01", "10"}, {}},
        {"parameters defined at the entry", 4, {{1, 2}, {2, 3}, {3, 0}}, {2, 3}, {{}, {A, B}, {}, {A}}, {},
         "INITBITV---[0] = MAIN    , (MAXJ, TND) = 4 3\n", {"011", "110", "110", "110"}, {}},
        {"no definitions", 3, {{1, 2}, {2, 0}}, {2}, {}, {{}, {}, {C}},
         "INITBITV---[0] = MAIN    , (MAXJ, TND) = 3 0\n", {"", "", ""}, {"1", "0", "0"}},
    };
    for (const ReachCase& c : cases) {
        SCOPED_TRACE(c.what);
        Problem p(c.n, c.flow, c.order, c.defs, c.uses);
        p.run();
        EXPECT_EQ(p.printed, c.printed);
        EXPECT_EQ(rows_text(p.s.ReachingDefs, c.n), c.defs_in);
        // An empty uses_in marks a case without uses. Its use rows are not compared, because the
        // run leaves them untouched.
        EXPECT_EQ(p.s.NoUses, c.uses_in.empty());
        if (!c.uses_in.empty()) {
            EXPECT_EQ(rows_text(p.s.ReachingUses, c.n), c.uses_in);
        }
    }
}

// With no sites to propagate, the first sweep of each phase already finds no change, so only 0
// lines appear. The loop entered at two blocks in the table above prints a 1 first and then needs
// a further sweep.
TEST(Reach, ImproperLoopWithoutDefinitionsSweepsOnce)
{
    Problem p(4, {{1, 2}, {1, 3}, {2, 3}, {3, 2}, {3, 0}}, {2, 3}, {}, {});
    p.run();
    EXPECT_EQ(p.printed,
              "INITBITV---[0] = MAIN    , (MAXJ, TND) = 4 0\n"
              "IMPROPER INTERVAL in MAIN    \n\nCHANGE I 0 \nCHANGE II 0 \nIMPROP2\n CHANGE 0 \n");
}

TEST(Reach, InitialSetsAndTheFunctionRow)
{
    // Node 2 assigns A twice, node 3 assigns B and A again.
    Problem p(4, {{1, 2}, {2, 3}, {3, 0}}, {2, 3}, {{}, {}, {A, A}, {B, A}}, {});
    testing::internal::CaptureStdout();
    INITBITV(p.in, p.t, p.s);
    testing::internal::GetCapturedStdout();
    // Bits 0 and 1 are the two assignments of A in node 2, bits 2 and 3 those of B and A in node
    // 3. Both assignments of A stay in node 2's row, although the second overwrites the first.
    EXPECT_EQ(rows_text(p.s.DefGenSets, 4), (std::vector<std::string>{"0000", "0000", "1100", "0011"}));
    // These rows hold what passes through a node: node 1 assigns nothing and lets all four sites
    // through, node 2 assigns A and passes only B at bit 2, node 3 assigns both and passes none.
    EXPECT_EQ(rows_text(p.s.ReachSetB, 4), (std::vector<std::string>{"0000", "1111", "0010", "0000"}));
    // Marks the first site of each variable: bit 0 for A and bit 2 for B. FlowTableJ lists the
    // distinct variables in that same order.
    EXPECT_EQ(bits(p.s.FirstDefMask), "1010");
    EXPECT_EQ(p.s.FlowTableJ, (std::vector<int>{A, B}));
    EXPECT_EQ(FnFlowCountJ[p.in.k], 2);
    EXPECT_EQ(FnMaxj[p.in.k], 4);
    EXPECT_EQ(FnReachSetRows[p.in.k], 4);
    EXPECT_EQ(NodeGraphPoolTop, FnNodeGraphStart[p.in.k] + 16);
    EXPECT_TRUE(p.s.NoUses);
}

TEST(Reach, UseSetsOfAFunctionWithoutUsesStayAsTheyWere)
{
    Problem first(3, {{1, 2}, {2, 0}}, {2}, {}, {{}, {}, {A}});
    first.run();
    Problem second(3, {{1, 2}, {2, 0}}, {2}, {{}, {}, {A}}, {});
    // Hands the second run the sets of the first, where the use in node 2 reaches node 0. The
    // second problem has no uses, so that old "1" survives, and a reader must look at NoUses
    // before using ReachingUses.
    second.s = first.s;
    second.run();
    EXPECT_TRUE(second.s.NoUses);
    EXPECT_EQ(rows_text(second.s.ReachingUses, 3), (std::vector<std::string>{"1", "0", "0"}));
}

}  // namespace

namespace {

// The chains of every use of a problem: FlowTableA is its use sites.
std::pair<int, std::string> chain(Problem& p, const std::vector<int>& lines)
{
    p.run();
    return run_captured([&] { UDCHAINING(p.in, p.in.UseSites, p.in.StmtUseCount, lines, p.s); });
}

TEST(UseDefChains, DefinitionsAndUsesThatReachEachUse)
{
    // B is a parameter; A is assigned in both branches and used after them.
    Problem p(6, {{1, 2}, {2, 3}, {2, 4}, {3, 5}, {4, 5}, {5, 0}}, {2, 3, 4, 5}, {{}, {B}, {}, {A}, {A}},
              {{}, {}, {B}, {}, {}, {A, B}});
    const int rows_before = UseDefCount;
    auto [status, out] = chain(p, {0, 0, 1, 2, 3, 4});
    EXPECT_EQ(status, -1);
    const std::vector<int>& d = p.in.DefSites;  // B at 1, A at 3, A at 4
    const std::vector<int>& u = p.in.UseSites;  // B at 2, A at 5, B at 5
    ASSERT_EQ(UseDefCount, rows_before + 3);
    // Row S + i belongs to use i. UseDefB with UseDefA locates the definitions that reach it,
    // UseDefStart with UseDefCountCol the earlier uses. B in node 5 has the parameter from node 1
    // and the earlier use in node 2; A in node 5 gets the assignments of both branches and no
    // earlier use.
    const int S = rows_before;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(NodeNext[u[i]], S + i);
    EXPECT_EQ(ncvtail_ints(UseDefB[S], UseDefA[S]), (std::vector<int>{d[0]}));
    EXPECT_EQ(UseDefCountCol[S], 0);
    EXPECT_EQ(ncvtail_ints(UseDefB[S + 1], UseDefA[S + 1]), (std::vector<int>{d[1], d[2]}));
    EXPECT_EQ(UseDefCountCol[S + 1], 0);
    EXPECT_EQ(ncvtail_ints(UseDefB[S + 2], UseDefA[S + 2]), (std::vector<int>{d[0]}));
    EXPECT_EQ(ncvtail_ints(UseDefStart[S + 2], UseDefCountCol[S + 2]), (std::vector<int>{u[0]}));
}

TEST(UseDefChains, AUseThatNoDefinitionReachesStops)
{
    // The tables are cleared here and not in Problem, so that the two variable rows and their
    // names live on until the message prints COUNT.
    fresh_tables();
    const int a = iNCX('V');
    const int c = iNCX('V');
    VarCName[a] = make_name8("A");
    VarCName[c] = make_name8("COUNT");
    // A is assigned in block 2 only; block 3 (text line 7) uses A and COUNT.
    Problem p(4, {{1, 2}, {2, 3}, {3, 0}}, {2, 3}, {{}, {}, {a}}, {{}, {}, {}, {a, c}}, false);
    auto [status, out] = chain(p, {0, 0, 3, 7});
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out.substr(out.find("Var")),
              "Var COUNT    has not been assigned. -- line 7\none KAV line is missing. (stop at mox271, line 38).\n");
}

TEST(UseDefChains, NoUsesReserveNoRows)
{
    Problem p(3, {{1, 2}, {2, 0}}, {2}, {{}, {}, {A}}, {});
    const int rows_before = UseDefCount;
    auto [status, out] = chain(p, {0, 0, 1});
    EXPECT_EQ(status, -1);
    EXPECT_EQ(UseDefCount, rows_before);
}

}  // namespace
