// The dyadic scalar functions on constants: values, result shapes and
// types, progressions, the declined results and the stops.  Every value
// is worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/constants/fold_context.h"
#include "base/activation.h"
#include "fold_fixture.h"
#include "tables/static_tables.h"

using namespace kav;
using namespace kavtest;

namespace {

// Folds two-operand scalar functions on constants and checks values, types, shapes, stored form
// and refusals. The main table goes through COMPUTE2, the entry that takes a function code with
// the flags and rows of both operands. A second, smaller table calls cntval directly with operands
// already fetched into a FoldContext, because its shape errors are not reached by way of COMPUTE2.
// In both tests the tables are reset first, then the left and right operands are made, and only
// then does the fold start.
struct Case {
    const char* name;
    Prim fn;
    MakeOperand left;
    MakeOperand right;
    Expect want;
};

// Arithmetic and ordering functions stop on characters with this text. Equal and NotEqual accept
// them, and find a number and a character unequal, so 65 does not match the letter A.
const std::string NotNumeric = framed(ErrorMessages(32));
// Wanted through COMPUTE2 when neither operand can be extended to the shape of the other: vectors
// of 2 and 3 elements, or a 2 by 3 with a 3 by 2 matrix.
const std::string Incompatible = framed(ErrorMessages(34));

// start, start + step, ... of n elements.
std::vector<double> counted(int n, double start, double step)
{
    std::vector<double> v;
    // Each value is calculated from its index instead of from the previous value, so rounding does
    // not build up along a long progression. With n of 0 or less the result is empty.
    for (int i = 0; i < n; ++i)
        v.push_back(start + i * step);
    return v;
}

// The result type follows the values of the whole array: 2147483647 plus 1 0 is real throughout,
// because the first sum exceeds int. A progression combined with a scalar stays a progression, but
// with a plain vector it is expanded. Residue takes the sign of the left operand, so -5 with 13
// gives -2, and a left 0 returns the right operand. Less and Greater are exact while the other
// comparisons allow a tolerance, so 1 is both less than and equal to 1 + 1e-14. MaxFoldElements
// itself still folds; one more element is declined.
const Case Cases[] = {
    // add, subtract, multiply
    {"scalar_plus_vector", Prim::Plus, N({3}), NV({1, 2, 3}), num(TypeInt, {3}, {4, 5, 6})},
    {"vector_minus_scalar", Prim::Minus, NV({1, 2, 3}), N({1}), num(TypeInt, {3}, {0, 1, 2})},
    {"vector_times_vector", Prim::Times, NV({1, 2, 3}), NV({4, 5, 6}), num(TypeInt, {3}, {4, 10, 18})},
    {"matrix_plus_scalar", Prim::Plus, NA({2, 3}, {1, 2, 3, 4, 5, 6}), N({10}),
     num(TypeInt, {2, 3}, {11, 12, 13, 14, 15, 16})},
    {"unequal_lengths_stop", Prim::Times, NV({1, 2}), NV({1, 2, 3}), stop(Incompatible)},
    {"matrix_and_its_transpose_stop", Prim::Plus, NA({2, 3}, {1, 2, 3, 4, 5, 6}), NA({3, 2}, {1, 2, 3, 4, 5, 6}),
     stop(Incompatible)},
    {"character_operand_stops", Prim::Plus, S("ABC"), N({1}), stop(NotNumeric)},
    {"one_element_vector_plus_scalar_is_a_vector", Prim::Plus, NV({5}), N({3}), num(TypeInt, {1}, {8})},
    {"scalar_plus_one_element_vector_is_a_vector", Prim::Plus, N({5}), NV({3}), num(TypeInt, {1}, {8})},
    {"scalar_plus_unit_matrix_is_a_matrix", Prim::Plus, N({5}), NA({1, 1}, {3}), num(TypeInt, {1, 1}, {8})},
    {"false_plus_true_is_row_1", Prim::Plus, Row(FalseConst), Row(TrueConst), row(TrueConst)},
    {"true_plus_true_is_row_3", Prim::Plus, Row(TrueConst), Row(TrueConst), row(3)},
    {"true_times_true_is_row_1", Prim::Times, Row(TrueConst), Row(TrueConst), row(TrueConst)},
    {"zero_minus_one_is_row_4", Prim::Minus, Row(FalseConst), Row(TrueConst), row(MinusOneConst)},
    {"one_element_zero_is_row_5", Prim::Times, NV({0}), N({5}), row(5)},
    {"unit_matrix_zero_keeps_its_rank", Prim::Times, NA({1, 1}, {0}), N({5}), num(TypeInt, {1, 1}, {0})},
    {"empty_plus_scalar_is_row_2", Prim::Plus, Row(EmptyConst), N({1}), row(EmptyConst)},
    {"booleans_add_to_integers", Prim::Plus, NV({1, 0}), NV({0, 0}), num(TypeInt, {2}, {1, 0})},
    {"booleans_multiply_to_booleans", Prim::Times, NV({1, 0, 1}), NV({1, 1, 0}), num(TypeBool, {3}, {1, 0, 0})},
    {"sum_beyond_int_is_real", Prim::Plus, N({2147483647}), NV({1, 0}), num(TypeReal, {2}, {2147483648.0, 2147483647})},
    {"real_half_plus_half", Prim::Plus, NV({0.5, 1.5}), N({0.5}), num(TypeReal, {2}, {1, 2})},
    // progressions stay progressions
    {"progression_plus_ten", Prim::Plus, P(1, 1, 5), N({10}), prog(TypeInt, {11, 12, 13, 14, 15})},
    {"ten_minus_progression", Prim::Minus, N({10}), P(1, 1, 5), prog(TypeInt, {9, 8, 7, 6, 5})},
    {"progression_minus_ten", Prim::Minus, P(1, 1, 5), N({10}), prog(TypeInt, {-9, -8, -7, -6, -5})},
    {"three_times_progression", Prim::Times, N({3}), P(1, 1, 5), prog(TypeInt, {3, 6, 9, 12, 15})},
    {"progression_times_two", Prim::Times, P(1, 1, 5), N({2}), prog(TypeInt, {2, 4, 6, 8, 10})},
    {"boolean_progression_stays_boolean", Prim::Times, P(0, 1, 2, TypeBool), Row(TrueConst), prog(TypeBool, {0, 1})},
    {"progression_by_a_half_is_real", Prim::Times, N({0.5}), P(1, 1, 3), prog(TypeReal, {0.5, 1, 1.5})},
    {"progression_plus_vector_expands", Prim::Plus, P(1, 1, 3), NV({1, 1, 1}), num(TypeInt, {3}, {2, 3, 4})},
    {"progression_beyond_the_reals_declined", Prim::Times, P(1, 1e308, 3, TypeReal), N({10}), declined()},
    // the size limit
    {"progression_at_the_limit", Prim::Plus, P(0, 1, MaxFoldElements), N({1}),
     prog(TypeInt, counted(MaxFoldElements, 1, 1))},
    {"elements_at_the_limit", Prim::Plus, P(0, 1, MaxFoldElements), P(0, 2, MaxFoldElements),
     num(TypeInt, {MaxFoldElements}, counted(MaxFoldElements, 0, 3))},
    {"operand_above_the_limit_declined", Prim::Plus, P(0, 1, MaxFoldElements + 1), N({1}), declined()},
    // the other arithmetic functions
    {"zero_over_zero_is_one", Prim::Divide, N({0}), N({0}), row(TrueConst)},
    {"quotients_are_real", Prim::Divide, NV({6, 9}), N({3}), num(TypeReal, {2}, {2, 3})},
    {"division_by_zero_declined", Prim::Divide, NV({1, 2}), N({0}), declined()},
    {"maximum_keeps_the_type", Prim::Maximum, NV({1, 5, 3}), NV({4, 2, 3}), num(TypeInt, {3}, {4, 5, 3})},
    {"minimum_of_reals", Prim::Minimum, NV({1.5, 5}), N({2}), num(TypeReal, {2}, {1.5, 2})},
    {"power_beyond_int_is_real", Prim::Power, N({2}), N({31}), num(TypeReal, {}, {2147483648.0})},
    {"power_within_int_stays_integer", Prim::Power, N({2}), N({30}), num(TypeInt, {}, {1073741824})},
    {"negative_exponent_is_real", Prim::Power, N({2}), N({-1}), num(TypeReal, {}, {0.5})},
    {"negative_exponent_anywhere_is_real", Prim::Power, N({2}), NV({-1, 2}), num(TypeReal, {2}, {0.5, 4})},
    {"boolean_power_stays_boolean", Prim::Power, NV({0, 1}), N({1}), num(TypeBool, {2}, {0, 1})},
    {"negative_base_fractional_power_declined", Prim::Power, N({-8}), N({0.5}), declined()},
    {"zero_to_a_negative_power_declined", Prim::Power, N({0}), N({-1}), declined()},
    {"logarithm_is_real", Prim::Log, N({2}), NV({8, 4}), num(TypeReal, {2}, {3, 2})},
    {"logarithm_of_zero_declined", Prim::Log, N({2}), N({0}), declined()},
    {"logarithm_to_base_one_declined", Prim::Log, N({1}), N({8}), declined()},
    {"residues", Prim::Residue, NV({5, -5, 0}), NV({13, 13, 7}), num(TypeInt, {3}, {3, -2, 7})},
    {"residue_of_reals", Prim::Residue, N({1}), NV({2.25, -0.5}), num(TypeReal, {2}, {0.25, 0.5})},
    {"binomials", Prim::Binomial, NV({2, 0, 3}), NV({5, 4, 2}), num(TypeInt, {3}, {10, 1, 0})},
    {"negative_binomial_declined_silently", Prim::Binomial, N({-1}), N({5}), declined()},
    {"circle_sine_cosine", Prim::Circle, NV({1, 2}), N({0}), num(TypeReal, {2}, {0, 1})},
    {"circle_arcsine", Prim::Circle, N({-1}), NV({1, 0}), num(TypeReal, {2}, {1.5707963267948966, 0})},
    {"circle_minus_four", Prim::Circle, N({-4}), NV({2, 1}), num(TypeReal, {2}, {1.7320508075688772, 0})},
    {"circle_hyperbolic_tangent", Prim::Circle, N({7}), NV({0, 0}), num(TypeReal, {2}, {0, 0})},
    {"circle_left_eight_declined", Prim::Circle, N({8}), NV({1, 2}), declined()},
    {"circle_fractional_left_declined", Prim::Circle, N({0.5}), NV({1, 2}), declined()},
    {"circle_outside_the_domain_declined", Prim::Circle, N({0}), NV({2, 0}), declined()},
    // logical functions and comparisons
    {"or", Prim::Or, NV({0, 0, 2}), NV({0, 3, 0}), num(TypeBool, {3}, {0, 1, 1})},
    {"and", Prim::And, NV({3, 0, 1}), NV({1, 1, 0}), num(TypeBool, {3}, {1, 0, 0})},
    {"not_or", Prim::BoolFn14, NV({0, 1}), N({0}), num(TypeBool, {2}, {1, 0})},
    {"not_and", Prim::BoolFn15, NV({1, 1}), NV({1, 0}), num(TypeBool, {2}, {0, 1})},
    {"less_is_exact", Prim::Less, N({1}), N({1 + 1e-14}), row(TrueConst)},
    {"greater_is_exact", Prim::Greater, N({1 + 1e-14}), N({1}), row(TrueConst)},
    {"less_or_equal_is_tolerant", Prim::LessEq, N({1 + 1e-14}), N({1}), row(TrueConst)},
    {"greater_or_equal_is_tolerant", Prim::GreaterEq, N({1}), N({1 + 1e-14}), row(TrueConst)},
    {"equal_is_tolerant", Prim::Equal, N({1}), N({1 + 1e-14}), row(TrueConst)},
    {"zero_equals_only_zero", Prim::Equal, N({0}), N({1e-300}), row(FalseConst)},
    {"tenth_equal_within_tolerance", Prim::Equal, NV({0.1, 0.2}), N({0.1 + 1e-15}), num(TypeBool, {2}, {1, 0})},
    {"comparison_vector", Prim::Less, NV({1, 2, 3}), NV({2, 2, 2}), num(TypeBool, {3}, {1, 0, 0})},
    {"equal_extends_the_right", Prim::Equal, NV({1, 2, 3}), N({2}), num(TypeBool, {3}, {0, 1, 0})},
    {"characters_less_stop", Prim::Less, S("ABC"), S("ABD"), stop(NotNumeric)},
    {"equal_lengths_must_agree", Prim::Equal, NV({1, 2}), NV({1, 2, 3}), stop(Incompatible)},
    // equal and not-equal through the array evaluator
    {"not_equal_pairs", Prim::NotEqual, NV({1, 2, 3}), NV({1, 5, 3}), num(TypeBool, {3}, {0, 1, 0})},
    {"not_equal_extends_the_right", Prim::NotEqual, NV({1, 2, 3}), N({2}), num(TypeBool, {3}, {1, 0, 1})},
    {"not_equal_extends_the_left", Prim::NotEqual, N({2}), NV({1, 2, 3}), num(TypeBool, {3}, {1, 0, 1})},
    {"not_equal_is_tolerant", Prim::NotEqual, NV({1, 2}), N({1 + 1e-14}), num(TypeBool, {2}, {0, 1})},
    {"characters_equal", Prim::Equal, S("ABC"), S("ABD"), num(TypeBool, {3}, {1, 1, 0})},
    {"characters_not_equal", Prim::NotEqual, S("ABC"), S("ABD"), num(TypeBool, {3}, {0, 0, 1})},
    {"character_extended", Prim::Equal, S("ABA"), S("A"), num(TypeBool, {3}, {1, 0, 1})},
    {"number_never_equals_a_character", Prim::Equal, S("AB"), N({65}), num(TypeBool, {2}, {0, 0})},
    {"number_differs_from_a_character", Prim::NotEqual, N({65}), S("AB"), num(TypeBool, {2}, {1, 1})},
    {"matrix_equal_scalar", Prim::Equal, NA({2, 2}, {1, 2, 3, 4}), N({4}), num(TypeBool, {2, 2}, {0, 0, 0, 1})},
    {"matrix_not_equal_one_element", Prim::NotEqual, NA({2, 2}, {1, 2, 3, 4}), NV({4}),
     num(TypeBool, {2, 2}, {1, 1, 1, 0})},
    {"unit_matrix_not_equal_vector", Prim::NotEqual, NA({1, 1}, {2}), NV({1, 2, 3}), num(TypeBool, {3}, {1, 0, 1})},
    {"matrices_not_equal", Prim::NotEqual, NA({2, 3}, {1, 2, 3, 4, 5, 6}), NA({2, 3}, {1, 0, 3, 4, 0, 6}),
     num(TypeBool, {2, 3}, {0, 1, 0, 0, 1, 0})},
    {"matrices_of_other_shapes_stop", Prim::NotEqual, NA({2, 3}, {1, 2, 3, 4, 5, 6}), NA({3, 2}, {1, 2, 3, 4, 5, 6}),
     stop(Incompatible)},
    {"empty_not_equal_empty", Prim::NotEqual, Row(EmptyConst), Row(EmptyConst), row(EmptyConst)},
    {"rank_three_not_implemented", Prim::NotEqual, NA({2, 1, 2}, {1, 2, 3, 4}), NA({2, 1, 2}, {1, 2, 3, 4}),
     stop(codegen_error("both const rank <= 2"))},
};

// Carries no state of its own. What the rows share lives in the global constant tables, which the
// test body resets.
class DyadicScalar : public testing::TestWithParam<Case> {};

TEST_P(DyadicScalar, Folds)
{
    const Case& t = GetParam();
    // Resetting after the operands were made would leave their row numbers referring to the
    // earlier contents of the tables.
    fresh_tables();
    // Left is made before right, and both before the fold, so constants are entered in the same
    // order on each run.
    const Operand l = t.left();
    const Operand r = t.right();
    // COMPUTE2 takes both flags first and then both rows, not one operand after the other. Handing
    // over a callable leaves expect_fold in control of the run, which matters for rows where the
    // fold stops instead of returning.
    expect_fold([&] { return COMPUTE2(code(t.fn), {l.flag, r.flag, l.row, r.row}); }, t.want);
}

// The suites in this file share the prefix Fold and are told apart by the fixture name, so the
// same row name may occur in both tables but not twice in one.
INSTANTIATE_TEST_SUITE_P(Fold, DyadicScalar, testing::ValuesIn(Cases), CaseName());

// The conformability rules of the array evaluator's equal and not-equal,
// which the scalar path's shape test does not reach.
struct EqualityStop {
    const char* name;
    MakeOperand left;
    MakeOperand right;
    // Complete text that the run must print, compared exactly, including the leading space and the
    // line end where there is one.
    std::string out;
};

// The numbers and the name are set up by the test: 9 is the value given to FoldNode, 3 is the
// second value in FoldAt, and MAIN is the function name entered in GlobalNames. Changing one of
// them there means changing this text too.
const std::string LengthError = " length error at 9 line 3. (in MAIN line 3)\n";

// Operands of equal rank but different lengths give the length error, and a matrix with a vector
// gives the rank error. The vector must not have exactly one element, since that would be extended
// over the matrix, as the row matrix_not_equal_one_element shows; two elements and none are
// therefore the values tried. The mixed pair of two elements is tried on either side.
const EqualityStop EqualityStops[] = {
    {"vectors_of_other_lengths", NV({1, 2}), NV({1, 2, 3}), LengthError},
    {"matrix_and_two_elements", NA({2, 2}, {1, 2, 3, 4}), NV({1, 2}), codegen_error("const rank error")},
    {"matrix_and_empty_vector", NA({2, 2}, {1, 2, 3, 4}), Row(EmptyConst), codegen_error("const rank error")},
    {"two_elements_and_matrix", NV({1, 2}), NA({2, 2}, {1, 2, 3, 4}), codegen_error("const rank error")},
    {"matrices_of_other_shapes", NA({2, 3}, {1, 2, 3, 4, 5, 6}), NA({3, 2}, {1, 2, 3, 4, 5, 6}), LengthError},
};

class EqualityConformability : public testing::TestWithParam<EqualityStop> {};

// Does by hand what is needed to reach the array evaluator: fetches both operands, sets the
// position that error messages report, and calls cntval for Equal. All rows expect the run to end
// with an error, so no answer is examined.
TEST_P(EqualityConformability, Stops)
{
    const EqualityStop& t = GetParam();
    fresh_tables();
    // A new context for each row, so values and shapes fetched for an earlier row cannot reach the
    // evaluator.
    FoldContext ctx;
    const Operand l = t.left();
    const Operand r = t.right();
    // ASSERT and not EXPECT, because the evaluator must not run on an operand that was not
    // fetched. Each operand has its own set of buffers.
    ASSERT_TRUE(fetch_operand(l.flag, l.row, ctx.left, ctx.FoldLeftValues, ctx.FoldLeftCharValues, ctx.FoldLeftShape));
    // The right operand goes to FoldCharValues and FoldOperandShape, whose names do not mention a
    // side; the left one uses FoldLeftCharValues and FoldLeftShape. Exchanging them would let one
    // fetch overwrite what the other stored.
    ASSERT_TRUE(fetch_operand(r.flag, r.row, ctx.right, ctx.FoldRightValues, ctx.FoldCharValues, ctx.FoldOperandShape));
    // The error text names the function being compiled, so a name has to be entered before the
    // run. The index obtained here links the two tables: GlobalNames holds the name at g, and
    // FunctionNameIndex refers to g.
    const int g = iNCX('G');
    GlobalNames[g] = make_name8("MAIN");
    FunctionNameIndex = {g};
    FoldNode = 9;
    // Placed before the assignment so that the earlier position is what gets kept; otherwise the
    // one made up for this test would carry over into later tests.
    ActivationSave keep(FoldAt);
    FoldAt = {0, 3};
    // The stop is expected to end the run, so the evaluator is called through run_captured, which
    // gives back the exit status and the printed text.
    auto [status, out] = run_captured([&] { cntval(ctx, 1, code(Prim::Equal)); });
    // The status is checked apart from the text, so a run that printed the right message but
    // carried on or ended in another way would still fail.
    EXPECT_EQ(status, ExitCompile);
    EXPECT_EQ(out, t.out);
}

INSTANTIATE_TEST_SUITE_P(Fold, EqualityConformability, testing::ValuesIn(EqualityStops), CaseName());

}  // namespace
