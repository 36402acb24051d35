// The ravel shape rule: the vector of all the operand's elements.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

constexpr int Itself = -100;  // the operand's own shape number
constexpr int NewRow = -200;  // a new row of the given contents

struct RavelCase {
    const char* what;
    // A function and not a number, because each case starts with fresh_tables(). A row made while
    // the array is built would be gone before its case ran.
    std::function<int()> shape;
    int expect;                 // a shape number, Itself or NewRow
    // Read only when `expect` is NewRow; a vector of 6 is {1, 6, -1}.
    std::vector<double> row{};  // the new row, as row_of gives it
};

// Makes a new operand node and a new application on each call, so calling it twice with one shape
// tests two separate ravels. The -1 stands where a left operand would go.
int ravel_of(int shape)
{
    int x = operand(shape);
    apply_in_context(Prim::Ravel, -1, x);
    // A number that no case uses. The caller then finds the operand's shape here again, which
    // shows that the rule also writes the context.
    Tw.TwRightShape = -77;  // the rule reads the operand's node, not the context
    return rAVEL();
}

TEST(RavelRule, ResultShapeByOperand)
{
    // A vector keeps its number. Otherwise the known lengths are multiplied: 2 by 3 by 4 gives {1,
    // 24, -1}, while counts of 0, 1, 2 and 3 give the ready-made rows and add nothing. One open or
    // node length makes the count unknown. In 65536 by 65536 by 0 the last length would bring the
    // count to 0, but the product has already passed the limit, so the result is open.
    const RavelCase cases[] = {
        {"scalar", [] { return ScalarShape; }, OneElementShape},
        {"one-element vector", [] { return OneElementShape; }, Itself},
        {"empty vector", [] { return EmptyVectorShape; }, Itself},
        {"open vector", [] { return OpenVectorShape; }, Itself},
        {"vector of 5", [] { return lengths_row({5}); }, Itself},
        {"2 by 0", [] { return lengths_row({2, 0}); }, EmptyVectorShape},
        {"1 by 1 by 1", [] { return lengths_row({1, 1, 1}); }, OneElementShape},
        {"unit matrix", [] { return UnitMatrixShape; }, OneElementShape},
        {"2 by 1", [] { return lengths_row({2, 1}); }, PairShape},
        {"3 by 1", [] { return lengths_row({3, 1}); }, TripleShape},
        {"2 by 3", [] { return lengths_row({2, 3}); }, NewRow, {1, 6, -1}},
        {"2 by 3 by 4", [] { return lengths_row({2, 3, 4}); }, NewRow, {1, 24, -1}},
        {"open matrix", [] { return OpenMatrixShape; }, OpenVectorShape},
        {"open rank 3", [] { return OpenRank3Shape; }, OpenVectorShape},
        {"general", [] { return GeneralShape; }, OpenVectorShape},
        {"open rank 4", [] { return OpenRank4Shape; }, OpenVectorShape},
        {"3 by open", [] { return shape_row_marked(2, 3, OpenLength); }, OpenVectorShape},
        {"3 by open, as a join writes it", [] { return shape_row_marked(2, 3, JoinedOpenLengths); }, OpenVectorShape},
        {"open by 3", [] { return shape_row(2, OpenLength, {3}); }, OpenVectorShape},
        {"node by 3", [] { return shape_row(2, node_reference(9), {3}); }, OpenVectorShape},
        {"3 by node", [] { return shape_row_marked(2, 3, node_reference(9)); }, OpenVectorShape},
        {"fresh row of open rank", [] { return shape_row_marked(OpenLength, 4, 5); }, OpenVectorShape},
        {"rank given by a node", [] { return shape_row_marked(node_reference(9), 4, 5); }, OpenVectorShape},
        // The element count must fit 32 bits: 46340^2 does, 46341^2 and 2^32 do not.
        {"46340 by 46340", [] { return lengths_row({46340, 46340}); }, NewRow, {1, 2147395600, -1}},
        {"46341 by 46341", [] { return lengths_row({46341, 46341}); }, OpenVectorShape},
        {"65536 by 65536 by 0", [] { return lengths_row({65536, 65536, 0}); }, OpenVectorShape},
        // Without a row: no shape yet, a symbolic shape.
        {"no shape", [] { return NoShape; }, OpenVectorShape},
        {"symbolic", [] { return -4; }, OpenVectorShape},
    };
    for (const RavelCase& c : cases) {
        // The tables start anew for each case, so a row from an earlier case cannot affect the
        // numbers or the counts.
        fresh_tables();
        const int s = c.shape();
        // Taken after the operand's row is made, so only rows added by the rule show up below.
        const int before = ShapeCount;
        const int got = ravel_of(s);
        // ravel_of overwrote this with -77 before the call, so the value can only come from the
        // rule.
        EXPECT_EQ(Tw.TwRightShape, s) << c.what;
        if (c.expect == NewRow) {
            // Exactly the next number: the rule adds one row and returns it.
            EXPECT_EQ(got, before + 1) << c.what;
            EXPECT_EQ(row_of(got), c.row) << c.what;
        } else {
            // `s` is used for Itself because the operand's number is known only when the case
            // runs.
            EXPECT_EQ(got, c.expect == Itself ? s : c.expect) << c.what;
            EXPECT_EQ(ShapeCount, before) << c.what << ": no row is added";
        }
        expect_sound_shape_rows();
    }
}

// Two equal element counts are not merged: the rule does not look for an earlier vector of 6, so
// callers cannot take different numbers to mean different shapes.
TEST(RavelRule, EveryCountedRavelGetsItsOwnRow)
{
    fresh_tables();
    const int m = lengths_row({2, 3});
    const int first = ravel_of(m);
    const int second = ravel_of(m);
    EXPECT_NE(first, second);
    EXPECT_EQ(row_of(first), row_of(second));
    EXPECT_EQ(row_of(second), (std::vector<double>{1, 6, -1}));
    expect_sound_shape_rows();
}

TEST(RavelRule, NumberAboveTheLastRowReadsNoRow)
{
    fresh_tables();
    // Contents beyond ShapeCount that a stray read would take for 2 by 3.
    const int beyond = ShapeCount + 1;
    // The arrays are larger than the number of rows in use. This makes sure that the writes below
    // stay inside them, since operator[] does not check.
    ASSERT_LT(beyond, static_cast<int>(ShapeRank.size()));
    ShapeRank[beyond] = 2;
    ShapeFirstLength[beyond] = 2;
    ShapeMoreLengths[beyond] = 1;
    // A bounds test against ShapeCount must come before any read of the row. Without it the
    // planted contents would be counted and a new row returned.
    EXPECT_EQ(ravel_of(beyond), OpenVectorShape);
}

}  // namespace
