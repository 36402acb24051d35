#include "codegen/consttables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "analysis/typeshape/shaperules/shaperules.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/naming.h"
#include "codegen/primitives/functext.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr int CharTextColumn = 19;       // a long string's text starts after it
constexpr int FirstStringPiece = 52;     // characters of a long string on its first line
constexpr int StringPiece = 71;          // on each further line but the last
constexpr int OneLineListWidth = 72;     // a numeric declaration on one line
constexpr int ListItemsPerLine = 6;      // numbers per line of a long initializer
constexpr int LongRealLine = 73;         // a line of reals this long is cut again
constexpr int RealItemsPerHalf = 3;
constexpr int OneLineWordsWidth = 64;    // a boolean initializer on one line
constexpr int WordsPerLine = 5;
constexpr double Int32Limit = 2147483648.0;
constexpr double Tolerance = 1e-13;

bool is_number_node(int n) { return NodeType[n] != TypeChar; }
bool is_char_node(int n) { return NodeType[n] == TypeChar; }

// The nodes with a known value of the kind, in node order, the nodes that
// are no operand first; an operand stays when its parent's value is open
// or its parent is one of the codes given.
std::vector<int> node_values(bool (*kind)(int), std::initializer_list<Prim> parent_codes)
{
    std::vector<int> no_operand, operand;
    for (int n = 0; n <= NodeCount; ++n) {
        if (NodeValue[n] < 0 || !kind(n))
            continue;
        const int p = LineRoot[n];
        if (p < 0) {
            no_operand.push_back(NodeValue[n]);
            continue;
        }
        const int code = OpCode[NodeLink[p]];
        if (NodeValue[p] == -1 ||
            std::any_of(parent_codes.begin(), parent_codes.end(), [code](Prim c) { return code == c; }))
            operand.push_back(NodeValue[n]);
    }
    no_operand.insert(no_operand.end(), operand.begin(), operand.end());
    return no_operand;
}

int element_count(int N) { return real_to_int(ConstLength[N]); }

std::vector<double> numeric_elements(int N)
{
    std::vector<double> values;
    if (!constant_values(N, values))
        ERROR("constant " + std::to_string(N) + " has no stored values");
    return values;
}

}  // namespace

std::string characters(int N)
{
    const int length = std::max(StrLength[N], 0);
    if (length == 0)
        return "";
    if (StrFlag[N])
        return std::string(static_cast<size_t>(length), StrFirstChar[N]);
    const int start = StrOffset[N];
    if (length > 1 && (start < 0 || static_cast<size_t>(start) + length - 1 > CharPool.size()))
        ERROR("character constant " + std::to_string(N) + " has no stored characters");
    std::string s(1, StrFirstChar[N]);
    if (length > 1)
        s.append(CharPool.begin() + start, CharPool.begin() + start + length - 1);
    return s;
}

namespace {

// "   int cN" or "   double cN".
std::string declarator(int N)
{
    const std::string_view word = ConstType[N] == TypeReal ? "double" : "int";
    return "   " + std::string(word) + " " + num_const_name(N);
}

// Cuts text after every n-th comma; each piece but the last ends with its
// comma.
std::vector<std::string> cut_after_commas(const std::string& text, int n)
{
    std::vector<std::string> pieces;
    size_t from = 0;
    int commas = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == ',' && ++commas % n == 0) {
            pieces.push_back(text.substr(from, i + 1 - from));
            from = i + 1;
        }
    pieces.push_back(text.substr(from));
    return pieces;
}

// ---- booleans: 32 elements to a word ------------------------------------

std::vector<std::string> boolean_lines(int N, const std::vector<double>& bits)
{
    std::vector<std::string> words;
    for (size_t first = 0; first < bits.size(); first += 32) {
        std::uint32_t word = 0;
        for (size_t k = 0; k < 32; ++k)
            if (first + k < bits.size() && bits[first + k] != 0)
                word |= 0x80000000u >> k;
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(word));
        words.push_back(text);
    }
    const std::string D = declarator(N);
    if (words.size() == 1)
        return {D + "[1]= " + LeftBrace + words.front() + "};"};
    std::string init(1, LeftBrace);
    for (size_t w = 0; w < words.size(); ++w)
        init += (w == 0 ? "" : ", ") + words[w];
    init += "};";
    std::vector<std::string> lines = {"  " + D + "[" + std::to_string(words.size()) + "]="};
    if (init.size() <= static_cast<size_t>(OneLineWordsWidth)) {
        lines.push_back(init);
        return lines;
    }
    // Each further line starts with the blank after its cut.
    for (std::string& piece : cut_after_commas(init, WordsPerLine))
        lines.push_back(std::move(piece));
    return lines;
}

// ---- integers and reals -------------------------------------------------

bool large_and_whole(double v)
{
    const double a = std::fabs(v);
    if (!(a - Int32Limit > Tolerance * a))
        return false;
    const double whole = std::floor(v + Tolerance);
    return std::fabs(v - whole) <= Tolerance * std::max(a, std::fabs(whole));
}

// The item of one element: its exact text, "e" for the exponent, and for a
// large whole real ".0" where the text has no point.
std::string number_item(double v, bool real)
{
    if (!std::isfinite(v))
        ERROR("constant value " + std::string(std::isnan(v) ? "nan" : "inf") + " has no C text");
    std::string s = real_text(v);
    const size_t e = s.find('E');
    if (real && large_and_whole(v) && s.find('.') == std::string::npos)
        s.insert(e == std::string::npos ? s.size() : e, ".0");
    std::replace(s.begin(), s.end(), 'E', 'e');
    return s;
}

std::vector<std::string> number_lines(int N, const std::vector<double>& values)
{
    const bool real = ConstType[N] == TypeReal;
    std::string init(1, LeftBrace);
    for (size_t i = 0; i < values.size(); ++i)
        init += (i == 0 ? "" : ",") + number_item(values[i], real);
    init += "};";
    const std::string D2 = declarator(N) + "[" + std::to_string(values.size()) + "]";
    if (D2.size() + 3 + init.size() <= static_cast<size_t>(OneLineListWidth))
        return {D2 + " = " + init};
    std::vector<std::string> lines = {D2 + " ="};
    for (const std::string& piece : cut_after_commas(init, ListItemsPerLine)) {
        if (!real || piece.size() < static_cast<size_t>(LongRealLine)) {
            lines.push_back(piece);
            continue;
        }
        const std::vector<std::string> halves = cut_after_commas(piece, RealItemsPerHalf);
        if (halves.size() == 1) {
            // Too few items to cut: the line stays whole, an empty row after it.
            lines.push_back(piece);
            lines.push_back("");
            continue;
        }
        lines.push_back(halves[0]);
        std::string rest;
        for (size_t h = 1; h < halves.size(); ++h)
            rest += halves[h];
        lines.push_back(rest);
    }
    return lines;
}

// ---- strings --------------------------------------------------------------

// The escaped form of each character.
std::vector<std::string> string_pieces(const std::string& s)
{
    std::vector<std::string> pieces;
    pieces.reserve(s.size());
    for (char ch : s)
        pieces.push_back(c_char_text(ch, '"'));
    return pieces;
}

}  // namespace

std::string NEWSTR(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text)
        out += c_char_text(ch, '"');
    return out;
}

// The operand nodes of every call of a defined function: a function
// called from one place only is not in MultiCallArgNodes, yet its call
// passes the argument as an array all the same.
std::vector<int> call_argument_nodes()
{
    std::vector<int> nodes = MultiCallArgNodes;
    for (size_t f = 0; f < CallListEnds.size(); ++f)
        for (int c = CallListEnds[f][0]; c >= 0; c = CallCells[c][1]) {
            const int op = NodeLink[CallCells[c][0]];
            if (op < 0)
                continue;
            nodes.push_back(OpLeft[op]);
            nodes.push_back(OpRight[op]);
        }
    return nodes;
}

std::vector<int> argument_progressions()
{
    std::vector<int> rows;
    for (int n : call_argument_nodes())
        if (n >= 0 && is_number_node(n) && NodeValue[n] >= 0 && ConstIsProgression[NodeValue[n]])
            rows.push_back(NodeValue[n]);
    return REDU(rows);
}

std::vector<int> numeric_list()
{
    std::vector<int> list = node_values(is_number_node, {Prim::Assign, Prim::IndexSep});
    if (contains(list, BoolPairConst))
        list.insert(list.begin(), IntPairConst);
    return REDU(list);
}

std::vector<int> character_list() { return REDU(node_values(is_char_node, {Prim::Assign})); }

bool declares_numeric(int N, const std::vector<int>& arg_progressions)
{
    // An argument is passed as an array, an empty one too; one element
    // is passed by its value.
    if (contains(arg_progressions, N))
        return element_count(N) != 1;
    if (element_count(N) <= 1)
        return false;
    return !ConstIsProgression[N] || ConstType[N] == TypeBool;
}

std::vector<std::string> numeric_table_lines(int N)
{
    const std::vector<double> values = numeric_elements(N);
    if (values.empty())
        return {declarator(N) + "[1];"};
    return ConstType[N] == TypeBool ? boolean_lines(N, values) : number_lines(N, values);
}

std::vector<std::string> character_table_lines(int N)
{
    return string_literal_lines("   char " + char_const_name(N) + "[] = \"", characters(N), "\";");
}

// A long string: its first line puts the text after column 19, every line
// but the last ends with a backslash that continues the literal, and no
// line is cut inside an escape.
std::vector<std::string> string_literal_lines(const std::string& prefix, const std::string& s, const std::string& end)
{
    const std::vector<std::string> pieces = string_pieces(s);
    if (s.size() <= static_cast<size_t>(FirstStringPiece)) {
        std::string line = prefix;
        for (const std::string& p : pieces)
            line += p;
        return {line + end};
    }
    size_t next = 0;
    size_t left = 0;  // text length of the pieces not yet written
    for (const std::string& p : pieces)
        left += p.size();
    auto take = [&](size_t width) {
        std::string text;
        while (next < pieces.size() && text.size() + pieces[next].size() <= width)
            text += pieces[next++];
        left -= text.size();
        return text;
    };
    const size_t pad = prefix.size() < CharTextColumn ? CharTextColumn - prefix.size() : 0;
    std::vector<std::string> lines = {std::string(pad, ' ') + prefix + take(FirstStringPiece) + "\\"};
    while (left > static_cast<size_t>(StringPiece))
        lines.push_back(take(StringPiece) + "\\");
    lines.push_back(take(left) + end);
    return lines;
}

void select_constant_tables()
{
    NamedNumConsts.clear();
    NamedCharConsts.clear();
    ConstTables = ConstTablePlan{};
    const std::vector<int> args = argument_progressions();
    MaterializedProgressions.clear();
    for (int N : numeric_list())
        if (declares_numeric(N, args)) {
            ConstTables.numeric.push_back(N);
            if (ConstIsProgression[N])
                MaterializedProgressions.push_back(N);
        }
    for (int N : character_list())
        if (StrLength[N] > 1)
            ConstTables.character.push_back(N);
    ConstTables.row = CodeLineCount;
}

void write_constant_tables()
{
    if (ConstTables.row < 0)
        return;
    std::vector<int> numeric = ConstTables.numeric;
    std::vector<int> named = NamedNumConsts.rows();
    std::sort(named.begin(), named.end());
    for (int N : named)
        if (N != EmptyConst && !contains(numeric, N))
            numeric.push_back(N);
    std::vector<int> character = ConstTables.character;
    named = NamedCharConsts.rows();
    std::sort(named.begin(), named.end());
    for (int N : named)
        if (!contains(character, N))
            character.push_back(N);
    std::vector<std::string> lines;
    for (int N : numeric)
        for (std::string& line : numeric_table_lines(N))
            lines.push_back(std::move(line));
    for (int N : character)
        for (std::string& line : character_table_lines(N))
            lines.push_back(std::move(line));
    if (ConstTables.function_texts)
        for (std::string& line : function_text_tables())
            lines.push_back(std::move(line));
    insert_code_lines(ConstTables.row, lines);
    ConstTables = ConstTablePlan{};
}

}  // namespace kav
