// Matrix divide on constants is not evaluated: the rank check, the
// inversion and the length check come first, then the stop of its case.
// The inversion's own stops end the process and are tested end to end.
#include <gtest/gtest.h>

#include "array_fold_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

const std::string BeyondTwo = "both const rank <= 2\n";

// 4 7 / 2 6, which has an inverse.
const MakeOperand Square = NA({2, 2}, {4, 7, 2, 6});

const ArrayCase Cases[] = {
    {"vector_by_matrix_not_folded", Prim::MatrixDivide, NV({1, 2}), Square, declined()},
    {"matrix_by_matrix_not_folded", Prim::MatrixDivide, NA({2, 1}, {1, 2}), Square, declined()},
    {"vector_of_other_length_stops", Prim::MatrixDivide, NV({1, 2, 3}), Square, stop(LengthError)},
    {"matrix_of_other_row_count_stops", Prim::MatrixDivide, NA({3, 1}, {1, 2, 3}), Square, stop(LengthError)},
    // Not square: nothing is inverted, the checks go on.
    {"by_three_rows_two_columns", Prim::MatrixDivide, NV({1, 2}), NA({3, 2}, {1, 2, 3, 4, 5, 6}),
     declined()},
    {"matrix_by_vector", Prim::MatrixDivide, Square, NV({1, 2}), declined(BeyondTwo)},
    {"vector_by_vector", Prim::MatrixDivide, NV({1, 2}), NV({1, 2}), declined(BeyondTwo)},
    {"by_rank_3", Prim::MatrixDivide, NV({1}), NA({1, 1, 1}, {1}), declined(BeyondTwo)},
    {"character_matrix_declined", Prim::MatrixDivide, NV({1, 2}), SA({2, 2}, "ABCD"), declined()},
    {"character_vector_declined", Prim::MatrixDivide, S("AB"), Square, declined()},
};

class MatrixDivide : public testing::TestWithParam<ArrayCase> {};

TEST_P(MatrixDivide, Stops) { run_array_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Fold, MatrixDivide, testing::ValuesIn(Cases), CaseName());

}  // namespace
