// The statement walk: mode 0 as the propagation into the main function
// runs it on parsed workspaces, mode 1 driven from a pending use after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/typeshape/primrules.h"
#include "analysis/typeshape/treewalk.h"
#include "base/command.h"
#include "propagate_fixture.h"
#include "tables/static_tables.h"

using namespace kav;
using namespace kavtest;

namespace {

// ---- mode 0 ----------------------------------------------------------------

// Left operands that are applications are walked before their parent is
// completed, at any depth; every node of the line is typed and shaped.
TEST(TreeWalk, OperandsAreWalkedBeforeTheirApplication)
{
    auto [status, out] = propagate_workspace(
        {{"MAIN", {"Z<-MAIN X", "A<-(X+1)*X-2", "B<-((X+1)*X)-2*X", "Z<-A+B"}}}, "MAIN I", {1, 1, 3});
    ASSERT_EQ(status, -1) << out;
    for (int line : {1, 2, 3})
        for (int n : line_nodes(line, [](int n) { return NodeKind[n] == NodeKindCode::Apply; })) {
            EXPECT_EQ(NodeType[n], TypeInt) << "line " << line << " node " << n;
            EXPECT_TRUE(same_shape(NodeShape[n], TripleShape)) << "line " << line << " node " << n;
        }
    for (const char* v : {"A", "B", "Z"}) {
        EXPECT_EQ(VarType[variable_named(v)], TypeInt) << v;
        EXPECT_TRUE(same_shape(VarShape[variable_named(v)], TripleShape)) << v;
    }
    EXPECT_GE(NodeHighMark, line_root(3));
}

// A variable's later assignments join their types and shapes into it; the
// output variables keep a general join; a general type elsewhere stops.
TEST(TreeWalk, AssignmentsJoinIntoTheVariable)
{
    const struct {
        const char* what;
        std::vector<std::string> lines;
        int status;
        const char* var;  // its type and shape after
        int type;
        int shape;
    } cases[] = {
        {"a wider type widens the variable", {"Y<-X", "Y<-0.5", "Z<-Y"}, -1, "Y", TypeReal, ScalarShape},
        {"a narrower one leaves it", {"Y<-X", "Y<-1", "Z<-Y"}, -1, "Y", TypeInt, ScalarShape},
        {"an indexed assignment widens the array", {"Y<-X,X", "Y[1]<-0.5", "Z<-X"}, -1, "Y", TypeReal, PairShape},
        {"numbers then characters", {"Y<-X", "Y<-'A'", "Z<-X"}, 99, "Y", TypeInt, ScalarShape},
        {"an output variable takes both", {"[)<-X", "[)<-'A'", "Z<-X"}, -1, nullptr, 0, 0},
        {"and any rank", {"[]<-X,X", "[]<-2 2#X", "Z<-X"}, -1, nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = {"Z<-MAIN X"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        auto [status, out] = propagate_workspace({{"MAIN", lines}});
        EXPECT_EQ(status, c.status) << out;
        if (c.status != -1) {
            EXPECT_EQ(out, banner("MAIN", 1) + StopLineText);
        }
        if (!c.var)
            continue;
        EXPECT_EQ(VarType[variable_named(c.var)], c.type);
        EXPECT_TRUE(same_shape(VarShape[variable_named(c.var)], c.shape));
    }
}

// The predefined variables are shared by every function: an assignment
// to one changes neither its type nor its shape.
TEST(TreeWalk, AssignmentsToAnOutputVariableChangeNoVariable)
{
    auto [status, out] = propagate_workspace({{"MAIN", {"Z<-MAIN X", "[)<-0.5", "[)<-X,X", "Z<-X"}}});
    ASSERT_EQ(status, -1) << out;
    EXPECT_EQ(VarType[QuoteQuadOutputVar], TypeInt);
    EXPECT_EQ(VarShape[QuoteQuadOutputVar], GeneralShape);
    EXPECT_EQ(NodeType[line_root(1)], TypeReal);
    EXPECT_EQ(NodeShape[line_root(2)], PairShape);
}

// Arguments of the wrong type for a parameter that has one: the right one
// stops with the stop line alone, the left one with the type error.
TEST(TreeWalk, CharacterArgumentsForNumericParametersStop)
{
    const Workspace F = {{"F", {"R<-F Y", "R<-Y"}}};
    const Workspace G = {{"G", {"R<-L G Y", "R<-L+Y"}}};
    const struct {
        const char* what;
        std::vector<std::string> main;
        const Workspace& callee;
        std::string tail;
    } cases[] = {
        {"right", {"Z<-MAIN X", "A<-F X", "Z<-F 'A'"}, F, banner("F", 2) + StopLineText},
        {"left", {"Z<-MAIN X", "A<-X G X", "Z<-'A' G X"}, G, banner("G", 2) + framed(ErrorMessages(45))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace ws = {{"MAIN", c.main}};
        ws.insert(ws.end(), c.callee.begin(), c.callee.end());
        auto [status, out] = propagate_workspace(ws);
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, banner("MAIN", 1) + c.tail);
    }
}

// A call of a function without result is the whole statement: the walk
// ends there, and the next statement is walked.
TEST(TreeWalk, ACallWithoutResultEndsTheWalk)
{
    auto [status, out] = propagate_workspace({{"MAIN", {"Z<-MAIN X", "F X", "Z<-X"}}, {"F", {"F Y", "[]<-Y"}}});
    ASSERT_EQ(status, -1) << out;
    EXPECT_EQ(out, banner("MAIN", 1) + banner("F", 2));
    EXPECT_EQ(VarShape[variable_named("Z")], ScalarShape);
}

// Thousands of nested applications, down the right operands and down the
// left ones: the walk is a loop, not a recursion.
TEST(TreeWalk, LongStatementsDoNotDeepenTheStack)
{
    constexpr int Depth = 5000;
    std::string right = "Z<-X";
    std::string left = "Z<-";
    for (int i = 0; i < Depth; ++i) {
        right += "+X";
        left += "(";
    }
    left += "X";
    for (int i = 0; i < Depth; ++i)
        left += "+1)";
    for (const std::string& line : {right, left}) {
        SCOPED_TRACE(line.substr(0, 12));
        auto [status, out] = propagate_workspace({{"MAIN", {"Z<-MAIN X", line}}}, "MAIN I", {1, 1, 3});
        ASSERT_EQ(status, -1) << out.substr(0, 400);
        EXPECT_EQ(VarType[variable_named("Z")], TypeInt);
        EXPECT_TRUE(same_shape(VarShape[variable_named("Z")], TripleShape));
    }
}

// ---- mode 1 ----------------------------------------------------------------

// The workspace walked in mode 0, then Y given another shape (by its
// definition in line 1): a re-walk from the use of Y in line 2, which has
// no use-def row, copies it.
class Rewalk : public testing::Test {
protected:
    void reshape_y(int shape)
    {
        VarShape[variable_named("Y")] = shape;
        NodeShape[var_at(1, "Y")] = shape;
    }
    void propagate(const std::string& line2, const std::vector<int>& rparm)
    {
        auto [status, out] = propagate_workspace({{"MAIN", {"MAIN X", "Y<-X", line2}}}, "MAIN I", rparm);
        ASSERT_EQ(status, -1) << out;
    }
    // Walks line 2 from the k-th use of Y, pending with the uses given.
    std::pair<int, std::string> rewalk_from(int k, std::vector<int> pending)
    {
        PendingUseList = std::move(pending);
        PendingUseListEmpty = false;
        const int use = var_at(2, "Y", k);
        return run_captured([&] { TREEWALK(1, {line_root(2), use, 2}, 0); });
    }
    int shape_node() const { return app_at(2, Prim::Shape); }
    int plus() const { return app_at(2, Prim::Plus); }
};

std::string trace(int old_shape, int new_shape)
{
    return "COMPARE 2 SHAPES:\n" + std::to_string(old_shape) + " \n" + std::to_string(new_shape) + " \n";
}

TEST_F(Rewalk, EndsAtANodeThatComesOutUnchanged)
{
    // The shape of a vector of open length is a one-element vector, as
    // that of the vector of three was: the sum above is not reached (its
    // shape here is a marker).
    propagate("1+#Y", {1, 1, 3});
    ASSERT_EQ(NodeShape[shape_node()], OneElementShape);
    reshape_y(OpenVectorShape);
    NodeShape[plus()] = GeneralShape;
    auto [status, out] = rewalk_from(0, {var_at(2, "Y")});
    EXPECT_EQ(status, -1) << out;
    EXPECT_EQ(out, trace(OneElementShape, OneElementShape));
    EXPECT_EQ(NodeShape[var_at(2, "Y")], OpenVectorShape);
    EXPECT_EQ(NodeShape[shape_node()], OneElementShape);
    EXPECT_EQ(NodeShape[plus()], GeneralShape);
    EXPECT_TRUE(PendingUseList.empty());
    EXPECT_TRUE(PendingUseListEmpty);
}

TEST_F(Rewalk, GoesOnFromAChangedNode)
{
    // The shape of a scalar was the empty vector; of a vector it is a
    // one-element vector, and the sum takes it.  As the sum's left operand
    // the shape primitive completes the sum, and is not walked again
    // (where it would now come out unchanged and end the walk below the
    // sum).
    for (const char* line : {"1+#Y", "(#Y)+1"}) {
        SCOPED_TRACE(line);
        propagate(line, {1, 0});
        ASSERT_EQ(NodeShape[shape_node()], EmptyVectorShape);
        reshape_y(OpenVectorShape);
        NodeShape[plus()] = GeneralShape;
        auto [status, out] = rewalk_from(0, {var_at(2, "Y")});
        EXPECT_EQ(status, -1) << out;
        EXPECT_EQ(out, trace(EmptyVectorShape, OneElementShape));
        EXPECT_EQ(NodeShape[shape_node()], OneElementShape);
        EXPECT_EQ(NodeShape[plus()], OneElementShape);
        EXPECT_TRUE(RowNodeList.empty());
    }
}

TEST_F(Rewalk, GoesOnFromAnUnchangedNodeAfterATypeChange)
{
    // The ravel takes its right operand's type, which counts as a type
    // change: the shape primitive above, unchanged, does not end the walk.
    propagate("1+#,Y", {1, 1, 3});
    reshape_y(OpenVectorShape);
    NodeShape[plus()] = GeneralShape;
    auto [status, out] = rewalk_from(0, {var_at(2, "Y")});
    EXPECT_EQ(status, -1) << out;
    EXPECT_EQ(NodeShape[shape_node()], OneElementShape);
    EXPECT_EQ(NodeShape[plus()], OneElementShape);
}

TEST_F(Rewalk, DropsEveryPendingUseItPasses)
{
    // Y+#Y: from the use inside the shape primitive up to the sum, then
    // down its left operand, the other use.  When the walk ends at the
    // shape primitive, the left use stays pending.
    for (bool ends_early : {false, true}) {
        SCOPED_TRACE(ends_early ? "ends early" : "to the root");
        propagate("Y+#Y", ends_early ? std::vector<int>{1, 1, 3} : std::vector<int>{1, 0});
        reshape_y(OpenVectorShape);
        const int left_use = var_at(2, "Y", 0);
        const int right_use = var_at(2, "Y", 1);
        ASSERT_EQ(OpRight[NodeLink[shape_node()]], right_use);
        auto [status, out] = rewalk_from(1, {right_use, left_use});
        EXPECT_EQ(status, -1) << out;
        EXPECT_EQ(PendingUseList, ends_early ? std::vector<int>{left_use} : std::vector<int>{});
        EXPECT_EQ(PendingUseListEmpty, !ends_early);
        EXPECT_EQ(NodeShape[left_use], ends_early ? TripleShape : OpenVectorShape);
    }
}

TEST_F(Rewalk, AChangeOfRankStops)
{
    propagate("&.Y", {1, 1, 3});
    reshape_y(OpenMatrixShape);
    CurrentFnName = "MAIN    ";
    const int old_shape = NodeShape[line_root(2)];
    auto [status, out] = rewalk_from(0, {var_at(2, "Y")});
    EXPECT_EQ(status, 99);
    const std::string report = "%%%  In MAIN\n line 2\n (excluding comments) a variable or expression  changed rank. %%%\n"
                               "%%%  Please change program to decouple different uses of same variable using\n"
                               "distinct names. %%%\n";
    EXPECT_EQ(out.rfind("COMPARE 2 SHAPES:\n" + std::to_string(old_shape) + " \n", 0), 0u) << out;
    EXPECT_EQ(out.substr(out.find("%%%  In")), report + StopLineText);
}

// A use reached by two definitions has a use-def row: the re-walk gives it
// the join of the definitions, not its variable's shape.
TEST(TreeWalkUse, ARewalkedUseWithAUseDefRowTakesTheJoinOfItsDefinitions)
{
    auto [status, out] = propagate_workspace(
        {{"MAIN", {"MAIN X", "Y<-X", "->(X[1]=0)/L", "Y<-X+1", "L:Z<-#Y"}}}, "MAIN I", {1, 1, 3});
    ASSERT_EQ(status, -1) << out;
    const int use = var_at(4, "Y");
    ASSERT_NE(NodeNext[use], -1);
    ASSERT_EQ(UseDefA[NodeNext[use]], 2);
    for (int i = 0; i < 2; ++i)
        NodeShape[real_to_int(NCVTAIL[UseDefB[NodeNext[use]] + i])] = OpenVectorShape;
    PendingUseList = {use};
    auto [wstatus, wout] = run_captured([&] { TREEWALK(1, {line_root(4), use, 4}, 0); });
    EXPECT_EQ(wstatus, -1) << wout;
    EXPECT_EQ(NodeShape[use], OpenVectorShape);
    EXPECT_TRUE(same_shape(VarShape[variable_named("Y")], TripleShape));
    EXPECT_EQ(wout, trace(OneElementShape, OneElementShape));
}

}  // namespace
