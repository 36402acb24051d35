// Reduction shape rule.
#include <string>
#include <vector>

#include "frontend/parse_dump.h"
#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// Two derived codes of the same function, so a difference between their results comes from the
// axis alone.
const int PlusLast = derived_code(OperatorKind::ReduceLast, code(Prim::Plus));
const int PlusFirst = derived_code(OperatorKind::ReduceFirst, code(Prim::Plus));

// Makes the reduction `code` of an operand of shape s, sets the walk
// context for it and applies the rule; the application node in `node`.
int reduce(int code, int s, int* node = nullptr)
{
    // Adds two nodes, the operand and the application, which callers include when they compare
    // NodeCount. The -1 stands where a left operand would go.
    const int n = apply_in_context(code, -1, operand(s));
    // Handed out before the rule runs, so the caller can see afterwards whether the rule wrote a
    // shape to this node.
    if (node)
        *node = n;
    return rEDUCTION();
}

// Marks an expected result as a row added by the call, whose contents are then compared in place
// of its number.
constexpr int NewRow = -100;

// `row` counts only when `number` is NewRow. For a ready-made shape such as PairShape the number
// alone is compared.
struct Want {
    int number;
    std::vector<double> row = {};
};

// Fresh tables for each test. KnownRows also renews them for each case, as it checks the exact
// number of an added row.
class ReductionRule : public testing::Test {
protected:
    void SetUp() override { fresh_tables(); }
};

TEST_F(ReductionRule, FixedResults)
{
    // Made before the array and the counts, so it is not taken for a row of the rule.
    const int five = lengths_row({5});
    const struct {
        const char* name;
        int shape, result;
    } cases[] = {
        {"scalar", ScalarShape, ScalarShape},
        {"one-element vector", OneElementShape, ScalarShape},
        {"empty vector", EmptyVectorShape, ScalarShape},
        {"open vector", OpenVectorShape, ScalarShape},
        {"pair", PairShape, ScalarShape},
        {"triple", TripleShape, ScalarShape},
        {"another vector", five, ScalarShape},
        {"open matrix", OpenMatrixShape, OpenVectorShape},
        {"open rank 3", OpenRank3Shape, OpenMatrixShape},
        {"open rank", GeneralShape, GeneralShape},
        {"unit matrix", UnitMatrixShape, OneElementShape},
        {"another row of open rank", shape_row_marked(-2, -2, -2), GeneralShape},
        {"no shape yet", NoShape, GeneralShape},
        {"a number past the table", 1000, GeneralShape},
        {"a symbolic number not handed out", -2, GeneralShape},
    };
    // Both axes must agree for these shapes: a vector has only one axis, and the matrices here
    // have equal or open lengths on both. -2 gives GeneralShape only because iNCX has not handed
    // it out; later tests show what happens once it has.
    for (const auto& c : cases)
        for (int code : {PlusLast, PlusFirst}) {
            SCOPED_TRACE(testing::Message() << c.name << ", code " << code);
            int node = -1;
            // Read before reduce() runs, which is why the two nodes that reduce() makes are added
            // in advance.
            const int shapes = ShapeCount, nodes = NodeCount + 2;  // the operand and the application
            auto [status, out] = run_captured([&] { EXPECT_EQ(reduce(code, c.shape, &node), c.result); });
            EXPECT_EQ(out, "");
            EXPECT_EQ(ShapeCount, shapes);
            EXPECT_EQ(NodeCount, nodes);
            // The result is only returned. The rule leaves the application node without a shape in
            // these cases.
            EXPECT_EQ(NodeShape[node], NoShape);
        }
    expect_sound_shape_rows();
}

// A row of rank 0 other than shape 0 (which the invariants rule out) reduces to a scalar.
TEST_F(ReductionRule, AnyRowOfRankZeroGivesAScalar)
{
    // This row breaks the table's invariants on purpose, so the test ends without the soundness
    // check.
    const int z = shape_row_marked(0, -1, -1);
    EXPECT_EQ(reduce(PlusLast, z), ScalarShape);
    EXPECT_EQ(reduce(PlusFirst, z), ScalarShape);
}

// A row to be made for a case. Unlike an operand given by number, it adds a row each time make()
// is called.
struct Operand {
    double rank, first;
    std::vector<double> more;
    int marker = NoLength;
};

// The marker is used only when no further lengths are given. Call it after fresh_tables() and
// before the counts are taken.
int make(const Operand& o)
{
    return o.more.empty() ? shape_row_marked(o.rank, o.first, o.marker) : shape_row(o.rank, o.first, o.more);
}

TEST_F(ReductionRule, KnownRows)
{
    // The last axis drops the last length and the first axis drops the first: 2 by 3 by 4 gives
    // {2, 2, 3} or {2, 3, 4}. With open further lengths the first length survives only along the
    // last axis, since along the first axis the new first length is itself unknown: rank 4 with 5
    // and open gives {3, 5, -2} or {3, -2, -2}. A row of rank 3 with marker -1 reads as open too.
    const struct {
        const char* name;
        Operand operand;
        Want last, first;
    } cases[] = {
        {"2x6", {2, 2, {6}}, {PairShape}, {NewRow, {1, 6, -1}}},
        {"3x2", {2, 3, {2}}, {TripleShape}, {PairShape}},
        {"1x3", {2, 1, {3}}, {OneElementShape}, {TripleShape}},
        {"open x 2", {2, -2, {2}}, {OpenVectorShape}, {PairShape}},
        {"4 x open", {2, 4, {}, -2}, {NewRow, {1, 4, -1}}, {OpenVectorShape}},
        {"5x6", {2, 5, {6}}, {NewRow, {1, 5, -1}}, {NewRow, {1, 6, -1}}},
        {"0x3", {2, 0, {3}}, {NewRow, {1, 0, -1}}, {TripleShape}},
        {"2x3x4", {3, 2, {3, 4}}, {NewRow, {2, 2, 3}}, {NewRow, {2, 3, 4}}},
        {"2x3x4x5", {4, 2, {3, 4, 5}}, {NewRow, {3, 2, 3, 4}}, {NewRow, {3, 3, 4, 5}}},
        {"rank 4, open further lengths", {4, 5, {}, -2}, {NewRow, {3, 5, -2}}, {NewRow, {3, -2, -2}}},
        {"rank 3, joined open marker", {3, 2, {}, -3}, {NewRow, {2, 2, -2}}, {NewRow, {2, -2, -2}}},
        {"rank 3, no further lengths", {3, 2, {}, -1}, {NewRow, {2, 2, -2}}, {NewRow, {2, -2, -2}}},
    };
    for (const auto& c : cases)
        for (bool last : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (last ? " along the last axis" : " along the first axis"));
            // Needed for both axes of each case, so that a row added along one axis is not there
            // for the other.
            fresh_tables();
            const int s = make(c.operand);
            const Want& want = last ? c.last : c.first;
            int node = -1;
            // The shape count is taken after make(), so the operand's own row is not counted.
            const int shapes = ShapeCount, nodes = NodeCount + 2;
            auto [status, out] = run_captured([&] {
                const int t = reduce(last ? PlusLast : PlusFirst, s, &node);
                if (want.number != NewRow) {
                    EXPECT_EQ(t, want.number);
                    EXPECT_EQ(ShapeCount, shapes);
                } else {
                    // Exactly one row is added and it is the one returned, so reading it with
                    // row_of below stays within the table unless this check has failed.
                    EXPECT_EQ(t, shapes + 1);
                    EXPECT_EQ(ShapeCount, shapes + 1);
                    EXPECT_EQ(row_of(t), want.row);
                }
                // Only a last-axis reduction of rank 3 or more gives the node its row.
                EXPECT_EQ(NodeShape[node], last && c.operand.rank > 2 ? t : NoShape);
            });
            EXPECT_EQ(status, -1);
            EXPECT_EQ(out, "");
            EXPECT_EQ(NodeCount, nodes);
            expect_sound_shape_rows();
        }
}

TEST_F(ReductionRule, FurtherLengthsAreShared)
{
    const int s = lengths_row({2, 3, 4});
    // The slots hold 3 4 and the result is 2 by 3. Its rank of 2 limits the reading to the 3, so
    // nothing has to be copied.
    EXPECT_EQ(ShapeMoreLengths[reduce(PlusLast, s)], ShapeMoreLengths[s]);
    // The result is 3 by 4: the 3 moves into the first length and the further lengths start one
    // slot later, at the 4.
    EXPECT_EQ(ShapeMoreLengths[reduce(PlusFirst, s)], ShapeMoreLengths[s] + 1);
    // Every call adds a row.
    EXPECT_NE(reduce(PlusLast, s), reduce(PlusLast, s));
}

// The operand of a node: its code, its operands and its shape.
struct Applied {
    int code, left, right, shape;
    // Lets one EXPECT_EQ compare the code, both operands and the shape together.
    bool operator==(const Applied&) const = default;
};
// Used by the test library to print both values when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Applied& a)
{
    return os << "code " << a.code << " (" << a.left << ", " << a.right << ") shape " << a.shape;
}
// Turns a reference, as a shape row stores it, into the application it names. The EXPECT does not
// stop the test, so a field that is no reference is reported and then read all the same.
Applied applied(double reference)
{
    EXPECT_TRUE(is_node_reference(reference)) << reference;
    const int n = referenced_node(reference);
    EXPECT_EQ(NodeKind[n], NodeKindCode::Apply);
    const int e = NodeLink[n];
    return {OpCode[e], OpLeft[e], OpRight[e], NodeShape[n]};
}

TEST_F(ReductionRule, NodeFurtherLengths)
{
    const int y = operand(OpenVectorShape, TypeInt, "Y");
    // Rank 3 with first length 4 and the other two lengths in y. A negated node number is a
    // reference.
    const int s = shape_row_marked(3, 4, -y);
    // Along the last axis: the further lengths without the last, by a drop node.
    const int t = reduce(PlusLast, s);
    // Both checks hold whatever y is: the rank is known, and the first length is not touched along
    // the last axis.
    EXPECT_EQ(ShapeRank[t], 2);
    EXPECT_EQ(ShapeFirstLength[t], 4);
    EXPECT_EQ(applied(ShapeMoreLengths[t]), (Applied{code(Prim::Drop), -1, y, OneElementShape}));
    // Along the first axis neither length is known.
    const int nodes = NodeCount;
    // Taking the new first length out of y would need a node. The rule builds none and leaves both
    // lengths open.
    EXPECT_EQ(row_of(reduce(PlusFirst, s)), (std::vector<double>{2, -2, -2}));
    EXPECT_EQ(NodeCount, nodes + 2);  // the operand and the application only
    expect_sound_shape_rows();
}

TEST_F(ReductionRule, NodeRanks)
{
    const int m = operand(ScalarShape, TypeInt, "M");
    const int y = operand(OpenVectorShape, TypeInt, "Y");
    // The expected rank when the operand's rank is the value of node M: an application that
    // subtracts one from it. It serves for both axes, since either reduction removes one
    // dimension.
    const Applied rank_less_one{code(Prim::Minus), m, OneNode, OneElementShape};

    int node = -1;
    int t = reduce(PlusLast, shape_row_marked(-m, 3, -2), &node);
    // A rank given by a node counts like a known rank above 2: along the last axis the node gets
    // its row, along the first axis it does not.
    EXPECT_EQ(NodeShape[node], t);
    EXPECT_EQ(applied(ShapeRank[t]), rank_less_one);
    EXPECT_EQ(ShapeFirstLength[t], 3);
    EXPECT_EQ(ShapeMoreLengths[t], OpenLength);

    t = reduce(PlusFirst, shape_row_marked(-m, 3, -2), &node);
    EXPECT_EQ(NodeShape[node], NoShape);
    EXPECT_EQ(applied(ShapeRank[t]), rank_less_one);
    // With further lengths open, the length that moves to the front is unknown.
    EXPECT_EQ(ShapeFirstLength[t], OpenLength);
    EXPECT_EQ(ShapeMoreLengths[t], OpenLength);

    // Node further lengths lose their last through a drop node, as for a known rank.
    t = reduce(PlusLast, shape_row_marked(-m, 3, -y));
    EXPECT_EQ(applied(ShapeMoreLengths[t]), (Applied{code(Prim::Drop), -1, y, OneElementShape}));

    // Known further lengths are shared, or shared from the second on.
    const int s = shape_row(-m, 2, {3, 4});
    t = reduce(PlusLast, s);
    EXPECT_EQ(ShapeFirstLength[t], 2);
    EXPECT_EQ(ShapeMoreLengths[t], ShapeMoreLengths[s]);
    t = reduce(PlusFirst, s);
    EXPECT_EQ(ShapeFirstLength[t], 3);
    EXPECT_EQ(ShapeMoreLengths[t], ShapeMoreLengths[s] + 1);
}

// A stand-in node of a symbolic shape: a variable node linked to the
// shape number itself and hung in no tree.
void expect_stand_in(int n, int s)
{
    // Stops this helper before the node tables are read with a number too low to be a new node.
    ASSERT_GT(n, 3);
    EXPECT_EQ(NodeKind[n], NodeKindCode::Var);
    // The link is the negative shape number, not the index of a variable, so code that follows
    // links of variable nodes must expect it.
    EXPECT_EQ(NodeLink[n], s);
    EXPECT_EQ(LineRoot[n], -1);
}

// The output the rule prints, one number to a line with a space before the line end: {0, 5} gives
// "0 \n5 \n".
std::string traced(std::vector<int> numbers)
{
    std::string out;
    for (int n : numbers)
        out += std::to_string(n) + " \n";
    return out;
}

TEST_F(ReductionRule, SymbolicShapeAlongTheFirstAxis)
{
    // The first number handed out is -2, and the tables for symbolic shapes are read at its
    // negation, 2.
    const int s = iNCX('P');
    ASSERT_EQ(s, -2);
    int t = -1;
    auto [status, out] = run_captured([&] { t = reduce(PlusFirst, s); });
    EXPECT_EQ(status, -1);
    // `a` stands for the rank of the unknown shape and `f` for its vector of lengths. The expected
    // nodes below are all built on these two.
    const int a = ParmShapeA[2], f = ParmFlag[2];
    // The 0 is printed while no rank node exists yet. On the second call the number of that node,
    // `a`, appears in its place.
    EXPECT_EQ(out, traced({0, t}));
    expect_stand_in(a, s);
    expect_stand_in(f, s);
    EXPECT_EQ(applied(ShapeRank[t]), (Applied{code(Prim::Minus), a, OneNode, ScalarShape}));
    // The first length of the result is one element taken from `f`, and the further lengths are
    // `f` with one element dropped. Which original lengths they hold is worked out at run time, so
    // both are nodes.
    EXPECT_EQ(applied(ShapeFirstLength[t]), (Applied{code(Prim::Take), OneNode, f, OpenVectorShape}));
    EXPECT_EQ(applied(ShapeMoreLengths[t]), (Applied{code(Prim::Drop), OneNode, f, OpenVectorShape}));

    // Again: both nodes are reused.
    out = run_captured([&] { t = reduce(PlusFirst, s); }).second;
    EXPECT_EQ(out, traced({a, t}));
    EXPECT_EQ(ParmShapeA[2], a);
    EXPECT_EQ(ParmFlag[2], f);
    EXPECT_EQ(applied(ShapeRank[t]).left, a);
    EXPECT_EQ(applied(ShapeFirstLength[t]).right, f);

    // Along the last axis: the rank node is reused, the length node replaced.
    out = run_captured([&] { t = reduce(PlusLast, s); }).second;
    // Only the result is printed here, because the rank node already exists. When it has to be
    // made, the shape number comes first, as in the next test.
    EXPECT_EQ(out, traced({t}));
    EXPECT_EQ(ParmShapeA[2], a);
    const int f2 = ParmFlag[2];
    // A caller must not hold on to the old length node: after a reduction along the last axis
    // ParmFlag names another one.
    EXPECT_NE(f2, f);
    expect_stand_in(f2, s);
    EXPECT_EQ(applied(ShapeRank[t]), (Applied{code(Prim::Minus), a, OneNode, ScalarShape}));
    EXPECT_EQ(ShapeFirstLength[t], OpenLength);
    const Applied more = applied(ShapeMoreLengths[t]);
    EXPECT_EQ(more.code, code(Prim::Drop));
    EXPECT_EQ(more.right, f2);
    EXPECT_EQ(more.shape, OpenVectorShape);
    // The count to drop is built as 0 minus 1, and a drop by -1 removes the last element.
    // node_reference is applied first because applied() expects a reference and more.left is a
    // plain node number.
    EXPECT_EQ(applied(node_reference(more.left)), (Applied{code(Prim::Minus), ZeroNode, OneNode, ScalarShape}));
}

TEST_F(ReductionRule, SymbolicShapeAlongTheLastAxis)
{
    // Uses up -2, so that this test works on -3 and shows that the table entries follow the shape
    // number.
    iNCX('P');
    const int s = iNCX('P');
    ASSERT_EQ(s, -3);
    int node = -1, t = -1;
    auto [status, out] = run_captured([&] { t = reduce(PlusLast, s, &node); });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out, traced({s, t}));
    const int a = ParmShapeA[3], f = ParmFlag[3];
    expect_stand_in(a, s);
    expect_stand_in(f, s);
    // Entry 2 belongs to the shape handed out first, which was not reduced, so it must still be
    // empty.
    EXPECT_EQ(ParmShapeA[2], 0);
    EXPECT_EQ(applied(ShapeRank[t]), (Applied{code(Prim::Minus), a, OneNode, ScalarShape}));
    EXPECT_EQ(ShapeFirstLength[t], OpenLength);
    EXPECT_EQ(applied(ShapeMoreLengths[t]).right, f);
    // The result is a row of its own, yet the application node is not given it, unlike a last-axis
    // reduction of a row whose rank is a node.
    EXPECT_EQ(NodeShape[node], NoShape);
    // The stand-ins name no variable: the dump of a node that uses them
    // reads no variable row.
    EXPECT_EQ(tree_text(referenced_node(ShapeRank[t])), "47(v-3,{1})");
}

}  // namespace
