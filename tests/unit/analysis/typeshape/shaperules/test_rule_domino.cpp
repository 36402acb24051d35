// The matrix inverse and matrix divide shape rule.  B divided by A has the
// lengths of A after its first, then those of B after its first.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// Marks a row the case must create. It has to differ from each shape number expected in the table.
constexpr int NewRow = -200;  // a new row of the given contents

// The dividend is the left operand and the divisor the right one. Argument 0 selects division,
// while the inverse test below passes 1.
int domino(int dividend, int divisor)
{
    int b = operand(dividend, TypeReal, "B");
    int a = operand(divisor, TypeReal, "A");
    apply_in_context(Prim::MatrixDivide, b, a);
    return dOMINO(0);
}

// The inverse returns the operand's number untouched, even for 5x3, where no row with the lengths
// exchanged is made. Numbers without a row, NoShape and -4, pass through in the same way.
TEST(DominoRule, InverseKeepsTheOperandsShapeNumber)
{
    fresh_tables();
    for (int s : {lengths_row({3, 3}), lengths_row({5, 3}), OpenMatrixShape, GeneralShape, NoShape, -4}) {
        int a = operand(s, TypeReal);
        apply_in_context(Prim::MatrixInverse, -1, a);
        // Taken after the operand rows exist, so an unchanged count means the rule added none.
        const int before = ShapeCount;
        EXPECT_EQ(dOMINO(1), s);
        EXPECT_EQ(ShapeCount, before);
    }
}

struct DivideCase {
    const char* what;
    // The operands are functions because the case table is built before the loop resets the shape
    // tables. A row made while the table was being filled would be gone by the time its case ran.
    std::function<int()> dividend;
    std::function<int()> divisor;
    int expect;                 // a shape number or NewRow
    std::vector<double> row{};  // the new row, as row_of gives it
};

TEST(DominoRule, QuotientShapes)
{
    // For 5x3 by 5x2 the result row is {2, 2, 3}: rank 2, the divisor's second length 2 first,
    // then the dividend's 3. A vector or scalar contributes no axis, so 5 by 5x2 gives {1, 2, -1}
    // and vector by vector gives a scalar. A length named by node 9 is carried over as -9.
    const DivideCase cases[] = {
        {"vector by vector", [] { return OpenVectorShape; }, [] { return OpenVectorShape; }, ScalarShape},
        {"5 by 5", [] { return lengths_row({5}); }, [] { return lengths_row({5}); }, ScalarShape},
        {"open matrices", [] { return OpenMatrixShape; }, [] { return OpenMatrixShape; }, OpenMatrixShape},
        {"open vector by open matrix", [] { return OpenVectorShape; }, [] { return OpenMatrixShape; },
         OpenVectorShape},
        {"5x3 by 5x2", [] { return lengths_row({5, 3}); }, [] { return lengths_row({5, 2}); }, NewRow, {2, 2, 3}},
        {"5x3 by 5 by open", [] { return lengths_row({5, 3}); }, [] { return shape_row_marked(2, 5, OpenLength); },
         NewRow, {2, -2, 3}},
        {"5 by node 9 by 5x2", [] { return shape_row_marked(2, 5, node_reference(9)); },
         [] { return lengths_row({5, 2}); }, NewRow, {2, 2, -9}},
        {"5 by open, as a join writes it, by 5x2", [] { return shape_row_marked(2, 5, JoinedOpenLengths); },
         [] { return lengths_row({5, 2}); }, NewRow, {2, 2, -2}},
        {"5 by 5x2", [] { return lengths_row({5}); }, [] { return lengths_row({5, 2}); }, NewRow, {1, 2, -1}},
        {"5 by 5x3", [] { return lengths_row({5}); }, [] { return lengths_row({5, 3}); }, NewRow, {1, 3, -1}},
        {"5 by 5 by open", [] { return lengths_row({5}); }, [] { return shape_row_marked(2, 5, OpenLength); },
         OpenVectorShape},
        // No second axis on one side: the other side's alone.
        {"5x3 by 5", [] { return lengths_row({5, 3}); }, [] { return lengths_row({5}); }, NewRow, {1, 3, -1}},
        {"1x3 by scalar", [] { return lengths_row({1, 3}); }, [] { return ScalarShape; }, NewRow, {1, 3, -1}},
        {"5 by open, by 5", [] { return shape_row_marked(2, 5, OpenLength); }, [] { return lengths_row({5}); },
         OpenVectorShape},
        {"scalar by 1x4", [] { return ScalarShape; }, [] { return lengths_row({1, 4}); }, NewRow, {1, 4, -1}},
        {"scalar by scalar", [] { return ScalarShape; }, [] { return ScalarShape; }, ScalarShape},
        {"scalar by vector", [] { return ScalarShape; }, [] { return OneElementShape; }, ScalarShape},
        {"vector by scalar", [] { return OneElementShape; }, [] { return ScalarShape; }, ScalarShape},
        // Rank open, or no row: the rank of the quotient is not known.
        {"general by matrix", [] { return GeneralShape; }, [] { return lengths_row({5, 2}); }, GeneralShape},
        {"vector by general", [] { return OpenVectorShape; }, [] { return GeneralShape; }, GeneralShape},
        {"no shape by matrix", [] { return NoShape; }, [] { return lengths_row({5, 2}); }, GeneralShape},
        {"matrix by symbolic", [] { return lengths_row({5, 3}); }, [] { return -3; }, GeneralShape},
    };
    for (const DivideCase& c : cases) {
        fresh_tables();
        // Both operand shapes are made after the reset and before the count is taken, which leaves
        // only the rule's own row to be counted.
        const int b = c.dividend();
        const int a = c.divisor();
        const int before = ShapeCount;
        const int got = domino(b, a);
        if (c.expect == NewRow) {
            EXPECT_EQ(got, before + 1) << c.what;
            EXPECT_EQ(row_of(got), c.row) << c.what;
        } else {
            EXPECT_EQ(got, c.expect) << c.what;
            // Scalar, general and fully open results reuse a predefined shape. For example, 5 by a
            // 5-by-open matrix gives OpenVectorShape and not a new row {1, -2, -1}.
            EXPECT_EQ(ShapeCount, before) << c.what;
        }
        // Checks the whole table, operand rows included, after each quotient.
        expect_sound_shape_rows();
    }
}

// The dividend's lengths after its first become the result's further lengths unchanged, so the new
// row can refer to the same stored list.
TEST(DominoRule, MatrixQuotientSharesTheDividendsSecondLength)
{
    fresh_tables();
    const int b = lengths_row({5, 3});
    const int got = domino(b, lengths_row({5, 2}));
    // Equality of the table entries is meant here. A copied list with the same 3 in it would fail.
    EXPECT_EQ(ShapeMoreLengths[got], ShapeMoreLengths[b]);
}

}  // namespace
