// The monadic scalar functions on constants, the answers for an empty
// operand, and the reductions and scans that are reported, not folded.
// Every value is worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/constants/fold_context.h"
#include "fold_fixture.h"
#include "tables/static_tables.h"

using namespace kav;
using namespace kavtest;

namespace {

// Folds one-operand functions on constants through COMPUTE1 and checks the answer, a stop or a
// decline with its message. A row of Cases gives the function code, a maker for the operand and
// the wanted outcome; the test body prepares the tables, makes the operand and then starts the
// fold. The rows cover element-by-element functions, the fixed answers for an empty vector, and
// reductions and scans, which are folded only for that empty vector.
struct Case {
    const char* name;
    int fn;
    MakeOperand operand;
    Expect want;
};

// Brings named primitives to the plain int that the table stores, so that they can stand beside
// the reduction and scan codes, which are written as numbers.
constexpr int fn(Prim p) { return code(p); }
// Wanted where characters reach an arithmetic function or a reduction. Such an operand stops the
// fold, unlike a numeric value outside a function's domain, which is declined.
const std::string NotNumeric = framed(ErrorMessages(32));

// In the reduction and scan rows the hundreds select the form: 1 reduce, 2 scan, 3 first-axis
// reduce, 4 first-axis scan. The last two digits select the function, so 145 is plus reduce, 445
// plus scan along the first axis, and 353 maximum reduce along the first axis. An empty vector
// reduces to the identity of the function, 0 for plus and 1 for times, but an empty matrix is
// declined. Types are checked as well as values: negating the booleans 0 1 gives the integers 0
// -1.
const Case Cases[] = {
    {"negate_real_scalar", fn(Prim::Negate), N({2.5}), num(TypeReal, {}, {-2.5})},
    {"negate_keeps_the_matrix_shape", fn(Prim::Negate), NA({2, 3}, {1, 2, 3, 4, 5, 6}),
     num(TypeInt, {2, 3}, {-1, -2, -3, -4, -5, -6})},
    {"negate_booleans_gives_integers", fn(Prim::Negate), NV({0, 1}), num(TypeInt, {2}, {0, -1})},
    {"conjugate_keeps_booleans", fn(Prim::Identity), NV({1, 0, 1}), num(TypeBool, {3}, {1, 0, 1})},
    {"conjugate_keeps_integer_type", fn(Prim::Identity), NV({1, 0, 1}, TypeInt), num(TypeInt, {3}, {1, 0, 1})},
    {"magnitude", fn(Prim::Magnitude), NV({-3, 2.5}), num(TypeReal, {2}, {3, 2.5})},
    {"one_element_zero_keeps_its_row", fn(Prim::Magnitude), NV({0}), num(TypeBool, {1}, {0})},
    {"ceiling_within_tolerance", fn(Prim::Ceiling), N({3.00000000000001}), num(TypeInt, {}, {3})},
    {"floor_within_tolerance", fn(Prim::Floor), N({2.99999999999999}), num(TypeInt, {}, {3})},
    {"ceiling_of_a_fraction", fn(Prim::Ceiling), NV({2.3, -2.3}), num(TypeInt, {2}, {3, -2})},
    {"signum_is_integer", fn(Prim::Signum), NV({0, -3, 7}), num(TypeInt, {3}, {0, -1, 1})},
    {"signum_of_bits_stays_integer", fn(Prim::Signum), NV({1, 0, 1}), num(TypeInt, {3}, {1, 0, 1})},
    {"not", fn(Prim::Not), NV({0, 1, 1, 0}), num(TypeBool, {4}, {1, 0, 0, 1})},
    {"not_of_a_non_boolean_declined", fn(Prim::Not), NV({0, 2}), declined()},
    {"reciprocal", fn(Prim::Reciprocal), N({4}), num(TypeReal, {}, {0.25})},
    {"reciprocal_of_zero_declined", fn(Prim::Reciprocal), NV({4, 0}), declined()},
    {"pi_times", fn(Prim::PiTimes), N({1}), num(TypeReal, {}, {3.141592653589793})},
    {"exponential", fn(Prim::Exponential), NV({0, 1}), num(TypeReal, {2}, {1, 2.718281828459045})},
    {"exponential_overflow_declined", fn(Prim::Exponential), N({1000}), declined()},
    {"logarithm", fn(Prim::Ln), NV({1, 2.718281828459045}), num(TypeReal, {2}, {0, 1})},
    {"logarithm_of_zero_declined", fn(Prim::Ln), N({0}), declined()},
    {"logarithm_of_a_negative_declined", fn(Prim::Ln), N({-1}), declined()},
    {"factorial", fn(Prim::Factorial), NV({5, 3}), num(TypeInt, {2}, {120, 6})},
    {"factorial_of_zero_is_boolean_one", fn(Prim::Factorial), N({0}), num(TypeBool, {}, {1})},
    {"factorial_22_is_real", fn(Prim::Factorial), N({22}), num(TypeReal, {}, {1124000727777607680000.0})},
    {"factorial_23_declined", fn(Prim::Factorial), N({23}), declined()},
    {"factorial_of_a_fraction_declined", fn(Prim::Factorial), N({3.7}), declined()},
    {"factorial_of_a_negative_declined_silently", fn(Prim::Factorial), N({-1}), declined()},
    {"character_operand_stops", fn(Prim::Magnitude), S("ABC"), stop(NotNumeric)},
    // empty operands
    {"negate_of_empty_is_row_2", fn(Prim::Negate), Row(EmptyConst), row(EmptyConst)},
    {"plus_reduce_of_empty_is_0", 145, Row(EmptyConst), row(FalseConst)},
    {"times_reduce_of_empty_is_1", 149, Row(EmptyConst), row(TrueConst)},
    {"maximum_reduce_of_empty", 153, Row(EmptyConst), row(MinnConst)},
    {"minimum_reduce_of_empty", 155, Row(EmptyConst), row(MaxnConst)},
    {"and_reduce_of_empty_is_1", 113, Row(EmptyConst), row(TrueConst)},
    {"or_reduce_of_empty_is_0", 112, Row(EmptyConst), row(FalseConst)},
    {"less_equal_reduce_of_empty_is_1", 117, Row(EmptyConst), row(TrueConst)},
    {"first_axis_reduce_of_empty", 349, Row(EmptyConst), row(TrueConst)},
    {"scan_of_empty_is_empty", 245, Row(EmptyConst), row(EmptyConst)},
    {"first_axis_scan_of_empty_is_empty", 445, Row(EmptyConst), row(EmptyConst)},
    {"reduce_of_empty_matrix_declined", 145, NA({3, 0}, {}), declined()},
    {"negate_of_empty_matrix_declined", fn(Prim::Negate), NA({0, 2}, {}), declined()},
    // reductions and scans are reported
    {"plus_reduce_reported", 145, NV({1, 2, 3}), declined("+/RV in const is not implememted\n")},
    {"times_scan_reported", 249, NV({1, 2}), declined("*\\RV in const is not implememted\n")},
    {"maximum_first_axis_reduce_reported", 353, NA({2, 2}, {1, 2, 3, 4}), declined("~./.RV in const is not implememted\n")},
    {"first_axis_scan_reported", 445, N({1}), declined("+\\.RV in const is not implememted\n")},
    {"reduce_of_characters_stops", 145, S("ABC"), stop(NotNumeric)},
    {"reduce_of_a_non_scalar_function_is_no_monadic_primitive", 126, NV({1, 2}),
     declined(ErrorMessages2(4) + "\n")},
};

// GoogleTest matches suites by name and not by namespace, so this name must differ from other
// suites linked into the same test program.
class MonadicScalar : public testing::TestWithParam<Case> {};

TEST_P(MonadicScalar, Folds)
{
    const Case& t = GetParam();
    // Must come before the operand is made, because the maker returns a row number that refers to
    // the constant tables.
    fresh_tables();
    const Operand o = t.operand();
    // The fold is passed as a callable, so expect_fold decides when it runs and can observe a stop
    // or a message as well as a returned answer. The operand is made beforehand and stays outside
    // that observation.
    expect_fold([&] { return COMPUTE1(t.fn, {o.flag, o.row}); }, t.want);
}

INSTANTIATE_TEST_SUITE_P(Fold, MonadicScalar, testing::ValuesIn(Cases), CaseName());

}  // namespace
