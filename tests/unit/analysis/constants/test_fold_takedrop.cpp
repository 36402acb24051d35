// Take and drop on constants: vectors and matrices from either end, the
// fill, the rank checks, the declined counts and the size limit on the
// take counts.  Values worked out by hand.
#include <gtest/gtest.h>

#include "array_fold_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// Checks take and drop on constant vectors and matrices, with one count for each axis of the right
// operand and the sign of the count choosing the end. Every entry of the table becomes a test of
// its own, which run_array_case carries out. The two texts and the matrices are defined ahead of
// the table because its initialisation uses them. Wrong numbers of counts are expected to stop,
// whereas unsuitable ranks, types and sizes are only declined.
const std::string RankError = codegen_error("const rank error");
// Goes with a decline, unlike RankError: it is expected for counts given as a matrix, even a 1 by
// 1 one, and for a right operand of rank 3.
const std::string BeyondTwo = "both const rank <= 2\n";

// 1 2 3 / 4 5 6 / 7 8 9
const MakeOperand M3 = NA({3, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9});
// 1 2 / 3 4
const MakeOperand M2 = NA({2, 2}, {1, 2, 3, 4});

// A positive count works from the front and a negative one from the back, so dropping 2 -2 from
// the 3 by 3 matrix leaves row 3, column 1, which is 7. Take pads on the side away from the kept
// end: -3 of 5 6 is 0 5 6. The size limit applies to the product of the magnitudes in a take: 256
// x 256 is 65536 and folds, 256 x 257 does not. A drop cannot enlarge its operand, so 2000000000
// still folds, to the empty row, but -5e9 is beyond 32 bits and is declined.
const ArrayCase Cases[] = {
    {"take_pads_after", Prim::Take, N({3}), NV({5, 6}), num(TypeInt, {3}, {5, 6, 0})},
    {"negative_take_pads_before", Prim::Take, N({-3}), NV({5, 6}), num(TypeInt, {3}, {0, 5, 6})},
    {"take_from_the_front", Prim::Take, N({2}), NV({5, 6, 7}), num(TypeInt, {2}, {5, 6})},
    {"negative_take_from_the_back", Prim::Take, N({-2}), NV({5, 6, 7}), num(TypeInt, {2}, {6, 7})},
    {"character_take_pads_with_a_blank", Prim::Take, N({3}), S("AB"), str({3}, "AB ")},
    {"negative_character_take_pads_before", Prim::Take, N({-3}), S("AB"), str({3}, " AB")},
    {"take_of_a_scalar", Prim::Take, N({3}), N({7}), num(TypeInt, {3}, {7, 0, 0})},
    {"count_as_one_element_vector", Prim::Take, NV({2}), NV({5, 6, 7}), num(TypeInt, {2}, {5, 6})},
    {"take_of_a_progression", Prim::Take, N({-2}), P(10, 5, 4), num(TypeInt, {2}, {20, 25})},
    {"zero_drop_keeps_all", Prim::Drop, N({0}), NV({5, 6}), num(TypeInt, {2}, {5, 6})},
    {"drop_from_the_front", Prim::Drop, N({1}), NV({5, 6, 7}), num(TypeInt, {2}, {6, 7})},
    {"negative_drop_from_the_back", Prim::Drop, N({-1}), NV({5, 6, 7}), num(TypeInt, {2}, {5, 6})},
    {"drop_of_everything", Prim::Drop, N({5}), NV({5, 6}), row(EmptyConst)},
    {"negative_drop_of_everything", Prim::Drop, N({-5}), NV({5, 6}), row(EmptyConst)},
    {"character_drop", Prim::Drop, N({-1}), S("ABC"), str({2}, "AB")},
    // matrices: (rows, columns)
    {"matrix_take_last_column", Prim::Take, NV({2, -1}), M3, num(TypeInt, {2, 1}, {3, 6})},
    {"matrix_take_pads_after", Prim::Take, NV({4, 4}), M2,
     num(TypeInt, {4, 4}, {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
    {"matrix_take_pads_before", Prim::Take, NV({-3, -3}), M2, num(TypeInt, {3, 3}, {0, 0, 0, 0, 1, 2, 0, 3, 4})},
    {"matrix_take_mixed_ends", Prim::Take, NV({-1, 3}), M2, num(TypeInt, {1, 3}, {3, 4, 0})},
    {"character_matrix_take", Prim::Take, NV({1, -3}), SA({2, 2}, "ABCD"), str({1, 3}, " AB")},
    {"take_of_an_empty_matrix_is_fill", Prim::Take, NV({1, 2}), NA({0, 3}, {}), num(TypeBool, {1, 2}, {0, 0})},
    {"matrix_drop_lower_right", Prim::Drop, NV({1, 1}), M3, num(TypeInt, {2, 2}, {5, 6, 8, 9})},
    {"matrix_drop_upper_left", Prim::Drop, NV({-1, -1}), M3, num(TypeInt, {2, 2}, {1, 2, 4, 5})},
    {"matrix_drop_of_all_rows", Prim::Drop, NV({5, 0}), M3, num(TypeInt, {0, 3}, {})},
    {"matrix_drop_mixed_ends", Prim::Drop, NV({2, -2}), M3, num(TypeInt, {1, 1}, {7})},
    // rank checks
    {"two_counts_for_a_vector", Prim::Take, NV({1, 2}), NV({5, 6}), stop(RankError)},
    {"one_count_for_a_matrix", Prim::Drop, N({1}), M2, stop(RankError)},
    {"no_count_for_a_vector", Prim::Take, Row(EmptyConst), NV({5, 6}), stop(RankError)},
    {"matrix_of_counts", Prim::Take, NA({1, 1}, {1}), NV({5, 6}), declined(BeyondTwo)},
    {"right_rank_3", Prim::Drop, NV({1, 1}), NA({2, 1, 1}, {1, 2}), declined(BeyondTwo)},
    // counts the type analysis rejects
    {"character_count_declined", Prim::Drop, S("1"), NV({5, 6}), declined()},
    {"fractional_count_declined", Prim::Take, N({2.5}), NV({5, 6}), declined()},
    // the size limit on the take counts
    {"take_at_the_limit", Prim::Take, N({MaxFoldElements}), NV({1, 2}),
     num(TypeInt, {MaxFoldElements}, padded({1, 2}, MaxFoldElements))},
    {"take_over_the_limit_declined", Prim::Take, N({MaxFoldElements + 1}), NV({1, 2}), declined()},
    {"negative_take_over_the_limit_declined", Prim::Take, N({-(MaxFoldElements + 1)}), NV({1, 2}), declined()},
    {"count_beyond_32_bits_declined", Prim::Take, N({5e9}), NV({1, 2}), declined()},
    {"drop_count_beyond_32_bits_declined", Prim::Drop, N({-5e9}), NV({1, 2}), declined()},
    {"matrix_take_at_the_limit", Prim::Take, NV({256, 256}), NA({1, 1}, {1}),
     num(TypeBool, {256, 256}, padded({1}, MaxFoldElements))},
    {"matrix_take_over_the_limit_declined", Prim::Take, NV({256, -257}), NA({1, 1}, {1}), declined()},
    {"large_drop_within_32_bits_folds", Prim::Drop, N({2000000000}), NV({1, 2}), row(EmptyConst)},
};

// Has no members of its own; it exists to bring an ArrayCase to the test body through GetParam.
class TakeDrop : public testing::TestWithParam<ArrayCase> {};

// With one test per case, a failing case is reported under its own name and can be run alone.
TEST_P(TakeDrop, Folds) { run_array_case(GetParam()); }

// CaseName() supplies the last part of each test name. Googletest requires these to be unique
// within the suite and made of letters, digits and underscores, so new cases need names of that
// form.
INSTANTIATE_TEST_SUITE_P(Fold, TakeDrop, testing::ValuesIn(Cases), CaseName());

}  // namespace
