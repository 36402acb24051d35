// Pass 1's seeding of empty vectors and vector shapes.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/constants/cpropagate.h"
#include "analysis/typeshape/backpush.h"
#include "cpropagate_fixture.h"
#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

void prologue(CPropState& cp)
{
    cp_entry(cp, 1);
    cp_seed_empty_vectors(cp);
}

TEST(CpEmptySeed, EmptyVariablesAndTheirReferences)
{
    fresh_tables();
    const int e = new_var("E", TypeInt, EmptyVectorShape);
    const int valued = new_var("F", TypeInt, EmptyVectorShape);
    VSINASM[valued] = 1;  // keeps its constant through the entry
    VarValue[valued] = num_const({}, TypeInt, true);
    const int other = new_var("G", TypeInt, OpenVectorShape);
    const int r1 = var_node(e), r2 = var_node(other), r3 = var_node(e);
    ReanalyseFnList = {4};

    CPropState cp;
    prologue(cp);

    EXPECT_EQ(VarValue[e], EmptyConst);
    EXPECT_EQ(program_vars(cp.ValuedVarList), std::vector<int>{e});
    EXPECT_EQ(NodeValue[r1], EmptyConst);
    EXPECT_EQ(NodeValue[r3], EmptyConst);
    EXPECT_EQ(NodeValue[r2], -1);
    EXPECT_EQ(cp.ChangedNodes, (std::vector<int>{r1, r3}));
    EXPECT_TRUE(ReanalyseFnList.empty());
}

TEST(CpEmptySeed, DropsThatLeaveNothing)
{
    struct Case {
        const char* name;
        double count;
        std::vector<double> lengths;  // the right operand's shape; empty: scalar
        bool empties;
    };
    const Case cases[] = {
        {"all", 3, {3}, true},
        {"fewer", 3, {4}, false},
        {"from_the_end", -3, {3}, true},
        {"tolerantly_all", 2.99999999999999, {3}, true},
        {"scalar", 3, {}, false},
        {"matrix", 3, {2, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        const int right = operand(c.lengths.empty() ? ScalarShape : sHAPE(c.lengths));
        const int drop = apply_node(code(Prim::Drop), const_node(num_const({c.count}, TypeReal)), right, OpenVectorShape);
        // An application of empty shape is the empty vector too, listed first.
        const int empty_app = apply_node(code(Prim::Plus), operand(ScalarShape), operand(EmptyVectorShape), EmptyVectorShape);
        CPropState cp;
        prologue(cp);
        EXPECT_EQ(NodeValue[drop], c.empties ? EmptyConst : -1);
        EXPECT_EQ(NodeShape[drop], c.empties ? EmptyVectorShape : OpenVectorShape);
        const std::vector<int> want = c.empties ? std::vector<int>{empty_app, drop} : std::vector<int>{empty_app};
        EXPECT_EQ(cp.EmptyAppNodes, want);
        EXPECT_TRUE(cp.NoShapeOfNodes);
    }
}

// An application of empty shape is the empty vector, unless its value
// may be none: a dyadic scalar function beside an operand that may hold
// more than one element (its code checks the count), or a ';' list.
TEST(CpEmptySeed, EmptyApplicationsThatStayCode)
{
    const int plus = code(Prim::Plus);
    constexpr int Monadic = -1, ThreeElements = -2;  // no left operand; sHAPE({3}), made per case
    struct Case {
        const char* name;
        int code;
        int left, right;  // operand shapes
        bool valued;
    };
    const Case cases[] = {
        {"empty_beside_a_scalar", plus, EmptyVectorShape, ScalarShape, true},
        {"one_element_beside_empty", plus, OneElementShape, EmptyVectorShape, true},
        {"empty_beside_empty", code(Prim::Times), EmptyVectorShape, EmptyVectorShape, true},
        {"monadic", code(Prim::Negate), Monadic, EmptyVectorShape, true},
        {"empty_beside_an_open_vector", plus, EmptyVectorShape, OpenVectorShape, false},
        {"open_vector_beside_empty", code(Prim::Equal), OpenVectorShape, EmptyVectorShape, false},
        {"three_elements_beside_empty", code(Prim::Minimum), ThreeElements, EmptyVectorShape, false},
        {"an_index_list", code(Prim::IndexSep), EmptyVectorShape, ScalarShape, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        const int left = c.left == Monadic ? -1 : operand(c.left == ThreeElements ? sHAPE({3}) : c.left);
        const int app = apply_node(c.code, left, operand(c.right), EmptyVectorShape);
        CPropState cp;
        prologue(cp);
        EXPECT_EQ(NodeValue[app], c.valued ? EmptyConst : -1);
        EXPECT_EQ(cp.EmptyAppNodes, c.valued ? std::vector<int>{app} : std::vector<int>{});
    }
}

// A value given to an application would leave out the code of its
// operands: over a check of an empty scalar function or over a call, an
// empty application, or a drop of everything, stays code too.
TEST(CpEmptySeed, OverCodeThatMustRunNoValue)
{
    fresh_tables();
    const int plus = code(Prim::Plus);
    const auto call = [](int shape) {
        const int n = apply_node(0, -1, operand(ScalarShape), shape);
        OpClass[NodeLink[n]] = OpClassCode::Defined;
        return n;
    };
    const int check = apply_node(plus, operand(EmptyVectorShape), operand(OpenVectorShape), EmptyVectorShape);
    const int over_check = apply_node(plus, operand(ScalarShape), check, EmptyVectorShape);
    const int over_call = apply_node(code(Prim::Negate), -1, call(EmptyVectorShape), EmptyVectorShape);
    const int drop = apply_node(code(Prim::Drop), const_node(num_const({3})), call(sHAPE({3})), OpenVectorShape);
    const int plain = apply_node(plus, operand(ScalarShape), operand(EmptyVectorShape), EmptyVectorShape);
    CPropState cp;
    prologue(cp);
    for (int n : {check, over_check, over_call, drop})
        EXPECT_EQ(NodeValue[n], -1) << n;
    EXPECT_EQ(NodeValue[plain], EmptyConst);
    EXPECT_EQ(cp.EmptyAppNodes, std::vector<int>{plain});
}

TEST(CpEmptySeed, ShapesOfVectors)
{
    fresh_tables();
    auto shape_of = [](int shape) { return apply_node(code(Prim::Shape), -1, operand(shape), OpenVectorShape); };
    const int len0 = shape_of(EmptyVectorShape);
    const int len1 = shape_of(OneElementShape);
    const int len7 = shape_of(sHAPE({7}));
    const int matrix = shape_of(sHAPE({2, 3}));
    const int scalar = shape_of(ScalarShape);
    // Unvalued operands of a reshape and of a sum, for the epilogue.
    const int reshaped = operand(OpenVectorShape);
    apply_node(code(Prim::Reshape), const_node(num_const({2})), reshaped);
    const int added = operand(ScalarShape);
    apply_node(code(Prim::Plus), added, const_node(num_const({1})));

    CPropState cp;
    prologue(cp);

    EXPECT_FALSE(cp.NoShapeOfNodes);
    EXPECT_EQ(cp.ShapeOfNodes, (std::vector<int>{len0, len1, len7, matrix}));
    EXPECT_FALSE(contains(cp.ShapeOfNodes, scalar));
    EXPECT_EQ(cp.SeedNodes, (std::vector<int>{len0, len1, len7}));
    EXPECT_EQ(NodeValue[len0], ZeroVectorConst);
    EXPECT_EQ(NodeValue[len1], OneVectorConst);
    EXPECT_EQ(NodeValue[len7], -1);
    EXPECT_EQ(NodeValue[matrix], -1);
    EXPECT_EQ(cp.ShapeOfRest, std::vector<int>{len7});
    EXPECT_EQ(cp.ShapeOfLengths, std::vector<double>{7});
    EXPECT_EQ(cp.ReshapeOperandNodes, std::vector<int>{reshaped});
    EXPECT_TRUE(contains(cp.ScalarOperandNodes, added));
}

}  // namespace
