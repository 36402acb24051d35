// Table rows for the code-generation tests: shapes, variables, constants
// and the node being compiled, made as the front end leaves them, and the
// code lines read back.  Shared by the unit tests and the compiled
// snippets, so it needs no test framework.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "codegen/emit.h"
#include "codegen/naming.h"
#include "tables/store.h"

namespace kavtest {

// A shape row; further lengths, when given, go to NCVTAIL.
inline int make_shape(double rank, double first, const std::vector<double>& more = {})
{
    const int s = kav::iNCX('S');
    kav::ShapeRank[s] = rank;
    kav::ShapeFirstLength[s] = first;
    kav::ShapeMoreLengths[s] = more.empty() ? -1 : kav::put_reals(more);
    return s;
}

inline int make_variable(int type, int format, int shape)
{
    const int v = kav::iNCX('V');
    kav::VarType[v] = type;
    kav::VSTOFMT[v] = format;
    kav::VarShape[v] = shape;
    return v;
}

inline int make_number(double value, int type, double length = 1, int shape = 0 /* scalar */)
{
    const int c = kav::iNCX('C');
    kav::ConstValue[c] = value;
    kav::ConstType[c] = type;
    kav::ConstLength[c] = length;
    kav::ConstShape[c] = shape;
    return c;
}

// The progression start + i x step of `length` elements.
inline int make_progression(double start, double step, int type, int length)
{
    const int k = make_number(start, type, length, make_shape(1, length));
    kav::ConstStep[k] = step;
    kav::ConstIsProgression.set(k);
    return k;
}

inline int make_character(char first, int length = 1, int shape = 0)
{
    const int h = kav::iNCX('H');
    kav::StrFirstChar[h] = first;
    kav::StrLength[h] = length;
    kav::StrShape[h] = shape;
    return h;
}

// A dyadic application node of the given type and shape whose operand
// nodes have the given shapes; it becomes the node being compiled.
inline int compile_node(int type, int shape, int left_shape = 3, int right_shape = 3)
{
    auto leaf = [](int s) {
        const int n = kav::iNCX('N');
        kav::NodeKind[n] = kav::NodeKindCode::Var;
        kav::NodeShape[n] = s;
        return n;
    };
    const int left = leaf(left_shape);
    const int right = leaf(right_shape);
    const int e = kav::iNCX('E');
    kav::OpClass[e] = kav::OpClassCode::Primitive;
    kav::OpLeft[e] = left;
    kav::OpRight[e] = right;
    const int n = kav::iNCX('N');
    kav::NodeKind[n] = kav::NodeKindCode::Apply;
    kav::NodeType[n] = type;
    kav::NodeShape[n] = shape;
    kav::NodeLink[n] = e;
    kav::Naming.ExprNodes = {n};
    kav::Naming.ExprLeftNodes = {left};
    return n;
}

inline kav::OperandInfo operand(double constant, double var, int type)
{
    return kav::CONVERT({constant, var, static_cast<double>(type)});
}

inline void left_operand(double constant, double var, int type)
{
    kav::Naming.LeftOpInfo = operand(constant, var, type);
    kav::Naming.LeftOpTypes = type;
}

inline void right_operand(double constant, double var, int type)
{
    kav::Naming.RightOpInfo = operand(constant, var, type);
    kav::Naming.RightOpTypes = type;
}

// The lines of the parts, one part after the other.
inline std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const std::vector<std::string>& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The rows in use, as the file gets them.
inline std::vector<std::string> code_lines()
{
    std::vector<std::string> out;
    for (int r = 0; r < kav::CodeLineCount; ++r)
        out.push_back(kav::code_line_text(r));
    return out;
}

// The rows as C reads them: a row continued by a backslash in column 72
// is joined with the next.
inline std::vector<std::string> logical_lines(const std::vector<std::string>& rows)
{
    std::vector<std::string> out;
    bool continued = false;
    for (const std::string& row : rows) {
        std::string text = row;
        const bool splice = text.size() == 72 && text.back() == '\\';
        if (splice)
            text.pop_back();
        if (continued)
            out.back() += text;
        else
            out.push_back(text);
        continued = splice;
    }
    return out;
}

}  // namespace kavtest
