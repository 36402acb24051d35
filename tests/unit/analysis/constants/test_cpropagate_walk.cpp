// The upward propagation walk.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/constants/cpropagate.h"
#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// A parent that already holds a value: only such a parent is folded again.
int stale(int n)
{
    // The 9 is no operand's value in these tests, so a result that still holds it shows that the
    // parent was not folded again.
    NodeValue[n] = num_const({9});
    return NodeValue[n];
}

// The seeds are set after the entry because the entry overwrites SeedNodes. This is a pass 0 walk,
// and the tests call it once their trees are complete, since the entry lists the nodes that exist
// at that moment.
void walk_from(CPropState& cp, std::vector<int> seeds)
{
    cp_entry(cp, 0);
    cp.SeedNodes = std::move(seeds);
    cp_walk(cp);
}

// Four references to the same constant differ only in their parent: none, a primitive, a defined
// function and an assignment. The first and third never reach WalkList, and the assignment's
// operand moves ahead of the sum's although it was seeded last.
TEST(CpWalk, OnlySeedsUnderPrimitivesWalkAssignmentsFirst)
{
    fresh_tables();
    const int x = new_var("X", TypeInt, ScalarShape);
    VSINASM[x] = -1;
    const int five = num_const({5});
    const int root = const_node(five);
    const int under_plus = const_node(five);
    apply_node(code(Prim::Plus), operand(ScalarShape), under_plus);
    const int under_call = const_node(five);
    const int call = apply_node(0, -1, under_call);
    // Marking the operator of this application as defined makes its parent something other than a
    // primitive, which keeps under_call off the list.
    OpClass[NodeLink[call]] = OpClassCode::Defined;
    const int under_assign = const_node(five);
    apply_node(code(Prim::Assign), var_node(x), under_assign);

    CPropState cp;
    cp_entry(cp, 0);
    cp.SeedNodes = {root, under_plus, under_call, under_assign};
    EXPECT_TRUE(cp_walk(cp));
    EXPECT_EQ(cp.WalkList, (std::vector<int>{under_assign, under_plus}));

    // With no seed under a primitive the walk returns false, and WalkList is emptied rather than
    // left with the two nodes of the first walk.
    cp.SeedNodes = {root, under_call};
    EXPECT_FALSE(cp_walk(cp));
    EXPECT_TRUE(cp.WalkList.empty());
}

// The operand is known to be 5, yet the negation holds no value beforehand, so the walk leaves it
// at -1 (no value) instead of folding it to -5.
TEST(CpWalk, UnvaluedParentsAreNotFolded)
{
    fresh_tables();
    const int lit = const_node(num_const({5}));
    const int neg = apply_node(code(Prim::Negate), -1, lit);
    CPropState cp;
    walk_from(cp, {lit});
    EXPECT_EQ(NodeValue[neg], -1);
}

TEST(CpWalk, FoldsAValuedParentAndPassesItThroughAnAssignment)
{
    fresh_tables();
    const int y = new_var("Y", TypeInt, ScalarShape);
    const int x = new_var("X", TypeInt, OpenVectorShape);
    VSINASM[y] = VSINASM[x] = 1;
    VarValue[y] = num_const({5});
    // X<--Y, then X+1.
    const int uy = var_node(y);
    NodeValue[uy] = VarValue[y];
    // The node starts as a real vector of open length, so the integer type and scalar shape
    // checked below can only come from folding it to -5.
    const int neg = apply_node(code(Prim::Negate), -1, uy, OpenVectorShape, TypeReal);
    stale(neg);
    const int tx = var_node(x);
    const int assign = apply_node(code(Prim::Assign), tx, neg);
    const int ux = var_node(x);
    apply_node(code(Prim::Plus), ux, const_node(num_const({1})));

    CPropState cp;
    walk_from(cp, {uy});

    const int r = NodeValue[neg];
    ASSERT_GE(r, 0);
    EXPECT_EQ(ConstValue[r], -5);
    EXPECT_EQ(NodeType[neg], TypeInt);
    EXPECT_EQ(NodeShape[neg], ScalarShape);
    // One constant row travels up the tree: the fold sets it on neg, the assignment passes it to
    // its own node and to X, and X hands it to its reference in the sum. The sum held no value, so
    // the chain ends there.
    EXPECT_EQ(NodeValue[assign], r);
    EXPECT_EQ(VarValue[x], r);
    EXPECT_EQ(NodeValue[ux], r);
    EXPECT_EQ(cp.ValuedVarList.back(), x);
    // X's reference under the unvalued sum joined the walk.
    EXPECT_EQ(cp.WalkList, (std::vector<int>{uy, ux}));
}

TEST(CpWalk, EmptyRightOperands)
{
    struct Case {
        const char* name;
        Prim code;
        int left_shape;
        bool empties;
    };
    const Case cases[] = {
        {"index", Prim::Index, OpenVectorShape, true},
        {"drop", Prim::Drop, OpenVectorShape, true},
        {"compress", Prim::Compress, OpenMatrixShape, true},
        {"compress_first", Prim::CompressFirst, OpenVectorShape, true},
        // n take of an empty vector has |n| fill elements.
        {"take", Prim::Take, ScalarShape, false},
        {"plus_scalar", Prim::Plus, ScalarShape, true},
        {"equal_one_element", Prim::Equal, OneElementShape, true},
        {"or_empty", Prim::Or, EmptyVectorShape, true},
        {"plus_vector", Prim::Plus, OpenVectorShape, false},
        {"reshape", Prim::Reshape, ScalarShape, false},
    };
    // The left operand has a shape but no value, so the outcome rests on the primitive and that
    // shape. A scalar or one-element left side extends to the empty right one, and the result is
    // empty; a left vector of open length gives no such certainty, so the old value stays.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        const int right = const_node(EmptyConst);
        const int left = operand(c.left_shape);
        const int app = apply_node(code(c.code), left, right, OpenVectorShape, TypeInt);
        const int old = stale(app);
        CPropState cp;
        walk_from(cp, {right});
        // Where the rule does not apply the parent must keep the very constant it had, not merely
        // some nonempty value.
        EXPECT_EQ(NodeValue[app], c.empties ? EmptyConst : old);
        if (c.empties) {
            EXPECT_EQ(NodeShape[app], EmptyVectorShape);
            EXPECT_EQ(NodeType[app], TypeBool);
        }
    }
}

// An assignment's value is its right operand's, which the walk does not
// take from the target: not from X[!0] in X[!0]<-5, which the empty index
// empties, nor from Y in Y<-(!0)+B, which is empty wherever it is known.
TEST(CpWalk, ATargetDoesNotValueItsAssignment)
{
    fresh_tables();
    const int x = new_var("X", TypeInt, OpenVectorShape);
    VSINASM[x] = -1;
    const int index = const_node(EmptyConst);
    const int indexed = apply_node(code(Prim::Index), var_node(x), index, OpenVectorShape);
    // Without this value the walk would not fold the indexing at all, and the check that the
    // assignment stays unvalued would prove nothing.
    stale(indexed);
    const int into_x = apply_node(code(Prim::Assign), indexed, operand(ScalarShape), ScalarShape);
    const int y = new_var("Y", TypeInt, EmptyVectorShape);
    const int ty = var_node(y);
    NodeValue[ty] = EmptyConst;
    const int into_y = apply_node(code(Prim::Assign), ty, operand(OpenVectorShape), EmptyVectorShape);
    CPropState cp;
    // The two seeds reach an assignment from the left in different ways: index empties the indexed
    // target first, while ty is itself the target.
    walk_from(cp, {index, ty});
    EXPECT_EQ(NodeValue[indexed], EmptyConst);
    EXPECT_EQ(NodeValue[into_x], -1);
    EXPECT_EQ(NodeShape[into_x], ScalarShape);
    EXPECT_EQ(NodeValue[into_y], -1);
}

TEST(CpWalk, IndexByAnEmptyConstantKeepsTheArraysKind)
{
    fresh_tables();
    // An empty numeric constant other than row 2 indexes a character array.
    const int right = const_node(num_const({}));
    const int left = operand(OpenVectorShape, TypeChar);
    const int app = apply_node(code(Prim::Index), left, right, OpenVectorShape, TypeChar);
    stale(app);
    CPropState cp;
    walk_from(cp, {right});
    // The empty result takes its kind from the character array on the left, not from the numeric
    // index, so it is EmptyStrConst and its shape comes from that string's row.
    EXPECT_EQ(NodeValue[app], EmptyStrConst);
    EXPECT_EQ(NodeType[app], TypeChar);
    EXPECT_EQ(NodeShape[app], StrShape[EmptyStrConst]);
}

TEST(CpWalk, ReshapeByAConstant)
{
    struct Case {
        const char* name;
        std::vector<double> lengths;
        bool progression;
        std::vector<double> want;  // the interned shape; empty: none given
    };
    const Case cases[] = {
        {"two_by_three", {2, 3}, false, {2, 3}},
        {"keeps_rank", {0, 3}, false, {0, 3}},
        {"progression", {2, 3, 4}, true, {2, 3, 4}},
        {"negative", {2, -1}, false, {}},
        {"fraction", {2.5}, false, {}},
        {"rank_eight", {1, 1, 1, 1, 1, 1, 1, 1}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        // A progression is stored by its start and step, not as a list of elements: start 2, step
        // 1 and three elements give 2 3 4. The rule has to produce the same shape from either
        // form.
        const int lengths = c.progression ? progression_const(c.lengths[0], 1, static_cast<int>(c.lengths.size()))
                                          : num_const(c.lengths, TypeInt, true);
        const int left = const_node(lengths);
        const int app = apply_node(code(Prim::Reshape), left, operand(OpenVectorShape), GeneralShape);
        const int old = stale(app);
        CPropState cp;
        walk_from(cp, {left});
        // Lengths that cannot form a shape leave GeneralShape untouched. In contrast 0 3 is a
        // valid shape of rank 2, so it stays 0 by 3 and does not collapse to the empty vector.
        EXPECT_EQ(NodeShape[app], c.want.empty() ? GeneralShape : sHAPE(c.want));
        // The elements of the right operand are unknown, so only the shape is learned and the
        // earlier value stays in place.
        EXPECT_EQ(NodeValue[app], old);
    }

    // Only the single 0 empties the result.
    fresh_tables();
    const int zero = const_node(num_const({0}));
    const int app = apply_node(code(Prim::Reshape), zero, operand(OpenVectorShape), GeneralShape);
    stale(app);
    CPropState cp;
    walk_from(cp, {zero});
    EXPECT_EQ(NodeValue[app], EmptyConst);
    EXPECT_EQ(NodeShape[app], EmptyVectorShape);
}

TEST(CpWalk, PassOneKeepsTheChangedNodes)
{
    fresh_tables();
    // (X+'') and (V take ''), walked in pass 1 before any cycle start.
    const int e1 = const_node(EmptyConst);
    const int left1 = operand(ScalarShape);
    const int folded = apply_node(code(Prim::Plus), left1, e1);
    stale(folded);
    const int e2 = const_node(EmptyConst);
    const int taken = apply_node(code(Prim::Take), operand(ScalarShape), e2);
    stale(taken);
    CPropState cp;
    cp_entry(cp, 1);
    // The list holds both operands of the coming fold, with 77 between them as an entry that
    // belongs to neither application.
    cp.ChangedNodes = {e1, 77, left1};
    cp.SeedNodes = {e2, e1};
    // PropagationPass is a global apart from the pass given to cp_entry, so it is set just for the
    // walk and put back to 0 for the tests that follow.
    PropagationPass = 1;
    cp_walk(cp);
    PropagationPass = 0;
    // The fold replaces its operands at the front; the stop goes last.
    EXPECT_EQ(cp.ChangedNodes, (std::vector<int>{folded, 77, e2}));
}

TEST(CpWalk, AnIndexListFoldIsClosedAtTheNextPosition)
{
    fresh_tables();
    // A[1;2] with the ';' list already valued, walked from its right
    // constant; then -5, walked second.
    const int one = const_node(num_const({1}));
    const int two = const_node(num_const({2}));
    const int list = apply_node(code(Prim::IndexSep), one, two);
    stale(list);
    const int index = apply_node(code(Prim::Index), list, operand(OpenVectorShape));
    const int five = const_node(num_const({5}));
    // The negation holds no value and is not folded. It only puts five under a primitive, so that
    // the walk has a second position at which to close the group.
    apply_node(code(Prim::Negate), -1, five);
    // This reads the next free character position without reserving it, as the same call after the
    // walk returns the same number.
    const int next_char = iNCX0(0, 'W');

    CPropState cp;
    walk_from(cp, {two, five});
    // The fold of the list opened a group keyed on the indexing; the walk's
    // next position closed it, reserving no character slot.
    EXPECT_EQ(SemicolonCount, 0);
    EXPECT_EQ(SemicolonList1, std::vector<int>{index});
    EXPECT_EQ(SemicolonList2, std::vector<int>{next_char});
    EXPECT_EQ(SemicolonList3, std::vector<int>{0});
    EXPECT_EQ(SemicolonRef, next_char);
    EXPECT_EQ(iNCX0(0, 'W'), next_char);

    // A group opened at the last position stays pending.
    fresh_tables();
    const int a = const_node(num_const({1}));
    const int b = const_node(num_const({2}));
    const int last = apply_node(code(Prim::IndexSep), a, b);
    stale(last);
    const int outer = apply_node(code(Prim::Index), last, operand(OpenVectorShape));
    CPropState cp2;
    walk_from(cp2, {b});
    // While a group is open, SemicolonCount holds the node of its indexing, not a tally. No later
    // position follows b, so the number stays and the three lists get no entry.
    EXPECT_EQ(SemicolonCount, outer);
    EXPECT_TRUE(SemicolonList1.empty());
}

}  // namespace
