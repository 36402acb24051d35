// The constant tables: which rows get a C array or string, in what order,
// at what place, and the lines of each kind of constant.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "codegen/consttables.h"
#include "codegen/emit.h"
#include "codegen/head.h"
#include "codegen/naming.h"
#include "codegen_fixture.h"
#include "consttables_fixture.h"
#include "tables/primitives.h"
#include "tables/store.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

constexpr int FirstRow = PredefinedConstCount;        // 21: the first constant a test makes
constexpr int FirstStrRow = PredefinedStrConstCount;  // 6

class ConstTables : public testing::Test {
protected:
    void SetUp() override
    {
        initables();
        // These globals keep their contents between tests, and the tests that loop over cases call
        // SetUp() again for every case, so both lists and the plan are reset here along with the
        // tables.
        MultiCallArgNodes.clear();
        MaterializedProgressions.clear();
        // The qualifier is needed because inside the fixture the bare name means the fixture class
        // itself.
        kav::ConstTables = ConstTablePlan{};
    }
};

// The head around the tables as DECLARE and CODEGEN leave it: the lines
// between the fixed c2 line and the first runtime global, with the
// segments (`segments`, which may name constants) generated in between.
Lines declarations(const std::function<void()>& segments = {})
{
    create_code_lines();
    GEN("#define QDPP 7");
    emit_constant_tables();
    GEN("   int  lf1= 0x80000000;");
    GEN("void FOO      (void)");
    // The default argument is an empty std::function, which would throw if called.
    if (segments)
        segments();
    GEN("}");
    write_constant_tables();
    const Lines lines = code_lines();
    // The lf1 line serves as the end marker: the table lines have to stand between the c2 line and
    // this one.
    const auto globals = std::find(lines.begin(), lines.end(), "   int  lf1= 0x80000000;");
    EXPECT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "#define QDPP 7");
    EXPECT_EQ(lines[1], "   int c2[2];");
    // Tests that a line follows the marker before reading it, so a missing marker gives a failed
    // comparison and not a read past the end.
    EXPECT_EQ(globals + 1 < lines.end() ? globals[1] : "", "void FOO      (void)");
    EXPECT_EQ(lines.back(), "}");
    // Drops the QDPP and c2 lines in front and everything from the marker on, which leaves just
    // the table lines to compare.
    return Lines(lines.begin() + 2, globals);
}

// ---- which rows, in which order -------------------------------------------

struct Selection {
    const char* what;
    // Runs after the tables are reset, so the rows it makes are numbered from c21 and h6 in the
    // order of the make calls.
    std::function<void()> build;
    Lines lines;
};

TEST_F(ConstTables, RowsChosenFromTheNodes)
{
    const Selection cases[] = {
        {"no constants: only the fixed line", [] {}, {}},
        {"group 1 before group 2, each row once at its first place",
         [] {
             // The first node holds b, but as an operand. Nodes that are no operand are taken
             // first, which gives a and then b from its last node; the operand nodes then add
             // nothing new, so c21 comes before c22.
             const int a = make_numbers(TypeInt, {1, 2});
             const int b = make_numbers(TypeInt, {3, 4});
             constant_node(b, TypeInt, application_node(code(Prim::Take)));  // an operand, first in node order
             constant_node(a, TypeInt);                                       // no operand
             constant_node(a, TypeInt, application_node(code(Prim::Rotate)));
             constant_node(b, TypeInt);
         },
         {"   int c21[2] = {1,2};", "   int c22[2] = {3,4};"}},
        {"a known parent drops its operand unless it is an assignment or ';'",
         [] {
             // The four rows are c21 to c24. The application nodes hold known values themselves
             // and are no operands, so they come first: c24 from the reverse, c22 from the
             // assignment. Among the operands, c21 is dropped because its parent's value is known,
             // while c23 is kept because its parent is ';'.
             const int dropped = make_numbers(TypeInt, {1, 2});
             const int assigned = make_numbers(TypeInt, {3, 4});
             const int indexed = make_numbers(TypeInt, {5, 6});
             const int whole = make_numbers(TypeInt, {7, 8});
             constant_node(dropped, TypeInt, application_node(code(Prim::Reverse), whole));
             constant_node(assigned, TypeInt, application_node(code(Prim::Assign), assigned));
             constant_node(indexed, TypeInt, application_node(code(Prim::IndexSep), whole));
         },
         {"   int c24[2] = {7,8};", "   int c22[2] = {3,4};", "   int c23[2] = {5,6};"}},
        {"the boolean 0 1 brings the integer 0 1 first",
         [] {
             // The integer pair c20 is written ahead of everything, although no node names it; the
             // boolean pair c19 waits for its own turn after c21.
             constant_node(make_numbers(TypeInt, {9, 9}), TypeInt);
             constant_node(BoolPairConst, TypeBool);
         },
         {"   int c20[2] = {0,1};", "   int c21[2] = {9,9};", "   int c19[1]= {0x40000000};"}},
        {"scalars, one element and no element give nothing",
         [] {
             constant_node(make_number(5, TypeInt), TypeInt);
             constant_node(make_numbers(TypeReal, {2.5}), TypeReal);
             constant_node(make_numbers(TypeInt, {}), TypeInt);
             constant_node(make_string("x"), TypeChar);
             constant_node(make_string(""), TypeChar);
         },
         {}},
        {"characters: an operand of a known ';' is dropped, of an assignment kept",
         [] {
             // The rule for ';' differs from that for numbers: there the operand of a known ';'
             // was kept, here "cd" gets no line.
             const int kept = make_string("ab");
             const int dropped = make_string("cd");
             constant_node(dropped, TypeChar, application_node(code(Prim::IndexSep), kept, TypeChar));
             constant_node(kept, TypeChar, application_node(code(Prim::Assign), kept, TypeChar));
         },
         {"   char h6[] = \"ab\";"}},
        {"numbers before characters",
         [] {
             // The character node comes first on purpose, to show that node order does not mix the
             // two kinds.
             constant_node(make_string("ab"), TypeChar);
             constant_node(make_numbers(TypeInt, {1, 2}), TypeInt);
         },
         {"   int c21[2] = {1,2};", "   char h6[] = \"ab\";"}},
    };
    for (const Selection& c : cases) {
        // All cases share one test body, so the reset has to be repeated by hand; without it the
        // second case would no longer start at c21.
        SetUp();
        c.build();
        EXPECT_EQ(declarations(), c.lines) << c.what;
    }
}

// Integer and real progressions are named by their progression text
// unless they are call arguments; boolean ones always have an array.
TEST_F(ConstTables, ProgressionsDeclaredAsArguments)
{
    // The arguments are type, first value, step and count, so this one is 1 3 5. Rows are numbered
    // in the order made: 21 here, then 22, 23, 24, and 25 for the one-element progression.
    const int argument = make_numeric_progression(TypeInt, 1, 2, 3);
    const int other_int = make_numeric_progression(TypeInt, 1, 1, 4);
    const int other_real = make_numeric_progression(TypeReal, 0.5, 0.5, 3);
    const int boolean = make_numeric_progression(TypeBool, 1, 0, 3);
    const int short_argument = make_numeric_progression(TypeInt, 7, 1, 1);
    const int arg_node = constant_node(argument, TypeInt);
    constant_node(other_int, TypeInt);
    constant_node(other_real, TypeReal);
    constant_node(boolean, TypeBool);
    const int short_node = constant_node(short_argument, TypeInt);
    const int char_node = constant_node(make_string("ab"), TypeChar);
    // Mixes in a string node and a -1, both of which must be skipped. The result follows the order
    // of this list, not of the rows, so 25 is expected before 21.
    MultiCallArgNodes = {char_node, short_node, arg_node, -1};
    ASSERT_EQ(argument, FirstRow);
    EXPECT_EQ(argument_progressions(), (std::vector<int>{short_argument, argument}));
    // Row 25 is an argument but has a single element, so it gets no array, and 22 and 23 are not
    // arguments. The boolean progression repeats 1 three times, bits 111 from the top of the word,
    // which gives 0xE0000000.
    EXPECT_EQ(declarations(), (Lines{"   int c21[3] = {1,3,5};", "   int c24[1]= {0xE0000000};", "   char h6[] = \"ab\";"}));
    // Lists the progressions that really got an array, so the one-element argument is absent
    // although argument_progressions() returned it.
    EXPECT_EQ(MaterializedProgressions, (std::vector<int>{argument, boolean}));
}

// ---- the lines of each kind ----------------------------------------------

struct Declaration {
    const char* what;
    std::function<int()> make;
    Lines lines;
};

// Expects freshly reset tables: the row made must be the first free one of its kind, 21 for
// numbers or 6 for strings. That gap is also what lets the row number alone choose between the
// numeric and the character lines.
void expect_lines(const Declaration& c)
{
    const int row = c.make();
    EXPECT_EQ(row == FirstRow || row == FirstStrRow, true) << c.what;
    EXPECT_EQ(row >= FirstRow ? numeric_table_lines(row) : character_table_lines(row), c.lines) << c.what;
}

// Gives count zeros with ones at the listed positions. Positions are not checked, so each must be
// below count.
std::vector<double> bits(int count, const std::vector<int>& ones)
{
    std::vector<double> v(static_cast<size_t>(count), 0.0);
    for (int i : ones)
        v[static_cast<size_t>(i)] = 1;
    return v;
}

TEST_F(ConstTables, BooleanWords)
{
    // Element i goes to word i / 32, starting from the highest bit, and unused low bits are 0.
    // Element 169 is in word 5 at place 9, so that word is 0x80000000 shifted right by 9, or
    // 0x00400000. A single word stays on the declaration line; from two words on, the initializer
    // gets its own lines.
    const Declaration cases[] = {
        {"1 1 1", [] { return make_numbers(TypeBool, {1, 1, 1}); }, {"   int c21[1]= {0xE0000000};"}},
        {"32 elements: one word", [] { return make_numbers(TypeBool, bits(32, {0, 31})); },
         {"   int c21[1]= {0x80000001};"}},
        {"33 elements: two words", [] { return make_numbers(TypeBool, bits(33, {4, 32})); },
         {"     int c21[2]=", "{0x08000000, 0x80000000};"}},
        {"five words on one line", [] { return make_numbers(TypeBool, bits(160, {0, 33, 66, 99, 159})); },
         {"     int c21[5]=", "{0x80000000, 0x40000000, 0x20000000, 0x10000000, 0x00000001};"}},
        {"six words: cut after the fifth comma", [] { return make_numbers(TypeBool, bits(170, {1, 32, 169})); },
         {"     int c21[6]=", "{0x40000000, 0x80000000, 0x00000000, 0x00000000, 0x00000000,",
          " 0x00400000};"}},
        {"a boolean progression", [] { return make_numeric_progression(TypeBool, 0, 1, 2); },
         {"   int c21[1]= {0x40000000};"}},
    };
    for (const Declaration& c : cases) {
        SetUp();
        expect_lines(c);
    }
}

TEST_F(ConstTables, IntegerLists)
{
    const Declaration cases[] = {
        {"the integer 0 1", [] { return make_numbers(TypeInt, {0, 1}); }, {"   int c21[2] = {0,1};"}},
        {"negative elements", [] { return make_numbers(TypeInt, {-5, 0, 2147483647, -2147483647}); },
         {"   int c21[4] = {-5,0,2147483647,-2147483647};"}},
        // "   int c21[12]" (14) + " = " (3) + the initializer (55): 72.
        {"72 characters: one line",
         [] { return make_numbers(TypeInt, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 12345678}); },
         {"   int c21[12] = {100,101,102,103,104,105,106,107,108,109,110,12345678};"}},
        {"73 characters: the initializer on its own lines",
         [] { return make_numbers(TypeInt, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 123456789}); },
         {"   int c21[12] =", "{100,101,102,103,104,105,", "106,107,108,109,110,123456789};"}},
        {"cut after every sixth comma",
         [] {
             // Thirteen long values pass the one-line limit and split into 6, 6 and 1, so the last
             // line holds a single element.
             std::vector<double> v;
             for (int i = 1; i <= 13; ++i)
                 v.push_back(1000000 * i);
             return make_numbers(TypeInt, v);
         },
         {"   int c21[13] =", "{1000000,2000000,3000000,4000000,5000000,6000000,",
          "7000000,8000000,9000000,10000000,11000000,12000000,", "13000000};"}},
        {"a progression: first value plus i times the step",
         [] { return make_numeric_progression(TypeInt, 10, -3, 4); }, {"   int c21[4] = {10,7,4,1};"}},
    };
    for (const Declaration& c : cases) {
        SetUp();
        expect_lines(c);
    }
}

TEST_F(ConstTables, RealLists)
{
    const double x = 0.1 + 0.2;  // 0.30000000000000004: 17 digits
    // 2147483648 is the boundary: it prints plain, while larger whole numbers get .0. The value
    // 3000000000.5 has a point already and gets nothing added. Seven copies of x at 19 characters
    // each make the six-comma piece 121 characters long, which is why it is cut again after its
    // third comma.
    const Declaration cases[] = {
        {"0.5 2", [] { return make_numbers(TypeReal, {0.5, 2}); }, {"   double c21[2] = {0.5,2};"}},
        {"-3.25 and 1e-07", [] { return make_numbers(TypeReal, {-3.25, 1e-7}); },
         {"   double c21[2] = {-3.25,1e-7};"}},
        {"large whole numbers get .0, 2147483648 does not",
         [] { return make_numbers(TypeReal, {3e9, 2147483648.0, 1e10, -3e9, 3e9 + 0.5}); },
         {"   double c21[5] =", "{3000000000.0,2147483648,10000000000.0,-3000000000.0,3000000000.5};"}},
        {"an exponent: .0 before it", [] { return make_numbers(TypeReal, {1e300, 1}); },
         {"   double c21[2] = {1.0e+300,1};"}},
        {"16 digits, 17 where 16 do not read back", [x] { return make_numbers(TypeReal, {1.0 / 3, x}); },
         {"   double c21[2] = {0.3333333333333333,0.30000000000000004};"}},
        {"a line of 73 characters or more is cut after its third comma",
         [x] { return make_numbers(TypeReal, {x, x, x, x, x, x, x, 0.5}); },
         {"   double c21[8] =", "{0.30000000000000004,0.30000000000000004,0.30000000000000004,",
          "0.30000000000000004,0.30000000000000004,0.30000000000000004,", "0.30000000000000004,0.5};"}},
        {"a long line with two commas stays whole, an empty row after it",
         [] {
             // The last piece holds three of these: 72 characters, two commas and the closing "};"
             // make 76. That is over the limit, but there is no third comma to cut after, so the
             // line stays whole and an empty one follows.
             const double y = -1.2345678901234567e-300;  // 24 characters
             return make_numbers(TypeReal, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, y, y, y});
         },
         {"   double c21[9] =", "{0.5,0.5,0.5,0.5,0.5,0.5,",
          "-1.2345678901234568e-300,-1.2345678901234568e-300,-1.2345678901234568e-300};", ""}},
        {"progressions are exact: 0.5 1 1.5", [] { return make_numeric_progression(TypeReal, 0.5, 0.5, 3); },
         {"   double c21[3] = {0.5,1,1.5};"}},
    };
    for (const Declaration& c : cases) {
        SetUp();
        expect_lines(c);
    }
}

// P is "   char h6[] = \"" (16 characters): three blanks bring the text
// after column 19.
TEST_F(ConstTables, CharacterStrings)
{
    const std::string a52(52, 'a');
    const std::string x51(51, 'x');
    const std::string b71(71, 'b');
    // A cut first line is 19 characters of prefix, 52 of text and the backslash, 72 in all; a
    // continuation holds 71 and the backslash. Continuations start at the first column, because
    // leading blanks would become part of the string. Lengths count escaped text: after 51 x's, a
    // quote would need places 52 and 53, so the cut falls before it.
    const Declaration cases[] = {
        {"ab\"c", [] { return make_string("ab\"c"); }, {"   char h6[] = \"ab\\\"c\";"}},
        {"52 characters: one line", [a52] { return make_string(a52); }, {"   char h6[] = \"" + a52 + "\";"}},
        {"53 characters: a 72-character line and the last one",
         [a52] { return make_string(a52 + "z"); }, {"      char h6[] = \"" + a52 + "\\", "z\";"}},
        {"52 + 71 + 2 characters", [a52, b71] { return make_string(a52 + b71 + "cd"); },
         {"      char h6[] = \"" + a52 + "\\", b71 + "\\", "cd\";"}},
        {"every '?' escaped, no trigraph", [] { return make_string("a?\?/b?\?=c"); },
         {"   char h6[] = \"a\\?\\?/b\\?\\?=c\";"}},
        {"three-digit octal escapes", [] { return make_string("\x01" "1\n\t\\"); },
         {"   char h6[] = \"\\0011\\012\\011\\\\\";"}},
        {"repeated characters are escaped too",
         [] {
             // One stored character with a length of 3 and the flag set stands for three quotes.
             // The escape has to be applied to each repetition, not just to the stored character.
             const int h = make_string("\"");
             StrLength[h] = 3;
             StrFlag.set(h);
             return h;
         },
         {"   char h6[] = \"\\\"\\\"\\\"\";"}},
        {"a cut moves before an escape", [x51] { return make_string(x51 + "\"tail"); },
         {"      char h6[] = \"" + x51 + "\\", "\\\"tail\";"}},
        {"a cut after a whole escape", [] { return make_string(std::string(50, 'x') + "\\yz"); },
         {"      char h6[] = \"" + std::string(50, 'x') + "\\\\\\", "yz\";"}},
    };
    for (const Declaration& c : cases) {
        SetUp();
        expect_lines(c);
    }
}

TEST_F(ConstTables, StringTexts)
{
    // Octal escapes have three digits because C reads up to three: byte 1 followed by the digit 7
    // must be \0017, as \17 would be one character. Bytes above 127 go the same way, 0xc8 being
    // 310 in octal.
    const struct {
        std::string text, c;
    } cases[] = {
        {"", ""},          {"abc", "abc"},         {"ab\"c", "ab\\\"c"}, {"\"\"", "\\\"\\\""},
        {"a\\b", "a\\\\b"}, {"'", "'"},             {"?", "\\?"},         {"\n", "\\012"},
        {"\x01" "7", "\\0017"}, {"\x7f\xc8", "\\177\\310"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NEWSTR(c.text), c.c) << c.text;
}

// ---- the rows the code names ----------------------------------------------

TEST_F(ConstTables, NamedRowsAreDeclared)
{
    // The rows made here are 21, 22 and 23, and the segment below adds 24 and 25. Only the first
    // two have nodes, and the scalar would get no array from its node alone.
    const int listed = make_numbers(TypeInt, {1, 2});
    const int scalar = make_number(5, TypeInt);
    const int progression = make_numeric_progression(TypeReal, 0.5, 0.5, 3);
    const int chars = make_string("ab");
    constant_node(listed, TypeInt);
    constant_node(scalar, TypeInt);
    // Naming a constant in generated code is enough to have it declared, even for a scalar or a
    // progression that the node rules skip.
    const Lines lines = declarations([&] {
        const int made = make_numbers(TypeReal, {1.5, 2.5});  // made while a segment is generated
        // An empty row that is named gets one element and no initializer, "int c25[1];", so the
        // name exists in the C code.
        const int empty = make_numbers(TypeInt, {});
        const int later_chars = make_string("q\"r");
        // 24 is named first and again at the end, yet it is declared once, after 21 to 23: the
        // order is by row, not by first use. EmptyConst adds no line of its own.
        for (int c : {made, listed, scalar, progression, EmptyConst, empty, made})
            GEN("  x = " + num_const_name(c) + "[0];");
        GEN("  y = " + char_const_name(later_chars) + "[0] + " + char_const_name(chars) + "[0];");
    });
    EXPECT_EQ(lines, (Lines{"   int c21[2] = {1,2};", "   int c22[1] = {5};", "   double c23[3] = {0.5,1,1.5};",
                            "   double c24[2] = {1.5,2.5};", "   int c25[1];", "   char h6[] = \"ab\";",
                            "   char h7[] = \"q\\\"r\";"}));
}

// The whole head keeps the lines after the defines; a second writing adds
// nothing.
TEST_F(ConstTables, WrittenOnceAtTheirPlace)
{
    constant_node(make_numbers(TypeInt, {4, 5}), TypeInt);
    create_code_lines();
    emit_defines();
    emit_constant_tables();
    emit_runtime_globals();
    const int count = CodeLineCount;
    write_constant_tables();
    write_constant_tables();
    const Lines lines = code_lines();
    // Just one line was added by the two calls. A fatal check, since the indexes below depend on
    // the number of lines.
    ASSERT_EQ(CodeLineCount, count + 1);
    EXPECT_EQ(lines[8], "#define QDPP 7");
    EXPECT_EQ(lines[9], "   int c2[2];");
    EXPECT_EQ(lines[10], "   int c21[2] = {4,5};");
    EXPECT_EQ(lines[11], "   int  lf1= 0x80000000;");
}

}  // namespace
