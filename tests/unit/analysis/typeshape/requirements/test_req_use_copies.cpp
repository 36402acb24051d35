// The use-site copies: COPYV, GLBCOPY and COPYLS2N.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// ---- COPYV -------------------------------------------------------------------

struct CopyvCase {
    const char* name;
    int var_shape, var_type, var_value;  // var_value: -1, or use the constant below
    int want_result, want_shape, want_type, want_value;
};
constexpr int OldConst = -10;  // the node's constant before the copy
constexpr int VarConst = -11;  // the variable's constant

void check(const CopyvCase& c)
{
    SCOPED_TRACE(c.name);
    fresh_tables();
    const int old_const = num_const({7});
    const int var_const = num_const({9});
    auto row = [&](int v) { return v == OldConst ? old_const : v == VarConst ? var_const : v; };
    const int v = new_var("V", c.var_type, c.var_shape);
    VarValue[v] = row(c.var_value);
    const int n = var_node(v);
    NodeType[n] = TypeChar;
    NodeShape[n] = OpenMatrixShape;
    NodeValue[n] = old_const;

    EXPECT_EQ(COPYV(n), c.want_result);
    EXPECT_EQ(NodeShape[n], c.want_shape);
    EXPECT_EQ(NodeType[n], c.want_type);
    EXPECT_EQ(NodeValue[n], row(c.want_value));
}

TEST(Copyv, CopiesWhatTheVariableKnows)
{
    const CopyvCase cases[] = {
        // Only the shape moves when the variable has none; the result says so.
        {"no_shape_yet", NoShape, TypeInt, VarConst, 0, NoShape, TypeChar, OldConst},
        // A variable without a constant leaves the node's.
        {"no_constant", OpenVectorShape, TypeReal, -1, 1, OpenVectorShape, TypeReal, OldConst},
        {"constant", ScalarShape, TypeInt, VarConst, 1, ScalarShape, TypeInt, VarConst},
        // Open shapes, also a symbolic one, are known shapes.
        {"open_rank", GeneralShape, TypeBool, -1, 1, GeneralShape, TypeBool, OldConst},
        {"symbolic", -2, TypeInt, -1, 1, -2, TypeInt, OldConst},
    };
    for (const CopyvCase& c : cases)
        check(c);
}

// ---- GLBCOPY -------------------------------------------------------------------

// A use-def row of these lists A (further uses) and B (definitions).
int use_def_row(const std::vector<int>& A, const std::vector<int>& B)
{
    auto stored = [](const std::vector<int>& nodes) {
        if (nodes.empty())
            return -1;
        const int p = iNCX0(static_cast<double>(nodes.size()), 'Y');
        for (size_t i = 0; i < nodes.size(); ++i)
            NCVTAIL[p + i] = static_cast<double>(nodes[i]);
        return p;
    };
    const int r = iNCX('U');
    UseDefStart[r] = stored(A);
    UseDefCountCol[r] = static_cast<int>(A.size());
    UseDefB[r] = stored(B);
    UseDefA[r] = static_cast<int>(B.size());
    return r;
}

struct Source {
    int type, shape;
};

struct GlbcopyCase {
    const char* name;
    std::vector<Source> A, B;
    int want_type, want_shape;
    bool warns;
};

void check(const GlbcopyCase& c)
{
    SCOPED_TRACE(c.name);
    fresh_tables();
    auto nodes = [](const std::vector<Source>& sources) {
        std::vector<int> out;
        for (const Source& s : sources)
            out.push_back(operand(s.shape, s.type, "D"));
        return out;
    };
    const std::vector<int> A = nodes(c.A), B = nodes(c.B);
    const int use = operand(PairShape, TypeReal, "U");
    const int row = use_def_row(A, B);

    auto [status, out] = run_captured([&] { GLBCOPY(use, row); });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(NodeType[use], c.want_type);
    EXPECT_EQ(NodeShape[use], c.want_shape);
    EXPECT_EQ(out.find("** WARNING: value error in certain paths discovered in ORing shapes. **\n") !=
                  std::string::npos,
              c.warns)
        << out;
}

TEST(Glbcopy, JoinsTheDefinitionsOfTheUse)
{
    const GlbcopyCase cases[] = {
        // One definition: its shape unchanged, also none, and no warning.
        {"one_definition", {}, {{TypeBool, OpenMatrixShape}}, TypeBool, OpenMatrixShape, false},
        {"one_definition_without_shape", {}, {{TypeInt, NoShape}}, TypeInt, NoShape, false},
        // The uses of list A join the type but not the shape.
        {"uses_join_the_type_only",
                    {{TypeChar, GeneralShape}},
                    {{TypeBool, OpenVectorShape}, {TypeInt, OpenVectorShape}},
                    TypeGeneral,
                    OpenVectorShape,
                    false},
        // Two vectors of different lengths join to the open vector.
        {"lengths_open", {}, {{TypeInt, EmptyVectorShape}, {TypeInt, OneElementShape}}, TypeInt,
                    OpenVectorShape, false},
        // A definition without a value on one path is dropped with a warning.
        {"one_path_without_value",
                    {},
                    {{TypeInt, NoShape}, {TypeReal, OpenMatrixShape}},
                    TypeReal,
                    OpenMatrixShape,
                    true},
        // No definition reaches the use: the shape stays, the type comes
        // from the uses, or stays too when there are none.
        {"no_definition", {{TypeBool, ScalarShape}}, {}, TypeBool, PairShape, false},
        {"no_lists", {}, {}, TypeReal, PairShape, false},
    };
    for (const GlbcopyCase& c : cases)
        check(c);
}

TEST(GlbcopyStops, WhenNoDefinitionHasAValue)
{
    fresh_tables();
    const int use = operand(OpenVectorShape);
    const int row = use_def_row({}, {operand(NoShape), operand(NoShape)});
    auto [status, out] = run_captured([&] { GLBCOPY(use, row); });
    EXPECT_EQ(status, ExitCompile);
    EXPECT_EQ(out, framed("value error discovered in ORing shapes."));
}

// The lists as data flow leaves them: the definition of X that reaches its
// use in "Y<-X+1" is the parameter node, which the compile command gave
// the three-element vector of integers.
TEST(GlbcopyWorkspace, ReadsTheDefinitionsThatDataFlowRecorded)
{
    auto [status, out] = compile_workspace({{"MAIN", {"Z<-MAIN X", "Y<-X+1", "Z<-Y"}}}, "MAIN I", {1, 1, 3});
    ASSERT_EQ(status, -1) << out;
    const int x = variable_named("X");
    const std::vector<int> xs = nodes_of(x);
    ASSERT_EQ(xs.size(), 2u);
    const int parameter = xs[0], use = xs[1];
    ASSERT_EQ(LineRoot[parameter], -1);
    ASSERT_NE(NodeNext[use], -1);
    NodeType[parameter] = TypeReal;
    NodeShape[use] = NoShape;
    GLBCOPY(use, NodeNext[use]);
    EXPECT_EQ(NodeType[use], TypeReal);
    EXPECT_EQ(NodeShape[use], NodeShape[parameter]);
    EXPECT_EQ(row_of(NodeShape[use]), (std::vector<double>{1, 3, -1}));
}

// ---- COPYLS2N ----------------------------------------------------------------

// The statement  Q <- D x (1 + (A - (B x C))).
class Copyls2n : public testing::Test {
protected:
    int a_var = -1, d_var = -1, top, plus, minus, times, a_node, root;
    void SetUp() override
    {
        fresh_tables();
        a_node = operand(OpenVectorShape, TypeInt, "A");
        a_var = NodeLink[a_node];
        times = apply_node(code(Prim::Times), operand(OpenVectorShape, TypeInt, "B"),
                           operand(OpenVectorShape, TypeInt, "C"));
        minus = apply_node(code(Prim::Minus), a_node, times);
        plus = apply_node(code(Prim::Plus), const_node(TrueConst), minus);
        const int d_node = operand(OpenVectorShape, TypeInt, "D");
        d_var = NodeLink[d_node];
        top = apply_node(code(Prim::Times), d_node, plus);
        root = apply_node(code(Prim::Assign), operand(OpenVectorShape, TypeInt, "Q"), top);
        WalkStopNode = -1;
        WalkChangeVar = 77;
    }
    int after_copy_at(int node)
    {
        WalkCurrentNode = node;
        COPYLS2N();
        return WalkChangeVar;
    }
};

TEST_F(Copyls2n, TakesTheLeftVariableOfAnApplicationOfAnApplication)
{
    EXPECT_EQ(after_copy_at(minus), a_var);
}

TEST_F(Copyls2n, LeavesTheVariableElsewhere)
{
    const struct {
        const char* where;
        int node;
    } cases[] = {
        {"the statement's root", root},
        {"directly under the assignment", top},
        {"left operand a constant", plus},
        {"right operand a variable", times},
        {"a variable node", a_node},
    };
    for (const auto& c : cases) {
        WalkChangeVar = 77;
        EXPECT_EQ(after_copy_at(c.node), 77) << c.where;
    }
    WalkChangeVar = 77;
    WalkStopNode = minus;
    EXPECT_EQ(after_copy_at(minus), 77) << "at the node the walk stops at";
}

}  // namespace
