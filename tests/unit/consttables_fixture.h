// Constants and the nodes that use them, made as the front end leaves
// them, for the constant-table tests.  Shared by the unit tests and the
// compiled table program, so it needs no test framework.
#pragma once

#include <string>
#include <vector>

#include "tables/store.h"

namespace kavtest {

// A numeric constant with the given elements, stored as the parser stores
// a vector literal: the first in ConstValue, the rest in NCVTAIL from
// ConstStep on.
inline int make_numbers(int type, const std::vector<double>& values)
{
    const int c = kav::iNCX('C');
    kav::ConstType[c] = type;
    kav::ConstLength[c] = static_cast<double>(values.size());
    kav::ConstShape[c] = -1;
    kav::ConstValue[c] = values.empty() ? 0.0 : values.front();
    kav::ConstStep[c] =
        values.size() > 1 ? kav::put_reals(std::vector<double>(values.begin() + 1, values.end())) : -1.0;
    return c;
}

inline int make_numeric_progression(int type, double start, double step, int length)
{
    const int c = kav::iNCX('C');
    kav::ConstType[c] = type;
    kav::ConstLength[c] = length;
    kav::ConstShape[c] = -1;
    kav::ConstValue[c] = start;
    kav::ConstStep[c] = step;
    kav::ConstIsProgression.set(c);
    return c;
}

// A character constant holding s, its characters after the first in
// CharPool.
inline int make_string(const std::string& s)
{
    const int h = kav::iNCX('H');
    const int n = static_cast<int>(s.size());
    kav::StrLength[h] = n;
    kav::StrFirstChar[h] = s.empty() ? ' ' : s[0];
    kav::StrShape[h] = -1;
    if (n > 1) {
        const int start = kav::iNCX0(n - 1, 'W');
        kav::StrOffset[h] = start;
        for (int i = 1; i < n; ++i)
            kav::CharPool[start + i - 1] = s[static_cast<size_t>(i)];
    }
    return h;
}

// A leaf node of constant row `row` (numeric, or character for TypeChar),
// an operand of `parent` when parent >= 0.
inline int constant_node(int row, int type, int parent = -1)
{
    const int n = kav::iNCX('N');
    kav::NodeKind[n] = type == kav::TypeChar ? kav::NodeKindCode::StrConst : kav::NodeKindCode::NumConst;
    kav::NodeType[n] = type;
    kav::NodeLink[n] = row;
    kav::NodeValue[n] = row;
    kav::LineRoot[n] = parent;
    return n;
}

// An application node of primitive code `code` whose own value is the
// constant row `value` (-1: not known).
inline int application_node(int code, int value = -1, int type = kav::TypeInt)
{
    const int e = kav::iNCX('E');
    kav::OpClass[e] = kav::OpClassCode::Primitive;
    kav::OpCode[e] = code;
    const int n = kav::iNCX('N');
    kav::NodeKind[n] = kav::NodeKindCode::Apply;
    kav::NodeType[n] = type;
    kav::NodeLink[n] = e;
    kav::NodeValue[n] = value;
    return n;
}

}  // namespace kavtest
