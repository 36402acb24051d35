// The take and drop rule: C take A and C drop A, shaped from the number of
// counts, A's rank and lengths, and the counts of a constant C.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shaperule_fixture.h"
#include "tables/static_tables.h"

using namespace kav;
using namespace kavtest;

namespace {

// Expected shape numbers that are not fixed numbers.
constexpr int NewRow = -100;      // a row made by the call
// Compared with the shape A had before the call, which is why check saves that number first.
constexpr int SameAsA = -101;     // A's own shape number
// Used in the expected pushes, where the row made for the result is also the one required of A:
// four counts on an open rank give {4, -2, -2}, and A is pushed to that same row.
constexpr int TheResult = -102;   // (a pushed shape) the result itself

using Build = std::function<int()>;

// Operand builders, run on fresh tables.
Build var(int shape) { return [=] { return operand(shape); }; }
// The row is made when the builder runs, not when the table is written, so it lands in the tables
// of its own case. The lengths are captured by value because the builder outlives the argument.
Build var_lengths(std::vector<double> lengths) { return [=] { return operand(lengths_row(lengths)); }; }
// For shapes with unknown parts: -2 marks an open rank or length, -1 in the last place means no
// further lengths. So (-2, 5, -2) is an open rank whose first length is 5.
Build var_row(double rank, double first, int more) { return [=] { return operand(shape_row_marked(rank, first, more)); }; }
// A single value gives a scalar here. For a vector of one count use constant_vector; the rule
// treats the two differently when A has no shape.
Build constant(std::vector<double> values) { return [=] { return const_node(num_const(values)); }; }
Build constant_vector(std::vector<double> values)
{
    return [=] { return const_node(num_const(values, TypeInt, true)); };
}
// For predefined nodes such as ZeroNode, whose numbers are still valid after the tables are reset.
Build node(int n) { return [=] { return n; }; }
Build empty_constant() { return [] { return const_node(EmptyConst); }; }

struct Push {
    char on;  // 'C' the counts, 'A' the array
    int shape;
    // Read only when shape is NewRow; for other shapes the number says it all.
    std::vector<double> row = {};  // the contents of a pushed new row
};

// The fields are filled by position and those after shape have defaults. A plain case can end
// early, but one that sets a late field has to spell out the ones before it.
struct Case {
    const char* name;
    Prim prim;
    Build counts;
    Build array;
    int shape;                       // or NewRow, SameAsA
    // Left empty, the contents are not compared and the shape number alone decides.
    std::vector<double> row = {};    // the result's contents, when given
    std::vector<Push> pushes = {};
    bool sets_node = false;          // the rule stores the shape in the result node
    // Compared in full in both outcomes. When the rule stops, this text is expected in front of
    // the message.
    std::string trace = {};          // what the rule prints
    // Zero in these tables. Rules that do make nodes are tested separately below, where the nodes
    // themselves are inspected.
    int nodes = 0;                   // nodes the rule makes
    std::vector<int> answers = {};   // the stand-in's answers, in order (1 after them)
    // A non-empty message selects the stop branch of check, in which shape, row, pushes and
    // sets_node are not looked at.
    std::string stop = {};           // the message of a stop
};

// A stand-in that answers the shape pushes from a list.
class ListedAnswers : public RecordingPushes {
public:
    std::vector<int> answers;
    size_t next = 0;
    int SBACKPUSH(int n, int shape) override
    {
        answer = next < answers.size() ? answers[next] : 1;
        ++next;
        return RecordingPushes::SBACKPUSH(n, shape);
    }
};

// Runs one case on its own tables: builds C, A and the application, calls the rule under capture,
// and then compares output, shape, pushes, result node and node count.
void check(const Case& c)
{
    SCOPED_TRACE(c.name);
    fresh_tables();
    ListedAnswers stand_in;
    stand_in.answers = c.answers;
    RequirementPushScope scope(stand_in);
    // C is built before A, and this order matters: a builder that makes a helper node first relies
    // on the numbers that follow from it.
    const int C = c.counts();
    const int A = c.array();
    const int a_shape = NodeShape[A];
    const int result_node = apply_in_context(c.prim, C, A);
    // Both counts are taken once the operands and the application exist, so whatever goes beyond
    // them was made by the rule.
    const int rows = ShapeCount;
    const int nodes = NodeCount;
    std::vector<int> result;
    // The rule hands back a list; result is declared outside so that it can be examined after the
    // capture has ended.
    auto [status, out] = run_captured([&] { result = tAKEDROP(); });
    if (!c.stop.empty()) {
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, c.trace + framed(c.stop));
        // A stopped call leaves result empty, so reading its first element below would be out of
        // bounds.
        return;
    }
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out, c.trace);
    // Fatal, since the next line takes the first element.
    ASSERT_EQ(result.size(), 1u);
    const int s = result[0];
    if (c.shape == NewRow) {
        EXPECT_GT(s, rows);
    } else {
        EXPECT_EQ(s, c.shape == SameAsA ? a_shape : c.shape);
    }
    if (!c.row.empty()) {
        EXPECT_EQ(row_of(s), c.row);
    }
    // The sizes must agree before the loop indexes both lists side by side.
    ASSERT_EQ(stand_in.pushes.size(), c.pushes.size());
    for (size_t i = 0; i < c.pushes.size(); ++i) {
        const Push& want = c.pushes[i];
        const RecordedPush& got = stand_in.pushes[i];
        // Take and drop place shape requirements only; a type push here would be an error.
        EXPECT_EQ(got.kind, 'S');
        EXPECT_EQ(got.a, want.on == 'C' ? C : A) << "push " << i;
        if (want.shape == NewRow) {
            // A pushed row can't be named in the table, so it is recognised as newer than the
            // operands' rows and then compared by contents.
            EXPECT_GT(got.b, rows) << "push " << i;
            EXPECT_EQ(row_of(got.b), want.row) << "push " << i;
        } else {
            EXPECT_EQ(got.b, want.shape == TheResult ? s : want.shape) << "push " << i;
        }
    }
    // Some paths store the shape in the result node and others just return it. The flag pins down
    // which, so a path that starts or stops storing it is noticed.
    EXPECT_EQ(NodeShape[result_node], c.sets_node ? s : NoShape);
    EXPECT_EQ(NodeCount - nodes, c.nodes);
    expect_sound_shape_rows();
}

constexpr Prim Take = Prim::Take;
constexpr Prim Drop = Prim::Drop;

// A count C of one count against a scalar, a vector or an A of open rank.
TEST(TakeDropRule, OneCount)
{
    // Take gives the magnitude of the count, whatever A's length. Drop gives max(0, length -
    // |count|): from 10, 2 leaves 8, 7 leaves 3 and 12 leaves 0. Lengths 0 to 3 mostly come back
    // as predefined shapes; 0 take a scalar is an exception with a row of its own. A known first
    // length is reduced even if the rank is open, so 5 less 2 gives {-2, 3, -2}. Open counts on an
    // open vector are pushed to one element, and the answer is printed as "1 ".
    const Case cases[] = {
        {"0 take a vector", Take, node(ZeroNode), var(OpenVectorShape), EmptyVectorShape},
        {"0 take a scalar", Take, node(ZeroNode), var(ScalarShape), NewRow, {1, 0, -1}},
        {"2 take a vector", Take, constant({2}), var_lengths({10}), PairShape},
        {",2 take a vector", Take, constant_vector({2}), var_lengths({10}), PairShape},
        {"3 take a vector", Take, constant({3}), var_lengths({10}), TripleShape},
        {"-1 take a vector", Take, constant({-1}), var_lengths({10}), OneElementShape},
        {"-5 take a vector", Take, constant({-5}), var_lengths({10}), NewRow, {1, 5, -1}},
        {"2 take a scalar", Take, constant({2}), var(ScalarShape), PairShape},
        {"2 take an open rank", Take, constant({2}), var(GeneralShape), PairShape},
        {"0 drop a vector", Drop, node(ZeroNode), var_lengths({10}), SameAsA},
        {"2 drop a vector of 10", Drop, constant({2}), var_lengths({10}), NewRow, {1, 8, -1}},
        {"-2 drop a vector of 10", Drop, constant({-2}), var_lengths({10}), NewRow, {1, 8, -1}},
        {"7 drop a vector of 10", Drop, constant({7}), var_lengths({10}), TripleShape},
        {"9 drop a vector of 10", Drop, constant({9}), var_lengths({10}), OneElementShape},
        {"12 drop a vector of 10", Drop, constant({12}), var_lengths({10}), EmptyVectorShape},
        {"2 drop the open vector", Drop, constant({2}), var(OpenVectorShape), OpenVectorShape},
        {"2 drop the empty vector", Drop, constant({2}), var(EmptyVectorShape), EmptyVectorShape},
        {"2 drop the general shape", Drop, constant({2}), var(GeneralShape), GeneralShape},
        {"2 drop an open rank of first length 5", Drop, constant({2}), var_row(-2, 5, -2), NewRow, {-2, 3, -2}},
        // An open first length stays open: no node is made.
        {"2 drop a vector of open length", Drop, constant({2}), var_row(1, -2, -1), NewRow, {1, -2, -1}},
        // A scalar is a vector of one element: the result is a vector.
        {"2 drop a scalar", Drop, constant({2}), var(ScalarShape), EmptyVectorShape},
        {"-1 drop a scalar", Drop, constant({-1}), var(ScalarShape), EmptyVectorShape},
        {"0 drop a scalar", Drop, node(ZeroNode), var(ScalarShape), OneElementShape},
        // C not a known constant.
        {"a scalar C takes from a vector", Take, var(ScalarShape), var_lengths({10}), OpenVectorShape},
        {"a scalar C drops from a vector", Drop, var(ScalarShape), var_lengths({10}), OpenVectorShape},
        {"a one-element C takes from a scalar", Take, var(OneElementShape), var(ScalarShape), OpenVectorShape},
        {"a one-element C drops from an open rank", Drop, var(OneElementShape), var(GeneralShape), OpenVectorShape},
        {"one count in a row of its own", Take, var_lengths({1}), var_lengths({10}), NewRow, {1, -2, -1}},
        {"open counts on the open vector", Take, var(OpenVectorShape), var(OpenVectorShape), OpenVectorShape, {},
         {{'C', OneElementShape}}, false, "1 \n"},
        {"open counts on a scalar", Drop, var(OpenVectorShape), var(ScalarShape), NewRow, {-2, -2, -2}},
        {"open counts on an open rank", Take, var(OpenVectorShape), var(GeneralShape), NewRow, {-2, -2, -2}},
    };
    for (const Case& c : cases)
        check(c);
}

// Several counts, or none: the rank of the result is their number.
TEST(TakeDropRule, SeveralCounts)
{
    // With a scalar A each length starts from 1, so 0 1 drop gives 1 0 and 2 3 drop gives 0 0.
    // With a matrix the counts work in pairs with the lengths: 1 2 drop a 5 by 4 leaves 4 by 2,
    // and 9 9 leaves 0 by 0. An open length stays open while its known neighbour is still reduced,
    // as in {2, 4, -2}. Take with constant counts uses their magnitudes and stores the shape in
    // the node.
    const Case cases[] = {
        {"three open counts on a scalar", Take, var(TripleShape), var(ScalarShape), OpenRank3Shape},
        {"three open counts on an open rank", Drop, var(TripleShape), var(GeneralShape), OpenRank3Shape},
        {"seven open counts on a scalar", Take, var_lengths({7}), var(ScalarShape), OpenRank7Shape},
        {"no open counts on a scalar", Take, var(EmptyVectorShape), var(ScalarShape), ScalarShape},
        {"no open counts on an open rank", Drop, var(EmptyVectorShape), var(GeneralShape), ScalarShape},
        {"2 3 take a scalar", Take, constant({2, 3}), var(ScalarShape), NewRow, {2, 2, 3}, {}, true},
        {"-2 3 take an open rank", Take, constant({-2, 3}), var(GeneralShape), NewRow, {2, 2, 3}, {}, true},
        {"2 3 drop a scalar", Drop, constant({2, 3}), var(ScalarShape), NewRow, {2, 0, 0}},
        {"0 1 drop a scalar", Drop, constant({0, 1}), var(ScalarShape), NewRow, {2, 1, 0}},
        {"2 3 drop an open rank", Drop, constant({2, 3}), var(GeneralShape), OpenMatrixShape},
        {"no constant counts take a scalar", Take, empty_constant(), var(ScalarShape), ScalarShape, {}, {}, true},
        {"no constant counts drop an open rank", Drop, empty_constant(), var(GeneralShape), ScalarShape},
        // The number of counts equals A's rank.
        {"two open counts take a 5 by 4", Take, var(PairShape), var_lengths({5, 4}), OpenMatrixShape, {}, {}, true},
        {"three open counts drop the open rank 3", Drop, var(TripleShape), var(OpenRank3Shape), OpenRank3Shape, {},
         {}, true},
        {"1 2 take a 5 by 4", Take, constant({1, 2}), var_lengths({5, 4}), NewRow, {2, 1, 2}, {}, true},
        {"1 2 drop a 5 by 4", Drop, constant({1, 2}), var_lengths({5, 4}), NewRow, {2, 4, 2}},
        {"-1 -2 drop a 5 by 4", Drop, constant({-1, -2}), var_lengths({5, 4}), NewRow, {2, 4, 2}},
        {"1 2 as a progression drop a 5 by 4", Drop, [] { return const_node(progression_const(1, 1, 2)); },
         var_lengths({5, 4}), NewRow, {2, 4, 2}},
        {"9 9 drop a 5 by 4", Drop, constant({9, 9}), var_lengths({5, 4}), NewRow, {2, 0, 0}},
        // Never the predefined 1 by 1 shape for a short result.
        {"1 0 drop a 2 by 1", Drop, constant({1, 0}), var_lengths({2, 1}), NewRow, {2, 1, 1}},
        {"1 2 drop a matrix of open further length", Drop, constant({1, 2}), var_row(2, 5, -2), NewRow,
         {2, 4, -2}},
        {"1 2 drop a matrix of open first length", Drop, constant({1, 2}),
         [] { return operand(shape_row(2, -2, {4})); }, NewRow, {2, -2, 2}},
        {"1 2 drop the open matrix", Drop, constant({1, 2}), var(OpenMatrixShape), OpenMatrixShape},
        {"1 2 3 drop a 4 by 5 by 6", Drop, constant({1, 2, 3}), var_lengths({4, 5, 6}), NewRow, {3, 3, 3, 3}},
        {"1 -2 3 take a 4 by 5 by 6", Take, constant({1, -2, 3}), var_lengths({4, 5, 6}), NewRow, {3, 1, 2, 3}, {},
         true},
    };
    for (const Case& c : cases)
        check(c);
}

// A without a shape: the number of counts gives its rank.
TEST(TakeDropRule, ArrayWithoutShape)
{
    // A receives a requirement when C is a vector with a known number of counts from 1 to 7. A
    // scalar count, no counts, an open number and eight counts push nothing. Eight counts give the
    // general shape here and do not stop, unlike eight counts on a scalar or an open rank.
    const Case cases[] = {
        {"three counts", Take, var(TripleShape), var(NoShape), OpenRank3Shape, {}, {{'A', OpenRank3Shape}}, true},
        {"one count", Drop, var_lengths({1}), var(NoShape), OpenVectorShape, {}, {{'A', OpenVectorShape}}},
        {"a scalar count", Take, constant({2}), var(NoShape), GeneralShape},
        {"no counts", Take, var(EmptyVectorShape), var(NoShape), ScalarShape},
        {"eight counts", Take, var_lengths({8}), var(NoShape), GeneralShape},
        {"an open number of counts", Drop, var(OpenVectorShape), var(NoShape), GeneralShape},
        {"a symbolic shape", Take, var(PairShape), var(-3), OpenMatrixShape, {}, {{'A', OpenMatrixShape}}, true},
        // A count operand without a shape is an open vector.
        {"counts without a shape", Take, var(NoShape), var(-4), GeneralShape},
        {"counts without a shape on the open vector", Take, var(NoShape), var(OpenVectorShape), OpenVectorShape,
         {}, {{'C', OneElementShape}}, false, "1 \n"},
        {"counts of symbolic shape on a vector", Drop, var(-5), var_lengths({10}), NewRow, {-2, -2, -2}},
    };
    for (const Case& c : cases)
        check(c);
}

// C of open rank is made a vector; the number of counts and A's rank are
// matched, and what is still open is pushed and traced.
TEST(TakeDropRule, CountsOfOpenRank)
{
    // The first push expected in each case of this table: C has open rank and must become a vector
    // before its counts can be matched with A.
    const Push vector_c{'C', OpenVectorShape};
    // After that push the number of counts, read from C's first length, meets A's rank. If only
    // A's rank is known, C is pushed to a vector of that length: {1, 2, -1} for a matrix. If only
    // the number is known and A's rank is open, A is pushed instead. If both are known and agree,
    // or both are open, no second push follows. The answer to a second push is printed as " 1".
    const Case cases[] = {
        {"on an A without a shape", Take, var(GeneralShape), var(NoShape), GeneralShape, {}, {vector_c}},
        {"on a matrix", Take, var(GeneralShape), var(OpenMatrixShape), OpenMatrixShape, {},
         {vector_c, {'C', NewRow, {1, 2, -1}}}, false, " 1\n"},
        {"on a vector", Drop, var(GeneralShape), var_lengths({10}), OpenVectorShape, {},
         {vector_c, {'C', NewRow, {1, 1, -1}}}, false, " 1\n"},
        {"on a rank 4", Take, var(GeneralShape), var_lengths({2, 3, 4, 5}), NewRow, {4, -2, -2},
         {vector_c, {'C', NewRow, {1, 4, -1}}}, false, " 1\n"},
        {"on an open rank", Take, var(GeneralShape), var(GeneralShape), NewRow, {-2, -2, -2}, {vector_c}},
        {"on a scalar", Drop, var(GeneralShape), var(ScalarShape), GeneralShape, {}, {vector_c}, true},
        {"3 counts on an open rank", Take, var_row(-2, 3, -2), var(GeneralShape), OpenRank3Shape, {},
         {vector_c, {'A', OpenRank3Shape}}, false, " 1\n"},
        {"4 counts on an open rank", Drop, var_row(-2, 4, -2), var(GeneralShape), NewRow, {4, -2, -2},
         {vector_c, {'A', TheResult}}, false, " 1\n"},
        {"no counts on an open rank", Drop, var_row(-2, 0, -2), var(GeneralShape), ScalarShape, {},
         {vector_c, {'A', ScalarShape}}, false, " 1\n"},
        // Two different unknowns may agree at run time: the rank stays open.
        {"a node's number of counts on an open rank", Take,
         [] { return operand(shape_row_marked(-2, -operand(ScalarShape), -2)); }, var(GeneralShape), NewRow,
         {-2, -2, -2}, {vector_c}},
        {"2 counts on a scalar", Take, var_row(-2, 2, -2), var(ScalarShape), OpenMatrixShape, {}, {vector_c}, true},
        {"no counts on a scalar", Take, var_row(-2, 0, -2), var(ScalarShape), ScalarShape, {}, {vector_c}, true},
        {"2 counts on a matrix", Take, var_row(-2, 2, -2), var_lengths({5, 4}), OpenMatrixShape, {}, {vector_c},
         true},
        {"a constant count on a vector", Take,
         [] {
             // The constant is a vector of one count, but its node is given an open rank with
             // first length 1. This leads the rule through the open-rank path while the value 5
             // can still be read, so the result is {1, 5, -1} and not just an open vector.
             int n = const_node(num_const({5}, TypeInt, true));
             NodeShape[n] = shape_row_marked(-2, 1, -2);
             return n;
         },
         var_lengths({10}), NewRow, {1, 5, -1}, {vector_c}},
        {"constant counts on a matrix", Drop,
         [] {
             // The same with two counts: 1 1 drop a 5 by 4 leaves 4 by 3, which shows that the
             // values are used once the number of counts matches A's rank.
             int n = const_node(num_const({1, 1}));
             NodeShape[n] = shape_row_marked(-2, 2, -2);
             return n;
         },
         var_lengths({5, 4}), NewRow, {2, 4, 3}, {vector_c}},
        {"no constant counts on a scalar", Take,
         [] {
             // First length 0 stands for no counts at all, so the result has rank 0, and A is left
             // without a push.
             int n = const_node(EmptyConst);
             NodeShape[n] = shape_row_marked(-2, 0, -2);
             return n;
         },
         var(ScalarShape), ScalarShape, {}, {vector_c}},
        // Node 4 is made first: the number of counts, then A's rank.
        {"counts as many as A's rank, both a node's value", Take,
         [] { return operand(shape_row_marked(-2, -operand(ScalarShape), -2)); }, var_row(-4, -2, -2), NewRow,
         {-4, -2, -2}, {vector_c}},
        {"an open number of counts on a rank that is a node's value", Take, var(GeneralShape),
         [] { return operand(shape_row_marked(-operand(ScalarShape), -2, -2)); }, NewRow, {-2, -2, -2},
         {vector_c}},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(TakeDropRule, Stops)
{
    // The two messages separate the causes: 42 when the number of counts does not fit A's rank, 46
    // when C has an impossible shape or a push is refused.
    const std::string rank_error = ErrorMessages(42);
    const std::string incompatible = ErrorMessages(46);
    // The 0 in the shape column is only a filler, since a stopped case never reads it. The rank
    // limit is tested against the number of counts, and that number appears in the message: RK=9
    // for nine. For refused pushes the answers choose which one fails: {1, 0} accepts the vector
    // requirement and refuses the next. The trace then shows 0, because the answer is printed
    // before the rule stops.
    const Case cases[] = {
        {"counts of rank 2", Take, var(OpenMatrixShape), var(OpenVectorShape), 0, {}, {}, false, {}, 0, {},
         incompatible},
        {"a scalar count on a matrix", Take, var(ScalarShape), var(OpenMatrixShape), 0, {}, {}, false, {}, 0, {},
         rank_error},
        {"a constant scalar count on a 5 by 4", Drop, constant({2}), var_lengths({5, 4}), 0, {}, {}, false, {}, 0,
         {}, rank_error},
        {"two counts on a rank 3", Take, var(PairShape), var(OpenRank3Shape), 0, {}, {}, false, {}, 0, {},
         rank_error},
        {"constant counts of another number", Drop, constant({1, 2, 3}), var_lengths({5, 4}), 0, {}, {}, false, {},
         0, {}, rank_error},
        // Several counts, or none, against a vector.
        {"1 2 take a vector", Take, constant({1, 2}), var(OpenVectorShape), 0, {}, {}, false, {}, 0, {},
         rank_error},
        {"1 2 drop a vector", Drop, constant({1, 2}), var_lengths({10}), 0, {}, {}, false, {}, 0, {}, rank_error},
        {"two open counts on a vector", Take, var(PairShape), var_lengths({10}), 0, {}, {}, false, {}, 0, {},
         rank_error},
        {"no open counts on a vector", Drop, var(EmptyVectorShape), var(OpenVectorShape), 0, {}, {}, false, {}, 0,
         {}, rank_error},
        {"no constant counts on a vector", Take, empty_constant(), var_lengths({10}), 0, {}, {}, false, {}, 0, {},
         rank_error},
        // More than seven counts.
        {"8 constant counts take a scalar", Take, constant({1, 1, 1, 1, 1, 1, 1, 1}), var(ScalarShape), 0, {}, {},
         false, {}, 0, {}, "COMPILER RESTRICTS RANK OF DATA TO <=7. RK=8"},
        {"8 constant counts drop an open rank", Drop, constant({1, 1, 1, 1, 1, 1, 1, 1}), var(GeneralShape), 0, {},
         {}, false, {}, 0, {}, "COMPILER RESTRICTS RANK OF DATA TO <=7. RK=8"},
        {"8 open counts on an open rank", Take, var_lengths({8}), var(GeneralShape), 0, {}, {}, false, {}, 0, {},
         "COMPILER RESTRICTS RANK OF DATA TO <=7. RK=8"},
        {"8 open counts on a scalar", Drop, var_lengths({8}), var(ScalarShape), 0, {}, {}, false, {}, 0, {},
         "COMPILER RESTRICTS RANK OF DATA TO <=7. RK=8"},
        {"8 counts of open rank on an open rank", Take, var_row(-2, 8, -2), var(GeneralShape), 0, {}, {}, false,
         {}, 0, {}, "COMPILER RESTRICTS RANK OF DATA TO <=7. RK=8"},
        {"9 counts of open rank on a scalar", Take, var_row(-2, 9, -2), var(ScalarShape), 0, {}, {}, false, {}, 0,
         {}, "COMPILER RESTRICTS RANK OF DATA TO <=7. RK=9"},
        // Pushes that fail.
        {"counts of open rank", Take, var(GeneralShape), var(OpenVectorShape), 0, {}, {}, false, {}, 0, {0},
         incompatible},
        {"an A without a shape", Take, var(PairShape), var(NoShape), 0, {}, {}, false, {}, 0, {0}, incompatible},
        {"the traced push onto A", Take, var_row(-2, 3, -2), var(GeneralShape), 0, {}, {}, false, " 0\n", 0, {1, 0},
         incompatible},
        {"the traced push onto C", Drop, var(GeneralShape), var(OpenMatrixShape), 0, {}, {}, false, " 0\n", 0,
         {1, 0}, incompatible},
        {"the traced push of one count", Take, var(OpenVectorShape), var(OpenVectorShape), 0, {}, {}, false, "0 \n",
         0, {0}, incompatible},
    };
    for (const Case& c : cases)
        check(c);
}

// A length that is a node's value: the result's length is a node for
// max(0, length - |count|).
TEST(TakeDropRule, DropFromALengthKnownAtRunTime)
{
    // Both signs must lead to the same nodes, because a length does not depend on the end from
    // which elements are dropped.
    for (double count : {3.0, -3.0}) {
        SCOPED_TRACE(count);
        fresh_tables();
        RecordingPushes stand_in;
        RequirementPushScope scope(stand_in);
        const int m = operand(ScalarShape, TypeInt, "N");
        // A is a vector whose length is the value of node m, stored as -m; the rule can't subtract
        // at compile time and has to build the expression instead.
        const int A = operand(shape_row(1, -m, {}));
        const int C = const_node(num_const({count}));
        apply_in_context(Drop, C, A);
        // Taken after the application is made, so the three nodes expected below are the constant
        // 3, the difference and the maximum.
        const int nodes = NodeCount;
        const int s = first_of(tAKEDROP());
        EXPECT_EQ(NodeCount, nodes + 3);
        EXPECT_EQ(ShapeRank[s], 1);
        EXPECT_EQ(ShapeMoreLengths[s], NoLength);
        // Guards the walk that follows, which goes from the row to the maximum node and on to its
        // operands.
        ASSERT_TRUE(is_node_reference(ShapeFirstLength[s]));
        const int x = referenced_node(ShapeFirstLength[s]);
        const int e = NodeLink[x];
        EXPECT_EQ(NodeKind[x], NodeKindCode::Apply);
        EXPECT_EQ(NodeShape[x], OneElementShape);
        EXPECT_EQ(OpCode[e], Prim::Maximum);
        // The zero on the left is what keeps the length from turning negative: with N = 10 the
        // nodes yield max(0, 10 - 3) = 7, with N = 2 they yield max(0, -1) = 0.
        EXPECT_EQ(OpLeft[e], ZeroNode);
        // The right operand of the maximum is itself an application, m minus the count, and m has
        // to be the left operand of it, as the order matters in a subtraction.
        const int difference = OpRight[e];
        EXPECT_EQ(OpCode[NodeLink[difference]], Prim::Minus);
        EXPECT_EQ(OpLeft[NodeLink[difference]], m);
        EXPECT_EQ(NodeShape[difference], OneElementShape);
        const int k = OpRight[NodeLink[difference]];
        EXPECT_EQ(NodeKind[k], NodeKindCode::NumConst);
        EXPECT_EQ(ConstValue[NodeLink[k]], 3);  // the count's magnitude
        EXPECT_EQ(NodeValue[k], -1);
        EXPECT_TRUE(stand_in.pushes.empty());
        expect_sound_shape_rows();
    }
}

TEST(TakeDropRule, DropFromAMatrixWhoseFirstLengthIsANode)
{
    fresh_tables();
    RecordingPushes stand_in;
    RequirementPushScope scope(stand_in);
    const int m = operand(ScalarShape, TypeInt, "N");
    // Mixes the two kinds of length in one row: the first is the value of node m, the second the
    // known number 4.
    const int A = operand(shape_row(2, -m, {4}));
    apply_in_context(Drop, const_node(num_const({1, 2})), A);
    const int s = first_of(tAKEDROP());
    EXPECT_EQ(ShapeRank[s], 2);
    ASSERT_TRUE(is_node_reference(ShapeFirstLength[s]));
    // Checks the outer function only; how the nodes are put together is covered by the vector test
    // above.
    EXPECT_EQ(OpCode[NodeLink[referenced_node(ShapeFirstLength[s])]], Prim::Maximum);
    // The known length is still worked out at once, 4 - 2 = 2, and gets no node although its
    // neighbour needs one.
    EXPECT_EQ(further_lengths(s), (std::vector<double>{2}));
    expect_sound_shape_rows();
}

// Take of several constant counts is interned; the rows of drop are made
// anew on every call.
TEST(TakeDropRule, InternedAndFreshRows)
{
    // The tables are reset once for the whole test, because shape numbers from several calls are
    // compared and a reset in between would make them meaningless.
    fresh_tables();
    RecordingPushes stand_in;
    RequirementPushScope scope(stand_in);
    // Makes new operands and a new application on each call, so equal results can't come from
    // reusing the same nodes.
    auto shape_of = [](Prim p, std::vector<double> counts) {
        apply_in_context(p, const_node(num_const(counts)), operand(lengths_row({5, 4})));
        return first_of(tAKEDROP());
    };
    int taken = shape_of(Take, {1, 2});
    // The counts -1 2 have the same magnitudes as 1 2, so they must find the row that is already
    // there.
    EXPECT_EQ(shape_of(Take, {-1, 2}), taken);
    // A direct request for the lengths 1 2 returns the same number, so the row of take is shared
    // with other users of sHAPE and must not be changed in place.
    EXPECT_EQ(sHAPE({1, 2}), taken);
    int dropped = shape_of(Drop, {1, 2});
    // Both calls leave 4 by 2, yet the numbers differ. Equal lengths therefore don't imply equal
    // shape numbers, and code comparing the results of drop has to look at the contents.
    EXPECT_NE(shape_of(Drop, {1, 2}), dropped);
}

}  // namespace
