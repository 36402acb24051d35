#include "codegen/consttext.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kav3lib.h"
#include "tables/diagnostics.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr double Int32Limit = 2147483648.0;

std::string take_text(char* s)
{
    std::string text(s);
    std::free(s);
    return text;
}

bool reads_back(const std::string& text, double x) { return std::strtod(text.c_str(), nullptr) == x; }

// x in exponent form with `decimals` digits after the point, trimmed as the
// runtime trims its numbers.
std::string exponent_text(double x, int decimals)
{
    char area[64];
    std::snprintf(area, sizeof area, "%.*E", decimals, x);
    a_pack(area, 0);
    std::string text(area);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The text of c_number_text without the parentheses a minus sign brings.
std::string bare_number_text(double x)
{
    std::string text = c_number_text(x);
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
        text = text.substr(1, text.size() - 2);
    return text;
}

// A magnitude or a signed value inside a progression text: whole digits
// when integral and within the int range, else the real text.
std::string progression_number(double x)
{
    if (x == std::trunc(x) && std::fabs(x) < Int32Limit)
        return std::to_string(static_cast<long long>(x));
    return bare_number_text(x);
}

// A magnitude beyond 2^31 within the comparison tolerance does not count.
bool beyond_int_range(double x)
{
    const double a = std::fabs(x);
    return a > Int32Limit && !tolerant_equal(a, Int32Limit);
}

// The element of progression constant k at the index expression: start
// plus the index times the step, the step left out when it is 1.
std::string progression_at(int k, const std::string& index)
{
    const double b = ConstStep[k];
    std::string step;
    if (b != 1)
        step = "*" + std::string(b < 0 ? "-" : "") + progression_number(std::fabs(b));
    return "(" + progression_number(ConstValue[k]) + "+(" + index + ")" + step + ")";
}

bool numeric_progression(const OperandInfo& D)
{
    return (D.Type == TypeInt || D.Type == TypeReal) && D.IsConstant == 1 && ConstIsProgression[D.Number];
}

std::string octal_escape(unsigned char ch)
{
    char area[8];
    std::snprintf(area, sizeof area, "\\%03o", static_cast<unsigned>(ch));
    return area;
}

}  // namespace

// 16 digits as the runtime formats them; 17 when 16 lose the value.  Below
// 1e-5 the runtime keeps six decimals of the exponent form, so a value
// they lose is written with 16 and then 17 significant digits.
std::string real_text(double x)
{
    for (int digits : {16, 17}) {
        std::string text = take_text(a_fmtD(&x, digits, 1));
        if (reads_back(text, x))
            return text;
    }
    std::string text = exponent_text(x, 15);
    return reads_back(text, x) ? text : exponent_text(x, 16);
}

std::string c_number_text(double x)
{
    if (!std::isfinite(x))
        ERROR("constant value " + std::string(std::isnan(x) ? "nan" : "inf") + " has no C text");
    std::string s = real_text(x);
    if (s.find('-') != std::string::npos)
        s = "(" + s + ")";
    const size_t e = s.find('E');
    if (e != std::string::npos) {
        s[e] = 'e';
        if (s.find('.') == std::string::npos)
            s.insert(e, ".0");
        return s;
    }
    if (beyond_int_range(x) && s.find('.') == std::string::npos)
        s.insert(s.back() == ')' ? s.size() - 1 : s.size(), ".0");
    return s;
}

std::string CCVAL1(int c) { return c_number_text(ConstValue[c]); }

std::string c_char_text(char ch, char quote)
{
    const auto code = static_cast<unsigned char>(ch);
    if (ch == quote || ch == '\\' || ch == '?')
        return std::string{'\\', ch};
    if (code < 32 || code >= 127)
        return octal_escape(code);
    return std::string(1, ch);
}

std::string HHVAL1(int h) { return "'" + c_char_text(StrFirstChar[h], '\'') + "'"; }

std::string LCS1Q(int k)
{
    const double a = ConstValue[k];
    const double b = ConstStep[k];
    const std::string start = progression_number(std::fabs(a));
    if (b == 0)
        return a < 0 ? "(-" + start + ")" : start;
    return "(" + std::string(a < 0 ? "-" : "") + start + (b < 0 ? "-" : "+") + progression_number(std::fabs(b)) +
           "*v1)";
}

std::string c8(const NamingState& n, const OperandInfo& D, std::string_view T)
{
    const bool left = !T.empty() && T.front() == 'L';
    const std::string index(T.empty() ? std::string_view() : T.substr(1));
    const std::string& array = left ? n.LeftArrayText : n.RightArrayText;
    if (D.Count == 1)
        return array;
    // A constant progression gives its value at the index, never the
    // element text: a reduction puts the opening of its call in front of
    // that text.
    if (numeric_progression(D))
        return ConstStep[D.Number] == 0 ? LCS1Q(D.Number) : progression_at(D.Number, index);
    return array + "[" + index + "]";
}

namespace {

// The opening of a call ("max(") that a reduction put in front of an
// element text: a name followed by its parenthesis.
std::string call_opening(const std::string& e)
{
    std::size_t k = 0;
    while (k < e.size() && (std::isalpha(static_cast<unsigned char>(e[k])) != 0))
        ++k;
    return k > 0 && k < e.size() && e[k] == '(' ? e.substr(0, k + 1) : "";
}

}  // namespace

std::string c8R(const NamingState& n, std::string_view position)
{
    const OperandInfo& D = n.RightOpInfo;
    const std::string pos(position);
    if (D.Count == 1)
        return n.RightElemText;
    if (numeric_progression(D))
        return call_opening(n.RightElemText) + (ConstStep[D.Number] == 0
                                                    ? "(" + progression_number(ConstValue[D.Number]) + ")"
                                                    : progression_at(D.Number, pos));
    // The two characters after the first "[" are the loop counter.
    const std::string& e = n.RightElemText;
    const std::size_t bracket = e.find('[');
    const std::size_t k = bracket == std::string::npos ? e.size() + 1 : bracket + 1;
    std::string head = e.substr(0, std::min(k, e.size()));
    head.resize(k, ' ');
    return head + pos + (k + 2 < e.size() ? e.substr(k + 2) : "");
}

std::string get_sym(const std::vector<int>& P)
{
    std::string first, second;
    for (int p : P) {
        if (p < 0 || p >= SpelledCodeCount)
            return "";
        first += PrimSpelling[0][p];
        second += PrimSpelling[1][p];
    }
    std::string text = first + second;
    if (text.size() >= 2 && text[1] == ' ')
        text.pop_back();
    return text;
}

}  // namespace kav
