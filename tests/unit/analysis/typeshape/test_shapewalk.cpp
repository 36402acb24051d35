// The shape re-walk: climbs from changed nodes through workspaces whose
// nodes the fixture shapes by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/typeshape/callprep.h"
#include "analysis/typeshape/propagate.h"
#include "analysis/typeshape/rewalks.h"
#include "base/activation.h"
#include "base/command.h"
#include "rewalk_fixture.h"
#include "tables/static_tables.h"

using namespace kav;
using namespace kavtest;

namespace {

std::vector<int> all_node_shapes() { return std::vector<int>(NodeShape.begin(), NodeShape.begin() + NodeCount + 1); }

RecordedPush change(const std::string& var, int shape, int node) { return {'C', variable_named(var), shape, node}; }

TEST(ShapeWalk, ClimbsToTheRootAndStartsTheVariablesShapeChange)
{
    ASSERT_TRUE(compile_and_give({{"MAIN", {"MAIN X", "B<-X", "A<-B+X"}}}, TypeInt, ScalarShape));
    const int x = var_at(2, "X");
    NodeShape[x] = OpenVectorShape;
    RecordingPushes rec;
    RequirementPushScope scope(rec);
    SHAPEWALK({0}, {x});
    EXPECT_EQ(NodeShape[app_at(2, Prim::Plus)], OpenVectorShape);
    EXPECT_EQ(NodeShape[line_root(2)], OpenVectorShape);
    EXPECT_EQ(rec.pushes, std::vector<RecordedPush>{change("A", OpenVectorShape, line_root(2))});
    EXPECT_EQ(WalkChangeVar, variable_named("A"));
    EXPECT_EQ(WalkStopNode, -1);
}

TEST(ShapeWalk, StopsAtAnUnchangedNode)
{
    // The shape of a vector is a one-element vector as the shape of the
    // scalar was not; of the open vector as of a vector of 5: unchanged,
    // so the assignment (its shape a marker here) is not reached.
    ASSERT_TRUE(compile_and_give({{"MAIN", {"MAIN X", "B<-X", "A<-#B+X"}}}, TypeInt, ScalarShape));
    NodeShape[app_at(2, Prim::Shape)] = OneElementShape;
    NodeShape[line_root(2)] = GeneralShape;
    const int x = var_at(2, "X");
    NodeShape[x] = OpenVectorShape;
    RecordingPushes rec;
    RequirementPushScope scope(rec);
    SHAPEWALK({0}, {x});
    EXPECT_EQ(NodeShape[app_at(2, Prim::Plus)], OpenVectorShape);
    EXPECT_EQ(NodeShape[app_at(2, Prim::Shape)], OneElementShape);
    EXPECT_EQ(NodeShape[line_root(2)], GeneralShape);
    EXPECT_TRUE(rec.pushes.empty());
}

TEST(ShapeWalk, StopsAtTheNodeOfTheShapeChangeInProgress)
{
    ASSERT_TRUE(compile_and_give({{"MAIN", {"MAIN X", "B<-X", "A<-B+X"}}}, TypeInt, ScalarShape));
    const int plus = app_at(2, Prim::Plus);
    const struct {
        const char* what;
        int stop;
        int plus_after;
    } cases[] = {
        {"at the assignment", line_root(2), OpenVectorShape},
        {"at the operand's parent", plus, ScalarShape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NodeShape[plus] = ScalarShape;
        const int x = var_at(2, "X");
        NodeShape[x] = OpenVectorShape;
        ActivationSave keep(ShapeChangeNode);
        ShapeChangeNode = c.stop;
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        SHAPEWALK({0}, {x});
        EXPECT_EQ(NodeShape[plus], c.plus_after);
        EXPECT_EQ(NodeShape[line_root(2)], ScalarShape);
        EXPECT_TRUE(rec.pushes.empty());
    }
}

TEST(ShapeWalk, ARootOrAnAssignmentTargetStartsNoClimb)
{
    ASSERT_TRUE(compile_and_give({{"MAIN", {"MAIN X", "B<-X", "A<-B+X"}}}, TypeInt, ScalarShape));
    for (int node : {line_root(2), var_at(2, "A"), line_root(1)}) {
        NodeShape[node] = OpenVectorShape;
        const std::vector<int> before = all_node_shapes();
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        SHAPEWALK({0}, {node});
        EXPECT_EQ(all_node_shapes(), before) << "node " << node;
        EXPECT_TRUE(rec.pushes.empty());
    }
    SHAPEWALK({0}, {});
}

TEST(ShapeWalk, ALeftOperandGetsItsRequirementButNoRightRankClass)
{
    // X ?. C with X changed: the deal's count is pushed to a scalar; its
    // right operand C (here an open vector) is not required again.
    ASSERT_TRUE(compile_and_give({{"MAIN", {"MAIN X", "C<-X", "E<-X?.C"}}}, TypeInt, ScalarShape));
    NodeShape[var_at(2, "C")] = OpenVectorShape;
    const int x = var_at(2, "X");
    NodeShape[x] = OneElementShape;
    RecordingPushes rec;
    RequirementPushScope scope(rec);
    SHAPEWALK({0}, {x});
    EXPECT_EQ(NodeShape[app_at(2, Prim::Deal)], OpenVectorShape);
    EXPECT_EQ(rec.pushes, (std::vector<RecordedPush>{{'S', x, ScalarShape, -1},
                                                     change("E", OpenVectorShape, line_root(2))}));
}

TEST(ShapeWalk, AKnownConstantKeepsItsShapeAndTheClimbPasses)
{
    // C,(B+X): B+X is known to equal a constant and stays a scalar; the
    // catenation above it is recomputed (its shape here was left stale).
    ASSERT_TRUE(compile_and_give({{"MAIN", {"MAIN X", "B<-X", "C<-X", "A<-C,B+X"}}}, TypeInt, ScalarShape));
    const int plus = app_at(3, Prim::Plus);
    const int cat = app_at(3, Prim::Catenate);
    NodeValue[plus] = TrueConst;
    NodeShape[var_at(3, "C")] = PairShape;
    NodeShape[cat] = GeneralShape;
    const int x = var_at(3, "X");
    NodeShape[x] = OpenVectorShape;
    RecordingPushes rec;
    RequirementPushScope scope(rec);
    SHAPEWALK({0}, {x});
    EXPECT_EQ(NodeShape[plus], ScalarShape);
    EXPECT_EQ(row_of(NodeShape[cat]), (std::vector<double>{1, 3, NoLength}));
    EXPECT_EQ(NodeShape[line_root(3)], NodeShape[cat]);
}

TEST(ShapeWalk, AnAssignedVariable)
{
    const Workspace ws = {{"MAIN", {"MAIN X", "A<-X", "[]<-X", "A[1]<-X"}}};
    const struct {
        const char* what;
        int line;
        int var_shape;        // of A before
        bool node_length;     // X becomes a vector whose length is node 5's value
                              // (else the open vector)
        bool exempt;
        bool varying;         // A is among the variables whose shape varies
        int pass;
        int assigned;         // VSINASM of A
        bool changes;         // a shape change of A starts
        bool recorded;        // A is recorded for a renewed analysis
    } cases[] = {
        {"a rank change starts a shape change", 1, ScalarShape, false, false, false, 0, AssignedOnce, true, false},
        {"the output variable", 2, ScalarShape, false, false, false, 0, AssignedOnce, false, false},
        {"a variable without shape", 1, NoShape, false, false, false, 0, AssignedOnce, false, false},
        {"a compatible shape", 1, OpenVectorShape, true, false, false, 0, AssignedOnce, false, false},
        {"an exempt variable", 1, ScalarShape, false, true, false, 0, AssignedOnce, false, false},
        {"a variable whose rank varies", 1, ScalarShape, false, false, true, 0, AssignedOnce, false, false},
        {"an indexed assignment", 3, ScalarShape, false, false, false, 0, AssignedOnce, false, false},
        {"pass 1, assigned again", 1, ScalarShape, false, false, false, 1, AssignedAgain, false, true},
        {"pass 1, assigned once", 1, ScalarShape, false, false, false, 1, AssignedOnce, true, false},
        {"pass 0, assigned again", 1, ScalarShape, false, false, false, 0, AssignedAgain, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(compile_and_give(ws, TypeInt, ScalarShape));
        const int a = variable_named("A");
        VarShape[a] = c.var_shape;
        VSINASM[a] = c.assigned;
        ShapeVaryingVars.clear();
        if (c.varying)
            ShapeVaryingVars.push_back(a);
        PropagationPass = c.pass;
        const int x = var_at(c.line, "X");
        const int s = c.node_length ? shape_row(1, node_reference(5), {}) : OpenVectorShape;
        NodeShape[x] = s;
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        SHAPEWALK(c.exempt ? std::vector<int>{a} : std::vector<int>{0}, {x});
        PropagationPass = 0;
        ShapeVaryingVars.clear();
        EXPECT_EQ(NodeShape[line_root(c.line)], s);
        EXPECT_EQ(VarShape[a], c.var_shape);
        if (c.changes)
            EXPECT_EQ(rec.pushes, std::vector<RecordedPush>{change("A", s, line_root(c.line))});
        else
            EXPECT_TRUE(rec.pushes.empty());
        if (c.recorded) {
            EXPECT_EQ(ChangedShapeVars, std::vector<int>{a});
            EXPECT_EQ(ReanalyseFnList, std::vector<int>{VarDefFn[a]});
        } else {
            EXPECT_TRUE(ChangedShapeVars.empty());
            EXPECT_TRUE(ReanalyseFnList.empty());
        }
    }
}

TEST(ShapeWalk, ChangedVariablesGoToTheFrontOfTheList)
{
    ASSERT_TRUE(compile_and_give({{"MAIN", {"MAIN X", "A<-X", "B<-X"}}}, TypeInt, ScalarShape));
    PropagationPass = 1;
    VSINASM[variable_named("A")] = VSINASM[variable_named("B")] = AssignedAgain;
    const int x1 = var_at(1, "X");
    const int x2 = var_at(2, "X");
    NodeShape[x1] = NodeShape[x2] = OpenVectorShape;
    SHAPEWALK({0}, {x1, x2});
    PropagationPass = 0;
    EXPECT_EQ(ChangedShapeVars, (std::vector<int>{variable_named("B"), variable_named("A")}));
    EXPECT_EQ(ReanalyseFnList.size(), 2u);
}

const Workspace CallWorkspace = {
    {"MAIN", {"MAIN X", "Z<-SUB X", "W<-X DUO Z", "NORES X", "B<-X", "A<-B+X"}},
    {"SUB", {"R<-SUB Y", "R<-Y"}},
    {"DUO", {"R<-L DUO Y", "R<-Y"}},
    {"NORES", {"NORES Y", "[]<-Y"}},
};

// Gives function f's parameters the rank letters and types of scalar
// parameters, as a propagation for scalar arguments would.
void scalar_parameters(int f, char right_letter, char left_letter)
{
    FnParmRankLetters[f][0] = right_letter;
    FnParmRankLetters[f][1] = left_letter;
    FnParmTypes[f][0] = FnParmTypes[f][1] = TypeInt;
    FnTreewalkFlag.set(f, false);
}

TEST(ShapeWalk, AMonadicCallPropagatesAChangedArgumentIntoTheCallee)
{
    const struct {
        const char* what;
        char letter;
        bool examined;  // the call-consistency check is examining SUB
        int parameter;  // the parameter's shape after
        bool propagated;
    } cases[] = {
        {"a scalar parameter given a vector", 'S', false, OpenVectorShape, true},
        {"the function under examination", 'S', true, OpenVectorShape, false},
        {"no rank letter, no check", ' ', false, ScalarShape, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(compile_and_give(CallWorkspace, TypeInt, ScalarShape));
        const int f = function_named("SUB");
        scalar_parameters(f, c.letter, ' ');
        ChkcallsResult = c.examined ? f : 0;
        CallRightShape = CallRightType = {};
        Propagation.PropagationFnName = "MAIN    ";  // the caller's propagation
        const int x = var_at(1, "X");
        NodeShape[x] = OpenVectorShape;
        auto [status, out] = run_captured([&] { SHAPEWALK({0}, {x}); });
        ChkcallsResult = 0;
        ASSERT_EQ(status, -1) << out;
        EXPECT_EQ(NodeShape[FnRightParam[f]], c.parameter);
        // The renewed propagation gives the parameter variable its shape.
        EXPECT_EQ(VarShape[variable_named("Y")], c.propagated ? OpenVectorShape : ScalarShape);
        EXPECT_EQ(CallRightShape, c.propagated ? std::vector<int>{OpenVectorShape} : std::vector<int>{});
        EXPECT_EQ(CallRightType, c.propagated ? std::vector<int>{TypeInt} : std::vector<int>{});
        EXPECT_EQ(Propagation.PropagationFnName, "MAIN    ");
        // The renewed propagation walks SUB (R<-Y): its result, and with it
        // the call, takes the parameter's vector.
        EXPECT_EQ(NodeShape[app_at(1, f, true)], c.propagated ? OpenVectorShape : ScalarShape);
    }
}

TEST(ShapeWalk, ACallTakesTheShapeOfItsResultNode)
{
    ASSERT_TRUE(compile_and_give(CallWorkspace, TypeInt, ScalarShape));
    const int f = function_named("SUB");
    NodeShape[FnResultNode[f]] = OpenVectorShape;
    const int x = var_at(1, "X");
    NodeShape[x] = OpenVectorShape;
    RecordingPushes rec;
    RequirementPushScope scope(rec);
    SHAPEWALK({0}, {x});
    EXPECT_EQ(NodeShape[app_at(1, f, true)], OpenVectorShape);
    EXPECT_EQ(rec.pushes, std::vector<RecordedPush>{change("Z", OpenVectorShape, line_root(1))});
}

TEST(ShapeWalk, ADyadicCallChecksItsLeftArgumentOnceTheRightWasChecked)
{
    // X DUO Z: the right parameter has a rank letter, the left one none.
    // A changed right argument checks both sides and propagates with both
    // parameters' shapes; a changed left argument alone checks nothing.
    const struct {
        const char* what;
        const char* changed;
        char left_letter;
        bool propagated;
    } cases[] = {
        {"the right argument changed", "Z", ' ', true},
        {"the left argument changed, no letter", "X", ' ', false},
        {"the left argument changed, a letter", "X", 'S', true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(compile_and_give(CallWorkspace, TypeInt, ScalarShape));
        const int f = function_named("DUO");
        scalar_parameters(f, 'S', c.left_letter);
        CallLeftShape = CallRightShape = {};
        const int arg = var_at(2, c.changed);
        NodeShape[arg] = OpenVectorShape;
        auto [status, out] = run_captured([&] { SHAPEWALK({0}, {arg}); });
        ASSERT_EQ(status, -1) << out;
        const bool right = std::string(c.changed) == "Z";
        const std::vector<int> left_shape{right ? ScalarShape : OpenVectorShape};
        const std::vector<int> right_shape{right ? OpenVectorShape : ScalarShape};
        EXPECT_EQ(CallLeftShape, c.propagated ? left_shape : std::vector<int>{});
        EXPECT_EQ(CallRightShape, c.propagated ? right_shape : std::vector<int>{});
        EXPECT_EQ(VarShape[variable_named("L")], c.propagated ? left_shape[0] : ScalarShape);
    }
}

TEST(ShapeWalk, ACallWithoutResultEndsOnlyItsOwnClimb)
{
    ASSERT_TRUE(compile_and_give(CallWorkspace, TypeInt, ScalarShape));
    const int first = var_at(3, "X");
    const int second = var_at(5, "X");
    NodeShape[first] = NodeShape[second] = OpenVectorShape;
    RecordingPushes rec;
    RequirementPushScope scope(rec);
    SHAPEWALK({0}, {first, second});
    EXPECT_EQ(NodeShape[app_at(5, Prim::Plus)], OpenVectorShape);
}

TEST(ShapeWalk, KeepsTheWalkContext)
{
    ASSERT_TRUE(compile_and_give({{"MAIN", {"MAIN X", "B<-X", "A<-B+X"}}}, TypeInt, ScalarShape));
    Tw = ShapeWalkContext{};
    Tw.TwResultNode = 1234;
    Tw.TwLeftShape = 77;
    Tw.ShapeWork = {2};
    const int x = var_at(2, "X");
    NodeShape[x] = OpenVectorShape;
    SHAPEWALK({0}, {x});
    EXPECT_EQ(Tw.TwResultNode, 1234);
    EXPECT_EQ(Tw.TwLeftShape, 77);
    EXPECT_EQ(Tw.ShapeWork, std::vector<double>{2});
    EXPECT_EQ(VarShape[variable_named("A")], OpenVectorShape);
}

TEST(ShapeWalk, ARequirementThatCannotHoldStops)
{
    // Iota of a variable that is a vector of two: the push to a scalar
    // contradicts it, names the variable and stops with row 46.
    ASSERT_TRUE(compile_and_give({{"MAIN", {"MAIN X", "V<-X", "A<-!V"}}}, TypeInt, PairShape));
    const int v = var_at(2, "V");
    auto [status, out] = run_captured([&] { SHAPEWALK({0}, {v}); });
    EXPECT_EQ(status, 99);
    EXPECT_NE(out.find(" variable V\n"), std::string::npos) << out;
    const std::string stop = framed(ErrorMessages(46));
    ASSERT_GE(out.size(), stop.size());
    EXPECT_EQ(out.substr(out.size() - stop.size()), stop);
}

TEST(ShapeWalk, AChainOfThousandsOfDependentAssignments)
{
    // A1<-X, A2<-A1, ...: each assignment changes the next variable's
    // rank, so the change nests through SHAPECHANGE and SHAPEWALK once per
    // line.
    constexpr int Lines = 3000;
    std::vector<std::string> lines{"MAIN X", "A1<-X"};
    for (int i = 2; i <= Lines; ++i)
        lines.push_back("A" + std::to_string(i) + "<-A" + std::to_string(i - 1));
    ASSERT_TRUE(compile_and_give({{"MAIN", lines}}, TypeInt, ScalarShape));
    const int x = var_at(1, "X");
    NodeShape[x] = OpenVectorShape;
    SHAPEWALK({0}, {x});
    EXPECT_EQ(VarShape[variable_named("A" + std::to_string(Lines))], OpenVectorShape);
    EXPECT_EQ(NodeShape[line_root(Lines)], OpenVectorShape);
    EXPECT_EQ(ShapeChangeNode, -1);
}

}  // namespace
