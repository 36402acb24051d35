// The catenate shape rule: operand shapes and axis code -> result shape,
// new nodes, notices and stops, the accumulating assignment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shaperule_fixture.h"
#include "tables/static_tables.h"

using namespace kav;
using namespace kavtest;

namespace {

// Lengths in a table row that name the two nodes each case makes first.
constexpr double RefA = -1000;
constexpr double RefB = -1001;
// In an expected row: a reference to the sum node the rule made.
constexpr double Sum = -2000;

// An operand shape: a predefined number, or a fresh row of rank, first
// length and either known further lengths or a ShapeMoreLengths marker.
struct Arg {
    // -99 means that make has to build a row from the other fields. Any other value is used as the
    // shape number itself, and the other fields are then ignored.
    int predefined = -99;
    double rank = 0;
    double first = -1;
    std::vector<double> more;
    // Used only when more is empty. -1 says there are no further lengths, -2 and -3 are open
    // tails, and RefA lets a node give the tail.
    int marker = -1;
};
Arg pre(int s) { return {s, 0, -1, {}, -1}; }
// The rank is the number of lengths. The first length has a field of its own and the rest go to
// more, so {3, 4} becomes rank 2, first 3, more {4}, while {4} leaves more empty and the marker at
// -1.
Arg lens(std::vector<double> l)
{
    Arg a{-99, static_cast<double>(l.size()), l.empty() ? -1 : l[0], {}, -1};
    if (l.size() > 1)
        a.more.assign(l.begin() + 1, l.end());
    return a;
}
// For a row whose tail is not a list of known lengths. The first length may be open or name a node
// as well: marked(2, -2, -2) is a matrix with nothing known but its rank.
Arg marked(double rank, double first, int marker) { return {-99, rank, first, {}, marker}; }
// For an open or node-named first length in front of known further lengths, which lens cannot
// express as clearly. The marker keeps its default, and make does not read it because more is
// filled.
Arg tailed(double rank, double first, std::vector<double> more) { return {-99, rank, first, more}; }

const std::string Row41 = ErrorMessages(41);
// The same message text appears in two forms: this plain line when the rule prints a notice and
// returns, and framed(Row41) when it stops.
const std::string Row41Line = Row41 + "\n";

// A case is run in three steps: fresh resets the tables, catenation builds the operands and sets
// the walk context, and run calls the rule and captures its outcome. The order matters, since
// resetting the tables makes earlier node and shape numbers meaningless.
class CatenateRule : public testing::Test {
protected:
    int ref_a = -1, ref_b = -1;
    // An arbitrary value planted in ShapeProbeRest by fresh. The tests compare against it
    // afterwards to show that the rule leaves that global as it found it, also when it stops.
    int saved_rest = 4321;

    void SetUp() override { fresh(); }
    // Kept apart from SetUp so that the table-driven tests can start over for each case. Without
    // this, rows added by one case could be found again by the next and upset the checks on
    // interning and on node counts.
    void fresh()
    {
        fresh_tables();
        ref_a = operand(ScalarShape, TypeInt, "NA");
        ref_b = operand(ScalarShape, TypeInt, "NB");
        ShapeProbeRest = saved_rest;
    }
    // A length that names a node is stored as the negated node number, so with ref_a at 12 the
    // entry RefA becomes -12. Any other value passes through unchanged.
    double resolve(double x) const { return x == RefA ? -ref_a : x == RefB ? -ref_b : x; }
    int make(const Arg& a) const
    {
        if (a.predefined != -99)
            return a.predefined;
        // Known further lengths win over the marker and are passed on as they are, so RefA and
        // RefB work in rank, first and marker but not inside more.
        if (!a.more.empty())
            return shape_row(resolve(a.rank), resolve(a.first), a.more);
        return shape_row_marked(resolve(a.rank), resolve(a.first), static_cast<int>(resolve(a.marker)));
    }
    // The catenation of operands of these shapes, in the walker's context.
    int catenation(const Arg& l, const Arg& r, int axis)
    {
        // Axis code 0 is the plain catenate; code n above 0 is the catenate along axis n, whose
        // own numbering starts at 0, hence the subtraction. The operands are made inside one
        // argument list, so C++ does not fix which of L and R gets the lower node number, and no
        // check may depend on it.
        int code = axis == 0 ? kav::code(Prim::Catenate) : catenate_axis_code(axis - 1);
        return apply_in_context(code, operand(make(l), TypeInt, "L"), operand(make(r), TypeInt, "R"));
    }
    struct Run {
        std::vector<int> result;
        int status;
        std::string out;
    };
    // The status is -1 when the rule returns and the exit status when it stops. The result is
    // assigned only on return, so after a stop it stays empty and callers must look at the status
    // before they read result[0].
    static Run run(int axis)
    {
        Run r;
        auto [status, out] = run_captured([&] { r.result = cATENATE(axis); });
        r.status = status;
        r.out = out;
        return r;
    }
    // The expected row with Sum replaced by the reference to node `sum`.
    static std::vector<double> with_sum(std::vector<double> row, int sum)
    {
        for (double& x : row)
            if (x == Sum)
                x = -sum;
        return row;
    }
};

// ---- results of known shapes ----------------------------------------------

struct Case {
    const char* name;
    Arg left, right;
    // The case is repeated for each axis code listed, with the same expected result. Codes past
    // the rank, such as 5 for rank 3 or 6 for a vector, stand here for the last axis.
    std::vector<int> axes;
    int shape;                 // a predefined result, or -99 for `row`
    std::vector<double> row;   // (rank, first, further lengths or marker)
    // False where the rule adds a new row at each call, so that two calls give different numbers
    // for equal contents.
    bool interned;             // a second call gives the same number
};

// Lengths add up along the joined axis and must agree elsewhere. A 3 by 4 matrix with a vector of
// 3 gives 3 by 5 on the last axis, and with a vector of 4 gives 4 by 4 on the first. An open
// length on the joined axis leaves the sum open. On another axis a known length wins over an open
// or node-named one, two equal node references are kept, and unequal ones give -2. Numbers 7 and 8
// are the predefined vectors of two and three elements.
const std::vector<Case> KnownCases = {
    // open-shape shortcuts hold for every axis code
    {"vector with open vector", lens({4}), pre(3), {0, 1, 2, 5}, 3, {}, true},
    {"open vector with vector", pre(3), lens({4}), {0, 1, 6}, 3, {}, true},
    {"scalar with open vector", pre(0), pre(3), {0, 1}, 3, {}, true},
    {"matrix with open matrix", lens({3, 4}), pre(4), {0, 1, 2}, 4, {}, true},
    {"open matrix with scalar", pre(4), pre(0), {0, 1}, 4, {}, true},
    {"rank 3 with open rank 3", lens({2, 3, 4}), pre(5), {0, 1, 3}, 5, {}, true},
    {"scalar with open rank 3", pre(0), pre(5), {0, 1}, 5, {}, true},
    // scalar with array
    {"scalar with vector", pre(0), lens({4}), {0, 1, 2, 6}, -99, {1, 5, -1}, true},
    {"vector with scalar", lens({4}), pre(0), {0, 1}, -99, {1, 5, -1}, true},
    {"empty vector with scalar is one element", pre(2), pre(0), {0}, 1, {}, true},
    {"scalar with open-length vector row", pre(0), marked(1, -2, -1), {0, 1}, -99, {1, -2, -1}, false},
    {"scalar with matrix along the last axis", pre(0), lens({3, 4}), {0}, -99, {2, 3, 5}, true},
    {"scalar with matrix along axis 2, its last", pre(0), lens({3, 4}), {2}, -99, {2, 3, 5}, true},
    {"scalar with matrix along the first axis", pre(0), lens({3, 4}), {1}, -99, {2, 4, 4}, true},
    {"scalar with matrix of open tail", pre(0), marked(2, 3, -2), {0}, -99, {2, 3, -2}, false},
    {"scalar with matrix of joined open tail", pre(0), marked(2, 3, -3), {0}, -99, {2, 3, -2}, false},
    {"scalar with rank 3 along the last axis", pre(0), lens({2, 3, 4}), {0, 3, 5}, -99, {3, 2, 3, 5}, true},
    {"scalar with rank 3 along axis 2", pre(0), lens({2, 3, 4}), {2}, -99, {3, 2, 4, 4}, true},
    {"scalar with rank 3 of open tail", pre(0), marked(3, 2, -2), {0}, -99, {3, 2, -2}, false},
    {"scalar with rank 3 of node tail", pre(0), marked(3, 2, RefA), {0}, -99, {3, 2, -2}, false},
    {"open-first matrix along the first axis", marked(2, -2, -2), pre(0), {1}, -99, {2, -2, -2}, true},
    // ranks r and r - 1 along the last axis
    {"matrix with vector", lens({3, 4}), lens({3}), {0, 2}, -99, {2, 3, 5}, true},
    {"vector with matrix", lens({3}), lens({3, 4}), {0}, -99, {2, 3, 5}, true},
    {"matrix with open-length vector", lens({3, 4}), marked(1, -2, -1), {0}, -99, {2, 3, 5}, true},
    {"matrix of open first with vector", marked(2, -2, -2), lens({3}), {0}, -99, {2, 3, -2}, false},
    {"matrix of open tail with vector", marked(2, 3, -2), lens({3}), {0}, -99, {2, 3, -2}, false},
    {"rank 3 with rank 2", lens({2, 3, 4}), lens({2, 3}), {0}, -99, {3, 2, 3, 5}, true},
    {"rank 2 with rank 3", lens({2, 3}), lens({2, 3, 4}), {0}, -99, {3, 2, 3, 5}, true},
    // ranks r and r - 1 along the first axis
    {"matrix then vector, first axis", lens({3, 4}), lens({4}), {1}, -99, {2, 4, 4}, true},
    {"vector then matrix, first axis", lens({4}), lens({3, 4}), {1}, -99, {2, 4, 4}, true},
    {"rank 3 then rank 2, first axis", lens({2, 3, 4}), lens({3, 4}), {1}, -99, {3, 3, 3, 4}, true},
    {"rank 3 of open tail then rank 2", marked(3, 2, -2), lens({3, 4}), {1}, -99, {3, 3, -2}, true},
    {"rank 3 of node tail then rank 2", marked(3, 2, RefA), lens({3, 4}), {1}, -99, {3, 3, RefA}, true},
    {"rank 3 then rank 2 of node tail", lens({2, 3, 4}), marked(2, 3, RefA), {1}, -99, {3, 3, 3, 4}, true},
    {"matrix of open first then vector", tailed(2, -2, {4}), lens({4}), {1}, -99, {2, -2, 4}, false},
    // equal ranks
    {"two scalars", pre(0), pre(0), {0, 1, 2}, 7, {}, true},
    {"two vectors", lens({3}), lens({4}), {0, 1, 2, 3, 4, 5, 6}, -99, {1, 7, -1}, true},
    {"two one-element vectors", pre(1), pre(1), {0}, 7, {}, true},
    {"vector with empty vector", lens({3}), pre(2), {0}, 8, {}, true},
    {"open-length vector row with vector", marked(1, -2, -1), lens({4}), {0, 1}, -99, {1, -2, -1}, false},
    {"two matrices, first axis", lens({2, 3}), lens({2, 3}), {1}, -99, {2, 4, 3}, true},
    {"two matrices, last axis", lens({2, 3}), lens({2, 4}), {0, 2, 3}, -99, {2, 2, 7}, true},
    {"open matrix, first axis", pre(4), lens({2, 3}), {1}, 4, {}, true},
    {"first axis, one open first length", lens({3, 4}), tailed(2, -2, {4}), {1}, -99, {2, -2, 4}, true},
    {"first axis, one known tail", marked(2, 3, -2), lens({2, 4}), {1}, -99, {2, 5, 4}, true},
    {"first axis, one tail names a node", marked(2, 3, RefA), lens({2, 4}), {1}, -99, {2, 5, 4}, true},
    {"first axis, equal node tails", marked(2, 3, RefA), marked(2, 2, RefA), {1}, -99, {2, 5, RefA}, true},
    {"first axis, node and open tail", marked(2, 3, RefA), marked(2, 2, -2), {1}, -99, {2, 5, -2}, true},
    {"last axis, one open tail", marked(2, 3, -2), lens({3, 4}), {0}, -99, {2, 3, -2}, true},
    {"last axis, open first lengths", tailed(2, -2, {3}), tailed(2, -2, {4}), {0}, -99, {2, -2, 7}, true},
    {"last axis, unequal open first lengths", tailed(2, -2, {3}), tailed(2, RefA, {4}), {0}, -99, {2, -2, 7}, true},
    {"last axis, first lengths naming two nodes", tailed(2, RefA, {3}), tailed(2, RefB, {4}), {0}, -99, {2, -2, 7}, true},
    {"last axis, first lengths naming one node", tailed(2, RefA, {3}), tailed(2, RefA, {4}), {0}, -99, {2, RefA, 7}, true},
    {"rank 3, last axis", lens({2, 3, 4}), lens({2, 3, 5}), {0, 3}, -99, {3, 2, 3, 9}, true},
    {"rank 3, second axis", lens({2, 3, 4}), lens({2, 5, 4}), {2}, -99, {3, 2, 8, 4}, true},
    {"rank 3, last axis, a node tail", marked(3, 2, RefA), lens({2, 3, 4}), {0}, -99, {3, 2, -2}, true},
    {"rank 7 passes", lens({1, 1, 1, 1, 1, 1, 2}), lens({1, 1, 1, 1, 1, 1, 3}), {0}, -99, {7, 1, 1, 1, 1, 1, 1, 5}, true},
};

TEST_F(CatenateRule, ResultShapes)
{
    for (const Case& c : KnownCases)
        for (int axis : c.axes) {
            SCOPED_TRACE(std::string(c.name) + ", axis code " + std::to_string(axis));
            fresh();
            catenation(c.left, c.right, axis);
            // Counted after the operands are built, so that only nodes and constants made by the
            // rule itself would show as a difference.
            const int nodes = NodeCount;
            const int consts = ConstCount;
            Run once = run(axis);
            // An assertion rather than an expectation, because a stopped rule leaves no result to
            // index below.
            ASSERT_EQ(once.status, -1) << once.out;
            EXPECT_EQ(once.out, "");
            ASSERT_EQ(once.result.size(), 1u);
            const int s = once.result[0];
            // Predefined shapes are compared by number. Other results are compared by row
            // contents, since their number depends on how many rows were added before.
            if (c.shape != -99) {
                EXPECT_EQ(s, c.shape);
            } else {
                std::vector<double> want;
                for (double x : c.row)
                    want.push_back(resolve(x));
                EXPECT_EQ(row_of(s), want);
            }
            EXPECT_EQ(NodeCount, nodes) << "no node is made";
            EXPECT_EQ(ConstCount, consts) << "no constant is made";
            EXPECT_EQ(NodeValue[ref_a], -1) << "no assumed value is recorded";
            EXPECT_EQ(ShapeProbeRest, saved_rest);
            // The same context is used again, with the rows of the first call still in the table.
            // This tells a rule that looks for an equal row from one that simply adds another.
            Run again = run(axis);
            EXPECT_EQ(again.result[0] == s, c.interned);
            // Comes after both calls so that the rows added by the second are examined too.
            expect_sound_shape_rows();
        }
}

// Joining 3 by 4 with 2 by 4 on the first axis changes only the first length, to 5. The result
// therefore shares the stored tail of the matrix m by index; comparing the contents alone would
// not notice a copied tail.
TEST_F(CatenateRule, MatrixTailIsKeptByIndexAlongTheFirstAxis)
{
    int m = lengths_row({3, 4});
    int left = lengths_row({2, 4});
    apply_in_context(Prim::CatenateFirst, operand(m), operand(left));
    int s = first_of(cATENATE(1));
    EXPECT_EQ(ShapeMoreLengths[s], ShapeMoreLengths[m]);
    EXPECT_EQ(row_of(s), (std::vector<double>{2, 5, 4}));
}

// ---- sum nodes ------------------------------------------------------------

// A length in an expected sum: a node, RefA/RefB, or the constant node of
// a known length (Known(x)).
constexpr double KnownBase = -5000;
// Packs a known length into the same field as a node reference: Known(3) is -5003, and KnownBase
// minus -5003 gives 3 back. RefA, RefB and OneNode all lie above KnownBase, so one comparison
// separates the two kinds.
constexpr double Known(double x) { return KnownBase - x; }

struct SumCase {
    const char* name;
    Arg left, right;
    int axis;
    std::vector<double> row;  // with Sum for the new node
    // The operands expected under the new plus node. A known length is expected on the left even
    // when it comes from the right operand of the catenation; two node references keep the order
    // of the operands.
    double sum_left, sum_right;
    // Scalar where 1 is added to a first length. One-element where a tail takes part or where the
    // lengths of two operands are added.
    int sum_shape;
};

// When a length to be added is known only as the value of a node, the rule builds a plus node and
// puts its negated number in the row. Adding 1 uses the existing OneNode, while another known
// length needs a constant node of its own: a vector of 3 with one of length RefA gives the sum of
// a new constant 3 and ref_a.
const std::vector<SumCase> SumCases = {
    {"scalar with vector of node length", pre(0), marked(1, RefA, -1), 0, {1, Sum, -1}, OneNode, RefA, ScalarShape},
    {"matrix of node first, first axis", marked(2, RefA, -2), pre(0), 1, {2, Sum, -2}, OneNode, RefA, ScalarShape},
    {"scalar with matrix of node tail", pre(0), marked(2, 3, RefA), 0, {2, 3, Sum}, OneNode, RefA, OneElementShape},
    {"matrix of node first then vector", tailed(2, RefA, {4}), lens({4}), 1, {2, Sum, 4}, OneNode, RefA, ScalarShape},
    {"matrix of node tail with vector", marked(2, 3, RefA), lens({3}), 0, {2, 3, Sum}, OneNode, RefA, OneElementShape},
    {"vector with vector of node length", lens({3}), marked(1, RefA, -1), 0, {1, Sum, -1}, Known(3), RefA, OneElementShape},
    {"vector of node length with vector", marked(1, RefA, -1), lens({3}), 2, {1, Sum, -1}, Known(3), RefA, OneElementShape},
    {"two vectors of node lengths", marked(1, RefA, -1), marked(1, RefB, -1), 0, {1, Sum, -1}, RefA, RefB, OneElementShape},
    {"two matrices of node first, first axis", tailed(2, RefA, {4}), tailed(2, RefB, {4}), 1, {2, Sum, 4}, RefA, RefB,
     OneElementShape},
    {"two matrices of node tails", marked(2, 3, RefA), marked(2, 3, RefB), 0, {2, 3, Sum}, RefA, RefB, OneElementShape},
    {"known tail with node tail", lens({3, 4}), marked(2, 3, RefA), 0, {2, 3, Sum}, Known(4), RefA, OneElementShape},
    {"node tail with known tail", marked(2, 3, RefA), lens({3, 4}), 0, {2, 3, Sum}, Known(4), RefA, OneElementShape},
};

TEST_F(CatenateRule, SumNodesForLengthsThatNameNodes)
{
    for (const SumCase& c : SumCases) {
        SCOPED_TRACE(c.name);
        fresh();
        catenation(c.left, c.right, c.axis);
        const int nodes = NodeCount;
        Run once = run(c.axis);
        ASSERT_EQ(once.status, -1) << once.out;
        // The sum is the last node made, so its number equals the node count after the call. A new
        // constant, if there is one, comes just before it.
        const int sum = NodeCount;
        const bool with_const = c.sum_left <= KnownBase;
        // Two new nodes when a known length needs a constant, otherwise the sum alone.
        EXPECT_EQ(sum - nodes, with_const ? 2 : 1);
        std::vector<double> want;
        for (double x : c.row)
            want.push_back(resolve(x));
        EXPECT_EQ(row_of(once.result[0]), with_sum(want, sum));
        EXPECT_EQ(NodeKind[sum], NodeKindCode::Apply);
        EXPECT_EQ(NodeShape[sum], c.sum_shape);
        EXPECT_EQ(LineRoot[sum], -1);
        const int e = NodeLink[sum];
        EXPECT_TRUE(OpCode[e] == Prim::Plus);
        EXPECT_EQ(OpClass[e], OpClassCode::Primitive);
        EXPECT_EQ(OpRight[e], -resolve(c.sum_right));
        if (with_const) {
            const int cn = OpLeft[e];
            EXPECT_EQ(cn, sum - 1);
            EXPECT_EQ(NodeKind[cn], NodeKindCode::NumConst);
            EXPECT_EQ(NodeShape[cn], NoShape);
            EXPECT_EQ(ConstValue[NodeLink[cn]], KnownBase - c.sum_left);
            EXPECT_EQ(ConstLength[NodeLink[cn]], 1);
        } else {
            // A negative entry is a reference to be resolved and negated. OneNode is already a
            // plain node number and is compared as it stands.
            EXPECT_EQ(OpLeft[e], c.sum_left < 0 ? -resolve(c.sum_left) : c.sum_left);
        }
        EXPECT_EQ(NodeValue[ref_a], -1);
        EXPECT_EQ(ShapeProbeRest, saved_rest);
        Run again = run(c.axis);
        EXPECT_NE(again.result[0], once.result[0]) << "added, not interned";
        expect_sound_shape_rows();
    }
}

// ---- notices and stops -----------------------------------------------------

struct StopCase {
    const char* name;
    Arg left, right;
    int axis;
    // -1 when the rule prints a notice and returns, 99 when it stops the run. This is not the -1
    // found in some result lists, which is the shape returned after a notice.
    int status;
    std::string out;
    std::vector<int> result;  // when the rule returns
};

// A mismatch of lengths ends in one of two ways, depending on the case that finds it. A 3 by 4
// matrix with a vector of 2 on the last axis stops with 99, but with a vector of 5 on the first
// axis the rule prints the same text as a notice and returns -1. Combinations it does not
// implement return the general shape, 6. The rank limit is checked from both sides: rank 8 stops
// here, and rank 7 passes in KnownCases.
const std::vector<StopCase> StopCases = {
    {"general shape operand", pre(6), pre(0), 0, -1, "BOTH ARGS OF VARIABLE RANK NOT IMPLEMENTED\n", {6}},
    {"two general shapes", pre(6), pre(6), 1, -1, "BOTH ARGS OF VARIABLE RANK NOT IMPLEMENTED\n", {6}},
    {"rank named by a node", lens({3}), marked(RefA, -2, -2), 0, -1, "BOTH ARGS OF VARIABLE RANK NOT IMPLEMENTED\n", {6}},
    {"ranks 1 and 3", lens({3}), lens({2, 3, 4}), 0, 99, framed(ErrorMessages(42)), {}},
    {"ranks 3 and 1, first axis", lens({2, 3, 4}), lens({2}), 1, 99, framed(ErrorMessages(42)), {}},
    {"matrix with vector of other length", lens({3, 4}), lens({2}), 0, 99, framed(Row41), {}},
    {"first axis slice of other length", lens({3, 4}), lens({5}), 1, -1, Row41Line, {-1}},
    {"first axis slice before the matrix", lens({5}), lens({3, 4}), 1, -1, Row41Line, {-1}},
    {"rank 3 with rank 2 of open tail", lens({2, 3, 4}), marked(2, 2, -2), 0, -1,
     "VAR SHAPE TAIL IN CATENATE NOT IMPLEMENTED\n", {6}},
    {"rank 3 with rank 2 of node tail", lens({2, 3, 4}), marked(2, 2, RefA), 0, -1,
     "VAR SHAPE TAIL IN CATENATE NOT IMPLEMENTED\n", {6}},
    {"rank 3 with rank 2 of other middle length", lens({2, 3, 4}), lens({2, 5}), 0, -1, Row41Line, {-1}},
    {"rank 3 with rank 2 of other first length", lens({2, 3, 4}), lens({3, 3}), 0, 99, framed(Row41), {}},
    {"rank 3 then rank 2 of other lengths, first axis", lens({2, 3, 4}), lens({3, 5}), 1, 99, framed(Row41), {}},
    {"two matrices of other tails, first axis", lens({2, 3}), lens({2, 4}), 1, 99, framed(Row41), {}},
    {"rank 3, first axis, second further lengths differ", lens({2, 3, 4}), lens({5, 3, 5}), 1, 99, framed(Row41), {}},
    {"two matrices of other first lengths", lens({2, 3}), lens({3, 3}), 0, 99, framed(Row41), {}},
    {"rank 3, last axis, middle lengths differ", lens({2, 3, 4}), lens({2, 5, 4}), 0, 99, framed(Row41), {}},
    {"rank 3, second axis, last lengths differ", lens({2, 3, 4}), lens({2, 3, 5}), 2, 99, framed(Row41), {}},
    {"equal rank 8", lens({1, 1, 1, 1, 1, 1, 1, 2}), lens({1, 1, 1, 1, 1, 1, 1, 2}), 0, 99,
     framed("IMPLEMENTATION LIMITATION: VARIABLE MUST BE OF RANK<=7"), {}},
};

TEST_F(CatenateRule, NoticesAndStops)
{
    for (const StopCase& c : StopCases) {
        SCOPED_TRACE(c.name);
        fresh();
        catenation(c.left, c.right, c.axis);
        Run r = run(c.axis);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        if (c.status == -1) {
            EXPECT_EQ(r.result, c.result);
        }
        EXPECT_EQ(ShapeProbeRest, saved_rest);
    }
}

// An operand without a shape row: no row is read, whatever the number.
TEST_F(CatenateRule, OperandWithoutShapeRow)
{
    // Negative numbers and one far too large are both tried, each on the left and on the right,
    // because a lookup by such a number would read outside the rows.
    for (int missing : {NoShape, -3, -40, 1000}) {
        SCOPED_TRACE(missing);
        for (bool left_missing : {true, false}) {
            fresh();
            int known = lengths_row({3});
            int l = operand(left_missing ? missing : known, TypeInt, "L");
            int r = operand(left_missing ? known : missing, TypeInt, "R");
            apply_in_context(Prim::Catenate, l, r);
            // Planted so that the check below can tell whether the rule returned before it stored
            // any operand ranks.
            Tw.ShapeWork = {9};
            // Taken after the known operand has its row, so the comparison covers only rows added
            // by the rule.
            const int shapes = ShapeCount;
            Run run_ = run(0);
            EXPECT_EQ(run_.status, -1);
            EXPECT_EQ(run_.out, "ONE ARG WITH SHAPE NUMBER NOT IMPLEMENTED\n");
            EXPECT_EQ(run_.result, std::vector<int>{GeneralShape});
            EXPECT_EQ(ShapeCount, shapes);
            EXPECT_EQ(Tw.ShapeWork, std::vector<double>{9}) << "ShapeWork is left alone";
        }
    }
}

TEST_F(CatenateRule, LeavesOperandRanksAndShapesInTheContext)
{
    int m = lengths_row({3, 4});
    apply_in_context(Prim::Catenate, operand(m), operand(ScalarShape));
    // Wrong values on purpose: the shapes found after the call must have been written by the rule
    // and cannot be left over from setting up the context.
    Tw.TwLeftShape = 99;
    Tw.TwRightShape = 98;
    cATENATE(0);
    EXPECT_EQ(Tw.ShapeWork, (std::vector<double>{2, 0}));
    EXPECT_EQ(Tw.TwLeftShape, m);
    EXPECT_EQ(Tw.TwRightShape, ScalarShape);

    fresh();
    apply_in_context(Prim::Catenate, operand(GeneralShape), operand(OneElementShape));
    // The general shape makes the rule print a notice. It is captured only to keep it out of the
    // test output; its text is checked in NoticesAndStops.
    testing::internal::CaptureStdout();
    cATENATE(0);
    testing::internal::GetCapturedStdout();
    // The ranks are stored even when the rule goes on to give up on the case, with -2 as the rank
    // of the general shape and 1 for the one-element vector.
    EXPECT_EQ(Tw.ShapeWork, (std::vector<double>{-2, 1}));
}

// ---- the accumulating assignment --------------------------------------------

// Z <- left , right as a statement: the assignment node above the
// catenation, whose context is set.
struct Statement {
    int target_var;
    int cat;
};
// The catenation is made first because the assignment node takes it as its right operand. The
// context stays on the catenation, which is the node the rule is called for.
Statement assignment(int target_var, int left, int right, int code = kav::code(Prim::Catenate))
{
    int cat = apply_in_context(code, left, right);
    apply_node(kav::code(Prim::Assign), var_node(target_var), cat);
    return {target_var, cat};
}

TEST_F(CatenateRule, GrowingVariableOfOpenLength)
{
    // X <- X , 5 with X of shape 3
    int x = new_var("X", TypeInt, OpenVectorShape);
    Statement st = assignment(x, var_node(x), const_node(num_const({5})));
    // Collects the requirement pushes that the rule asks for while the scope is alive, so a test
    // can compare them as data. It is declared before the scope and so outlives it.
    RecordingPushes pushes;
    RequirementPushScope scope(pushes);
    EXPECT_EQ(cATENATE(0), std::vector<int>{OpenVectorShape});
    // X is entered twice: once because it is the left operand of its own accumulation, and once
    // more because the open-shape shortcut hands on the change. No push follows, since the
    // variable already has shape 3.
    EXPECT_EQ(ShapeVaryingVars, (std::vector<int>{x, x}));
    EXPECT_TRUE(pushes.pushes.empty());

    // the same with VarShape of X not yet 3
    ShapeVaryingVars.clear();
    // Only the variable's shape changes. The operand node was made earlier and has its own
    // NodeShape entry, so the rule meets an open operand whose variable still claims length 4 and
    // has to push shape 3 to it.
    VarShape[x] = lengths_row({4});
    set_walk_context(st.cat);
    EXPECT_EQ(cATENATE(0), std::vector<int>{OpenVectorShape});
    EXPECT_EQ(pushes.pushes, (std::vector<RecordedPush>{{'C', x, OpenVectorShape, st.cat}}));
}

// A plain vector of 4 with a scalar gives length 5, as in KnownCases. Here the result is assigned
// back to X, and the rule answers with the open vector and pushes that shape to X instead of
// settling on one length.
TEST_F(CatenateRule, GrowingVectorOfKnownLength)
{
    struct Row {
        const char* name;
        bool x_left;                       // X , s  rather than  s , X
        int other;                         // the other operand's shape
    };
    for (const Row& c : std::vector<Row>{{"X , scalar", true, ScalarShape},
                                         {"X , one-element", true, OneElementShape},
                                         {"5 , X", false, ScalarShape}}) {
        SCOPED_TRACE(c.name);
        fresh();
        int x = new_var("X", TypeInt, lengths_row({4}));
        // For "5 , X" the operand is a constant node and the shape in the case row is not used to
        // build it; it only steers the branch below.
        int other = c.x_left ? operand(c.other, TypeInt, "S") : const_node(num_const({5}));
        Statement st = c.x_left ? assignment(x, var_node(x), other) : assignment(x, other, var_node(x));
        RecordingPushes pushes;
        RequirementPushScope scope(pushes);
        std::vector<int> result = cATENATE(0);
        if (c.other == OneElementShape) {
            // equal ranks: the longer vector, no open length
            EXPECT_EQ(row_of(first_of(result)), (std::vector<double>{1, 5, -1}));
            // Entered once, as the left operand. The equal-rank case hands on no change, so there
            // is neither a second entry nor a push.
            EXPECT_EQ(ShapeVaryingVars, std::vector<int>{x});
            EXPECT_TRUE(pushes.pushes.empty());
            continue;
        }
        EXPECT_EQ(result, std::vector<int>{OpenVectorShape});
        // With X on the left it is entered as the accumulating operand and again for the change;
        // with X on the right only the change enters it.
        const std::vector<int> varying = c.x_left ? std::vector<int>{x, x} : std::vector<int>{x};
        EXPECT_EQ(ShapeVaryingVars, varying);
        EXPECT_EQ(pushes.pushes, (std::vector<RecordedPush>{{'C', x, OpenVectorShape, st.cat}}));
    }
}

// Each statement misses one condition of an accumulation. The recorder and ShapeVaryingVars are
// not cleared in between, so the two checks at the end cover all four calls.
TEST_F(CatenateRule, NoAccumulation)
{
    RecordingPushes pushes;
    RequirementPushScope scope(pushes);
    // X <- Y , X: the left operand is another variable
    int x = new_var("X", TypeInt, OpenVectorShape);
    int y = new_var("Y", TypeInt, lengths_row({2}));
    assignment(x, var_node(y), var_node(x));
    EXPECT_EQ(cATENATE(0), std::vector<int>{OpenVectorShape});
    // Z <- X , 5: the target is another variable
    int z = new_var("Z", TypeInt, OpenVectorShape);
    assignment(z, var_node(x), const_node(num_const({5})));
    EXPECT_EQ(cATENATE(0), std::vector<int>{OpenVectorShape});
    // X <- 1 + X , 5: not the value of the assignment
    int cat = apply_in_context(Prim::Catenate, var_node(x), const_node(num_const({5})));
    // The plus node stands between the catenation and the assignment, so X receives a different
    // value than the catenation gives, although X is both target and left operand.
    int plus = apply_node(kav::code(Prim::Plus), const_node(TrueConst), cat);
    apply_node(kav::code(Prim::Assign), var_node(x), plus);
    set_walk_context(cat);
    EXPECT_EQ(cATENATE(0), std::vector<int>{OpenVectorShape});
    // a statement root
    apply_in_context(Prim::Catenate, var_node(x), const_node(num_const({5})));
    EXPECT_EQ(cATENATE(0), std::vector<int>{OpenVectorShape});

    EXPECT_TRUE(ShapeVaryingVars.empty());
    EXPECT_TRUE(pushes.pushes.empty());
}

// X <- X , Y appends X at once, also when a case of its own gives the
// result; only the shortcuts and the growing vector hand on a change.
TEST_F(CatenateRule, AccumulationThroughTheCases)
{
    RecordingPushes pushes;
    RequirementPushScope scope(pushes);
    int x = new_var("X", TypeInt, lengths_row({3, 4}));
    assignment(x, var_node(x), operand(lengths_row({3})));
    // The matrix of 3 by 4 takes the vector of 3 as a fifth column and the result keeps its exact
    // lengths. Widening to an open shape is left to the shortcuts and the growing vector, so X is
    // entered once and nothing is pushed.
    EXPECT_EQ(row_of(first_of(cATENATE(0))), (std::vector<double>{2, 3, 5}));
    EXPECT_EQ(ShapeVaryingVars, std::vector<int>{x});
    EXPECT_TRUE(pushes.pushes.empty());
}

}  // namespace
