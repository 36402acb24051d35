// Derived functions on constants: the split of a code into kind and
// function, DGET's report, and the outer and inner products, which are
// checked and reported but not folded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/constants/fold_context.h"
#include "fold_fixture.h"
#include "tables/static_tables.h"

using namespace kav;
using namespace kavtest;

namespace {

TEST(FoldDerived, SplitOfMonadicCodes)
{
    struct Case {
        int code;
        std::array<int, 3> split;
    };
    const Case cases[] = {
        {145, {1, 1, 45}}, {245, {1, 2, 45}}, {345, {1, 3, 45}}, {445, {1, 4, 45}},
        {112, {1, 1, 12}},  // a logical function qualifies too
        {545, {0, 5, 45}},  // an outer product is dyadic
        {45, {0, 0, 45}},   {126, {0, 1, 26}}, {146, {1, 1, 46}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DERIVEDFN(c.code), c.split) << c.code;
}

TEST(FoldDerived, SplitOfDyadicCodes)
{
    struct Case {
        int code;
        std::array<int, 3> split;
    };
    const Case cases[] = {
        {4549, {1, 45, 49}},
        {549, {1, 5, 49}},   // the outer product of a scalar function
        {527, {0, 5, 27}},   // deal is no scalar function
        {2549, {0, 25, 49}}, // nor is "not"
        {149, {0, 1, 49}},   // a reduction is monadic
        {649, {0, 6, 49}},   // kinds 6 to 11 name no scalar function
        {1221, {1, 12, 21}},
        {49, {0, 0, 49}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DERIVEDDFN(c.code), c.split) << c.code;
}

TEST(FoldDerived, DgetSpellsTheDerivedFunction)
{
    struct Case {
        std::array<int, 2> parts;
        std::string text;
    };
    const Case cases[] = {
        {{1, 45}, "+/RV"},        {{0, 45}, "+/RV"},     {{2, 47}, "-\\RV"},    {{3, 53}, "~./.RV"},
        {{4, 13}, "^\\.RV"},      {{5, 21}, "LV.:=RV"},  {{45, 49}, "LV+:*RV"}, {{12, 21}, "LV&:=RV"},
    };
    for (const Case& c : cases) {
        int n = 0;
        auto [status, out] = run_captured([&] { n = DGET(c.parts); });
        const std::string line = c.text + " in const is not implememted";
        EXPECT_EQ(out, line + "\n");
        EXPECT_EQ(n, static_cast<int>(line.size()));
    }
}

struct Case {
    const char* name;
    int fn;
    MakeOperand left;
    MakeOperand right;
    Expect want;
};

const std::string Outer = "const outer(.:f) is not implemented\n";
const std::string Inner = "const inner(f:g) is not implemented\n";

const Case Cases[] = {
    {"outer_product_reported", 549, NV({1, 2}), NV({3, 4, 5}), declined(Outer)},
    {"outer_product_of_characters_reported", 521, S("AB"), S("ABC"), declined(Outer)},
    {"inner_product_reported", 4549, NA({2, 3}, {1, 2, 3, 4, 5, 6}), NV({1, 2, 3}), declined(Inner)},
    {"inner_product_of_matrices", 4549, NA({2, 3}, {1, 2, 3, 4, 5, 6}), NA({3, 2}, {1, 2, 3, 4, 5, 6}),
     declined(Inner)},
    {"inner_product_lengths_disagree", 4549, NA({2, 3}, {1, 2, 3, 4, 5, 6}), NV({1, 2, 3, 4}),
     stop(framed(ErrorMessages(34)))},
    {"inner_product_scalar_left", 4549, N({2}), NV({1, 2, 3}), declined("LV+:*RV in const is not implememted\n")},
    {"inner_product_one_element_right", 4549, NV({1, 2, 3}), NV({4}),
     declined("LV+:*RV in const is not implememted\n")},
    {"inner_product_of_characters_stops", 4549, S("ABC"), S("ABC"), stop(framed(ErrorMessages(32)))},
    {"inner_equal_on_characters_reported", 1321, S("ABC"), S("ABD"), declined(Inner)},
};

class DerivedDyadic : public testing::TestWithParam<Case> {};

TEST_P(DerivedDyadic, ReportsWithoutFolding)
{
    const Case& t = GetParam();
    fresh_tables();
    const Operand l = t.left();
    const Operand r = t.right();
    expect_fold([&] { return COMPUTE2(t.fn, {l.flag, r.flag, l.row, r.row}); }, t.want);
}

INSTANTIATE_TEST_SUITE_P(Fold, DerivedDyadic, testing::ValuesIn(Cases), CaseName());

}  // namespace
