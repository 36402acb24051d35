// SBACKPUSH: a shape requirement pushed down the expression of an operand.
//
// The node takes the required shape (an application only the rank, its
// lengths staying those of its own rule), and the requirement follows the
// application that computes the node into the operand whose shape decides
// the result's, down to variables (whose new shape SHAPECHANGE carries on)
// and constants.  A requirement never contradicts or weakens what is
// known: one that the node's shape already meets changes nothing, one that
// is more specific refines it (where each side knows a length the other
// does not, the node takes both), and one of another known rank or of
// another known length on some axis is a contradiction, which changes
// nothing and answers 0 for the caller to report.  Node-reference lengths
// are neither known nor open: they refine an open length and yield to a
// known one.  The nested pushes and the shape change go through
// requirements(), as the shape rules' do.
#include "analysis/typeshape/backpush.h"

#include <cstdio>

#include "analysis/typeshape/shaperules/shaperules.h"
#include "analysis/typeshape/shapes.h"
#include "base/activation.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr int ShapeIncompatible = 46;  // "46 SHAPE INCOMPATIBLE"

[[noreturn]] void shape_incompatible() { ERRMSG(ErrorMessages(ShapeIncompatible)); }

// ---- what a shape number holds ---------------------------------------------

bool is_scalar(int s) { return s >= 0 && tolerant_equal(read_shape(s).rank, 0); }

bool is_one_element(int s)
{
    const ShapeRead r = read_shape(s);
    return s >= 0 && tolerant_equal(r.rank, 1) && tolerant_equal(r.first, 1);
}

// A vector of open length: shape 3 or a row of its content.
bool is_open_vector(int s)
{
    const ShapeRead r = read_shape(s);
    return s >= 0 && tolerant_equal(r.rank, 1) && r.first == OpenLength;
}

// A row of open rank (shape 6 or a row of its content), which every shape
// meets.
bool is_open_rank(int s) { return s >= 0 && read_shape(s).rank == OpenLength; }

// How much a rank or length field tells: a known value, the run-time value
// of a node, or nothing.
enum class Knowledge { Open, Node, Known };
Knowledge knowledge(double field)
{
    if (field >= 0)
        return Knowledge::Known;
    return is_node_reference(field) ? Knowledge::Node : Knowledge::Open;
}

// ---- a requirement against a held shape -----------------------------------

enum class Fit { Met, Refined, Contradiction };
struct Meeting {
    Fit fit;
    int shape = NoShape;  // the shape to take when refined
};

// The more telling of two fields, the held one when they tell as much.
double telling(double held, double required) { return knowledge(required) > knowledge(held) ? required : held; }

// Shapes of one known rank: their lengths merged axis by axis.
Meeting merge_lengths(int held, int required)
{
    const ShapeRead h = read_shape(held);
    const ShapeRead r = read_shape(required);
    if (h.first >= 0 && r.first >= 0 && !tolerant_equal(h.first, r.first))
        return {Fit::Contradiction};
    // Stored further lengths are known ones: equal, or a contradiction.
    const bool both_stored = h.more >= 0 && r.more >= 0;
    if (both_stored) {
        const std::vector<double> x = further_lengths(held);
        const std::vector<double> y = further_lengths(required);
        for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
            if (!tolerant_equal(x[i], y[i]))
                return {Fit::Contradiction};
    }
    const double first = telling(h.first, r.first);
    const int more = static_cast<int>(telling(h.more, r.more));
    if (tolerant_equal(first, h.first) && (more == h.more || both_stored))
        return {Fit::Met};
    if (tolerant_equal(first, r.first) && (more == r.more || both_stored))
        return {Fit::Refined, required};
    return {Fit::Refined, fresh_shape_row(h.rank, first, more)};
}

// What requirement `required` does to a node or variable of shape `held`
// (a shape row).  A symbolic requirement has no row: it refines only an
// open rank.
Meeting meet(int held, int required)
{
    if (required == NoShape || required == held)
        return {Fit::Met};
    const ShapeRead h = read_shape(held);
    if (required < NoShape)
        return knowledge(h.rank) == Knowledge::Open ? Meeting{Fit::Refined, required} : Meeting{Fit::Met};
    // A scalar and a one-element vector stand for each other.
    if ((is_scalar(held) && is_one_element(required)) || (is_one_element(held) && is_scalar(required)))
        return {Fit::Met};
    const ShapeRead r = read_shape(required);
    const Knowledge hk = knowledge(h.rank), rk = knowledge(r.rank);
    if (hk == Knowledge::Known && rk == Knowledge::Known) {
        if (!tolerant_equal(h.rank, r.rank))
            return {Fit::Contradiction};
        return merge_lengths(held, required);
    }
    return rk > hk ? Meeting{Fit::Refined, required} : Meeting{Fit::Met};
}

// The shape a node's requirement is tested against: a constant's own.
int held_shape(int node)
{
    switch (NodeKind[node]) {
    case NodeKindCode::NumConst:
        return NodeLink[node] >= 0 ? ConstShape[NodeLink[node]] : NodeShape[node];
    case NodeKindCode::StrConst:
        return NodeLink[node] >= 0 ? StrShape[NodeLink[node]] : NodeShape[node];
    default:
        return NodeShape[node];
    }
}

// ---- where an application passes the requirement ---------------------------

enum class Passing {
    Nothing,      // the result's shape tells nothing of an operand's
    ToLeft,       // membership: the left operand's shape is the result's
    ToRight,      // the right operand's shape is the result's
    ShapeOf,      // monadic "#"
    OpenOfRank,   // take, compress, expand: an operand of the result's rank
    Assignment,   // an assignment used as an operand
};

// Axis forms pass as their plain primitive does.  Operator applications
// (reductions, scans, products) pass nothing.
Passing passing_of(int c)
{
    if (c >= PrimCodeCount - 1)
        return Passing::Nothing;
    if (c > code(Prim::MatrixDivide) && c < code(Prim::CatenateFirst))
        return c % 2 == 0 ? Passing::ToRight : Passing::Nothing;  // the monadic scalar functions
    if (c == Prim::Member)
        return Passing::ToLeft;
    if (c == Prim::Shape)
        return Passing::ShapeOf;
    if (c == Prim::Assign)
        return Passing::Assignment;
    if (c == Prim::Index || c == Prim::GradeDown || c == Prim::GradeUp || c == Prim::IndexOf ||
        c == Prim::Reverse || c == Prim::Rotate || c == Prim::ReverseFirst || c == Prim::RotateFirst ||
        is_reverse_axis(c) || is_rotate_axis(c))
        return Passing::ToRight;
    // A drop has fewer elements than its right operand: only the rank
    // passes, as for take.
    if (c == Prim::Take || c == Prim::Drop || in_range(c, Prim::Compress, Prim::ExpandFirst) || is_compress_axis(c) ||
        is_expand_axis(c))
        return Passing::OpenOfRank;
    return Passing::Nothing;
}

// A nested push; its 0 goes up to the caller.
int push(int node, int shape) { return node >= 0 ? requirements().SBACKPUSH(node, shape) : 1; }

// Monadic "#" required to give a scalar or a one-element vector: its
// operand must be a vector.
int push_through_shape_of(int operand, int required)
{
    if (!is_scalar(required) && !is_one_element(required))
        return 1;
    const int s = NodeShape[operand];
    if (s == NoShape)
        return 1;
    if (s < NoShape) {
        REPLACe(OpenVectorShape, s);
        return 1;
    }
    if (is_scalar(s))
        shape_incompatible();
    const double rank = read_shape(s).rank;
    if (tolerant_equal(rank, 1))
        return 1;
    if (rank >= -1)
        shape_incompatible();
    return push(operand, OpenVectorShape);
}

// Take, compress or expand: the operand has the result's rank, its lengths
// open.
int push_rank(int operand, int required)
{
    if (required < 0)
        return 1;
    const double rank = read_shape(required).rank;
    if (rank < 0)
        return 1;
    const int r = real_to_int(rank);
    if (r > 3)
        ERRMSG("BACKPUSH FOR ARRAY RANK MORE THAN 3 NOT IMPLEMENTED");
    if (r == 0)
        return 1;
    return push(operand, open_shape_of_rank(r));
}

int push_through_assignment(int target, int value, int required)
{
    const int target_shape = NodeShape[target];
    const int value_shape = NodeShape[value];
    if (is_scalar(value_shape))
        return push(target, required);
    if (is_scalar(target_shape))
        return push(value, required);
    if (target_shape >= 0 && push(target, required) == 0)
        return 0;
    return value_shape >= 0 ? push(value, required) : 1;
}

int push_through_application(int node, int required)
{
    const int e = NodeLink[node];
    if (e < 0 || OpClass[e] != OpClassCode::Primitive)
        return 1;
    const int left = OpLeft[e];
    const int right = OpRight[e];
    switch (passing_of(OpCode[e])) {
    case Passing::Nothing:
        return 1;
    case Passing::ToLeft:
        return push(left, required);
    case Passing::ToRight:
        return push(right, required);
    case Passing::ShapeOf:
        return push_through_shape_of(right, required);
    case Passing::OpenOfRank:
        return push_rank(right, required);
    case Passing::Assignment:
        return push_through_assignment(left, right, required);
    }
    return 1;
}

// The right operand of an index or take whose result had a symbolic shape.
int push_into_index_or_take(int e, int required)
{
    const int x = OpRight[e];
    if (is_scalar(required) || is_one_element(required))
        return push(x, OpenVectorShape);
    if (is_open_vector(required))
        return push(x, OpenMatrixShape);
    if (required < 0)
        return 1;
    const double first = read_shape(required).first;
    int t;
    if (OpCode[e] == Prim::Index) {
        int more = static_cast<int>(first);
        if (first >= 0) {
            more = iNCX0(1, 'Y');
            NCVTAIL[more] = real_to_int(first);
        }
        t = fresh_shape_row(2, OpenLength, more);
    } else {
        t = fresh_shape_row(2, first, OpenLength);
    }
    return push(x, t);
}

// A node of symbolic shape: every node of that shape takes the requirement.
int refine_symbolic(int node, int required, int symbolic)
{
    if (is_open_rank(required))
        return 1;
    REPLACe(required, symbolic);
    if (NodeKind[node] != NodeKindCode::Apply)
        return 1;
    const int e = NodeLink[node];
    if (e < 0 || OpClass[e] != OpClassCode::Primitive || (OpCode[e] != Prim::Index && OpCode[e] != Prim::Take))
        return 1;
    return push_into_index_or_take(e, required);
}

// What an application node takes of a requirement that refines its
// shape: only a rank its own rule left open.  Its lengths are those its
// rule gives; a requirement that fixes one is not a length the generated
// code can rely on, since nothing tests the node's run-time length
// against it.  Where the node's lengths are those of an operand, the
// requirement passes on into it, down to the variables (whose shape
// change re-walks the node) and constants that can meet it; the operation
// that required the lengths tests the run-time lengths of a node left
// open.
int vouched_shape(int held, int refined)
{
    const double rank = read_shape(held).rank;
    if (knowledge(rank) == Knowledge::Known)
        return held;
    const double to = refined >= 0 ? read_shape(refined).rank : OpenLength;
    if (knowledge(to) != Knowledge::Known || tolerant_equal(to, 0))
        return refined;
    const int r = real_to_int(to);
    return r <= MaxRank ? open_shape_of_rank(r) : refined;
}

// A use of variable v, whose node has taken `required`.
int push_onto_variable(int node, int required)
{
    const int v = NodeLink[node];
    const int held = VarShape[v];
    if (held == NoShape)
        shape_incompatible();
    if (held >= 0 && read_shape(held).rank < 0)
        return 1;
    if (is_open_vector(held) && is_one_element(required)) {
        VARERR({v});
        print_line80("required to be a 1 element vector and vector of unknown length");
        ERRMSG("please rename var. for different uses.");
    }
    int shape = required;
    if (held >= 0) {
        const Meeting m = meet(held, required);
        if (m.fit == Fit::Contradiction) {
            VARERR({v});
            return 0;
        }
        if (m.fit == Fit::Met)
            return 1;
        shape = m.shape;
    }
    ActivationSave keep(Tw);
    requirements().SHAPECHANGE(v, shape, node);
    return 1;
}

}  // namespace

int SBACKPUSH(int node, int shape)
{
    const int before = NodeShape[node];
    if (shape == before || before == NoShape || shape == NoShape)
        return 1;
    if (before < NoShape)
        return refine_symbolic(node, shape, before);
    const int held = held_shape(node);
    if (is_scalar(shape) && is_open_vector(held)) {
        std::printf("Node %d ", node);
        ERRMSG(" required to be both scalar and vector of unknown length.");
    }
    const Meeting m = meet(held, shape);
    if (m.fit == Fit::Contradiction) {
        if (names_variable(node))
            VARERR({NodeLink[node]});
        return 0;
    }
    if (m.fit == Fit::Met)
        return 1;
    int flag = 1;
    if (names_variable(node)) {
        NodeShape[node] = m.shape;
        flag = push_onto_variable(node, m.shape);
    } else if (NodeKind[node] == NodeKindCode::Apply) {
        NodeShape[node] = vouched_shape(before, m.shape);
        flag = push_through_application(node, m.shape);
    } else {
        NodeShape[node] = m.shape;
    }
    if (flag == 0)
        NodeShape[node] = before;
    return flag;
}

}  // namespace kav
