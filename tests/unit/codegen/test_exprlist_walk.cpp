// The walk of parsed and analysed statements: what it hands to the store
// and the output, the value it returns, and where it stops.
#include <gtest/gtest.h>

#include "analysis/typeshape/shapes.h"
#include "codegen/exprwalk.h"
#include "exprlist_fixture.h"
#include "tables/primitives.h"

namespace {

using namespace kav;
using namespace kavtest;

// R<-MAIN A, A an integer vector of three; F a monadic function.
const Workspace Statements = {
    {"MAIN",
     {"R<-MAIN A", "B<-A", "Z<-2+3", "Y<-Z<-A", "[]<-A", "Z<-A+B", "Z<-A+2", "Z<--A", "Z<-F A", "Z<-(B<-3)+2",
      "Z<-(A+B)*A", "C<-A", "A", "C[1]<-5", "R<-Z+Y+C"}},
    {"F", {"R<-F X", "R<-X"}},
};

class Walk : public testing::Test {
protected:
    kavtest::SeamedGenerators seams{kav::Gen::SFSHAPECK, kav::Gen::GENINDEXA};
    void SetUp() override
    {
        auto [status, out] = analysed(Statements, "MAIN I", {1, 1, 3});
        ASSERT_EQ(status, -1) << out;
        a = variable_named("A"), b = variable_named("B"), z = variable_named("Z"), y = variable_named("Y");
        c = variable_named("C");
    }
    // The node of line L's root after `steps` right operands.
    static int right_of(int L, int steps)
    {
        int n = line_root(L);
        for (int k = 0; k < steps; ++k)
            n = OpRight[NodeLink[n]];
        return n;
    }
    // A line walked to its end: what it hands on and the value it returns.
    struct WalkCase {
        const char* what;
        int line;
        Refs handed;
        Result result;
    };
    static void check(const WalkCase& t)
    {
        HandedValues.clear();
        Result r;
        const auto [status, out] = walk_line(t.line, &r);
        EXPECT_EQ(status, -1) << t.what << out;
        EXPECT_EQ(HandedValues, t.handed) << t.what;
        EXPECT_EQ(r, t.result) << t.what;
    }
    RecordedWalk recorded;
    int a = -1, b = -1, z = -1, y = -1, c = -1;
};

TEST_F(Walk, AssignmentsHandTheirValuesToTheStore)
{
    // The row that the constant flow made for the sum.
    const double five = NodeValue[right_of(2, 1)];
    ASSERT_EQ(ConstValue[static_cast<int>(five)], 5);
    const WalkCase cases[] = {
        {"a variable copied", 1, {{b, {-1, double(a), TypeInt}}}, {-1, double(b), TypeInt, -1, -1, -1, -1}},
        {"a folded sum: only the store of 5", 2, {{z, {five, -1, TypeInt}}}, {five, -1, TypeInt, -1, -1, -1, -1}},
        {"a chain: both variables take A",
         3,
         {{z, {-1, double(a), TypeInt}}, {y, {-1, double(a), TypeInt}}},
         {-1, double(y), TypeInt, -1, -1, -1, -1}},
        {"the quad prints, nothing is stored", 4, {{-1, {-1, double(a), TypeInt}}},
         {-1, double(a), TypeInt, -1, -1, -1, -1}},
    };
    for (const WalkCase& t : cases)
        check(t);
}

TEST_F(Walk, AVariableAloneIsItsOwnValue)
{
    const int leaf = line_root(12);
    ASSERT_EQ(NodeKind[leaf], NodeKindCode::Var);
    Result r;
    const auto [status, out] = run_captured([&] { r = TREELIST({leaf}, {leaf}); });
    EXPECT_EQ(status, -1) << out;
    EXPECT_EQ(r, (Result{-1, double(a), -1, -1, -1, -1, -1}));
    EXPECT_TRUE(HandedValues.empty());
    EXPECT_EQ(CodeLineCount, 0);
}

// A leaf's NodeValue: -1 and the elided index's row 8 make a variable,
// rows 9 to 15 a constant.
TEST_F(Walk, ALeafValueEightIsAVariableNineAConstant)
{
    const int leaf = right_of(11, 1);  // C<-A
    ASSERT_EQ(NodeLink[leaf], a);
    const struct {
        int value;
        Refs handed;
    } cases[] = {
        {-1, {{c, {-1, double(a), TypeInt}}}},
        {ElidedIndexConst, {{c, {-1, double(a), TypeInt}}}},
        {OpenMatrixConst, {{c, {OpenMatrixConst, -1, TypeInt}}}},
        {OpenScalarConst, {{c, {OpenScalarConst, -1, TypeInt}}}},
    };
    for (const auto& t : cases) {
        NodeValue[leaf] = t.value;
        HandedValues.clear();
        const auto [status, out] = walk_line(11);
        EXPECT_EQ(status, -1) << t.value << out;
        EXPECT_EQ(HandedValues, t.handed) << t.value;
    }
}

// An operation whose value is a placeholder row is compiled, unless it is
// of character type: then the row is its value.
TEST_F(Walk, AnOperationValuedByAPlaceholder)
{
    const int sum = right_of(5, 1);  // Z<-A+B
    NodeValue[sum] = OpenMatrixConst;
    auto [status, out] = walk_line(5);
    EXPECT_EQ(out, walk_error("TREELIST: Dyadic + not yet implemented"));
    NodeType[sum] = TypeChar;
    HandedValues.clear();
    std::tie(status, out) = walk_line(5);
    EXPECT_EQ(status, -1) << out;
    EXPECT_EQ(HandedValues, (Refs{{z, {OpenMatrixConst, -1, TypeChar}}}));
}

TEST_F(Walk, AVariableHoldingOneConstantIsNotStored)
{
    VarValue[z] = NodeValue[right_of(2, 1)];
    Result r;
    const auto [status, out] = walk_line(2, &r);
    EXPECT_EQ(status, -1) << out;
    EXPECT_TRUE(HandedValues.empty());
    EXPECT_EQ(r[0], VarValue[z]);
}

// The constant flow gives an assignment the row of the value it assigns;
// the walk still compiles it.
TEST_F(Walk, AnAssignmentWithAKnownValueIsStillStored)
{
    NodeValue[line_root(1)] = NodeValue[right_of(2, 1)];
    const auto [status, out] = walk_line(1);
    EXPECT_EQ(status, -1) << out;
    EXPECT_EQ(HandedValues, (Refs{{b, {-1, double(a), TypeInt}}}));
}

// The 2 of Z<-A+2 has a parent without a known value: it becomes the
// sum's constant right operand, A its left one.
TEST_F(Walk, AConstantBecomesTheRightOperand)
{
    const auto [status, out] = walk_line(6);
    EXPECT_EQ(out, walk_error("TREELIST: Dyadic + not yet implemented"));
    EXPECT_EQ(current_node(), right_of(6, 1));
    const int two = NodeValue[right_of(6, 2)];
    ASSERT_EQ(ConstValue[two], 2);
    EXPECT_EQ(Expr.Saved.RightOpConst, two);
    EXPECT_EQ(Expr.Saved.RightOpVar, -1);
    EXPECT_EQ(Naming.RightOpInfo.IsConstant, 1);
    EXPECT_EQ(Naming.RightOpInfo.Number, two);
    EXPECT_EQ(Expr.Saved.LeftOpVar, a);
    EXPECT_EQ(Naming.LeftOpInfo.Number, a);
    EXPECT_EQ(Expr.Unsaved.KeepTemps, 0);
    EXPECT_EQ(Naming.TARG, z);
}

TEST_F(Walk, TheStepsNotBuiltYetStop)
{
    const struct {
        int line;
        std::string out;
    } cases[] = {
        {5, walk_error("TREELIST: Dyadic + not yet implemented")},
        {10, walk_error("TREELIST: Dyadic + not yet implemented")},
        {13, walk_error("TREELIST: Dyadic [ not yet implemented")},
    };
    for (const auto& t : cases) {
        const auto [status, out] = walk_line(t.line);
        EXPECT_EQ(status, 99) << t.line;
        EXPECT_EQ(out, t.out) << t.line;
    }
    EXPECT_TRUE(HandedValues.empty());
}

// An empty result needs no code: the empty-vector constant is its value,
// stored into the parent assignment's variable, whose store is passed
// over, or printed for the quad.
TEST_F(Walk, AnEmptyResultIsTheEmptyVector)
{
    NodeShape[right_of(5, 1)] = EmptyVectorShape;  // Z<-A+B
    NodeShape[right_of(7, 1)] = EmptyVectorShape;  // Z<--A
    const WalkCase cases[] = {
        {"dyadic", 5, {{z, {EmptyConst, -1, TypeInt}}}, {EmptyConst, double(z), TypeInt, -1, -1, -1, -1}},
        {"monadic", 7, {{z, {EmptyConst, -1, TypeInt}}}, {EmptyConst, double(z), TypeInt, -1, -1, -1, -1}},
    };
    for (const WalkCase& t : cases)
        check(t);
}

// Inside R<-Z+Y+C the empty Y+C is no variable's: it goes on as the
// outer sum's right operand, and a call is never skipped as empty.
TEST_F(Walk, AnInnerEmptyResultIsTheRightOperandAndACallIsKept)
{
    NodeShape[right_of(14, 2)] = EmptyVectorShape;
    auto [status, out] = walk_line(14);
    EXPECT_EQ(out, walk_error("TREELIST: Dyadic + not yet implemented"));
    EXPECT_EQ(current_node(), right_of(14, 1));
    EXPECT_EQ(Expr.Saved.RightOpConst, EmptyConst);
    EXPECT_TRUE(HandedValues.empty());
    NodeShape[right_of(8, 1)] = EmptyVectorShape;  // Z<-F A
    HandedValues.clear();
    std::tie(status, out) = walk_line(8);
    EXPECT_EQ(status, -1) << out;
    ASSERT_EQ(HandedValues.size(), 2u);  // the argument, then the result
    EXPECT_EQ(HandedValues.back().target, z);
}

// A right operand that the left expression assigns: the node the analysis
// listed is copied first and read from the copy; a variable merely listed
// for another node is not; a variable of another function, in a function
// that assigns only its own header variables, gives the warning instead.
TEST_F(Walk, TheRightOperandIsProtectedFromTheLeftExpression)
{
    const int copy = b;
    CopyNeededVars = {a};
    SaveCopyVars = {copy};
    auto [status, out] = walk_line(10);  // Z<-(A+B)*A
    EXPECT_EQ(out, walk_error("TREELIST: Dyadic + not yet implemented"));
    EXPECT_TRUE(HandedValues.empty());
    EXPECT_EQ(Expr.Saved.RightOpVar, a);

    PostNodeList = {right_of(10, 2)};
    std::tie(status, out) = walk_line(10);
    EXPECT_EQ(out, walk_error("TREELIST: Dyadic + not yet implemented"));
    EXPECT_EQ(HandedValues, (Refs{{copy, {-1, double(a), TypeInt}}}));
    EXPECT_EQ(Expr.Saved.RightOpVar, copy);

    HandedValues.clear();
    VarDefFn[a] = 3;
    FnConsFlowFlag.set(0);
    std::tie(status, out) = walk_line(10);
    EXPECT_EQ(out, "Warning: A        can't be changed by left side in line 10\n\n" +
                       walk_error("TREELIST: Dyadic + not yet implemented"));
    EXPECT_TRUE(HandedValues.empty());
    EXPECT_EQ(Expr.Saved.RightOpVar, a);
    FnConsFlowFlag.set(0, false);
    std::tie(status, out) = walk_line(10);
    EXPECT_EQ(out, walk_error("TREELIST: Dyadic + not yet implemented"));
    EXPECT_EQ(HandedValues, (Refs{{copy, {-1, double(a), TypeInt}}}));
}

}  // namespace
