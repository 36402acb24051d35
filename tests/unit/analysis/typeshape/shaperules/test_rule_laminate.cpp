// The laminate shape rule: operand shapes and the position of the new axis
// -> the fresh result row, notices and stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// The case tables are built before any node exists, so they cannot hold the real number. `resolve`
// replaces this value with the negated node number when a case runs.
constexpr double RefA = -1000;  // a length naming the node each case makes first

// A `predefined` of -99 asks for a new row from the other fields. Any other value is used directly
// as the shape number, and the rest is ignored.
struct Arg {
    int predefined;
    double rank;
    double first;
    std::vector<double> more;
    int marker;
};
Arg pre(int s) { return {s, 0, -1, {}, -1}; }
// Needs at least one length. For {3, 4} it gives rank 2, first length 3 and further lengths {4}.
Arg lens(std::vector<double> l)
{
    return {-99, static_cast<double>(l.size()), l[0], std::vector<double>(l.begin() + 1, l.end()), -1};
}
Arg marked(double rank, double first, int marker) { return {-99, rank, first, {}, marker}; }
// For rows whose further lengths are known although the first is open or named by a node, which
// `lens` is not used for.
Arg tailed(double rank, double first, std::vector<double> more) { return {-99, rank, first, more, -1}; }

const std::string NewAxisStop = framed("LAMINATE NEW AXIS MUST BE <=1+RANK(ARG)<=7.");

class LaminateRule : public testing::Test {
protected:
    int ref_a = -1;

    void SetUp() override { fresh(); }
    // Tests with a table of cases call this again for each one. The node behind ref_a must be made
    // anew after every reset, or RefA would resolve to a node that is no longer there.
    void fresh()
    {
        fresh_tables();
        ref_a = operand(ScalarShape, TypeInt, "NA");
    }
    double resolve(double x) const { return x == RefA ? -ref_a : x; }
    // Adds the row on each call, so naming the same Arg twice makes two rows of equal contents.
    // The marker is used only when no further lengths are listed.
    int make(const Arg& a) const
    {
        if (a.predefined != -99)
            return a.predefined;
        if (!a.more.empty())
            return shape_row(resolve(a.rank), resolve(a.first), a.more);
        return shape_row_marked(resolve(a.rank), resolve(a.first), a.marker);
    }
    // Only sets the scene: it builds the operands and makes the application current, while `run`
    // calls the rule.
    void lamination(const Arg& l, const Arg& r, int k)
    {
        // The code is capped at position 6, the highest used for an application, while the stop
        // cases still pass 7 to the rule itself. C++ does not fix the order in which the two
        // operands are made, so no test may rely on which gets the lower number.
        apply_in_context(laminate_code(std::min(k, 6)), operand(make(l), TypeInt, "L"), operand(make(r), TypeInt, "R"));
    }
    // `result` is assigned only if the rule returns. Callers set it to -99 beforehand, and it
    // keeps that value after a stop.
    static std::pair<int, std::string> run(int k, int& result)
    {
        return run_captured([&] { result = lAMINATE(k); });
    }
};

// `positions` and `rows` run in parallel: rows[i] is the result expected with the new axis at
// positions[i].
struct Case {
    const char* name;
    Arg left, right;
    std::vector<int> positions;
    std::vector<std::vector<double>> rows;  // per position: (rank, first, further lengths or marker)
};

// The new axis has length 2. Two 3x4 matrices give 2x3x4, 3x2x4 and 3x4x2 at positions 0, 1 and 2.
// Two vectors give a matrix row that keeps only the first length, {2, 2, -2} or {2, 5, -2}. Where
// one operand's length is open or named by a node, a known length on the other side is used only
// in some positions.
const std::vector<Case> Cases = {
    {"two vectors", lens({5}), lens({5}), {0, 1}, {{2, 2, -2}, {2, 5, -2}}},
    {"vector with vector of node length", lens({5}), marked(1, RefA, -1), {0, 1}, {{2, 2, -2}, {2, 5, -2}}},
    {"two vectors of one node length", marked(1, RefA, -1), marked(1, RefA, -1), {1}, {{2, RefA, -2}}},
    {"open and node lengths", marked(1, -2, -1), marked(1, RefA, -1), {0, 1}, {{2, 2, -2}, {2, -2, -2}}},
    {"scalar with vector", pre(0), lens({5}), {0, 1}, {{2, 2, -2}, {2, 5, -2}}},
    {"scalar with open-length vector", pre(0), marked(1, -2, -1), {1}, {{2, -2, -2}}},
    {"scalar with matrix", pre(0), lens({3, 4}), {0, 1, 2}, {{3, 2, 3, 4}, {3, 3, 2, 4}, {3, 3, 4, 2}}},
    {"matrix with scalar", lens({3, 4}), pre(0), {2}, {{3, 3, 4, 2}}},
    {"two matrices", lens({3, 4}), lens({3, 4}), {0, 1, 2}, {{3, 2, 3, 4}, {3, 3, 2, 4}, {3, 3, 4, 2}}},
    {"matrix with open matrix", lens({3, 4}), pre(4), {0, 1}, {{3, 2, -2}, {3, 3, -2}}},
    {"matrix of joined open tail", marked(2, 3, -3), lens({3, 4}), {1}, {{3, 3, -2}}},
    {"matrix with matrix of node first", lens({3, 4}), tailed(2, RefA, {4}), {0, 1}, {{3, 2, -2}, {3, 3, 2, 4}}},
    {"matrices of open first", tailed(2, -2, {4}), tailed(2, -2, {4}), {1}, {{3, -2, 2, 4}}},
    {"scalar with matrix of open tail", pre(0), marked(2, 3, -2), {1}, {{3, 3, -2}}},
    {"two rank 3", lens({2, 3, 4}), lens({2, 3, 4}), {0, 3}, {{4, 2, 2, 3, 4}, {4, 2, 3, 4, 2}}},
    {"two rank 6", lens({1, 1, 1, 1, 1, 2}), lens({1, 1, 1, 1, 1, 2}), {6}, {{7, 1, 1, 1, 1, 1, 2, 2}}},
};

TEST_F(LaminateRule, ResultRows)
{
    for (const Case& c : Cases)
        for (size_t i = 0; i < c.positions.size(); ++i) {
            const int k = c.positions[i];
            SCOPED_TRACE(std::string(c.name) + ", position " + std::to_string(k));
            // Each position starts from empty tables, so `fresh` has to come before both
            // `lamination` and the `resolve` calls that build `want`.
            fresh();
            lamination(c.left, c.right, k);
            // The node count and pool top are saved after the operands are built, so the
            // differences below belong to the rule.
            const int nodes = NodeCount;
            const double top = NcvtailTop;
            int s = -99;
            auto [status, out] = run(k, s);
            // An assertion and not an expectation, because s would still be -99 after a stop and
            // row_of would be asked for that row.
            ASSERT_EQ(status, -1) << out;
            EXPECT_EQ(out, "");
            std::vector<double> want;
            for (double x : c.rows[i])
                want.push_back(resolve(x));
            EXPECT_EQ(row_of(s), want);
            EXPECT_EQ(s, ShapeCount) << "a fresh row";
            // With more than three entries the tail lists several lengths. With exactly three, the
            // last is a length if it is not negative and a marker otherwise.
            const bool known_more = want.size() > 3 || want[2] >= 0;
            // Known further lengths take rank - 1 places in the pool: {3, 2, 3, 4} stores 3 and 4,
            // so the top rises by 2. A marker takes none.
            EXPECT_EQ(NcvtailTop - top, known_more ? want[0] - 1 : 0);
            EXPECT_EQ(NodeCount, nodes);
            int again = -99;
            run(k, again);
            EXPECT_NE(again, s) << "never looked up";
            expect_sound_shape_rows();
        }
}

// Two scalars are the one pair of operands here that leads to a predefined shape and not to a
// fresh row.
TEST_F(LaminateRule, TwoScalarsMakeAPair)
{
    lamination(pre(0), pre(0), 0);
    const int shapes = ShapeCount;
    EXPECT_EQ(lAMINATE(0), PairShape);
    EXPECT_EQ(ShapeCount, shapes);
}

// Status 99 is a stop with a framed message. Status -1 means the rule printed a plain notice and
// carried on with GeneralShape.
struct StopCase {
    const char* name;
    Arg left, right;
    int position;
    int status;
    std::string out;
};

// The order of the checks shows in the second case: position 7 stops the rule even though the left
// operand has no shape, which would otherwise bring only a notice. In the last case, rank 7 plus
// the new axis makes the RK=8 of the message.
const std::vector<StopCase> StopCases = {
    {"position beyond 6", lens({3}), lens({3}), 7, 99, NewAxisStop},
    {"position beyond 6 before a missing shape", pre(NoShape), lens({3}), 7, 99, NewAxisStop},
    {"two scalars, position 1", pre(0), pre(0), 1, 99, NewAxisStop},
    {"vector, position 2", lens({3}), lens({3}), 2, 99, NewAxisStop},
    {"general shape", pre(6), lens({3, 4}), 0, -1, "BOTH ARGS OF VARIABLE RANK NOT IMPLEMENTED\n"},
    {"general shape with scalar", pre(0), pre(6), 0, -1, "BOTH ARGS OF VARIABLE RANK NOT IMPLEMENTED\n"},
    {"rank named by a node", marked(RefA, -2, -2), lens({3}), 1, -1, "BOTH ARGS OF VARIABLE RANK NOT IMPLEMENTED\n"},
    {"matrix with vector", lens({3, 4}), lens({3}), 0, 99, framed("RANK NOT COMPATIBLE FOR LAMINATE.")},
    {"matrices of other last lengths", lens({3, 4}), lens({3, 5}), 2, 99, framed("Length error in laminate")},
    {"matrices of other first lengths", lens({3, 4}), lens({2, 4}), 1, 99, framed("Length error in laminate")},
    {"vectors of other lengths", lens({5}), lens({4}), 0, 99, framed("Length error in laminate")},
    {"two rank 7", lens({1, 1, 1, 1, 1, 1, 2}), lens({1, 1, 1, 1, 1, 1, 2}), 0, 99,
     framed("COMPILER RESTRICTS RANK OF DATA TO <=7. RK=8")},
};

TEST_F(LaminateRule, NoticesAndStops)
{
    for (const StopCase& c : StopCases) {
        SCOPED_TRACE(c.name);
        fresh();
        lamination(c.left, c.right, c.position);
        const int shapes = ShapeCount;
        int s = -99;
        auto [status, out] = run(c.position, s);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out, c.out);
        // Only a rule that returned has a result to compare.
        if (status == -1) {
            EXPECT_EQ(s, GeneralShape);
        }
        EXPECT_EQ(ShapeCount, shapes) << "no row is made";
    }
}

// An operand without a shape row: no row is read, whatever the number.
TEST_F(LaminateRule, OperandWithoutShapeRow)
{
    // Covers NoShape, two symbolic numbers and one past the end of the table, each as left and as
    // right operand.
    for (int missing : {NoShape, -3, -40, 1000})
        for (bool left_missing : {true, false}) {
            SCOPED_TRACE(std::to_string(missing) + (left_missing ? " left" : " right"));
            fresh();
            lamination(left_missing ? pre(missing) : lens({3}), left_missing ? lens({3}) : pre(missing), 1);
            const int shapes = ShapeCount;
            int s = -99;
            auto [status, out] = run(1, s);
            EXPECT_EQ(status, -1);
            EXPECT_EQ(out, "ONE ARG WITH SHAPE NUMBER NOT IMPLEMENTED\n");
            EXPECT_EQ(s, GeneralShape);
            EXPECT_EQ(ShapeCount, shapes);
        }
}

// The rule reads the operand nodes' shapes, not the context's copies.
TEST_F(LaminateRule, ReadsOperandShapesAfresh)
{
    // The operand nodes keep the shapes 3x4 and scalar while the two context copies are
    // overwritten. A rule that used the copies would end in a notice and GeneralShape, not in the
    // row {3, 2, 3, 4}.
    lamination(lens({3, 4}), pre(0), 0);
    Tw.TwLeftShape = GeneralShape;
    Tw.TwRightShape = NoShape;
    EXPECT_EQ(row_of(lAMINATE(0)), (std::vector<double>{3, 2, 3, 4}));
}

}  // namespace
