// Compress, expand and index-of on constants: the selections, the mask
// and length checks, expand's stops with their lines, and index-of in
// both origins with its exact comparison.  Values worked out by hand.
#include <gtest/gtest.h>

#include "array_fold_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// Ranks the evaluator does not take: a plain notice, and no fold.
const std::string BeyondOne = "both const rank <= 1\n";
const std::string BeyondTwo = "both const rank <= 2\n";

const MakeOperand M2 = NA({2, 2}, {1, 2, 3, 4});
const MakeOperand CharM2 = SA({2, 2}, "ABCD");

const ArrayCase Cases[] = {
    // compress
    {"mask_one_keeps_all", Prim::Compress, N({1}), NV({5, 6, 7}), num(TypeInt, {3}, {5, 6, 7})},
    {"mask_zero_keeps_nothing", Prim::Compress, N({0}), NV({5, 6, 7}), row(EmptyConst)},
    {"mask_selects", Prim::Compress, NV({1, 0, 1}), NV({5, 6, 7}), num(TypeInt, {2}, {5, 7})},
    {"mask_one_on_characters", Prim::Compress, N({1}), S("AB"), str({2}, "AB")},
    {"mask_selects_characters", Prim::Compress, NV({0, 1, 1}), S("ABC"), str({2}, "BC")},
    {"mask_one_on_a_scalar", Prim::Compress, N({1}), N({5}), num(TypeInt, {1}, {5})},
    {"scalar_repeated_for_the_mask", Prim::Compress, NV({1, 0, 1}), N({5}), num(TypeInt, {2}, {5, 5})},
    {"booleans_stay_boolean", Prim::Compress, NV({1, 0, 1}), NV({1, 1, 0}), num(TypeBool, {2}, {1, 0})},
    {"empty_mask_on_empty_vector", Prim::Compress, Row(EmptyConst), Row(EmptyConst), row(EmptyConst)},
    // A mask of another length is left to the shape rule of compress.
    {"mask_length_mismatch_declined", Prim::Compress, NV({1, 0}), NV({5, 6, 7}), declined()},
    {"mask_on_one_element_vector_mismatch_declined", Prim::Compress, NV({1, 0}), NV({5}), declined()},
    {"mask_of_two_declined", Prim::Compress, NV({2, 0, 1}), NV({5, 6, 7}), declined()},
    {"character_mask_declined", Prim::Compress, S("1"), NV({5}), declined()},
    {"compress_of_a_matrix", Prim::Compress, NV({1, 0}), M2, declined(BeyondOne)},
    {"compress_by_a_matrix", Prim::Compress, NA({1, 2}, {1, 0}), NV({5, 6}), declined(BeyondOne)},
    // expand is left to the generated program after its rank check
    {"expand_vectors_not_folded", Prim::Expand, NV({1, 0, 1}), NV({5, 6}), declined()},
    {"expand_characters_not_folded", Prim::Expand, NV({1, 0, 1}), S("AB"), declined()},
    {"expand_matrix_not_folded", Prim::Expand, NV({1, 0, 1}), M2, declined()},
    {"expand_character_matrix_not_folded", Prim::Expand, NV({1, 0, 1}), CharM2, declined()},
    {"first_axis_expand_vectors_stop", Prim::ExpandFirst, NV({1, 0, 1}), NV({5, 6}),
     declined()},
    {"first_axis_expand_characters_stop", Prim::ExpandFirst, NV({1, 0, 1}), S("AB"),
     declined()},
    {"first_axis_expand_matrix_stop", Prim::ExpandFirst, NV({1, 0, 1}), M2, declined()},
    {"first_axis_expand_character_matrix_stop", Prim::ExpandFirst, NV({1, 0, 1}), CharM2,
     declined()},
    {"expand_by_a_matrix", Prim::Expand, NA({1, 2}, {1, 0}), NV({5, 6}), declined(BeyondTwo)},
    {"expand_by_characters_declined", Prim::Expand, S("10"), NV({5, 6}), declined()},
    // index-of
    {"index_of_origin_0", Prim::IndexOf, NV({5, 6, 7}), NV({7, 5, 9}), num(TypeInt, {3}, {2, 0, 3})},
    {"index_of_origin_1", Prim::IndexOf, NV({5, 6, 7}), NV({7, 5, 9}), num(TypeInt, {3}, {3, 1, 4}), 1},
    {"first_occurrence", Prim::IndexOf, NV({6, 5, 5}), NV({5, 6}), num(TypeInt, {2}, {1, 0})},
    {"empty_left_finds_nothing", Prim::IndexOf, Row(EmptyConst), NV({7, 8}), num(TypeInt, {2}, {1, 1}), 1},
    {"scalar_right_gives_a_scalar", Prim::IndexOf, NV({5, 6, 7}), N({6}), row(TrueConst)},
    {"scalar_left", Prim::IndexOf, N({6}), NV({5, 6}), num(TypeInt, {2}, {1, 0})},
    {"characters", Prim::IndexOf, S("ABCA"), S("AZ"), num(TypeInt, {2}, {1, 5}), 1},
    {"numbers_in_characters_found_nowhere", Prim::IndexOf, S("AB"), NV({1, 2}), num(TypeInt, {2}, {2, 2})},
    {"characters_in_numbers_found_nowhere", Prim::IndexOf, NV({1, 2, 3}), S("AB"), num(TypeInt, {2}, {4, 4}), 1},
    // Tolerant, as the compiled search: 0.1 + 0.2 is found at 0.3, and 1 is
    // not found at 1 + 1e-12.
    {"compares_tolerantly", Prim::IndexOf, NV({5, 0.3, 0.1 + 0.2}), NV({0.1 + 0.2}), num(TypeInt, {1}, {1})},
    {"beyond_the_tolerance", Prim::IndexOf, NV({1 + 1e-12, 1}), NV({1}), num(TypeInt, {1}, {1})},
    {"index_of_in_a_matrix", Prim::IndexOf, M2, NV({1}), declined(BeyondOne)},
    {"index_of_a_matrix", Prim::IndexOf, NV({1}), M2, declined(BeyondOne)},
};

class CompressIndexOf : public testing::TestWithParam<ArrayCase> {};

TEST_P(CompressIndexOf, Folds) { run_array_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Fold, CompressIndexOf, testing::ValuesIn(Cases), CaseName());

}  // namespace
