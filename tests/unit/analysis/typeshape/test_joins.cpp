// Joins and comparisons of types and shapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/joins.h"
#include "analysis/typeshape/shapes.h"
#include "base/command.h"
#include "scan_fixture.h"
#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// OR0 joins a list of type codes to the narrowest code that holds them. Among 0, 1 and 2 the
// highest wins, so {1, 1, 0} gives 1. Code 3 stays only among its own kind: 3 with 0 gives 4, and
// 4 absorbs what it meets. An empty list gives 0.
TEST(TypeJoin, Table)
{
    const struct {
        std::vector<int> types;
        int joined;
    } cases[] = {
        {{}, 0},     {{3}, 3},    {{4}, 4},    {{0, 1}, 1}, {{2, 0}, 2}, {{1, 1, 0}, 1},
        {{3, 3}, 3}, {{3, 0}, 4}, {{1, 3}, 4}, {{4, 3}, 4}, {{0, 4}, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OR0(c.types), c.joined);
    // In {4, 7} the leading 4 already settles the join, yet the 7 must still be reported, so the
    // range check covers the list and not just the part that decides the result. A -1, the mark of
    // an unrecorded type, is refused as well.
    for (const std::vector<int>& bad : {std::vector<int>{5}, {-1}, {4, 7}}) {
        auto [status, out] = run_captured([&] { OR0(bad); });
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, framed("ONE TYPE OUT OF RANGE."));
    }
}

class ShapeJoin : public testing::Test {
protected:
    void SetUp() override
    {
        fresh_tables();
        CurrentFnName = "MAIN    ";
        // The lines a report names, as no walk has set them.
        ReportWalkedLine = 0;
        ReportChangeLine = -1;
        ShapeCheckVar = iNCX('V');
        VarCName[ShapeCheckVar] = make_name8("X");
    }
    static std::string kind(const char* text)
    {
        return std::string("WARNING: *** In fn MAIN\n at line 0\n variable X\n (excluding comments, * or in\n"
                           "another line but due to a var. type-shape change in line 0)\n") +
               text + "\n";
    }
    // The report pads the variable name to eight characters and then adds a separating space,
    // hence the eight blanks after X.
    static std::string forced(int r)
    {
        return "WARNING:%.%.%. a variable rank var. X        has been forced to fixed rank " + std::to_string(r) +
               "\n";
    }
    // The content of a shape row, for joins that make a new row whose number can't be foretold. In
    // `rest` a negative value is a mark (-1 in a vector, -2 for open lengths), while 0 or more is
    // the position in NCVTAIL where the later lengths start.
    struct Row {
        double rank, first;
        int rest;
        bool operator==(const Row&) const = default;
    };
    static Row row(int s) { return {ShapeRank[s], ShapeFirstLength[s], ShapeMoreLengths[s]}; }
};

// OR2 on pairs. As the cases use them, 0 is the scalar, 1 the one-element, 2 the empty and 3 the
// open vector, 4 the open matrix and 6 the general shape. A scalar or an empty vector widens its
// partner with a warning in most pairs, but 0 with 4 becomes 6 silently. Joining 6 with a fixed
// rank narrows to that rank and says so. A -1 makes the result 6; dropping undefined shapes is
// left to OR1.
TEST_F(ShapeJoin, TwoShapes)
{
    const int five = sHAPE({5}), six = sHAPE({6}), m34 = sHAPE({3, 4}), m35 = sHAPE({3, 5}), m54 = sHAPE({5, 4});
    const std::string scalar_vector = kind("%.%.%.      a scalar & a vector are 'OR'ed to a vector");
    const std::string one_element = kind("%.%.%.      a scalar & a one-element vector are 'OR'ed to a one element vector");
    const std::string matrix_empty = kind("%.%.%.      a matrix & an empty vector are 'OR'ed to a general shape");
    const struct {
        int L, R, joined;
        std::string printed;
    } cases[] = {
        {5, 5, 5, ""},
        {-1, 3, 6, ""},
        {3, -1, 6, ""},
        {0, 1, 1, one_element},
        {1, 0, 1, one_element},
        {0, 3, 3, scalar_vector},
        {2, 0, 3, scalar_vector},
        {0, five, 3, scalar_vector},
        {4, 2, 6, matrix_empty},
        {2, 4, 6, matrix_empty},
        {0, 4, 6, ""},
        {6, 4, 4, forced(2)},
        {6, 10, 10, forced(4)},
        {12, 6, 12, forced(6)},
        {five, six, 3, ""},
        {m34, m35, -1, ""},
        {m34, m54, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.L << " with " << c.R);
        auto [status, out] = run_captured([&] {
            const int j = OR2(c.L, c.R);
            // A joined value of -1 in the table means the result is a new row. Its number isn't
            // compared here; its content is checked after the loop.
            if (c.joined >= 0) {
                EXPECT_EQ(j, c.joined);
            }
        });
        EXPECT_EQ(status, -1);
        EXPECT_EQ(out, c.printed);
    }
    // 3x4 with 3x5: the first length stays, the later ones open.
    EXPECT_EQ(row(OR2(m34, m35)), (Row{2, 3, -2}));
    // 3x4 with 5x4: the later length 4 is known on both sides and stays.
    const Row r = row(OR2(m34, m54));
    EXPECT_EQ(r.rank, 2);
    EXPECT_EQ(r.first, -2);
    // A negative value would be a mark and not a position, so the test must stop before NCVTAIL is
    // indexed with it.
    ASSERT_GE(r.rest, 0);
    EXPECT_EQ(NCVTAIL[r.rest], 4);
}

TEST_F(ShapeJoin, AScalarForcedToRankOne)
{
    auto [status, out] = run_captured([] {
        const int j = OR2(0, 6);
        // The forced row holds -3 where the open vector, shape 3, holds -1, so the two are
        // different rows although both are vectors of unknown length. The check is therefore on
        // content and not on number 3.
        EXPECT_EQ(row(j), (Row{1, -2, -3}));
        EXPECT_EQ(row(OR2(6, 2)).rank, 1);
    });
    EXPECT_EQ(out, forced(1) + forced(1));
}

// OR1 and OR1A differ in how they treat -1. OR1 hands back a lone -1, stops with status 99 when
// several shapes are all undefined, and otherwise drops the undefined ones with a warning. OR1A
// never stops here: it prints a line and returns -1 when nothing is defined, and skips undefined
// entries silently when something is.
TEST_F(ShapeJoin, Lists)
{
    const int seven = sHAPE({7});
    EXPECT_EQ(run_captured([] { EXPECT_EQ(OR1({-1}), -1); }).second, "");
    auto [status, out] = run_captured([] { OR1({-1, -1}); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed("value error discovered in ORing shapes."));
    EXPECT_EQ(run_captured([&] { EXPECT_EQ(OR1({-1, seven}), seven); }).second,
              "** WARNING: value error in certain paths discovered in ORing shapes. **\n");
    // A 6 in the list makes the result 6 without a message, whereas OR2 of 6 and a matrix forces
    // the rank and prints a warning. So a list with a 6 can't be treated as a plain chain of OR2
    // calls.
    EXPECT_EQ(run_captured([&] { EXPECT_EQ(OR1({5, 6, seven}), 6); }).second, "");
    EXPECT_EQ(run_captured([] { EXPECT_EQ(OR1A({-1, -1}), -1); }).second, "ONE SHAPE IS NOT DEFINED.\n");
    EXPECT_EQ(run_captured([] { EXPECT_EQ(OR1A({}), -1); }).second, "ONE SHAPE IS NOT DEFINED.\n");
    EXPECT_EQ(run_captured([&] { EXPECT_EQ(OR1A({-1, seven}), seven); }).second, "");
    // Folded from the left: two vectors of different lengths, then a third.
    EXPECT_EQ(run_captured([&] { EXPECT_EQ(OR1({sHAPE({5}), seven, sHAPE({9})}), 3); }).second, "");
}

TEST_F(ShapeJoin, Comparisons)
{
    // COMPATIBLE answers 0 where two lengths can agree and 1 where they can't. An open length, -2,
    // agrees with whatever it meets.
    EXPECT_EQ(COMPATIBLE(3, {3}), (std::vector<int>{0}));
    EXPECT_EQ(COMPATIBLE(3, {4}), (std::vector<int>{1}));
    EXPECT_EQ(COMPATIBLE(3, {3, 4, 3}), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(COMPATIBLE(-2, {4}), (std::vector<int>{0}));
    // A leading -2 stands for the whole run of lengths being open, so there is a single answer for
    // the list and not one per entry.
    EXPECT_EQ(COMPATIBLE(3, {-2, 4}), (std::vector<int>{0}));

    const int five = sHAPE({5}), six = sHAPE({6}), m34 = sHAPE({3, 4}), m54 = sHAPE({5, 4});
    // aSHAPE takes its row from the three probe variables, so they must be set before the call.
    // This one is a matrix with first length 3 and the second open.
    ShapeProbeRank = 2;
    ShapeProbeFirst = 3;
    ShapeProbeRest = -2;
    const int m3open = aSHAPE(1);
    const struct {
        std::vector<int> shapes;
        int s;
        std::vector<int> result;
    } cases[] = {
        {{3}, 0, {1}}, {{3}, 4, {0}}, {{4}, 4, {1}}, {{six}, five, {2}}, {{m34}, m3open, {2}}, {{m34}, sHAPE({3, 4}), {1}},
    };
    for (const auto& c : cases) {
        auto [status, out] = run_captured([&] { EXPECT_EQ(COMP2SHP(c.shapes, c.s), c.result); });
        // Only the heading is compared, since the lines below it hold row numbers that depend on
        // how many rows were made before.
        EXPECT_EQ(out.substr(0, 18), "COMPARE 2 SHAPES:\n");
    }
    EXPECT_EQ(run_captured([] { COMP2SHP({4}, 4); }).second, "COMPARE 2 SHAPES:\n4 \n4 \n");
    // The single shape is printed first, then the list with a line break after every 20th number
    // and one more at the end. So 45 entries print as 20, 20 and 5, while 40 leave an empty last
    // line.
    std::vector<int> many(45, 0), forty(40, 0);
    std::string line20;
    for (int i = 0; i < 20; ++i)
        line20 += "0 ";
    EXPECT_EQ(run_captured([&] { COMP2SHP(many, 0); }).second,
              "COMPARE 2 SHAPES:\n0 \n" + line20 + "\n" + line20 + "\n0 0 0 0 0 \n");
    EXPECT_EQ(run_captured([&] { COMP2SHP(forty, 0); }).second,
              "COMPARE 2 SHAPES:\n0 \n" + line20 + "\n" + line20 + "\n\n");

    ShapeProbeRank = 2;
    ShapeProbeFirst = -5;
    ShapeProbeRest = -2;
    const int sym1 = aSHAPE(1);
    ShapeProbeFirst = -7;
    const int sym2 = aSHAPE(1);
    EXPECT_TRUE(COMP2SHPA(4, 4));
    EXPECT_FALSE(COMP2SHPA(4, 5));
    EXPECT_FALSE(COMP2SHPA(m34, m54));
    // The first lengths name the values of two different nodes, yet COMP2SHPA treats both as open
    // and calls the shapes equal. Open against a known length, as in the next check, is not equal.
    EXPECT_TRUE(COMP2SHPA(sym1, sym2));
    EXPECT_FALSE(COMP2SHPA(m3open, m34));
    EXPECT_TRUE(COMP2SHPA(m34, sHAPE({3, 4})));
}

// The rules make fresh rows of equal content; a join answers the first of
// them, wherever the join itself makes no row.
TEST_F(ShapeJoin, EqualContentJoinsToTheLowestRow)
{
    // This row must be made before x and y, since the joins are expected to answer the lowest row
    // of equal content.
    const int m34 = sHAPE({3, 4});
    const int x = lengths_row({3, 4}), y = lengths_row({3, 4});
    const int open_vector = shape_row_marked(1, -2, -1), open_rank = shape_row_marked(-2, -2, -2);
    const int node7 = shape_row_marked(1, -7, -1), node7_again = shape_row_marked(1, -7, -1);
    const int node8 = shape_row_marked(1, -8, -1);
    const struct {
        const char* name;
        std::vector<int> shapes;  // two: OR2 of them; one: OR1 of it
        int joined;
    } cases[] = {
        {"two fresh rows of one shape", {y, x}, m34},
        {"a fresh row with itself", {y, y}, m34},
        {"one fresh row", {y}, m34},
        {"a fresh open vector", {open_vector}, OpenVectorShape},
        {"a fresh open vector with shape 3", {open_vector, OpenVectorShape}, OpenVectorShape},
        {"a fresh row of open rank", {open_rank}, GeneralShape},
        {"first lengths of one node", {node7_again, node7}, node7},
        {"first lengths of two nodes are opened", {node7, node8}, OpenVectorShape},
        {"no shape alone", {-1}, -1},
        {"a symbolic shape alone", {-3}, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [status, out] = run_captured([&] {
            const int j = c.shapes.size() == 2 ? OR2(c.shapes[0], c.shapes[1]) : OR1(c.shapes);
            EXPECT_EQ(j, c.joined);
        });
        EXPECT_EQ(out, "");
    }
    // Once the -1 is dropped, y is the only shape left, and it must still be replaced by the
    // lowest equal row.
    EXPECT_EQ(run_captured([&] { EXPECT_EQ(OR1({-1, y}), m34); }).second,
              "** WARNING: value error in certain paths discovered in ORing shapes. **\n");
}

// Shape numbers below 0 have no row: they read as rank and lengths open,
// and -1 (no shape yet) is no rank at all.
TEST_F(ShapeJoin, ComparisonsOfShapeNumbersWithoutARow)
{
    // A rank 1 row that nevertheless holds a later length 7. Both comparisons must ignore it and
    // find the row equal to the plain five-element vector.
    const int stray_tail = shape_row(1, 5, {7});
    const struct {
        std::vector<int> shapes;
        int s;
        std::vector<int> result;
    } cases[] = {
        {{-1}, -1, {1}},
        {{6}, -1, {0}},
        {{0}, -1, {0}},
        {{-1}, 4, {0}},
        {{6}, -3, {1}},
        {{3}, -3, {0}},
        // An open rank is not "at most a vector".
        {{0}, 6, {0}},
        {{6}, 3, {0}},
        // A vector row has no further lengths, whatever it holds.
        {{stray_tail}, sHAPE({5}), {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shapes[0] << " against " << c.s);
        run_captured([&] { EXPECT_EQ(COMP2SHP(c.shapes, c.s), c.result); });
    }
    EXPECT_FALSE(COMP2SHPA(-3, 4));
    EXPECT_TRUE(COMP2SHPA(-3, -4));
    EXPECT_TRUE(COMP2SHPA(-3, 6));
    EXPECT_FALSE(COMP2SHPA(-1, 4));
    EXPECT_TRUE(COMP2SHPA(stray_tail, sHAPE({5})));
    // The mark -3 in place of the later lengths, as a forced rank leaves it, reads as open just
    // like the -2 of shape 4.
    EXPECT_TRUE(COMP2SHPA(shape_row_marked(2, -2, -3), 4));
}

}  // namespace
