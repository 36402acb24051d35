// Constant flow's expression walk: the element-loop streams it records,
// the operands it holds while a left operand is evaluated, and its visit
// order, on lines whose variables hold no constants.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "analysis/constants/consflow.h"
#include "consflow_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

struct LineCase {
    const char* line;
    std::vector<Texts> streams;
    Texts held;  // the stored list, markers included
};

// The streams and held lists of 21 lines, worked out by following the
// walk: right operand, left operand, application; a left operand that is
// an application sets the chain aside and resumes it afterwards.
const LineCase LineCases[] = {
    // The minus is set aside and held (two climbs) while A+B is walked.
    {"Z<-(A+B)*C-D",
     {{"47(C,D)", "45(A,B)", "49(45(A,B),47(C,D))", "0(Z,49(45(A,B),47(C,D)))"}},
     {"47(C,D)", "-3"}},
    {"Z<-A+B*C", {{"49(B,C)", "45(A,49(B,C))", "0(Z,45(A,49(B,C)))"}}, {}},
    {"Z<-A+B", {{"45(A,B)", "0(Z,45(A,B))"}}, {}},
    {"Z<-A", {}, {}},
    {"A+B", {}, {}},
    // Without an assignment the chain still reaches the root.
    {"A+B*C", {{"49(B,C)", "45(A,49(B,C))"}}, {}},
    {"(A*B)+C*D", {{"49(C,D)", "49(A,B)", "45(49(A,B),49(C,D))"}}, {"49(C,D)", "-3"}},
    // An empty segment was set aside: the single times is closed alone,
    // and nothing is held after one climb.
    {"(A*B)+C", {}, {}},
    // Monadic scalar functions join the chain.
    {"Z<-A+-B", {{"46(B)", "45(A,46(B))", "0(Z,45(A,46(B)))"}}, {}},
    {"Z<-A*%B", {{"50(B)", "49(A,50(B))", "0(Z,49(A,50(B)))"}}, {}},
    // Divide, comparisons and the dyadic circle end a chain.
    {"Z<-A%B*C", {}, {}},
    {"Z<-A<B+C", {}, {}},
    {"Z<-A@B+C", {}, {}},
    {"Z<-A-B<C", {{"47(A,16(B,C))", "0(Z,47(A,16(B,C)))"}}, {}},
    // A shape-of on the left closes: the segment set aside is dropped.
    {"Z<-(#A)+B*C", {}, {"49(B,C)", "-3"}},
    // The times closes alone inside the left operand (its plus has a leaf
    // on the right), so that operand is computed apart: neither its
    // negation nor the negation of D set aside joins a chain.
    {"Z<-(-(A*B)+C)+-D", {}, {"46(D)", "-3"}},
    // The sum closes a chain before the times sets its own segment aside:
    // the magnitude, the plus and the times still form a chain, but the
    // negation of D set aside above them is not resumed.
    {"Z<-((A+B)*|+/C)+-D",
     {{"60(145(C))", "45(A,B)", "49(45(A,B),60(145(C)))"}},
     {"46(D)", "-1", "60(145(C))", "-2", "-3"}},
    // The ceiling of 1 is folded: a value like a leaf, it leaves the chain
    // it joined, so the times sets an empty segment aside and the chain
    // of the residue closes alone; C+D set aside is not resumed.
    {"Z<-((A|B)*~.1)-C+D", {}, {"45(C,D)", "-1", "52({1})={1}", "-2", "-3"}},
    // Held inside a held subtree: the inner pair closes with -2.
    {"Z<-((A*B)+C*D)+E*F",
     {{"49(E,F)", "49(C,D)", "49(A,B)", "45(49(A,B),49(C,D))", "45(45(49(A,B),49(C,D)),49(E,F))",
       "0(Z,45(45(49(A,B),49(C,D)),49(E,F)))"}},
     {"49(E,F)", "-1", "49(C,D)", "-2", "-3"}},
    // A right operand stored by an assignment need not be held.
    {"Z<-(A*B)+X<-C*D",
     {{"49(C,D)", "0(X,49(C,D))", "49(A,B)", "45(49(A,B),0(X,49(C,D)))", "0(Z,45(49(A,B),0(X,49(C,D))))"}},
     {}},
    // ... but one stored into the output variable is.
    {"Z<-(A*B)+[]<-C*D",
     {{"49(C,D)", "0(v2,49(C,D))", "49(A,B)", "45(49(A,B),0(v2,49(C,D)))", "0(Z,45(49(A,B),0(v2,49(C,D))))"}},
     {"0(v2,49(C,D))", "-3"}},
    // The value of an indexed assignment is its right operand, which no
    // variable holds, whatever the index: it is held while the left
    // operand is walked.
    {"Z<-(A*B)+E[2]<-C*D", {}, {"0(1(E,{2}),49(C,D))", "-3"}},
    {"Z<-(A*B)+E[I]<-C*D", {}, {"0(1(E,I),49(C,D))", "-3"}},
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.line; }

class WalkLines : public testing::TestWithParam<LineCase> {};

TEST_P(WalkLines, StreamsAndHeldOperands)
{
    const LineCase& c = GetParam();
    auto [status, out] = run_main({c.line});
    ASSERT_EQ(status, -1) << out;
    EXPECT_EQ(streams_of(0), c.streams) << c.line;
    EXPECT_EQ(held_list(0), c.held) << c.line;
}

INSTANTIATE_TEST_SUITE_P(Lines, WalkLines, testing::ValuesIn(LineCases));

// The walk of an indexed assignment's index comes after the assignment.
TEST(ConsFlowWalk, AnIndexedAssignmentClosesItsChainAtTheIndex)
{
    auto [status, out] = run_main({"A[I]<-B+C*D"});
    ASSERT_EQ(status, -1) << out;
    EXPECT_EQ(streams_of(0), (std::vector<Texts>{{"49(C,D)", "45(B,49(C,D))"}}));
    EXPECT_EQ(held_list(0), Texts{});
}

TEST(ConsFlowWalk, AnIndexThatIsAnApplicationDropsTheChainAndHoldsTheValue)
{
    auto [status, out] = run_main({"A[I+1]<-B+C*D"});
    ASSERT_EQ(status, -1) << out;
    EXPECT_EQ(streams_of(0), std::vector<Texts>{});
    EXPECT_EQ(held_list(0), (Texts{"45(B,49(C,D))", "-3"}));
}

// A defined call closes the chain; the call's own lines are its own.
TEST(ConsFlowWalk, ACallClosesTheChain)
{
    auto [status, out] = run_main({"Z<-A+G B*C"}, {{"G", {"R<-G X", "R<-X*X+1"}}});
    ASSERT_EQ(status, -1) << out;
    const int g = 2;  // MAIN, V, G
    EXPECT_EQ(streams_of(0), (std::vector<Texts>{{"45(A,fn2(49(B,C)))", "0(Z,45(A,fn2(49(B,C))))"}}));
    EXPECT_EQ(streams_of(g), (std::vector<Texts>{{"45(X,{1})", "49(X,45(X,{1}))", "0(R,49(X,45(X,{1})))"}}));
}

// The references of one flow node in the order the walk met them:
// right operand, left operand, application; the index after its
// assignment.
TEST(ConsFlowWalk, VisitOrder)
{
    auto [status, out] = run_main({"Z<-(A+B)*C-D", "A[I+J]<-K"});
    ASSERT_EQ(status, -1) << out;
    RETRIEVE(2, 0);
    // Straight-line code is one flow node; FlowTableF holds its
    // references newest first.
    const FlowTableBlock& t = Loaded.FlowTables;
    const int s = Loaded.Tree.StmtLineMap[FirstStatementLine];
    ASSERT_EQ(t.FlowTableH[s], static_cast<int>(t.FlowTableF.size()));
    Texts refs;
    for (auto it = t.FlowTableF.rbegin() + static_cast<long>(InputVars.size()); it != t.FlowTableF.rend(); ++it)
        refs.push_back(node_text(*it));
    EXPECT_EQ(refs, (Texts{"D", "C", "B", "A", "0(Z,49(45(A,B),47(C,D)))", "K", "0(1(A,45(I,J)),K)", "J", "I"}));
}

}  // namespace
