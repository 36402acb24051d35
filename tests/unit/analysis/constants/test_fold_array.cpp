// The hand-over of the structural primitives to the array evaluator: the
// 1-take-empty answer, the kind check of the catenations, and the
// constants made from the values handed back (their kind, type, shape and
// predefined rows).  Values worked out by hand.
#include <gtest/gtest.h>

#include "array_fold_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

const std::string Mixed = framed(ErrorMessages(35));
// A code the array evaluator does not implement: a plain notice, and the
// generated program computes the value.
const std::string NotImplemented = "primitive function for const not implemented.\n";

const ArrayCase Cases[] = {
    // 1 take of the predefined empty vector: the predefined vector (0) or (' ').
    {"one_take_empty_numeric", Prim::Take, Row(TrueConst), Row(EmptyConst), row(5)},
    {"one_take_empty_character", Prim::Take, Row(TrueConst), StrRow(EmptyStrConst), row(5)},
    // Any other take is evaluated; a character count is not folded.
    {"two_take_empty", Prim::Take, N({2}), Row(EmptyConst), num(TypeBool, {2}, {0, 0})},
    {"character_one_take_empty_declined", Prim::Take, S("1"), Row(EmptyConst), declined()},
    // A number joined to a character stops before anything is evaluated,
    // also for the codes that are not evaluated.
    {"catenate_mixed_stops", Prim::Catenate, S("AB"), NV({1, 2}), stop(Mixed)},
    {"first_axis_catenate_mixed_stops", Prim::CatenateFirst, NV({1, 2}), S("AB"), stop(Mixed)},
    {"laminate_mixed_stops", Prim::Laminate1, NV({1, 2}), S("AB"), stop(Mixed)},
    {"catenate_axis_2_mixed_stops", Prim::CatenateAxis2, NV({1, 2}), S("AB"), stop(Mixed)},
    {"catenate_axis_2_not_implemented", Prim::CatenateAxis2, NV({1, 2}), NV({3}), declined(NotImplemented)},
    {"laminate_3_not_implemented", Prim::Laminate3, NV({1, 2}), NV({3, 4}), declined(NotImplemented)},
    {"rotate_axis_1_not_implemented", Prim::RotateAxis1, N({1}), NV({3, 4}), declined(NotImplemented)},
    {"first_axis_compress_not_implemented", Prim::CompressFirst, N({1}), NV({3, 4}), declined(NotImplemented)},
    {"dyadic_format_not_implemented", Prim::DyadicFormat, N({1}), NV({3, 4}), declined(NotImplemented)},
    // Catenations take the larger type of the two operands.
    {"integer_catenate_real_is_real", Prim::Catenate, NV({1, 2}), N({0.5}), num(TypeReal, {3}, {1, 2, 0.5})},
    {"boolean_catenate_boolean_is_boolean", Prim::Catenate, NV({1, 0}), NV({0, 1}), num(TypeBool, {4}, {1, 0, 0, 1})},
    {"boolean_catenate_integer_is_integer", Prim::Catenate, NV({1, 0}), NV({2}), num(TypeInt, {3}, {1, 0, 2})},
    // Other results take the right operand's type.
    {"take_of_booleans_stays_boolean", Prim::Take, N({3}), NV({1, 1}), num(TypeBool, {3}, {1, 1, 0})},
    {"take_of_integers_stays_integer", Prim::Take, N({2}), NV({0, 1, 2}, TypeInt), num(TypeInt, {2}, {0, 1})},
    {"take_of_reals_stays_real", Prim::Take, N({1}), NV({2.5, 1}), num(TypeReal, {1}, {2.5})},
    // Empty results of one axis are the predefined empty vectors; an empty
    // matrix is a new row.
    {"empty_numeric_vector_is_row_2", Prim::Take, N({0}), NV({5, 6}), row(EmptyConst)},
    {"empty_character_vector_is_row_2", Prim::Take, N({0}), S("AB"), row(EmptyStrConst)},
    {"empty_matrix_is_a_new_row", Prim::Take, NV({0, 2}), NA({2, 2}, {1, 2, 3, 4}), num(TypeInt, {0, 2}, {})},
    {"empty_character_matrix_is_a_new_row", Prim::Take, NV({2, 0}), SA({2, 2}, "ABCD"), str({2, 0}, "")},
    // One element: a one-element vector keeps a new row, except (0).
    {"one_character_vector_keeps_its_row", Prim::Take, N({1}), S("AB"), str({1}, "A")},
    {"one_element_zero_is_row_5", Prim::Take, N({1}), NV({0, 1}, TypeInt), row(5)},
    {"one_element_two_keeps_its_row", Prim::Take, N({1}), NV({2, 1}), num(TypeInt, {1}, {2})},
    // Index-of: integer positions shaped as the right operand.
    {"index_of_is_integer", Prim::IndexOf, NV({1, 0}), NV({0, 1}), num(TypeInt, {2}, {1, 0})},
    {"index_of_a_scalar_is_a_scalar", Prim::IndexOf, NV({5, 6, 7}), N({7}), row(3)},
};

class ArrayHandOver : public testing::TestWithParam<ArrayCase> {};

TEST_P(ArrayHandOver, Folds) { run_array_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Fold, ArrayHandOver, testing::ValuesIn(Cases), CaseName());

}  // namespace
