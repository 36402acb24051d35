// Catenate along the last and the first axis, and laminate, on
// constants: the joined values and shapes, the repeated scalar, the
// length and rank stops, and the size limit.  Values worked out by hand.
#include <gtest/gtest.h>

#include "array_fold_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// Folds catenate and laminate on pairs of constant operands and compares each outcome with a
// hand-worked one. The rows of Cases hold a primitive, two operand makers and the wanted result,
// and the single test body hands a row to the shared runner. An outcome is a folded constant with
// its type and shape, a stop with an error text, or a declined fold with or without a message. The
// strings and operands stand above the table because objects in one file are initialised in order
// of definition and the table reads them.
const std::string BeyondTwo = "both const rank <= 2\n";
// Wanted only by the Laminate6 row, where the axis itself is out of range and the fold stops. Two
// vectors under Laminate2 also exceed what their rank allows, but that row expects a decline with
// BeyondTwo instead.
const std::string AxisMessage = framed("LAMINATE NEW AXIS MUST BE <=1+RANK(ARG)<=7.");

// 1 2 / 3 4, 5 6 / 7 8, 1 2 3 / 4 5 6
const MakeOperand A = NA({2, 2}, {1, 2, 3, 4});
// Continues the numbering of A in the same shape, so a laminated result shows the source of each
// element: 1 to 4 come from A and 5 to 8 from B. New axis 0 keeps the matrices whole, axis 1
// alternates their rows, and axis 2 alternates their elements.
const MakeOperand B = NA({2, 2}, {5, 6, 7, 8});
// Shares the row count of A but not its column count. The pair therefore joins along the last axis
// into 2 by 5, yet stops along the first axis and in a laminate.
const MakeOperand M23 = NA({2, 3}, {1, 2, 3, 4, 5, 6});
// Only the rank matters here. It is the right operand in one row and the left in another, so the
// rank check is exercised on both sides.
const MakeOperand Rank3 = NA({2, 1, 1}, {1, 2});
// Two vectors that together hold more than the limit.
const MakeOperand Half = Repeated(1, MaxFoldElements / 2 + 1);

// A vector joined to a matrix supplies one element per line: A with 9 8 gives 1 2 9 / 3 4 8. A
// scalar is repeated to fit, but a one-element vector is not, so 9 as a vector stops against the
// two rows of A while the scalar 0 fills a whole column. Each Half holds MaxFoldElements / 2 + 1
// elements and passes the limit alone; only the joined size goes over it.
const ArrayCase Cases[] = {
    // catenate along the last axis
    {"vectors", Prim::Catenate, NV({1, 2}), NV({3, 4, 5}), num(TypeInt, {5}, {1, 2, 3, 4, 5})},
    {"scalar_then_vector", Prim::Catenate, N({1}), NV({2, 3}), num(TypeInt, {3}, {1, 2, 3})},
    {"vector_then_scalar", Prim::Catenate, NV({1, 2}), N({3}), num(TypeInt, {3}, {1, 2, 3})},
    {"two_scalars", Prim::Catenate, N({4}), N({3}), num(TypeInt, {2}, {4, 3})},
    {"two_empty_vectors", Prim::Catenate, Row(EmptyConst), Row(EmptyConst), row(EmptyConst)},
    {"empty_then_vector", Prim::Catenate, Row(EmptyConst), NV({1, 2}), num(TypeInt, {2}, {1, 2})},
    {"characters", Prim::Catenate, S("AB"), S("CD"), str({4}, "ABCD")},
    {"matrix_then_column", Prim::Catenate, A, NV({9, 8}), num(TypeInt, {2, 3}, {1, 2, 9, 3, 4, 8})},
    {"column_then_matrix", Prim::Catenate, NV({9, 8}), A, num(TypeInt, {2, 3}, {9, 1, 2, 8, 3, 4})},
    {"matrix_then_scalar_repeated", Prim::Catenate, A, N({0}), num(TypeInt, {2, 3}, {1, 2, 0, 3, 4, 0})},
    {"two_matrices", Prim::Catenate, A, M23, num(TypeInt, {2, 5}, {1, 2, 1, 2, 3, 3, 4, 4, 5, 6})},
    {"character_matrices", Prim::Catenate, SA({2, 1}, "AB"), SA({2, 2}, "CDEF"), str({2, 3}, "ACDBEF")},
    {"matrices_of_other_row_counts_stop", Prim::Catenate, A, NA({3, 2}, {1, 2, 3, 4, 5, 6}), stop(LengthError)},
    {"column_of_other_length_stops", Prim::Catenate, A, NV({9, 8, 7}), stop(LengthError)},
    {"one_element_column_of_other_length_stops", Prim::Catenate, NV({9}), A, stop(LengthError)},
    {"rank_3_not_folded", Prim::Catenate, NV({1}), Rank3, declined(BeyondTwo)},
    {"over_the_limit_declined", Prim::Catenate, Half, Half, declined()},
    // catenate along the first axis
    {"first_axis_vectors", Prim::CatenateFirst, NV({1, 2}), NV({3, 4, 5}), num(TypeInt, {5}, {1, 2, 3, 4, 5})},
    {"first_axis_scalars", Prim::CatenateFirst, N({1}), N({2}), num(TypeInt, {2}, {1, 2})},
    {"first_axis_empty_then_vector", Prim::CatenateFirst, Row(EmptyConst), NV({1, 2}), num(TypeInt, {2}, {1, 2})},
    {"matrix_then_row", Prim::CatenateFirst, M23, NV({7, 8, 9}),
     num(TypeInt, {3, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9})},
    {"row_then_matrix", Prim::CatenateFirst, NV({7, 8, 9}), M23,
     num(TypeInt, {3, 3}, {7, 8, 9, 1, 2, 3, 4, 5, 6})},
    {"matrix_then_scalar_row", Prim::CatenateFirst, M23, N({0}), num(TypeInt, {3, 3}, {1, 2, 3, 4, 5, 6, 0, 0, 0})},
    {"one_row_then_three", Prim::CatenateFirst, NA({1, 2}, {1, 2}), NA({3, 2}, {3, 4, 5, 6, 7, 8}),
     num(TypeInt, {4, 2}, {1, 2, 3, 4, 5, 6, 7, 8})},
    {"first_axis_characters", Prim::CatenateFirst, S("AB"), S("C"), str({3}, "ABC")},
    {"matrices_of_other_column_counts_stop", Prim::CatenateFirst, A, M23, stop(LengthError)},
    {"row_of_other_length_stops", Prim::CatenateFirst, M23, NV({7, 8}), stop(LengthError)},
    {"first_axis_rank_3_not_folded", Prim::CatenateFirst, Rank3, NV({1}), declined(BeyondTwo)},
    // A scalar repeated along a row of 100000 columns: more than the limit.
    {"repeated_scalar_over_the_limit_declined", Prim::CatenateFirst, NA({0, 100000}, {}), N({1}), declined()},
    // laminate
    {"vectors_at_0", Prim::Laminate0, NV({1, 2, 3}), NV({4, 5, 6}), num(TypeInt, {2, 3}, {1, 2, 3, 4, 5, 6})},
    {"vectors_at_1", Prim::Laminate1, NV({1, 2, 3}), NV({4, 5, 6}), num(TypeInt, {3, 2}, {1, 4, 2, 5, 3, 6})},
    {"two_scalars_at_0", Prim::Laminate0, N({7}), N({8}), num(TypeInt, {2}, {7, 8})},
    {"two_scalars_at_1", Prim::Laminate1, N({7}), N({8}), num(TypeInt, {2}, {7, 8})},
    {"scalar_and_one_element_vector", Prim::Laminate1, N({7}), NV({8}), num(TypeInt, {1, 2}, {7, 8})},
    // A scalar stands for each element of a vector, as the generated
    // code has it for a variable.
    {"scalar_and_vector_at_0", Prim::Laminate0, N({7}), NV({1, 2, 3}), num(TypeInt, {2, 3}, {7, 7, 7, 1, 2, 3})},
    {"vector_and_scalar_at_1", Prim::Laminate1, NV({1, 2, 3}), N({7}), num(TypeInt, {3, 2}, {1, 7, 2, 7, 3, 7})},
    {"vectors_of_other_lengths_stop", Prim::Laminate1, NV({1, 2}), NV({1, 2, 3}), stop(LengthError)},
    {"matrices_at_0", Prim::Laminate0, A, B, num(TypeInt, {2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8})},
    {"matrices_at_1", Prim::Laminate1, A, B, num(TypeInt, {2, 2, 2}, {1, 2, 5, 6, 3, 4, 7, 8})},
    {"matrices_at_2", Prim::Laminate2, A, B, num(TypeInt, {2, 2, 2}, {1, 5, 2, 6, 3, 7, 4, 8})},
    {"matrices_at_1_of_2_by_3", Prim::Laminate1, M23, NA({2, 3}, {7, 8, 9, 10, 11, 12}),
     num(TypeInt, {2, 2, 3}, {1, 2, 3, 7, 8, 9, 4, 5, 6, 10, 11, 12})},
    {"matrices_of_other_shapes_stop", Prim::Laminate0, A, M23, stop(LengthError)},
    {"vectors_at_2", Prim::Laminate2, NV({1, 2}), NV({3, 4}), declined(BeyondTwo)},
    {"vector_and_matrix", Prim::Laminate0, NV({1, 2}), A, declined(BeyondTwo)},
    {"empty_vectors", Prim::Laminate0, Row(EmptyConst), Row(EmptyConst), num(TypeBool, {2, 0}, {})},
    {"character_vectors", Prim::Laminate1, S("AB"), S("CD"), str({2, 2}, "ACBD")},
    {"booleans_with_integers", Prim::Laminate0, NV({1, 0}), NV({2, 3}), num(TypeInt, {2, 2}, {1, 0, 2, 3})},
    {"axis_7_message", Prim::Laminate6, NV({1, 2}), NV({3, 4}), stop(AxisMessage)},
    {"laminate_over_the_limit_declined", Prim::Laminate0, Half, Half, declined()},
};

class Join : public testing::TestWithParam<ArrayCase> {};

TEST_P(Join, Folds) { run_array_case(GetParam()); }

// Makes one test of each row, so a failing row does not hide the rest. GoogleTest needs the
// generated names to be unique in the suite and built from ASCII letters, digits and underscores,
// which restricts the name column of the table.
INSTANTIATE_TEST_SUITE_P(Fold, Join, testing::ValuesIn(Cases), CaseName());

}  // namespace
