// Rotate and dyadic transpose on constants: the rotated and transposed
// values in both origins, the amounts and axes that are checked or
// declined, and the rank stops.  Values worked out by hand.
#include <gtest/gtest.h>

#include "array_fold_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// Folds rotate and dyadic transpose on constants and checks values, shapes and the refusals. Each
// row of Cases names the primitive, the amounts or axes as the left operand, the data as the right
// operand and the wanted outcome, and may end with an index origin. The single test body passes
// the row to the shared runner. Refusals come in two kinds: this text goes with a stop, while the
// other rows that do not fold are declined, some of them with a message.
const std::string RankError = codegen_error("const rank error");
// Printed with a decline and not a stop. It is wanted when either operand is beyond the supported
// ranks, including a 1 by 1 matrix used as a rotate amount.
const std::string BeyondTwo = "both const rank <= 2\n";

// Five different elements, so each rotation from 0 to 4 gives a different result and the reduction
// of larger or negative amounts can be seen.
const MakeOperand V5 = NV({1, 2, 3, 4, 5});
// 1 2 3 / 4 5 6, and 1 2 / 3 4 / 5 6
const MakeOperand M23 = NA({2, 3}, {1, 2, 3, 4, 5, 6});
// With three rows and two columns, a first-axis rotate needs two amounts, one per column. Three
// amounts would match the rows and must be declined.
const MakeOperand M32 = NA({3, 2}, {1, 2, 3, 4, 5, 6});
const MakeOperand Rank3 = NA({2, 1, 1}, {1, 2});

// Amounts are reduced by the line length, with a result that is not negative: -6 on five elements
// becomes 4 and gives 5 1 2 3 4. For M23 the amounts -1 4 become 2 and 1, giving 3 1 2 / 5 6 4. A
// matrix without columns has line length 0, by which no remainder can be taken. For transpose,
// axes count from the origin, so 2 1 in origin 1 means the same as 1 0 in origin 0. A wrong number
// of numeric axes for a vector or matrix stops; wrong axis values are declined.
const ArrayCase Cases[] = {
    // rotate
    {"rotate_by_2", Prim::Rotate, N({2}), V5, num(TypeInt, {5}, {3, 4, 5, 1, 2})},
    {"rotate_by_minus_1", Prim::Rotate, N({-1}), V5, num(TypeInt, {5}, {5, 1, 2, 3, 4})},
    {"rotate_by_the_length", Prim::Rotate, N({5}), V5, num(TypeInt, {5}, {1, 2, 3, 4, 5})},
    {"rotate_by_0", Prim::Rotate, N({0}), V5, num(TypeInt, {5}, {1, 2, 3, 4, 5})},
    {"rotate_by_7_is_by_2", Prim::Rotate, N({7}), V5, num(TypeInt, {5}, {3, 4, 5, 1, 2})},
    {"rotate_by_minus_6_is_by_4", Prim::Rotate, NV({-6}), V5, num(TypeInt, {5}, {5, 1, 2, 3, 4})},
    {"first_axis_rotate_of_a_vector", Prim::RotateFirst, N({2}), V5, num(TypeInt, {5}, {3, 4, 5, 1, 2})},
    {"rotate_of_characters", Prim::Rotate, N({1}), S("ABC"), str({3}, "BCA")},
    {"rotate_empty", Prim::Rotate, N({3}), Row(EmptyConst), row(EmptyConst)},
    {"rotate_a_scalar_keeps_a_scalar", Prim::Rotate, N({3}), N({7}), num(TypeInt, {}, {7})},
    {"rows_by_their_amounts", Prim::Rotate, NV({1, 2}), SA({2, 3}, "ABCDEF"), str({2, 3}, "BCAFDE")},
    {"rows_by_one_amount", Prim::Rotate, N({1}), M23, num(TypeInt, {2, 3}, {2, 3, 1, 5, 6, 4})},
    {"rows_by_negative_amounts", Prim::Rotate, NV({-1, 4}), M23, num(TypeInt, {2, 3}, {3, 1, 2, 5, 6, 4})},
    {"columns_by_their_amounts", Prim::RotateFirst, NV({1, 0}), M32, num(TypeInt, {3, 2}, {3, 2, 5, 4, 1, 6})},
    {"columns_by_one_amount", Prim::RotateFirst, N({1}), M32, num(TypeInt, {3, 2}, {3, 4, 5, 6, 1, 2})},
    {"character_columns", Prim::RotateFirst, NV({0, -1}), SA({2, 2}, "ABCD"), str({2, 2}, "ADCB")},
    {"rotate_of_a_matrix_with_no_columns", Prim::Rotate, NV({1, 2}), NA({2, 0}, {}), num(TypeBool, {2, 0}, {})},
    {"booleans_stay_boolean", Prim::Rotate, N({1}), NV({1, 0, 0}), num(TypeBool, {3}, {0, 0, 1})},
    // Amounts that fit no line are left to the rotate's rank check and to
    // the code generator's length check.
    {"amounts_not_one_per_row_declined", Prim::Rotate, NV({1, 2, 3}), M23, declined()},
    {"amounts_not_one_per_column_declined", Prim::RotateFirst, NV({1, 2, 3}), M32, declined()},
    {"two_amounts_for_a_vector_declined", Prim::Rotate, NV({1, 2}), NV({1, 2, 3}), declined()},
    {"two_amounts_for_a_scalar_declined", Prim::RotateFirst, NV({1, 4}), N({7}), declined()},
    {"no_amount_for_a_vector_declined", Prim::Rotate, Row(EmptyConst), NV({1, 2, 3}), declined()},
    {"rotate_by_a_matrix", Prim::Rotate, NA({1, 1}, {1}), V5, declined(BeyondTwo)},
    {"rotate_of_rank_3", Prim::RotateFirst, N({1}), Rank3, declined(BeyondTwo)},
    {"character_amount_declined", Prim::Rotate, S("1"), V5, declined()},
    {"fractional_amount_declined", Prim::Rotate, N({1.5}), V5, declined()},
    // dyadic transpose
    {"exchanged_axes_transpose", Prim::DyadicTranspose, NV({1, 0}), M23, num(TypeInt, {3, 2}, {1, 4, 2, 5, 3, 6})},
    {"ordered_axes_keep", Prim::DyadicTranspose, NV({0, 1}), M23, num(TypeInt, {2, 3}, {1, 2, 3, 4, 5, 6})},
    {"origin_1_exchanged_axes_transpose", Prim::DyadicTranspose, NV({2, 1}), M23,
     num(TypeInt, {3, 2}, {1, 4, 2, 5, 3, 6}), 1},
    {"origin_1_ordered_axes_keep", Prim::DyadicTranspose, NV({1, 2}), M23, num(TypeInt, {2, 3}, {1, 2, 3, 4, 5, 6}), 1},
    {"character_matrix_transposes", Prim::DyadicTranspose, NV({1, 0}), SA({2, 3}, "ABCDEF"), str({3, 2}, "ADBECF")},
    {"empty_matrix_transposes", Prim::DyadicTranspose, NV({1, 0}), NA({0, 3}, {}), num(TypeBool, {3, 0}, {})},
    {"vector_kept", Prim::DyadicTranspose, N({0}), NV({4, 5, 6}), num(TypeInt, {3}, {4, 5, 6})},
    {"origin_1_vector_kept", Prim::DyadicTranspose, NV({1}), NV({4, 5, 6}), num(TypeInt, {3}, {4, 5, 6}), 1},
    {"equal_axes_declined", Prim::DyadicTranspose, NV({0, 0}), M23, declined()},
    {"axes_beyond_the_rank_declined", Prim::DyadicTranspose, NV({7, 3}), M23, declined()},
    {"origin_1_axes_from_0_declined", Prim::DyadicTranspose, NV({1, 0}), M23, declined(), 1},
    {"vector_axis_beyond_declined", Prim::DyadicTranspose, N({1}), NV({4, 5, 6}), declined()},
    {"scalar_has_no_axis_declined", Prim::DyadicTranspose, N({0}), N({4}), declined()},
    {"character_axes_declined", Prim::DyadicTranspose, S("AB"), M23, declined()},
    {"two_axes_for_a_vector", Prim::DyadicTranspose, NV({0, 1}), NV({4, 5, 6}), stop(RankError)},
    {"one_axis_for_a_matrix", Prim::DyadicTranspose, N({0}), M23, stop(RankError)},
    {"transpose_of_rank_3", Prim::DyadicTranspose, NV({0, 1, 2}), Rank3, declined(BeyondTwo)},
};

class Reorder : public testing::TestWithParam<ArrayCase> {};

// All rows share this body, so a new case needs only a new line in the table, including cases in
// another origin.
TEST_P(Reorder, Folds) { run_array_case(GetParam()); }

// The generated test names come from the rows. GoogleTest rejects duplicates, so rotate and
// transpose rows need different names even though their primitives differ.
INSTANTIATE_TEST_SUITE_P(Fold, Reorder, testing::ValuesIn(Cases), CaseName());

}  // namespace
