// Pass 1's constants for shape-of applications.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/constants/cpropagate.h"
#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// Checks how pass 1 gives shape-of applications a constant from the shape of their operand. Each
// case builds such applications, runs the prologue over the fresh tables, then reads back the node
// values, the constant rows they point to and the seed list. Equal shapes must end on the same
// constant row, and the seeds must come out in the order in which the steps add them.
int shape_of(int shape) { return apply_node(code(Prim::Shape), -1, operand(shape), OpenVectorShape); }

bool prologue(CPropState& cp)
{
    // The entry resets SeedNodes to a single 0, so both later steps have to follow it. The empty
    // vectors are seeded before the shape-of nodes.
    cp_entry(cp, 1);
    cp_seed_empty_vectors(cp);
    return cp_shape_of_constants(cp);
}

TEST(CpShapeOf, OneConstantPerDistinctLength)
{
    fresh_tables();
    const int a = shape_of(sHAPE({7}));
    const int b = shape_of(sHAPE({5}));
    const int c = shape_of(sHAPE({7}));
    const int d = shape_of(sHAPE({5}));
    const int rows_before = ConstCount;

    CPropState cp;
    ASSERT_TRUE(prologue(cp));

    // 7 first, then 5: two rows, shared.
    EXPECT_EQ(ConstCount, rows_before + 2);
    EXPECT_EQ(NodeValue[a], rows_before + 1);
    EXPECT_EQ(NodeValue[c], rows_before + 1);
    EXPECT_EQ(NodeValue[b], rows_before + 2);
    EXPECT_EQ(NodeValue[d], rows_before + 2);
    const int seven = NodeValue[a];
    EXPECT_EQ(ConstValue[seven], 7);
    EXPECT_EQ(ConstType[seven], TypeInt);
    EXPECT_EQ(ConstLength[seven], 1.0);
    EXPECT_EQ(ConstShape[seven], OneElementShape);
    for (int n : {a, b, c, d})
        EXPECT_EQ(NodeShape[n], OneElementShape);
    // The entry's leading 0 is gone once a shape-of application has become a seed.
    EXPECT_EQ(cp.SeedNodes, (std::vector<int>{a, b, c, d}));
}

TEST(CpShapeOf, MatrixShapesShareTheirStoredLengths)
{
    fresh_tables();
    const int m = sHAPE({2, 3});
    const int first = shape_of(m);
    const int second = shape_of(m);
    const int rank4 = shape_of(sHAPE({4, 1, 1, 2}));
    const int empty = apply_node(code(Prim::Plus), operand(ScalarShape), operand(EmptyVectorShape), EmptyVectorShape);

    CPropState cp;
    ASSERT_TRUE(prologue(cp));

    const int k = NodeValue[first];
    ASSERT_GE(k, 0);
    EXPECT_EQ(NodeValue[second], k);
    EXPECT_EQ(ConstValue[k], 2);
    EXPECT_EQ(ConstType[k], TypeInt);
    EXPECT_EQ(ConstLength[k], 2.0);
    EXPECT_EQ(ConstShape[k], PairShape);
    // The vector 2 3 keeps its 2 in ConstValue, while ConstStep is the index of the tail where the
    // shape already holds its 3.
    EXPECT_EQ(ConstStep[k], ShapeMoreLengths[m]);
    EXPECT_EQ(NCVTAIL[ShapeMoreLengths[m]], 3);
    // Rank 4: a rank-1 shape of first length 4.
    const int k4 = NodeValue[rank4];
    ASSERT_GE(k4, 0);
    EXPECT_EQ(ConstShape[k4], sHAPE({4}));
    EXPECT_EQ(ConstLength[k4], 4.0);
    // The shapes of matrices are not changed here.
    EXPECT_EQ(NodeShape[first], OpenVectorShape);
    EXPECT_EQ(cp.SeedNodes, (std::vector<int>{empty, first, second, rank4}));
}

TEST(CpShapeOf, NoShapeOfApplication)
{
    fresh_tables();
    const int empty = apply_node(code(Prim::Plus), operand(ScalarShape), operand(EmptyVectorShape), EmptyVectorShape);
    CPropState cp;
    EXPECT_TRUE(prologue(cp));
    // With no shape-of application the leading 0 stays in front, and the call still returns true.
    EXPECT_EQ(cp.SeedNodes, (std::vector<int>{0, empty}));

    // A vector of length 0 and nothing empty: the shape-of is the one seed.
    fresh_tables();
    const int z = shape_of(EmptyVectorShape);
    CPropState cp2;
    EXPECT_TRUE(prologue(cp2));
    EXPECT_EQ(cp2.SeedNodes, std::vector<int>{z});
}

}  // namespace
