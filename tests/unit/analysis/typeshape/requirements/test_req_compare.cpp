// COMPARE and CHECKV0: shapes compared by what their rows hold.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

using Shape = std::function<int()>;

// The cases hold functions and not finished shapes, since shape rows must be made after
// fresh_tables() has cleared the tables for that case. A plain number needs no row and is returned
// as it stands.
Shape number(int s) { return [=] { return s; }; }
Shape lengths(std::vector<double> l) { return [=] { return lengths_row(l); }; }
Shape row(double rank, double first, std::vector<double> more) { return [=] { return shape_row(rank, first, more); }; }
// Puts the third value into the further-lengths column as given, so a case can set an open marker
// or a node reference such as -9 instead of a stored tail.
Shape marked(double rank, double first, int more) { return [=] { return shape_row_marked(rank, first, more); }; }

struct Pair {
    const char* name;
    Shape a, b;
    int same;
};

TEST(Compare, OnePairByContent)
{
    // Lengths 3 4 make a row of rank 2, first length 3 and a stored tail of 4, and two such rows
    // match because the tail is read by value. The markers -2 and -3 both match the open tail of
    // shape 4, but an open tail does not match a stored 4. For a vector the tail is ignored.
    const Pair cases[] = {
        {"a number with itself", number(4), number(4), 1},
        {"a symbolic shape with itself", number(-3), number(-3), 1},
        {"equal lengths stored in two places", lengths({3, 4}), lengths({3, 4}), 1},
        {"a further length differs", lengths({3, 4}), lengths({3, 5}), 0},
        {"rank 3, tails stored apart", lengths({2, 3, 4}), lengths({2, 3, 4}), 1},
        {"rank 3, last length differs", lengths({2, 3, 4}), lengths({2, 3, 5}), 0},
        {"first length within the tolerance", lengths({3, 4}), row(2, 3.0000000000001, {4}), 1},
        {"first length beyond the tolerance", lengths({3, 4}), row(2, 3.001, {4}), 0},
        {"scalar and one-element vector", number(0), number(1), 0},
        {"a stored tail against an open one", lengths({3, 4}), marked(2, 3, -2), 0},
        {"open first length against a known one", number(4), marked(2, 3, -2), 0},
        {"a fresh row of open lengths and shape 4", marked(2, -2, -2), number(4), 1},
        {"the join's open marker reads as open", marked(2, -2, -3), number(4), 1},
        {"a vector row holding a stray tail", row(1, 5, {7}), lengths({5}), 1},
        {"the first length of one node", marked(1, -7, -1), marked(1, -7, -1), 1},
        {"first lengths of two nodes", marked(1, -7, -1), marked(1, -8, -1), 0},
        {"further lengths of one node", marked(2, 3, -9), marked(2, 3, -9), 1},
        {"further lengths of two nodes", marked(2, 3, -9), marked(2, 3, -10), 0},
        {"stored tails without a known rank", row(-2, -2, {4}), row(-2, -2, {4}), 0},
        {"no shape against the general shape", number(-1), number(6), 0},
        {"a symbolic shape against the general shape", number(-2), number(6), 0},
        {"two symbolic shapes", number(-3), number(-4), 0},
    };
    for (const Pair& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        const int a = c.a(), b = c.b();
        EXPECT_EQ(COMPARE({a}, {b}), (std::vector<int>{c.same}));
        // The answer must not depend on which side a shape stands.
        EXPECT_EQ(COMPARE({b}, {a}), (std::vector<int>{c.same}));
    }
}

TEST(Compare, SeveralPairsGiveOneBitEach)
{
    fresh_tables();
    const int x = lengths_row({3, 4}), y = lengths_row({3, 4}), z = lengths_row({3, 5});
    const int open = shape_row_marked(2, -2, -2);
    // Pair by pair: equal lengths give 1, a scalar against a one-element vector 0, tail 4 against
    // tail 5 gives 0, and a fresh open row against the open matrix gives 1.
    EXPECT_EQ(COMPARE({x, 0, x, 4}, {y, 1, z, open}), (std::vector<int>{1, 0, 0, 1}));
    // One shape on a side stands for every pair.
    EXPECT_EQ(COMPARE({4}, {open, 5, 4}), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(COMPARE({x, z}, {y}), (std::vector<int>{1, 0}));
    // Lists of other lengths pair up to the shorter one.
    EXPECT_EQ(COMPARE({4, 5, 6}, {4, 0}), (std::vector<int>{1, 0}));
    EXPECT_TRUE(COMPARE({}, {4}).empty());
}

struct Check {
    const char* name;
    Shape var;
    std::vector<Shape> list;
    std::vector<int> result;
};

// CHECKV0 is stricter than COMPARE about tails: they must lie in the same place, so equal lengths
// 3 4 stored twice give 0. If a listed shape differs from the variable in rank or first length,
// the whole answer is a single 0, as for shapes 4 and 3 against shape 4; otherwise there is one
// bit per shape.
TEST(CheckV0, RankFirstLengthAndTailPlace)
{
    const Shape m34 = lengths({3, 4});
    const Check cases[] = {
        {"the variable's own shape", number(4), {number(4)}, {1}},
        {"a rank of its own", number(4), {number(5)}, {0}},
        {"another first length", number(4), {lengths({3, 4})}, {0}},
        {"equal values stored elsewhere", m34, {lengths({3, 4})}, {0}},
        {"a join's open marker", number(4), {marked(2, -2, -3)}, {1}},
        {"one shape of another rank", number(4), {number(4), number(3)}, {0}},
        {"a vector of another length", number(3), {lengths({5})}, {0}},
        {"a vector row holding a stray tail", lengths({5}), {row(1, 5, {9})}, {1}},
        {"no shape against the general shape", number(-1), {number(6)}, {0}},
        {"the general shape against no shape", number(6), {number(-1)}, {0}},
        {"a symbolic shape against the general shape", number(6), {number(-3)}, {0}},
        {"the variable's symbolic shape", number(-3), {number(-3)}, {1}},
    };
    for (const Check& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        const int v = new_var("V", TypeInt, c.var());
        std::vector<int> list;
        for (const Shape& s : c.list)
            list.push_back(s());
        EXPECT_EQ(CHECKV0(list, v), c.result);
    }
}

TEST(CheckV0, OneBitPerShapeWhenRankAndFirstLengthAgree)
{
    fresh_tables();
    const int m34 = lengths_row({3, 4});
    const int v = new_var("V", TypeInt, m34);
    // Shares the stored tail of m34, while elsewhere holds the same value 4 in a tail of its own.
    // That gives 1 for the first and third shapes and 0 for the second.
    const int same_place = shape_row_marked(2, 3, ShapeMoreLengths[m34]);
    const int elsewhere = lengths_row({3, 4});
    EXPECT_EQ(CHECKV0({m34, elsewhere, same_place}, v), (std::vector<int>{1, 0, 1}));
}

}  // namespace
