// The shape-rule contract: the choice of a rule by code, the constants and
// nodes that rules synthesize, and the one read of a shape row.
#include <gtest/gtest.h>

#include <vector>

#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// The first two fields are the input of choose_shape_rule, and the other three are the choice it
// must return.
struct RuleCase {
    int code;
    ShapeWalker walker;
    ShapeRuleKind kind;
    int argument;
    bool left_check;
};

TEST(ShapeRuleContract, RuleChosenByResultLetterAndOperatorKind)
{
    using K = ShapeRuleKind;
    constexpr ShapeWalker T = ShapeWalker::Treewalk, S = ShapeWalker::Shapewalk;
    // The argument depends on the kind. Compress and expand pass the code itself, catenation along
    // an axis passes the code less 65 (71 gives 6), and laminate passes the code less 82 (88 gives
    // 6). Codes 22 and 99 appear under both walkers because the choice differs between them.
    const RuleCase cases[] = {
        {29, T, K::Reshape, 0, true},
        {3, T, K::TakeDrop, 0, true},
        {4, S, K::TakeDrop, 0, true},
        {5, T, K::CompressExpand, 5, true},
        {8, T, K::CompressExpand, 8, true},
        {72, T, K::CompressExpand, 72, true},
        {81, S, K::CompressExpand, 81, true},
        {30, T, K::Ravel, 0, false},
        {28, T, K::WalkerVector, 0, false},
        {23, T, K::WalkerVector, 0, false},
        {32, S, K::WalkerVector, 0, false},
        {9, T, K::LeftShape, 0, false},
        {100, T, K::FunctionText, 0, false},
        {31, T, K::Catenate, 0, false},
        {66, T, K::Catenate, 1, false},
        {67, T, K::Catenate, 2, false},
        {71, S, K::Catenate, 6, false},
        {82, T, K::Laminate, 0, false},
        {88, T, K::Laminate, 6, false},
        {36, T, K::MonadicTranspose, 0, false},
        {37, T, K::DyadicTranspose, 0, false},
        {2, T, K::OuterProduct, 0, false},
        {11, T, K::OuterProduct, 0, false},
        {10, T, K::InnerProduct, 0, false},
        {40, T, K::WalkerFormat, 0, false},
        {41, S, K::WalkerFormat, 0, false},
        {42, T, K::Domino, 1, false},
        {43, T, K::Domino, 0, false},
        {22, T, K::WalkerScalar, 0, false},
        {99, T, K::WalkerScalar, 0, false},
        {22, S, K::RightShape, 0, false},  // SHAPEWALK has no S case
        {99, S, K::RightShape, 0, false},
        {45, T, K::RightShape, 0, false},
        {0, T, K::RightShape, 0, false},
        {35, T, K::RightShape, 0, false},
        {145, T, K::Reduction, 0, false},   // +/
        {345, S, K::Reduction, 0, false},   // +/.
        {245, T, K::RightShape, 0, false},  // +\ keeps the operand's shape
        {445, T, K::RightShape, 0, false},
        {549, T, K::OuterProduct, 0, false},
        {4549, T, K::InnerProduct, 0, false},
        {1212, S, K::InnerProduct, 0, false},
    };
    for (const RuleCase& c : cases) {
        ShapeRuleChoice got = choose_shape_rule(c.code, c.walker);
        EXPECT_EQ(got.kind, c.kind) << "code " << c.code;
        EXPECT_EQ(got.argument, c.argument) << "code " << c.code;
        EXPECT_EQ(got.left_check, c.left_check) << "code " << c.code;
    }
}

// Pins down what apply_in_context leaves in Tw, since the rules read their operands from there.
TEST(ShapeRuleContract, WalkContextOfAnApplication)
{
    fresh_tables();
    int left = operand(OpenVectorShape);
    int right = operand(OpenMatrixShape);
    int n = apply_in_context(Prim::Rotate, left, right);
    EXPECT_EQ(Tw.TwResultNode, n);
    EXPECT_EQ(Tw.TwOpEntry, NodeLink[n]);
    EXPECT_EQ(Tw.TwPrimitive, code(Prim::Rotate));
    EXPECT_EQ(Tw.TwOperatorKind, 0);
    EXPECT_EQ(Tw.TwLeftNode, left);
    EXPECT_EQ(Tw.TwRightNode, right);
    EXPECT_EQ(Tw.TwLeftShape, OpenVectorShape);
    EXPECT_EQ(Tw.TwRightShape, OpenMatrixShape);
    // The operator kind is the part of the code above the last two digits: 4549 gives 45, while a
    // plain primitive gives 0.
    apply_in_context(4549, left, right);
    EXPECT_EQ(Tw.TwOperatorKind, 45);
    // A left node of -1 means there is no left operand. The left shape must then go back to
    // NoShape and not keep the vector shape of the previous application.
    apply_in_context(Prim::Ravel, -1, right);
    EXPECT_EQ(Tw.TwLeftNode, -1);
    EXPECT_EQ(Tw.TwLeftShape, NoShape);
}

// A single value is looked up before a constant is made, so equal scalars share one number. The
// match goes by value: asking for 3 finds a constant of type real.
TEST(ShapeRuleContract, OneValueFindsTheFirstScalarConstantHoldingIt)
{
    fresh_tables();
    EXPECT_EQ(cINT({1}), TrueConst);  // type and shape of the boolean row not compared
    EXPECT_EQ(cINT({0}), FalseConst);
    int real3 = num_const({3.0}, TypeReal);
    EXPECT_EQ(cINT({3}), real3);
    // A one-element vector, a progression whose step is -1, and a vector
    // holding the value first are never taken for a single value.
    int vec7 = num_const({7}, TypeInt, true);
    // Its step of -1 equals the ConstStep of an ordinary scalar, as checked below, so the step
    // alone cannot tell the two apart.
    int prog7 = progression_const(7, -1, 3);
    int pair7 = num_const({7, 8});
    // Nothing made so far qualifies, so this call creates the constant whose fields are checked
    // next.
    int c7 = cINT({7});
    EXPECT_NE(c7, vec7);
    EXPECT_NE(c7, prog7);
    EXPECT_NE(c7, pair7);
    EXPECT_EQ(ConstValue[c7], 7);
    EXPECT_EQ(ConstLength[c7], 1);
    EXPECT_EQ(ConstStep[c7], -1);
    EXPECT_EQ(ConstType[c7], TypeInt);
    EXPECT_EQ(ConstShape[c7], ScalarShape);
    EXPECT_EQ(cINT({7}), c7);  // found again
    // The difference is about 1e-13, so the lookup compares with a tolerance and not bit for bit.
    EXPECT_EQ(cINT({7.0000000000001}), c7);  // within the tolerance
}

// Lists of values are not looked up, even when an equal one exists.
TEST(ShapeRuleContract, SeveralValuesAlwaysMakeANewConstant)
{
    fresh_tables();
    int a = cINT({2, 3, 4});
    int b = cINT({2, 3, 4});
    EXPECT_NE(a, b);
    for (int c : {a, b}) {
        EXPECT_EQ(ConstShape[c], NoShape);  // never the scalar shape of a free row
        EXPECT_EQ(ConstValue[c], 2);
        EXPECT_EQ(ConstLength[c], 3);
        EXPECT_FALSE(ConstIsProgression[c]);
        // For a list, ConstStep holds the pool position of the second value. With {2, 3, 4} the 2
        // sits in ConstValue, and 3 and 4 follow each other in NCVTAIL from p on.
        int p = real_to_int(ConstStep[c]);
        EXPECT_EQ(NCVTAIL[p], 3);
        EXPECT_EQ(NCVTAIL[p + 1], 4);
    }
    // Each constant has its own stretch of the pool, although the contents are equal.
    EXPECT_NE(ConstStep[a], ConstStep[b]);
}

// cINT0 is given positions in the pool where cINT is given values.
TEST(ShapeRuleContract, ConstantFromStoredPoolValues)
{
    fresh_tables();
    // Reserves three neighbouring places, of which p is the first.
    int p = iNCX0(3, 'Y');
    NCVTAIL[p] = 5;
    NCVTAIL[p + 1] = 6;
    NCVTAIL[p + 2] = 7;
    // With one position the value stored there is looked up like any single value, so both calls
    // end at the same constant.
    EXPECT_EQ(cINT0({p + 2}, 1), cINT({7}));
    int shapes_before = ShapeCount;
    int c = cINT0({p, p + 1, p + 2}, 3);
    EXPECT_EQ(ConstValue[c], 5);
    // The constant points at the values already in the pool: the first, 5, goes into ConstValue
    // and the rest are found from p + 1.
    EXPECT_EQ(ConstStep[c], p + 1);
    EXPECT_EQ(ConstLength[c], 3);
    EXPECT_EQ(ConstShape[c], shapes_before + 1);  // a fresh row, not looked up
    EXPECT_EQ(row_of(ConstShape[c]), (std::vector<double>{1, 3, -1}));
}

// vINT takes the operation code, the result shape, then the left and right operand. It links an
// application node to an operator entry but leaves both the node and its operand outside any
// line's tree.
TEST(ShapeRuleContract, SynthesizedApplicationNode)
{
    fresh_tables();
    int l = operand(OpenVectorShape);
    int n = vINT(code(Prim::Take), ScalarShape, OneNode, l);
    EXPECT_EQ(NodeKind[n], NodeKindCode::Apply);
    EXPECT_EQ(NodeShape[n], ScalarShape);
    EXPECT_EQ(NodeType[n], TypeInt);
    EXPECT_EQ(NodeValue[n], -1);
    EXPECT_EQ(LineRoot[n], -1);  // hung into no tree
    int e = NodeLink[n];
    EXPECT_EQ(OpClass[e], OpClassCode::Primitive);
    EXPECT_EQ(OpCode[e], code(Prim::Take));
    EXPECT_EQ(OpLeft[e], OneNode);
    EXPECT_EQ(OpRight[e], l);
    EXPECT_EQ(LineRoot[l], -1);
}

// read_shape gives every shape number an answer. Where there is no row, the rank and all lengths
// read as open (-2), so a caller need not test the number first.
TEST(ShapeRuleContract, ShapeReadOfRowsMarkersAndNumbersWithoutRows)
{
    fresh_tables();
    struct Case {
        int shape;
        bool has_row;
        double rank, first;
        int more;
    };
    // The same -3 marker reads differently by rank: as -1 for a vector, which has no further
    // lengths, and as -2 for rank 3.
    int joined_vector = shape_row_marked(1, -2, JoinedOpenLengths);  // as OR2 writes it
    int joined_matrix = shape_row_marked(3, 4, JoinedOpenLengths);
    // A first length that names a node is returned as it stands, -7 here, and is not turned into
    // an open length.
    int node_first = shape_row_marked(2, -7, OpenLength);
    // Built after the three rows above, so ShapeCount + 1 lies just past the last row.
    const Case cases[] = {
        {NoShape, false, -2, -2, -2},
        {-5, false, -2, -2, -2},  // a symbolic shape has no row
        {ShapeCount + 1, false, -2, -2, -2},
        {ScalarShape, true, 0, -1, -1},
        {PairShape, true, 1, 2, -1},
        {TripleShape, true, 1, 3, -1},
        {UnitMatrixShape, true, 2, 1, 1},
        {GeneralShape, true, -2, -2, -2},
        {joined_vector, true, 1, -2, -1},  // no further lengths for rank 1
        {joined_matrix, true, 3, 4, -2},   // -3 reads as open
        {node_first, true, 2, -7, -2},
    };
    for (const Case& c : cases) {
        ShapeRead r = read_shape(c.shape);
        EXPECT_EQ(r.has_row, c.has_row) << c.shape;
        EXPECT_EQ(r.rank, c.rank) << c.shape;
        EXPECT_EQ(r.first, c.first) << c.shape;
        EXPECT_EQ(r.more, c.more) << c.shape;
    }
    EXPECT_EQ(further_lengths(UnitMatrixShape), (std::vector<double>{1}));
    // Open further lengths give an empty list, so an empty result does not by itself mean a vector
    // or scalar.
    EXPECT_TRUE(further_lengths(joined_matrix).empty());
    int known = lengths_row({2, 3, 4});
    EXPECT_EQ(further_lengths(known), (std::vector<double>{3, 4}));
    std::vector<double> all;
    EXPECT_TRUE(known_lengths(known, all));
    EXPECT_EQ(all, (std::vector<double>{2, 3, 4}));
    // A scalar counts as fully known with no lengths. The vector still holds 2, 3, 4 from the call
    // before, so this also shows that it is cleared.
    EXPECT_TRUE(known_lengths(ScalarShape, all));
    EXPECT_TRUE(all.empty());
    EXPECT_FALSE(known_lengths(OpenVectorShape, all));
    EXPECT_FALSE(known_lengths(NoShape, all));
    EXPECT_EQ(shape_rank(-3), -2);
    EXPECT_EQ(shape_first(TripleShape), 3);
    // Every rank from 1 to 7 has an open shape whose row gives back that rank.
    for (int r = 1; r <= 7; ++r)
        EXPECT_EQ(shape_rank(open_shape_of_rank(r)), r);
}

}  // namespace
