// Outer and inner product shape rules.
#include <string>
#include <vector>

#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// An operand's shape as a case names it: an existing shape number, or a
// fresh row of a rank, a first length and either known further lengths or
// a ShapeMoreLengths marker.
struct Operand {
    // Read only when `fresh` is false: make() then returns this number as it stands, with no check
    // that a row lies behind it. The stop cases use that to pass NoShape, -2 and 1000.
    int number = NoShape;
    bool fresh = false;
    double rank = 0, first = -1;
    std::vector<double> more;
    // Counts only while `more` is empty. With known further lengths make() calls shape_row, which
    // is given no marker.
    int marker = NoLength;
};
// Leaves `fresh` false, so no row is added for this operand and the case's number reaches the rule
// unchanged.
Operand num(int s)
{
    Operand o;
    o.number = s;
    return o;
}
// Sets `fresh`, so each make() of this operand adds a row. This is how a case gets open lengths,
// such as marked(2, 5, -2): rank 2, first length 5, second length open.
Operand marked(double rank, double first, int marker)
{
    Operand o;
    o.fresh = true;
    o.rank = rank;
    o.first = first;
    o.marker = marker;
    return o;
}
// Builds on marked() with NoLength, so an empty `more` still gives a valid operand: make() then
// writes a row with that marker.
Operand row(double rank, double first, std::vector<double> more)
{
    Operand o = marked(rank, first, NoLength);
    o.more = std::move(more);
    return o;
}
// The rank is the number of lengths, and the list must not be empty because l[0] is read. lens({2,
// 3}) is rank 2, first length 2, further lengths {3}; lens({3}) is rank 1 with no further lengths
// and so gets the NoLength marker.
Operand lens(std::vector<double> l) { return row(static_cast<double>(l.size()), l[0], {l.begin() + 1, l.end()}); }

// Writes to the shape tables when the operand is fresh, so it must run after fresh_tables() and
// before the row count that a case compares with.
int make(const Operand& o)
{
    if (!o.fresh)
        return o.number;
    // An empty `more` means that the lengths after the first are given by the marker, or that a
    // vector has none. Otherwise the lengths themselves are stored.
    return o.more.empty() ? shape_row_marked(o.rank, o.first, o.marker) : shape_row(o.rank, o.first, o.more);
}

// What a case expects: a shape number, or one of these.
constexpr int NewRow = -100;       // a row added by the rule, holding `row`
constexpr int LeftOperand = -101;  // the left operand's shape number
constexpr int RightOperand = -102;
// check_cases makes this row before the operands, so the rule can find it by searching. Such a
// case also expects `added` to be 0.
constexpr int Existing = -103;     // the row of the case's `existing` lengths

struct Case {
    const char* name;
    Operand left, right;
    // Either one of the codes above or a plain shape number, which the default branch of
    // check_cases compares directly.
    int want;
    // Rank, first length, then the further lengths or their marker: 3 by 5 is {2, 3, 5}, a vector
    // of 5 is {1, 5, -1}, and 3 by an open length is {2, 3, -2}. Compared only when `want` is
    // NewRow.
    std::vector<double> row = {};   // row_of the NewRow
    // Checked for each case, not just for NewRow. Two rows of open length give OpenMatrixShape and
    // still add 1 row, so the result alone does not show what was added.
    int added = 0;                  // shape rows the rule adds
    // Left empty when the case needs no such row; `existing` in check_cases is then NoShape.
    std::vector<double> existing = {};
};

// The outer product code is derived from one function and the inner product code from two, here
// plus and times.
const int OuterTimes = outer_product_code(code(Prim::Times));
const int InnerPlusTimes = inner_product_code(code(Prim::Plus), code(Prim::Times));

// Runs the rule on fresh tables for each case: its result, the rows it
// added, and no node made.
template <class Rule>
void check_cases(const std::vector<Case>& cases, int opcode, Rule rule)
{
    // Every case starts from its own tables, so the order of the cases has no effect and one
    // case's rows cannot be found by the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        // Made first, so that it is in the table when the rule searches and is not counted among
        // the rows the rule adds.
        const int existing = c.existing.empty() ? NoShape : lengths_row(c.existing);
        const int sl = make(c.left), sr = make(c.right);
        // Makes the operand nodes and the application, and sets the walk context that the rule
        // reads. The rule takes no arguments, so this has to come before rule().
        apply_in_context(opcode, operand(sl, TypeInt, "L"), operand(sr, TypeInt, "R"));
        // Taken after the operands and the application exist, so the differences below are the
        // work of the rule alone.
        const int shapes = ShapeCount, nodes = NodeCount;
        auto [status, out] = run_captured([&] {
            const std::vector<int> got = rule();
            // A failed ASSERT returns from the lambda only. It keeps got[0] from being read on an
            // empty result, while the checks after run_captured still run.
            ASSERT_EQ(got.size(), 1u);
            const int s = got[0];
            switch (c.want) {
            case NewRow:
                // Shape numbers are handed out upwards, so a number above the old count is a row
                // added by this call.
                EXPECT_GT(s, shapes);
                // EXPECT_GT does not stop on failure, so the range is tested again before row_of
                // reads the tables with s.
                if (s > shapes && s <= ShapeCount) {
                    EXPECT_EQ(row_of(s), c.row);
                }
                break;
            case LeftOperand: EXPECT_EQ(s, sl); break;
            case RightOperand: EXPECT_EQ(s, sr); break;
            case Existing: EXPECT_EQ(s, existing); break;
            default: EXPECT_EQ(s, c.want);
            }
        });
        // A rule that returns normally gives -1, while a stop gives 99, as check_stops expects.
        // This and the empty output show that the case ran through without a message.
        EXPECT_EQ(status, -1);
        EXPECT_EQ(out, "");
        // Counts every added row, including one that is not the result.
        EXPECT_EQ(ShapeCount - shapes, c.added);
        EXPECT_EQ(NodeCount, nodes) << "no node is made";
        expect_sound_shape_rows();
    }
}

// A pair of operands that the rule refuses, with the message text before framed() wraps it.
struct Stop {
    const char* name;
    Operand left, right;
    std::string message;
};

// Counterpart of check_cases for operands that end the run: the status must be 99 and the output
// exactly the framed message, so extra output before the stop fails the case too. The tables are
// not looked at afterwards.
template <class Rule>
void check_stops(const std::vector<Stop>& stops, int opcode, Rule rule)
{
    for (const Stop& c : stops) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        const int sl = make(c.left), sr = make(c.right);
        apply_in_context(opcode, operand(sl, TypeInt, "L"), operand(sr, TypeInt, "R"));
        // The result is dropped, since the call is expected not to return. If it did return, the
        // status would not be 99.
        auto [status, out] = run_captured([&] { rule(); });
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, framed(c.message));
    }
}

// Each case appends the rank it would reach. Outer products add the ranks, so 4 and 4 give 8;
// inner products lose two, so 5 and 5 give 8 as well.
const char* const RankMessage = "COMPILER RESTRICTS RANK OF DATA TO <=7. RK=";

// Gives each test fresh tables. Tests that loop over cases of their own share one set of tables
// across the loop, so they compare with counts taken inside it.
class ProductRules : public testing::Test {
protected:
    void SetUp() override { fresh_tables(); }
};

// ---- outer product -------------------------------------------------------

TEST_F(ProductRules, OuterProductShapes)
{
    // The result's rank is the sum of the ranks and its lengths are the left ones followed by the
    // right ones: 2 by 3 with 4 by 5 gives {4, 2, 3, 4, 5}. One marker stands for all further
    // lengths, so a single open one opens them all: an open matrix with a vector of 5 gives {3,
    // -2, -2} and the 5 is lost. A scalar operand hands on the other's number and adds no row.
    check_cases(
        {
            {"two scalars", num(0), num(0), ScalarShape},
            {"scalar with a matrix", num(0), lens({2, 3}), RightOperand},
            {"matrix with a scalar", lens({2, 3}), num(0), LeftOperand},
            {"scalar hands on no shape", num(0), num(NoShape), RightOperand},
            {"open rank with a scalar", num(GeneralShape), num(0), GeneralShape},
            {"symbolic shape with a scalar", num(-2), num(0), LeftOperand},
            {"one-element vectors", num(1), num(1), UnitMatrixShape},
            {"open vectors", num(3), num(3), OpenMatrixShape},
            {"open matrix with open vector", num(4), num(3), OpenRank3Shape},
            {"open vector with open matrix", num(3), num(4), OpenRank3Shape},
            {"3 and 5 elements", lens({3}), lens({5}), NewRow, {2, 3, 5}, 1},
            {"known with open length", lens({3}), num(3), NewRow, {2, 3, -2}, 1},
            {"open with known length", num(3), lens({5}), NewRow, {2, -2, 5}, 1},
            {"two rows of open length", marked(1, -2, -1), marked(1, -2, -1), OpenMatrixShape, {}, 1},
            {"the pair and the triple hold their lengths", num(PairShape), num(TripleShape), NewRow, {2, 2, 3}, 1},
            {"matrix with vector", lens({2, 3}), lens({4}), NewRow, {3, 2, 3, 4}, 1},
            {"vector with matrix", lens({4}), lens({2, 3}), NewRow, {3, 4, 2, 3}, 1},
            {"matrix with open vector", lens({2, 3}), num(3), NewRow, {3, 2, -2}, 1},
            {"open matrix with vector", num(4), lens({5}), NewRow, {3, -2, -2}, 1},
            {"unit matrix with vector", num(UnitMatrixShape), lens({4}), NewRow, {3, 1, 1, 4}, 1},
            {"vector with unit matrix", lens({4}), num(UnitMatrixShape), NewRow, {3, 4, 1, 1}, 1},
            {"unit matrix with itself", num(UnitMatrixShape), num(UnitMatrixShape), NewRow, {4, 1, 1, 1, 1}, 1},
            {"two matrices", lens({2, 3}), lens({4, 5}), NewRow, {4, 2, 3, 4, 5}, 1},
            {"ranks 3 and 4", lens({2, 3, 4}), lens({5, 6, 7, 8}), NewRow, {7, 2, 3, 4, 5, 6, 7, 8}, 1},
            // Open lengths stay open: no node for node 1 or node 2.
            {"matrix with open matrix", lens({2, 3}), num(4), NewRow, {4, 2, -2}, 1},
            {"open matrix with matrix", num(4), lens({2, 3}), NewRow, {4, -2, -2}, 1},
            {"vector with open matrix", lens({3}), num(4), NewRow, {3, 3, -2}, 1},
            {"vector with open second length", lens({3}), marked(2, 5, -2), NewRow, {3, 3, -2}, 1},
            {"joined open marker reads as open", lens({3}), marked(3, 2, -3), NewRow, {4, 3, -2}, 1},
        },
        OuterTimes, oUTERPROD);
}

TEST_F(ProductRules, OuterProductStops)
{
    const std::string unknown = "ARG WITH SHAPENO OR VARIABLE RANK NOT YET IMPLEMENTED";
    // Apart from the rank case, each refused operand is paired with one of rank 1 or 2. With a
    // scalar beside it the rule would return its number instead of stopping, as the cases above
    // show for NoShape, GeneralShape and -2.
    check_stops(
        {
            {"two rank-4 operands", lens({1, 2, 3, 4}), lens({1, 2, 3, 4}), std::string(RankMessage) + "8"},
            {"open rank on the left", num(GeneralShape), lens({3}), unknown},
            {"open rank on the right", lens({3}), num(GeneralShape), unknown},
            {"another row of open rank", marked(-2, -2, -2), lens({3}), unknown},
            {"no shape yet", num(NoShape), lens({3}), unknown},
            {"symbolic shape", lens({2, 3}), num(-2), unknown},
            {"a number past the table", num(1000), lens({3}), unknown},
        },
        OuterTimes, oUTERPROD);
}

// A row of rank 0 other than shape 0 (which the invariants rule out) is
// still a scalar: the result is the other operand's shape.
TEST_F(ProductRules, AnyRowOfRankZeroIsAScalar)
{
    // The soundness check is left out of this test because row z itself breaks the invariants.
    const int z = shape_row_marked(0, -1, -1), v = lengths_row({4});
    apply_in_context(OuterTimes, operand(z), operand(v));
    EXPECT_EQ(oUTERPROD(), std::vector<int>{v});
    // With that row on both sides the result is shape 0, not z, so the odd row is not handed on.
    apply_in_context(OuterTimes, operand(z), operand(z));
    EXPECT_EQ(oUTERPROD(), std::vector<int>{ScalarShape});
}

// The code of the application does not matter: encode and the index list
// take the same rule.
TEST_F(ProductRules, EncodeAndIndexListShareTheRule)
{
    // Prim codes stand in for the derived OuterTimes code. The result must still be the two
    // lengths side by side, 3 and 5.
    for (Prim p : {Prim::Encode, Prim::IndexSep}) {
        fresh_tables();
        apply_in_context(p, operand(lengths_row({3})), operand(lengths_row({5})));
        const int s = first_of(oUTERPROD());
        EXPECT_EQ(row_of(s), (std::vector<double>{2, 3, 5}));
    }
}

TEST_F(ProductRules, OuterProductRowsAreFreshAndTheContextKeepsTheOperands)
{
    // The rule is called twice on one application, so that differences between the results come
    // from the call and not from the operands.
    const int sl = lengths_row({2, 3}), sr = lengths_row({4});
    apply_in_context(OuterTimes, operand(sl), operand(sr));
    // Wipes what apply_in_context may have set, so that the two checks after the call prove that
    // the rule itself writes the operands' shapes into the context.
    Tw.TwLeftShape = Tw.TwRightShape = NoShape;
    const int a = first_of(oUTERPROD());
    EXPECT_EQ(Tw.TwLeftShape, sl);
    EXPECT_EQ(Tw.TwRightShape, sr);
    const int b = first_of(oUTERPROD());
    // Equal contents under different numbers: the rule adds a row on each call and does not search
    // for an equal one.
    EXPECT_NE(a, b);
    EXPECT_EQ(row_of(a), row_of(b));
    EXPECT_NE(ShapeMoreLengths[a], ShapeMoreLengths[b]) << "each row has NCVTAIL slots of its own";
}

// The node of a constant part: a 'C' node on a constant of these values.
void expect_constant_node(int n, const std::vector<double>& values)
{
    // Numbers up to 3 are not accepted as a node made for the case. The ASSERT leaves this helper
    // only, so the calling test goes on.
    ASSERT_GT(n, 3);
    EXPECT_EQ(NodeKind[n], NodeKindCode::NumConst);
    // For a constant node the link is the index of its constant. It is checked before the constant
    // tables are read with it.
    const int c = NodeLink[n];
    ASSERT_GE(c, 0);
    EXPECT_EQ(ConstValue[c], values[0]);
    EXPECT_EQ(ConstLength[c], static_cast<double>(values.size()));
    // The first value is held in ConstValue and the others in NCVTAIL from slot ConstStep on. For
    // {3, 4}, ConstValue is 3 and the loop reads the 4 at i = 1 from slot ConstStep + 0.
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_EQ(NCVTAIL[real_to_int(ConstStep[c]) + i - 1], values[i]);
}

// A catenate node made for the further lengths: its operands.
std::pair<int, int> catenate_operands(int n)
{
    // For an application the link is the index of its entry in OpCode, OpLeft and OpRight. These
    // are EXPECT checks, so operands are returned even after a failure.
    EXPECT_EQ(NodeKind[n], NodeKindCode::Apply);
    EXPECT_EQ(NodeShape[n], OneElementShape);
    const int e = NodeLink[n];
    EXPECT_EQ(OpCode[e], Prim::Catenate);
    return {OpLeft[e], OpRight[e]};
}

// The expected further lengths nest to the right, as left lengths, (first right length, other
// right lengths), and each test step takes that chain apart from the outside in.
TEST_F(ProductRules, OuterProductNamesRunTimeLengthsByCatenateNodes)
{
    // Vector with a matrix whose first length is the value of node x: the
    // further lengths are x catenated with the constant 5.
    const int x = operand(ScalarShape, TypeInt, "N");
    // A negated node number in a length field is a reference: the right operand is x by 5. The
    // result has rank 1 + 2 = 3 and first length 3, which leaves x and 5 as further lengths.
    apply_in_context(OuterTimes, operand(lengths_row({3})), operand(shape_row(2, -x, {5})));
    int z = first_of(oUTERPROD());
    EXPECT_EQ(ShapeRank[z], 3);
    EXPECT_EQ(ShapeFirstLength[z], 3);
    // Must hold before referenced_node is used, since a row can hold a slot number or a marker in
    // this field instead.
    ASSERT_TRUE(is_node_reference(ShapeMoreLengths[z]));
    auto [first, right] = catenate_operands(referenced_node(ShapeMoreLengths[z]));
    EXPECT_EQ(first, x);
    expect_constant_node(right, {5});

    // Rank 3 with that matrix: left further lengths 3 4 as one constant of
    // two values, sharing the operand's slots, catenated before the rest.
    const int left3 = lengths_row({2, 3, 4});
    // Rank 3 + 2 = 5. The first length 2 stays in the row and the other four lengths become {3, 4}
    // catenated with (x catenated with {5}).
    apply_in_context(OuterTimes, operand(left3), operand(shape_row(2, -x, {5})));
    z = first_of(oUTERPROD());
    EXPECT_EQ(ShapeRank[z], 5);
    EXPECT_EQ(ShapeFirstLength[z], 2);
    auto [left, inner] = catenate_operands(referenced_node(ShapeMoreLengths[z]));
    expect_constant_node(left, {3, 4});
    // The operand's slots hold 3 and then 4. The constant keeps the 3 as its own first value, so
    // its remaining values start one slot further on, at the 4.
    EXPECT_EQ(ConstStep[NodeLink[left]], ShapeMoreLengths[left3] + 1);
    // The constant has a shape row of its own, a vector of two elements.
    EXPECT_EQ(row_of(ConstShape[NodeLink[left]]), (std::vector<double>{1, 2, -1}));
    auto [inner_first, inner_right] = catenate_operands(inner);
    EXPECT_EQ(inner_first, x);
    expect_constant_node(inner_right, {5});

    // Matrix with a rank-3 operand whose further lengths are node y.
    const int y = operand(OpenVectorShape, TypeInt, "M");
    // Known lengths come before the node here: the chain is {3}, then {4}, then y. As y already
    // stands for the whole vector of further lengths, it is used directly as the last operand.
    apply_in_context(OuterTimes, operand(lengths_row({2, 3})), operand(shape_row_marked(3, 4, -y)));
    z = first_of(oUTERPROD());
    EXPECT_EQ(ShapeRank[z], 5);
    auto [left2, inner2] = catenate_operands(referenced_node(ShapeMoreLengths[z]));
    expect_constant_node(left2, {3});
    auto [f2, r2] = catenate_operands(inner2);
    expect_constant_node(f2, {4});
    EXPECT_EQ(r2, y);
    expect_sound_shape_rows();
}

TEST_F(ProductRules, OuterProductNodeLengthsBesideOpenOnesStayOpen)
{
    const int x = operand(ScalarShape, TypeInt, "N");
    // A double, because -x is an int that is not a compile-time constant and may not be narrowed
    // inside the braces of a vector of doubles.
    const double nx = -x;
    // The operand rows are made while this array is built, all in the same tables, before the
    // first rule call.
    struct {
        const char* name;
        int left, right;
        std::vector<double> row;
    } cases[] = {
        {"open matrix with a node length", OpenMatrixShape, shape_row(2, nx, {5}), {4, -2, -2}},
        {"node further lengths with a vector", shape_row_marked(2, 3, -x), lengths_row({7}), {3, 3, -2}},
        // Two vectors: the node of the right length names the second length.
        {"vector with a vector of node length", lengths_row({3}), shape_row_marked(1, nx, -1), {2, 3, nx}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        apply_in_context(OuterTimes, operand(c.left), operand(c.right));
        // Taken after the operands and the application are made, so equality below means that the
        // rule built no catenate node. In the vector case the reference already in the operand
        // fits the one further length of the result.
        const int nodes = NodeCount;
        EXPECT_EQ(row_of(first_of(oUTERPROD())), c.row);
        EXPECT_EQ(NodeCount, nodes);
    }
    expect_sound_shape_rows();
}

// ---- inner product -------------------------------------------------------

TEST_F(ProductRules, InnerProductShapes)
{
    // The left operand's last length meets the right one's first and both go, so the rank is the
    // sum less two: 2 by 3 by 4 with 4 by 5 gives {3, 2, 3, 5}. A scalar or a one-element vector
    // extends to any length. With a scalar the rule first searches for an equal row and so may add
    // none; with a longer vector it adds one, even where the result is OpenVectorShape.
    check_cases(
        {
            {"scalar with vector", num(0), lens({5}), ScalarShape},
            {"vector with one-element vector", lens({4}), num(1), ScalarShape},
            {"one-element vector with vector", num(1), lens({4}), ScalarShape},
            {"equal vectors", lens({3}), lens({3}), ScalarShape},
            // A vector of one element in a row of its own extends like the
            // one-element row: no length clashes with it.
            {"vector with a fresh row of one element", lens({4}), lens({1}), ScalarShape},
            {"fresh row of one element with vector", lens({1}), lens({4}), ScalarShape},
            {"fresh row of one element with 3x5", lens({1}), lens({3, 5}), NewRow, {1, 5, -1}, 1},
            {"2x3 with a fresh row of one element", lens({2, 3}), lens({1}), PairShape},
            {"open with known vector", num(3), lens({3}), ScalarShape},
            {"scalar with 3x5 finds the vector of 5", num(0), lens({3, 5}), Existing, {}, 0, {5}},
            {"scalar with 3x5 adds it", num(0), lens({3, 5}), NewRow, {1, 5, -1}, 1},
            {"scalar with 2x3x4 finds 3x4", num(0), lens({2, 3, 4}), Existing, {}, 0, {3, 4}},
            {"2x3 with scalar gives the pair", lens({2, 3}), num(0), PairShape},
            {"4x3 with scalar finds the vector of 4", lens({4, 3}), num(0), Existing, {}, 0, {4}},
            {"2x3x4 with scalar finds 2x3", lens({2, 3, 4}), num(0), Existing, {}, 0, {2, 3}},
            {"2x3x4 with scalar adds it", lens({2, 3, 4}), num(0), NewRow, {2, 2, 3}, 1},
            {"scalar with open matrix", num(0), num(4), OpenVectorShape},
            {"scalar with rank 5 open", num(0), marked(5, 2, -2), NewRow, {4, -2, -2}, 1},
            {"open further lengths with scalar", marked(3, 2, -2), num(0), OpenMatrixShape},
            {"vector with 3x5", lens({3}), lens({3, 5}), NewRow, {1, 5, -1}, 1},
            {"vector with open matrix", lens({3}), num(4), OpenVectorShape, {}, 1},
            {"vector with 3x4x5", lens({3}), lens({3, 4, 5}), NewRow, {2, 4, 5}, 1},
            {"vector with open further lengths", lens({3}), marked(3, 3, -2), NewRow, {2, -2, -2}, 1},
            {"2x3 with 3-vector", lens({2, 3}), lens({3}), NewRow, {1, 2, -1}, 1},
            {"open matrix with vector", num(4), lens({7}), OpenVectorShape},
            {"open rank 3 with vector", num(5), lens({7}), OpenMatrixShape},
            {"open first length with vector", row(2, -2, {3}), lens({3}), OpenVectorShape},
            {"2x3x4 with 4-vector", lens({2, 3, 4}), lens({4}), NewRow, {2, 2, 3}, 1},
            {"2x3 with 3x5", lens({2, 3}), lens({3, 5}), NewRow, {2, 2, 5}, 1},
            {"2x3x4 with 4x5", lens({2, 3, 4}), lens({4, 5}), NewRow, {3, 2, 3, 5}, 1},
            {"2x3 with 3x4x5", lens({2, 3}), lens({3, 4, 5}), NewRow, {3, 2, 4, 5}, 1},
            {"2x3 with open further lengths", lens({2, 3}), marked(2, 3, -2), NewRow, {2, 2, -2}, 1},
            {"two open rank 3", num(5), num(5), NewRow, {4, -2, -2}, 1},
            {"open matrix with 3x5, no test", num(4), lens({3, 5}), OpenMatrixShape},
            {"ranks 4 and 5 open give rank 7", marked(4, 2, -2), marked(5, 2, -2), NewRow, {7, -2, -2}, 1},
            {"unit matrix's second length is 1", num(UnitMatrixShape), lens({1, 4}), NewRow, {2, 1, 4}, 1},
            // An open rank is not at most 1.
            {"open rank with vector", num(GeneralShape), lens({3}), GeneralShape},
            {"vector with open rank", lens({3}), num(GeneralShape), GeneralShape},
            {"open rank with matrix", num(GeneralShape), lens({2, 3}), GeneralShape},
            {"scalar with open rank", num(0), num(GeneralShape), GeneralShape},
            {"open rank with one-element vector", num(GeneralShape), num(1), GeneralShape},
            {"another row of open rank", marked(-2, -2, -2), lens({2, 3}), GeneralShape},
        },
        InnerPlusTimes, iNNERPROD);
}

TEST_F(ProductRules, InnerProductStops)
{
    const std::string length = "LENGTH ERROR ININNER PRODUCT";
    // Two known lengths that differ stop the rule. Only scalars and one-element vectors extend:
    // the unit matrix's last length is also 1, yet it clashes with the 2 of a 2 by 4. In the first
    // rank case the lengths 5 and 5 agree, so it is the rank 5 + 5 - 2 = 8 that stops it.
    check_stops(
        {
            {"vectors of 3 and 4", lens({3}), lens({4}), length},
            {"vector of 3 with 4x5", lens({3}), lens({4, 5}), length},
            {"2x3 with 4x5", lens({2, 3}), lens({4, 5}), length},
            {"2x3 with a 7-vector", lens({2, 3}), lens({7}), length},
            {"open first, last 3, with a 4-vector", row(2, -2, {3}), lens({4}), length},
            {"2x3x4 with 3x5", lens({2, 3, 4}), lens({3, 5}), length},
            {"unit matrix with 2x4", num(UnitMatrixShape), lens({2, 4}), length},
            {"ranks 5 and 5", lens({1, 2, 3, 4, 5}), lens({5, 4, 3, 2, 1}), std::string(RankMessage) + "8"},
            {"ranks 5 and 5 open", marked(5, 2, -2), marked(5, 2, -2), std::string(RankMessage) + "8"},
            {"ranks 7 and 3", marked(7, 2, -2), lens({2, 3, 4}), std::string(RankMessage) + "8"},
        },
        InnerPlusTimes, iNNERPROD);
}

TEST_F(ProductRules, InnerProductWithoutAShapeRowPrintsANotice)
{
    const struct {
        const char* name;
        int left, right;
    } cases[] = {
        {"no shape on the left", NoShape, lengths_row({3})},
        {"symbolic shape on the right", lengths_row({3}), -2},
        {"scalar with no shape", ScalarShape, NoShape},
    };
    // Unlike the outer product, which stops for a missing or symbolic shape beside a vector, this
    // rule prints a line and goes on with GeneralShape.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        apply_in_context(InnerPlusTimes, operand(c.left), operand(c.right));
        const int shapes = ShapeCount;
        // The result is checked inside the lambda, and status -1 below confirms that the call
        // returned and the notice did not end the run.
        auto [status, out] = run_captured([] { EXPECT_EQ(iNNERPROD(), std::vector<int>{GeneralShape}); });
        EXPECT_EQ(status, -1);
        EXPECT_EQ(out, "ONE ARG WITH SHAPE NUMBER NOT IMPLEMENTED\n");
        EXPECT_EQ(ShapeCount, shapes);
        // The context must hold the operands' numbers even when they name no row.
        EXPECT_EQ(Tw.TwLeftShape, c.left);
        EXPECT_EQ(Tw.TwRightShape, c.right);
    }
}

TEST_F(ProductRules, DecodeSharesTheRule)
{
    // Decode goes through iNNERPROD with its own code: 3 with 3 by 5 leaves the vector of 5.
    apply_in_context(Prim::Decode, operand(lengths_row({3})), operand(lengths_row({3, 5})));
    EXPECT_EQ(row_of(first_of(iNNERPROD())), (std::vector<double>{1, 5, -1}));
}

TEST_F(ProductRules, InnerProductSharesOrCopiesFurtherLengths)
{
    // ShapeMoreLengths is an index into shared slots, so comparing indexes tells sharing from
    // copying, which row_of cannot show.
    const int m35 = lengths_row({3, 5});
    apply_in_context(InnerPlusTimes, operand(lengths_row({2, 3})), operand(m35));
    int z = first_of(iNNERPROD());
    // The result 2 by 5 needs only the 5, which is where the right operand's further lengths
    // start.
    EXPECT_EQ(ShapeMoreLengths[z], ShapeMoreLengths[m35]);

    const int m234 = lengths_row({2, 3, 4});
    apply_in_context(InnerPlusTimes, operand(m234), operand(lengths_row({4})));
    z = first_of(iNNERPROD());
    // The result 2 by 3 starts at the left operand's slots 3 4. Its rank of 2 means that only the
    // 3 is read, so the 4 behind it does no harm.
    EXPECT_EQ(ShapeMoreLengths[z], ShapeMoreLengths[m234]);

    const int m345 = lengths_row({3, 4, 5});
    apply_in_context(InnerPlusTimes, operand(lengths_row({3})), operand(m345));
    z = first_of(iNNERPROD());
    // The result 4 by 5 takes 4 as its first length, so its further lengths start one slot later,
    // at the 5. Changing a shared slot would change both rows.
    EXPECT_EQ(ShapeMoreLengths[z], ShapeMoreLengths[m345] + 1);

    // 2x3x4 with 4x5 copies 3 and 5 into fresh slots.
    apply_in_context(InnerPlusTimes, operand(m234), operand(lengths_row({4, 5})));
    z = first_of(iNNERPROD());
    EXPECT_EQ(row_of(z), (std::vector<double>{3, 2, 3, 5}));
    // The 3 comes from the left operand and the 5 from the right, so no existing run of slots can
    // serve. Slots are handed out upwards, hence the higher index.
    EXPECT_GT(ShapeMoreLengths[z], ShapeMoreLengths[m234]);
    expect_sound_shape_rows();
}

TEST_F(ProductRules, InnerProductRepeatsAddOrFindRows)
{
    // A vector with a matrix adds a row each time; a scalar with a matrix
    // finds the row it added the first time.
    apply_in_context(InnerPlusTimes, operand(lengths_row({3})), operand(lengths_row({3, 5})));
    const int a = first_of(iNNERPROD());
    EXPECT_NE(first_of(iNNERPROD()), a);
    apply_in_context(InnerPlusTimes, operand(ScalarShape), operand(lengths_row({3, 6})));
    // The right operand is 3 by 6 and not 3 by 5 because the steps above left vectors of 5 in the
    // table. A search would find one of those, and the case of adding first and finding later
    // would not be tested.
    const int b = first_of(iNNERPROD());
    EXPECT_EQ(first_of(iNNERPROD()), b);
}

TEST_F(ProductRules, InnerProductNodeLengths)
{
    // A reference can stay in the result only where the node stands for exactly the one length
    // needed. Where it covers more lengths than that, the result is open.
    const int x = operand(ScalarShape, TypeInt, "N");
    struct {
        const char* name;
        int left, right;
        std::vector<double> row;
    } cases[] = {
        // The node of a matrix's further lengths holds its one second length.
        {"vector with node second length", lengths_row({3}), shape_row_marked(2, 3, -x), {1, static_cast<double>(-x), -1}},
        // Of a rank-3 operand it holds two: not a first length.
        {"vector with node further lengths", lengths_row({3}), shape_row_marked(3, 3, -x), {2, -2, -2}},
        {"node first length with vector", shape_row(2, -x, {3}), lengths_row({3}), {1, static_cast<double>(-x), -1}},
        // All the left further lengths but the last: the node names one too many.
        {"node further lengths with vector", shape_row_marked(3, 2, -x), lengths_row({4}), {2, 2, -2}},
        {"2x3 with node further lengths", lengths_row({2, 3}), shape_row_marked(3, 3, -x), {3, 2, -2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        apply_in_context(InnerPlusTimes, operand(c.left), operand(c.right));
        // Counted after the application is made: the rule builds no node to pick one length out of
        // several, and falls back on open lengths.
        const int nodes = NodeCount;
        EXPECT_EQ(row_of(first_of(iNNERPROD())), c.row);
        EXPECT_EQ(NodeCount, nodes);
    }
    expect_sound_shape_rows();
}

}  // namespace
