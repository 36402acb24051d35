// The structural monadic primitives on constants: shape, ravel, iota, the
// primitives of cntright (grade, reverse, transpose, format, matrix
// inverse), and the codes that are not folded.  Every value is worked out
// by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/constants/fold_context.h"
#include "base/activation.h"
#include "base/command.h"
#include "fold_fixture.h"
#include "tables/static_tables.h"

using namespace kav;
using namespace kavtest;

namespace {

// Folds the structural one-operand primitives on constants and checks both the resulting values
// and how the results are stored. Two tables of cases go through run, which resets the tables,
// sets the index origin for the row, makes the operand and folds it with COMPUTE1. Two further
// tests call COMPUTE1 directly and look into the constant tables, to see that equal shapes share
// one entry and that ravel reuses the elements of its operand. Those tests depend on starting from
// fresh tables, since they compare counts and row numbers.
constexpr int fn(Prim p) { return code(p); }

struct Case {
    const char* name;
    int fn;
    MakeOperand operand;
    Expect want;
    // Index origin in force during the fold. Rows that leave it out run in origin 0; it matters to
    // iota and grade, whose results are positions.
    int origin = 0;
};

// Gives the character vector without elements. Flag 0 marks a character operand and 1 a numeric
// one, and EmptyStrConst is a fixed row, so nothing has to be built.
MakeOperand empty_str() { return [] { return Operand{0, EmptyStrConst}; }; }

// Returns 0, 1, ... n - 1, or nothing when n is 0 or less. Used as matrix contents, each value
// equals its own position in row order, which makes moved elements easy to trace.
std::vector<double> upto(int n)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i);
    return v;
}

// Runs one row from start to finish. The tables are reset for each row, so constants made by an
// earlier row cannot affect the row numbers or shapes of a later one.
void run(const Case& t)
{
    // Many rows share one test here, so the trace is what tells a reader of a failure which row it
    // belongs to.
    SCOPED_TRACE(t.name);
    fresh_tables();
    // Has to stand before the assignment below, so that the origin in force earlier is the one
    // kept and a row in origin 1 does not affect the next.
    ActivationSave keep(IndexOrigin);
    IndexOrigin = t.origin;
    // Made after the reset, because the row number in the operand refers to the tables as they are
    // now.
    const Operand o = t.operand();
    expect_fold([&] { return COMPUTE1(t.fn, {o.flag, o.row}); }, t.want);
}

// Small results are expected in fixed rows: the shape of a scalar is the empty vector, and the
// shape of the empty vector is the one-element vector 0. Iota 1 gives ZeroVectorConst in origin 0
// and OneVectorConst in origin 1. Longer iotas are progressions whose type follows their values:
// iota 2 is boolean in origin 0, being 0 1, but integer in origin 1, being 1 2. A fractional or
// many-element argument stops, whereas a negative one or one above the limit is declined.
const Case ShapeRavelIotaCases[] = {
    {"shape_of_a_scalar", fn(Prim::Shape), N({5}), row(EmptyConst)},
    {"shape_of_the_empty_vector", fn(Prim::Shape), Row(EmptyConst), row(ZeroVectorConst)},
    {"shape_of_a_one_element_vector", fn(Prim::Shape), NV({7}), row(OneVectorConst)},
    {"shape_of_a_vector", fn(Prim::Shape), NV({1, 2, 3, 4, 5}), num(TypeInt, {1}, {5})},
    {"shape_of_a_matrix", fn(Prim::Shape), NA({2, 3}, upto(6)), num(TypeInt, {2}, {2, 3})},
    {"shape_of_an_empty_matrix", fn(Prim::Shape), NA({0, 3}, {}), num(TypeInt, {2}, {0, 3})},
    {"shape_of_characters", fn(Prim::Shape), SA({2, 2, 2}, "abcdefgh"), num(TypeInt, {3}, {2, 2, 2})},
    {"shape_of_no_characters", fn(Prim::Shape), empty_str(), row(ZeroVectorConst)},
    {"shape_of_a_character_scalar", fn(Prim::Shape), S("A"), row(EmptyConst)},
    {"ravel_of_a_scalar", fn(Prim::Ravel), N({7}), num(TypeInt, {1}, {7})},
    {"ravel_of_a_matrix", fn(Prim::Ravel), NA({2, 3}, upto(6)), num(TypeInt, {6}, upto(6))},
    {"ravel_of_a_unit_matrix", fn(Prim::Ravel), NA({1, 1}, {5}), num(TypeInt, {1}, {5})},
    {"ravel_of_a_character_matrix", fn(Prim::Ravel), SA({2, 2}, "abcd"), str({4}, "abcd")},
    {"ravel_of_a_character_unit_matrix", fn(Prim::Ravel), SA({1, 1}, "x"), str({1}, "x")},
    {"iota_0", fn(Prim::Iota), N({0}), row(EmptyConst)},
    {"iota_1_origin_0", fn(Prim::Iota), Row(TrueConst), row(ZeroVectorConst)},
    {"iota_1_origin_1", fn(Prim::Iota), Row(TrueConst), row(OneVectorConst), 1},
    {"iota_of_a_one_element_vector", fn(Prim::Iota), NV({1}), row(OneVectorConst), 1},
    {"iota_2_is_boolean", fn(Prim::Iota), N({2}), prog(TypeBool, {0, 1})},
    {"iota_3", fn(Prim::Iota), N({3}), prog(TypeInt, {0, 1, 2})},
    {"iota_2_origin_1", fn(Prim::Iota), N({2}), prog(TypeInt, {1, 2}), 1},
    {"iota_5_origin_1", fn(Prim::Iota), N({5}), prog(TypeInt, {1, 2, 3, 4, 5}), 1},
    {"iota_of_a_real_stops", fn(Prim::Iota), N({2.5}), stop(framed(ErrorMessages(38)))},
    {"iota_of_a_vector_stops", fn(Prim::Iota), NV({1, 2}), stop(framed(ErrorMessages(38)))},
    {"iota_of_characters_stops", fn(Prim::Iota), S("A"), stop(framed(ErrorMessages(32)))},
    {"iota_of_a_negative_declined", fn(Prim::Iota), Row(MinusOneConst), declined()},
    {"iota_over_the_limit_declined", fn(Prim::Iota), N({MaxFoldElements + 1}), declined()},
};

TEST(FoldShapeRavelIota, Table)
{
    for (const Case& t : ShapeRavelIotaCases)
        run(t);
}

// Checks that a shape is entered once and then found again, first for the fixed pair and triple
// shapes and then for a vector length that has no entry at the start.
TEST(FoldShapeRavelIota, ShapesAreInterned)
{
    fresh_tables();
    // Baseline before a matrix exists; the last check uses it to confirm that the 2 by 3 shape did
    // add an entry.
    const int shapes = ShapeCount;
    const FoldAnswer a = COMPUTE1(fn(Prim::Shape), {1, num_array({2, 3}, upto(6))});
    // The shape of a matrix is a vector of two elements, so the answer must use the fixed pair
    // shape. In an answer, element 0 is the flag and element 1 the row of the constant.
    EXPECT_EQ(ConstShape[a[1]], PairShape);
    const FoldAnswer b = COMPUTE1(fn(Prim::Iota), {1, num_scalar(3)});
    EXPECT_EQ(ConstShape[b[1]], TripleShape);
    EXPECT_EQ(ShapeFirstLength[PairShape], 2);
    EXPECT_EQ(ShapeFirstLength[TripleShape], 3);
    const int matrix = num_array({2, 3}, upto(6));
    // Counted after the matrix is made and before it is ravelled, so that the difference below is
    // due to ravel alone.
    const int shapes_with_matrix = ShapeCount;
    const FoldAnswer c = COMPUTE1(fn(Prim::Ravel), {1, matrix});
    const FoldAnswer d = COMPUTE1(fn(Prim::Ravel), {1, matrix});
    // Both ravels give a vector of 6. The first may add that shape and the second must find it, so
    // the count rises by one and not by two.
    EXPECT_EQ(ConstShape[c[1]], ConstShape[d[1]]) << "one row for the vector of 6";
    EXPECT_EQ(ShapeCount, shapes_with_matrix + 1);
    EXPECT_GT(shapes_with_matrix, shapes);
}

// Checks that ravel refers to existing data. A vector comes back as the very same constant, while
// a matrix needs a new row for its new shape but keeps pointing at the old elements.
TEST(FoldShapeRavelIota, RavelSharesTheElements)
{
    fresh_tables();
    const int v = num_vector({1, 2, 3});
    // A vector is already its own ravel, so flag and row number must both be unchanged.
    EXPECT_EQ(COMPUTE1(fn(Prim::Ravel), {1, v}), (FoldAnswer{1, v}));
    const int m = num_array({2, 3}, upto(6));
    const FoldAnswer a = COMPUTE1(fn(Prim::Ravel), {1, m});
    // The row numbers are not compared, since the shapes differ; the equal ConstStep is the sign
    // that the numeric elements are shared. StrOffset plays the same part for characters below.
    EXPECT_EQ(ConstStep[a[1]], ConstStep[m]);
    const int s = str_array({2, 2}, "abcd");
    const FoldAnswer b = COMPUTE1(fn(Prim::Ravel), {0, s});
    EXPECT_EQ(StrOffset[b[1]], StrOffset[s]);
}

// Element i, j, k has the value 4i + 2j + k, so an expected result lists directly the old
// positions of its elements. It is defined above the table, which copies it during initialisation.
const std::vector<double> Block = upto(8);  // 2 x 2 x 2

// Grade gives positions: for 3 1 2 the smallest is second, the next third and the largest first,
// so the result is 2 3 1 in origin 1 and 1 2 0 in origin 0. Equal elements keep their order, also
// when grading down. Reverse works on the last axis and turns abcdefgh in a 2 by 2 by 2 block into
// badcfehg, while the first-axis form exchanges whole planes. Format accepts 2.9999999999999996 as
// 3, but declines 3e9, which does not fit a 32-bit int.
const Case CntrightCases[] = {
    {"grade_up_origin_1", fn(Prim::GradeUp), NV({3, 1, 2}), num(TypeInt, {3}, {2, 3, 1}), 1},
    {"grade_up_origin_0", fn(Prim::GradeUp), NV({3, 1, 2}), num(TypeInt, {3}, {1, 2, 0}), 0},
    {"grade_down_keeps_ties_in_order", fn(Prim::GradeDown), NV({1, 3, 3, 2}), num(TypeInt, {4}, {2, 3, 4, 1}), 1},
    {"grade_of_reals", fn(Prim::GradeUp), NV({0.5, -1.25, 0.25}), num(TypeInt, {3}, {1, 2, 0})},
    {"grade_of_a_scalar", fn(Prim::GradeUp), N({7}), num(TypeInt, {}, {1}), 1},
    {"grade_of_a_one_element_vector", fn(Prim::GradeUp), NV({7}), num(TypeInt, {1}, {0})},
    {"grade_of_nothing", fn(Prim::GradeUp), Row(EmptyConst), row(EmptyConst)},
    {"grade_up_of_a_matrix_not_folded", fn(Prim::GradeUp), NA({2, 2}, {1, 2, 3, 4}),
     declined("GENERAL < NOT IMPLEMENTED.\n")},
    {"grade_down_of_a_matrix_not_folded", fn(Prim::GradeDown), NA({2, 2}, {1, 2, 3, 4}),
     declined("GENERAL > NOT IMPLEMENTED.\n")},
    {"grade_of_characters_declined", fn(Prim::GradeUp), S("BA"), declined()},
    {"reverse_vector", fn(Prim::Reverse), NV({1, 2, 3}), num(TypeInt, {3}, {3, 2, 1})},
    {"reverse_rows", fn(Prim::Reverse), NA({2, 3}, {1, 2, 3, 4, 5, 6}), num(TypeInt, {2, 3}, {3, 2, 1, 6, 5, 4})},
    {"reverse_scalar", fn(Prim::Reverse), N({5}), num(TypeInt, {}, {5})},
    {"reverse_keeps_booleans", fn(Prim::Reverse), NV({1, 0, 1, 1}), num(TypeBool, {4}, {1, 1, 0, 1})},
    {"reverse_characters", fn(Prim::Reverse), S("ABC"), str({3}, "CBA")},
    {"reverse_runs_of_a_block", fn(Prim::Reverse), SA({2, 2, 2}, "abcdefgh"), str({2, 2, 2}, "badcfehg")},
    {"reverse_of_nothing", fn(Prim::Reverse), Row(EmptyConst), row(EmptyConst)},
    {"reverse_of_an_empty_matrix_declined", fn(Prim::Reverse), NA({0, 3}, {}), declined()},
    {"reverse_rank_4_not_folded", fn(Prim::Reverse), NA({2, 2, 2, 2}, upto(16)), declined("GENERAL $ NOT IMPLEMENTED.\n")},
    {"first_axis_reverse_rows", fn(Prim::ReverseFirst), NA({3, 2}, {1, 2, 3, 4, 5, 6}),
     num(TypeInt, {3, 2}, {5, 6, 3, 4, 1, 2})},
    {"first_axis_reverse_even_rows", fn(Prim::ReverseFirst), NA({2, 2}, {1, 2, 3, 4}), num(TypeInt, {2, 2}, {3, 4, 1, 2})},
    {"first_axis_reverse_planes", fn(Prim::ReverseFirst), NA({2, 2, 2}, Block),
     num(TypeInt, {2, 2, 2}, {4, 5, 6, 7, 0, 1, 2, 3})},
    {"first_axis_reverse_vector", fn(Prim::ReverseFirst), NV({1, 2, 3}), num(TypeInt, {3}, {3, 2, 1})},
    {"first_axis_reverse_characters", fn(Prim::ReverseFirst), SA({3, 1}, "abc"), str({3, 1}, "cba")},
    {"first_axis_reverse_rank_4_not_folded", fn(Prim::ReverseFirst), NA({2, 2, 2, 2}, upto(16)),
     declined("GENERAL $. NOT IMPLEMENTED.\n")},
    {"transpose_matrix", fn(Prim::Transpose), NA({2, 3}, {1, 2, 3, 4, 5, 6}), num(TypeInt, {3, 2}, {1, 4, 2, 5, 3, 6})},
    {"transpose_block", fn(Prim::Transpose), NA({2, 2, 2}, Block), num(TypeInt, {2, 2, 2}, {0, 4, 2, 6, 1, 5, 3, 7})},
    // Z[i;j;k] = X[k;j;i] = 12k + 4j + i.
    {"transpose_2_3_4", fn(Prim::Transpose), NA({2, 3, 4}, upto(24)),
     num(TypeInt, {4, 3, 2}, {0, 12, 4, 16, 8, 20, 1, 13, 5, 17, 9, 21, 2, 14, 6, 18, 10, 22, 3, 15, 7, 19, 11, 23})},
    {"transpose_scalar", fn(Prim::Transpose), N({5}), num(TypeInt, {}, {5})},
    {"transpose_vector", fn(Prim::Transpose), NV({1, 2}), num(TypeInt, {2}, {1, 2})},
    {"transpose_characters", fn(Prim::Transpose), SA({2, 3}, "abcdef"), str({3, 2}, "adbecf")},
    {"transpose_rank_4_not_folded", fn(Prim::Transpose), NA({2, 2, 2, 2}, upto(16)),
     declined("GENERAL &. NOT IMPLEMENTED.\n")},
    {"format_integers", fn(Prim::Format), NV({1, -2, 30}), str({7}, "1 -2 30")},
    {"format_a_scalar", fn(Prim::Format), N({23}), str({2}, "23")},
    {"format_booleans", fn(Prim::Format), NV({1, 0, 1}), str({5}, "1 0 1")},
    {"format_of_nothing", fn(Prim::Format), Row(EmptyConst), row(EmptyStrConst)},
    {"format_characters", fn(Prim::Format), SA({2, 2}, "abcd"), str({4}, "abcd")},
    {"format_rounds_to_whole_numbers", fn(Prim::Format), NV({2.9999999999999996, 1}, TypeInt), str({3}, "3 1")},
    {"format_beyond_int_declined", fn(Prim::Format), NV({3e9, 1}, TypeInt), declined()},
    {"format_reals_declined", fn(Prim::Format), NV({0.5, 1}), declined()},
    {"format_numeric_matrix_not_folded", fn(Prim::Format), NA({2, 2}, {1, 2, 3, 4}), declined("GENERAL +. NOT IMPLEMENTED.\n")},
    // (1 / 10) x (6 -7, -2 4).
    {"inverse", fn(Prim::MatrixInverse), NA({2, 2}, {4, 7, 2, 6}), num(TypeReal, {2, 2}, {0.6, -0.7, -0.2, 0.4})},
    {"inverse_diagonal", fn(Prim::MatrixInverse), NA({3, 3}, {2, 0, 0, 0, 4, 0, 0, 0, 8}),
     num(TypeReal, {3, 3}, {0.5, 0, 0, 0, 0.25, 0, 0, 0, 0.125})},
    {"inverse_of_a_scalar_declined", fn(Prim::MatrixInverse), N({4}), declined()},
    {"inverse_of_a_vector_declined", fn(Prim::MatrixInverse), NV({1, 2}), declined()},
    {"inverse_non_square_declined", fn(Prim::MatrixInverse), NA({2, 3}, upto(6)), declined()},
    {"inverse_of_characters_declined", fn(Prim::MatrixInverse), SA({2, 2}, "abcd"), declined()},
    {"inverse_rank_3_not_folded", fn(Prim::MatrixInverse), NA({2, 2, 2}, Block), declined("GENERAL #. NOT IMPLEMENTED.\n")},
    {"reverse_axis_1_not_folded", fn(Prim::ReverseAxis1), NV({1, 2}), declined("$[1] error\n")},
    {"reverse_axis_1_of_characters_not_folded", fn(Prim::ReverseAxis1), S("AB"), declined("$[1] error\n")},
    {"reverse_axis_2_not_implemented", fn(Prim::ReverseAxis2), NV({1, 2}),
     declined("primitive function for const not implemented.\n")},
    {"reverse_axis_5_not_implemented", fn(Prim::ReverseAxis5), S("AB"),
     declined("primitive function for const not implemented.\n")},
    {"function_text_declined", fn(Prim::FunctionText), S("F"), declined()},
    {"code_22_reported", fn(Prim::MonadicDrop), NV({1, 2}), declined("GENERAL !. NOT IMPLEMENTED\n")},
};

TEST(FoldCntright, Table)
{
    // A failed expectation in one row does not end the loop, so the remaining rows are still
    // checked.
    for (const Case& t : CntrightCases)
        run(t);
}

}  // namespace
