// Constant flow's folds as the parse dump shows them (a node known to
// equal a constant prints "=" and the constant), and the single-assignment
// state the walk keeps: VSINASM, VarCopyA, VarCopyB, VarValue.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "analysis/constants/consflow.h"
#include "analysis/constants/evaluate.h"
#include "consflow_fixture.h"
#include "frontend/names.h"

using namespace kav;
using namespace kavtest;

namespace {

int variable(const char* name) { return gET(name).second; }

struct DumpCase {
    const char* line;
    const char* dump;  // the line's tree after constant flow
};

void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.line; }

// The folds that the walk makes without the evaluator.
const DumpCase SpecialFolds[] = {
    // 0 reshaped: the empty vector of the right operand's kind, also when
    // the right operand holds no constant.
    {"Z<-0#A", "0(Z,29({0},A)={})={}"},
    {"Z<-0#'AB'", "0(Z,29({0},'AB')='')=''"},
    {"Z<-1#A", "0(Z,29({1},A))"},
    // Indexing by an empty constant: the empty vector of the indexed
    // array's table; a constant index that is not empty does not fold.
    {"Z<-A[0#0]", "0(Z,1(A,29({0},{0})={})={})={}"},
    {"Z<-A[0#'X']", "0(Z,1(A,29({0},'X')='')={})={}"},
    {"Z<-A[1]", "0(Z,1(A,{1}))"},
    // An assignment takes its value's constant.
    {"Y<-X<-3", "0(Y,0(X,{3})={3})={3}"},
};

class SpecialFold : public testing::TestWithParam<DumpCase> {};

TEST_P(SpecialFold, Dump)
{
    const DumpCase& c = GetParam();
    auto [status, out] = run_main({c.line});
    ASSERT_EQ(status, -1) << out;
    EXPECT_EQ(line_tree(0, FirstStatementLine), c.dump);
}

INSTANTIATE_TEST_SUITE_P(Walk, SpecialFold, testing::ValuesIn(SpecialFolds));

TEST(ConsFlowFold, TheEmptyVectorTakesItsRowsTypeAndShape)
{
    auto [status, out] = run_main({"Z<-0#A", "Y<-0#'AB'"});
    ASSERT_EQ(status, -1) << out;
    const int numeric = OpRight[NodeLink[line_root(0, FirstStatementLine)]];
    EXPECT_EQ(NodeValue[numeric], EmptyConst);
    EXPECT_EQ(NodeType[numeric], TypeBool);
    EXPECT_EQ(NodeShape[numeric], ConstShape[EmptyConst]);
    const int text = OpRight[NodeLink[line_root(0, FirstStatementLine + 1)]];
    EXPECT_EQ(NodeValue[text], EmptyStrConst);
    EXPECT_EQ(NodeType[text], TypeChar);
    EXPECT_EQ(NodeShape[text], StrShape[EmptyStrConst]);
    EXPECT_EQ(VarValue[variable("Z")], EmptyConst);
}

// Y<-X<-3 with X assigned here first: Y's read mark is X.
TEST(ConsFlowFold, AChainOfAssignments)
{
    auto [status, out] = run_main({"Y<-X<-3"});
    ASSERT_EQ(status, -1) << out;
    const int x = variable("X"), y = variable("Y");
    const int outer = line_root(0, FirstStatementLine);
    const int inner = OpRight[NodeLink[outer]];
    EXPECT_EQ(VSINASM[x], AssignedOnce);
    EXPECT_EQ(VSINASM[y], AssignedOnce);
    EXPECT_EQ(VarCopyA[x], inner);
    EXPECT_EQ(VarCopyA[y], outer);
    EXPECT_EQ(VarCopyB[x], -1);
    EXPECT_EQ(VarCopyB[y], x);
    const int three = NodeValue[OpRight[NodeLink[inner]]];
    EXPECT_EQ(VarValue[x], three);
    EXPECT_EQ(VarValue[y], three);
}

// A variable assigned twice makes every later read unmarked: the read
// mark keeps what it had.
TEST(ConsFlowFold, AReadOfARepeatedlyAssignedVariableEndsTheMarks)
{
    auto [status, out] = run_main({"T<-1", "T<-2", "Z<-C+T+B", "W<-T+B", "Y<-(A+T)+B"});
    ASSERT_EQ(status, -1) << out;
    EXPECT_EQ(VSINASM[variable("T")], AssignedAgain);
    EXPECT_EQ(VarCopyB[variable("Z")], variable("T"));  // B, then T, C no more
    EXPECT_EQ(VarCopyB[variable("W")], variable("T"));
    // The left subtree A+T reads T: the mark of the whole is the larger
    // of B and the subtree's T.
    EXPECT_EQ(VarCopyB[variable("Y")], std::max(variable("B"), variable("T")));
}

// The walk names the application before it asks the evaluator.
TEST(ConsFlowFold, FoldNodeIsTheApplicationOffered)
{
    auto [status, out] = run_main({"Z<-A+1*2"});
    ASSERT_EQ(status, -1) << out;
    const int plus = OpRight[NodeLink[line_root(0, FirstStatementLine)]];
    EXPECT_EQ(FoldNode, OpRight[NodeLink[plus]]);
}

}  // namespace
