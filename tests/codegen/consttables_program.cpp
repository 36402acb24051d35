// Writes CONSTTABLES.c: a file head whose constant tables hold numbers,
// booleans and strings of every kind that needs care (long initializers,
// large and inexact reals, exact progressions, escapes across the cuts of
// a long string, every byte value), and a program that compares each
// table with the values it was made from.  The test compiles it with
// -std=c11 -Wall -Werror, runs it, and expects "consttables: 0 failed".
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "codegen/consttables.h"
#include "codegen/emit.h"
#include "codegen/head.h"
#include "codegen/writer.h"
#include "consttables_fixture.h"
#include "file_head.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

using namespace kav;
using namespace kavtest;

namespace {

// The expected values stay doubles for all three element types: a double holds any 32-bit integer
// and 0 or 1 exactly, so nothing is lost before check_numbers turns them back into C text.
struct Numbers {
    int row;
    int type;
    std::vector<double> values;
};
// The length of text is its size(), never a terminator, because one of the strings contains a zero
// byte.
struct Chars {
    int row;
    std::string text;
};

// %a gives the exact binary value (0.5 becomes 0x1p-1), so the expected side does not depend on
// the decimal digits that the constant tables may use. The longest result for a double is well
// below 64 characters.
std::string hex(double x)
{
    char area[64];
    std::snprintf(area, sizeof area, "%a", x);
    return area;
}

std::string join(const std::vector<std::string>& items)
{
    std::string s;
    for (size_t i = 0; i < items.size(); ++i)
        s += (i ? ", " : "") + items[i];
    return s;
}

// The comparison of one table with its values, in a block of its own.
void check_numbers(const Numbers& n)
{
    const std::string name = num_const_name(n.row);
    const std::string count = std::to_string(n.values.size());
    // This is C source, not a finished message: the quotes and the \n stay escaped so that they
    // land inside the printf call of the generated program.
    const std::string what = "\"" + name + " %d\\n\"";
    std::vector<std::string> items;
    for (double v : n.values)
        items.push_back(n.type == TypeReal ? hex(v) : std::to_string(static_cast<int>(v)));
    GEN("  {");
    GEN(std::string("    static const ") + (n.type == TypeReal ? "double" : "int") + " want[] = {");
    for (const std::string& item : items)
        GEN("      " + item + ",");
    GEN("    };");
    // Booleans are packed 32 to an int, the first element in the highest bit. For 33 values, words
    // is (33 + 31) / 32 = 2, and element 32 is bit 31 of word 1.
    if (n.type == TypeBool) {
        const std::string words = std::to_string((n.values.size() + 31) / 32);
        GEN("    if (sizeof " + name + " != " + words + " * sizeof(int)) { fails++; printf(" + what + ", -1); }");
        GEN("    for (i = 0; i < " + count + "; i++)");
        GEN("      if (((" + name + "[i >> 5] >> (31 - (i & 31))) & 1) != want[i]) { fails++; printf(" + what +
            ", i); }");
        // The bits behind the last element must be zero; for 33 values this loop checks bits 33 to
        // 63.
        GEN("    for (i = " + count + "; i < 32 * " + words + "; i++)");
        GEN("      if ((" + name + "[i >> 5] >> (31 - (i & 31))) & 1) { fails++; printf(" + what + ", i); }");
    } else {
        // Comparing sizes catches a surplus or lacking element before any value is read; the index
        // -1 in the message marks a size failure. The values are then compared with !=, without a
        // tolerance, so a real that lost its last bit fails.
        GEN("    if (sizeof " + name + " != sizeof want) { fails++; printf(" + what + ", -1); }");
        GEN("    for (i = 0; i < " + count + "; i++)");
        GEN("      if (" + name + "[i] != want[i]) { fails++; printf(" + what + ", i); }");
    }
    GEN("  }");
}

void check_chars(const Chars& c)
{
    const std::string name = char_const_name(c.row);
    const std::string count = std::to_string(c.text.size());
    const std::string what = "\"" + name + " %d\\n\"";
    GEN("  {");
    GEN("    static const unsigned char want[] = {");
    std::vector<std::string> codes;
    // Plain char may be signed: without the cast, byte 200 would be written as -56 and would not
    // match the unsigned want array. Numeric codes also keep the expected side free of the escapes
    // being tested.
    for (char ch : c.text)
        codes.push_back(std::to_string(static_cast<unsigned char>(ch)));
    for (size_t i = 0; i < codes.size(); i += 16)
        GEN("      " + join(std::vector<std::string>(codes.begin() + static_cast<std::ptrdiff_t>(i),
                                                     codes.begin() + static_cast<std::ptrdiff_t>(
                                                                         std::min(i + 16, codes.size())))) +
            ",");
    GEN("    };");
    // The array must have exactly one element more than the text, and that element must be zero.
    // The index is the text's own size, so zero bytes inside the text do not shorten the check.
    GEN("    if (sizeof " + name + " != " + count + " + 1 || " + name + "[" + count + "] != 0) { fails++; printf(" +
        what + ", -1); }");
    GEN("    for (i = 0; i < " + count + "; i++)");
    GEN("      if ((unsigned char) " + name + "[i] != want[i]) { fails++; printf(" + what + ", i); }");
    GEN("  }");
}

// Gives a constant row a node before emit_constant_tables runs. The rows made after that call get
// none.
int listed(int row)
{
    constant_node(row, ConstType[row]);
    return row;
}

int listed_string(const std::string& s)
{
    const int h = make_string(s);
    constant_node(h, TypeChar);
    return h;
}

// The positions in ones count from 0 and must be below count; nothing checks them.
std::vector<double> bits(int count, const std::vector<int>& ones)
{
    std::vector<double> v(static_cast<size_t>(count), 0.0);
    for (int i : ones)
        v[static_cast<size_t>(i)] = 1;
    return v;
}

}  // namespace

int main()
{
    try {
        // The tables must exist before any row is made, and the code-line matrix before the first
        // line is emitted.
        initables();
        create_code_lines();
        reset_labels();
        emit_includes();
        emit_defines();

        std::vector<Numbers> numbers;
        std::vector<Chars> strings;
        auto number_table = [&](int type, const std::vector<double>& values) {
            // One vector feeds both make_numbers and the check, so the table and its expectation
            // cannot drift apart.
            numbers.push_back({listed(make_numbers(type, values)), type, values});
        };
        // The sum is 0.30000000000000004, not the double nearest 0.3, so it survives only if
        // written with 17 significant digits.
        const double x = 0.1 + 0.2;
        // Ones at both ends of the first word and at the start of the second: the words are
        // 0x88000001 and 0x80000000.
        number_table(TypeBool, bits(33, {0, 4, 31, 32}));
        // 170 values take (170 + 31) / 32 = 6 words; the fifth, elements 128 to 159, is all zero
        // and the last has 22 unused bits.
        number_table(TypeBool, bits(170, {1, 32, 64, 100, 169}));
        number_table(TypeBool, {1, 1, 1});
        // The signs alternate (1000000, -2000000, 3000000 and so on), so the values form no
        // arithmetic progression.
        std::vector<double> ints;
        for (int i = 1; i <= 13; ++i)
            ints.push_back(i % 2 ? 1000000 * i : -1000000 * i);
        ints.push_back(2147483647);
        ints.push_back(-2147483647);
        number_table(TypeInt, ints);
        number_table(TypeReal, {0.5, 2, -3.25, 1e-7, 3e9, -3e9, 2147483648.0, 1e10, 3e9 + 0.5, 1e300, 1.0 / 3, x});
        // A run of seven equal values is followed by the extremes of double: the smallest normal,
        // the smallest subnormal and the largest finite number.
        number_table(TypeReal, {x, x, x, x, x, x, x, 0.5, -1.2345678901234567e-300, 2.2250738585072014e-308,
                                4.9406564584124654e-324, 1.7976931348623157e308});
        const int pair = listed(BoolPairConst);
        numbers.push_back({pair, TypeBool, {0, 1}});
        // This row gets no node here; the checks alone name it.
        numbers.push_back({IntPairConst, TypeInt, {0, 1}});
        // First value 0.5, step 0.5, three values: 0.5, 1, 1.5. Its node goes into
        // MultiCallArgNodes before the tables are emitted.
        const int argument = make_numeric_progression(TypeReal, 0.5, 0.5, 3);
        MultiCallArgNodes = {constant_node(argument, TypeReal)};
        numbers.push_back({argument, TypeReal, {0.5, 1, 1.5}});

        // The escapes start at position 50 here and at position 121 in the next string, after 52 +
        // 69 plain letters.
        const std::string across52 = std::string(50, 'a') + "\\\n\t\"\"\"\"b";
        const std::string across71 = std::string(52, 'c') + std::string(69, 'd') + "\"\"\"\\\t\nend";
        std::string every_byte;
        for (int b = 0; b < 256; ++b)
            every_byte += static_cast<char>(b);
        for (const std::string& s : {std::string("ab\"c"), std::string("a?\?/b?\?=c"), std::string("\x01" "1\x02" "9"),
                                     std::string(52, 'e'), std::string(53, 'f'), across52, across71, every_byte})
            strings.push_back({listed_string(s), s});
        const int repeated = make_string("?");
        // One stored character stands for 60: the row is stretched by hand and flagged before its
        // node is made, and the check expects 60 question marks.
        StrLength[repeated] = 60;
        StrFlag.set(repeated);
        constant_node(repeated, TypeChar);
        strings.push_back({repeated, std::string(60, '?')});

        emit_constant_tables();
        emit_runtime_globals();

        // A segment that makes and names constants of its own.
        const std::vector<double> made_values = {x, -0.5};
        // These rows come into being after emit_constant_tables, as constants of a code segment
        // do, yet their checks expect complete tables too.
        numbers.push_back({make_numbers(TypeReal, made_values), TypeReal, made_values});
        numbers.push_back({make_numbers(TypeInt, {7}), TypeInt, {7}});
        const std::string made_text = "late \"?\\\n";
        strings.push_back({make_string(made_text), made_text});
        GEN("int main(void)");
        GEN("{");
        GEN("  int fails = 0;");
        for (const Numbers& n : numbers)
            check_numbers(n);
        for (const Chars& c : strings)
            check_chars(c);
        GEN("  printf(\"consttables: %d failed\\n\", fails);");
        GEN("  return fails != 0;");
        GEN("}");
        // Called after the last check, when the late constants have been made and named, and
        // before the file is written.
        write_constant_tables();
        WRITEFILE("CONSTTABLES");
    } catch (const RunStop& stop) {
        return stop.status;
    }
    return 0;
}
