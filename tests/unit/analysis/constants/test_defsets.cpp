// The definition sets and statement lists of constant flow's pass.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/constants/defsets.h"
#include "scan_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

const int A = 100, G = 101, X = 102, Z = 103;

// A new variable node of variable v.
int node(int v)
{
    const int n = iNCX3(1)[0];
    NodeLink[n] = v;
    return n;
}

class DefSets : public testing::Test {
protected:
    void SetUp() override { fresh_tables(); }
};

TEST_F(DefSets, EntrySetsBecomeTheEntryNodesOutLists)
{
    const int r = node(X), p = node(A), q = node(G);
    DefinitionSets s;
    s.enter(4, {r}, {p}, {q});
    EXPECT_EQ(s.CurPlainDefs, (std::vector<int>{r, p}));
    EXPECT_EQ(s.CurPlainVars, (std::vector<int>{X, A}));
    EXPECT_EQ(s.OutPlainCount[1], 2);
    EXPECT_EQ(s.OutPlainFill, 2);
    EXPECT_EQ(s.OutIndexFill, 1);
    // A node whose only processed predecessor is the entry starts from it;
    // a back edge from an unprocessed node adds nothing.
    BitMatrix flow = graph(4, {{1, 2}, {3, 2}, {2, 3}, {3, 0}});
    s.merge(2, flow);
    EXPECT_EQ(s.CurPlainDefs, (std::vector<int>{r, p}));
    EXPECT_EQ(s.CurIndexDefs, (std::vector<int>{q}));
}

TEST_F(DefSets, MergeJoinsProcessedPredecessorsOnce)
{
    const int a1 = node(A), a2 = node(A), g = node(G), ga = node(G);
    DefinitionSets s;
    s.enter(5, {}, {}, {});
    BitMatrix flow = graph(5, {{1, 2}, {1, 3}, {2, 4}, {3, 4}});
    s.merge(2, flow);
    s.assign_plain(a1);
    s.assign_plain(g);
    s.store_out(2);
    s.merge(3, flow);
    s.assign_plain(a2);
    s.assign_plain(g);  // the same node passed by both branches
    s.store_out(3);
    s.merge(4, flow);
    EXPECT_EQ(s.CurPlainDefs, (std::vector<int>{a1, g, a2}));
    EXPECT_EQ(s.CurPlainVars, (std::vector<int>{A, G}));
    // A processed node with an empty plain list still passes on its indexed ones.
    DefinitionSets t;
    t.enter(4, {}, {}, {});
    BitMatrix line = graph(4, {{1, 2}, {2, 3}});
    t.merge(2, line);
    t.assign_indexed(ga);
    t.store_out(2);
    t.merge(3, line);
    EXPECT_TRUE(t.CurPlainDefs.empty());
    EXPECT_EQ(t.CurIndexDefs, (std::vector<int>{ga}));
}

TEST_F(DefSets, AssignmentsAndCallsReplaceTheNodesOfTheirVariable)
{
    const int a1 = node(A), a2 = node(A), ai = node(A), g1 = node(G), gc = node(G), g2 = node(G), x = node(X);
    DefinitionSets s;
    s.enter(3, {}, {a1, g1, x, a2}, {});
    s.assign_plain(ai);
    EXPECT_EQ(s.CurPlainDefs, (std::vector<int>{g1, x, ai}));
    s.assign_indexed(a1);
    EXPECT_EQ(s.CurPlainDefs, (std::vector<int>{g1, x, ai}));  // indexed leaves the plain lists
    EXPECT_EQ(s.CurIndexDefs, (std::vector<int>{a1}));
    // The callee's nodes come first and replace the nodes of their variables.
    s.call({gc}, {});
    EXPECT_EQ(s.CurPlainDefs, (std::vector<int>{gc, x, ai}));
    EXPECT_EQ(s.CurPlainVars, (std::vector<int>{G, X, A}));
    s.call({}, {});  // a recursive call: nothing changes
    EXPECT_EQ(s.CurPlainDefs, (std::vector<int>{gc, x, ai}));
    s.assign_plain(g2);
    EXPECT_EQ(s.CurPlainDefs, (std::vector<int>{x, ai, g2}));
}

TEST_F(DefSets, StatementListsOfOneFlowNode)
{
    // Y<-Z+(Z<-1): the inner assignment comes first, so the left Z is no exposed use.
    const int y = node(A), zl = node(Z), zt = node(Z), g_in = node(-1), g_out = node(-1);
    StatementLists st;
    st.assign(g_in, zt, false);
    st.use(zl);
    st.assign(g_out, y, false);
    EXPECT_TRUE(st.StmtExposedUses.empty());
    EXPECT_EQ(st.StmtPlainDefVars, (std::vector<int>{Z, A}));
    EXPECT_EQ(st.StmtPlainDefNodes, (std::vector<int>{zt, y}));

    // Z<-A+A, then Z assigned again: exposed A twice, one entry for Z.
    const int a1 = node(A), a2 = node(A), z1 = node(Z), z2 = node(Z);
    StatementLists t;
    t.use(a1);
    t.use(a2);
    t.assign(g_in, z1, false);
    t.assign(g_out, z2, false);
    EXPECT_EQ(t.StmtExposedUses, (std::vector<int>{a1, a2}));
    EXPECT_EQ(t.StmtExposedVars, (std::vector<int>{A}));
    EXPECT_EQ(t.StmtPlainDefNodes, (std::vector<int>{z2}));

    StatementTables tables;
    tables.reset(4);
    DefinitionSets sets;
    sets.enter(4, {}, {}, {});
    tables.end_node(2, t, sets);
    EXPECT_EQ(tables.FlowTableF, (std::vector<int>{g_out, g_in, a2, a1}));  // newest first
    EXPECT_EQ(tables.FlowTableG.size(), 4);
    EXPECT_TRUE(tables.FlowTableG[0] && tables.FlowTableG[1] && !tables.FlowTableG[2] && !tables.FlowTableG[3]);
    EXPECT_EQ(tables.FlowTableA, (std::vector<int>{a1, a2}));
    EXPECT_EQ(tables.FlowTableD[2], 2);
    EXPECT_EQ(tables.FlowTableE[2], 0);
    EXPECT_EQ(tables.DefSites, (std::vector<int>{z2}));
    EXPECT_EQ(tables.PlainDefCounts[2], 1);
    // A node without references: empty slices, its start the next one's.
    tables.end_node(3, StatementLists{}, sets);
    EXPECT_EQ(tables.FlowTableE[3], 2);
    EXPECT_EQ(tables.FlowTableD[3], 0);
    EXPECT_EQ(tables.FlowTableE[0], -1);
}

TEST_F(DefSets, CallsInTheStatementLists)
{
    // A use of G, a call assigning the non-local G, a second use of G.
    const int g1 = node(G), g2 = node(G), gc = node(G), ac = node(A);
    StatementLists st;
    st.use(g1);
    st.call({gc}, {G}, {ac}, {A}, {});
    st.use(g2);
    EXPECT_EQ(st.StmtExposedUses, (std::vector<int>{g1}));
    EXPECT_EQ(st.StmtPlainDefVars, (std::vector<int>{G}));
    EXPECT_EQ(st.StmtPlainDefNodes, (std::vector<int>{gc}));
    // A second call of the function in a later node records no plain
    // definition again, but its indexed one again.
    StatementLists later;
    later.call({gc}, {G}, {ac}, {A}, {gc});
    EXPECT_TRUE(later.StmtPlainDefNodes.empty());
    EXPECT_TRUE(later.StmtPlainDefVars.empty());
    EXPECT_EQ(later.StmtIndexDefNodes, (std::vector<int>{ac}));
}

}  // namespace
