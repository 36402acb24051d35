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

// Folds by the evaluator, each value worked out by hand.
const DumpCase EvaluatedFolds[] = {
    {"Z<-(1+2)*5-3", "0(Z,49(45({1},{2})={3},47({5},{3})={2})={6})={6}"},
    {"(2*3)+4*5", "45(49({2},{3})={6},49({4},{5})={20})={26}"},
    {"(2*3)+4", "45(49({2},{3})={6},{4})={10}"},
    {"A[1]<-2+3*4", "0(1(A,{1}),45({2},49({3},{4})={12})={14})={14}"},
    {"Z<-1+2*3", "0(Z,45({1},49({2},{3})={6})={7})={7}"},
    {"Z<-1 2 3+10", "0(Z,45({1 2 3},{10})={11 12 13})={11 12 13}"},
    {"Z<--1 2", "0(Z,46({1 2})={-1 -2})={-1 -2}"},
    {"Z<-'AB'='AC'", "0(Z,21('AB','AC')={1 0})={1 0}"},
    // Only the constant operands fold.
    {"Z<-A+1*2", "0(Z,45(A,49({1},{2})={2}))"},
    {"Z<-(A*2)+3*4", "0(Z,45(49(A,{2}),49({3},{4})={12}))"},
    // Left to the generated program: a division by 0, roll and deal.
    {"Z<-1%0", "0(Z,51({1},{0}))"},
    {"Z<-?.5", "0(Z,26({5}))"},
    {"Z<-3?.5", "0(Z,27({3},{5}))"},
};

class FoldDump : public testing::TestWithParam<DumpCase> {};

TEST_P(FoldDump, OfTheLine)
{
    const DumpCase& c = GetParam();
    auto [status, out] = run_main({c.line});
    ASSERT_EQ(status, -1) << out;
    EXPECT_EQ(line_tree(0, FirstStatementLine), c.dump);
}

INSTANTIATE_TEST_SUITE_P(Special, FoldDump, testing::ValuesIn(SpecialFolds));
INSTANTIATE_TEST_SUITE_P(Evaluated, FoldDump, testing::ValuesIn(EvaluatedFolds));

// A folded node takes the type and shape of the constant made, never its
// operands'.
TEST(ConsFlowFold, AFoldedNodeTakesTheNewConstantsTypeAndShape)
{
    auto [status, out] = run_main({"Z<-3=3", "Y<-2147483647+1", "X<-1 2+3"});
    ASSERT_EQ(status, -1) << out;
    const auto value_node = [](int line) { return OpRight[NodeLink[root_of_line(0, line)]]; };
    const int equal = value_node(FirstStatementLine), sum = value_node(FirstStatementLine + 1),
              pair = value_node(FirstStatementLine + 2);
    EXPECT_EQ(NodeType[equal], TypeBool);
    EXPECT_EQ(NodeShape[equal], ConstShape[NodeValue[equal]]);
    EXPECT_EQ(NodeType[sum], TypeReal);  // beyond the int range
    EXPECT_EQ(ConstValue[NodeValue[sum]], 2147483648.0);
    EXPECT_EQ(NodeType[pair], TypeInt);
    EXPECT_EQ(NodeShape[pair], ConstShape[NodeValue[pair]]);
    EXPECT_EQ(real_to_int(ConstLength[NodeValue[pair]]), 2);
}

// Z<-A+B*C with constants: the assignment node takes the plus node's
// value, type and shape, and Z its first-assignment state.
TEST(ConsFlowFold, AConstantAssignedForTheFirstTime)
{
    auto [status, out] = run_main({"Z<-1+2*3"});
    ASSERT_EQ(status, -1) << out;
    const int z = variable("Z");
    const int assign = root_of_line(0, FirstStatementLine);
    const int plus = OpRight[NodeLink[assign]];
    EXPECT_EQ(NodeValue[assign], NodeValue[plus]);
    EXPECT_EQ(NodeType[assign], NodeType[plus]);
    EXPECT_EQ(NodeShape[assign], NodeShape[plus]);
    EXPECT_EQ(VSINASM[z], AssignedOnce);
    EXPECT_EQ(VarCopyA[z], assign);
    ASSERT_GE(VarValue[z], 0);
    EXPECT_EQ(ConstValue[VarValue[z]], 7.0);
    // A folded application generates no code: like a leaf it joins no
    // chain, and the assignment alone is no stream.
    EXPECT_EQ(streams_of(0), std::vector<Texts>{});
}

TEST(ConsFlowFold, TheEmptyVectorTakesItsRowsTypeAndShape)
{
    auto [status, out] = run_main({"Z<-0#A", "Y<-0#'AB'"});
    ASSERT_EQ(status, -1) << out;
    const int numeric = OpRight[NodeLink[root_of_line(0, FirstStatementLine)]];
    EXPECT_EQ(NodeValue[numeric], EmptyConst);
    EXPECT_EQ(NodeType[numeric], TypeBool);
    EXPECT_EQ(NodeShape[numeric], ConstShape[EmptyConst]);
    const int text = OpRight[NodeLink[root_of_line(0, FirstStatementLine + 1)]];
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
    const int outer = root_of_line(0, FirstStatementLine);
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

// The output variables hold no constant.
TEST(ConsFlowFold, TheOutputVariablesGetNoValue)
{
    auto [status, out] = run_main({"[]<-3", "X<-[]<-4"});
    ASSERT_EQ(status, -1) << out;
    EXPECT_EQ(VarValue[QuadOutputVar], -1);
    ASSERT_GE(VarValue[variable("X")], 0);
    EXPECT_EQ(ConstValue[VarValue[variable("X")]], 4.0);
}

// The walk names the application before it asks the evaluator.
TEST(ConsFlowFold, FoldNodeIsTheApplicationOffered)
{
    auto [status, out] = run_main({"Z<-A+1*2"});
    ASSERT_EQ(status, -1) << out;
    const int plus = OpRight[NodeLink[root_of_line(0, FirstStatementLine)]];
    EXPECT_EQ(FoldNode, OpRight[NodeLink[plus]]);
}

}  // namespace
