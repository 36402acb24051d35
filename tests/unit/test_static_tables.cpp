// The static tables, checked against their texts and against each other.
#include <gtest/gtest.h>

#include <string>

#include "tables/static_tables.h"

using namespace kav;

namespace {

TEST(StaticTables, MessageRowsAreWholeNumberedAndSpelledAsGiven)
{
    for (int k = 0; k < 53; ++k) {
        std::string row = ErrorMessages(k);
        EXPECT_EQ(row.size(), 69u);
        // rfind from position 0 can match only at the start of the row. The blank after the number
        // keeps 1 from matching row 12.
        EXPECT_EQ(row.rfind(std::to_string(k) + " ", 0), 0u) << row;
    }
    for (int k = 0; k < 5; ++k) {
        std::string row = ErrorMessages2(k);
        EXPECT_EQ(row.size(), 49u);
        EXPECT_EQ(row.rfind(std::to_string(k) + " ", 0), 0u) << row;
    }
    std::string all;
    // The newline between texts keeps a word from being found across the joint of two rows. The
    // odd spellings are part of the expected texts and must stay.
    for (std::string_view t : ErrorMessageTexts)
        all += std::string(t) + "\n";
    for (const char* word : {"VALINCE", "EXRESSION", "LABLE", "APPLEDS", "SCALER", "SCALOR", "IN COMPATIBLE"})
        EXPECT_NE(all.find(word), std::string::npos) << word;
    // The text has 17 characters, so 52 blanks fill the row to 69. Text 22 below has exactly 69
    // and needs none.
    EXPECT_EQ(ErrorMessages(12), "12 DUPLICATE NAME" + std::string(52, ' '));
    EXPECT_EQ(ErrorMessageTexts[22], "22 ILLEGAL APPEARANCE OF VAR., DUE TO A MISSING FN or non-exist label");
    EXPECT_EQ(ErrorMessages2(1), "1 THIS CONSTANT SHOULD HAVE MORE THAN ONE ELEMENT");
}

TEST(StaticTables, EveryCharacterHasAClass)
{
    const std::pair<char, char> classes[] = {
        {' ', 'X'}, {'_', 'M'}, {':', 'J'}, {'\'', 'C'}, {'.', 'P'}, {'A', 'A'}, {'z', 'A'}, {'0', 'N'},
        {'9', 'N'}, {'(', 'D'}, {'[', 'D'}, {')', 'T'}, {']', 'T'}, {';', 'E'}, {'|', 'F'}, {'~', 'F'},
        {'\\', 'F'}, {'"', 'X'}, {'`', 'X'}, {'{', 'X'}, {'}', 'X'}, {'\t', 'X'}, {'\0', 'X'},
        {'\x7f', 'X'}, {'\xc8', 'X'}, {'\xff', 'X'}};
    for (auto [c, cls] : classes)
        EXPECT_EQ(char_class(c), cls) << static_cast<int>(static_cast<unsigned char>(c));
    std::string symbols;
    for (int c = 0; c < 256; ++c)
        if (char_class(static_cast<char>(c)) == 'F')
            symbols += static_cast<char>(c);
    // The loop visits codes in rising order, so the expected string is sorted by code. Full
    // equality catches a symbol that joins or leaves the class.
    EXPECT_EQ(symbols, "!#$%&*+,-/<=>?@\\^|~");
    EXPECT_EQ(CharList[' '], ' ');
    // Code 10, the line feed, holds a blank, while an ordinary character such as Q stands at its
    // own code.
    EXPECT_EQ(CharList[10], ' ');
    EXPECT_EQ(CharList['Q'], 'Q');
    EXPECT_EQ(AvChars, CharList);
}

TEST(StaticTables, PrimitiveAttributes)
{
    // The attribute tables cover codes 0 to 100, one more than the spelling rows, which end at 99.
    EXPECT_EQ(ArgRankClass.size(), 101u);
    EXPECT_EQ(ArgRankClass[100], 'V');
    EXPECT_EQ(OperandRule[100], ' ');
    EXPECT_EQ(ResultShapeRule[100], 'Z');
    // A few decoded groups of the attribute letters.
    for (int p : {27, 32})
        EXPECT_EQ(ArgRankClass[p], 'S');
    // Only odd codes are checked: in this range a symbol has a pair of codes, the odd one for the
    // form with a value to its left.
    for (int p = 45; p <= 65; p += 2)
        EXPECT_EQ(OperandRule[p], 'B');
    for (int p = 66; p <= 71; ++p) {
        EXPECT_EQ(OperandRule[p], 'Q');
        EXPECT_EQ(ResultShapeRule[p], 'G');
    }
    for (int p : {3, 4, 5, 6, 7, 8, 29, 72, 81})
        EXPECT_EQ(ResultShapeRule[p], 'F');
    EXPECT_EQ(PrimTypeRules[0], (std::array<int, 3>{4, 5, 5}));
    EXPECT_EQ(PrimTypeRules[22], (std::array<int, 3>{3, 2, 2}));
    EXPECT_EQ(PrimTypeRules[57], (std::array<int, 3>{2, 2, 9}));
    EXPECT_EQ(PrimTypeRules[65], (std::array<int, 3>{2, 9, 2}));
    EXPECT_EQ(PrimTypeRules[100], (std::array<int, 3>{4, 2, 5}));
}

TEST(StaticTables, SpellingRowsAsGiven)
{
    EXPECT_EQ(PrimSpelling[0],
              "<[;^!//\\\\?><&^  <<>>~=!><~??##,,!!$$&&$$||##++--**%%~~__**%%||!!@@,,,,,,/////\\\\\\\\\\,,,,,,,"
              "$$$$$$$$$$^");
    EXPECT_EQ(PrimSpelling[1],
              "-  .. . . ..     == = .   ..        ........        ........  ..                                    ");
    EXPECT_EQ(spelling_of(0), "<-");
    EXPECT_EQ(spelling_of(45), "+");
    EXPECT_EQ(spelling_of(8), "\\.");
    EXPECT_EQ(spelling_of(14), "");
    // Code 100 and -1 lie outside the spelling rows and give an empty string, as does code 14,
    // whose columns are both blank.
    EXPECT_EQ(spelling_of(100), "");
    EXPECT_EQ(spelling_of(-1), "");
    // Type names are padded to six characters, so the blanks are part of the value.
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
    // symbol_code returns the even code of a pair for both forms, so a minus with a value to its
    // left comes back as 46 and is stored as 47. Codes up to 25 already depend on the left value,
    // as with < giving 16 or 24, and 66 has no such partner.
    if (value_to_left && f > 25 && f != 66)
        return f + 1;
    return f;
}

TEST(StaticTables, EverySpellingDecodesBackToItsCode)
{
    // Spelled differently from the statement text, or made by the parser
    // without a spelling of their own.
    auto skipped = [](int p) {
        // For example, +. decodes to 40 though the table spells 40 as |, and |. decodes to 62
        // though the table has !. there. Codes 14 and 15 are blank, and [ is no symbol to
        // symbol_code.
        return p == 40 || p == 41 || p == 62 || p == 63 || p == 99 || p == 66 || p == 14 || p == 15 || p == 1 ||
               (p >= 67 && p <= 98);
    };
    for (int p = 0; p < 100; ++p) {
        if (skipped(p))
            continue;
        char c = PrimSpelling[0][p];
        char n = PrimSpelling[1][p] == ' ' ? ' ' : PrimSpelling[1][p];
        int monadic = application_code(c, n, false);
        int dyadic = application_code(c, n, true);
        // One match is enough, since a spelling can stand for two codes: < decodes to 24 without a
        // left value and to 16 with one, and both rows must pass.
        EXPECT_TRUE(monadic == p || dyadic == p) << "code " << p << " spelled " << c << n << " decodes to "
                                                 << monadic << " / " << dyadic;
    }
}

TEST(StaticTables, SymbolCodes)
{
    struct Case {
        char c, n;
        bool value_to_left;
        // This is the raw result of symbol_code, before application_code adds one for a left
        // value. It is -1 when the characters form no primitive.
        int code;
        bool two;
    };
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
        // Starting from the opposite value proves that symbol_code sets the flag itself. For a
        // result of -1 the flag is not checked.
        bool two = !k.two;
        EXPECT_EQ(symbol_code(k.c, k.n, k.value_to_left, two), k.code) << k.c << k.n;
        if (k.code >= 0) {
            EXPECT_EQ(two, k.two) << k.c << k.n;
        }
    }
    EXPECT_TRUE(is_product_operand(12));
    // 65 and 66 fix the upper edge of the accepted codes.
    EXPECT_TRUE(is_product_operand(65));
    EXPECT_FALSE(is_product_operand(22));
    EXPECT_FALSE(is_product_operand(66));
}

}  // namespace
