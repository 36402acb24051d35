// The static tables, checked against their texts and against each other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kav3lib.h"
#include "tables/static_tables.h"

using namespace kav;

namespace {

// Checks the padded rows that the functions return and the unpadded texts behind them. Misspelled
// words are expected as they stand, so correcting one in the table breaks this test.
TEST(StaticTables, MessageRowsAreWholeNumberedAndSpelledAsGiven)
{
    for (int k = 0; k < 53; ++k) {
        std::string row = ErrorMessages(k);
        EXPECT_EQ(row.size(), 69u);
        // Searching backwards from position 0 can match only at the start of the row. The blank
        // after the number keeps row 1 from accepting a text that begins with 12.
        EXPECT_EQ(row.rfind(std::to_string(k) + " ", 0), 0u) << row;
    }
    for (int k = 0; k < 5; ++k) {
        std::string row = ErrorMessages2(k);
        EXPECT_EQ(row.size(), 49u);
        EXPECT_EQ(row.rfind(std::to_string(k) + " ", 0), 0u) << row;
    }
    std::string all;
    for (std::string_view t : ErrorMessageTexts)
        all += std::string(t) + "\n";
    for (const char* word : {"VALINCE", "EXRESSION", "LABLE", "APPLEDS", "SCALER", "SCALOR", "IN COMPATIBLE"})
        EXPECT_NE(all.find(word), std::string::npos) << word;
    EXPECT_EQ(ErrorMessages(12), "12 DUPLICATE NAME" + std::string(52, ' '));
    // This text is exactly 69 characters long, so it fills a whole row and leaves no room for a
    // longer wording.
    EXPECT_EQ(ErrorMessageTexts[22], "22 ILLEGAL APPEARANCE OF VAR., DUE TO A MISSING FN or non-exist label");
    // This one is exactly 49 characters, the full row width, which is why no padding is written
    // here.
    EXPECT_EQ(ErrorMessages2(1), "1 THIS CONSTANT SHOULD HAVE MORE THAN ONE ELEMENT");
}

TEST(StaticTables, EveryCharacterHasAClass)
{
    // The pairs cover each class at least once, with bytes above 0x7f among them. Where char is
    // signed those bytes are negative, so the lookup has to treat them as unsigned to stay inside
    // its table.
    const std::pair<char, char> classes[] = {
        {' ', 'X'}, {'_', 'M'}, {':', 'J'}, {'\'', 'C'}, {'.', 'P'}, {'A', 'A'}, {'z', 'A'}, {'0', 'N'},
        {'9', 'N'}, {'(', 'D'}, {'[', 'D'}, {')', 'T'}, {']', 'T'}, {';', 'E'}, {'|', 'F'}, {'~', 'F'},
        {'\\', 'F'}, {'"', 'X'}, {'`', 'X'}, {'{', 'X'}, {'}', 'X'}, {'\t', 'X'}, {'\0', 'X'},
        {'\x7f', 'X'}, {'\xc8', 'X'}, {'\xff', 'X'}};
    for (auto [c, cls] : classes)
        EXPECT_EQ(char_class(c), cls) << static_cast<int>(static_cast<unsigned char>(c));
    std::string symbols;
    // Walking the codes in ascending order makes the collected string sorted, so the expected text
    // must list the symbols in character-code order. The underscore, colon and period are absent
    // because they have classes of their own.
    for (int c = 0; c < 256; ++c)
        if (char_class(static_cast<char>(c)) == 'F')
            symbols += static_cast<char>(c);
    EXPECT_EQ(symbols, "!#$%&*+,-/<=>?@\\^|~");
    EXPECT_EQ(CharList[' '], ' ');
    // Position 10, the newline, holds a blank instead of the control character itself.
    EXPECT_EQ(CharList[10], ' ');
    EXPECT_EQ(CharList['Q'], 'Q');
    EXPECT_EQ(AvChars, CharList);
}

TEST(StaticTables, PrimitiveAttributes)
{
    // Codes run from 0 to 100, so there are 101 entries and the last valid index is 100.
    EXPECT_EQ(ArgRankClass.size(), 101u);
    EXPECT_EQ(ArgRankClass[100], 'V');
    EXPECT_EQ(OperandRule[100], ' ');
    EXPECT_EQ(ResultShapeRule[100], 'Z');
    // A few decoded groups of the attribute letters.
    for (int p : {27, 32})
        EXPECT_EQ(ArgRankClass[p], 'S');
    for (int p = 45; p <= 65; p += 2)
        EXPECT_EQ(OperandRule[p], 'B');
    for (int p = 66; p <= 71; ++p) {
        EXPECT_EQ(OperandRule[p], 'Q');
        EXPECT_EQ(ResultShapeRule[p], 'G');
    }
    for (int p : {3, 4, 5, 6, 7, 8, 29, 72, 81})
        EXPECT_EQ(ResultShapeRule[p], 'F');
    // Each triple holds the limit, left and result columns in that order, as the full comparison
    // further down builds them.
    EXPECT_EQ(PrimTypeRules[0], (std::array<int, 3>{4, 5, 5}));
    EXPECT_EQ(PrimTypeRules[22], (std::array<int, 3>{3, 2, 2}));
    EXPECT_EQ(PrimTypeRules[57], (std::array<int, 3>{2, 2, 9}));
    EXPECT_EQ(PrimTypeRules[65], (std::array<int, 3>{2, 9, 2}));
    EXPECT_EQ(PrimTypeRules[100], (std::array<int, 3>{4, 2, 5}));
}

TEST(StaticTables, SpellingRowsAsGiven)
{
    // The two strings are read by column: column p holds the first and second character of code p.
    // Column 8 has a backslash above a period, which spelling_of joins, while a blank second
    // character is dropped, as for code 45.
    EXPECT_EQ(PrimSpelling[0],
              "<[;^!//\\\\?><&^  <<>>~=!><~??##,,!!$$&&$$||##++--**%%~~__**%%||!!@@,,,,,,/////\\\\\\\\\\,,,,,,,"
              "$$$$$$$$$$^");
    EXPECT_EQ(PrimSpelling[1],
              "-  .. . . ..     == = .   ..        ........        ........  ..                                    ");
    EXPECT_EQ(spelling_of(0), "<-");
    EXPECT_EQ(spelling_of(45), "+");
    EXPECT_EQ(spelling_of(8), "\\.");
    // A code whose column is blank gives an empty spelling, and so does -1, which lies outside the
    // table.
    EXPECT_EQ(spelling_of(14), "");
    EXPECT_EQ(spelling_of(100), "");
    EXPECT_EQ(spelling_of(-1), "");
    // The names checked here are padded to six characters, so the blanks are part of the expected
    // value.
    EXPECT_EQ(CTypeNames[0], "  int ");
    EXPECT_EQ(CTypeNames[2], "double");
    EXPECT_EQ(CTypeNames[3], "char  ");
}

// The stored code of a plain application of the symbol read at c n.
int application_code(char c, char n, bool value_to_left)
{
    bool two;
    int f = symbol_code(c, n, value_to_left, two);
    if (f < 0)
        return f;
    // For codes above 25 symbol_code answers with the monadic code, and the dyadic one follows it:
    // a minus with a value to its left gives 46 and becomes 47. Codes up to 25 are already final,
    // as 17 for "<=", and so is 66, which would otherwise turn into 67.
    if (value_to_left && f > 25 && f != 66)
        return f + 1;
    return f;
}

TEST(StaticTables, EverySpellingDecodesBackToItsCode)
{
    // Spelled differently from the statement text, or made by the parser
    // without a spelling of their own.
    auto skipped = [](int p) {
        return p == 40 || p == 41 || p == 62 || p == 63 || p == 99 || p == 66 || p == 14 || p == 15 || p == 1 ||
               (p >= 67 && p <= 98);
    };
    for (int p = 0; p < 100; ++p) {
        if (skipped(p))
            continue;
        char c = PrimSpelling[0][p];
        char n = PrimSpelling[1][p] == ' ' ? ' ' : PrimSpelling[1][p];
        // A spelling alone does not tell which form is meant, so both contexts are tried and one
        // match is enough. The symbol ">" belongs to codes 23 and 19: without a value to the left
        // it decodes to 23, with one to 19.
        int monadic = application_code(c, n, false);
        int dyadic = application_code(c, n, true);
        EXPECT_TRUE(monadic == p || dyadic == p) << "code " << p << " spelled " << c << n << " decodes to "
                                                 << monadic << " / " << dyadic;
    }
}

TEST(StaticTables, SymbolCodes)
{
    struct Case {
        char c, n;
        bool value_to_left;
        int code;
        bool two;
    };
    // Several symbols appear with and without a value to the left because that changes the code,
    // as "<" giving 24 or 16. In the "->" row the second character is not part of the symbol, so
    // only one character is consumed.
    const Case cases[] = {
        {'<', '-', true, 0, true},  {'<', '.', true, 11, true},  {'<', '=', true, 17, true},
        {'<', ' ', false, 24, false}, {'<', ' ', true, 16, false}, {'>', ' ', false, 23, false},
        {'>', ' ', true, 19, false}, {'>', '=', true, 18, true},   {'!', '.', true, 4, true},
        {'!', '.', false, 22, true}, {'^', '.', true, 3, true},    {'^', '.', false, 3, true},
        {'~', '=', true, 20, true},  {'~', '.', false, 52, true},  {'~', ' ', false, 25, false},
        {'/', '.', true, 6, true},   {'-', '>', true, 46, false},  {'_', '.', false, 54, true},
        {',', '.', true, 66, true},  {'|', '.', false, 62, true},  {'+', '.', false, 40, true},
        {'_', ' ', false, -1, false}, {'[', ' ', false, -1, false}, {'A', ' ', false, -1, false},
    };
    for (const Case& k : cases) {
        // Starting from the opposite of the expected flag makes the check fail unless symbol_code
        // really sets it.
        bool two = !k.two;
        EXPECT_EQ(symbol_code(k.c, k.n, k.value_to_left, two), k.code) << k.c << k.n;
        // When no code is found only the -1 is compared, and the flag is left unchecked.
        if (k.code >= 0) {
            EXPECT_EQ(two, k.two) << k.c << k.n;
        }
    }
    // These four codes sit at the edges of the accepted ranges 12 to 21 and 44 to 65: two just
    // inside and two just beyond.
    EXPECT_TRUE(is_product_operand(12));
    EXPECT_TRUE(is_product_operand(65));
    EXPECT_FALSE(is_product_operand(22));
    EXPECT_FALSE(is_product_operand(66));
}

// The columns derived from the rows of the primitive table, against the
// strings, columns and sets of the design as written there.
TEST(StaticTables, DerivedPrimitiveColumnsEqualTheDesignsTexts)
{
    // Character p of each string belongs to code p. The strings are written out in full so that a
    // changed row in the primitive table shows up here, and an intended change must be made in
    // both places.
    EXPECT_EQ(ArgRankClass,
              "AAAAAAAAAAAAAAAAAAAAAAVVVAASAAAASAAAAAAAAAMMAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAVV");
    EXPECT_EQ(OperandRule,
              "RIAUUJJJJACBBBBBBBBBBB     S V Q V W U W PMM B B B B B B B B B B BQQQQQQJJJJJJJJJJBBBBBBB     WWWWW  ");
    EXPECT_EQ(ResultShapeRule,
              "RROFFFFFFLIORRRRRRRRRRSVVRRVVFVGVRRRGGRRYYDDRRRRRRRRRRRRRRRRRRRRRRGGGGGGFFFFFFFFFFGGGGGGGRRRRRRRRRRSZ");
    // In these arrays the first three lines hold thirty codes each, in groups of ten, and the last
    // line holds the remaining eleven. Code 57 is the eighth number of the sixth group: limit 2,
    // left 2, result 9.
    const int limit[] = {
        4, 1, 1, 4, 4, 4, 4, 4, 4, 4,  2, 2, 0, 0, 0, 0, 2, 2, 2, 2,  4, 4, 3, 2, 2, 0, 1, 1, 4, 4,
        4, 4, 1, 4, 4, 4, 4, 4, 4, 4,  4, 2, 2, 2, 2, 2, 2, 2, 2, 2,  2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
        2, 2, 2, 2, 2, 2, 4, 4, 4, 4,  4, 4, 4, 4, 4, 4, 4, 4, 4, 4,  4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
        4, 4, 4, 4, 4, 4, 4, 4, 4, 4,  4};
    const int left[] = {
        5, 4, 1, 1, 1, 0, 0, 0, 0, 4,  2, 2, 0, 0, 0, 0, 2, 2, 2, 2,  4, 4, 2, 2, 2, 0, 1, 1, 2, 1,
        2, 8, 1, 4, 2, 1, 2, 1, 2, 1,  2, 1, 2, 2, 2, 2, 2, 2, 2, 2,  2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
        2, 2, 2, 2, 2, 9, 8, 8, 8, 8,  8, 8, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 8, 8, 8, 8, 8, 8, 8, 2,
        2, 2, 2, 2, 1, 1, 1, 1, 1, 1,  2};
    const int result[] = {
        5, 7, 1, 5, 5, 5, 5, 5, 5, 0,  6, 6, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 2, 1, 1, 0, 1, 1, 1, 5,
        5, 8, 1, 1, 5, 5, 5, 5, 5, 5,  3, 3, 2, 2, 5, 6, 5, 6, 1, 6,  2, 2, 1, 6, 1, 6, 2, 9, 2, 2,
        5, 6, 5, 6, 2, 2, 8, 8, 8, 8,  8, 8, 5, 5, 5, 5, 5, 5, 5, 5,  5, 5, 8, 8, 8, 8, 8, 8, 8, 5,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5,  5};
    for (int p = 0; p < PrimCodeCount; ++p)
        EXPECT_EQ(PrimTypeRules[p], (std::array<int, 3>{limit[p], left[p], result[p]})) << "code " << p;
    // Copying into a vector makes the comparison depend on order as well as content.
    // DyadicScalarFns is expected with 53 and 55 ahead of 45, so sorting that set would fail the
    // test.
    auto list = [](const auto& set) { return std::vector<int>(set.begin(), set.end()); };
    EXPECT_EQ(list(MonadicScalarFns), (std::vector<int>{26, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62, 64}));
    EXPECT_EQ(list(DyadicArithFns), (std::vector<int>{45, 47, 49, 51, 57, 59, 61, 63, 65}));
    EXPECT_EQ(list(RelationalFns), (std::vector<int>{16, 17, 18, 19, 20, 21}));
    EXPECT_EQ(list(ReduceFns), (std::vector<int>{5, 6}));
    EXPECT_EQ(list(ScanFns), (std::vector<int>{7, 8}));
    EXPECT_EQ(list(DyadicMixedFns), (std::vector<int>{2, 3, 4, 10, 11, 29, 31, 33, 35, 37, 39, 43}));
    EXPECT_EQ(list(DyadicScalarFns),
              (std::vector<int>{12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 53, 55, 45, 47, 49, 51, 57, 59, 61, 63, 65}));
    for (int p = 0; p < PrimCodeCount; ++p)
        EXPECT_EQ(is_product_operand(p), (p >= 44 && p <= 65) || (p >= 12 && p <= 21)) << "code " << p;
}

// The names and the derived-code arithmetic against the numbering of the
// language: a few codes by name, and the operator forms of the parser.
TEST(StaticTables, NamedCodesAndDerivedCodes)
{
    EXPECT_EQ(code(Prim::Assign), 0);
    EXPECT_EQ(code(Prim::Reshape), 29);
    EXPECT_EQ(code(Prim::Identity), 44);
    EXPECT_EQ(code(Prim::CatenateFirst), 66);
    EXPECT_EQ(code(Prim::Laminate6), 88);
    EXPECT_EQ(code(Prim::MonadicTake), 99);
    EXPECT_EQ(code(Prim::FunctionText), 100);
    // "+/" 145, "+\." 445, ".:*" 549, "+:*" 4549, "</" 116, ">:=" 1921.
    EXPECT_EQ(derived_code(OperatorKind::ReduceLast, dyadic_code(44)), 145);
    // A derived code is the operator kind times 100 plus the function: dyadic_code(44) is 45, and
    // kind 4 gives 445.
    EXPECT_EQ(derived_code(OperatorKind::ScanFirst, dyadic_code(44)), 445);
    EXPECT_EQ(outer_product_code(dyadic_code(48)), 549);
    // An inner product has no kind digit. It is the left function times 100 plus the right one, so
    // 45 and 49 give 4549.
    EXPECT_EQ(inner_product_code(dyadic_code(44), dyadic_code(48)), 4549);
    EXPECT_EQ(derived_code(OperatorKind::ReduceLast, dyadic_code(24)), 116);
    // The functions become 19 and 21, so the code is 19 * 100 + 21.
    EXPECT_EQ(inner_product_code(dyadic_code(23), dyadic_code(21)), 1921);
    // The hundreds digit of 4549 is 5, yet it is no outer product, so the kind cannot be taken
    // from that digit alone.
    EXPECT_EQ(operator_kind(4549), OperatorKind::Inner);
    EXPECT_EQ(inner_left_function(4549), 45);
    EXPECT_EQ(operand_function(445), 45);
    EXPECT_EQ(operator_kind(549), OperatorKind::Outer);
    EXPECT_EQ(operator_kind(29), OperatorKind::Plain);
    // Kinds 1 and 3 reduce, along the last and first axis, and kinds 2 and 4 scan likewise.
    EXPECT_TRUE(is_reduction(145) && is_reduction(345) && !is_reduction(245) && !is_reduction(4549));
    EXPECT_TRUE(is_scan(245) && is_scan(445) && !is_scan(145));
    // The same step as in application_code: 28 moves on to its dyadic neighbour 29, while 25 and
    // 66 stay as they are.
    EXPECT_EQ(plain_dyadic_code(28), 29);
    EXPECT_EQ(plain_dyadic_code(25), 25);
    EXPECT_EQ(plain_dyadic_code(66), 66);
    // Zero means that no axis was named, so named axes are counted from 1: the first axis gives 1
    // and CatenateAxis5 gives 6.
    EXPECT_EQ(catenate_axis(code(Prim::Catenate)), 0);
    EXPECT_EQ(catenate_axis(code(Prim::CatenateFirst)), 1);
    EXPECT_EQ(catenate_axis(code(Prim::CatenateAxis5)), 6);
    EXPECT_EQ(laminate_position(laminate_code(3)), 3);
    EXPECT_EQ(compress_axis_code(0), 6);
    EXPECT_EQ(expand_axis_code(0), 8);
    // The rotate codes are not contiguous: axis 0 uses 39 and axis 1 jumps to 94, directly after
    // the reverse code 93 for axis 5. Adding the axis to a single base would give wrong codes.
    EXPECT_EQ(rotate_axis_code(0), 39);
    EXPECT_EQ(rotate_axis_code(1), 94);
    EXPECT_EQ(reverse_axis_code(5), 93);
}

// The runtime's tolerant searches and the generated files' comparisons
// share one tolerance.
TEST(StaticTables, RuntimeToleranceIsTheGeneratedFilesOne)
{
    // Both checks compare doubles exactly, so the decimal text in QDCT has to parse to the very
    // same value as the two numeric constants.
    EXPECT_EQ(KAV_TOLERANCE, QDCTValue);
    EXPECT_EQ(std::stod(std::string(QDCT)), QDCTValue);
}

}  // namespace
