// The derived-code helpers that the code generator dispatches and rewrites
// with: the outer-product range, the boolean stand-ins of maximum, times and
// minimum, a derived code with its function replaced, and the last-axis
// scan of a first-axis one.  Codes worked out from primitives.def:
// or 12, and 13, less 16, plus 45, times 49, maximum 53, minimum 55.
#include <gtest/gtest.h>

#include "tables/primitives.h"

namespace kav {
namespace {

TEST(DerivedCodes, OuterProductsAreTheCodesOfKindFive)
{
    struct Row {
        int code;
        bool outer;
        const char* what;
    } rows[] = {
        {512, true, ".:or, the lowest function operand"},
        {545, true, ".:+"},
        {555, true, ".:_."},
        {900, true, "the last code the outer products keep"},
        {901, false, "above it the inner products begin"},
        {1245, false, "or:+, an inner product"},
        {500, false, "kind 5 with no function"},
        {445, false, "+\\. a first-axis scan"},
        {353, false, "~./. a first-axis reduction"},
        {45, false, "plus itself"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(is_outer_product(r.code), r.outer) << r.what;
}

TEST(DerivedCodes, BooleanFunctionOfMaximumTimesAndMinimum)
{
    struct Row {
        int f, on_booleans;
    } rows[] = {
        {53, 12},  // maximum of booleans is or
        {49, 13},  // times is and
        {55, 13},  // minimum is and
        {45, 45},  // plus stays
        {12, 12},  {13, 13}, {16, 16},
    };
    for (const Row& r : rows)
        EXPECT_EQ(boolean_function(r.f), r.on_booleans) << r.f;
}

TEST(DerivedCodes, OperandFunctionReplacedKeepsTheKind)
{
    struct Row {
        int code, g, expected;
    } rows[] = {
        {153, 12, 112},  // ~./ becomes or-reduce
        {349, 13, 313},  // */. becomes and-reduce along the first axis
        {255, 13, 213},  // _.\ becomes and-scan
        {455, 13, 413},  // _.\. along the first axis
        {553, 12, 512},  // .:~. becomes .:or
    };
    for (const Row& r : rows)
        EXPECT_EQ(with_operand_function(r.code, r.g), r.expected) << r.code;
}

TEST(DerivedCodes, LastAxisScanOfAFirstAxisScan)
{
    EXPECT_EQ(last_axis_scan(445), 245);
    EXPECT_EQ(last_axis_scan(416), 216);
    // A scan along the last axis already is itself.
    EXPECT_EQ(last_axis_scan(253), 253);
}

}  // namespace
}  // namespace kav
