// Compress and expand shape rule.
#include <string>
#include <vector>

#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// A shape as a case names it: a shape number, or a fresh row of a rank, a
// first length and known further lengths or a ShapeMoreLengths marker.
struct Shape {
    // This number counts only while `fresh` is false. A default Shape therefore names NoShape and
    // adds no row.
    int number = NoShape;
    bool fresh = false;
    double rank = 0, first = -1;
    std::vector<double> more = {};
    int marker = NoLength;
};
// Passes a shape number through `make` unchanged. That is how a case can name a predefined shape,
// NoShape, or a number with no row behind it, such as 1000.
Shape num(int s)
{
    Shape o;
    o.number = s;
    return o;
}
// A row whose further lengths are not listed. The marker says why: NoLength for a vector, -2 for
// open lengths, -3 for the open marker a join writes.
Shape marked(double rank, double first, int marker)
{
    Shape o;
    o.fresh = true;
    o.rank = rank;
    o.first = first;
    o.marker = marker;
    return o;
}
// Takes at least one length, because l[0] is read unconditionally. For {3, 4} the rank is 2, the
// first length 3 and `more` is {4}. For {5} `more` stays empty, so `make` falls back to the
// NoLength marker.
Shape lens(std::vector<double> l)
{
    Shape o = marked(static_cast<double>(l.size()), l[0], NoLength);
    o.more.assign(l.begin() + 1, l.end());
    return o;
}
// Adds a row to the shape table for a fresh shape, so it must run after fresh_tables. Listed
// further lengths take precedence, and the marker is used only when there are none.
int make(const Shape& o)
{
    if (!o.fresh)
        return o.number;
    return o.more.empty() ? shape_row_marked(o.rank, o.first, o.marker) : shape_row(o.rank, o.first, o.more);
}

constexpr int NewRow = -100;     // a new row holding `row`
constexpr int MaskShape = -101;  // the mask's shape number

const int Compress = code(Prim::Compress), CompressFirst = code(Prim::CompressFirst);
const int Expand = code(Prim::Expand), ExpandFirst = code(Prim::ExpandFirst);

// Applies the rule for `code` to a mask and data of these shapes.
int comprexp(int code, int mask, int data, int* node = nullptr)
{
    // The rule takes only the code as an argument and finds its operands through the walk context.
    // The application therefore has to be built and made current before cOMPREXP is called.
    const int n = apply_in_context(code, operand(mask, TypeBool, "M"), operand(data, TypeInt, "D"));
    // Stored before the rule runs, so the caller can look at the result node's shape afterwards.
    if (node)
        *node = n;
    return cOMPREXP(code);
}

class CompressRule : public testing::Test {
protected:
    void SetUp() override { fresh_tables(); }
};

// Covers the cases in which the rule returns a shape. Each checks the returned number, the number
// of rows added, and whether the rule itself wrote the shape into the result node.
TEST_F(CompressRule, Shapes)
{
    const struct {
        const char* name;
        int code;
        Shape mask, data;
        int want;
        // Laid out as row_of gives it: rank, first length, then further lengths or a marker.
        // Compressing 3x4 along the first axis opens the 3 and keeps the 4, giving {2, -2, 4}.
        // Along the last axis it gives {2, 3, -2}.
        std::vector<double> row = {};
        bool sets_node = false;  // the result node carries the new row
    } cases[] = {
        {"compress a scalar", Compress, lens({3}), num(0), OpenVectorShape},
        {"expand a scalar", Expand, lens({3}), num(0), OpenVectorShape},
        {"5-vector by a 5-mask", Compress, lens({5}), lens({5}), OpenVectorShape},
        {"by a mask of open length", Compress, num(3), lens({5}), OpenVectorShape},
        {"by a scalar mask", Compress, num(0), lens({5}), OpenVectorShape},
        {"by a mask without a shape", Compress, num(NoShape), lens({5}), OpenVectorShape},
        {"a vector along the first axis", CompressFirst, lens({5}), lens({5}), OpenVectorShape},
        {"expand a 5-vector by a 7-mask", Expand, lens({7}), lens({5}), MaskShape},
        {"expand along the first axis", ExpandFirst, lens({7}), lens({5}), MaskShape},
        {"expand a vector by a scalar mask", Expand, num(0), lens({5}), OpenVectorShape},
        {"3x4 along the last axis", Compress, lens({4}), lens({3, 4}), NewRow, {2, 3, -2}, true},
        {"3x4 along the first axis", CompressFirst, lens({3}), lens({3, 4}), NewRow, {2, -2, 4}, true},
        {"expand 3x4 along the first axis", ExpandFirst, lens({9}), lens({3, 4}), NewRow, {2, -2, 4}, true},
        {"expand 3x4 along the last axis", Expand, lens({9}), lens({3, 4}), NewRow, {2, 3, -2}, true},
        {"2x3x4 along the last axis", Compress, lens({4}), lens({2, 3, 4}), NewRow, {3, 2, -2}, true},
        {"matrix of open first length", Compress, lens({4}), lens({-2, 4}), OpenMatrixShape},
        {"rank 3 of open further lengths, first axis", CompressFirst, lens({5}), marked(3, 5, -2), OpenRank3Shape},
        {"rank 4 of open further lengths, first axis", CompressFirst, lens({3}), marked(4, 3, -2), NewRow, {4, -2, -2}, true},
        {"rank 4 of open lengths, last axis", Compress, lens({9}), marked(4, -2, -2), NewRow, {4, -2, -2}, true},
        {"joined open marker", Compress, lens({9}), marked(3, 2, -3), NewRow, {3, 2, -2}, true},
        {"open matrix", Compress, lens({4}), num(OpenMatrixShape), OpenMatrixShape},
        {"open rank 3", CompressFirst, lens({4}), num(OpenRank3Shape), OpenRank3Shape},
        {"open rank", Compress, lens({4}), num(GeneralShape), GeneralShape},
        {"another row of open rank", Compress, lens({3}), marked(-2, -2, -2), NewRow, {-2, -2, -2}},
        {"no shape yet", Compress, lens({3}), num(NoShape), GeneralShape},
        {"a number past the table", Compress, lens({3}), num(1000), GeneralShape},
        {"a symbolic number not handed out", Compress, lens({3}), num(-2), GeneralShape},
        // The axis forms keep the first length and open the others; the
        // mask must fit the axis they name, axis 2 for the first of them.
        {"axis 2 of 3x4", compress_axis_code(1), lens({4}), lens({3, 4}), NewRow, {2, 3, -2}, true},
        {"axis 2 of 2x3x4", compress_axis_code(1), lens({3}), lens({2, 3, 4}), NewRow, {3, 2, -2}, true},
        {"axis 3 of 2x3x4", compress_axis_code(2), lens({4}), lens({2, 3, 4}), NewRow, {3, 2, -2}, true},
        {"axis past the rank", compress_axis_code(5), lens({9}), lens({3, 4}), NewRow, {2, 3, -2}, true},
        {"axis of a vector", compress_axis_code(1), lens({9}), lens({5}), OpenVectorShape},
        {"expand along axis 2", expand_axis_code(1), lens({9}), lens({3, 4}), NewRow, {2, 3, -2}, true},
        {"expand a vector along an axis", expand_axis_code(1), lens({9}), lens({5}), OpenVectorShape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp resets the tables once per test, not once per case. Without this call, rows from
        // earlier cases would pile up.
        fresh_tables();
        // The operand rows are made before ShapeCount is saved, so any later growth comes from the
        // rule alone.
        const int mask = make(c.mask), s = make(c.data);
        int node = -1, got = -99;
        const int shapes = ShapeCount;
        // A status of -1 means the rule came back normally. A stop gives 99, as the Stops test
        // expects.
        auto [status, out] = run_captured([&] { got = comprexp(c.code, mask, s, &node); });
        EXPECT_EQ(status, -1);
        EXPECT_EQ(out, "");
        // The rule must leave the right operand's shape in the context as it found it.
        EXPECT_EQ(Tw.TwRightShape, s);
        if (c.want == NewRow) {
            EXPECT_EQ(got, shapes + 1);
            EXPECT_EQ(ShapeCount, shapes + 1);
            // If the rule returned an older number, the failure is already recorded above, and
            // this guard avoids comparing an unrelated row.
            if (got > shapes) {
                EXPECT_EQ(row_of(got), c.row);
            }
        } else {
            // MaskShape is resolved here because the mask's number exists only after `make`.
            // Expanding a 5-vector by a 7-mask returns the mask's own shape number and adds no
            // row.
            EXPECT_EQ(got, c.want == MaskShape ? mask : c.want);
            EXPECT_EQ(ShapeCount, shapes);
        }
        // Only some results are written into the node by the rule. A predefined shape, or the new
        // row for data of open rank, leaves it at NoShape.
        EXPECT_EQ(NodeShape[node], c.sets_node ? got : NoShape);
        expect_sound_shape_rows();
    }
}

// Covers operand pairs that conflict for certain: a matrix mask on scalar data, or a mask whose
// known length differs from the known length of the compressed axis. Expand appears only with a
// matrix mask, since its mask may be longer than the data.
TEST_F(CompressRule, Stops)
{
    const std::string length = "LENGTH ERROR IN COMPRESS OR EXPAND";
    const struct {
        const char* name;
        int code;
        Shape mask, data;
        std::string message;
    } cases[] = {
        {"scalar by a matrix mask", Compress, lens({2, 2}), num(0), "RANK ERROR IN COMPRESS"},
        {"expand a scalar by a matrix mask", Expand, lens({2, 2}), num(0), "RANK ERROR IN COMPRESS"},
        {"5-vector by a 4-mask", Compress, lens({4}), lens({5}), length},
        {"5-vector by a 4-mask, first axis", CompressFirst, lens({4}), lens({5}), length},
        {"3x4 by a 3-mask", Compress, lens({3}), lens({3, 4}), length},
        {"3x4 by a 4-mask, first axis", CompressFirst, lens({4}), lens({3, 4}), length},
        {"2x3x4 by a 3-mask", Compress, lens({3}), lens({2, 3, 4}), length},
        {"axis 2 of 2x3x4 by a 4-mask", compress_axis_code(1), lens({4}), lens({2, 3, 4}), length},
        {"axis 2 of 3x4 by a 3-mask", compress_axis_code(1), lens({3}), lens({3, 4}), length},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        const int mask = make(c.mask), s = make(c.data);
        // The result is dropped because a stop delivers none. Only the status and the printed text
        // are compared.
        auto [status, out] = run_captured([&] { comprexp(c.code, mask, s); });
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, framed(c.message));
    }
}

// A row of rank 0 other than shape 0 (which the invariants rule out) is
// scalar data.
TEST_F(CompressRule, AnyRowOfRankZeroIsScalarData)
{
    // Holds the same contents as a scalar's row but under another number, so the rule has to
    // decide by the rank it reads and not by comparing with shape 0.
    const int z = shape_row_marked(0, -1, -1);
    EXPECT_EQ(comprexp(Compress, lengths_row({3}), z), OpenVectorShape);
    auto [status, out] = run_captured([&] { comprexp(Compress, lengths_row({2, 2}), z); });
    EXPECT_EQ(out, framed("RANK ERROR IN COMPRESS"));
}

// Compressing 3x4x5 along the first axis opens only the first length. The lengths 4 and 5 do not
// change, so the new row refers to the list the data row already has.
TEST_F(CompressRule, FirstAxisRowsShareTheFurtherLengths)
{
    const int s = lengths_row({3, 4, 5});
    const int t = comprexp(CompressFirst, lengths_row({3}), s);
    // Compares the table entries themselves and not the lengths behind them. A change to the
    // stored list would thus show in both rows.
    EXPECT_EQ(ShapeMoreLengths[t], ShapeMoreLengths[s]);
    EXPECT_NE(comprexp(CompressFirst, lengths_row({3}), s), t) << "each call adds a row";
}

// Symbolic shapes are negative numbers counted downwards, and their entries in the Parm tables
// stand at the negated number.
TEST_F(CompressRule, SymbolicDataGetsTheNextSymbolicShape)
{
    const int s = iNCX('P');
    const int rank_node = operand(ScalarShape);
    // All three entries of the source shape are filled, so the checks below can tell the one that
    // is carried over, ParmShapeA, from the two that start out empty.
    ParmShapeA[-s] = rank_node;
    ParmFlag[-s] = operand(OpenVectorShape);
    ParmShapeB.set(-s, true);
    int node = -1;
    // Saved before the mask row is made inside the next call, which accounts for the single row of
    // growth expected below.
    const int shapes = ShapeCount;
    const int q = comprexp(Compress, lengths_row({3}), s, &node);
    EXPECT_EQ(q, s - 1);
    EXPECT_EQ(ParmCount, q);
    EXPECT_EQ(NodeShape[node], q);
    EXPECT_EQ(ParmShapeA[-q], rank_node);
    EXPECT_EQ(ParmFlag[-q], 0);
    EXPECT_FALSE(ParmShapeB[-q]);
    EXPECT_EQ(ShapeCount, shapes + 1) << "only the mask's row";
    // Expand of the new shape gives the next one down.
    EXPECT_EQ(comprexp(ExpandFirst, lengths_row({3}), q), q - 1);
    // The shape after q is q - 1, so its entry stands at index 1 - q. The rank node is passed on
    // through a second step.
    EXPECT_EQ(ParmShapeA[1 - q], rank_node);
}

// A row can name its rank by a node, written as the negated node number. The rule must carry that
// reference into the new row.
TEST_F(CompressRule, NodeRanks)
{
    const int m = operand(ScalarShape, TypeInt, "R");
    int node = -1;
    // A mask of length 99 is accepted because the last length is open. The first length 3 survives
    // and the further lengths stay open.
    int t = comprexp(Compress, lengths_row({99}), shape_row_marked(-m, 3, -2), &node);
    EXPECT_EQ(row_of(t), (std::vector<double>{static_cast<double>(-m), 3, -2}));
    EXPECT_EQ(NodeShape[node], t);
    // Along the first axis the 3 is opened as well. This result is returned without being written
    // into the node, unlike the last-axis one above.
    t = comprexp(CompressFirst, lengths_row({3}), shape_row_marked(-m, 3, -2), &node);
    EXPECT_EQ(row_of(t), (std::vector<double>{static_cast<double>(-m), -2, -2}));
    EXPECT_EQ(NodeShape[node], NoShape);
    // Known further lengths of an unknown count: no last length to check.
    t = comprexp(Compress, lengths_row({99}), shape_row(-m, 3, {4}), &node);
    EXPECT_EQ(row_of(t), (std::vector<double>{static_cast<double>(-m), 3, -2}));
}

}  // namespace
