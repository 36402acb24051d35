// Shape interning.
#include <gtest/gtest.h>

#include "analysis/typeshape/shapes.h"
#include "tables/store.h"

using namespace kav;

namespace {

// The tables are set up anew for each test, which is what lets the tests name row numbers. Rows 0
// to 13 are there from the start, so the first row added is 14, and ShapeCount is the number of
// the last row, not how many there are.
class Shapes : public testing::Test {
protected:
    void SetUp() override { initables(); }
    // aSHAPE takes its shape from three globals, which must all be set first. A rest of 0 or more
    // is a position in NCVTAIL, -1 stands for no further lengths and -2 for open ones. Flag 1
    // looks for an equal row before adding; flag 0 adds at once.
    static int probe(double rank, double first, int rest, int flag = 1)
    {
        ShapeProbeRank = rank;
        ShapeProbeFirst = first;
        ShapeProbeRest = rest;
        return aSHAPE(flag);
    }
    static int lengths_at(std::vector<double> values)
    {
        int p = iNCX0(static_cast<double>(values.size()), 'Y');
        for (size_t i = 0; i < values.size(); ++i)
            NCVTAIL[p + i] = values[i];
        return p;
    }
};

TEST_F(Shapes, ProbesFindEqualRowsOrAddOne)
{
    int five = probe(1, 5, -1);
    EXPECT_EQ(five, 14);
    EXPECT_EQ(probe(1, 5, -1), five);
    EXPECT_EQ(probe(0, -1, -1), 0);
    EXPECT_EQ(probe(1, -2, -1), 3);
    EXPECT_EQ(probe(1, 2, -1), 7);
    // Ranks match within a tolerance, so this finds row 4, the open matrix.
    EXPECT_EQ(probe(2.0000000000001, -2, -2), 4);
    int node_ref = probe(1, -7, -1);  // length: the value of node 7
    EXPECT_EQ(probe(1, -7, -1), node_ref);
    // Only the length 5 and the reference to node 7 were new: rows 14 and 15.
    EXPECT_EQ(ShapeCount, 15);
}

TEST_F(Shapes, FurtherLengthsCompareByContent)
{
    // Two stored copies of the same length; equal rows must not depend on the position.
    int p = lengths_at({4});
    int q = lengths_at({4});
    int a = probe(2, 3, p);
    EXPECT_EQ(probe(2, 3, q), a);
    int r = lengths_at({4, 5});
    int s = lengths_at({4, 5});
    int t = lengths_at({4, 6});
    int b = probe(3, 2, r);
    EXPECT_EQ(probe(3, 2, s), b);
    EXPECT_NE(probe(3, 2, t), b);
    EXPECT_EQ(probe(2, 1, lengths_at({1})), 9);
    EXPECT_NE(probe(2, 3, -2), a);  // open further lengths are another shape
}

TEST_F(Shapes, FlagZeroAlwaysAdds)
{
    EXPECT_EQ(probe(0, -1, -1, 0), 14);
    EXPECT_EQ(ShapeRank[14], 0.0);
    // The duplicate in row 14 does not hide row 0: the earlier row is found.
    EXPECT_EQ(probe(0, -1, -1), 0);
}

TEST_F(Shapes, ShapesOfLengthLists)
{
    EXPECT_EQ(sHAPE({}), 0);
    EXPECT_EQ(sHAPE({1}), 1);
    EXPECT_EQ(sHAPE({0}), 2);
    EXPECT_EQ(sHAPE({2}), 7);
    EXPECT_EQ(sHAPE({3}), 8);
    EXPECT_EQ(sHAPE({1, 1}), 9);
    EXPECT_EQ(sHAPE({-2}), 3);
    EXPECT_EQ(sHAPE({-1}), 3);
    EXPECT_EQ(ShapeCount, 13);  // nothing new seen, nothing added
    // A vector's single length lies in its row, so {5} stores nothing in NCVTAIL.
    double top = NcvtailTop;
    int five = sHAPE({5});
    EXPECT_EQ(sHAPE({5}), five);
    int two_by_two = sHAPE({2, 2});
    EXPECT_EQ(sHAPE({2, 2}), two_by_two);
    EXPECT_EQ(NcvtailTop, top + 1);  // one further length stored, once
    EXPECT_EQ(ShapeRank[two_by_two], 2.0);
    EXPECT_EQ(ShapeFirstLength[two_by_two], 2.0);
    EXPECT_EQ(NCVTAIL[ShapeMoreLengths[two_by_two]], 2.0);
    int cube = sHAPE({2, 3, 4});
    EXPECT_NE(cube, sHAPE({2, 3, 5}));
    EXPECT_EQ(sHAPE({2, 3, 4}), cube);
    // A probe of the same lengths finds the row sHAPE made.
    EXPECT_EQ(probe(3, 2, lengths_at({3, 4})), cube);
}

TEST_F(Shapes, OpenShapesOfARank)
{
    EXPECT_EQ(cHECKSHPRK(2), 4);
    EXPECT_EQ(cHECKSHPRK(3), 5);
    EXPECT_EQ(cHECKSHPRK(4), 10);
    EXPECT_EQ(cHECKSHPRK(7), 13);
    EXPECT_EQ(cHECKSHPRK(-2), 6);
    EXPECT_EQ(cHECKSHPRK(1), 3);
    EXPECT_EQ(cHECKSHPRK(0), 0);
    EXPECT_EQ(ShapeCount, 13);
    // Rank 8 has no row yet, so one is added with its first and further lengths open, and the
    // second call finds it.
    int eight = cHECKSHPRK(8);
    EXPECT_EQ(eight, 14);
    EXPECT_EQ(cHECKSHPRK(8), eight);
    EXPECT_EQ(ShapeFirstLength[eight], -2.0);
    EXPECT_EQ(ShapeMoreLengths[eight], -2);
}

TEST_F(Shapes, GrowthKeepsRows)
{
    for (int len = 100; len < 200; ++len)
        sHAPE({static_cast<double>(len)});
    // The hundred lengths take rows 14 to 113. Length 150 is 50 after the first, hence row 64, and
    // unused rows up to the capacity have rank -1.
    EXPECT_EQ(ShapeCount, 113);
    EXPECT_EQ(ShapeCapacity, 128);
    EXPECT_EQ(sHAPE({150}), 64);
    EXPECT_EQ(ShapeFirstLength[113], 199.0);
    EXPECT_EQ(ShapeRank[120], -1.0);
}

}  // namespace
