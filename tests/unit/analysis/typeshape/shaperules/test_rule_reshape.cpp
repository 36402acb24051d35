// The reshape rule: the result shape from the left operand alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shaperule_fixture.h"
#include "tables/static_tables.h"

using namespace kav;
using namespace kavtest;

namespace {

// As a table entry it switches the check: instead of comparing shape numbers, the test wants a
// number above the row count taken earlier and compares the row's contents.
constexpr int NewRow = -100;  // the result is a row made by the call

// SetUp resets the tables once per test, so a test that loops over cases has to call fresh_tables
// itself if a case must not see the nodes and rows of the one before.
class ReshapeRule : public testing::Test {
protected:
    // The recorder lives as long as the test, not the call. Loops that check it have to clear or
    // replace it, or the pushes of earlier cases would be counted again.
    RecordingPushes pushes;
    void SetUp() override { fresh_tables(); }

    // Shapes the application L reshape X with the pushes recorded.
    int reshape(int L)
    {
        // The scope lasts until the function returns, so the recorder receives what rESHAPE
        // pushes. L is already built by then.
        RequirementPushScope scope(pushes);
        // X is made here, after L, and the application after X. The node counts in the tests below
        // rest on this: a reshape adds these two nodes before the rule makes any of its own.
        apply_in_context(Prim::Reshape, L, operand(ScalarShape));
        return rESHAPE();
    }
    // The stdout of a reshape that must stop.
    std::pair<int, std::string> reshape_stopping(int L)
    {
        // The shape number is dropped because a stopped call has none; callers look at the exit
        // status and the text.
        return run_captured([&] { reshape(L); });
    }
};

// Flattens an application node and its operator entry into one value, so a test can compare
// function, operands and shape with a single EXPECT_EQ and see all four when it fails.
struct Operation {
    int code, left, right, shape;
    bool operator==(const Operation&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Operation& o)
{
    return os << "code " << o.code << " (" << o.left << ", " << o.right << ") shape " << o.shape;
}
// The operation of a synthesized application node.
Operation operation_of(int node)
{
    // The checks here are EXPECT because gtest's ASSERT macros need a function returning void. A
    // node of the wrong kind is therefore reported, and the reads below still go ahead.
    EXPECT_EQ(NodeKind[node], NodeKindCode::Apply);
    int e = NodeLink[node];
    EXPECT_EQ(OpClass[e], OpClassCode::Primitive);
    return {OpCode[e], OpLeft[e], OpRight[e], NodeShape[node]};
}

// A constant left operand: the exact shape, a predefined number or a new row.
TEST_F(ReshapeRule, ConstantCounts)
{
    // The left operands are builders, not node numbers, because the tables are reset for each case
    // and a number made earlier would mean nothing afterwards. A row lists the rank, the first
    // length and the further lengths, with -1 when there are none: 5 gives {1, 5, -1}, and 2 3 4
    // gives {3, 2, 3, 4}. Progressions are given as start, step and number of values, so (6, -2,
    // 3) stands for 6 4 2.
    const struct {
        const char* name;
        std::function<int()> left;
        int shape;
        std::vector<double> row;
    } cases[] = {
        {"0", [] { return ZeroNode; }, EmptyVectorShape, {}},
        {"1", [] { return OneNode; }, OneElementShape, {}},
        {"the empty vector", [] { return const_node(EmptyConst); }, ScalarShape, {}},
        {"an integer 0", [] { return const_node(num_const({0})); }, EmptyVectorShape, {}},
        {"2", [] { return const_node(num_const({2})); }, PairShape, {}},
        {",2", [] { return const_node(num_const({2}, TypeInt, true)); }, PairShape, {}},
        {",1", [] { return const_node(num_const({1}, TypeInt, true)); }, OneElementShape, {}},
        {"3", [] { return const_node(num_const({3})); }, TripleShape, {}},
        {"5", [] { return const_node(num_const({5})); }, NewRow, {1, 5, -1}},
        {",5", [] { return const_node(num_const({5}, TypeInt, true)); }, NewRow, {1, 5, -1}},
        {"boolean 1 0 1", [] { return const_node(num_const({1, 0, 1}, TypeBool)); }, NewRow, {3, 1, 0, 1}},
        {"2 3 4", [] { return const_node(num_const({2, 3, 4})); }, NewRow, {3, 2, 3, 4}},
        {"2 3 4 as a progression", [] { return const_node(progression_const(2, 1, 3)); }, NewRow, {3, 2, 3, 4}},
        {"6 4 2 as a progression", [] { return const_node(progression_const(6, -2, 3)); }, NewRow, {3, 6, 4, 2}},
        {"seven counts", [] { return const_node(num_const({1, 2, 1, 2, 1, 2, 3})); }, NewRow, {7, 1, 2, 1, 2, 1, 2, 3}},
        {"a non-predefined empty vector", [] { return const_node(num_const({})); }, ScalarShape, {}},
        // A constant whose shape has no row, an open length or one that
        // disagrees with its values: the values cannot be placed.
        {"cINT of several values", [] { return const_node(cINT({2, 3})); }, GeneralShape, {}},
        {"no shape row", [] {
             // The shape is overwritten on the constant before its node is made; the two values
             // stay in place, so the missing row alone leads to the general shape.
             int c = num_const({2, 3});
             ConstShape[c] = NoShape;
             return const_node(c);
         }, GeneralShape, {}},
        {"a symbolic shape", [] {
             int c = num_const({2, 3});
             ConstShape[c] = -4;
             return const_node(c);
         }, GeneralShape, {}},
        {"a vector of open length", [] {
             // Two values are stored but the shape gives no length, so the rule cannot tell how
             // many counts there are and must not guess a rank of 2.
             int c = num_const({4, 4});
             ConstShape[c] = OpenVectorShape;
             return const_node(c);
         }, GeneralShape, {}},
        {"fewer values than its shape claims", [] {
             // One value is stored under a shape of three. Trusting the shape would read two
             // lengths that do not belong to this constant.
             int c = num_const({4});
             ConstShape[c] = TripleShape;
             return const_node(c);
         }, GeneralShape, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset has to come before c.left(), which puts the operand into the tables the rule
        // will read.
        fresh_tables();
        pushes.pushes.clear();
        int rows_before = ShapeCount;
        int s = reshape(c.left());
        if (c.shape == NewRow) {
            // Rows are numbered upwards, so a number above the earlier count can't be a predefined
            // shape or an older row.
            EXPECT_GT(s, rows_before);
            EXPECT_EQ(row_of(s), c.row);
        } else {
            EXPECT_EQ(s, c.shape);
        }
        // A constant operand is settled from its values alone; even the cases that end in the
        // general shape place no requirement on it.
        EXPECT_TRUE(pushes.pushes.empty());
        expect_sound_shape_rows();
    }
}

TEST_F(ReshapeRule, VectorConstantSharesItsStoredValues)
{
    int c = num_const({2, 3, 4});
    // Taken after the constant is built, so its own storage is not counted. An unchanged top after
    // the call shows that no copy of the lengths was appended.
    double top = NcvtailTop;
    int s = reshape(const_node(c));
    // The new row points at the values the constant already holds. A change to those stored values
    // would therefore also change the lengths of the result.
    EXPECT_EQ(ShapeMoreLengths[s], real_to_int(ConstStep[c]));
    EXPECT_EQ(NcvtailTop, top);
    // Every call makes its own row.
    EXPECT_NE(reshape(const_node(c)), s);
}

TEST_F(ReshapeRule, InvalidLeftOperandsStop)
{
    // Three reports are told apart: 40 for counts that are not valid, 32 for a character operand,
    // and the rank limit with the number of counts in its text. The progression (1, -1, 3) is 1 0
    // -1, so its start is valid and its last value is what stops it.
    const struct {
        const char* name;
        std::function<int()> left;
        std::string message;
    } cases[] = {
        {"a real constant", [] { return const_node(num_const({2.5}, TypeReal)); }, ErrorMessages(40)},
        {"a constant matrix", [] {
             // Each of the four values would be a valid count; it is the rank of the constant that
             // is refused.
             int c = num_const({2, 2, 2, 2});
             ConstShape[c] = lengths_row({2, 2});
             return const_node(c);
         }, ErrorMessages(40)},
        {"a negative count", [] { return const_node(num_const({-1})); }, ErrorMessages(40)},
        {"a count below -2", [] { return const_node(num_const({-5})); }, ErrorMessages(40)},
        {"a negative count in a vector", [] { return const_node(num_const({2, -3})); }, ErrorMessages(40)},
        {"a progression that turns negative", [] { return const_node(progression_const(1, -1, 3)); },
         ErrorMessages(40)},
        {"eight counts", [] { return const_node(num_const({1, 1, 1, 1, 1, 1, 1, 1})); },
         "COMPILER RESTRICTS RANK OF DATA TO <=7. RK=8"},
        {"a count vector of eight", [] { return operand(lengths_row({8})); },
         "COMPILER RESTRICTS RANK OF DATA TO <=7. RK=8"},
        {"a character operand", [] { return operand(OpenVectorShape, TypeChar); }, ErrorMessages(32)},
        {"a character constant", [] {
             // The constant stays an integer one and just the node is retyped, so this case fails
             // if the rule takes the type from the constant instead of the node.
             int n = const_node(num_const({2}));
             NodeType[n] = TypeChar;
             return n;
         }, ErrorMessages(32)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        // The operand is built before the capture begins, so the compared text holds only what the
        // application and the rule print.
        auto [status, out] = reshape_stopping(c.left());
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, framed(c.message));
    }
}

TEST_F(ReshapeRule, ShapeOfAnotherArrayIsThatArraysShape)
{
    // A marker for the case whose row is made on fresh tables and so has no number to write down
    // here. It must differ from the real expected numbers, such as -3.
    constexpr int SameAsX = -100;
    const struct {
        const char* name;
        std::function<int()> shape_of_x;
        int expected;
    } cases[] = {
        {"a known matrix", [] { return lengths_row({2, 3}); }, SameAsX},
        {"the open vector", [] { return OpenVectorShape; }, OpenVectorShape},
        {"a symbolic shape", [] { return -3; }, -3},
        {"no shape yet", [] { return NoShape; }, GeneralShape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        int x = operand(c.shape_of_x());
        // The -1 stands for the absent left operand. The application gets the pair shape in each
        // case, even when X is a vector, so the expected result can only come from X's own shape
        // and not from the number of counts.
        int shape = apply_node(code(Prim::Shape), -1, x, PairShape);
        int nodes = NodeCount;
        EXPECT_EQ(reshape(shape), c.expected == SameAsX ? NodeShape[x] : c.expected);
        EXPECT_EQ(NodeCount, nodes + 2);  // the reshape and its right operand only
        EXPECT_TRUE(pushes.pushes.empty());
    }
}

TEST_F(ReshapeRule, ScalarCountIsTheLengthOfTheResult)
{
    // A length known only at run time is stored as the negated number of the node that yields it;
    // node 7 as the count would give {1, -7, -1}.
    int n = operand(ScalarShape);
    int s = reshape(n);
    EXPECT_EQ(row_of(s), (std::vector<double>{1, static_cast<double>(-n), -1}));
    EXPECT_EQ(Tw.TwLeftShape, ScalarShape);
    // The predefined scalar node of open value names no run-time value.
    s = reshape(OpenScalarNode);
    EXPECT_EQ(row_of(s), (std::vector<double>{1, -2, -1}));
    expect_sound_shape_rows();
}

// A count vector of open value: the rank is its length, the lengths are
// the nodes 1 take L and 1 drop L.
TEST_F(ReshapeRule, CountVectorOfOpenValue)
{
    // The rank column is what the length of the count vector becomes: 3 for three counts, -2 when
    // it is open, and -9 when the length is the value of node 9. With one count there is no second
    // length, hence no drop node.
    const struct {
        const char* name;
        std::function<int()> count_shape;
        double rank;
        bool drop_node;
    } cases[] = {
        {"open length", [] { return OpenVectorShape; }, -2, true},
        {"length 3", [] { return TripleShape; }, 3, true},
        {"length 2 in a fresh row", [] { return lengths_row({2}); }, 2, true},
        {"length 7", [] { return lengths_row({7}); }, 7, true},
        {"length 1", [] { return OneElementShape; }, 1, false},
        {"a length that is a node's value", [] { return shape_row(1, -9, {}); }, -9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        pushes.pushes.clear();
        int count_shape = c.count_shape();
        int L = operand(count_shape, TypeInt, "V");
        int s = reshape(L);
        EXPECT_EQ(Tw.TwLeftShape, count_shape);
        EXPECT_EQ(ShapeRank[s], c.rank);
        // Fatal on purpose: turning a value that is not a reference into a node number would make
        // the lookups below read an unrelated table entry.
        ASSERT_TRUE(is_node_reference(ShapeFirstLength[s]));
        // If L holds 4 5 6, 1 take L is the first length 4 and 1 drop L is the rest, 5 6.
        EXPECT_EQ(operation_of(referenced_node(ShapeFirstLength[s])),
                  (Operation{code(Prim::Take), OneNode, L, ScalarShape}));
        if (c.drop_node) {
            ASSERT_TRUE(is_node_reference(ShapeMoreLengths[s]));
            EXPECT_EQ(operation_of(referenced_node(ShapeMoreLengths[s])),
                      (Operation{code(Prim::Drop), OneNode, L, OpenVectorShape}));
            // L is the newest node before the call, so with L = 10 the X is 11, the application
            // 12, the take 13 and the drop 14.
            EXPECT_EQ(NodeCount, L + 4);  // X, the application, then the two nodes
        } else {
            EXPECT_EQ(ShapeMoreLengths[s], NoLength);
            EXPECT_EQ(NodeCount, L + 3);
        }
        EXPECT_TRUE(pushes.pushes.empty());
        expect_sound_shape_rows();
    }
}

TEST_F(ReshapeRule, EmptyCountVectorGivesAScalarWithoutNodes)
{
    // Both shapes are made before the first pass, so the loop must not reset the tables: that
    // would discard the row behind the second one.
    for (int count_shape : {EmptyVectorShape, lengths_row({0})}) {
        int L = operand(count_shape);
        int rows = ShapeCount;
        int s = reshape(L);
        // The rank of the result is the number of counts, here 0, and a scalar has no lengths that
        // a node would have to supply.
        EXPECT_EQ(s, ScalarShape);
        EXPECT_EQ(NodeCount, L + 2);  // the X and the application only
        EXPECT_EQ(ShapeCount, rows);
    }
}

TEST_F(ReshapeRule, RealCountGetsTheIntegerRequirement)
{
    int L = operand(OpenVectorShape, TypeReal);
    int s = reshape(L);
    // Exactly one push is expected, a type requirement on L; the shape is already a vector and
    // needs none.
    EXPECT_EQ(pushes.pushes, (std::vector<RecordedPush>{{'T', L, TypeInt, -1}}));
    EXPECT_EQ(ShapeRank[s], -2);
    EXPECT_TRUE(is_node_reference(ShapeFirstLength[s]));

    fresh_tables();
    pushes = RecordingPushes{};
    // With the answer 0 the requirement counts as refused, and the rule stops with the same
    // message as for a real constant.
    pushes.answer = 0;
    auto [status, out] = reshape_stopping(operand(OpenVectorShape, TypeReal));
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed(ErrorMessages(40)));
}

// A count operand that is not known to be a vector gets the vector
// requirement; the rank comes from the shape the push leaves, never from
// the lengths of a matrix.
TEST_F(ReshapeRule, CountOfOtherRankGetsTheVectorRequirement)
{
    const struct {
        const char* name;
        std::function<int()> count_shape;
        bool apply;  // the push gives the node the vector shape
        int expected;  // -2: a row of open rank with the two nodes
    } cases[] = {
        {"a matrix, made a vector", [] { return lengths_row({2, 3}); }, true, -2},
        {"a matrix the push leaves", [] { return lengths_row({2, 3}); }, false, GeneralShape},
        {"open rank, made a vector", [] { return GeneralShape; }, true, -2},
        {"no shape, made a vector", [] { return NoShape; }, true, -2},
        {"no shape, left", [] { return NoShape; }, false, GeneralShape},
        {"a symbolic shape, left", [] { return -3; }, false, GeneralShape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        // Replaced, not just cleared, so that apply and answer go back to their defaults along
        // with the list.
        pushes = RecordingPushes{};
        pushes.apply = c.apply;
        int L = operand(c.count_shape());
        int s = reshape(L);
        EXPECT_EQ(pushes.pushes, (std::vector<RecordedPush>{{'S', L, OpenVectorShape, -1}}));
        // The left shape is read again after the push: with apply set it is the vector shape,
        // otherwise still the shape the operand came with.
        EXPECT_EQ(Tw.TwLeftShape, NodeShape[L]);
        if (c.expected == -2) {
            EXPECT_EQ(ShapeRank[s], -2);
            EXPECT_TRUE(is_node_reference(ShapeFirstLength[s]));
            EXPECT_TRUE(is_node_reference(ShapeMoreLengths[s]));
        } else {
            EXPECT_EQ(s, c.expected);
        }
        expect_sound_shape_rows();
    }

    fresh_tables();
    pushes = RecordingPushes{};
    // A refused vector requirement stops with message 47, which keeps it apart from the refused
    // integer requirement with message 40.
    pushes.answer = 0;
    auto [status, out] = reshape_stopping(operand(OpenMatrixShape));
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed(ErrorMessages(47)));
}

}  // namespace
