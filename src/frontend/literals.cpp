// Numeric and character literals of a statement, and the AV constant.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "analysis/typeshape/shapes.h"
#include "frontend/parse.h"
#include "tables/diagnostics.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// Outside the line this reads a blank, which ends a numeral, so the scanning loops need no end
// test.
char at(int pos)
{
    const std::string& t = Parse.CurLineText;
    return pos >= 0 && pos < static_cast<int>(t.size()) ? t[pos] : ' ';
}

char class_at(int pos)
{
    const std::string& k = Parse.CurLineClasses;
    return pos >= 0 && pos < static_cast<int>(k.size()) ? k[pos] : 'X';
}

bool is_digit_at(int pos)
{
    return class_at(pos) == 'N';
}

[[noreturn]] void numeral_expected()
{
    ERRMSG(ErrorMessages(5));
}

[[noreturn]] void separate_from_name()
{
    ERRMSG(ErrorMessages(6));
}

struct Numeral {
    double value;
    bool real;  // written with a point or a negative exponent, or too big for an int
};

// numeral := ["_"] digits ["." digits] ["E" ["_"] digits]
//          | "." digits ...          (a later numeral of a vector)
Numeral read_numeral()
{
    // A reference to the shared scan position, so what is read here is consumed for the caller
    // too. The numeral is rewritten in the form strtod accepts: "_3.5E_2" becomes "-3.5E-2".
    int& p = Parse.ScanPos;
    std::string text;
    bool real = false;
    if (at(p) == '_') {
        ++p;
        if (!is_digit_at(p))
            numeral_expected();
        text += '-';
    }
    while (is_digit_at(p))
        text += at(p++);
    // A numeral may begin with its point: ".5" is converted as "0.5".
    if (text.empty() || text == "-")
        text += '0';
    if (at(p) == '.') {
        ++p;
        if (!is_digit_at(p))
            numeral_expected();
        text += '.';
        while (is_digit_at(p))
            text += at(p++);
        real = true;
    }
    if (at(p) == 'E') {
        ++p;
        text += 'E';
        if (at(p) == '_') {
            ++p;
            text += '-';
            real = true;
        }
        if (!is_digit_at(p))
            numeral_expected();
        while (is_digit_at(p))
            text += at(p++);
    }
    // An exponent's E is consumed above, so a letter here touches the numeral, as in "12A".
    if (class_at(p) == 'A')
        separate_from_name();
    errno = 0;
    double value = std::strtod(text.c_str(), nullptr);
    // strtod returns infinity on overflow, so 1E999 is rejected here.
    if (!std::isfinite(value))
        numeral_expected();
    // A positive exponent alone does not make a real: 2E3 is the integer 2000, while 3000000000
    // exceeds an int and becomes real.
    if (!real && (value > INT_MAX || value < INT_MIN))
        real = true;  // an integer beyond 32 bits is kept as a real
    return {value, real};
}

// A scalar of this type and value among the scalar constants, or -1.
int find_scalar(int type, double value)
{
    // A vector keeps the start of its tail in ConstStep, so -1 there belongs to a constant without
    // one. The type must match too, which keeps 2 and 2.0 apart.
    for (int r = 0; r <= ConstCount; ++r)
        if (ConstShape[r] == ScalarShape && ConstStep[r] == -1.0 && !ConstIsProgression[r] && ConstType[r] == type &&
            ConstValue[r] == value)
            return r;
    return -1;
}

}  // namespace

// Reads one numeral or a blank-separated vector at ScanPos and returns the index of its constant.
// Scalars and the pair 0 1 reuse existing rows; any other vector gets a new row each time.
int nUMBER()
{
    int& p = Parse.ScanPos;
    std::vector<double> values;
    bool real = false;
    // A lone digit, directly followed by something that cannot continue a
    // numeral.
    char next = at(p + 1);
    // A blank or an E after the digit rules this path out, because a vector or an exponent may
    // follow.
    if (is_digit_at(p) && !is_digit_at(p + 1) && next != '_' && next != '.' && next != ' ' && next != 'E') {
        if (class_at(p + 1) == 'A')
            separate_from_name();
        int d = at(p) - '0';
        ++p;
        if (d == 0 || d == 1)
            return d == 0 ? FalseConst : TrueConst;
        values.push_back(d);
    } else {
        while (true) {
            Numeral n = read_numeral();
            values.push_back(n.value);
            real = real || n.real;
            if (at(p) != ' ')
                break;
            // The blank is consumed even when no numeral follows: after "3 4 +" the position is at
            // the plus. A second blank ends the vector.
            ++p;  // one blank separates the numerals of a vector
            if (!(is_digit_at(p) || at(p) == '_' || at(p) == '.'))
                break;
        }
    }

    if (values.size() == 1) {
        double v = values[0];
        // Tested by value before the type is looked at, so 1.0 gives TrueConst and _0 gives
        // FalseConst, since negative zero equals 0.
        if (v == 0 || v == 1)
            return v == 0 ? FalseConst : TrueConst;
        if (v == -1)
            return MinusOneConst;
        int type = real ? TypeReal : TypeInt;
        int found = find_scalar(type, v);
        if (found >= 0)
            return found;
        int c = iNCX('C');
        ConstValue[c] = v;
        ConstLength[c] = 1;
        ConstType[c] = type;
        ConstShape[c] = ScalarShape;
        return c;
    }
    if (values.size() == 2 && values[0] == 0 && values[1] == 1)
        return BoolPairConst;

    const int n = static_cast<int>(values.size());
    int c = iNCX('C');
    ConstValue[c] = values[0];
    ConstLength[c] = n;
    // One type serves the whole vector: 1 0 1 is Boolean, 1 2 integer, and 1 2.5 real because a
    // single real numeral is enough.
    bool all_bits = true;
    for (double v : values)
        all_bits = all_bits && (v == 0 || v == 1);
    ConstType[c] = all_bits ? TypeBool : real ? TypeReal : TypeInt;
    ConstShape[c] = sHAPE({static_cast<double>(n)});
    // The first value stays in ConstValue and the other n - 1 go to NCVTAIL, with ConstStep as
    // their start: 5 6 7 stores 5 in the row and 6 7 in the tail.
    int tail = iNCX0(n - 1, 'Y');
    for (int i = 1; i < n; ++i)
        NCVTAIL[tail + i - 1] = values[i];
    ConstStep[c] = tail;
    return c;
}

namespace {

// A new character constant of two or more characters.
int new_string(const std::string& s)
{
    const int n = static_cast<int>(s.size());
    int h = iNCX('H');
    // Splits the text as numeric vectors are split: "ABC" keeps A in the row and puts B and C in
    // CharPool from StrOffset.
    StrFirstChar[h] = s[0];
    StrLength[h] = n;
    int start = iNCX0(n - 1, 'W');
    StrOffset[h] = start;
    for (int i = 1; i < n; ++i)
        CharPool[start + i - 1] = s[i];
    StrShape[h] = sHAPE({static_cast<double>(n)});
    return h;
}

}  // namespace

// Expects ScanPos on the opening quote and leaves it behind the closing one. Each pass appends the
// text up to the next quote; if another quote follows directly, the pair stands for one quote and
// the loop goes on. 'IT''S' is read as IT, then a quote and S.
int sTRING()
{
    int& p = Parse.ScanPos;
    const std::string& line = Parse.CurLineText;
    std::string s;
    bool doubled = false;
    while (true) {
        ++p;  // past the opening quote, or the second quote of a pair
        size_t close = line.find('\'', p);
        if (close == std::string::npos) {
            print_line80(line);
            ERRMSG("UNBALANCED QUOTE");
        }
        if (doubled)
            s += '\'';
        s.append(line, p, close - p);
        p = static_cast<int>(close) + 1;
        if (at(p) != '\'')
            break;
        doubled = true;
    }
    if (s.empty())
        return EmptyStrConst;
    if (s.size() == 1) {
        // One-character constants are shared. The search requires offset -1, and the new row below
        // does not set StrOffset, so later reuse depends on iNCX leaving -1 there.
        for (int r = 0; r <= StrConstCount; ++r)
            if (StrFirstChar[r] == s[0] && StrOffset[r] == -1 && StrLength[r] == 1)
                return r;
        int h = iNCX('H');
        StrFirstChar[h] = s[0];
        StrLength[h] = 1;
        StrShape[h] = ScalarShape;
        return h;
    }
    return new_string(s);
}

// Makes a new constant on each call, without looking for an earlier one.
int INSQDAV()
{
    return new_string(std::string(AvChars.begin(), AvChars.end()));
}

}  // namespace kav
