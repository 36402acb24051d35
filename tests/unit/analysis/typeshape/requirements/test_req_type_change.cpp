// The type change propagation on parsed workspaces: the nodes that follow a
// variable's new type, the requirement conflicts, the parameter types of
// the functions the changed nodes are passed to, and the two passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/callprep.h"
#include "analysis_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

constexpr int Unset = 77;  // a call-list value that no change writes

// Compiles the workspace and gives every program node a scalar shape and
// integer type, as a walk would have left them.
void compile_typed(const Workspace& ws, const std::string& lparm = "MAIN I", const std::vector<int>& rparm = {1, 0})
{
    auto [status, out] = compile_workspace(ws, lparm, rparm);
    ASSERT_EQ(status, -1) << out;
    for (int n = FirstProgramNode; n <= NodeCount; ++n)
        if (NodeKind[n] != NodeKindCode::StrConst)
            set_node(n, TypeInt, ScalarShape);
    for (int v = FirstProgramVar; v <= LSTVX; ++v)
        VarType[v] = TypeInt;
    CurrentFnName = "MAIN    ";
    CallRightType = CallLeftType = CallRightShape = CallLeftShape = {Unset};
}

std::string report(const char* var, int line = 0, int change_line = 0)
{
    return std::string(" *** In fn MAIN\n at line ") + std::to_string(line) + "\n variable " + var +
           "\n (excluding comments, * or in\nanother line but due to a var. type-shape change in line " +
           std::to_string(change_line) + ")\n";
}

const std::string Rename = framed("Please give different usages of that variable different names.");

class TypeChange : public testing::Test {
protected:
    void TearDown() override
    {
        PropagationPass = 0;
        ReportWalkedLine = 0;
        ReportChangeLine = -1;
    }
};

// A = X + 1 is used twice below; nothing is passed to a function.
const Workspace Uses = {{"MAIN", {"Z<-MAIN X", "A<-X", "B<-A+1", "Z<-A"}}};

TEST_F(TypeChange, WithoutVariablesOnlyTheNodeChanges)
{
    compile_typed(Uses);
    const int a = variable_named("A");
    const int target = nodes_of(a).at(0);
    auto [status, out] = run_captured([&] { TYPECHANGE({}, TypeReal, target); });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(NodeType[target], TypeReal);
    EXPECT_EQ(VarType[a], TypeInt);
    for (int n : nodes_of(a))
        EXPECT_EQ(NodeType[n], n == target ? TypeReal : TypeInt) << n;
}

TEST_F(TypeChange, NothingToFollowWhenTheUsesHaveTheTypeAlready)
{
    for (int pass : {0, 1}) {
        SCOPED_TRACE(pass);
        compile_typed(Uses);
        PropagationPass = pass;
        const int a = variable_named("A");
        const std::vector<int> of_a = nodes_of(a);
        VarValue[a] = TrueConst;
        // Uses of the type already, and a use without a shape, which no
        // walk has reached.
        NodeType[of_a[1]] = TypeReal;
        set_node(of_a[2], TypeInt, NoShape);
        auto [status, out] = run_captured([&] { TYPECHANGE({a}, TypeReal, of_a[0]); });
        EXPECT_EQ(status, -1);
        EXPECT_EQ(out, "");
        EXPECT_EQ(VarType[a], TypeReal);
        EXPECT_EQ(VarValue[a], pass == 0 ? -1 : TrueConst);
        EXPECT_EQ(NodeType[of_a[0]], TypeReal);
        EXPECT_EQ(NodeType[of_a[2]], TypeInt);
    }
}

TEST_F(TypeChange, RequirementConflicts)
{
    const struct {
        const char* what;
        bool in_bool, in_int;
        int type;
        std::string out;  // empty: accepted
    } cases[] = {
        {"integer for a node required boolean", true, false, TypeInt,
         report("A") + " \nrequired to be both boolean and interger/real numbers ***\n" + Rename},
        {"real for a node required boolean", true, false, TypeReal,
         report("A") + " \nrequired to be both boolean and interger/real numbers ***\n" + Rename},
        {"real for a node required integer", false, true, TypeReal,
         report("A") + " \nrequired to be both integer and char./real numbers ***\n" + Rename},
        {"general for a node required integer", false, true, TypeGeneral,
         report("A") + " \nrequired to be both integer and char./real numbers ***\n" + Rename},
        {"boolean is never refused", true, true, TypeBool, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        compile_typed(Uses);
        const int a = variable_named("A");
        const std::vector<int> of_a = nodes_of(a);
        const int use = of_a[1];  // A in B<-A+1
        NodeType[use] = c.type == TypeBool ? TypeInt : TypeBool;
        if (c.in_bool)
            BoolReqList = {use};
        if (c.in_int)
            IntReqList = {use};
        // The conflict is found before any node but the first has changed.
        auto [status, out] = run_captured([&] { TYPECHANGE({a}, c.type, of_a[0]); });
        if (c.out.empty()) {
            EXPECT_EQ(status, -1) << out;
            EXPECT_EQ(NodeType[use], c.type);
            continue;
        }
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(NodeType[use], TypeBool);
        EXPECT_EQ(VarType[a], c.type);
    }
}

// VARERR's line 5 names the line at which the outermost change began; the
// change gives the line back when it ends, also by a stop.
TEST_F(TypeChange, ReportsTheLineAtWhichTheChangeBegan)
{
    const struct {
        int walked, change_before;
        std::string out;
    } cases[] = {
        {4, -1, report("A", 4, 4)},
        {4, 2, report("A", 4, 2)},
    };
    for (const auto& c : cases) {
        compile_typed(Uses);
        const int a = variable_named("A");
        const std::vector<int> of_a = nodes_of(a);
        BoolReqList = {of_a[1]};
        NodeType[of_a[1]] = TypeBool;
        ReportWalkedLine = c.walked;
        ReportChangeLine = c.change_before;
        auto [status, out] = run_captured([&] { TYPECHANGE({a}, TypeReal, of_a[0]); });
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, c.out + " \nrequired to be both boolean and interger/real numbers ***\n" + Rename);
        EXPECT_EQ(ReportChangeLine, c.change_before);
    }
}

TEST_F(TypeChange, UsesFollowAndTheLinesAboveAreRewalked)
{
    for (int pass : {0, 1}) {
        SCOPED_TRACE(pass);
        compile_typed(Uses);
        PropagationPass = pass;
        const int a = variable_named("A"), b = variable_named("B"), z = variable_named("Z");
        const std::vector<int> of_a = nodes_of(a);
        for (int n : of_a)
            NodeValue[n] = TrueConst;
        auto [status, out] = run_captured([&] { TYPECHANGE({a}, TypeReal, of_a[0]); });
        ASSERT_EQ(status, -1) << out;
        for (int n : of_a)
            EXPECT_EQ(NodeType[n], TypeReal) << n;
        // The first node of the change keeps its constant; the uses that
        // followed lose theirs in the first pass.
        EXPECT_EQ(NodeValue[of_a[0]], TrueConst);
        EXPECT_EQ(NodeValue[of_a[1]], pass == 0 ? -1 : TrueConst);
        EXPECT_EQ(NodeValue[of_a[2]], pass == 0 ? -1 : TrueConst);
        // A+1 is real, and so are B and Z that receive A's values.
        EXPECT_EQ(NodeType[applications_of(Prim::Plus).at(0)], TypeReal);
        EXPECT_EQ(VarType[b], TypeReal);
        EXPECT_EQ(VarType[z], TypeReal);
    }
}

// The calls of a function whose result variable changes type follow it.
TEST_F(TypeChange, CallsOfAFunctionWhoseResultChanges)
{
    compile_typed({{"MAIN", {"Z<-MAIN X", "Y<-F X", "Z<-Y"}}, {"F", {"R<-F W", "R<-W"}}});
    const int r = variable_named("R"), y = variable_named("Y");
    const int f = function_named("F");
    const int call = applications_of(f, true).at(0);
    auto [status, out] = run_captured([&] { TYPECHANGE({r}, TypeReal, nodes_of(r).at(1)); });
    ASSERT_EQ(status, -1) << out;
    EXPECT_EQ(NodeType[call], TypeReal);
    EXPECT_EQ(VarType[y], TypeReal);
}

// A use passed to a defined function widens the callee's parameter type
// and describes the callee's parameters in the call lists; the callee is
// not propagated here.
TEST_F(TypeChange, AcrossACall)
{
    const struct {
        const char* what;
        Workspace ws;
        std::array<int, 2> parm_types;  // FnParmTypes of G before: right, left
        std::array<int, 2> joined;      // and after
        std::vector<int> right_type, left_type, right_shape, left_shape;
    } cases[] = {
        {"right argument of a monadic function",
         {{"MAIN", {"Z<-MAIN X", "A<-X", "Z<-G A"}}, {"G", {"R<-G W", "R<-W"}}},
         {1, -1},
         {2, -1},
         {2},
         {Unset},
         {OpenVectorShape},
         {Unset}},
        {"right argument of a monadic function whose parameter has no type yet",
         {{"MAIN", {"Z<-MAIN X", "A<-X", "Z<-G A"}}, {"G", {"R<-G W", "R<-W"}}},
         {-1, -1},
         {2, -1},
         {2},
         {Unset},
         {OpenVectorShape},
         {Unset}},
        {"left argument of a dyadic function",
         {{"MAIN", {"Z<-MAIN X", "A<-X", "Z<-A G X"}}, {"G", {"R<-L G W", "R<-L+W"}}},
         {1, 0},
         {1, 2},
         {1},
         {2},
         {OpenVectorShape},
         {ScalarShape}},
        {"right argument of a dyadic function",
         {{"MAIN", {"Z<-MAIN X", "A<-X", "Z<-X G A"}}, {"G", {"R<-L G W", "R<-L+W"}}},
         {0, 1},
         {2, 1},
         {2},
         {1},
         {OpenVectorShape},
         {ScalarShape}},
    };
    for (const auto& c : cases) {
        for (int pass : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + ", pass " + std::to_string(pass));
            compile_typed(c.ws);
            PropagationPass = pass;
            const int a = variable_named("A");
            const int g = function_named("G");
            FnParmTypes[g][0] = c.parm_types[0];
            FnParmTypes[g][1] = c.parm_types[1];
            FnTreewalkFlag.set(g, true);  // the left parameter is widened here alone
            NodeShape[FnRightParam[g]] = OpenVectorShape;
            const int use = nodes_of(a).at(1);
            NodeValue[use] = TrueConst;
            auto [status, out] = run_captured([&] { TYPECHANGE({a}, TypeReal, nodes_of(a).at(0)); });
            ASSERT_EQ(status, -1) << out;
            EXPECT_EQ(NodeType[use], TypeReal);
            EXPECT_EQ(NodeValue[use], pass == 0 ? -1 : TrueConst);
            EXPECT_EQ(FnParmTypes[g][0], c.joined[0]);
            EXPECT_EQ(FnParmTypes[g][1], c.joined[1]);
            EXPECT_EQ(CallRightType, c.right_type);
            EXPECT_EQ(CallLeftType, c.left_type);
            EXPECT_EQ(CallRightShape, c.right_shape);
            EXPECT_EQ(CallLeftShape, c.left_shape);
        }
    }
}

// Each assignment in the chain passes the change on to the next variable:
// thousands of nested changes must not exhaust the stack.
TEST_F(TypeChange, ThroughAChainOfThousandsOfAssignments)
{
    constexpr int Length = 3000;
    std::vector<std::string> lines = {"Z<-MAIN X", "A1<-X"};
    for (int i = 2; i <= Length; ++i)
        lines.push_back("A" + std::to_string(i) + "<-A" + std::to_string(i - 1));
    lines.push_back("Z<-A" + std::to_string(Length));
    compile_typed({{"MAIN", lines}});
    const int first = variable_named("A1");
    auto [status, out] = run_captured([&] { TYPECHANGE({first}, TypeReal, nodes_of(first).at(0)); });
    ASSERT_EQ(status, -1) << out.substr(0, 400);
    EXPECT_EQ(VarType[variable_named("A" + std::to_string(Length))], TypeReal);
    EXPECT_EQ(VarType[variable_named("Z")], TypeReal);
}

}  // namespace
