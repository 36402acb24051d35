// Shared helpers of the shape-rule tests: fresh tables with hand-made shape
// rows, constants and operand nodes, the walk context of one application,
// a recording stand-in for the requirement pushes, and the invariants that
// every rule must leave in the shape table.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/shapes.h"
#include "analysis/typeshape/shaperules/shaperules.h"
#include "scan_fixture.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kavtest {

// A new shape row (not interned): rank, first length, and either known
// further lengths (stored in fresh NCVTAIL slots) or a marker for
// ShapeMoreLengths (-1 none, -2 open, -n node n).
inline int shape_row(double rank, double first, const std::vector<double>& more)
{
    int s = kav::iNCX('S');
    kav::ShapeRank[s] = rank;
    kav::ShapeFirstLength[s] = first;
    if (!more.empty()) {
        int p = kav::iNCX0(static_cast<double>(more.size()), 'Y');
        for (size_t i = 0; i < more.size(); ++i)
            kav::NCVTAIL[p + i] = more[i];
        kav::ShapeMoreLengths[s] = p;
    }
    return s;
}
inline int shape_row_marked(double rank, double first, int more_marker)
{
    int s = kav::iNCX('S');
    kav::ShapeRank[s] = rank;
    kav::ShapeFirstLength[s] = first;
    kav::ShapeMoreLengths[s] = more_marker;
    return s;
}
// The shape row of these known lengths (rank = count), not interned.
inline int lengths_row(const std::vector<double>& lengths)
{
    if (lengths.empty())
        return shape_row(0, -1, {});
    return shape_row(static_cast<double>(lengths.size()), lengths[0],
                     std::vector<double>(lengths.begin() + 1, lengths.end()));
}

// A numeric constant row of these values: a progression when `step` is
// given (values[0] and the step; the length is values.size()), else the
// values after the first in fresh NCVTAIL slots.  Its shape is the scalar
// for one value unless `vector` is set, else an interned vector shape.
inline int num_const(const std::vector<double>& values, int type = kav::TypeInt, bool vector = false)
{
    int c = kav::iNCX('C');
    kav::ConstType[c] = type;
    kav::ConstValue[c] = values.empty() ? -1 : values[0];
    kav::ConstLength[c] = static_cast<double>(values.size());
    kav::ConstStep[c] = -1;
    kav::ConstIsProgression.set(c, false);
    if (values.size() > 1) {
        int p = kav::iNCX0(static_cast<double>(values.size() - 1), 'Y');
        for (size_t i = 1; i < values.size(); ++i)
            kav::NCVTAIL[p + i - 1] = values[i];
        kav::ConstStep[c] = p;
    }
    kav::ConstShape[c] = values.size() == 1 && !vector ? kav::ScalarShape
                                                       : kav::sHAPE({static_cast<double>(values.size())});
    return c;
}
inline int progression_const(double first, double step, int length, int type = kav::TypeInt)
{
    int c = kav::iNCX('C');
    kav::ConstType[c] = type;
    kav::ConstValue[c] = first;
    kav::ConstLength[c] = length;
    kav::ConstStep[c] = step;
    kav::ConstIsProgression.set(c, true);
    kav::ConstShape[c] = kav::sHAPE({static_cast<double>(length)});
    return c;
}

// A constant node for constant row c: its shape is the constant's and its
// NodeValue the row itself.
inline int const_node(int c)
{
    int n = kav::iNCX('N');
    kav::NodeKind[n] = kav::NodeKindCode::NumConst;
    kav::NodeLink[n] = c;
    kav::NodeValue[n] = c;
    kav::NodeType[n] = kav::ConstType[c];
    kav::NodeShape[n] = kav::ConstShape[c];
    return n;
}

// A new program variable and a use node of it.
inline int new_var(const std::string& name, int type, int shape)
{
    int v = kav::iNCX('V');
    kav::VarCName[v] = kav::make_name8(name);
    kav::VarType[v] = type;
    kav::VarShape[v] = shape;
    return v;
}
inline int var_node(int var)
{
    int n = kav::iNCX('N');
    kav::NodeKind[n] = kav::NodeKindCode::Var;
    kav::NodeLink[n] = var;
    kav::NodeType[n] = kav::VarType[var];
    kav::NodeShape[n] = kav::VarShape[var];
    return n;
}
// A use node of a fresh variable of this shape and type.
inline int operand(int shape, int type = kav::TypeInt, const std::string& name = "X")
{
    return var_node(new_var(name, type, shape));
}

// A primitive application node with its operation entry.
inline int apply_node(int code, int left, int right, int shape = -1, int type = kav::TypeInt)
{
    int n = kav::iNCX('N');
    kav::NodeKind[n] = kav::NodeKindCode::Apply;
    kav::NodeShape[n] = shape;
    kav::NodeType[n] = type;
    int e = kav::iNCX('E');
    kav::NodeLink[n] = e;
    kav::OpClass[e] = kav::OpClassCode::Primitive;
    kav::OpCode[e] = code;
    kav::OpLeft[e] = left;
    kav::OpRight[e] = right;
    if (left >= 0)
        kav::LineRoot[left] = n;
    if (right >= 0)
        kav::LineRoot[right] = n;
    return n;
}

// Makes the application `code` of the operand nodes and sets the walk
// context for it, as the walker does before it calls a rule; its node.
inline int apply_in_context(int code, int left, int right)
{
    int n = apply_node(code, left, right);
    kav::Tw = kav::ShapeWalkContext{};
    kav::set_walk_context(n);
    return n;
}
inline int apply_in_context(kav::Prim p, int left, int right)
{
    return apply_in_context(kav::code(p), left, right);
}

// A recording stand-in for the requirement pushes.  Each push is recorded;
// SBACKPUSH and TBACKPUSH answer `answer` and, when `apply` is set, give the
// node the pushed shape or type as a successful push would.
struct RecordedPush {
    char kind;  // 'S' SBACKPUSH, 'T' TBACKPUSH, 'C' SHAPECHANGE
    int a;      // node (S, T) or variable (C)
    int b;      // shape (S, C) or type (T)
    int c;      // the node of a SHAPECHANGE, else -1
    bool operator==(const RecordedPush&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const RecordedPush& p)
{
    return os << p.kind << "(" << p.a << ", " << p.b << (p.c >= 0 ? ", " + std::to_string(p.c) : "") << ")";
}

class RecordingPushes : public kav::RequirementPush {
public:
    std::vector<RecordedPush> pushes;
    int answer = 1;
    bool apply = true;

    int SBACKPUSH(int node, int shape) override
    {
        pushes.push_back({'S', node, shape, -1});
        if (apply && answer)
            kav::NodeShape[node] = shape;
        return answer;
    }
    int TBACKPUSH(int node, int type) override
    {
        pushes.push_back({'T', node, type, -1});
        if (apply && answer)
            kav::NodeType[node] = type;
        return answer;
    }
    void SHAPECHANGE(int var, int shape, int node) override { pushes.push_back({'C', var, shape, node}); }
};

// The contents of a shape row as (rank, first, further lengths...), with a
// marker or node reference of ShapeMoreLengths as a single -n after the
// first length.
inline std::vector<double> row_of(int s)
{
    std::vector<double> out{kav::ShapeRank[s], kav::ShapeFirstLength[s]};
    int more = kav::ShapeMoreLengths[s];
    int rank = kav::real_to_int(kav::ShapeRank[s]);
    if (more >= 0 && rank >= 2)
        for (int i = 0; i < rank - 1; ++i)
            out.push_back(kav::NCVTAIL[more + i]);
    else
        out.push_back(more);
    return out;
}

// The invariants that code generation relies on: every row made after the
// predefined ones that has known further lengths points at known whole
// lengths of 0 or more, no rank exceeds 7, and only shape 0 has rank 0.
inline void expect_sound_shape_rows()
{
    for (int s = 1; s <= kav::ShapeCount; ++s) {
        double rank = kav::ShapeRank[s];
        EXPECT_FALSE(rank == 0) << "shape " << s << " has rank 0";
        EXPECT_LE(rank, 7) << "shape " << s;
        int r = kav::real_to_int(rank);
        int more = kav::ShapeMoreLengths[s];
        if (r >= 2 && more >= 0)
            for (int i = 0; i < r - 1; ++i) {
                double len = kav::NCVTAIL[more + i];
                EXPECT_GE(len, 0) << "shape " << s << " length " << i + 2;
                EXPECT_EQ(len, static_cast<double>(static_cast<long long>(len))) << "shape " << s;
            }
        if (r == 1 || r == 0) {
            double first = kav::ShapeFirstLength[s];
            EXPECT_TRUE(first >= 0 || first == -2 || first <= -4 || (r == 0 && first == -1))
                << "shape " << s << " first length " << first;
        }
    }
}

// The application of a rule whose result may be a list: the first element.
inline int first_of(const std::vector<int>& v) { return v.empty() ? -99 : v[0]; }

}  // namespace kavtest
