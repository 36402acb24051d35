// Target selection of an operation, and the end of the operation that
// follows from it: parsed statements whose shapes, OpMark variables and
// stream lists a test sets by hand.
#include <gtest/gtest.h>

#include "analysis/typeshape/shapes.h"
#include "codegen/exprwalk.h"
#include "exprlist_fixture.h"

namespace {

using namespace kav;
using namespace kavtest;

const Workspace Statements = {
    {"MAIN", {"R<-MAIN A", "B<-A", "Z<-A+B", "A+B", "[]<-A+B", "B[1]<-A+B", "Y<-Z<-A+B", "Z<-A+A+B", "R<-Y"}},
};

class Target : public testing::Test {
protected:
    kavtest::SeamedGenerators seams{kav::Gen::SFSHAPECK};
    void SetUp() override
    {
        auto [status, out] = analysed(Statements, "MAIN I", {1, 1, 3});
        ASSERT_EQ(status, -1) << out;
        z = variable_named("Z"), y = variable_named("Y");
        Segment.StreamStartNodes.clear();
        for (int n = FirstProgramNode; n <= NodeCount; ++n)
            if (NodeKind[n] == NodeKindCode::Apply)
                OpMark[NodeLink[n]] = 0;
    }
    // The sum of line L: the root's operation, or the one it assigns.
    static int sum_of(int L)
    {
        int n = line_root(L);
        while (OpCode[NodeLink[n]] == 0)
            n = OpRight[NodeLink[n]];
        return n;
    }
    // A walk of line L standing at node n, its target chosen.
    static ListWalk selected(int L, int n)
    {
        ListWalk w(line_root(L), first_node_of(line_root(L)));
        set_current_node(n);
        EXPECT_EQ(w.analyse_operation(), WalkStep::MonadicSetup);
        return w;
    }
    RecordedWalk recorded;
    int z = -1, y = -1;
};

// A result that no assignment takes directly: its OpMark variable, none
// yet for a one-element shape (0, 1 and the 1 x 1 matrix 9), else the
// scratch buffer of its type.  So also for the value of an indexed
// assignment.
TEST_F(Target, TheOperationsOwnTarget)
{
    const struct {
        int line, mark, shape, type, targ;
    } cases[] = {
        {3, 30, OpenVectorShape, TypeInt, 30}, {3, 0, ScalarShape, TypeInt, 0},
        {3, 0, OneElementShape, TypeInt, 0},  {3, 0, UnitMatrixShape, TypeReal, 0},
        {3, 0, OpenVectorShape, TypeInt, 5},  {3, 0, OpenMatrixShape, TypeReal, 6},
        {5, 0, OpenVectorShape, TypeInt, 5},  {5, 31, ScalarShape, TypeInt, 31},
    };
    for (const auto& c : cases) {
        const int n = sum_of(c.line);
        OpMark[NodeLink[n]] = c.mark;
        NodeShape[n] = c.shape;
        NodeType[n] = c.type;
        const ListWalk w = selected(c.line, n);
        EXPECT_EQ(Naming.TARG, c.targ) << c.line << " " << c.mark << " " << c.shape;
        EXPECT_EQ(w.ParentStoreNeeded, 1);
        EXPECT_EQ(w.QuadTargetReplaced, 0);
        EXPECT_EQ(Expr.Saved.PlannedTARG, std::vector<int>{-1});
    }
}

// The parent assigns a plain variable: the result goes into it, and the
// assignment has nothing left to store.  A stream's start node does the
// same without planning the store.
TEST_F(Target, TheParentAssignmentsVariable)
{
    const int n = sum_of(2);
    OpMark[NodeLink[n]] = 30;
    ListWalk w = selected(2, n);
    EXPECT_EQ(Naming.TARG, z);
    EXPECT_EQ(w.ParentStoreNeeded, 0);
    EXPECT_EQ(Expr.Saved.PlannedTARG, std::vector<int>{z});
    EXPECT_EQ(TargetParentNode, line_root(2));
    Segment.StreamStartNodes = {n};
    const ListWalk streamed = selected(2, n);
    EXPECT_EQ(Naming.TARG, z);
    EXPECT_EQ(streamed.ParentStoreNeeded, 0);
    EXPECT_EQ(Expr.Saved.PlannedTARG, std::vector<int>{-1});
    EXPECT_EQ(Expr.Unsaved.TargetSwitched, 0);
}

// Rule Q: an operation assigned to the quad computes into its OpMark
// variable, its parent's, none yet for shapes 0 and 1 (not 9), else its
// scratch buffer, and prints at its end.
TEST_F(Target, TheQuadIsReplaced)
{
    const int n = sum_of(4);
    const struct {
        int mark, parent_mark, shape, targ;
    } cases[] = {
        {30, 31, OpenVectorShape, 30}, {0, 31, OpenVectorShape, 31}, {0, 0, ScalarShape, 0},
        {0, 0, OneElementShape, 0},    {0, 0, UnitMatrixShape, 5},   {0, 0, OpenVectorShape, 5},
    };
    for (const auto& c : cases) {
        OpMark[NodeLink[n]] = c.mark;
        OpMark[NodeLink[line_root(4)]] = c.parent_mark;
        NodeShape[n] = c.shape;
        const ListWalk w = selected(4, n);
        EXPECT_EQ(Naming.TARG, c.targ) << c.mark << " " << c.parent_mark << " " << c.shape;
        EXPECT_EQ(w.QuadTargetReplaced, 1);
        EXPECT_EQ(Expr.Saved.PlannedTARG, std::vector<int>{c.targ});
    }
}

// Y<-Z<-A+B with the sum a stream's start node: when Z's type code is
// above the sum's and Y's, the sum computes into Y and Z waits.
TEST_F(Target, ASwitchedTarget)
{
    const int n = sum_of(6);
    Segment.StreamStartNodes = {n};
    const struct {
        int z_type, y_type, targ, switched;
    } cases[] = {
        {TypeReal, TypeInt, y, 1},
        {TypeInt, TypeInt, z, 0},  // the same type as the sum
        {TypeReal, TypeReal, z, 0},
        {TypeBool, TypeInt, z, 0},
    };
    for (const auto& c : cases) {
        VarType[z] = c.z_type;
        VarType[y] = c.y_type;
        const ListWalk w = selected(6, n);
        EXPECT_EQ(Naming.TARG, c.targ) << c.z_type << " " << c.y_type;
        EXPECT_EQ(Expr.Unsaved.TargetSwitched, c.switched);
        EXPECT_EQ(w.ParentStoreNeeded, 0);
        if (c.switched) {
            EXPECT_EQ(SavedTARG, z);
        }
    }
}

// The end of the switched operation stores the value just computed,
// now in Y, into Z, and passes over both assignments.
TEST_F(Target, TheSwitchedTargetIsStoredFromTheValue)
{
    const int n = sum_of(6);
    Segment.StreamStartNodes = {n};
    VarType[z] = TypeReal;
    ListWalk w = selected(6, n);
    Expr.Saved.RightOpRef = {-1, 99, TypeInt};  // whatever the operands left
    const Result r = w.run(WalkStep::EndOfOperation);
    EXPECT_EQ(HandedValues, (Refs{{z, {-1, double(y), TypeInt}}}));
    EXPECT_EQ(r, (Result{-1, double(y), double(NodeType[line_root(6)]), -1, -1, -1, -1}));
}

TEST_F(Target, TheEndOfAnOperation)
{
    const struct {
        const char* what;
        int line;
        Refs handed;
        Result result;
    } cases[] = {
        {"the assignment is passed over", 2, {}, {-1, double(z), TypeInt, -1, -1, -1, -1}},
        {"the quad prints the replacement", 4, {{-1, {-1, 5, TypeInt}}}, {-1, 5, TypeInt, 1, 3, -1, -1}},
        {"the list's root", 3, {}, {-1, 5, TypeInt, 1, 3, -1, -1}},
    };
    for (const auto& c : cases) {
        HandedValues.clear();
        const int n = sum_of(c.line);
        NodeShape[n] = OpenVectorShape;
        ListWalk w = selected(c.line, n);
        Naming.REGRNK[TypeInt] = 1;
        Naming.BufferLen[TypeInt] = 3;
        const Result r = w.run(WalkStep::EndOfOperation);
        EXPECT_EQ(HandedValues, c.handed) << c.what;
        EXPECT_EQ(r, c.result) << c.what;
    }
}

// The inner sum of Z<-A+A+B is the outer one's right operand: its
// target, typed by the node, or by the variable when it is one.
TEST_F(Target, TheValueClimbsToTheParent)
{
    const int inner = OpRight[NodeLink[sum_of(7)]];
    const struct {
        int mark, var_type, right_type;
    } cases[] = {{0, TypeReal, TypeInt}, {y, TypeReal, TypeReal}};
    for (const auto& c : cases) {
        OpMark[NodeLink[inner]] = c.mark;
        VarType[y] = c.var_type;
        NodeShape[inner] = OpenVectorShape;
        ListWalk w = selected(7, inner);
        const int targ = Naming.TARG;
        const auto [status, out] = run_captured([&] { w.run(WalkStep::EndOfOperation); });
        EXPECT_EQ(status, 99);
        EXPECT_NE(out.find("TREELIST: Dyadic + not yet implemented"), std::string::npos) << out;
        EXPECT_EQ(current_node(), sum_of(7));
        EXPECT_EQ(Expr.Saved.RightOpVar, targ);
        EXPECT_EQ(Naming.RightOpTypes, c.right_type);
        EXPECT_EQ(Naming.TARG, z);
    }
}

TEST_F(Target, TheStoresOfAValueIntoTheTarget)
{
    const int n = sum_of(3);
    ListWalk w(line_root(3), first_node_of(line_root(3)));
    set_current_node(n);
    Naming.TARG = z;
    Expr.Saved.RightOpRef = {4, -1, TypeInt};
    Result r = w.run(WalkStep::StoreRightOpRef);
    EXPECT_EQ(HandedValues, (Refs{{z, {4, -1, TypeInt}}}));
    EXPECT_EQ(r, (Result{-1, double(z), TypeInt, -1, -1, -1, -1}));

    HandedValues.clear();
    ListWalk again(line_root(3), first_node_of(line_root(3)));
    set_current_node(n);
    Naming.TARG = LSTVX + 1;
    const auto [status, out] = run_captured([&] { again.run(WalkStep::StoreRightOperand); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, "one KAV line is missing. (stop at mox271, line 38).\n");
    EXPECT_TRUE(HandedValues.empty());
}

}  // namespace
