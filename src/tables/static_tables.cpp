/*
 * Builds the compiler's constant lookup tables and answers small queries on them. Constexpr
 * functions derive character tables, attribute columns, type rules, spellings and code sets from
 * PrimTable and from character ranges, and static_asserts check several sizes during the build.
 * The unnamed namespace holds the constexpr sources; the exported arrays are copied or computed,
 * and the exported attribute and spelling views point into those sources. The message, class and
 * symbol functions read the sources directly, so they work even while other globals are still
 * being initialised.
 */
#include "tables/static_tables.h"

#include <algorithm>

namespace kav {

namespace {

// Tests that no text is longer than width, because padded would cut a longer one without notice.
template <size_t N>
constexpr bool all_fit(const std::array<std::string_view, N>& texts, size_t width)
{
    for (std::string_view t : texts)
        if (t.size() > width)
            return false;
    return true;
}

// ErrorMessages finds a text by its position, not by the number written in it, so the two must
// agree: entry 12 has to begin with 12. Too few entries would still compile and leave empty texts
// at the end.
constexpr std::array<std::string_view, 53> Messages = {
    "0 THERE IS NO FUNCTION SO NAMED",
    "1 FUNCTION NAME MUST START WITH A NAME",
    "2 ILLEGAL CHARACTER AT LINE",
    "3 NAME EXPECTED",
    "4 FUNCTION NAME EXPECTED",
    "5 NUMERAL EXPECTED",
    "6 ILLEGAL NAME,NUMBER MUST BE SEPARATED FROM A NAME",
    "7 LABEL MUST START WITH A LETTER",
    "8 LOCAL VARIABLE NAME CAN'T BE USE AS A LABEL",
    "9 LABLE MUST CONSIST OF ALPHANUMERICAL CHARACTERS",
    "10 LABEL EXRESSION IS RESTRICTED FOR THE COMPILER",
    "11 WRONG LABEL EXPRESSION",
    "12 DUPLICATE NAME",
    "13 SYNTAX ERROR",
    "14 LABEL REQUIRED",
    "15 RIGHT PARENTHESIS REQUIRED",
    "16 LEFT BRACKET EXPECTED",
    "17 RIGHT BRACKET EXPECTED",
    "18 FUNCTION VALINCE DOES NOT FIT",
    "19 FUNCTION VALINCE IS ZERO",
    "20 UNBALANCED PARENTHESIS OR BRACKET",
    "21 OUTER PRODUCT MUST PRODUCE DYADIC DERIVED FUNCTION",
    "22 ILLEGAL APPEARANCE OF VAR., DUE TO A MISSING FN or non-exist label",
    "23 '.' EXPECTED FOR OUTER PRODUCT",
    "24 ONLY DYADIC FUNCTION CAN BE USED IN OUTER PRODUCT",
    "25 LEFT ARGUMENT MISSING",
    "26 INNER PRODUCT CAN ONLY APPLY TO SCALAR DYADIC FUNCTION",
    "27 NAME FOLLOW '->' MUST BE A LABEL",
    "28 BY BRANCH FORMAT RESTRICTION,'/' IS EXPECTED",
    "29 NO MULTIDIMENSIONAL INDEXING FOR LABEL SELECTION",
    "30 END OF LINE EXPECTED",
    "31 A NILADIC FUNCTION CALL MUST BE ALONE IN A LINE",
    "32 DOMAIN ERROR: ARGUMENT MUST BE NUMERIC",
    "33 INDEXED VARIABLE ASSIGNMENT EXPECTED",
    "34 SHAPES OF TWO CONSTANT OPERANDS IN COMPATIBLE",
    "35 NUMERICAL AND CHARACTER DATA CAN'T BE CONCATENATED",
    "36 LEFT RESHAPE ARGUMENT MUST BE A VECTOR",
    "37 ARGUMENT MUST BE BOOLEAN",
    "38 IOTA APPLEDS TO INTEGER SCALER ONLY",
    "39 VALUE ERROR: VARIABLE NOT INITIALIZED",
    "40 LEFT ARGUMENT MUST BE AN INTEGRAL VECTOR",
    "41 TWO ARGUMENTS NOT CONFORMABLE FOR CONCATENATE LENGTH ERROR",
    "42 RANK ERROR",
    "43 DOMAIN ERROR: LEFT ARGUMENT MUST BE NUMERICAL",
    "44 ILLEGAL LEFT ARGUMENT FOR TRANSPOSE",
    "45 TYPE ERROR",
    "46 SHAPE INCOMPATIBLE",
    "47 LEFT ARGUMENT MUST BE A VECTOR OR A SCALOR",
    "48 SHAPE ERROR OR VALUE ERROR",
    "49 INDEXING ERROR",
    "50 SHAPE ERROR IN INNER PRODUCT",
    "51 CIRCLE FUNCTION LEFT ARGUMENT MUST BE INTEGRAL",
    "52 ILLEGAL APPEARANCE OF '(', LIKELY DUE TO A MISSING FUNCTION",
};
static_assert(all_fit(Messages, ErrorMessageWidth));

constexpr std::array<std::string_view, 5> Messages2 = {
    "0 CHAR CLASSIFICATION CAN ONLY BE 'TEX'",
    "1 THIS CONSTANT SHOULD HAVE MORE THAN ONE ELEMENT",
    "2 VSINASM CAN ONLY BE _1 0 1",
    "3 DYADIC PRIMITIVE FUNCTIONS ONLY",
    "4 MONADIC PRIMITIVE FUNCTION ONLY",
};
static_assert(all_fit(Messages2, ErrorMessage2Width));

// Brings a text to exactly width characters; resize adds blanks on the right or cuts, and the
// asserts on both message tables rule out the cut.
std::string padded(std::string_view text, int width)
{
    std::string row(text);
    row.resize(width, ' ');
    return row;
}

constexpr std::array<char, 256> make_char_list()
{
    std::array<char, 256> list{};
    for (int i = 0; i < 256; ++i)
        list[i] = i >= 33 && i <= 126 ? static_cast<char>(i) : ' ';
    return list;
}

// Sorts one printable code into its class letter. The default takes what no test names, which
// within 33..126 is the double quote, the backquote and the two braces.
constexpr char class_of(int code)
{
    if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z'))
        return 'A';
    if (code >= '0' && code <= '9')
        return 'N';
    switch (code) {
    case '_': return 'M';
    case '.': return 'P';
    case '\'': return 'C';
    case '(': case '[': return 'D';
    case ')': case ']': return 'T';
    case ';': return 'E';
    case ':': return 'J';
    // These 19 characters are the ones symbol_code can read as function symbols, together with ';'
    // and '_', which have classes of their own. A character added here also needs a branch or a
    // DotSymbols row there.
    case '!': case '#': case '$': case '%': case '&': case '*': case '+': case ',': case '-':
    case '/': case '<': case '=': case '>': case '?': case '@': case '\\': case '^': case '|':
    case '~':
        return 'F';
    default:
        return 'X';
    }
}

constexpr std::array<char, 256> make_char_class()
{
    std::array<char, 256> classes{};
    for (int i = 0; i < 256; ++i)
        classes[i] = i >= 33 && i <= 126 ? class_of(i) : 'X';
    return classes;
}

constexpr std::array<char, 256> List = make_char_list();
constexpr std::array<char, 256> Classes = make_char_class();

constexpr int count_class(char letter)
{
    int n = 0;
    for (char c : Classes)
        n += c == letter;
    return n;
}
static_assert(count_class('A') == 52 && count_class('N') == 10 && count_class('F') == 19);
static_assert(count_class('D') == 2 && count_class('T') == 2);

// The attribute letters and type rules, one string or column per
// attribute, derived from the rows of primitives.def.
template <char PrimRow::*Letter>
struct LetterColumn {
    char text[PrimCodeCount];
    constexpr LetterColumn() : text{}
    {
        for (int p = 0; p < PrimCodeCount; ++p)
            text[p] = PrimTable[p].*Letter;
    }
    // The view points into this object, which must therefore outlive it; Arg, Operand and Result
    // live as long as the program. The text has no terminating zero, so the length must go along.
    constexpr std::string_view view() const { return {text, PrimCodeCount}; }
};

constexpr LetterColumn<&PrimRow::arg> Arg;
constexpr LetterColumn<&PrimRow::operand> Operand;
constexpr LetterColumn<&PrimRow::result> Result;

constexpr std::array<std::array<int, 3>, PrimCodeCount> make_type_rules()
{
    std::array<std::array<int, 3>, PrimCodeCount> rules{};
    for (int p = 0; p < PrimCodeCount; ++p)
        rules[p] = {PrimTable[p].type_limit, PrimTable[p].type_left, PrimTable[p].type_result};
    return rules;
}

// The codes of a family in code order; N must be its size.
template <size_t N>
constexpr std::array<int, N> family_codes(PrimFamily f, PrimFamily except = PrimFamily::None)
{
    std::array<int, N> codes{};
    size_t n = 0;
    for (int p = 0; p < PrimCodeCount; ++p)
        if (in_family(p, f) && !in_family(p, except)) {
            // Tests before storing, so that a surplus code never lands past the end. With N = 2
            // the third match throws.
            if (n == N)
                throw "family larger than its set";
            codes[n++] = p;
        }
    // Unfilled entries would stay 0, and 0 is itself a primitive code, so a short family must not
    // pass.
    if (n != N)
        throw "family smaller than its set";
    return codes;
}

// The dyadic scalar functions in the order code generation reads them:
// the logical and comparison functions and maximum and minimum, then the
// arithmetic ones, each group in code order.
constexpr std::array<int, 21> dyadic_scalar_codes()
{
    // Leaving out DyadicArith here keeps the two groups disjoint, so the 12 + 9 codes fill the 21
    // places without a repeat. As constexpr variables they make a wrong size a build error.
    constexpr auto other = family_codes<12>(PrimFamily::DyadicScalar, PrimFamily::DyadicArith);
    constexpr auto arith = family_codes<9>(PrimFamily::DyadicArith);
    std::array<int, 21> codes{};
    for (size_t i = 0; i < other.size(); ++i)
        codes[i] = other[i];
    for (size_t i = 0; i < arith.size(); ++i)
        codes[other.size() + i] = arith[i];
    return codes;
}

struct SpellingRows {
    char first[SpelledCodeCount];
    char second[SpelledCodeCount];
};

constexpr SpellingRows make_spelling()
{
    SpellingRows rows{};
    for (int p = 0; p < SpelledCodeCount; ++p) {
        std::string_view symbol = PrimTable[p].symbol;
        rows.first[p] = symbol[0];
        rows.second[p] = symbol.size() > 1 ? symbol[1] : ' ';
    }
    return rows;
}

constexpr SpellingRows Spelling = make_spelling();

// Symbol characters that take an optional "." as their second character,
// with their codes without and with it.
struct DotSymbol {
    char symbol;
    int plain;   // -1: "_" needs the "."
    int dotted;
};
// Symbols whose sole possible second character is the dot: '*' alone gives Signum and '*.' gives
// Exponential. '~', '<' and '>' are absent because they also combine with other characters;
// symbol_code handles them in its switch.
constexpr DotSymbol DotSymbols[] = {
    {'&', code(Prim::Or), code(Prim::Transpose)},
    {'?', code(Prim::Member), code(Prim::Roll)},
    {'*', code(Prim::Signum), code(Prim::Exponential)},
    {'%', code(Prim::Reciprocal), code(Prim::Ln)},
    {'#', code(Prim::Shape), code(Prim::MatrixInverse)},
    {'$', code(Prim::Reverse), code(Prim::ReverseFirst)},
    {'|', code(Prim::Magnitude), code(Prim::Factorial)},
    {'^', code(Prim::And), code(Prim::Take)},
    {'_', -1, code(Prim::Floor)},
    {'!', code(Prim::Iota), code(Prim::Drop)},
    {'+', code(Prim::Identity), code(Prim::Format)},
    {',', code(Prim::Ravel), code(Prim::CatenateFirst)},
    {'/', code(Prim::Compress), code(Prim::CompressFirst)},
    {'\\', code(Prim::Expand), code(Prim::ExpandFirst)},
};
static_assert(std::size(DotSymbols) == 14);

}  // namespace

const std::array<std::string_view, 53> ErrorMessageTexts = Messages;
const std::array<std::string_view, 5> ErrorMessage2Texts = Messages2;

// Throws std::out_of_range for k outside 0..52; a negative k becomes a huge index and fails the
// same test.
std::string ErrorMessages(int k)
{
    return padded(Messages.at(k), ErrorMessageWidth);
}

std::string ErrorMessages2(int k)
{
    return padded(Messages2.at(k), ErrorMessage2Width);
}

const std::array<char, 256> CharList = List;
const std::array<char, 256> CharClass = Classes;
const std::array<char, 256> AvChars = List;

char char_class(char c)
{
    // The cast matters where char is signed: byte 0xE9 would be index -23 without it and is 233
    // with it, which gives 'X'.
    return Classes[static_cast<unsigned char>(c)];
}

const std::string_view ArgRankClass = Arg.view();
const std::string_view OperandRule = Operand.view();
const std::string_view ResultShapeRule = Result.view();
const std::array<std::array<int, 3>, PrimCodeCount> PrimTypeRules = make_type_rules();
// The lengths are passed explicitly because the two rows have no terminating zero.
const std::array<std::string_view, 2> PrimSpelling = {std::string_view(Spelling.first, SpelledCodeCount),
                                                      std::string_view(Spelling.second, SpelledCodeCount)};

std::string spelling_of(int c)
{
    if (c < 0 || c >= SpelledCodeCount)
        return "";
    std::string text{Spelling.first[c], Spelling.second[c]};
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Tries the irregular symbols in the switch, then the regular ones in DotSymbols. The caller has
// to skip n when two is true and read it as the next symbol otherwise.
int symbol_code(char c, char n, bool value_to_left, bool& two)
{
    two = false;
    switch (c) {
    // These four symbols take no second character, so n is ignored and two stays false.
    case '=': return code(Prim::Equal);
    case ';': return code(Prim::IndexSep);
    case '-': return code(Prim::Negate);
    case '@': return code(Prim::PiTimes);
    case '~':
        two = n == '.' || n == '=';
        return code(n == '.' ? Prim::Ceiling : n == '=' ? Prim::NotEqual : Prim::Not);
    // The second character decides first; value_to_left counts for a lone '<' alone. With a value
    // on the left it is Less, without one GradeUp, while '<=' is LessEq in both positions.
    case '<':
        two = n == '.' || n == '-' || n == '=';
        return code(n == '.'   ? Prim::Encode
                    : n == '-' ? Prim::Assign
                    : n == '=' ? Prim::LessEq
                    : value_to_left ? Prim::Less
                                    : Prim::GradeUp);
    case '>':
        two = n == '.' || n == '=';
        return code(n == '.'   ? Prim::Decode
                    : n == '=' ? Prim::GreaterEq
                    : value_to_left ? Prim::Greater
                                    : Prim::GradeDown);
    default:
        break;
    }
    for (const DotSymbol& d : DotSymbols) {
        if (d.symbol != c)
            continue;
        two = n == '.';
        if (!two)
            return d.plain;
        // Drop is the one dotted code that depends on the left side: '!.' with no value there
        // becomes MonadicDrop.
        return d.dotted == Prim::Drop && !value_to_left ? code(Prim::MonadicDrop) : d.dotted;
    }
    return -1;
}

bool is_product_operand(int code)
{
    return in_family(code, PrimFamily::ProductOperand);
}

// The first two type codes share the text for int, so boolean values are declared as int too.
const std::array<std::string_view, 4> CTypeNames = {"  int ", "  int ", "double", "char  "};
// A size that does not match its family throws in family_codes. These arrays are const rather than
// constexpr, so that could surface at program start instead of during the build.
const std::array<int, 12> MonadicScalarFns = family_codes<12>(PrimFamily::MonadicScalar);
const std::array<int, 9> DyadicArithFns = family_codes<9>(PrimFamily::DyadicArith);
const std::array<int, 6> RelationalFns = family_codes<6>(PrimFamily::Relational);
const std::array<int, 2> ReduceFns = family_codes<2>(PrimFamily::ReduceFn);
const std::array<int, 2> ScanFns = family_codes<2>(PrimFamily::ScanFn);
const std::array<int, 12> DyadicMixedFns = family_codes<12>(PrimFamily::DyadicMixed);
const std::array<int, 21> DyadicScalarFns = dyadic_scalar_codes();

}  // namespace kav
