// The rank check of rotate and the operand adjustment of dyadic scalar
// functions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// ---- rotate -----------------------------------------------------------------

struct RotateCase {
    const char* what;
    // Both builders return shape numbers, not nodes, since the check is called on two shapes
    // directly.
    std::function<int()> amounts;
    std::function<int()> array;
    // True also covers pairs that are not checked at all because one side has no row; from the
    // outside the two look the same.
    bool accepted;
};

TEST(RotateCheck, AmountsAgainstTheArray)
{
    auto matrix = [] { return lengths_row({3, 4}); };
    auto vector5 = [] { return lengths_row({5}); };
    // Amounts pass when they are a single element of whatever rank, or when their rank is one less
    // than the array's: a 3 by 4 takes a vector, rank 3 takes a matrix. An open length does not
    // count as one, so 1 by open is refused, and so are amounts of open rank even if their first
    // length is 1. Against an array of open rank, only a single element passes here.
    const RotateCase cases[] = {
        {"matrix by a vector", [] { return lengths_row({3}); }, matrix, true},
        {"matrix by an open vector", [] { return OpenVectorShape; }, matrix, true},
        {"matrix by a scalar", [] { return ScalarShape; }, matrix, true},
        {"matrix by one element", [] { return OneElementShape; }, matrix, true},
        {"rank 3 by a scalar", [] { return ScalarShape; }, [] { return OpenRank3Shape; }, true},
        {"rank 3 by a 1 by 1", [] { return UnitMatrixShape; }, [] { return OpenRank3Shape; }, true},
        {"rank 3 by a matrix", [] { return lengths_row({2, 3}); }, [] { return OpenRank3Shape; }, true},
        {"matrix by a matrix", [] { return lengths_row({2, 3}); }, matrix, false},
        {"matrix by an open matrix", [] { return OpenMatrixShape; }, matrix, false},
        {"rank 3 by a vector", [] { return lengths_row({3}); }, [] { return OpenRank3Shape; }, false},
        {"matrix by amounts of open rank", [] { return GeneralShape; }, matrix, false},
        {"vector by a scalar", [] { return ScalarShape; }, vector5, true},
        {"vector by one element", [] { return OneElementShape; }, vector5, true},
        {"vector by a fresh one-element row", [] { return lengths_row({1}); }, vector5, true},
        {"vector by a 1 by 1", [] { return lengths_row({1, 1}); }, vector5, true},
        {"vector by the unit matrix", [] { return UnitMatrixShape; }, vector5, true},
        {"vector by a 1 by 1 by 1", [] { return lengths_row({1, 1, 1}); }, vector5, true},
        {"vector by an open vector", [] { return OpenVectorShape; }, vector5, false},
        {"vector by a vector of 2", [] { return PairShape; }, vector5, false},
        {"vector by a 1 by 2", [] { return lengths_row({1, 2}); }, vector5, false},
        {"vector by a 1 by open", [] { return shape_row_marked(2, 1, OpenLength); }, vector5, false},
        {"vector by open rank, first length 1", [] { return shape_row_marked(OpenLength, 1, OpenLength); },
         vector5, false},
        {"scalar by a scalar", [] { return ScalarShape; }, [] { return ScalarShape; }, true},
        {"one element by one element", [] { return OneElementShape; }, [] { return OneElementShape; }, true},
        {"scalar by a vector", [] { return lengths_row({3}); }, [] { return ScalarShape; }, false},
        {"open rank by a vector", [] { return lengths_row({3}); }, [] { return GeneralShape; }, false},
        {"open rank by one element", [] { return OneElementShape; }, [] { return GeneralShape; }, true},
        // No row: no check at compile time.
        {"no shape by a matrix", [] { return NoShape; }, matrix, true},
        {"symbolic by a vector", [] { return -3; }, vector5, true},
        {"matrix amounts, no array shape", [] { return OpenMatrixShape; }, [] { return NoShape; }, true},
        {"vector amounts, symbolic array", [] { return lengths_row({3}); }, [] { return -2; }, true},
    };
    for (const RotateCase& c : cases) {
        // Has to come before both builders, as either may add a row whose number the check then
        // looks up.
        fresh_tables();
        const int a = c.amounts();
        const int b = c.array();
        // The shapes are built outside the capture, and no application node is needed: ROTATECK
        // gets all it compares through its arguments.
        auto [status, out] = run_captured([&] { ROTATECK(a, b); });
        if (c.accepted) {
            // A status of -1 means the call returned normally. Together with the empty output it
            // shows that the pair was accepted silently, without even a warning.
            EXPECT_EQ(status, -1) << c.what;
            EXPECT_EQ(out, "") << c.what;
        } else {
            EXPECT_EQ(status, 99) << c.what;
            EXPECT_EQ(out, framed("RANK ERROR IN ROTATE")) << c.what;
        }
    }
}

// ---- operand adjustment ---------------------------------------------------

constexpr int Kept = 0;     // result 0, the node keeps the right shape
// Kept and Adopted equal the two results of ADJUST, so the outcome column can be compared with the
// returned value directly.
constexpr int Adopted = 1;  // result 1, the node has the left shape
// Exists for the table only. A stopped call returns nothing, so this value is never compared with
// a result.
constexpr int Stopped = 2;  // the rank report

// The outcome fixes two things at once: the value returned, and which of the two shapes the node
// ends up with.
struct AdjustCase {
    const char* what;
    Prim p;
    std::function<int()> left;
    std::function<int()> right;
    int outcome;
};

TEST(AdjustRule, LeftShapeAdoptedOrRefused)
{
    auto matrix = [] { return lengths_row({3, 4}); };
    auto vector5 = [] { return lengths_row({5}); };
    auto open_vector = [] { return OpenVectorShape; };
    // The node starts with the right shape, so Kept asks for no change. Adopted appears when the
    // left shape knows more, as 3 by 4 against 3 by open, or when the right side is a single
    // element of rank 1 or 2. With open by 4 against 3 by open each side knows something the other
    // lacks, and the right shape stays. Ranks that differ stop only for part of the functions:
    // maximum, residue and circle let them pass, although maximum and residue still adopt the left
    // shape over a single element.
    const AdjustCase cases[] = {
        {"scalar plus matrix", Prim::Plus, [] { return ScalarShape; }, matrix, Kept},
        {"one element plus matrix", Prim::Plus, [] { return OneElementShape; }, matrix, Kept},
        {"fresh one element plus matrix", Prim::Plus, [] { return lengths_row({1}); }, matrix, Kept},
        {"one element plus open vector", Prim::Plus, [] { return OneElementShape; }, open_vector, Kept},
        {"fresh one element plus open vector", Prim::Plus, [] { return lengths_row({1}); }, open_vector, Kept},
        {"scalar plus open vector", Prim::Plus, [] { return ScalarShape; }, open_vector, Kept},
        {"matrix plus vector", Prim::Plus, matrix, vector5, Stopped},
        {"vector plus matrix", Prim::Times, vector5, matrix, Stopped},
        {"vector 5 plus open vector", Prim::Plus, vector5, open_vector, Adopted},
        {"open vector plus vector 5", Prim::Plus, open_vector, vector5, Kept},
        {"two vectors of 5", Prim::Plus, vector5, [] { return lengths_row({5}); }, Kept},
        {"3x4 plus 3 by open", Prim::Minus, matrix, [] { return shape_row_marked(2, 3, OpenLength); }, Adopted},
        {"3x4 plus open by 4", Prim::Minus, matrix, [] { return shape_row(2, OpenLength, {4}); }, Adopted},
        {"3 by open plus open matrix", Prim::Minus, [] { return shape_row_marked(2, 3, OpenLength); },
         [] { return OpenMatrixShape; }, Adopted},
        {"3 by open plus 3 by open", Prim::Minus, [] { return shape_row_marked(2, 3, OpenLength); },
         [] { return shape_row_marked(2, 3, OpenLength); }, Kept},
        {"open by 4 plus 3 by open", Prim::Divide, [] { return shape_row(2, OpenLength, {4}); },
         [] { return shape_row_marked(2, 3, OpenLength); }, Kept},
        {"3x4 plus 3x4", Prim::Plus, matrix, matrix, Kept},
        {"matrix plus open rank", Prim::Plus, matrix, [] { return GeneralShape; }, Adopted},
        {"open rank plus vector", Prim::Plus, [] { return GeneralShape; }, vector5, Kept},
        {"vector less than open vector", Prim::Less, vector5, open_vector, Adopted},
        {"vector or open vector", Prim::Or, vector5, open_vector, Adopted},
        {"vector equals open vector", Prim::Equal, vector5, open_vector, Adopted},
        {"matrix equals vector", Prim::Equal, matrix, vector5, Stopped},
        // A single element on the right: the result has the left shape,
        // for every dyadic scalar function; on the left it extends too.
        // One element of rank 3 is not extended.
        {"matrix plus fresh one element", Prim::Plus, matrix, [] { return lengths_row({1}); }, Adopted},
        {"matrix plus the unit matrix", Prim::Plus, matrix, [] { return UnitMatrixShape; }, Adopted},
        {"vector plus a 1 by 1", Prim::Minus, vector5, [] { return lengths_row({1, 1}); }, Adopted},
        {"open vector plus a 1 by 1", Prim::Minus, open_vector, [] { return UnitMatrixShape; }, Adopted},
        {"a 1 by 1 plus vector", Prim::Plus, [] { return lengths_row({1, 1}); }, vector5, Kept},
        {"unit matrix plus unit matrix", Prim::Times, [] { return UnitMatrixShape; },
         [] { return UnitMatrixShape; }, Kept},
        {"maximum, matrix and the unit matrix", Prim::Maximum, matrix, [] { return UnitMatrixShape; }, Adopted},
        {"residue, vector and fresh one element", Prim::Residue, vector5, [] { return lengths_row({1}); },
         Adopted},
        {"vector plus a 1 by 1 by 1", Prim::Plus, vector5, [] { return lengths_row({1, 1, 1}); }, Stopped},
        {"a 1 by 1 by 1 plus vector", Prim::Plus, [] { return lengths_row({1, 1, 1}); }, vector5, Stopped},
        {"rotate, unit matrix right", Prim::Rotate, vector5, [] { return UnitMatrixShape; }, Kept},
        // Functions outside the two sets are left alone.
        {"maximum, ranks differ", Prim::Maximum, matrix, vector5, Kept},
        {"residue, ranks differ", Prim::Residue, matrix, vector5, Kept},
        {"circle, ranks differ", Prim::Circle, matrix, vector5, Kept},
        {"maximum, open right", Prim::Maximum, vector5, open_vector, Kept},
        {"rotate, open right", Prim::Rotate, vector5, open_vector, Kept},
        // No row on either side: nothing changes.
        {"no left shape", Prim::Plus, [] { return NoShape; }, matrix, Kept},
        {"vector plus symbolic", Prim::Plus, vector5, [] { return -3; }, Kept},
        {"matrix plus no shape", Prim::Plus, matrix, [] { return NoShape; }, Kept},
    };
    for (const AdjustCase& c : cases) {
        fresh_tables();
        // The numbers are kept because the last check compares the node with them. Calling a
        // builder again could make another row with another number.
        const int sl = c.left();
        const int sr = c.right();
        // ADJUST is given two shapes and no node, so it finds the application to change through
        // the context set up here. The two operands may be made in either order; nothing below
        // depends on their numbers.
        const int x = apply_in_context(c.p, operand(sl), operand(sr));
        NodeShape[x] = sr;  // as the walker leaves it
        // Starts at a value that is no valid outcome, so a call that never assigns it can't pass
        // for Kept.
        int got = -1;
        auto [status, out] = run_captured([&] { got = ADJUST(sl, sr); });
        if (c.outcome == Stopped) {
            EXPECT_EQ(status, 99) << c.what;
            EXPECT_EQ(out, framed("*** RANK ERROR at node " + std::to_string(x))) << c.what;
            // After a stop there is no result, and the shape of the node is of no interest, so the
            // checks below are skipped.
            continue;
        }
        EXPECT_EQ(status, -1) << c.what;
        EXPECT_EQ(out, "") << c.what;
        EXPECT_EQ(got, c.outcome) << c.what;
        // Checked besides the result, because ADJUST both reports the decision and carries it out:
        // 1 without a changed node, or the reverse, would be an error.
        EXPECT_EQ(NodeShape[x], c.outcome == Adopted ? sl : sr) << c.what;
    }
}

TEST(AdjustRule, CodeSets)
{
    // The expected set is 12 to 21 plus eight single codes, 18 in all. The sweep from 0 to 100
    // thus also demands that the other 83 codes change nothing.
    std::vector<int> adjusted;
    for (int c = 12; c <= 21; ++c)
        adjusted.push_back(c);
    for (int c : {45, 47, 49, 51, 55, 57, 59, 63})
        adjusted.push_back(c);
    for (int c = 0; c <= 100; ++c) {
        fresh_tables();
        // A vector of 5 against an open vector brings out the difference: the ranks agree, so no
        // code can cause the rank report, and the left shape knows more, so a code in the set has
        // to adopt it.
        const int sl = lengths_row({5});
        const int x = apply_in_context(c, operand(sl), operand(OpenVectorShape));
        NodeShape[x] = OpenVectorShape;
        const bool in_set = contains(adjusted, c);
        // Called without a capture, since this pair of shapes is not expected to stop for any
        // code.
        EXPECT_EQ(ADJUST(sl, OpenVectorShape), in_set ? 1 : 0) << "code " << c;
        EXPECT_EQ(NodeShape[x], in_set ? sl : OpenVectorShape) << "code " << c;
    }
}

// The rank report names the node in plain decimal.
TEST(AdjustRule, RankReportNamesTheNode)
{
    fresh_tables();
    // Filler nodes that push the number of the application to three digits.
    for (int i = 0; i < 120; ++i)
        iNCX('N');
    const int x = apply_in_context(Prim::Plus, operand(lengths_row({3, 4})), operand(lengths_row({5})));
    // Without this the test could pass on a short number and prove nothing about how a longer one
    // is printed. It is fatal because the rest would be pointless.
    ASSERT_GE(x, 100);
    // The shapes come from the context that apply_in_context has just filled, a matrix on the left
    // and a vector on the right, so the ranks 2 and 1 collide.
    auto [status, out] = run_captured([&] { ADJUST(Tw.TwLeftShape, Tw.TwRightShape); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed("*** RANK ERROR at node " + std::to_string(x)));
}

}  // namespace
