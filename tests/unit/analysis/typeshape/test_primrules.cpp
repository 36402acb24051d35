// The primitive rules that the walkers share: the operand requirements,
// the result types, and the shape re-walk's result shapes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/typeshape/primrules.h"
#include "shaperule_fixture.h"
#include "tables/static_tables.h"

using namespace kav;
using namespace kavtest;

namespace {

// The value also marks a RewalkCase without an expected shape number, whose result is then
// compared by its row.
constexpr int None = -99;  // no push expected

using ShapeFn = std::function<int()>;

// Shape columns hold functions so that a case table can mix predefined shape numbers, which this
// wraps, with rows that must be made after fresh_tables has run for the case.
ShapeFn num(int s)
{
    return [s] { return s; };
}
// The row is made at the call, not when the case table is built. lengths({5}) yields a row with
// the content 1 5 NoLength, rank first; lengths({}) yields a row of rank 0.
ShapeFn lengths(std::vector<double> l)
{
    return [l] { return lengths_row(l); };
}
// A symbolic shape handed out as the parameter specification does.
ShapeFn symbolic()
{
    return [] { return iNCX('P'); };
}

// ---- the right operand's rank class ---------------------------------------

TEST(RightRankClass, PushesTheClassShapeUnlessTheOperandFits)
{
    // A shape that fits the function's class leaves no push. One that does not, such as open rank,
    // a symbolic shape or none yet, is asked to become the shape of the class: iota of a vector is
    // asked for ScalarShape. The fresh rank-0 row for deal gets that same push, so having rank 0
    // does not by itself count as fitting.
    const struct {
        const char* what;
        Prim code;
        ShapeFn right;
        int pushed;  // in both walks
    } cases[] = {
        {"vector for monadic drop", Prim::MonadicDrop, lengths({4}), None},
        {"open vector for monadic drop", Prim::MonadicDrop, num(OpenVectorShape), None},
        {"matrix for monadic drop", Prim::MonadicDrop, num(OpenMatrixShape), OpenVectorShape},
        {"scalar for monadic drop", Prim::MonadicDrop, num(ScalarShape), None},
        {"matrix for grade", Prim::GradeUp, lengths({3, 4}), None},
        {"rank 3 for grade", Prim::GradeDown, num(OpenRank3Shape), OpenVectorShape},
        {"no shape yet for grade", Prim::GradeUp, num(NoShape), OpenVectorShape},
        {"symbolic for monadic take", Prim::MonadicTake, symbolic(), OpenVectorShape},
        {"open rank for the function text", Prim::FunctionText, num(GeneralShape), OpenVectorShape},
        {"scalar count for iota", Prim::Iota, num(ScalarShape), None},
        {"one-element count for iota", Prim::Iota, num(OneElementShape), None},
        {"vector count for iota", Prim::Iota, num(OpenVectorShape), ScalarShape},
        {"fresh rank-0 row for deal", Prim::Deal, lengths({}), ScalarShape},
        {"matrix for inverse", Prim::MatrixInverse, num(OpenMatrixShape), None},
        {"vector for divide", Prim::MatrixDivide, lengths({5}), None},
        {"open rank for inverse", Prim::MatrixInverse, num(GeneralShape), OpenMatrixShape},
        {"no shape yet for divide", Prim::MatrixDivide, num(NoShape), OpenMatrixShape},
        {"class A: any shape", Prim::Plus, num(OpenRank3Shape), None},
    };
    for (ShapeWalker walker : {ShapeWalker::Treewalk, ShapeWalker::Shapewalk})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // The tables are reset before a node or shape row is made, as numbers taken earlier
            // would refer to the tables of the previous case.
            fresh_tables();
            const int right = operand(c.right());
            // -1 stands for a missing left operand. right_rank_class gets no node as argument; it
            // works on the application that this call puts into the walk's context.
            apply_in_context(c.code, -1, right);
            // While the scope lives, requirement pushes go to rec, which notes node and shape. The
            // scope is declared after rec and so ends before it.
            RecordingPushes rec;
            RequirementPushScope scope(rec);
            right_rank_class(walker);
            if (c.pushed == None) {
                EXPECT_TRUE(rec.pushes.empty());
            } else {
                // Comparing the whole list also rules out a second push. The context's right shape
                // has to follow the requirement as well.
                EXPECT_EQ(rec.pushes, (std::vector<RecordedPush>{{'S', right, c.pushed, -1}}));
                EXPECT_EQ(Tw.TwRightShape, c.pushed);
            }
        }
}

TEST(RightRankClass, RankAboveTwoForTheMatrixFunctions)
{
    // The statement walk refuses it at once; the re-walk asks for a matrix,
    // which the push refuses here.
    for (ShapeWalker walker : {ShapeWalker::Treewalk, ShapeWalker::Shapewalk}) {
        fresh_tables();
        const int right = operand(lengths_row({2, 3, 4}));
        apply_in_context(Prim::MatrixInverse, -1, right);
        RecordingPushes rec;
        // An answer of 0 makes the push report that the operand cannot take the shape.
        rec.answer = 0;
        RequirementPushScope scope(rec);
        // run_captured returns status 99 when the code under test stops the compilation and -1
        // when it returns normally, together with the text printed until then.
        auto [status, out] = run_captured([&] { right_rank_class(walker); });
        EXPECT_EQ(status, 99);
        if (walker == ShapeWalker::Treewalk) {
            EXPECT_EQ(out, framed("DOMINO REQUIRE AUGUMENT RANK <=2."));
            EXPECT_TRUE(rec.pushes.empty());
        } else {
            EXPECT_EQ(out, framed(ErrorMessages(46)));
            // The request is recorded although it was refused, which tells this stop from the
            // statement walk's, where nothing was asked.
            EXPECT_EQ(rec.pushes, (std::vector<RecordedPush>{{'S', right, OpenMatrixShape, -1}}));
        }
    }
}

// Iota asks for a scalar where the operand is PairShape. The recorder just returns 0, so the stop
// and its message have to come from the rule that made the push.
TEST(RightRankClass, AFailedPushIsShapeIncompatible)
{
    fresh_tables();
    const int right = operand(PairShape);
    apply_in_context(Prim::Iota, -1, right);
    RecordingPushes rec;
    rec.answer = 0;
    RequirementPushScope scope(rec);
    auto [status, out] = run_captured([] { right_rank_class(ShapeWalker::Shapewalk); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed(ErrorMessages(46)));
}

// ---- the left operand's requirement -----------------------------------------

// The index list of `parts` parts, a ';' chain of scalar operands.
int index_list(int parts)
{
    // The chain grows to the left from its last part. One part is a bare scalar without a
    // separator, and n parts hold n - 1 separators: for 3 the loop runs twice.
    int list = operand(ScalarShape);
    for (int i = 1; i < parts; ++i)
        list = apply_node(code(Prim::IndexSep), operand(ScalarShape), list, OpenVectorShape);
    return list;
}

// The member right builds a whole node and not just a shape, because the index cases need a ';'
// chain there.
struct LeftCase {
    const char* what;
    int code;
    ShapeFn left;
    std::function<int()> right;  // the right operand node
    int pushed;
};

int right_of(ShapeFn s)
{
    return operand(s());
}

// Runs the cases in one walk; none of them may stop. A case expects either no push at all or a
// single push on the left operand, with the context's left shape brought into line.
void run_left_cases(const std::vector<LeftCase>& cases, ShapeWalker walker)
{
    for (const LeftCase& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        const int left = operand(c.left());
        const int right = c.right();
        apply_in_context(c.code, left, right);
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        auto [status, out] = run_captured([&] { left_operand_requirement(walker); });
        EXPECT_EQ(status, -1) << out;
        if (c.pushed == None) {
            EXPECT_TRUE(rec.pushes.empty());
        } else {
            EXPECT_EQ(rec.pushes, (std::vector<RecordedPush>{{'S', left, c.pushed, -1}}));
            EXPECT_EQ(Tw.TwLeftShape, c.pushed);
        }
    }
}

TEST(LeftOperandRequirement, ByTheLetterInBothWalks)
{
    auto vector5 = [] { return right_of(lengths({5})); };
    auto matrix = [] { return right_of(lengths({3, 4})); };
    // U depends on the array's rank. Two counts for a 5-vector are asked to become one element,
    // while two counts for a matrix pass. Open, empty or missing count shapes for a vector are
    // left alone, though symbolic counts are not.
    const std::vector<LeftCase> cases = {
        {"B: none", code(Prim::Plus), num(OpenRank3Shape), matrix, None},
        {"C: none", code(Prim::Decode), num(OpenMatrixShape), vector5, None},
        {"A: none", code(Prim::Member), num(OpenRank3Shape), vector5, None},
        {"scalar left: none", code(Prim::Compress), num(ScalarShape), vector5, None},
        {"J vector", code(Prim::Compress), lengths({5}), vector5, None},
        {"J matrix", code(Prim::ExpandAxis1), num(OpenMatrixShape), matrix, OpenVectorShape},
        {"V open rank", code(Prim::Reshape), num(GeneralShape), vector5, OpenVectorShape},
        {"V symbolic", code(Prim::Reshape), symbolic(), vector5, OpenVectorShape},
        {"V no shape yet", code(Prim::IndexOf), num(NoShape), vector5, OpenVectorShape},
        {"S vector", code(Prim::Deal), num(OpenVectorShape), [] { return right_of(num(ScalarShape)); },
         ScalarShape},
        {"R same as a matrix value", code(Prim::Assign), num(OpenVectorShape), [] { return right_of(num(OpenMatrixShape)); },
         OpenMatrixShape},
        {"R scalar value: none", code(Prim::Assign), num(OpenVectorShape), [] { return right_of(num(ScalarShape)); },
         None},
        {"M rank 3", code(Prim::MatrixDivide), num(OpenRank3Shape), matrix, OpenMatrixShape},
        {"M open rank", code(Prim::MatrixDivide), num(GeneralShape), matrix, OpenMatrixShape},
        {"M vector", code(Prim::MatrixDivide), lengths({3}), matrix, None},
        {"U on a vector: two counts", code(Prim::Take), num(PairShape), vector5, OneElementShape},
        {"U on a vector: a fresh length-5 row", code(Prim::Drop), lengths({5}), vector5, OneElementShape},
        {"U on a vector: symbolic counts", code(Prim::Take), symbolic(), vector5, OneElementShape},
        {"U on a vector: open counts", code(Prim::Take), num(OpenVectorShape), vector5, None},
        {"U on a vector: counts without shape", code(Prim::Take), num(NoShape), vector5, None},
        {"U on a vector: empty counts", code(Prim::Drop), num(EmptyVectorShape), vector5, None},
        {"U on a matrix: two counts", code(Prim::Take), num(PairShape), matrix, None},
        {"U on a matrix: a matrix of counts", code(Prim::Take), num(OpenMatrixShape), matrix, OpenVectorShape},
        {"U on open rank: counts without shape", code(Prim::DyadicTranspose), num(NoShape),
         [] { return right_of(num(GeneralShape)); }, OpenVectorShape},
        {"I: two parts for a matrix", code(Prim::Index), lengths({3, 4}), [] { return index_list(2); }, None},
        {"I: two parts for open rank", code(Prim::Index), num(GeneralShape), [] { return index_list(2); },
         OpenMatrixShape},
        {"I: one part, no shape yet", code(Prim::Index), num(NoShape), [] { return index_list(1); },
         OpenVectorShape},
        {"I: three parts, symbolic", code(Prim::Index), symbolic(), [] { return index_list(3); }, OpenRank3Shape},
    };
    // The expected pushes hold for both walks. Rotation, where the walks use different checks, has
    // a test of its own.
    for (ShapeWalker walker : {ShapeWalker::Treewalk, ShapeWalker::Shapewalk})
        run_left_cases(cases, walker);
}

// The amounts need one axis fewer than the array: a matrix of amounts for rank 3, a scalar for a
// vector, rank 4 for rank 5. A single amount also passes for rank 3. Nothing is asked while the
// array's own rank is unknown, as there is then no rank to subtract from. The open shapes are
// numbered in order of rank, so OpenRank4Shape + 1 is the open shape of rank 5.
TEST(LeftOperandRequirement, RotationAmountsInTheRewalk)
{
    auto right = [](ShapeFn s) { return [s] { return right_of(s); }; };
    run_left_cases(
        {
            {"vector amounts for a matrix", code(Prim::Rotate), lengths({3}), right(lengths({3, 4})), None},
            {"one amount for rank 3", code(Prim::RotateFirst), num(OneElementShape), right(num(OpenRank3Shape)),
             None},
            {"two amounts for rank 3", code(Prim::RotateAxis1), num(PairShape), right(num(OpenRank3Shape)),
             OpenMatrixShape},
            {"a matrix of amounts for a vector", code(Prim::Rotate), num(OpenMatrixShape), right(lengths({5})),
             ScalarShape},
            {"amounts of open rank for rank 5", code(Prim::Rotate), num(GeneralShape),
             right(num(OpenRank4Shape + 1)), OpenRank4Shape},
            {"an array of open rank", code(Prim::Rotate), num(PairShape), right(num(GeneralShape)), None},
            {"an array without shape", code(Prim::Rotate), num(PairShape), right(num(NoShape)), None},
        },
        ShapeWalker::Shapewalk);
}

TEST(LeftOperandRequirement, IndexListOfMoreThanThreeParts)
{
    // An open or symbolic array takes a fresh open row of that rank; only
    // the statement walk also hands it back as the rule's answer.
    for (ShapeWalker walker : {ShapeWalker::Treewalk, ShapeWalker::Shapewalk}) {
        fresh_tables();
        const int left = operand(GeneralShape);
        apply_in_context(Prim::Index, left, index_list(5));
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        left_operand_requirement(walker);
        // Five parts are not handled through a push: the new shape is written straight into the
        // node.
        EXPECT_TRUE(rec.pushes.empty());
        const int s = NodeShape[left];
        // A number above OpenRank7Shape shows that a new row was made, even though rank 5 has an
        // open shape number of its own.
        EXPECT_GT(s, OpenRank7Shape);
        EXPECT_EQ(row_of(s), (std::vector<double>{5, OpenLength, OpenLength}));
        EXPECT_EQ(Tw.TwLeftShape, s);
        EXPECT_EQ(Tw.RuleShapeResult, walker == ShapeWalker::Treewalk ? std::vector<int>{s} : std::vector<int>{});
    }
}

TEST(LeftOperandRequirement, IndexPartsCountOnlyTheSeparatorPrimitive)
{
    // A call of function 2 holds OpCode 2 too; it is one index, not a ';'.
    fresh_tables();
    const int left = operand(GeneralShape);
    const int call = apply_node(code(Prim::IndexSep), operand(ScalarShape), operand(ScalarShape), ScalarShape);
    // The node is built as a ';' and then its entry is turned into a defined call, so the code
    // stays while the class changes. Counting by code alone would find two parts and ask for
    // OpenMatrixShape; the rule must see one part and ask for a vector.
    OpClass[NodeLink[call]] = OpClassCode::Defined;
    apply_in_context(Prim::Index, left, call);
    RecordingPushes rec;
    RequirementPushScope scope(rec);
    left_operand_requirement(ShapeWalker::Shapewalk);
    EXPECT_EQ(rec.pushes, (std::vector<RecordedPush>{{'S', left, OpenVectorShape, -1}}));
}

TEST(LeftOperandRequirement, Stops)
{
    // With answer 1 the pushes succeed, so those stops come from the rule itself: two parts for a
    // vector of 5, eight parts for an array, two amounts for a scalar. With answer 0 the rule
    // reacts to a refusal, and the message depends on the letter, 46 for J and 48 for U.
    const struct {
        const char* what;
        ShapeWalker walker;
        int code;
        ShapeFn left;
        std::function<int()> right;
        int answer;  // of the pushes
        std::string out;
    } cases[] = {
        {"J push refused", ShapeWalker::Shapewalk, code(Prim::Compress), num(OpenMatrixShape),
         [] { return right_of(num(OpenVectorShape)); }, 0, framed(ErrorMessages(46))},
        {"U push refused", ShapeWalker::Treewalk, code(Prim::Take), num(PairShape),
         [] { return right_of(num(OpenVectorShape)); }, 0, framed(ErrorMessages(48))},
        {"I: parts against a known rank", ShapeWalker::Shapewalk, code(Prim::Index), lengths({5}),
         [] { return index_list(2); }, 1, framed(ErrorMessages(49))},
        {"I: more than seven parts", ShapeWalker::Treewalk, code(Prim::Index), num(GeneralShape),
         [] { return index_list(8); }, 1, framed("COMPILER RESTRICTS RANK OF DATA TO <=7. RK=8")},
        {"W: a scalar rotated by two amounts", ShapeWalker::Shapewalk, code(Prim::Rotate), num(PairShape),
         [] { return right_of(num(ScalarShape)); }, 1, framed("RANK ERROR IN ROTATE.")},
        {"W: the push refused", ShapeWalker::Shapewalk, code(Prim::Rotate), num(PairShape),
         [] { return right_of(num(OpenRank3Shape)); }, 0, framed("RANK ERROR IN ROTATE.")},
        {"W in the statement walk: its rotate check", ShapeWalker::Treewalk, code(Prim::Rotate),
         num(PairShape), [] { return right_of(lengths({5})); }, 1, framed("RANK ERROR IN ROTATE")},
        {"a monadic letter used dyadically", ShapeWalker::Shapewalk, code(Prim::Reverse), num(OpenVectorShape),
         [] { return right_of(num(OpenVectorShape)); }, 1, framed("COMPILER ERROR IN SHAPE HANDLING.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        const int left = operand(c.left());
        apply_in_context(c.code, left, c.right());
        RecordingPushes rec;
        rec.answer = c.answer;
        RequirementPushScope scope(rec);
        auto [status, out] = run_captured([&] { left_operand_requirement(c.walker); });
        EXPECT_EQ(status, 99);
        // The text is compared exactly, and the two walks differ in it: the statement walk's
        // rotate check prints its message without the final full stop.
        EXPECT_EQ(out, c.out);
    }
}

TEST(LeftOperandRequirement, FormatPrintsItsNotice)
{
    fresh_tables();
    apply_in_context(Prim::DyadicFormat, operand(PairShape), operand(OpenMatrixShape));
    RecordingPushes rec;
    RequirementPushScope scope(rec);
    auto [status, out] = run_captured([] { left_operand_requirement(ShapeWalker::Shapewalk); });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out, "LEFT SHAPE CHECK OF +. NOT YET IMPLEMENTED\n");
    EXPECT_TRUE(rec.pushes.empty());
}

// ---- the F family's check ---------------------------------------------------

TEST(LeftVectorCheck, TheLeftOperandIsAScalarOrAVector)
{
    // The check leaves the left operand's rank in ShapeWork, with OpenLength when it is not known.
    // Ranks 0 and 1 pass; rank 2, open rank and a missing shape lead to a push for
    // OpenVectorShape.
    const struct {
        const char* what;
        ShapeFn left;
        double rank;
        bool pushed;
    } cases[] = {
        {"scalar", num(ScalarShape), 0, false},
        {"fresh vector", lengths({2}), 1, false},
        {"matrix", num(OpenMatrixShape), 2, true},
        {"open rank", num(GeneralShape), OpenLength, true},
        {"no shape yet", num(NoShape), OpenLength, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        const int left = operand(c.left());
        apply_in_context(Prim::Reshape, left, operand(OpenVectorShape));
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        left_vector_check();
        // ShapeWork keeps the rank found before the push: for the matrix it is 2, although the
        // operand is a vector afterwards.
        EXPECT_EQ(Tw.ShapeWork, std::vector<double>{c.rank});
        if (c.pushed)
            EXPECT_EQ(rec.pushes, (std::vector<RecordedPush>{{'S', left, OpenVectorShape, -1}}));
        else
            EXPECT_TRUE(rec.pushes.empty());
        EXPECT_EQ(Tw.TwLeftShape, NodeShape[left]);
    }
    fresh_tables();
    apply_in_context(Prim::Take, operand(OpenMatrixShape), operand(OpenVectorShape));
    RecordingPushes rec;
    // A refusal here gives message 47, not the 46 or 48 that the rule by letter prints for J and
    // U.
    rec.answer = 0;
    RequirementPushScope scope(rec);
    auto [status, out] = run_captured([] { left_vector_check(); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed(ErrorMessages(47)));
}

// ---- result types -------------------------------------------------------------

TEST(PowerResultType, IntegerForAKnownNonNegativeIntegralExponent)
{
    // The result is integer when the exponent is a known constant of integer or boolean type with
    // no negative element and the base is not real. A boolean base still gives integer. The type
    // of the constant counts and not just its value: 2.0 held as real gives real.
    const struct {
        const char* what;
        // A progression is given by first value, step and count: 3, -1, 5 stands for 3 2 1 0 -1,
        // whose last element is negative and makes the result real.
        std::function<int()> exponent;  // a constant row, -1 none
        int left_type;
        int type;
    } cases[] = {
        {"2", [] { return num_const({2}); }, TypeInt, TypeInt},
        {"boolean 1", [] { return TrueConst; }, TypeBool, TypeInt},
        {"2 on a real base", [] { return num_const({2}); }, TypeReal, TypeReal},
        {"-1", [] { return num_const({-1}); }, TypeInt, TypeReal},
        {"0.5", [] { return num_const({0.5}, TypeReal); }, TypeInt, TypeReal},
        {"2.0 held as real", [] { return num_const({2}, TypeReal); }, TypeInt, TypeReal},
        {"1 2 3", [] { return num_const({1, 2, 3}); }, TypeInt, TypeInt},
        {"1 -2", [] { return num_const({1, -2}); }, TypeBool, TypeReal},
        {"0 1 2 3 4 as a progression", [] { return progression_const(0, 1, 5); }, TypeInt, TypeInt},
        {"3 2 1 0 -1 as a progression", [] { return progression_const(3, -1, 5); }, TypeInt, TypeReal},
        {"no known value", [] { return -1; }, TypeInt, TypeReal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        const int k = c.exponent();
        // Without a constant the operand is a plain node with no known value, as a variable
        // exponent would be.
        const int node = k >= 0 ? const_node(k) : operand(ScalarShape);
        EXPECT_EQ(power_result_type(node, c.left_type), c.type);
    }
}

TEST(PrimitiveResultType, TheStatementWalksTypeOfAnApplication)
{
    // For an inner product the right function's result type feeds the left one. Equal on reals
    // gives booleans; plus then makes integers of them, while times keeps them boolean. These
    // codes are built once and used after each fresh_tables, so they must not depend on the tables
    // it resets.
    const int inner_plus_equal = inner_product_code(code(Prim::Plus), code(Prim::Equal));
    const int inner_times_equal = inner_product_code(code(Prim::Times), code(Prim::Equal));
    const int inner_and_equal = inner_product_code(code(Prim::And), code(Prim::Equal));
    const int inner_plus_times = inner_product_code(code(Prim::Plus), code(Prim::Times));
    const int inner_less_plus = inner_product_code(code(Prim::Less), code(Prim::Plus));
    const int plus_reduce = derived_code(OperatorKind::ReduceLast, code(Prim::Plus));
    const int plus_reduce_first = derived_code(OperatorKind::ReduceFirst, code(Prim::Plus));
    const int times_reduce = derived_code(OperatorKind::ReduceLast, code(Prim::Times));
    const int max_scan = derived_code(OperatorKind::ScanLast, code(Prim::Maximum));
    const int plus_scan = derived_code(OperatorKind::ScanFirst, code(Prim::Plus));
    const int outer_plus = outer_product_code(code(Prim::Plus));
    const int outer_times = outer_product_code(code(Prim::Times));
    const struct {
        const char* what;
        int code;
        int right_type;
        int left_type;  // -1: monadic
        // The shape matters for plus over booleans: reducing an open vector gives integer,
        // reducing EmptyVectorShape stays boolean along either axis, and a scan of the empty
        // vector is integer all the same.
        int right_shape;
        int type;
    } cases[] = {
        {"plus of booleans", code(Prim::Plus), TypeBool, TypeBool, ScalarShape, TypeInt},
        {"plus of integer and real", code(Prim::Plus), TypeInt, TypeReal, ScalarShape, TypeReal},
        {"times of booleans", code(Prim::Times), TypeBool, TypeBool, ScalarShape, TypeBool},
        {"residue of booleans", code(Prim::Residue), TypeBool, TypeBool, ScalarShape, TypeBool},
        {"minus of booleans", code(Prim::Minus), TypeBool, TypeBool, ScalarShape, TypeInt},
        {"binomial of integers", code(Prim::Binomial), TypeInt, TypeInt, ScalarShape, TypeReal},
        {"and of booleans", code(Prim::And), TypeBool, TypeBool, ScalarShape, TypeBool},
        {"less of reals", code(Prim::Less), TypeReal, TypeReal, ScalarShape, TypeBool},
        {"equal of characters", code(Prim::Equal), TypeChar, TypeChar, ScalarShape, TypeBool},
        {"negation of a boolean", code(Prim::Negate), TypeBool, -1, ScalarShape, TypeInt},
        {"negation of a real", code(Prim::Negate), TypeReal, -1, ScalarShape, TypeReal},
        {"identity of a boolean", code(Prim::Identity), TypeBool, -1, ScalarShape, TypeBool},
        {"floor of a real", code(Prim::Floor), TypeReal, -1, ScalarShape, TypeInt},
        {"reciprocal of an integer", code(Prim::Reciprocal), TypeInt, -1, ScalarShape, TypeReal},
        {"iota", code(Prim::Iota), TypeInt, -1, ScalarShape, TypeInt},
        {"format", code(Prim::Format), TypeReal, -1, OpenVectorShape, TypeChar},
        {"function text", code(Prim::FunctionText), TypeChar, -1, OpenVectorShape, TypeChar},
        {"monadic drop", code(Prim::MonadicDrop), TypeChar, -1, OpenVectorShape, TypeReal},
        {"indexing takes the array's type", code(Prim::Index), TypeInt, TypeChar, OpenVectorShape, TypeChar},
        {"membership", code(Prim::Member), TypeReal, TypeReal, OpenVectorShape, TypeBool},
        {"reshape of reals", code(Prim::Reshape), TypeReal, TypeInt, OpenVectorShape, TypeReal},
        {"power by a variable", code(Prim::Power), TypeInt, TypeInt, ScalarShape, TypeReal},
        {"plus reduction of booleans", plus_reduce, TypeBool, -1, OpenVectorShape, TypeInt},
        {"plus reduction of the empty boolean vector", plus_reduce, TypeBool, -1, EmptyVectorShape, TypeBool},
        {"first-axis plus reduction, empty", plus_reduce_first, TypeBool, -1, EmptyVectorShape, TypeBool},
        {"plus scan of the empty boolean vector", plus_scan, TypeBool, -1, EmptyVectorShape, TypeInt},
        {"times reduction of booleans", times_reduce, TypeBool, -1, OpenVectorShape, TypeBool},
        {"max scan of booleans", max_scan, TypeBool, -1, OpenVectorShape, TypeBool},
        {"plus reduction of reals", plus_reduce, TypeReal, -1, OpenVectorShape, TypeReal},
        {"outer plus of booleans", outer_plus, TypeBool, TypeBool, OpenVectorShape, TypeInt},
        {"outer times of booleans", outer_times, TypeBool, TypeBool, OpenVectorShape, TypeBool},
        {"inner plus-equal", inner_plus_equal, TypeReal, TypeReal, OpenMatrixShape, TypeInt},
        {"inner times-equal", inner_times_equal, TypeReal, TypeReal, OpenMatrixShape, TypeBool},
        {"inner and-equal", inner_and_equal, TypeInt, TypeInt, OpenMatrixShape, TypeBool},
        {"inner less-plus", inner_less_plus, TypeInt, TypeInt, OpenMatrixShape, TypeBool},
        {"inner plus-times of booleans", inner_plus_times, TypeBool, TypeBool, OpenMatrixShape, TypeInt},
        {"inner plus-times of reals", inner_plus_times, TypeReal, TypeInt, OpenMatrixShape, TypeReal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        const int right = operand(c.right_shape, c.right_type);
        // A left type of -1 also means a left node of -1, so a monadic case passes no operand on
        // that side.
        const int left = c.left_type >= 0 ? operand(ScalarShape, c.left_type) : -1;
        EXPECT_EQ(primitive_result_type(c.code, c.right_type, c.left_type, left, right, c.right_shape), c.type);
    }
}

TEST(PrimitiveResultType, ScalarFunctionJoinStops)
{
    fresh_tables();
    const int right = operand(ScalarShape);
    // Plus with left type -1 is a dyadic scalar function with one type missing, which the join
    // answers with message 5. Further down, a character operand under times gets message 32.
    auto [status, out] =
        run_captured([&] { primitive_result_type(code(Prim::Plus), TypeInt, -1, -1, right, ScalarShape); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed(ErrorMessages(5)));
    const int left = operand(ScalarShape, TypeChar);
    std::tie(status, out) =
        run_captured([&] { primitive_result_type(code(Prim::Times), TypeInt, TypeChar, left, right, ScalarShape); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed(ErrorMessages(32)));
}

// ---- the shape re-walk's result shapes -----------------------------------------

std::string climb_name(Climb c)
{
    // Turns the outcome into text so that a failed comparison prints a name. The switch has no
    // default, so a compiler can warn when Climb gains a value; the final return serves values
    // outside the enumeration.
    switch (c) {
    case Climb::Ends: return "ends";
    case Climb::GoesOn: return "goes on";
    case Climb::EndsRewalk: return "ends the re-walk";
    }
    return "?";
}

// One application P built by `build` (its node), with the shape it held
// before set by `old`; the re-walk's outcome and the content of P's shape
// after it (row_of), or its number where `number` is set.
struct RewalkCase {
    const char* what;
    std::function<int()> build;
    // As a rule the old shape decides the climb: the re-walk goes on when the new shape differs
    // from it and ends when the two are equal by content.
    ShapeFn old;
    Climb climb;
    std::vector<double> row;
    int number = None;
    std::string out = "";
};

int app(Prim p, int left, int right) { return apply_node(code(p), left, right); }
// Takes a code directly, for derived functions such as a scan, which have no Prim.
int app(int c, int left, int right) { return apply_node(c, left, right); }
int op(ShapeFn s) { return operand(s()); }
// The node has a known value, which lets iota and take compute a length from it; a node made by op
// has just a shape.
int count(double v) { return const_node(num_const({v})); }

void run_rewalk_cases(const std::vector<RewalkCase>& cases)
{
    for (const RewalkCase& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        const int P = c.build();
        // The old shape goes in after the node is built, replacing the one apply_node gave it,
        // since it is what the re-walk compares with.
        NodeShape[P] = c.old();
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        Climb climb = Climb::Ends;
        // The false says that the climb did not come up from the left operand, so the right
        // operand's class is checked too.
        auto [status, out] = run_captured([&] { climb = rewalk_primitive(P, false); });
        ASSERT_EQ(status, -1) << out;
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(climb_name(climb), climb_name(c.climb));
        if (c.number != None)
            EXPECT_EQ(NodeShape[P], c.number);
        else
            EXPECT_EQ(row_of(NodeShape[P]), c.row);
        EXPECT_EQ(Tw.TwResultNode, P);
    }
}

// The content of a vector of 5: rank, first length, then NoLength as there is no further axis.
const std::vector<double> Vector5{1, 5, NoLength};

TEST(ShapeRewalkRule, LikeTheRightOperand)
{
    // With a scalar on the right the shape comes from the left: a 5-vector times a scalar gives 1
    // 5 NoLength. An open vector on the right likewise takes the known length of the left operand.
    // If the left operand has no shape yet, the old shape stays and the climb ends, although the
    // right operand is a matrix.
    run_rewalk_cases({
        {"vector right, unchanged", [] { return app(Prim::Plus, op(num(ScalarShape)), op(num(OpenMatrixShape))); },
         num(OpenMatrixShape), Climb::Ends, {}, OpenMatrixShape},
        {"vector right, unchanged by content",
         [] { return app(Prim::Plus, op(num(ScalarShape)), op(lengths({5}))); }, lengths({5}), Climb::Ends, Vector5},
        {"vector right, changed", [] { return app(Prim::Minus, op(num(ScalarShape)), op(lengths({5}))); },
         num(OpenVectorShape), Climb::GoesOn, Vector5},
        {"scalar right, vector left", [] { return app(Prim::Times, op(lengths({5})), op(num(ScalarShape))); },
         num(ScalarShape), Climb::GoesOn, Vector5},
        {"scalar left, one-element right",
         [] { return app(Prim::Times, op(num(ScalarShape)), op(num(OneElementShape))); }, num(ScalarShape),
         Climb::GoesOn, {}, OneElementShape},
        {"monadic on a scalar", [] { return app(Prim::Negate, -1, op(num(ScalarShape))); }, num(OpenVectorShape),
         Climb::GoesOn, {}, ScalarShape},
        {"a rotation keeps the array's shape", [] { return app(Prim::Rotate, op(num(ScalarShape)), op(num(ScalarShape))); },
         num(OpenVectorShape), Climb::GoesOn, {}, ScalarShape},
        {"the left operand's known length adjusts the result",
         [] { return app(Prim::Plus, op(lengths({5})), op(num(OpenVectorShape))); }, num(GeneralShape),
         Climb::GoesOn, Vector5},
        {"a scan of a scalar", [] { return app(derived_code(OperatorKind::ScanLast, code(Prim::Plus)), -1,
                                                op(num(ScalarShape))); },
         num(OpenVectorShape), Climb::GoesOn, {}, ScalarShape},
        {"monadic drop and take give scalars",
         [] { return app(Prim::MonadicTake, -1, op(num(OpenVectorShape))); }, num(OpenVectorShape), Climb::GoesOn,
         {}, ScalarShape},
        {"a scalar stays", [] { return app(Prim::MonadicDrop, -1, op(num(OpenVectorShape))); }, num(ScalarShape),
         Climb::Ends, {}, ScalarShape},
        {"a known constant keeps its shape",
         [] {
             // The operands would give OpenMatrixShape, but a node with a known value keeps its
             // ScalarShape; the climb goes on all the same.
             const int p = app(Prim::Plus, op(num(ScalarShape)), op(num(OpenMatrixShape)));
             NodeValue[p] = TrueConst;
             return p;
         },
         num(ScalarShape), Climb::GoesOn, {}, ScalarShape},
        {"a left operand without shape", [] { return app(Prim::Plus, op(num(NoShape)), op(num(OpenMatrixShape))); },
         num(ScalarShape), Climb::Ends, {}, ScalarShape},
    });
}

TEST(ShapeRewalkRule, VectorResults)
{
    const std::vector<double> vector6{1, 6, NoLength};
    // Iota takes its length from a known count: 5 gives a row, 2 and 0 the predefined PairShape
    // and EmptyVectorShape. A variable, -1 or 2.5 leaves the length open. A grade counts rows, so
    // a 5 by 2 matrix gives a vector of 5. The shape function gives a vector as long as the rank,
    // so rank 5 also gives a vector of 5 and open rank an open vector.
    run_rewalk_cases({
        {"iota of 5", [] { return app(Prim::Iota, -1, count(5)); }, num(OpenVectorShape), Climb::GoesOn, Vector5},
        {"iota of 5, already a 5-vector", [] { return app(Prim::Iota, -1, count(5)); }, lengths({5}), Climb::Ends,
         Vector5},
        {"iota of 2", [] { return app(Prim::Iota, -1, count(2)); }, num(OpenVectorShape), Climb::GoesOn, {},
         PairShape},
        {"iota of 0", [] { return app(Prim::Iota, -1, count(0)); }, num(OpenVectorShape), Climb::GoesOn, {},
         EmptyVectorShape},
        {"iota of a variable", [] { return app(Prim::Iota, -1, op(num(ScalarShape))); }, num(PairShape),
         Climb::GoesOn, {}, OpenVectorShape},
        {"iota of -1", [] { return app(Prim::Iota, -1, count(-1)); }, num(PairShape), Climb::GoesOn, {},
         OpenVectorShape},
        {"iota of 2.5", [] { return app(Prim::Iota, -1, count(2.5)); }, num(OpenVectorShape), Climb::Ends, {},
         OpenVectorShape},
        {"deal counts its left operand", [] { return app(Prim::Deal, count(3), count(10)); }, num(OpenVectorShape),
         Climb::GoesOn, {}, TripleShape},
        {"grade of a one-row matrix", [] { return app(Prim::GradeUp, -1, op(lengths({1, 4}))); },
         num(OpenVectorShape), Climb::GoesOn, {}, OneElementShape},
        {"grade of a five-row matrix", [] { return app(Prim::GradeDown, -1, op(lengths({5, 2}))); },
         num(OpenVectorShape), Climb::GoesOn, Vector5},
        {"grade of a five-row matrix, already a 5-vector",
         [] { return app(Prim::GradeDown, -1, op(lengths({5, 2}))); }, lengths({5}), Climb::Ends, Vector5},
        {"grade of a vector of 6", [] { return app(Prim::GradeUp, -1, op(lengths({6}))); }, num(OpenVectorShape),
         Climb::GoesOn, vector6},
        {"grade of an open vector", [] { return app(Prim::GradeUp, -1, op(num(OpenVectorShape))); },
         num(OpenVectorShape), Climb::Ends, {}, OpenVectorShape},
        {"shape of a matrix", [] { return app(Prim::Shape, -1, op(num(OpenMatrixShape))); },
         num(OpenVectorShape), Climb::GoesOn, {}, PairShape},
        {"shape of a known matrix", [] { return app(Prim::Shape, -1, op(lengths({2, 3}))); }, num(PairShape),
         Climb::Ends, {}, PairShape},
        {"shape of a vector", [] { return app(Prim::Shape, -1, op(lengths({9}))); }, num(PairShape),
         Climb::GoesOn, {}, OneElementShape},
        {"shape of open rank", [] { return app(Prim::Shape, -1, op(num(GeneralShape))); }, num(PairShape),
         Climb::GoesOn, {}, OpenVectorShape},
        {"shape of rank 5", [] { return app(Prim::Shape, -1, op(num(OpenRank4Shape + 1))); }, num(PairShape),
         Climb::GoesOn, Vector5},
        {"format of a matrix", [] { return app(Prim::Format, -1, op(lengths({3, 4}))); }, num(OpenVectorShape),
         Climb::GoesOn, {}, OpenMatrixShape},
        {"format of a scalar", [] { return app(Prim::Format, -1, op(num(ScalarShape))); }, num(OpenVectorShape),
         Climb::GoesOn, {}, OpenVectorShape},
        {"format of rank 3", [] { return app(Prim::Format, -1, op(num(OpenRank3Shape))); }, num(OpenVectorShape),
         Climb::GoesOn, {}, OpenRank3Shape},
        {"the function text", [] { return app(Prim::FunctionText, -1, op(num(OpenVectorShape))); },
         num(ScalarShape), Climb::GoesOn, {}, OpenMatrixShape, "GENERAL !. NOT IMPLEMENTED\n"},
        {"membership takes the left shape", [] { return app(Prim::Member, op(lengths({5})), op(num(OpenMatrixShape))); },
         num(OpenVectorShape), Climb::GoesOn, Vector5},
    });
}

TEST(ShapeRewalkRule, ShapeOfASymbolicShape)
{
    // The length is the run-time rank of the parameter: a stand-in node,
    // made once per symbolic shape.
    fresh_tables();
    const int s = iNCX('P');
    const int P = app(Prim::Shape, -1, operand(s));
    NodeShape[P] = OpenVectorShape;
    EXPECT_EQ(climb_name(rewalk_primitive(P, false)), climb_name(Climb::GoesOn));
    // Symbolic shapes are negative numbers, hence the index -s into ParmShapeA.
    const int q = ParmShapeA[-s];
    ASSERT_GE(q, FirstProgramNode);
    EXPECT_EQ(NodeKind[q], NodeKindCode::Var);
    EXPECT_EQ(NodeLink[q], s);
    // The length field holds a reference to q instead of a number, as the value is not known
    // before run time.
    EXPECT_EQ(row_of(NodeShape[P]), (std::vector<double>{1, static_cast<double>(node_reference(q)), NoLength}));
    // Restoring the open shape makes the second re-walk work out the length again; it has to find
    // q in ParmShapeA and reuse it.
    NodeShape[P] = OpenVectorShape;
    rewalk_primitive(P, false);
    EXPECT_EQ(ParmShapeA[-s], q);
}

TEST(ShapeRewalkRule, Stops)
{
    // The recorder grants pushes here, so the stops come from the result rules. Format refuses
    // rank 4 and open rank, while rank 3 is accepted among the vector results above.
    const struct {
        const char* what;
        std::function<int()> build;
        // The catenation prints message 41 on a line of its own before the framed stop, so its
        // expected text has two parts.
        std::string out;
    } cases[] = {
        {"shape of a node without shape", [] { return app(Prim::Shape, -1, op(num(NoShape))); },
         framed(ErrorMessages(48))},
        {"format of rank 4", [] { return app(Prim::Format, -1, op(num(OpenRank4Shape))); },
         framed("GENERAL +. NOT IMPLEMENTED")},
        {"format of open rank", [] { return app(Prim::Format, -1, op(num(GeneralShape))); },
         framed("GENERAL +. NOT IMPLEMENTED")},
        {"a character count", [] { return app(Prim::Iota, -1, operand(ScalarShape, TypeChar)); },
         framed(ErrorMessages(32))},
        {"catenation of a matrix and a vector that do not conform",
         [] { return app(Prim::CatenateFirst, op(lengths({2, 3})), op(lengths({4}))); },
         ErrorMessages(41) + "\n" + framed("ERROR IN CATENATE DURING SHAPE ANALYSIS.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        const int P = c.build();
        NodeShape[P] = OpenVectorShape;
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        auto [status, out] = run_captured([&] { rewalk_primitive(P, false); });
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, c.out);
    }
}

TEST(ShapeRewalkRule, GradeOfAnArrayAboveRankTwo)
{
    // Reached only when the vector push leaves the operand as it was.
    fresh_tables();
    const int P = app(Prim::GradeUp, -1, op(num(OpenRank3Shape)));
    RecordingPushes rec;
    // The push is granted but not written to the node, so the grade rule still meets rank 3 and
    // has to stop with its own message.
    rec.apply = false;
    RequirementPushScope scope(rec);
    auto [status, out] = run_captured([&] { rewalk_primitive(P, false); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed("GRADE UP or DOWN takes only vector and matrix."));
}

TEST(ShapeRewalkRule, TheRightRankClassOnlyWhenTheClimbCameUpOnTheRight)
{
    // When the climb comes up from the left, the open vector on the right is left alone. The
    // result is TripleShape either way, since the length comes from the left constant 3.
    for (bool from_left : {false, true}) {
        fresh_tables();
        const int right = operand(OpenVectorShape);
        const int P = app(Prim::Deal, count(3), right);
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        rewalk_primitive(P, from_left);
        const std::vector<RecordedPush> pushed{{'S', right, ScalarShape, -1}};
        EXPECT_EQ(rec.pushes, from_left ? std::vector<RecordedPush>{} : pushed);
        EXPECT_EQ(NodeShape[P], TripleShape);
    }
}

TEST(ShapeRewalkRule, TheFFamilyChecksItsLeftOperandFirst)
{
    // Reshape by an open-rank left operand: the letter V makes it a vector;
    // the F check then finds a vector and pushes nothing more.
    fresh_tables();
    const int left = operand(GeneralShape);
    const int P = app(Prim::Reshape, left, operand(lengths_row({6})));
    RecordingPushes rec;
    RequirementPushScope scope(rec);
    rewalk_primitive(P, false);
    // One push is enough because the recorder writes the vector shape into the node by default;
    // the F check then reads rank 1, which is what ShapeWork shows.
    EXPECT_EQ(rec.pushes, (std::vector<RecordedPush>{{'S', left, OpenVectorShape, -1}}));
    EXPECT_EQ(Tw.ShapeWork, std::vector<double>{1});
}

TEST(ShapeRewalkRule, ReshapeAndTakeCompareTheirAnswers)
{
    const std::vector<double> two_by_three{2, 2, 3};
    // Reshaping to 2 3 gives the row 2 2 3: rank 2, then the lengths. In the unchanged case the
    // old shape is a separately made row of the same content, so the rule has to compare contents.
    auto reshape = [] {
        return app(Prim::Reshape, const_node(num_const({2, 3}, TypeInt, true)), op(lengths({6})));
    };
    run_rewalk_cases({
        {"reshape, changed", reshape, num(OpenMatrixShape), Climb::GoesOn, two_by_three},
        {"reshape, unchanged by content", reshape, lengths({2, 3}), Climb::Ends, two_by_three},
        {"take of 2 from a vector", [] { return app(Prim::Take, count(2), op(lengths({5}))); },
         num(OpenVectorShape), Climb::GoesOn, {}, PairShape},
        {"take of 2, unchanged", [] { return app(Prim::Take, count(2), op(lengths({5}))); }, num(PairShape),
         Climb::Ends, {}, PairShape},
    });
}

TEST(ShapeRewalkRule, IndexWithTheFirstIndexElided)
{
    // A[;J] of a 3 by 4 matrix: a vector of 3, also in the result variable.
    for (int pass : {0, 1}) {
        fresh_tables();
        PropagationPass = pass;
        // The elided first index keeps the axis of 3 and the scalar second index removes the axis
        // of 4, which leaves a vector of 3.
        const int list = apply_node(code(Prim::IndexSep), var_node(ElidedIndexVar), operand(ScalarShape),
                                    OpenVectorShape);
        const int P = app(Prim::Index, operand(lengths_row({3, 4})), list);
        NodeShape[P] = GeneralShape;
        const int result = new_var("T", TypeInt, OpenVectorShape);
        // The mark ties the application to its result variable, and the re-walk passes the new
        // shape on to that variable, from OpenVectorShape to TripleShape. For indexing this
        // happens in both passes.
        OpMark[NodeLink[P]] = result;
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        EXPECT_EQ(climb_name(rewalk_primitive(P, false)), climb_name(Climb::GoesOn));
        EXPECT_EQ(NodeShape[P], TripleShape);
        EXPECT_EQ(VarShape[result], TripleShape);
        EXPECT_EQ(OpMark[NodeLink[P]], result);
        // The pass is a global, so it goes back to 0 before another test reads it.
        PropagationPass = 0;
    }
}

TEST(ShapeRewalkRule, ResultVariablesInTheSecondPass)
{
    // Rule R: a scalar right operand needs no result variable; the
    // catenation withdraws it for a scalar or one element and passes a
    // larger shape on to it.  In the first pass the mark stays.
    const struct {
        const char* what;
        int pass;
        std::function<int()> build;
        bool withdrawn;
        int var_shape;  // of the result variable after the re-walk
    } cases[] = {
        {"rule R, scalar right, pass 1", 1,
         [] { return app(Prim::Plus, op(num(ScalarShape)), op(num(ScalarShape))); }, true, OpenMatrixShape},
        {"rule R, scalar right, pass 0", 0,
         [] { return app(Prim::Plus, op(num(ScalarShape)), op(num(ScalarShape))); }, false, OpenMatrixShape},
        {"one element catenated, pass 1", 1,
         [] { return app(Prim::Catenate, op(num(EmptyVectorShape)), op(num(ScalarShape))); }, true,
         OpenMatrixShape},
        {"a vector catenated, pass 1", 1,
         [] { return app(Prim::Catenate, op(lengths({2})), op(lengths({3}))); }, false, TripleShape + 1},
        {"a vector catenated, pass 0", 0,
         [] { return app(Prim::Catenate, op(lengths({2})), op(lengths({3}))); }, false, OpenMatrixShape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        PropagationPass = c.pass;
        const int P = c.build();
        // Starting from open rank makes the new shape differ in these cases, so the climb goes on
        // whichever pass runs.
        NodeShape[P] = GeneralShape;
        const int result = new_var("T", TypeInt, OpenMatrixShape);
        OpMark[NodeLink[P]] = result;
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        EXPECT_EQ(climb_name(rewalk_primitive(P, false)), climb_name(Climb::GoesOn));
        // -1 is the withdrawn mark. The empty vector joined to a scalar has 0 + 1 = 1 element and
        // needs no variable, in contrast to the 2 + 3 = 5 elements of the cases after it.
        EXPECT_EQ(OpMark[NodeLink[P]], c.withdrawn ? -1 : result);
        // TripleShape + 1 in the table is a flag and not an expected number: it sends the case to
        // the comparison by row, where 2 and 3 elements joined give a vector of 5. The other
        // expected value, OpenMatrixShape, must not be above TripleShape for this to work.
        if (c.var_shape > TripleShape)
            EXPECT_EQ(row_of(VarShape[result]), Vector5);
        else
            EXPECT_EQ(VarShape[result], c.var_shape);
        PropagationPass = 0;
    }
}

TEST(ShapeRewalkRule, CatenationIsRecomputedEvenWhenConstant)
{
    fresh_tables();
    const int P = app(Prim::Catenate, op(lengths({2})), op(lengths({3})));
    // Under plus, a known value makes the node keep its shape; under catenation the length must
    // still become 2 + 3 = 5.
    NodeValue[P] = TrueConst;
    NodeShape[P] = OpenVectorShape;
    RecordingPushes rec;
    RequirementPushScope scope(rec);
    EXPECT_EQ(climb_name(rewalk_primitive(P, false)), climb_name(Climb::GoesOn));
    EXPECT_EQ(row_of(NodeShape[P]), Vector5);
    // The second re-walk arrives at the same 5-vector and ends, so recomputing a constant does not
    // by itself keep the climb going.
    EXPECT_EQ(climb_name(rewalk_primitive(P, false)), climb_name(Climb::Ends));
}

TEST(ShapeRewalkRule, SameShapeByContent)
{
    fresh_tables();
    // a and b come from separate calls with equal lengths and must compare equal by content; c
    // differs in its last length alone.
    const int a = lengths_row({3, 4});
    const int b = lengths_row({3, 4});
    const int c = lengths_row({3, 5});
    const int s = iNCX('P');
    EXPECT_TRUE(same_shape(a, b));
    EXPECT_FALSE(same_shape(a, c));
    EXPECT_TRUE(same_shape(s, s));
    // A symbolic shape equals itself but not open rank, and a missing shape does not equal a
    // scalar, so neither may be taken for the other.
    EXPECT_FALSE(same_shape(s, GeneralShape));
    EXPECT_FALSE(same_shape(NoShape, ScalarShape));
    EXPECT_TRUE(same_shape(PairShape, lengths_row({2})));
}

}  // namespace
