// The branch generator on hand-made branch rows: gotos and their labels,
// compile-time conditions, scalar tests and the bit tests of packed
// boolean conditions, with the lines worked out from the branch rules.
//
// Every case stands on line 4 of a function of 10 lines (line 5 is the
// next one); all lines are labelled unless a case says otherwise.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codegen/branch.h"
#include "codegen/output.h"
#include "codegen/segment.h"
#include "generator_slots.h"
#include "scan_fixture.h"
#include "segment_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

constexpr int Line = 4;

void setup()
{
    fresh_codegen_tables();
    straight_lines(10);
    GenLine = Line;
}

// Runs BRANCh on the row with condition node `node` on the line.
std::vector<std::string> branch_lines(int row, int node = -1)
{
    Loaded.Tree.LineRootNode[Line] = node;
    Loaded.Tree.LineBranchRow[Line] = row;
    BRANCh(row);
    return code_lines();
}

using Lines = std::vector<std::string>;

TEST(Branch, UnconditionalTransfers)
{
    const struct {
        const char* what;
        int target;
        std::vector<int> unlabelled;
        Lines lines;
    } cases[] = {
        {"to the next line: nothing", 5, {}, {}},
        {"to the exit", 0, {}, {"  goto lj0;"}},
        {"to an earlier line", 2, {}, {"  goto lj2;"}},
        {"to a missing line: the run-time stop", -1, {}, {"  msline(); /* by BRANCh */"}},
        {"above the last line: the exit", 11, {}, {"  goto lj0;"}},
        {"to a line without label: the next labelled one", 7, {7, 8}, {"  goto lj9;"}},
        {"to a line without label and none after: the exit", 9, {9, 10}, {"  goto lj0;"}},
    };
    for (const auto& c : cases) {
        setup();
        for (int L : c.unlabelled)
            Segment.LineLabelled[L] = 0;
        EXPECT_EQ(branch_lines(make_branch(-1, c.target)), c.lines) << c.what;
    }
}

TEST(Branch, ConstantConditionsAreDecidedAtCompileTime)
{
    // Targets 7, 8, 9; otherwise line 6 (or 5, the next line).
    const struct {
        const char* what;
        std::vector<double> values;  // empty: the empty vector row
        int otherwise;
        Lines lines;
    } cases[] = {
        {"0 0 1 selects the third target", {0, 0, 1}, 6, {"  goto lj9;"}},
        {"0 1 1: the first 1 wins", {0, 1, 1}, 6, {"  goto lj8;"}},
        {"0 0 0 goes to the otherwise line", {0, 0, 0}, 6, {"  goto lj6;"}},
        {"0 0 0 with the next line otherwise: nothing", {0, 0, 0}, 5, {}},
        {"1 selects the first target", {1}, 6, {"  goto lj7;"}},
        {"the empty vector: nothing", {}, 6, {}},
    };
    for (const auto& c : cases) {
        setup();
        const int constant = c.values.empty() ? EmptyConst : make_values(c.values);
        const int v = make_variable(TypeBool, StoreVectorDescriptor, 3);
        const int row = make_branch(c.otherwise, 7, {8, 9});
        EXPECT_EQ(branch_lines(row, make_var_node(v, 3, constant)), c.lines) << c.what;
    }
}

TEST(Branch, ProgressionConditionReadsItsStep)
{
    // 0 0.5 1 as a progression: the third element is 1.
    setup();
    const int k = make_progression(0, 0.5, TypeReal, 3);
    const int v = make_variable(TypeReal, StoreVectorDescriptor, 3);
    EXPECT_EQ(branch_lines(make_branch(6, 7, {8, 9}), make_var_node(v, 3, k)), Lines{"  goto lj9;"});
}

TEST(Branch, ConstantSelectingNoTargetStops)
{
    const struct {
        const char* what;
        std::vector<int> more;
    } cases[] = {
        {"a single target: no list to read", {}},
        {"the list ends before the selected element", {8}},
    };
    for (const auto& c : cases) {
        setup();
        const int v = make_variable(TypeBool, StoreVectorDescriptor, 3);
        const int row = make_branch(6, 7, c.more);
        const int node = make_var_node(v, 3, make_values({0, 0, 1}));
        const auto [status, out] = run_captured([&] { branch_lines(row, node); });
        EXPECT_EQ(status, 99) << c.what;
        EXPECT_NE(out.find("ERROR: COMPILER ERROR IN BRANCH TARGETS.\n"), std::string::npos) << c.what;
    }
}

TEST(Branch, VariableConditions)
{
    // Variable 18 holds the condition; targets 7 (and 8), otherwise 5 or 9.
    const struct {
        const char* what;
        int type, format;
        std::function<int()> shape;
        int otherwise;
        std::vector<int> more;
        Lines lines;
    } cases[] = {
        {"a scalar is tested as it stands", TypeBool, StoreScalar, [] { return 0; }, 5, {},
         {"   if (v18!=0)", "   goto lj7;"}},
        {"a scalar with an otherwise line", TypeInt, StoreScalar, [] { return 0; }, 9, {},
         {"   if (v18!=0)", "   goto lj7;", "   goto lj9;"}},
        {"a one-element array: its first element", TypeInt, StoreFixedArray, [] { return 1; }, 5, {},
         {"   if (v18[0]!=0)", "   goto lj7;"}},
        {"five booleans, one target: the one word", TypeBool, StoreFixedArray, [] { return make_shape(1, 5); }, 5,
         {},
         {"t=v18[0];", "   if (t!=0)", "   goto lj7;"}},
        {"40 booleans, one target: every word", TypeBool, StoreFixedArray, [] { return make_shape(1, 40); }, 5, {},
         {"  for (v1=0; v1<(40+31)>>5; v1++)", "   if (v18[v1]!=0)", "   goto lj7;"}},
        {"an open vector, one target: the words of its count", TypeBool, StoreVectorDescriptor, [] { return 3; },
         9,
         {},
         {"p0 = (  int  *) v18.valp;", "  for (v1=0; v1<(v18.reall+31)>>5; v1++)", "   if ( p0[v1]!=0)",
          "   goto lj7;", "   goto lj9;"}},
        {"an open vector, two targets: no word past its count", TypeBool, StoreVectorDescriptor, [] { return 3; },
         9,
         {8},
         {"p0 = (  int  *) v18.valp;", "  if (v18.reall<=0) goto l2;", "t= p0[0];", "if (t<0)", "   goto lj7;",
          " t=(unsigned)t<<1;", "if (t<0)", "   goto lj8;", "l2:;", "   goto lj9;"}},
        {"two targets of a pair: no test past the second", TypeBool, StoreFixedArray, [] { return 7; }, 5,
         {8, 6},
         {"t=v18[0];", "if (t<0)", "   goto lj7;", " t=(unsigned)t<<1;", "if (t<0)", "   goto lj8;"}},
    };
    for (const auto& c : cases) {
        setup();
        const int shape = c.shape();
        const int v = make_variable(c.type, c.format, shape);
        ASSERT_EQ(v, 18);
        EXPECT_EQ(branch_lines(make_branch(c.otherwise, 7, c.more), make_var_node(v, shape)), c.lines) << c.what;
    }
}

// Targets 101 to 136 on a function of 140 lines; the condition's only 1
// would be element 35.  Of 33 elements, targets 34 to 36 are past the
// count: 33 tests, the second word loaded for target 33.  Of 40 elements
// all 36 targets are tested, the second word from target 33 on.
TEST(Branch, LongConditionsLoadEachWordBeforeItsFirstTarget)
{
    for (int count : {33, 40}) {
        setup();
        straight_lines(140);
        std::vector<int> more;
        for (int L = 102; L <= 136; ++L)
            more.push_back(L);
        const int shape = make_shape(1, count);
        const int v = make_variable(TypeBool, StoreFixedArray, shape);
        const Lines lines = branch_lines(make_branch(5, 101, more), make_var_node(v, shape));
        const int tested = count == 33 ? 33 : 36;
        ASSERT_EQ(lines.size(), 3u * tested) << count;
        EXPECT_EQ(lines[0], "t=v18[0];");
        EXPECT_EQ(lines[3], " t=(unsigned)t<<1;");
        EXPECT_EQ(lines[5], "   goto lj102;");
        EXPECT_EQ(lines[93], " t=(unsigned)t<<1;");  // target 32, still word 0
        EXPECT_EQ(lines[96], "t=v18[1];");           // target 33
        EXPECT_EQ(lines[97], "if (t<0)");
        EXPECT_EQ(lines[98], "   goto lj133;");
        if (count == 40) {
            EXPECT_EQ(lines[102], " t=(unsigned)t<<1;");  // target 35
            EXPECT_EQ(lines[104], "   goto lj135;");
            EXPECT_EQ(lines.back(), "   goto lj136;");
        }
    }
}

TEST(Branch, ExpressionsGoToTheExpressionList)
{
    // A condition that is an expression, and an unconditional branch with
    // an expression: both compile it first.
    for (int otherwise : {6, -1}) {
        setup();
        // A deal, which the expression list takes to the dispatch of
        // dyadic primitives, where its generator's slot is emptied.
        GeneratorSlotGuard slots;
        slots.set(Gen::PFDEAL, nullptr);
        const int n = compile_node(TypeBool, 3);
        const int e = NodeLink[n];
        OpCode[e] = code(Prim::Deal);
        LineRoot[OpLeft[e]] = LineRoot[OpRight[e]] = n;
        const auto [status, out] = run_captured([&] { branch_lines(make_branch(otherwise, 7), n); });
        EXPECT_EQ(status, 99);
        EXPECT_NE(out.find("TREELIST: Dyadic ?. not yet implemented\n"), std::string::npos) << out;
        if (otherwise != -1) {
            EXPECT_EQ(OutputNode, n);
        }
    }
}

}  // namespace
