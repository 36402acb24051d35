// The type requirement back-push on a parsed workspace: what passes a
// requirement down, what retypes a variable, and the four stops.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/shaperules/shaperules.h"
#include "analysis_fixture.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"

using namespace kav;
using namespace kavtest;

namespace {

// P and Q are real scalars; X the integer parameter; S receives a sum.
const Workspace Program = {
    {"MAIN",
     {"Z<-MAIN X", "S<-X+1", "P<-2.5", "Q<-P", "T<-2^.P", "U<-P,Q", "V<-!X", "W<-!1", "M<-P[1]", "N<-(P+Q)[1]",
      "Y<-SUB P", "C<-'AB'", "Z<-S/V"}},
    {"SUB", {"R<-SUB A", "R<-A+P"}},
};

// The nodes a case pushes onto, found in the parsed program.
struct Nodes {
    // These are variable numbers, which index VarType; the members below are node numbers, which
    // index NodeType. Both are plain ints, so the compiler won't catch a mix-up.
    int x, s, p, q;  // variables
    int x_use;       // X in S<-X+1
    int s_use;       // S in Z<-S/V
    int p_use;       // P in Q<-P
    int sum;         // X+1
    int real_sum;    // P+Q, indexed
    int take, catenate, iota_x, iota_1, index_p, index_sum, call, assign_q;
    int const_real;  // 2.5
    int const_one;   // 1 in X+1
    int chars;       // 'AB'
};

// Compiles Program and gathers the nodes the cases need. It returns a value, so gtest's ASSERT
// macros can't be used in it; the checks are EXPECTs, and at() throws if the parse yields fewer
// nodes than expected.
Nodes seeded_program()
{
    auto [status, out] = compile_workspace(Program, "MAIN I", {1, 0});
    EXPECT_EQ(status, -1) << out;
    Nodes n{};
    CurrentFnName = "MAIN    ";  // the function under analysis
    n.x = variable_named("X"), n.s = variable_named("S"), n.p = variable_named("P"), n.q = variable_named("Q");
    set_variable(n.p, TypeReal, ScalarShape);
    set_variable(n.q, TypeReal, ScalarShape);
    // For S and P, index 0 is the target of the assignment and index 1 the first use after it.
    n.x_use = nodes_of(n.x).at(1);
    n.s_use = nodes_of(n.s).at(1);
    n.p_use = nodes_of(n.p).at(1);
    const std::vector<int> sums = applications_of(Prim::Plus);
    // Applications come in program order: X+1 is first, P+Q second, and SUB's A+P would be third.
    // A new sum placed earlier in Program shifts these indexes.
    n.sum = sums.at(0);
    n.real_sum = sums.at(1);
    n.take = applications_of(Prim::Take).at(0);
    n.catenate = applications_of(Prim::Catenate).at(0);
    n.iota_x = applications_of(Prim::Iota).at(0);
    n.iota_1 = applications_of(Prim::Iota).at(1);
    n.index_p = applications_of(Prim::Index).at(0);
    n.index_sum = applications_of(Prim::Index).at(1);
    n.call = applications_of(function_named("SUB"), true).at(0);
    n.assign_q = statement_root(n.p_use);
    // No walk has run to derive result types, so the nodes whose values come from P and Q are made
    // real by hand, to agree with the two variables.
    for (int a : {n.real_sum, n.take, n.catenate, n.index_p, n.index_sum, n.call, n.assign_q})
        NodeType[a] = TypeReal;
    // The path goes from the root of P<-2.5 through its link to the right operand, which for an
    // assignment is the assigned value.
    n.const_real = OpRight[NodeLink[statement_root(nodes_of(n.p).at(0))]];
    n.const_one = OpRight[NodeLink[n.sum]];
    n.chars = OpRight[NodeLink[statement_root(nodes_of(variable_named("C")).at(0))]];
    EXPECT_EQ(NodeKind[n.chars], NodeKindCode::StrConst);
    // The iota_1 case depends on the operand being the constant 1, so the value is checked and not
    // only the position.
    EXPECT_EQ(NodeValue[OpRight[NodeLink[n.iota_1]]], TrueConst);
    return n;
}

// Both line numbers are 0 because the tests call the push directly and set no walked line.
std::string report(const char* var)
{
    return std::string(" *** In fn MAIN\n at line 0\n variable ") + var +
           "\n (excluding comments, * or in\nanother line but due to a var. type-shape change in line 0)\n";
}

// Expected once, ahead of any variable report, when the push starts at an operator, call or
// assignment; the pushes that start at a variable or a constant don't expect it.
const std::string Use = "Use _. to get integer value or rename.\n";
const std::string Rename = framed("Please give different usages of a var. difference names.");

struct Case {
    const char* what;
    // A function, since node numbers exist only once the program is compiled; it may also prepare
    // the node's type first. The expected output is a function for the same reason: one message
    // contains a node number.
    std::function<int(const Nodes&)> node;
    int type;
    std::function<std::string(const Nodes&)> out;
    int status;             // 99 for a stop
    std::vector<int> p_q;   // VarType of P and Q afterwards
    // Set only where the new type is below the old one: real to integer (2 to 1) gives 1, real to
    // character (2 to 3) gives 0.
    int lowered;            // VarTypeLowered afterwards
};

TEST(TypePush, Table)
{
    const Case cases[] = {
        {"a boolean use required to be integer",
         [](const Nodes& n) {
             // Runs while TBACKPUSH's arguments are evaluated, so the node is already boolean when
             // the push sees it. Type 0 satisfies a requirement of 1, hence no message and no
             // change.
             NodeType[n.x_use] = TypeBool;
             return n.x_use;
         },
         1,
         [](const Nodes&) { return std::string(); }, -1, {2, 2}, 0},
        {"a real sum required to be integer passes nothing on", [](const Nodes& n) { return n.real_sum; }, 1,
         [](const Nodes&) { return Use; }, -1, {2, 2}, 0},
        {"take passes to its right operand only", [](const Nodes& n) { return n.take; }, 0,
         [](const Nodes&) { return Use + report("P"); }, -1, {0, 2}, 1},
        {"catenate passes to both operands, left first", [](const Nodes& n) { return n.catenate; }, 1,
         [](const Nodes&) { return Use + report("P") + report("Q"); }, -1, {1, 1}, 1},
        {"an assignment passes to its value", [](const Nodes& n) { return n.assign_q; }, 1,
         [](const Nodes&) { return Use + report("P"); }, -1, {1, 2}, 1},
        {"a defined function's call passes nothing on", [](const Nodes& n) { return n.call; }, 1,
         [](const Nodes&) { return Use; }, -1, {2, 2}, 0},
        {"iota of the constant 1 may be boolean", [](const Nodes& n) { return n.iota_1; }, 0,
         [](const Nodes&) { return Use; }, -1, {2, 2}, 0},
        {"iota of a variable cannot be boolean", [](const Nodes& n) { return n.iota_x; }, 0,
         [](const Nodes& n) {
             // Iota of X can run past 1, which no boolean holds, whereas iota of the constant 1
             // has a single element that fits.
             return Use + framed("Node " + std::to_string(n.iota_x) + " required to be both boolean and integer/real");
         },
         99, {2, 2}, 0},
        {"indexing a real variable", [](const Nodes& n) { return n.index_p; }, 1,
         [](const Nodes&) { return Use + report("P") + " \nrequired to be both integer and floating point. ***\n" + Rename; },
         99, {2, 2}, 0},
        {"indexing an expression stops the requirement", [](const Nodes& n) { return n.index_sum; }, 1,
         [](const Nodes&) { return Use; }, -1, {2, 2}, 0},
        {"a character constant required to be character", [](const Nodes& n) { return n.chars; }, 3,
         [](const Nodes&) { return std::string(); }, -1, {2, 2}, 0},
        {"a character constant required to be boolean", [](const Nodes& n) { return n.chars; }, 0,
         [](const Nodes&) { return framed(ErrorMessages(45)); }, 99, {2, 2}, 0},
        {"a real constant required to be integer", [](const Nodes& n) { return n.const_real; }, 1,
         [](const Nodes&) { return framed(ErrorMessages(45)); }, 99, {2, 2}, 0},
        {"a boolean constant required to be character", [](const Nodes& n) { return n.const_one; }, 3,
         [](const Nodes&) { return framed(ErrorMessages(45)); }, 99, {2, 2}, 0},
        {"a variable required to be character", [](const Nodes& n) { return n.p_use; }, 3,
         [](const Nodes&) { return report("P"); }, -1, {3, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Compiled anew for each case, because a push changes global types: the {0, 2} left by the
        // take case would spoil the {2, 2} from which catenate starts.
        const Nodes n = seeded_program();
        // Cleared by hand, so that a 1 afterwards can only come from this case's push.
        Tw.TwTypeChanged = 0;
        // The result is 1 for a push that changed nothing as well as for one that retyped
        // variables, so it doesn't tell whether anything happened.
        auto [status, out] = run_captured([&] { EXPECT_EQ(TBACKPUSH(c.node(n), c.type), 1); });
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out, c.out(n));
        // The stops all expect {2, 2}: in the indexing case P is named in the report, yet the stop
        // comes before its type is changed.
        EXPECT_EQ((std::vector<int>{VarType[n.p], VarType[n.q]}), c.p_q);
        EXPECT_EQ(VarTypeLowered, c.lowered);
        // Every node of a retyped variable follows it.
        for (int v : {n.p, n.q})
            for (int use : nodes_of(v))
                EXPECT_EQ(NodeType[use], VarType[v]) << use;
        // TwTypeChanged reports a change in either direction, unlike VarTypeLowered: P going from
        // 2 to 3 sets the first and leaves the second at 0.
        const bool retyped = c.p_q != std::vector<int>{2, 2};
        EXPECT_EQ(Tw.TwTypeChanged, retyped ? 1 : 0);
    }
}

// P is neither parameter nor result of SUB, so its use there belongs to the same variable as in
// MAIN, and a push at one use in MAIN has to reach it too.
TEST(TypePush, RetypesEveryNodeOfTheVariableInEveryFunction)
{
    const Nodes n = seeded_program();
    const std::vector<int> of_p = nodes_of(n.p);
    ASSERT_GE(of_p.size(), 8u);  // MAIN's uses, SUB's use, SUB's link node
    auto [status, out] = run_captured([&] { TBACKPUSH(n.p_use, TypeInt); });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out, report("P"));
    EXPECT_EQ(VarType[n.p], TypeInt);
    for (int use : of_p)
        EXPECT_EQ(NodeType[use], TypeInt) << use;
    EXPECT_EQ(VarTypeLowered, 1);
    // Q<-P receives P's value, but a requirement travels down to operands and not on to the
    // variables assigned from them, so Q stays real.
    EXPECT_EQ(VarType[n.q], TypeReal);
}

// A variable assigned a sum cannot be boolean, even where its node already
// is: the test comes before the node's own type is looked at.
TEST(TypePush, AVariableAssignedASumIsNeverBoolean)
{
    const Nodes n = seeded_program();
    // Puts S in AssignedVarList, as the sum X+1 is assigned to it directly. The refusal below
    // rests on this entry.
    ADD1LIST(n.sum);
    ASSERT_EQ(AssignedVarList, std::vector<int>{n.s});
    set_variable(n.s, TypeBool, ScalarShape);
    auto [status, out] = run_captured([&] { TBACKPUSH(n.s_use, TypeBool); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, report("S") + " \nrequired to be both boolean and integer/real numbers ***\n" + Rename);
    // Integer is allowed.
    set_variable(n.s, TypeReal, ScalarShape);
    // S is still in the list from above, so this shows that the entry rules out boolean but not
    // integer: 1+1 is 2, which fits an integer and not a boolean.
    auto [status2, out2] = run_captured([&] { TBACKPUSH(n.s_use, TypeInt); });
    EXPECT_EQ(status2, -1);
    EXPECT_EQ(out2, report("S"));
    EXPECT_EQ(VarType[n.s], TypeInt);
}

}  // namespace
