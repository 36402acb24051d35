// The monadic and dyadic transpose shape rules.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/command.h"
#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// Both markers lie apart from the shape numbers the cases expect or pass in, such as -3 for a
// symbolic shape. expect_result tests for them before it compares numbers, so no case can expect
// -100 or -200 as a real shape.
constexpr int Itself = -100;  // the operand's own shape number
constexpr int NewRow = -200;  // a new row of the given contents

// One line of a case table. The shape is a function, not a number, because its row must be entered
// in the tables after fresh_tables() has run for that case, and the whole array is built before
// the first case starts.
struct ShapeCase {
    const char* what;
    std::function<int()> shape;
    int expect;                 // a shape number, Itself or NewRow
    // Rank, first length, then the further lengths: {2, 3, 2} is 3 by 2. An open length reads as
    // -2, a length given by node 9 as -9, and a vector of 4 reads {1, 4, -1}. Compared only when
    // expect is NewRow, so other cases leave it out.
    std::vector<double> row{};  // the new row, as row_of gives it
};

// Checks a rule's result against a case: the number, or a new row with
// its contents.
void expect_result(const ShapeCase& c, int s, int before, int got)
{
    // Shape numbers grow as rows are added, so a number above the ShapeCount taken before the rule
    // ran proves that the row was added and not found. With before at 20, a result of 20 or less
    // fails even if its contents are right.
    if (c.expect == NewRow) {
        EXPECT_GT(got, before) << c.what;
        EXPECT_EQ(row_of(got), c.row) << c.what;
    } else {
        // The number behind Itself is known only once the case has built its shape, so it is
        // filled in here from s.
        EXPECT_EQ(got, c.expect == Itself ? s : c.expect) << c.what;
    }
}

// Runs the monadic rule on a new operand of the given shape. Each call adds two nodes, the operand
// and its application, before the rule starts; counts of nodes in the tests must allow for both.
int transpose_of(int shape)
{
    int x = operand(shape);
    apply_in_context(Prim::Transpose, -1, x);
    // An impossible value, so that a later check of TwRightShape against the operand's shape
    // passes only if mTRANSPOSE stored it there itself.
    Tw.TwRightShape = -77;  // the rule reads the operand's node
    return mTRANSPOSE();
}

// The application node n: its code, operands and shape.
void expect_apply(int n, Prim p, int left, int right, int shape)
{
    // An ASSERT leaves only this function, not the test that called it. It comes first because a
    // negative n, as from a length that is no node reference, must not index the node tables.
    ASSERT_GE(n, 4);
    ASSERT_EQ(NodeKind[n], NodeKindCode::Apply) << "node " << n;
    // What NodeLink means depends on the node's kind: for an application it indexes the Op tables,
    // for a numeric constant the Const tables. Hence the kind is asserted before the link is
    // followed.
    const int e = NodeLink[n];
    EXPECT_EQ(OpCode[e], code(p)) << "node " << n;
    EXPECT_EQ(OpLeft[e], left) << "node " << n;
    EXPECT_EQ(OpRight[e], right) << "node " << n;
    EXPECT_EQ(NodeShape[n], shape) << "node " << n;
    EXPECT_EQ(NodeValue[n], -1) << "node " << n << ": no value is assumed";
}

// The values of constant node n.
std::vector<double> constant_values(int n)
{
    // EXPECT and not ASSERT, since an ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(NodeKind[n], NodeKindCode::NumConst);
    const int c = NodeLink[n];
    // The first value stands in ConstValue, the rest in NCVTAIL from the position held in
    // ConstStep. For the constant 4 3 the loop runs once, with i = 1, and reads the 3 at that
    // position itself. A constant of one value never touches NCVTAIL.
    std::vector<double> v{ConstValue[c]};
    for (int i = 1; i < real_to_int(ConstLength[c]); ++i)
        v.push_back(NCVTAIL[real_to_int(ConstStep[c]) + i - 1]);
    return v;
}

// Like right_of, valid for an application node only, because the link is taken as an index into
// the Op tables.
int left_of(int n) { return OpLeft[NodeLink[n]]; }
int right_of(int n) { return OpRight[NodeLink[n]]; }

// ---- monadic transpose ----------------------------------------------------

TEST(MonadicTransposeRule, ResultShapeByOperand)
{
    // Further lengths are held either all as numbers or as one mark for the lot. So open by 3 by 4
    // turns into 4 with open further lengths, {3, 4, -2}, and the known 3 is given up. 5 by open
    // by open would need its 5 among open lengths, which leaves only the open rank 3 shape. Shapes
    // that read the same in reverse, such as 3 by 3 or all open, keep their number.
    const ShapeCase cases[] = {
        {"scalar", [] { return ScalarShape; }, Itself},
        {"one-element vector", [] { return OneElementShape; }, Itself},
        {"empty vector", [] { return EmptyVectorShape; }, Itself},
        {"vector of 5", [] { return lengths_row({5}); }, Itself},
        {"3 by 3", [] { return lengths_row({3, 3}); }, Itself},
        {"unit matrix", [] { return UnitMatrixShape; }, Itself},
        {"2 by 3", [] { return lengths_row({2, 3}); }, NewRow, {2, 3, 2}},
        {"open by 5", [] { return shape_row(2, OpenLength, {5}); }, NewRow, {2, 5, -2}},
        {"4 by open", [] { return shape_row_marked(2, 4, OpenLength); }, NewRow, {2, -2, 4}},
        {"4 by open, as a join writes it", [] { return shape_row_marked(2, 4, JoinedOpenLengths); }, NewRow,
         {2, -2, 4}},
        {"node 9 by 5", [] { return shape_row(2, node_reference(9), {5}); }, NewRow, {2, 5, -9}},
        {"4 by node 9", [] { return shape_row_marked(2, 4, node_reference(9)); }, NewRow, {2, -9, 4}},
        {"open by open, fresh", [] { return shape_row_marked(2, OpenLength, OpenLength); }, NewRow, {2, -2, -2}},
        {"2 by 3 by 4", [] { return lengths_row({2, 3, 4}); }, NewRow, {3, 4, 3, 2}},
        {"2 by 3 by 4 by 5", [] { return lengths_row({2, 3, 4, 5}); }, NewRow, {4, 5, 4, 3, 2}},
        {"open matrix", [] { return OpenMatrixShape; }, Itself},
        {"open rank 3", [] { return OpenRank3Shape; }, Itself},
        {"general", [] { return GeneralShape; }, Itself},
        {"open rank 4", [] { return OpenRank4Shape; }, Itself},
        {"open rank 5", [] { return OpenRank4Shape + 1; }, Itself},
        {"open rank 6", [] { return OpenRank4Shape + 2; }, Itself},
        {"open rank 7", [] { return OpenRank7Shape; }, Itself},
        {"rank 3, all open, fresh", [] { return shape_row_marked(3, OpenLength, OpenLength); }, Itself},
        {"rank 3, all open, joined", [] { return shape_row_marked(3, OpenLength, JoinedOpenLengths); }, Itself},
        {"5 by open by open", [] { return shape_row_marked(3, 5, OpenLength); }, OpenRank3Shape},
        {"5 by node lengths", [] { return shape_row_marked(4, 5, node_reference(9)); }, OpenRank4Shape},
        // An open first length on stored further lengths: no node for it.
        {"open by 3 by 4", [] { return shape_row(3, OpenLength, {3, 4}); }, NewRow, {3, 4, -2}},
        // A rank open or given by a node in a row of its own, and no row.
        {"fresh row of open rank", [] { return shape_row_marked(OpenLength, 2, 5); }, GeneralShape},
        {"rank given by a node", [] { return shape_row_marked(node_reference(9), 2, 5); }, GeneralShape},
        {"no shape", [] { return NoShape; }, GeneralShape},
        {"symbolic", [] { return -3; }, GeneralShape},
    };
    for (const ShapeCase& c : cases) {
        // Must come before c.shape() and before the counts are read, since both depend on the
        // state of the tables.
        fresh_tables();
        const int s = c.shape();
        const int before = ShapeCount;
        // Read before transpose_of adds anything, so the final count must be two above the start.
        // A rule that built nodes for lengths in one of these cases would exceed it.
        const int nodes = NodeCount + 1;  // the operand node
        const int got = transpose_of(s);
        EXPECT_EQ(Tw.TwRightShape, s) << c.what;
        expect_result(c, s, before, got);
        EXPECT_EQ(NodeCount, nodes + 1) << c.what << ": only the operand and the application";
        expect_sound_shape_rows();
    }
}

TEST(MonadicTransposeRule, EveryTranspositionGetsItsOwnRow)
{
    // Equal contents do not mean equal shape numbers here: 2 by 3 transposed twice gives two rows
    // that both read {2, 3, 2}. Lengths therefore have to be compared through row_of, not by
    // number.
    fresh_tables();
    const int m = lengths_row({2, 3});
    const int a = transpose_of(m);
    const int b = transpose_of(m);
    EXPECT_NE(a, b);
    EXPECT_EQ(row_of(a), row_of(b));
}

// A first length given by node n moves into the further lengths, which
// node n completes: the stored lengths (reversed) catenated with n.
TEST(MonadicTransposeRule, NodeFirstLengthCompletesTheStoredFurtherLengths)
{
    struct Case {
        std::vector<double> further;
        std::vector<double> middle;  // the constant before n
        int first;                   // the result's first length
        int catenated;               // the shape of the catenation
    };
    // With n by 3 by 4 by 5 the result is 5 by 4 by 3 by n: 5 becomes the first length, 4 3 is the
    // constant, and 4 3 catenated with n has three elements, hence TripleShape.
    const Case cases[] = {
        {{3, 4}, {3}, 4, PairShape},
        {{3, 4, 5}, {4, 3}, 5, TripleShape},
    };
    for (const Case& c : cases) {
        fresh_tables();
        const int n = operand(ScalarShape, TypeInt, "N");
        // The further lengths leave out the first one, so the rank is one more than their number.
        const int r = static_cast<int>(c.further.size()) + 1;
        const int got = transpose_of(shape_row(r, node_reference(n), c.further));
        ASSERT_EQ(ShapeRank[got], r);
        EXPECT_EQ(ShapeFirstLength[got], c.first);
        const int cat = referenced_node(ShapeMoreLengths[got]);
        // Passing left_of(cat) as the expected left operand leaves that operand open here; the two
        // checks below look at its values and its shape.
        expect_apply(cat, Prim::Catenate, left_of(cat), n, c.catenated);
        EXPECT_EQ(constant_values(left_of(cat)), c.middle);
        // A single middle length is a scalar constant, not a one-element vector.
        EXPECT_EQ(NodeShape[left_of(cat)], c.middle.size() == 1 ? ScalarShape : PairShape);
        expect_sound_shape_rows();
    }
}

// Further lengths given by node m: the result's first length is the last
// of them, (r-2) drop m; with a node first length n the further lengths are
// the middle ones reversed, catenated with n.
TEST(MonadicTransposeRule, NodeFurtherLengthsGiveNodesForTheMovedLengths)
{
    fresh_tables();
    // The shape of M has to match the rank: a rank 3 row has two further lengths, so M is a pair,
    // and the rank 4 row below needs a triple.
    const int m = operand(PairShape, TypeInt, "M");
    const int n = operand(ScalarShape, TypeInt, "N");
    // Take n = 4 and m = 5 6, that is 4 by 5 by 6. The result is 6 by 5 by 4: 1 drop m gives the
    // 6, and 1 take m catenated with n gives 5 4.
    int got = transpose_of(shape_row_marked(3, node_reference(n), node_reference(m)));
    const int last = referenced_node(ShapeFirstLength[got]);
    expect_apply(last, Prim::Drop, OneNode, m, OneElementShape);
    const int cat = referenced_node(ShapeMoreLengths[got]);
    expect_apply(cat, Prim::Catenate, left_of(cat), n, PairShape);
    // One middle length reads the same in reverse, so the take stands directly under the
    // catenation, without a Reverse node.
    expect_apply(left_of(cat), Prim::Take, OneNode, m, OneElementShape);

    // Rank 4: 2 drop m; the reverse of 2 take m.
    const int m4 = operand(TripleShape, TypeInt, "M");
    // With n = 4 and m = 5 6 7 the first length is 2 drop m, the 7. The further lengths are 2 take
    // m, 5 6, reversed to 6 5 and catenated with n to 6 5 4.
    got = transpose_of(shape_row_marked(4, node_reference(n), node_reference(m4)));
    const int last4 = referenced_node(ShapeFirstLength[got]);
    expect_apply(last4, Prim::Drop, left_of(last4), m4, OneElementShape);
    EXPECT_EQ(constant_values(left_of(last4)), std::vector<double>{2});
    const int cat4 = referenced_node(ShapeMoreLengths[got]);
    expect_apply(cat4, Prim::Catenate, left_of(cat4), n, TripleShape);
    const int rev = left_of(cat4);
    // The left operand is -1 because Reverse is applied monadically; the take is reached through
    // the right operand.
    expect_apply(rev, Prim::Reverse, -1, right_of(rev), PairShape);
    const int take = right_of(rev);
    expect_apply(take, Prim::Take, left_of(take), m4, PairShape);
    EXPECT_EQ(constant_values(left_of(take)), std::vector<double>{2});
    expect_sound_shape_rows();
}

// An open length gets no node: with node lengths m and an open first
// length only the first length (from m) is built.
TEST(MonadicTransposeRule, OpenFirstLengthBuildsNoNode)
{
    fresh_tables();
    const int m = operand(PairShape, TypeInt, "M");
    const int s = shape_row_marked(3, OpenLength, node_reference(m));
    // The steps of transpose_of are written out because NodeCount has to be read between the
    // application and the call of the rule.
    const int x = operand(s);
    apply_in_context(Prim::Transpose, -1, x);
    const int nodes = NodeCount;
    const int got = mTRANSPOSE();
    // The one node is the drop that yields the first length. The middle length could be taken from
    // m too, but beside an open length it could not be kept, so no take or catenation may appear.
    EXPECT_EQ(NodeCount, nodes + 1);
    EXPECT_EQ(ShapeMoreLengths[got], OpenLength);
    expect_apply(referenced_node(ShapeFirstLength[got]), Prim::Drop, OneNode, m, OneElementShape);
    // Goes over the nodes the rule added, whose numbers start just above the count read before the
    // call.
    for (int k = nodes + 1; k <= NodeCount; ++k)
        for (int operand_node : {left_of(k), right_of(k)})
            EXPECT_NE(operand_node, OpenScalarNode);
}

// ---- dyadic transpose -----------------------------------------------------

struct DyadicCase {
    const char* what;
    // Copied to IndexOrigin before the rule runs; the axes are written in this origin, so 2 1 in
    // origin 1 means the same as 1 0 in origin 0.
    int origin;
    std::vector<double> axes;  // the constant left operand
    std::function<int()> shape;
    int expect;                 // a shape number, Itself or NewRow
    std::vector<double> row{};  // the new row, as row_of gives it
};

// Builds the constant left operand, the right operand and the application, then returns the rule's
// whole list of results. IndexOrigin must be set by the caller beforehand.
std::vector<int> dyadic_transpose(const std::vector<double>& axes, int shape, int type = TypeInt)
{
    int p = const_node(num_const(axes, type, true));
    int a = operand(shape);
    apply_in_context(Prim::DyadicTranspose, p, a);
    return dTRANSPOSE();
}

TEST(DyadicTransposeRule, ResultShapeByAxesAndOperand)
{
    // Axis i of the operand becomes the result axis that the i-th number names. 2 0 1 on 2 by 3 by
    // 4 sends the 2 to the last place and gives 3 by 4 by 2. Axes with the same number form a
    // diagonal of the least length: 0 1 0 gives min(2, 4) = 2, then 3. If one of the lengths on a
    // diagonal is open, so is the least. Lengths 0 to 3 of a vector have fixed shapes; from 4 on a
    // row is needed.
    const DyadicCase cases[] = {
        {"1 0 on 2 by 3", 0, {1, 0}, [] { return lengths_row({2, 3}); }, NewRow, {2, 3, 2}},
        {"2 1 on 2 by 3", 1, {2, 1}, [] { return lengths_row({2, 3}); }, NewRow, {2, 3, 2}},
        {"0 1 on 2 by 3", 0, {0, 1}, [] { return lengths_row({2, 3}); }, Itself},
        {"1 2 on 2 by 3", 1, {1, 2}, [] { return lengths_row({2, 3}); }, Itself},
        // One diagonal: the vector of the least length.
        {"0 0 on 3 by 5", 0, {0, 0}, [] { return lengths_row({3, 5}); }, TripleShape},
        {"0 0 on 2 by 5", 0, {0, 0}, [] { return lengths_row({2, 5}); }, PairShape},
        {"0 0 on 1 by 5", 0, {0, 0}, [] { return lengths_row({1, 5}); }, OneElementShape},
        {"0 0 on 0 by 5", 0, {0, 0}, [] { return lengths_row({0, 5}); }, EmptyVectorShape},
        {"0 0 on 4 by 5", 0, {0, 0}, [] { return lengths_row({4, 5}); }, NewRow, {1, 4, -1}},
        {"0 0 on 5 by 4", 0, {0, 0}, [] { return lengths_row({5, 4}); }, NewRow, {1, 4, -1}},
        {"1 1 on 3 by 5", 1, {1, 1}, [] { return lengths_row({3, 5}); }, TripleShape},
        {"0 0 0 on 6 by 7 by 5", 0, {0, 0, 0}, [] { return lengths_row({6, 7, 5}); }, NewRow, {1, 5, -1}},
        {"0 0 on 3 by open", 0, {0, 0}, [] { return shape_row_marked(2, 3, OpenLength); }, OpenVectorShape},
        {"0 0 on open by 3", 0, {0, 0}, [] { return shape_row(2, OpenLength, {3}); }, OpenVectorShape},
        {"0 1 0 on 2 by 3 by 4", 0, {0, 1, 0}, [] { return lengths_row({2, 3, 4}); }, NewRow, {2, 2, 3}},
        {"2 1 2 on 2 by 3 by 4", 1, {2, 1, 2}, [] { return lengths_row({2, 3, 4}); }, NewRow, {2, 3, 2}},
        {"2 0 1 on 2 by 3 by 4", 0, {2, 0, 1}, [] { return lengths_row({2, 3, 4}); }, NewRow, {3, 3, 4, 2}},
        {"vector, 0", 0, {0}, [] { return lengths_row({5}); }, Itself},
        {"vector, 1", 1, {1}, [] { return OpenVectorShape; }, Itself},
        {"scalar, no axes", 0, {}, [] { return ScalarShape; }, ScalarShape},
        {"open matrix, 1 0", 0, {1, 0}, [] { return OpenMatrixShape; }, OpenMatrixShape},
        {"open matrix, 0 0", 0, {0, 0}, [] { return OpenMatrixShape; }, OpenVectorShape},
        {"open rank 3, 0 1 0", 0, {0, 1, 0}, [] { return OpenRank3Shape; }, OpenMatrixShape},
        {"open rank 4, 0 1 2 0", 0, {0, 1, 2, 0}, [] { return OpenRank4Shape; }, OpenRank3Shape},
        {"open rank 4, 1 2 3 1", 1, {1, 2, 3, 1}, [] { return OpenRank4Shape; }, OpenRank3Shape},
        {"rank 3 all open, fresh, 1 0 2", 0, {1, 0, 2},
         [] { return shape_row_marked(3, OpenLength, OpenLength); }, OpenRank3Shape},
        {"rank 4, node lengths, 0 1 1 2", 0, {0, 1, 1, 2},
         [] { return shape_row_marked(4, node_reference(9), node_reference(10)); }, OpenRank3Shape},
        // First length stored, further lengths open.
        {"2 by open: 1 0 2", 0, {1, 0, 2}, [] { return shape_row_marked(3, 2, OpenLength); }, OpenRank3Shape},
        {"2 by open: 0 2 1", 0, {0, 2, 1}, [] { return shape_row_marked(3, 2, OpenLength); }, Itself},
        {"2 by open: 0 0 1", 0, {0, 0, 1}, [] { return shape_row_marked(3, 2, OpenLength); }, OpenMatrixShape},
        {"2 by open: 0 1 1", 0, {0, 1, 1}, [] { return shape_row_marked(3, 2, OpenLength); }, NewRow, {2, 2, -2}},
        {"2 by node lengths: identity", 0, {0, 1, 2},
         [] { return shape_row_marked(3, 2, node_reference(9)); }, Itself},
        // The node's vector is not in the permuted order: the lengths are open.
        {"2 by node lengths: 0 2 1", 0, {0, 2, 1},
         [] { return shape_row_marked(3, 2, node_reference(9)); }, NewRow, {3, 2, -2}},
        // First length open, further lengths stored.
        {"open by 3 by 4: identity", 0, {0, 1, 2}, [] { return shape_row(3, OpenLength, {3, 4}); }, Itself},
        {"open by 3 by 4: 1 0 2", 0, {1, 0, 2}, [] { return shape_row(3, OpenLength, {3, 4}); }, OpenRank3Shape},
        {"open by 3 by 4: 0 2 1", 0, {0, 2, 1}, [] { return shape_row(3, OpenLength, {3, 4}); }, NewRow,
         {3, -2, 4, 3}},
        {"open by 3 by 4: 1 2 2", 1, {1, 2, 2}, [] { return shape_row(3, OpenLength, {3, 4}); }, NewRow,
         {2, -2, 3}},
        {"node by 4 by 3: 0 1 1", 0, {0, 1, 1}, [] { return shape_row(3, node_reference(9), {4, 3}); }, NewRow,
         {2, -2, 3}},
    };
    for (const DyadicCase& c : cases) {
        fresh_tables();
        IndexOrigin = c.origin;
        const int s = c.shape();
        const int before = ShapeCount;
        const std::vector<int> got = dyadic_transpose(c.axes, s);
        // Asserted, since got[0] is read below.
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(Tw.TwRightShape, s) << c.what;
        // Repacked so that expect_result serves both rules; the axes and the origin play no part
        // in the comparison.
        ShapeCase as_shape{c.what, c.shape, c.expect, c.row};
        expect_result(as_shape, s, before, got[0]);
        expect_sound_shape_rows();
    }
    // IndexOrigin is global and outlives the test, so the last case's origin must not reach the
    // tests that follow.
    IndexOrigin = 0;
}

TEST(DyadicTransposeRule, ProgressionAxes)
{
    fresh_tables();
    IndexOrigin = 0;
    // Start 1, step -1, two elements. The axes are given by a rule of progression and not as a
    // list of values, and must give the same result as the constant 1 0 does.
    const int p = const_node(progression_const(1, -1, 2));  // 1 0
    const int a = operand(lengths_row({2, 3}));
    apply_in_context(Prim::DyadicTranspose, p, a);
    EXPECT_EQ(row_of(first_of(dTRANSPOSE())), (std::vector<double>{2, 3, 2}));
}

TEST(DyadicTransposeRule, KeptFirstLengthIsInterned)
{
    fresh_tables();
    IndexOrigin = 0;
    // Entered first, so that the rule has a row to find. It is what 0 1 1 makes of 2 by open by
    // open: the 2 stays, and the diagonal of two open lengths is open.
    const int kept = shape_row_marked(2, 2, OpenLength);
    const int s = shape_row_marked(3, 2, OpenLength);
    EXPECT_EQ(first_of(dyadic_transpose({0, 1, 1}, s)), kept);
    const int before = ShapeCount;
    // A repeated call must give the same number and leave ShapeCount alone, unlike the monadic
    // rule, which adds a row each time.
    EXPECT_EQ(first_of(dyadic_transpose({0, 1, 1}, s)), kept);
    EXPECT_EQ(ShapeCount, before);
}

// Without a constant left operand the program checks at run time that it
// is a permutation: the result has A's rank, its lengths open.
TEST(DyadicTransposeRule, UnknownAxes)
{
    struct Case {
        int shape;
        int expect;
    };
    // Only the rank survives: the vector of 3 becomes an open vector, its length dropped. Where
    // the operand has no row to read a rank from, the result is general.
    const Case cases[] = {
        {ScalarShape, ScalarShape}, {OpenVectorShape, OpenVectorShape}, {TripleShape, OpenVectorShape},
        {OpenMatrixShape, OpenMatrixShape}, {OpenRank3Shape, OpenRank3Shape}, {GeneralShape, GeneralShape},
        {NoShape, GeneralShape}, {-5, GeneralShape},
    };
    for (const Case& c : cases) {
        fresh_tables();
        const int p = operand(OpenVectorShape, TypeInt, "P");
        const int a = operand(c.shape);
        apply_in_context(Prim::DyadicTranspose, p, a);
        EXPECT_EQ(dTRANSPOSE(), std::vector<int>{c.expect}) << "shape " << c.shape;
    }
    // Kept out of the table because the table holds ready shape numbers, while this row must be
    // built after fresh_tables(). 2 by 3 keeps its rank 2 and loses both lengths.
    fresh_tables();
    const int p = operand(OpenVectorShape, TypeInt, "P");
    const int a = operand(lengths_row({2, 3}));
    apply_in_context(Prim::DyadicTranspose, p, a);
    EXPECT_EQ(dTRANSPOSE(), std::vector<int>{OpenMatrixShape});
}

TEST(DyadicTransposeRule, ConstantAxesOnAnOperandWithoutARow)
{
    // Two constant axes do not make the rule conclude that the operand is a matrix. The result is
    // general and the rule returns, whereas an operand of GeneralShape itself makes it stop, as
    // the Stops test shows.
    for (int s : {NoShape, -2, -6}) {
        fresh_tables();
        EXPECT_EQ(dyadic_transpose({1, 0}, s), std::vector<int>{GeneralShape}) << s;
    }
}

// The message is padded to 69 characters and the hint follows at once; its 39 characters bring the
// line to 108. The wording is compared character by character, so it has to stay exactly as the
// program prints it.
std::string row44_with_hint()
{
    std::string row = "44 ILLEGAL LEFT ARGUMENT FOR TRANSPOSE";
    row.resize(69, ' ');
    return row + " May due to []IO: 1 1&. should be 0 0&.";
}

// For messages without a hint. A text longer than 69 characters would be cut, not kept whole.
std::string padded69(std::string text)
{
    text.resize(69, ' ');
    return text;
}

TEST(DyadicTransposeRule, Stops)
{
    struct Case {
        const char* what;
        int origin;
        std::vector<double> axes;
        int type;
        std::function<int()> shape;
        std::string message;
    };
    const std::string illegal = row44_with_hint();
    ASSERT_EQ(illegal.size(), 108u);
    // Axes must start at the origin and leave no number out: 0 2 lacks 1, and 2 2 in origin 1
    // lacks 1. A wrong count of axes is a rank error even when the numbers themselves have no gap,
    // as with 0 1 2 on a matrix. The two restriction messages are compared without padding.
    const Case cases[] = {
        {"1 1, origin 0", 0, {1, 1}, TypeInt, [] { return lengths_row({3, 5}); }, illegal},
        {"0 2 on a matrix", 0, {0, 2}, TypeInt, [] { return lengths_row({3, 5}); }, illegal},
        {"0 0 2 on rank 3", 0, {0, 0, 2}, TypeInt, [] { return lengths_row({3, 5, 2}); }, illegal},
        {"2 2 on a matrix, origin 1", 1, {2, 2}, TypeInt, [] { return OpenMatrixShape; }, illegal},
        // Axis numbers outside the origin's range.
        {"0 -1, origin 0", 0, {0, -1}, TypeInt, [] { return lengths_row({3, 5}); }, illegal},
        {"1 0, origin 1", 1, {1, 0}, TypeInt, [] { return lengths_row({3, 5}); }, illegal},
        {"three axes on a matrix", 0, {0, 1, 2}, TypeInt, [] { return lengths_row({3, 5}); },
         padded69("42 RANK ERROR")},
        {"one axis on a matrix", 0, {0}, TypeInt, [] { return lengths_row({3, 5}); }, padded69("42 RANK ERROR")},
        {"1.5 0", 0, {1.5, 0}, TypeReal, [] { return lengths_row({3, 5}); },
         padded69("43 DOMAIN ERROR: LEFT ARGUMENT MUST BE NUMERICAL")},
        {"general shape", 0, {1, 0}, TypeInt, [] { return GeneralShape; },
         "Compiler restriction: no non-const. rank variable."},
        {"rank given by a node", 0, {1, 0}, TypeInt, [] { return shape_row_marked(node_reference(9), 3, 5); },
         "Compiler restriction: no non-const. rank variable."},
    };
    for (const Case& c : cases) {
        fresh_tables();
        IndexOrigin = c.origin;
        const int s = c.shape();
        // The rule is expected to end the program, so it runs under run_captured, which hands back
        // the exit status and the output. The list that dyadic_transpose would return is of no
        // interest here.
        auto [status, out] = run_captured([&] { dyadic_transpose(c.axes, s, c.type); });
        EXPECT_EQ(status, 99) << c.what;
        EXPECT_EQ(out, framed(c.message)) << c.what;
    }
    // Put back for the same reason as after the table of result shapes: the last origin used would
    // otherwise remain set.
    IndexOrigin = 0;
}

}  // namespace
