// The type re-walk: climbs from changed nodes through workspaces whose
// nodes the fixture types by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/typeshape/callprep.h"
#include "analysis/typeshape/rewalks.h"
#include "rewalk_fixture.h"
#include "tables/static_tables.h"

using namespace kav;
using namespace kavtest;

namespace {

// Copies entries 0 through NodeCount inclusive, so comparing two snapshots shows a type change at
// any node, not only at the ones a test names.
std::vector<int> all_node_types() { return std::vector<int>(NodeType.begin(), NodeType.begin() + NodeCount + 1); }

TEST(TypeWalk, ClimbsToTheRootWideningTheAssignedVariable)
{
    ASSERT_TRUE(compile_and_give({{"MAIN", {"MAIN X", "B<-X", "A<-B+X"}}}, TypeInt, ScalarShape));
    const int x = var_at(2, "X");
    NodeType[x] = TypeReal;
    TYPEWALK(0, {x});
    EXPECT_EQ(NodeType[app_at(2, Prim::Plus)], TypeReal);
    EXPECT_EQ(NodeType[line_root(2)], TypeReal);
    EXPECT_EQ(NodeType[var_at(2, "A")], TypeReal);
    EXPECT_EQ(VarType[variable_named("A")], TypeReal);
    EXPECT_EQ(VarType[variable_named("B")], TypeInt);
}

TEST(TypeWalk, StopsAtAnUnchangedNode)
{
    // The comparison stays boolean, so the assignment above it is not
    // reached (its type here is a marker).  The left subtree is re-walked
    // on the way: a sum of booleans stays integer.
    ASSERT_TRUE(compile_and_give({{"MAIN", {"MAIN X", "B<-X", "C<-X", "A<-(B+C)<X"}}}, TypeInt, ScalarShape));
    // The fixture gave the nodes integer type. Left at that, the comparison would come out as a
    // change from integer to boolean, and the climb would go on to the marked assignment.
    NodeType[app_at(3, Prim::Less)] = TypeBool;
    NodeType[line_root(3)] = TypeChar;
    NodeType[var_at(3, "B")] = NodeType[var_at(3, "C")] = TypeBool;
    const int x = var_at(3, "X");
    NodeType[x] = TypeReal;
    TYPEWALK(0, {x});
    EXPECT_EQ(NodeType[app_at(3, Prim::Less)], TypeBool);
    EXPECT_EQ(NodeType[line_root(3)], TypeChar);
    EXPECT_EQ(NodeType[app_at(3, Prim::Plus)], TypeInt);
}

TEST(TypeWalk, AChangedRootOrTargetChangesNothing)
{
    // A target that is a plain variable takes the plain-target path: its
    // value's type is the assignment's, so nothing is left to do.
    ASSERT_TRUE(compile_and_give({{"MAIN", {"MAIN X", "B<-X", "A<-B+X"}}}, TypeInt, ScalarShape));
    // Three starting points from which no type may change: a root, an assignment's target, and the
    // root of another line. The snapshot is taken anew for each.
    for (int node : {line_root(2), var_at(2, "A"), line_root(1)}) {
        const std::vector<int> before = all_node_types();
        TYPEWALK(0, {node});
        EXPECT_EQ(all_node_types(), before) << "node " << node;
    }
    // An empty list gives the walk no node to start from; the call only has to return.
    TYPEWALK(0, {});
}

TEST(TypeWalk, AKnownConstantKeepsItsTypeAndTheClimbPasses)
{
    // Y+(B+X): B+X is known to equal a constant and stays integer; the
    // sum above it is recomputed from its real left operand.
    ASSERT_TRUE(compile_and_give({{"MAIN", {"MAIN X", "B<-X", "Y<-X", "A<-Y+B+X"}}}, TypeInt, ScalarShape));
    // Statements group from the right, so the sum at index 1 is B+X and the one at index 0 is
    // Y+(B+X). The assertion below confirms it: LineRoot of a nested application is its parent,
    // not the root of the statement.
    const int inner = app_at(3, Prim::Plus, 1);
    const int outer = app_at(3, Prim::Plus, 0);
    ASSERT_EQ(LineRoot[inner], outer);
    // Without the known value, integer B plus real X would make this sum real, and the test could
    // not tell a kept type from a computed one.
    NodeValue[inner] = TrueConst;
    // The inner sum stays integer, so the outer one can become real only through Y, and only if
    // the climb passes the unchanged inner node.
    NodeType[var_at(3, "Y")] = TypeReal;
    const int x = var_at(3, "X");
    NodeType[x] = TypeReal;
    TYPEWALK(0, {x});
    EXPECT_EQ(NodeType[inner], TypeInt);
    EXPECT_EQ(NodeType[outer], TypeReal);
}

TEST(TypeWalk, Catenation)
{
    const Workspace ws = {{"MAIN", {"MAIN X", "B<-X", "C<-X", "Y<-X", "A<-(B+C),X", "D<-Y,X"}}};
    const struct {
        const char* what;
        int line;
        int y;  // the type of Y in line 5
        int x;  // the new type of X
        int stored;  // the catenation's type before
        int result;
        // X's node number is known only after the workspace is compiled, so the rows hold -1 and
        // the loop puts the node in before comparing.
        std::vector<RecordedPush> pushes;  // of X's node, written as -1
    } cases[] = {
        {"integers with reals retype an integer operand", 4, TypeInt, TypeReal, TypeInt, TypeReal, {}},
        {"characters with a general operand", 5, TypeChar, TypeGeneral, TypeChar, TypeChar, {{'T', -1, TypeChar, -1}}},
        {"reals with a general operand", 5, TypeReal, TypeGeneral, TypeInt, TypeReal, {{'T', -1, TypeReal, -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(compile_and_give(ws, TypeInt, ScalarShape));
        const int cat = app_at(c.line, Prim::Catenate);
        NodeType[cat] = c.stored;
        NodeType[var_at(5, "Y")] = c.y;
        const int x = var_at(c.line, "X");
        NodeType[x] = c.x;
        // The recorder and its scope are made anew in each pass and must be in place before the
        // walk, so a row sees only its own pushes.
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        TYPEWALK(0, {x});
        EXPECT_EQ(NodeType[cat], c.result);
        std::vector<RecordedPush> pushes = c.pushes;
        for (RecordedPush& p : pushes)
            p.a = x;
        EXPECT_EQ(rec.pushes, pushes);
        if (c.line == 4) {
            EXPECT_EQ(NodeType[app_at(4, Prim::Plus)], TypeReal);
            EXPECT_EQ(VarType[variable_named("A")], TypeReal);
        }
    }
    // Characters with integers have no common type: the walk stops with status 99 and prints
    // message 35 alone.
    ASSERT_TRUE(compile_and_give(ws, TypeInt, ScalarShape));
    NodeType[var_at(5, "Y")] = TypeChar;
    const int x = var_at(5, "X");
    NodeType[x] = TypeInt;
    auto [status, out] = run_captured([&] { TYPEWALK(0, {x}); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed(ErrorMessages(35)));
}

TEST(TypeWalk, OperandTypeRules)
{
    const Workspace ws = {{"MAIN", {"MAIN X", "Y<-X", "A<-!X", "B<-X/Y", "C<-X@Y", "E<-X", "D<-E#X"}}};
    const struct {
        const char* what;
        int line;
        int x;       // the new type of X
        int e_type;  // E in line 6
        int e_shape;
        int pushed;  // the type pushed onto X, -1 none
        std::string out;
    } cases[] = {
        {"a real count of iota", 2, TypeReal, TypeInt, ScalarShape, TypeInt, ""},
        {"an integer mask of compress", 3, TypeInt, TypeInt, ScalarShape, TypeBool, ""},
        {"a real left operand of circle", 4, TypeReal, TypeInt, ScalarShape, TypeInt, ""},
        {"reshape by the empty character vector", 6, TypeReal, TypeChar, EmptyVectorShape, -1, ""},
        {"a character count of iota", 2, TypeChar, TypeInt, ScalarShape, -1, framed(ErrorMessages(32))},
        {"a character mask of compress", 3, TypeChar, TypeInt, ScalarShape, -1, framed(ErrorMessages(32))},
        {"reshape by characters", 6, TypeReal, TypeChar, OpenVectorShape, -1, framed(ErrorMessages(32))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(compile_and_give(ws, TypeInt, ScalarShape));
        set_node(var_at(6, "E"), c.e_type, c.e_shape);
        const int x = var_at(c.line, "X");
        NodeType[x] = c.x;
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        auto [status, out] = run_captured([&] { TYPEWALK(0, {x}); });
        EXPECT_EQ(out, c.out);
        // The expected text also decides the status: a row without output must return normally
        // (-1), one with a message must stop with 99.
        EXPECT_EQ(status, c.out.empty() ? -1 : 99);
        if (c.pushed >= 0)
            EXPECT_EQ(rec.pushes, (std::vector<RecordedPush>{{'T', x, c.pushed, -1}}));
        else
            EXPECT_TRUE(rec.pushes.empty());
    }
    // The reshape keeps its right operand's type.
    ASSERT_TRUE(compile_and_give(ws, TypeInt, ScalarShape));
    // The fixture made the reshape integer and E is character here, so a real result can have come
    // only from X.
    set_node(var_at(6, "E"), TypeChar, EmptyVectorShape);
    NodeType[var_at(6, "X")] = TypeReal;
    TYPEWALK(0, {var_at(6, "X")});
    EXPECT_EQ(NodeType[app_at(6, Prim::Reshape)], TypeReal);
}

TEST(TypeWalk, AnAssignmentWidensItsVariableAndNeverNarrowsIt)
{
    const Workspace ws = {{"MAIN", {"MAIN X", "A<-X", "[]<-X"}}};
    const struct {
        const char* what;
        int line;
        int var_type;  // of the target variable before
        int x;
        int var_after;
    } cases[] = {
        {"a wider value widens", 1, TypeInt, TypeReal, TypeReal},
        {"a narrower value leaves a real variable", 1, TypeReal, TypeBool, TypeReal},
        {"the output variable keeps its type", 2, TypeInt, TypeReal, TypeInt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(compile_and_give(ws, TypeInt, ScalarShape));
        // The target is found through the root's operand links rather than by name, which serves
        // both A and the output variable. NodeLink of an application leads to its operands, that
        // of a variable node to the variable.
        const int target = OpLeft[NodeLink[line_root(c.line)]];
        const int v = NodeLink[target];
        VarType[v] = c.var_type;
        NodeType[target] = c.var_type;
        const int x = var_at(c.line, "X");
        NodeType[x] = c.x;
        TYPEWALK(0, {x});
        // The assignment itself takes the value's type even where the variable is wider: a boolean
        // assigned to real A gives a boolean root, while A and its target node stay real.
        EXPECT_EQ(NodeType[line_root(c.line)], c.x);
        EXPECT_EQ(VarType[v], c.var_after);
        // For the output variable only the target node follows the value, here to real; the
        // variable's own type stays integer.
        EXPECT_EQ(NodeType[target], v == QuadOutputVar ? c.x : c.var_after);
    }
}

TEST(TypeWalk, AnIndexedAssignmentWidensTheArray)
{
    // Also at a statement's root, as the statement walk does.
    ASSERT_TRUE(compile_and_give({{"MAIN", {"MAIN X", "A<-X", "A[1]<-X"}}}, TypeInt, OpenVectorShape));
    const int x = var_at(2, "X");
    NodeType[x] = TypeReal;
    TYPEWALK(0, {x});
    EXPECT_EQ(VarType[variable_named("A")], TypeReal);
    EXPECT_EQ(NodeType[app_at(2, Prim::Index)], TypeReal);
    EXPECT_EQ(NodeType[var_at(1, "A")], TypeReal);
}

// Shared by the three call tests below, which pick calls by their line in MAIN: 1 has one
// argument, 2 has two, 3 has no result, and 5 is a plain sum without a call.
const Workspace CallWorkspace = {
    {"MAIN", {"MAIN X", "Z<-SUB X", "W<-X DUO Z", "NORES X", "B<-X", "A<-B+X"}},
    {"SUB", {"R<-SUB Y", "R<-Y"}},
    {"DUO", {"R<-L DUO Y", "R<-Y"}},
    {"NORES", {"NORES Y", "[]<-Y"}},
};

TEST(TypeWalk, ARightArgumentWidensTheRightParameter)
{
    // The second round has a parameter without a type (-1): it must stay -1, and the parameter's
    // node must keep its integer type.
    for (int parameter_type : {int{TypeInt}, -1}) {
        SCOPED_TRACE(parameter_type);
        ASSERT_TRUE(compile_and_give(CallWorkspace, TypeInt, ScalarShape));
        const int f = function_named("SUB");
        FnParmTypes[f][0] = parameter_type;
        // Set by hand so that the call becomes real in both rounds, whether or not the parameter
        // was widened.
        NodeType[FnResultNode[f]] = TypeReal;
        const int x = var_at(1, "X");
        NodeType[x] = TypeReal;
        TYPEWALK(0, {x});
        EXPECT_EQ(FnParmTypes[f][0], parameter_type < 0 ? -1 : TypeReal);
        EXPECT_EQ(NodeType[FnRightParam[f]], parameter_type < 0 ? TypeInt : TypeReal);
        // The call takes its result's type, and the climb goes on.
        EXPECT_EQ(NodeType[app_at(1, f, true)], TypeReal);
        EXPECT_EQ(VarType[variable_named("Z")], TypeReal);
    }
}

TEST(TypeWalk, ALeftArgumentWidensTheLeftParameterForARenewedPropagation)
{
    ASSERT_TRUE(compile_and_give(CallWorkspace, TypeInt, ScalarShape));
    const int f = function_named("DUO");
    FnParmTypes[f][0] = TypeInt;
    FnParmTypes[f][1] = TypeBool;
    // Unlike the scalar argument X, so the shape recorded below can be seen to come from the
    // parameter and not from the argument.
    NodeShape[FnLeftParam[f]] = PairShape;
    FnTreewalkFlag.set(f, false);
    // These lists are shared state. Emptied here, they can hold only what the walks below add.
    CallLeftType = CallRightType = CallLeftShape = CallRightShape = {};
    const int x = var_at(2, "X");
    // The left parameter goes from boolean to integer, then to real. The lists must still hold one
    // entry after the second walk: the entry for a marked function is updated, not added again.
    for (int t : {int{TypeInt}, int{TypeReal}}) {
        // The second widening comes while the function is still marked.
        SCOPED_TRACE(t);
        NodeType[x] = t;
        TYPEWALK(0, {x});
        EXPECT_EQ(FnParmTypes[f][1], t);
        EXPECT_EQ(CallLeftType, std::vector<int>{t});
        EXPECT_EQ(CallRightType, std::vector<int>{TypeInt});
        EXPECT_EQ(CallLeftShape, std::vector<int>{PairShape});
        EXPECT_EQ(CallRightShape, std::vector<int>{ScalarShape});
        EXPECT_TRUE(FnTreewalkFlag[f]);
    }
}

TEST(TypeWalk, ACallWithoutResultEndsOnlyItsOwnClimb)
{
    ASSERT_TRUE(compile_and_give(CallWorkspace, TypeInt, ScalarShape));
    const int first = var_at(3, "X");
    const int second = var_at(5, "X");
    NodeType[first] = NodeType[second] = TypeReal;
    TYPEWALK(0, {first, second});
    EXPECT_EQ(NodeType[app_at(5, Prim::Plus)], TypeReal);
}

TEST(TypeWalk, KeepsTheWalkContext)
{
    ASSERT_TRUE(compile_and_give({{"MAIN", {"MAIN X", "Y<-X", "A<-!Y"}}}, TypeInt, ScalarShape));
    // Tw is shared by the walks, so it is reset and given marker values that would show any nested
    // work leaving its own state behind.
    Tw = ShapeWalkContext{};
    Tw.TwResultNode = 1234;
    Tw.ShapeWork = {2};
    const int y = var_at(2, "Y");
    VarType[variable_named("Y")] = NodeType[y] = TypeReal;
    auto [status, out] = run_captured([&] { TYPEWALK(0, {y}); });  // pushes Y back to integer
    ASSERT_EQ(status, -1) << out;
    // Shows that the push back to integer really ran; without it the context checks below would
    // prove little.
    EXPECT_EQ(NodeType[y], TypeInt);
    EXPECT_EQ(Tw.TwResultNode, 1234);
    EXPECT_EQ(Tw.TwTypeChanged, 0);
    EXPECT_EQ(Tw.ShapeWork, std::vector<double>{2});
}

TEST(TypeWalk, AChainOfThousandsOfDependentAssignments)
{
    // A1<-X, A2<-A1, ...: each assignment widens the next variable, so the
    // change nests through TYPECHANGE and TYPEWALK once per line.
    constexpr int Lines = 3000;
    std::vector<std::string> lines{"MAIN X", "A1<-X"};
    for (int i = 2; i <= Lines; ++i)
        lines.push_back("A" + std::to_string(i) + "<-A" + std::to_string(i - 1));
    ASSERT_TRUE(compile_and_give({{"MAIN", lines}}, TypeInt, ScalarShape));
    const int x = var_at(1, "X");
    NodeType[x] = TypeReal;
    TYPEWALK(0, {x});
    EXPECT_EQ(VarType[variable_named("A" + std::to_string(Lines))], TypeReal);
    EXPECT_EQ(NodeType[line_root(Lines)], TypeReal);
}

}  // namespace
