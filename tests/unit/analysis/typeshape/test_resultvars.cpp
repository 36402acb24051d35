// The result variables of one function: fixed-length nodes, pairs of the
// held-operand list and competing operands, on parsed workspaces with
// hand-made held-operand lists; and SEARCh.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/flow/function_store.h"
#include "analysis/typeshape/postwalk.h"
#include "rewalk_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

const Workspace Ws = {{"MAIN",
                       {"MAIN X", "A<-X",
                        "Z<-2$A",            // 2
                        "Y<-3$A",            // 3
                        "Z<-(1$A)+2$A",      // 4
                        "Z<-(1$A)+Y<-A",     // 5
                        "Z<-(1$A)+Y<-2$A",   // 6
                        "Z<-2$Y<-3$A",       // 7
                        "Z<-2$Y<-A",         // 8
                        "Z<-1+2$A",          // 9
                        "A[1$A]<-X",         // 10
                        "A[1]<-X",           // 11
                        "Z<-N"}},            // 12
                      {"N", {"Z<-N", "Z<-1 2"}}};

// Holds for application nodes, where NodeLink is an index into the operator tables. For a variable
// node NodeLink is the variable's number, and the lookup would read an unrelated row.
int left_of(int n) { return OpLeft[NodeLink[n]]; }
int right_of(int n) { return OpRight[NodeLink[n]]; }
// The value assigned by the statement of line l.
int value(int l) { return right_of(line_root(l)); }

// The nodes the cases name.
struct Nodes {
    // The initialisers read the tables of the workspace compiled last, so a Nodes object must be
    // built after compile_and_give. They run in declaration order, and later members use earlier
    // ones.
    int x1 = value(2), x2 = value(3);                      // 2$A, 3$A
    int plus4 = value(4), l4 = left_of(plus4), x4 = right_of(plus4);
    int asg5 = right_of(value(5));                         // Y<-A
    int asg6 = right_of(value(6)), val6 = right_of(asg6);  // Y<-2$A, 2$A
    int asg7 = right_of(value(7)), val7 = right_of(asg7);  // Y<-3$A, 3$A
    int asg8 = right_of(value(8));                         // Y<-A
};

// Markers within a held-operand list, negative so that they cannot be taken for node numbers. Up
// and Down enclose a pair section; Clear makes the nodes listed before it no partners for those
// after it.
constexpr int Up = -1, Down = -2, Clear = -3;

// Files the held-operand list for the main function, reloads it as the
// analysis would, and makes the result variables.
int make_variables(const std::vector<int>& fixed, const std::vector<int>& list)
{
    // Set directly, since the fixed-length nodes are not part of the filed list. The held-operand
    // list must be stored before RETRIEVE, which loads the tables of function 0 that
    // make_result_variables then works on. The result is the number of variables made.
    FixedLengthNodes = fixed;
    store_consflow_list(0, list);
    RETRIEVE(2, 0);
    return make_result_variables(0);
}

// Node numbers exist only once the workspace is compiled, so a case holds functions of Nodes
// instead of the numbers themselves.
struct ResultCase {
    const char* what;
    std::function<std::vector<int>(const Nodes&)> fixed, list;
    // Runs after the compilation and before the variables are made, to change a type, shape or
    // mark that compile_and_give set alike for all nodes.
    std::function<void(const Nodes&)> setup;
    std::function<std::vector<int>(const Nodes&)> made;   // nodes given a variable, in order
    std::function<std::vector<int>(const Nodes&)> unmarked;  // nodes whose OpMark is 0 after
};

using NodeList = std::function<std::vector<int>(const Nodes&)>;
const NodeList none = [](const Nodes&) { return std::vector<int>{}; };
const std::function<void(const Nodes&)> as_given = [](const Nodes&) {};

TEST(ResultVariables, FixedLengthNodesAndTheHeldOperandList)
{
    // Nodes start as integer open vectors, so a case departs from that only through its setup.
    // With {Up, x1, x2, Down} the two have the same type and x1, the earlier, gets the variable
    // while x2 stays at 0; without the markers neither gets one. Where the chosen node is an
    // assignment, the variable goes to the application it assigns, and if it assigns a plain
    // variable none is made.
    const ResultCase cases[] = {
        {"fixed-length nodes only, one listed twice",
         [](const Nodes& n) { return std::vector<int>{n.x1, n.x2, n.x1}; }, none, as_given,
         [](const Nodes& n) { return std::vector<int>{n.x1, n.x2}; }, none},
        {"two integer nodes inside a marker pair", none,
         [](const Nodes& n) { return std::vector<int>{Up, n.x1, n.x2, Down}; }, as_given,
         [](const Nodes& n) { return std::vector<int>{n.x1}; },
         [](const Nodes& n) { return std::vector<int>{n.x2}; }},
        {"the same two at depth 0", none, [](const Nodes& n) { return std::vector<int>{n.x1, n.x2}; }, as_given,
         none, [](const Nodes& n) { return std::vector<int>{n.x1, n.x2}; }},
        {"a clearing marker between them", none,
         [](const Nodes& n) { return std::vector<int>{Up, n.x1, Clear, n.x2, Down}; }, as_given, none,
         [](const Nodes& n) { return std::vector<int>{n.x1, n.x2}; }},
        {"two of different types", none, [](const Nodes& n) { return std::vector<int>{Up, n.x1, n.x2, Down}; },
         [](const Nodes& n) { NodeType[n.x2] = TypeReal; }, none,
         [](const Nodes& n) { return std::vector<int>{n.x1, n.x2}; }},
        {"a fixed-length node is passed over",
         [](const Nodes& n) { return std::vector<int>{n.x1}; },
         [](const Nodes& n) { return std::vector<int>{Up, n.x1, n.x2, Down}; }, as_given,
         [](const Nodes& n) { return std::vector<int>{n.x1}; },
         [](const Nodes& n) { return std::vector<int>{n.x2}; }},
        {"the earlier of a pair an assignment: its value gets the variable", none,
         [](const Nodes& n) { return std::vector<int>{Up, n.asg7, n.x1, Down}; }, as_given,
         [](const Nodes& n) { return std::vector<int>{n.val7}; },
         [](const Nodes& n) { return std::vector<int>{n.asg7, n.x1}; }},
        {"the earlier of a pair an assignment of a variable", none,
         [](const Nodes& n) { return std::vector<int>{Up, n.asg8, n.x1, Down}; }, as_given, none,
         [](const Nodes& n) { return std::vector<int>{n.asg8, n.x1}; }},
        {"a competing left operand of the parent", none, [](const Nodes& n) { return std::vector<int>{n.x4}; },
         [](const Nodes& n) { OpMark[NodeLink[n.l4]] = 9; }, [](const Nodes& n) { return std::vector<int>{n.x4}; },
         [](const Nodes& n) { return std::vector<int>{n.l4}; }},
        {"a scalar node is no candidate", none, [](const Nodes& n) { return std::vector<int>{n.x4}; },
         [](const Nodes& n) {
             // The left operand 1$A is still an integer vector and would compete, so it is the
             // scalar shape of x4 alone that keeps a variable from being made.
             NodeShape[n.x4] = ScalarShape;
             OpMark[NodeLink[n.x4]] = 0;
         },
         none, none},
        {"a left operand of another type does not compete", none,
         [](const Nodes& n) { return std::vector<int>{n.x4}; }, [](const Nodes& n) { NodeType[n.l4] = TypeReal; },
         none, [](const Nodes& n) { return std::vector<int>{n.x4, n.l4}; }},
        {"a fixed-length left operand keeps its variable and competes",
         [](const Nodes& n) { return std::vector<int>{n.l4}; }, [](const Nodes& n) { return std::vector<int>{n.x4}; },
         as_given, [](const Nodes& n) { return std::vector<int>{n.l4, n.x4}; }, none},
        {"a node given a variable in a pair is no candidate", none,
         [](const Nodes& n) { return std::vector<int>{Up, n.x4, n.x1, Down}; }, as_given,
         [](const Nodes& n) { return std::vector<int>{n.x4}; },
         [](const Nodes& n) { return std::vector<int>{n.x1}; }},
        {"a competing assignment of a variable", none, [](const Nodes& n) { return std::vector<int>{n.asg5}; },
         as_given, none, [](const Nodes& n) { return std::vector<int>{n.asg5}; }},
        {"a competing assignment of an application", none,
         [](const Nodes& n) { return std::vector<int>{n.asg6}; }, as_given,
         [](const Nodes& n) { return std::vector<int>{n.val6}; },
         [](const Nodes& n) { return std::vector<int>{n.asg6}; }},
    };
    // Setup and make_variables both overwrite the node and operator tables, hence a new
    // compilation for each case.
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(compile_and_give(Ws, TypeInt, OpenVectorShape));
        const Nodes n;
        c.setup(n);
        // Read before anything is made: LSTVX is the number of the last variable, so new ones
        // start one above it.
        const int first = LSTVX + 1;
        const std::vector<int> made = c.made(n);
        EXPECT_EQ(make_variables(c.fixed(n), c.list(n)), static_cast<int>(made.size()));
        // With nothing made this reduces to first - 1, so LSTVX must not have moved.
        EXPECT_EQ(LSTVX, first + static_cast<int>(made.size()) - 1);
        // OpMark holds the number of the variable a node was given, and numbers follow the order
        // of making. For the fixed nodes x1, x2, x1 the marks are first and first + 1, and the
        // repeated x1 uses up no third number.
        for (size_t i = 0; i < made.size(); ++i)
            EXPECT_EQ(OpMark[NodeLink[made[i]]], first + static_cast<int>(i)) << "node " << made[i];
        // A mark of 0 means no variable. The case that puts 9 in the mark of l4 beforehand shows
        // that a stale mark is cleared and not merely left unset.
        for (int node : c.unmarked(n))
            EXPECT_EQ(OpMark[NodeLink[node]], 0) << "node " << node;
    }
}

TEST(ResultVariables, AVariableTakesTheNodesTypeAndShapeAndIsLocal)
{
    ASSERT_TRUE(compile_and_give(Ws, TypeInt, OpenVectorShape));
    const Nodes n;
    // The two nodes differ in both type and shape, so a variable that took its values from the
    // wrong node would show.
    set_node(n.x1, TypeReal, PairShape);
    const int matrix = sHAPE({2, 3});
    set_node(n.x2, TypeBool, matrix);
    const int first = LSTVX + 1;
    ASSERT_EQ(make_variables({n.x1, n.x2}, {}), 2);
    const struct {
        int w, type, shape;
    } expected[] = {{first, TypeReal, PairShape}, {first + 1, TypeBool, matrix}};
    // The name is the letter v followed by the variable's own number: variable 12 would be v12.
    // The scope depth must equal that of function 0, which makes the variable local to it.
    for (const auto& e : expected) {
        EXPECT_EQ(name8_text(VarCName[e.w]), "v" + std::to_string(e.w));
        EXPECT_EQ(VarScopeDepth[e.w], FnScanDepth[0]);
        EXPECT_EQ(VarType[e.w], e.type);
        EXPECT_EQ(VarShape[e.w], e.shape);
    }
    // Making the variables reads the list and leaves its nodes and their order as they were.
    EXPECT_EQ(FixedLengthNodes, (std::vector<int>{n.x1, n.x2}));
}

TEST(ResultVariables, AGeneralTypeStops)
{
    const struct {
        const char* what;
        bool nested;
    } cases[] = {{"inside a marker pair", true}, {"at depth 0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(compile_and_give(Ws, TypeInt, OpenVectorShape));
        const Nodes n;
        // The node is the only one in either list, so the stop does not depend on finding a second
        // operand to compete with it.
        NodeType[n.x1] = TypeGeneral;
        const std::vector<int> list = c.nested ? std::vector<int>{Up, n.x1, Down} : std::vector<int>{n.x1};
        auto [status, out] = run_captured([&] { make_variables({}, list); });
        // 99 is the exit status of the stop; a run that returns normally gives -1.
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, framed("GENERAL TYPE NOT TREATED."));
    }
}

TEST(Search, FindsCompetingApplications)
{
    // Compiled once for all cases, unlike the tests above, so what a setup writes stays in force
    // for the cases after it.
    ASSERT_TRUE(compile_and_give(Ws, TypeInt, OpenVectorShape));
    const Nodes n;
    const int plus9 = value(9);
    // A vector of one element in a shape row other than row 1 is held in
    // the scratch buffer of its type: it competes.
    const int one_element_row = fresh_shape_row(1, 1, -1);
    // The same with a row whose further lengths are none at all.
    const int single_plus = fresh_shape_row(1, 1, NoLength);
    const struct {
        const char* what;
        int t;
        int root;
        std::function<void()> setup;
        // 0 when a competing application was found, 1 when there is none.
        int expected;
    } cases[] = {
        {"no node", TypeInt, -1, [] {}, 1},
        {"a constant", TypeInt, left_of(n.x1), [] {}, 1},
        {"a variable", TypeInt, right_of(n.x1), [] {}, 1},
        {"a non-scalar integer application", TypeInt, n.x1, [] {}, 0},
        {"one of another type", TypeReal, n.x1, [] {}, 1},
        {"below a scalar application", TypeInt, plus9, [&] { NodeShape[plus9] = ScalarShape; }, 0},
        {"nothing below a scalar application", TypeInt, plus9,
         [&] { NodeShape[right_of(plus9)] = OneElementShape; }, 1},
        {"a one-element vector of another shape row", TypeInt, plus9,
         [&] { NodeShape[plus9] = one_element_row; }, 0},
        {"an assignment of a variable", TypeInt, n.asg8, [] {}, 1},
        {"an assignment of an application", TypeInt, n.asg7, [] {}, 0},
        {"an indexed target's index expression", TypeInt, line_root(10), [] {}, 0},
        {"an indexed target with a constant index", TypeInt, line_root(11), [] {}, 1},
        {"a niladic call's vector of known length", TypeInt, value(12), [] { NodeShape[value(12)] = PairShape; }, 1},
        {"a one-element vector of a row of its own", TypeInt, plus9, [&] { NodeShape[plus9] = single_plus; }, 0},
    };
    // The order of the cases matters. "Nothing below a scalar application" changes only 2$A and
    // relies on the case before it having made the sum scalar; with both out of the running the
    // result turns from 0 to 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        EXPECT_EQ(SEARCh(c.t, c.root), c.expected);
    }
}

}  // namespace
