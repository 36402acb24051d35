// Constant, element and primitive texts: numbers, character literals,
// progression elements, operand elements at an index, spellings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "codegen_fixture.h"
#include "codegen/consttext.h"
#include "codegen/naming.h"
#include "scan_fixture.h"
#include "tables/store.h"

using namespace kav;
using namespace kavtest;

namespace {

// Checks the C text that constants and operand elements turn into, comparing each result with a
// literal string or, for reals, with the double read back from it. Table rows come from
// make_number, make_character and make_progression, and their row numbers go to the text
// functions. Tests of indexed elements first fill the global Naming, since c8 and c8R take the
// array and element texts from there. Values that have no C text are checked through the stop
// status and the captured output.
class ConstText : public testing::Test {
protected:
    void SetUp() override
    {
        initables();
        // Several tests write array and element texts into this global, so a fresh value keeps one
        // test's texts from reaching the next.
        Naming = NamingState{};
    }
};

int number(double value) { return make_number(value, TypeReal); }
int progression(double start, double step) { return make_progression(start, step, TypeInt, 5); }

TEST_F(ConstText, NumbersInC)
{
    // The rows are TypeReal throughout, so 5 loses its decimals because it is whole. Negative
    // values and the small exponent forms carry their own parentheses. The ".0" on whole numbers
    // starts just above 2147483648: that value has none, 2147483649 has one.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {5, "5"},
        {5.0, "5"},  // a whole real stays whole
        {-2, "(-2)"},
        {0.5, "0.5"},
        {0, "0"},
        {123.456, "123.456"},
        {1.0 / 3, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},  // 16 digits would read back as 0.3
        {3e9, "3000000000.0"},
        {-3e9, "(-3000000000.0)"},
        {2147483648.0, "2147483648"},
        {2147483649.0, "2147483649.0"},
        {1e20, "100000000000000000000.0"},
        {1e-7, "(1.0e-7)"},
        {2.5e-6, "(2.5e-6)"},
        {1.234567891234e-7, "(1.234567891234e-7)"},  // beyond the six decimals of the small form
        {1e300, "1.0e+300"},
        {-1e-300, "(-1.0e-300)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCVAL1(number(c.value)), c.text) << c.value;
}

// Every text reads back as the double it was made from.
TEST_F(ConstText, RealTextsAreExact)
{
    // 9007199254740993 is 2^53+1, which rounds to 2^53 as a double. The limits cover the smallest
    // subnormal and the largest finite magnitude with either sign.
    const double values[] = {0.1,
                             1.0 / 3,
                             2.0 / 3,
                             1e23,
                             9007199254740993.0,
                             123456789.123456789,
                             -0.000012345678901234567,
                             1.2345678901234567e-7,
                             2.2250738585072014e-308,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max()};
    for (double x : values) {
        const std::string text = real_text(x);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), x) << text;
    }
}

TEST_F(ConstText, ValuesWithoutACTextStop)
{
    for (double x : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        const int c = number(x);
        // Status 99 marks a stop, so CCVAL1 must not return a text here. The row is made before
        // the capture, so the stop can come just from turning it into text.
        auto [status, out] = run_captured([c] { CCVAL1(c); });
        EXPECT_EQ(status, 99);
        EXPECT_NE(out.find("Error generating code in one function -- do more things -- \n"), std::string::npos);
    }
}

TEST_F(ConstText, CharacterLiterals)
{
    // Codes without a plain literal become three octal digits: newline is 10, hence 012, and 0xc8
    // is 200 = 3*64 + 1*8, hence 310. Where char is signed, 0xc8 is stored as -56, so the text
    // must come from the unsigned code.
    const struct {
        char ch;
        const char* literal;
    } cases[] = {
        {'A', "'A'"},      {' ', "' '"},       {'"', "'\"'"},       {'@', "'@'"},
        {'\'', "'\\''"},   {'\\', "'\\\\'"},   {'?', "'\\?'"},      {'\n', "'\\012'"},
        {'\0', "'\\000'"}, {'\x7f', "'\\177'"}, {'\xc8', "'\\310'"}, {'\x01', "'\\001'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HHVAL1(make_character(c.ch)), c.literal) << static_cast<int>(c.ch);
}

TEST_F(ConstText, ProgressionElements)
{
    // A negative step supplies its own minus in place of the plus: 10 and -2 give 10-2*v1, which
    // is 4 at v1 = 3. A step of 0 drops the index, and parentheses then remain just for a negative
    // value.
    const struct {
        double start, step;
        const char* text;
    } cases[] = {
        {1, 1, "(1+1*v1)"},       {0, 1, "(0+1*v1)"},         {10, -2, "(10-2*v1)"},
        {-3, 2, "(-3+2*v1)"},     {-4, 0, "(-4)"},            {7, 0, "7"},
        {0, 0.5, "(0+0.5*v1)"},   {1.5, -0.25, "(1.5-0.25*v1)"}, {-0.5, 0, "(-0.5)"},
        {3e9, 1, "(3000000000.0+1*v1)"}, {0, 1e-7, "(0+1.0e-7*v1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LCS1Q(progression(c.start, c.step)), c.text) << c.start << " " << c.step;
}

TEST_F(ConstText, OperandElementsAtAnIndex)
{
    Naming.LeftArrayText = "lo1";
    Naming.LeftElemText = "lo1[v1]";
    Naming.RightArrayText = "ro1";
    Naming.RightElemText = "ro1[v1]";
    // IsConstant is 0 in the descriptor that uses this number, so c8 must take it as a variable's
    // number and not look up the progression stored in that row.
    const int variable_row = progression(4, 4);  // a constant row, but the operand is a variable
    const OperandInfo array{TypeInt, 1, 0, 20, 5};
    const OperandInfo bool_progression{TypeBool, 1, 1, progression(0, 1), 5};
    const OperandInfo not_constant{TypeInt, 1, 0, variable_row, 5};
    // The first character of the index selects the side and is dropped: L takes the left array,
    // while R and X take the right one. An empty index falls to the right side with empty
    // brackets.
    EXPECT_EQ(c8(kav::Naming, array, "Lq1+u2"), "lo1[q1+u2]");
    EXPECT_EQ(c8(kav::Naming, array, "Rv1+v3-u1"), "ro1[v1+v3-u1]");
    EXPECT_EQ(c8(kav::Naming, array, "Xr1>>5"), "ro1[r1>>5]");
    EXPECT_EQ(c8(kav::Naming, array, ""), "ro1[]");
    EXPECT_EQ(c8(kav::Naming, bool_progression, "Ru1"), "ro1[u1]");
    EXPECT_EQ(c8(kav::Naming, not_constant, "Rv1"), "ro1[v1]");

    // The index is put in parentheses so that the step multiplies the whole of it: start 1, step
    // -2 and index v1+u1 with v1 = 2, u1 = 1 give 1+3*-2 = -5. A step of 1 leaves the factor out,
    // and the side letter makes no difference.
    const struct {
        double start, step;
        const char* index;
        const char* text;
    } progressions[] = {
        {1, 1, "Rv1+u1", "(1+(v1+u1))"},   {1, -2, "Rv1+u1", "(1+(v1+u1)*-2)"},
        {-3, 1, "Rn+v1", "(-3+(n+v1))"},   {0.5, 0.5, "Rv1", "(0.5+(v1)*0.5)"},
        {-0.5, -1.5, "Rv1", "(-0.5+(v1)*-1.5)"}, {2, 3, "Lq1", "(2+(q1)*3)"},
        // Step 0: the value itself, not the element text, which a
        // reduction may have opened with a call ("max(").
        {6, 0, "Rv1", "6"}, {-6, 0, "Rv1", "(-6)"},
    };
    for (const auto& p : progressions) {
        const OperandInfo d{TypeReal, 1, 1, progression(p.start, p.step), 5};
        EXPECT_EQ(c8(kav::Naming, d, p.index), p.text) << p.start << " " << p.step;
    }

    Naming.RightArrayText = "7";
    // Rank 0 with count 1 has nothing to index, so the index is dropped, even an empty one that
    // would give ro1[] on an array.
    const OperandInfo singleton{TypeInt, 0, 1, make_number(7, TypeInt), 1};
    EXPECT_EQ(c8(kav::Naming, singleton, "Rr0*v3-r0+u0"), "7");
    EXPECT_EQ(c8(kav::Naming, singleton, ""), "7");
}

TEST_F(ConstText, RightElementsAtAPosition)
{
    // c8R replaces what stands between the brackets of the current element text, or rebuilds the
    // expression for a numeric progression, where start 3 and step 2 at position 4 give (3+(4)*2)
    // = 11. In "(1+2*v1)" the leading parenthesis belongs to the progression; taken for a call
    // head it would be doubled.
    const struct {
        const char* name;
        OperandInfo operand;
        const char* element;  // RightElemText
        const char* position;
        const char* text;
    } cases[] = {
        {"pointer", {TypeInt, 2, 0, 20, 6}, "ro1[v1]", "q1+u2", "ro1[q1+u2]"},
        {"table at 0", {TypeInt, 1, 1, make_number(1, TypeInt, 4), 4}, "c5[v1]", "0", "c5[0]"},
        // The head of a call stays in front, its rest after the index.
        {"call head", {TypeReal, 2, 0, 20, 6}, "max(ro2[v1]", "r0*u2+u0", "max(ro2[r0*u2+u0]"},
        {"text after", {TypeInt, 2, 0, 20, 6}, "(ro1[v1]+1)", "u0", "(ro1[u0]+1)"},
        {"scalar variable", {TypeInt, 0, 0, 20, 1}, "v9", "q1+u2", "v9"},
        {"singleton subscript", {TypeInt, 1, 0, 20, 1}, "c5[0 ]", "q1+u2", "c5[0 ]"},
        {"no bracket", {TypeInt, 1, 0, 20, 5}, "v9", "q1+u2", "v9 q1+u2"},
        {"5 7 9 at 0", {TypeInt, 1, 1, make_progression(5, 2, TypeInt, 3), 3}, "c7[v1]", "0", "(5+(0)*2)"},
        {"step 2", {TypeInt, 1, 1, make_progression(3, 2, TypeInt, 6), 6}, "c7[v1]", "q1+u2", "(3+(q1+u2)*2)"},
        {"step 1", {TypeInt, 1, 1, make_progression(3, 1, TypeInt, 6), 6}, "c7[v1]", "q1+u2", "(3+(q1+u2))"},
        {"step -1", {TypeInt, 1, 1, make_progression(3, -1, TypeInt, 6), 6}, "c7[v1]", "q1+u2", "(3+(q1+u2)*-1)"},
        {"step 0", {TypeInt, 1, 1, make_progression(4, 0, TypeInt, 6), 6}, "c7[v1]", "q1+u2", "(4)"},
        // Reals are written exactly, not cut to integers.
        {"real steps", {TypeReal, 1, 1, make_progression(-0.5, -1.5, TypeReal, 6), 6}, "c7[v1]", "u0",
         "(-0.5+(u0)*-1.5)"},
        {"real step 0", {TypeReal, 1, 1, make_progression(2.5, 0, TypeReal, 6), 6}, "c7[v1]", "u0", "(2.5)"},
        // The opening of a reduction's call stays in front of a progression.
        {"call head, step 0", {TypeInt, 1, 1, make_progression(3, 0, TypeInt, 6), 6}, "max(3", "q1+u2", "max((3)"},
        {"call head, step 2", {TypeInt, 1, 1, make_progression(1, 2, TypeInt, 6), 6}, "min((1+2*v1)", "u0",
         "min((1+(u0)*2)"},
        {"parenthesised progression", {TypeInt, 1, 1, make_progression(1, 2, TypeInt, 6), 6}, "(1+2*v1)", "u0",
         "(1+(u0)*2)"},
        // Booleans and characters marked as progressions are read as tables.
        {"boolean", {TypeBool, 1, 1, make_progression(0, 1, TypeBool, 6), 6}, "ro0[v1]", "u2", "ro0[u2]"},
        {"character", {TypeChar, 1, 1, make_progression(0, 1, TypeInt, 6), 6}, "h3[v1]", "u2", "h3[u2]"},
    };
    for (const auto& c : cases) {
        Naming.RightOpInfo = c.operand;
        Naming.RightElemText = c.element;
        EXPECT_EQ(c8R(kav::Naming, c.position), c.text) << c.name;
    }
}

TEST_F(ConstText, Spellings)
{
    // A code without a spelling empties the whole text, as {45, 100} shows. A trailing blank is
    // not cut in every case: {3, 45} keeps the one that comes from code 45.
    const struct {
        std::vector<int> codes;
        const char* text;
    } cases[] = {
        {{0}, "<-"},  {{3}, "^."},     {{45}, "+"},     {{62}, "!."},
        {{14}, " "},  {{15}, " "},     {{100}, ""},     {{-1}, ""},       {{}, ""},
        {{3, 45}, "^+. "},  // first characters, then second characters
        {{45, 14}, "+  "},  // second character blank: the last one goes
        {{45, 100}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get_sym(c.codes), c.text);
}

}  // namespace
