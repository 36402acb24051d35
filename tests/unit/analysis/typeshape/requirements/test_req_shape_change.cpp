// SHAPECHANGE: a variable's new shape carried to its uses, the calls of
// the function whose result it is, the expressions above them and the
// parameters of the functions they are passed to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/typeshape/callprep.h"
#include "analysis/typeshape/propagate.h"
#include "analysis/typeshape/shaperules/shaperules.h"
#include "analysis_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

constexpr int Untouched = 99;  // a call list entry that no one wrote

// MAIN assigns Y, copies it into W and passes it on in `call`; SUB is
// monadic, DUO dyadic.  Every variable and node starts as a vector of five
// integers, the parameters of DUO as given.
class ShapeChange : public testing::Test {
protected:
    int vec5 = -1, vec4 = -1, y_const = -1;
    int Y = -1, W = -1, Z = -1, sub = -1, duo = -1;
    int y_assignment = -1, w_assignment = -1, call = -1;

    void compile(const std::string& call_line)
    {
        auto [status, out] = compile_workspace({{"MAIN", {"Z<-MAIN X", "Y<-X", "W<-Y", call_line}},
                                                {"SUB", {"R<-SUB A", "R<-A"}},
                                                {"DUO", {"R<-L DUO A", "R<-L+A"}}},
                                               "MAIN I", {1, 1, 3});
        ASSERT_EQ(status, -1) << out;
        CurrentFnName = "MAIN    ";
        vec5 = shape_row(1, 5, {});
        vec4 = shape_row(1, 4, {});
        Y = variable_named("Y");
        W = variable_named("W");
        Z = variable_named("Z");
        sub = function_named("SUB");
        duo = function_named("DUO");
        for (int v : {Y, W, Z})
            set_variable(v, TypeInt, vec5);
        for (int v = FirstProgramVar; v <= LSTVX; ++v)
            if (VarDefFn[v] >= 0 && (VarDefFn[v] == sub || VarDefFn[v] == duo))
                set_variable(v, TypeInt, vec5);
        y_assignment = LineRoot[nodes_of(Y)[0]];
        w_assignment = LineRoot[nodes_of(W)[0]];
        call = LineRoot[nodes_of(Y).back()];
        for (int n = FirstProgramNode; n <= NodeCount; ++n)
            if (NodeKind[n] == NodeKindCode::Apply)
                set_node(n, TypeInt, vec5);
        y_const = num_const({1, 2, 3, 4, 5});
        VarValue[Y] = y_const;
        for (int n : nodes_of(Y))
            NodeValue[n] = y_const;
        CallRightType = CallLeftType = CallRightShape = CallLeftShape = {Untouched};
        ChkcallsResult = 0;
        // As if in the middle of the main function's propagation.
        Propagation.PropagationFnName = "MAIN    ";
    }
    // The variable of a parameter node.
    static int var_of(int node) { return NodeLink[node]; }
};

TEST_F(ShapeChange, NothingForTheShapeTheVariableHas)
{
    compile("Z<-SUB Y");
    const int copy = shape_row(1, 5, {});  // the same shape in a row of its own
    for (int t : {vec5, copy}) {
        SHAPECHANGE(Y, t, y_assignment);
        EXPECT_EQ(VarShape[Y], vec5);
        EXPECT_EQ(VarValue[Y], y_const);
        EXPECT_EQ(NodeShape[y_assignment], vec5);
    }
}

TEST_F(ShapeChange, PredefinedVariablesKeepTheirShapes)
{
    compile("Z<-SUB Y");
    for (int v : {ElidedIndexVar, OpenScalarVar, QuadOutputVar, QuoteQuadOutputVar}) {
        const int before = VarShape[v];
        SHAPECHANGE(v, OpenMatrixShape, y_assignment);
        EXPECT_EQ(VarShape[v], before) << "variable " << v;
        EXPECT_EQ(NodeShape[y_assignment], vec5);
    }
}

TEST_F(ShapeChange, AVariableWithoutShapeTakesOne)
{
    compile("Z<-SUB Y");
    const std::vector<int> ys = nodes_of(Y);  // target, use in W<-Y, argument
    VarShape[Y] = NoShape;
    NodeShape[ys[2]] = NoShape;  // not walked yet: left alone
    SHAPECHANGE(Y, OpenVectorShape, y_assignment);
    EXPECT_EQ(VarShape[Y], OpenVectorShape);
    EXPECT_EQ(VarValue[Y], -1);
    EXPECT_EQ(NodeShape[y_assignment], OpenVectorShape);
    EXPECT_EQ(NodeShape[ys[1]], OpenVectorShape);
    EXPECT_EQ(NodeValue[ys[1]], -1);
    EXPECT_EQ(NodeShape[ys[2]], NoShape);
    EXPECT_EQ(NodeValue[ys[2]], y_const);
    EXPECT_EQ(ShapeChangeNode, -1);
}

// The re-walk runs unless only open lengths change: a rank change always
// runs it (the vector of open length becoming a matrix too), and so does a
// matrix whose lengths become known.
TEST_F(ShapeChange, ReWalksUnlessOnlyOpenLengthsChange)
{
    const struct {
        const char* name;
        int from;                  // Y's shape before; -1 for vec5
        std::vector<double> to;    // Y's new shape: rank, first, further lengths
        int to_marker;             // ShapeMoreLengths of the new shape when `to` has none
        bool rewalks;
    } cases[] = {
        {"vector_lengths", -1, {1, 4}, NoLength, true},
        {"open_vector_to_open_matrix", OpenVectorShape, {2, OpenLength}, OpenLength, true},
        {"open_matrix_to_known_matrix", OpenMatrixShape, {2, 3, 4}, 0, true},
        // The first length only the run knows, as before.
        {"open_matrix_to_node_length", OpenMatrixShape, {2, -40}, OpenLength, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        compile("Z<-SUB Y");
        const int from = c.from < 0 ? vec5 : c.from;
        for (int v : {Y, W})
            set_variable(v, TypeInt, from);
        set_node(y_assignment, TypeInt, from);
        set_node(w_assignment, TypeInt, from);
        const int to = c.to.size() > 2 ? shape_row(c.to[0], c.to[1], {c.to.begin() + 2, c.to.end()})
                                       : shape_row_marked(c.to[0], c.to[1], c.to_marker);
        Tw.TwResultNode = 1234;
        SHAPECHANGE(Y, to, y_assignment);
        EXPECT_EQ(VarShape[Y], to);
        for (int n : nodes_of(Y))
            EXPECT_EQ(NodeShape[n], to) << "node " << n;
        EXPECT_EQ(NodeShape[w_assignment], c.rewalks ? to : from);
        EXPECT_EQ(VarShape[W], c.rewalks ? to : from);
        EXPECT_EQ(Tw.TwResultNode, 1234) << "the walk context is in force again";
        EXPECT_EQ(ShapeChangeNode, -1);
    }
}

// The calls of a function whose result variable changes follow it; in the
// second constant propagation pass the variable that holds the call's
// result does too (a mark of 0 names none).
TEST_F(ShapeChange, CallsFollowTheirResultVariable)
{
    for (int pass : {0, 1}) {
        SCOPED_TRACE(pass);
        compile("Z<-SUB Y");
        PropagationPass = pass;
        const int result = FnResultNode[sub];
        const int assignment = LineRoot[nodes_of(var_of(result))[1]];  // R<-A
        OpMark[NodeLink[call]] = W;
        const int elided = VarShape[ElidedIndexVar];
        SHAPECHANGE(var_of(result), OpenMatrixShape, assignment);
        EXPECT_EQ(NodeShape[call], OpenMatrixShape);
        EXPECT_EQ(VarShape[Z], OpenMatrixShape) << "re-walked up to the assignment";
        EXPECT_EQ(VarShape[W], pass == 1 ? OpenMatrixShape : vec5);

        compile("Z<-SUB Y");
        PropagationPass = pass;
        OpMark[NodeLink[call]] = 0;
        SHAPECHANGE(var_of(FnResultNode[sub]), OpenMatrixShape, LineRoot[nodes_of(var_of(FnResultNode[sub]))[1]]);
        EXPECT_EQ(VarShape[ElidedIndexVar], elided);
    }
}

// A use passed to a defined function: the parameter check, the call lists
// and a renewed propagation, in both passes.
struct CallCase {
    const char* name;
    const char* call_line;
    int new_shape;      // Y's new shape: -1 for vec4
    bool joined;        // the parameter check joined the parameter's shape
    bool propagates;    // the callee is propagated into again
    std::vector<int> right_type, right_shape, left_type, left_shape;  // the call lists
    int checked = -1;   // the function the call-consistency check examines
};

constexpr int Open = OpenVectorShape;
constexpr int U = Untouched;

TEST_F(ShapeChange, PropagatesIntoTheCalledFunctions)
{
    const CallCase cases[] = {
        {"monadic", "Z<-SUB Y", -1, true, true, {TypeInt}, {Open}, {U}, {U}},
        // The left parameter of DUO is a boolean scalar, the right one an
        // integer vector of five.
        {"dyadic_right", "Z<-1 DUO Y", -1, true, true, {TypeInt}, {Open}, {TypeBool}, {ScalarShape}},
        {"dyadic_left", "Z<-Y DUO 1", -1, true, true, {TypeBool}, {ScalarShape}, {TypeInt}, {Open}},
        // A scalar for the vector parameter of five elements opens its
        // length, as a vector of another length does.
        {"scalar_for_a_vector", "Z<-SUB Y", ScalarShape, true, true, {TypeInt}, {Open}, {U}, {U}},
        // The function under the call-consistency check is not propagated
        // into in the middle of its own analysis.
        {"function_under_check", "Z<-SUB Y", -1, true, false, {TypeInt}, {Open}, {U}, {U}, 1},
    };
    for (int pass : {0, 1})
        for (const CallCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " pass " + std::to_string(pass));
            compile(c.call_line);
            PropagationPass = pass;
            const std::string line = c.call_line;
            const bool dyadic = line.find("DUO") != std::string::npos;
            const int f = dyadic ? duo : sub;
            const bool y_left = line.find("Y DUO") != std::string::npos;
            if (dyadic) {
                const int scalar_side = y_left ? FnRightParam[duo] : FnLeftParam[duo];
                set_variable(var_of(scalar_side), TypeBool, ScalarShape);
            }
            if (c.checked >= 0)
                ChkcallsResult = sub;
            const int parameter = y_left ? FnLeftParam[f] : FnRightParam[f];
            const int result_var = var_of(FnResultNode[f]);
            const int t = c.new_shape < 0 ? vec4 : c.new_shape;

            SHAPECHANGE(Y, t, y_assignment);

            EXPECT_EQ(CallRightType, c.right_type);
            EXPECT_EQ(CallRightShape, c.right_shape);
            EXPECT_EQ(CallLeftType, c.left_type);
            EXPECT_EQ(CallLeftShape, c.left_shape);
            // The check joined the parameter node's shape; the propagation
            // gave the parameter variable its shape, and its walk of the
            // callee gave the result the parameter's shape (R<-A, R<-L+A).
            EXPECT_EQ(NodeShape[parameter], c.joined ? Open : vec5);
            EXPECT_EQ(VarShape[var_of(parameter)], c.propagates ? Open : vec5);
            EXPECT_EQ(VarShape[result_var], c.propagates ? Open : vec5);
            EXPECT_EQ(FnParmRankLetters[f][y_left ? 1 : 0], c.propagates ? 'V' : ' ');
            EXPECT_EQ(Propagation.PropagationFnName, "MAIN    ");
            // Only the first pass drops the known constants.
            EXPECT_EQ(VarValue[Y], pass == 0 ? -1 : y_const);
            EXPECT_EQ(NodeValue[nodes_of(Y).back()], pass == 0 ? -1 : y_const);
        }
}

// A stop inside the change (the parameter check's) unwinds through the
// activation: the change node and the walk context are the caller's again.
TEST_F(ShapeChange, AStopLeavesTheCallersState)
{
    compile("Z<-SUB Y");
    set_variable(var_of(FnRightParam[sub]), TypeInt, OpenMatrixShape);
    ShapeChangeNode = 55;
    Tw.TwResultNode = 1234;
    auto [status, out] = run_captured([&] { SHAPECHANGE(Y, vec4, y_assignment); });
    EXPECT_EQ(status, ExitCompile);
    EXPECT_NE(out.find(framed("Function SUB     's PARAMETER CHANGES RANK.")), std::string::npos) << out;
    EXPECT_EQ(ShapeChangeNode, 55);
    EXPECT_EQ(Tw.TwResultNode, 1234);
}

// The line at which the outermost change began is the one its reports
// name as the origin; a nested change keeps it.
TEST_F(ShapeChange, ReportsNameTheLineWhereTheChangeBegan)
{
    for (int in_progress : {-1, 3}) {
        SCOPED_TRACE(in_progress);
        compile("Z<-SUB Y");
        // A scalar parameter widened to a vector: the join warns.
        set_variable(var_of(FnRightParam[sub]), TypeInt, ScalarShape);
        ReportWalkedLine = 7;
        ReportChangeLine = in_progress;
        auto [status, out] = run_captured([&] { SHAPECHANGE(Y, vec4, y_assignment); });
        EXPECT_EQ(status, -1) << out;
        const int origin = in_progress < 0 ? 7 : in_progress;
        EXPECT_NE(out.find("a var. type-shape change in line " + std::to_string(origin) + ")\n"), std::string::npos)
            << out;
        EXPECT_EQ(ReportChangeLine, in_progress);
    }
}

// A change that runs through some thousands of dependent assignments
// A1<-X, A2<-A1, ... nests one activation per assignment.
TEST(ShapeChangeChain, RunsThroughThousandsOfAssignments)
{
    const int n = 4000;
    std::vector<std::string> lines{"Z<-MAIN X", "A1<-X"};
    for (int i = 2; i <= n; ++i)
        lines.push_back("A" + std::to_string(i) + "<-A" + std::to_string(i - 1));
    lines.push_back("Z<-A" + std::to_string(n));
    auto [status, out] = compile_workspace({{"MAIN", lines}}, "MAIN I", {1, 1, 3});
    ASSERT_EQ(status, -1) << out;
    for (int v = FirstProgramVar; v <= LSTVX; ++v)
        set_variable(v, TypeInt, OpenVectorShape);
    for (int node = FirstProgramNode; node <= NodeCount; ++node)
        if (NodeKind[node] == NodeKindCode::Apply)
            set_node(node, TypeInt, OpenVectorShape);
    const int a1 = variable_named("A1");
    SHAPECHANGE(a1, OpenMatrixShape, LineRoot[nodes_of(a1)[0]]);
    for (int i = 1; i <= n; ++i)
        ASSERT_EQ(VarShape[variable_named("A" + std::to_string(i))], OpenMatrixShape) << i;
    EXPECT_EQ(VarShape[variable_named("Z")], OpenMatrixShape);
    EXPECT_EQ(ShapeChangeNode, -1);
}

}  // namespace
