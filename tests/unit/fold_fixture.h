// Shared helpers of the evaluator tests: constants made by hand on fresh
// tables, and the contents of a result row read back column by column.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/constants/evaluate.h"
#include "analysis/typeshape/shapes.h"
#include "scan_fixture.h"
#include "tables/store.h"

namespace kavtest {

// Names a parameterised case after its `name` field.
struct CaseName {
    template <class P>
    std::string operator()(const testing::TestParamInfo<P>& p) const
    {
        return p.param.name;
    }
};

// The type the parser gives these values: boolean for 0s and 1s, integer
// for whole numbers, else real.
inline int natural_type(const std::vector<double>& values)
{
    bool bits = true, whole = true;
    for (double v : values) {
        bits = bits && (v == 0 || v == 1);
        whole = whole && v == std::floor(v);
    }
    return bits ? kav::TypeBool : whole ? kav::TypeInt : kav::TypeReal;
}

// A shape row of these lengths (none: the scalar).
inline int shape_of(const std::vector<double>& lengths) { return kav::sHAPE(lengths); }

// A numeric list constant of these values and shape lengths.
inline int num_array(const std::vector<double>& lengths, const std::vector<double>& values, int type = -1)
{
    int c = kav::iNCX('C');
    kav::ConstType[c] = type < 0 ? natural_type(values) : type;
    kav::ConstShape[c] = shape_of(lengths);
    kav::ConstLength[c] = static_cast<double>(values.size());
    kav::ConstValue[c] = values.empty() ? -1 : values[0];
    kav::ConstStep[c] = -1;
    kav::ConstIsProgression.set(c, false);
    if (values.size() > 1)
        kav::ConstStep[c] = kav::put_reals(std::vector<double>(values.begin() + 1, values.end()));
    return c;
}
inline int num_vector(const std::vector<double>& values, int type = -1)
{
    return num_array({static_cast<double>(values.size())}, values, type);
}
inline int num_scalar(double v, int type = -1) { return num_array({}, {v}, type); }
inline int progression(double start, double step, int count, int type = kav::TypeInt)
{
    int c = kav::iNCX('C');
    kav::ConstType[c] = type;
    kav::ConstShape[c] = shape_of({static_cast<double>(count)});
    kav::ConstLength[c] = count;
    kav::ConstValue[c] = start;
    kav::ConstStep[c] = step;
    kav::ConstIsProgression.set(c, true);
    return c;
}

// A character constant of these characters and shape lengths.
inline int str_array(const std::vector<double>& lengths, const std::string& s)
{
    int h = kav::iNCX('H');
    kav::StrShape[h] = shape_of(lengths);
    kav::StrLength[h] = static_cast<int>(s.size());
    kav::StrFirstChar[h] = s.empty() ? ' ' : s[0];
    kav::StrFlag.set(h, false);
    if (s.size() > 1) {
        int p = kav::iNCX0(static_cast<double>(s.size() - 1), 'W');
        for (size_t i = 1; i < s.size(); ++i)
            kav::CharPool[p + i - 1] = s[i];
        kav::StrOffset[h] = p;
    }
    return h;
}
inline int str_vector(const std::string& s) { return str_array({static_cast<double>(s.size())}, s); }
// n copies of c, held as one character.
inline int str_repeated(char c, int n)
{
    int h = kav::iNCX('H');
    kav::StrShape[h] = shape_of({static_cast<double>(n)});
    kav::StrLength[h] = n;
    kav::StrFirstChar[h] = c;
    kav::StrFlag.set(h, true);
    return h;
}

// An operand made on the fresh tables: [numeric flag, row].
struct Operand {
    int flag;
    int row;
};
using MakeOperand = std::function<Operand()>;
inline MakeOperand N(std::vector<double> values, int type = -1)
{
    return [=] { return Operand{1, values.size() == 1 ? num_scalar(values[0], type) : num_vector(values, type)}; };
}
inline MakeOperand NV(std::vector<double> values, int type = -1)  // a vector, also of one element
{
    return [=] { return Operand{1, num_vector(values, type)}; };
}
inline MakeOperand NA(std::vector<double> lengths, std::vector<double> values, int type = -1)
{
    return [=] { return Operand{1, num_array(lengths, values, type)}; };
}
inline MakeOperand P(double start, double step, int count, int type = kav::TypeInt)
{
    return [=] { return Operand{1, progression(start, step, count, type)}; };
}
inline MakeOperand Row(int row) { return [=] { return Operand{1, row}; }; }
inline MakeOperand S(std::string s)
{
    return [=] { return Operand{0, s.size() == 1 ? str_array({}, s) : str_vector(s)}; };
}
inline MakeOperand SA(std::vector<double> lengths, std::string s)
{
    return [=] { return Operand{0, str_array(lengths, s)}; };
}

// The lengths of shape number s (none for a scalar).
inline std::vector<int> lengths_of(int s)
{
    std::vector<int> out;
    const int rank = kav::shape_rank(s);
    if (rank >= 1)
        out.push_back(kav::shape_first(s));
    for (double x : kav::further_lengths(s))
        out.push_back(static_cast<int>(x));
    return out;
}

// A numeric row as the tables hold it.
struct NumContents {
    int type;
    std::vector<int> lengths;
    std::vector<double> values;
    bool progression;
};
inline NumContents num_contents(int c)
{
    NumContents out{kav::ConstType[c], lengths_of(kav::ConstShape[c]), {}, kav::ConstIsProgression[c]};
    const int n = static_cast<int>(kav::ConstLength[c]);
    for (int i = 0; i < n; ++i) {
        if (out.progression)
            out.values.push_back(kav::ConstValue[c] + i * kav::ConstStep[c]);
        else
            out.values.push_back(i == 0 ? kav::ConstValue[c] : kav::NCVTAIL[static_cast<int>(kav::ConstStep[c]) + i - 1]);
    }
    return out;
}

// A character row's characters.
inline std::string str_contents(int h)
{
    std::string out;
    for (int i = 0; i < kav::StrLength[h]; ++i)
        out += i == 0 || kav::StrFlag[h] ? kav::StrFirstChar[h] : kav::CharPool[kav::StrOffset[h] + i - 1];
    return out;
}

// What a fold answers: a predefined row (or none), a new row with these
// contents, or a stop with its output.
struct Expect {
    enum Kind { Row, NewNum, NewStr, Stop } kind = Row;
    int row = kav::NoFoldRow;          // Row
    int type = 0;                      // NewNum
    std::vector<int> lengths = {};     // NewNum, NewStr (none: a scalar)
    std::vector<double> values = {};   // NewNum
    bool progression = false;          // NewNum
    std::string chars = {};            // NewStr
    std::string out = {};              // what is printed (Stop: the report)
};
inline Expect row(int r, std::string out = {}) { return {Expect::Row, r, 0, {}, {}, false, {}, std::move(out)}; }
inline Expect declined(std::string out = {}) { return row(kav::NoFoldRow, std::move(out)); }
inline Expect num(int type, std::vector<int> lengths, std::vector<double> values)
{
    return {Expect::NewNum, 0, type, std::move(lengths), std::move(values)};
}
inline Expect prog(int type, std::vector<double> values)
{
    return {Expect::NewNum, 0, type, {static_cast<int>(values.size())}, std::move(values), true};
}
inline Expect str(std::vector<int> lengths, std::string chars)
{
    return {Expect::NewStr, 0, 0, std::move(lengths), {}, false, std::move(chars)};
}
inline Expect stop(std::string out) { return {Expect::Stop, 0, 0, {}, {}, false, {}, std::move(out)}; }

// The report of ERROR.
inline std::string codegen_error(const std::string& message)
{
    return "Error generating code in one function -- do more things -- \n" + message +
           "\none KAV line is missing. (stop at mox287, line 40).\n";
}

// Runs a fold and checks its answer, the rows it made and its output.
template <class Fold>
void expect_fold(Fold fold, const Expect& e)
{
    const int consts = kav::ConstCount;
    const int strs = kav::StrConstCount;
    kav::FoldAnswer a{};
    auto [status, out] = run_captured([&] { a = fold(); });
    EXPECT_EQ(out, e.out);
    if (e.kind == Expect::Stop) {
        EXPECT_EQ(status, kav::ExitCompile);
        return;
    }
    ASSERT_EQ(status, -1) << out;
    switch (e.kind) {
    case Expect::Row:
        EXPECT_EQ(a[1], e.row);
        EXPECT_EQ(kav::ConstCount, consts) << "no numeric row is made";
        EXPECT_EQ(kav::StrConstCount, strs) << "no character row is made";
        break;
    case Expect::NewNum: {
        ASSERT_EQ(a[0], 1);
        ASSERT_GT(a[1], consts) << "a new row";
        const NumContents c = num_contents(a[1]);
        EXPECT_EQ(c.type, e.type);
        EXPECT_EQ(c.lengths, e.lengths);
        ASSERT_EQ(c.values.size(), e.values.size());
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_DOUBLE_EQ(c.values[i], e.values[i]) << "element " << i;
        EXPECT_EQ(c.progression, e.progression);
        break;
    }
    case Expect::NewStr:
        ASSERT_EQ(a[0], 0);
        ASSERT_GT(a[1], strs) << "a new row";
        EXPECT_EQ(str_contents(a[1]), e.chars);
        EXPECT_EQ(lengths_of(kav::StrShape[a[1]]), e.lengths);
        break;
    case Expect::Stop: break;
    }
}

}  // namespace kavtest
