// Reduction along the last or the first axis: the operand's shape without
// the reduced axis.  An operand of symbolic shape gets a rank node and a
// length node, made on first need and kept in its ParmTable entry, and the
// result's rank and lengths refer to nodes computed from them.
#include <algorithm>
#include <cstdio>

#include "analysis/typeshape/shapes.h"
#include "analysis/typeshape/shaperules/shaperules.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// Trace line of the symbolic roads: the number, one blank, a line end.
void trace(int n) { std::printf("%d \n", n); }

bool is_symbolic(int s) { return s <= -2 && s >= ParmCount; }

// A node that stands for the rank or the further lengths of the symbolic
// shape s: a variable node whose link is s itself, hung in no tree.
int stand_in_node(int s)
{
    int n = iNCX('N');
    NodeKind[n] = NodeKindCode::Var;
    NodeLink[n] = s;
    return n;
}

int minus_one_node(int shape, int node) { return vINT(code(Prim::Minus), shape, node, OneNode); }

// The predefined rows whose reduction is fixed; -1 for the others.
int predefined_reduction(int s)
{
    switch (s) {
    case ScalarShape:
    case OneElementShape:
    case EmptyVectorShape:
    case OpenVectorShape:
    case PairShape:
    case TripleShape: return ScalarShape;
    case OpenMatrixShape: return OpenVectorShape;
    case OpenRank3Shape: return OpenMatrixShape;
    case GeneralShape: return GeneralShape;
    case UnitMatrixShape: return OneElementShape;
    default: return NoShape;
    }
}

// The vector left of a matrix reduced: 1, 7 and 8 for the lengths 1 to 3,
// 3 for an open length, else a new row.
int reduced_matrix(double length)
{
    const int n = real_to_int(length);
    if (n < 0 && !is_node_reference(n))
        return OpenVectorShape;
    if (n == 1)
        return OneElementShape;
    if (n == 2)
        return PairShape;
    if (n == 3)
        return TripleShape;
    int t = iNCX('S');
    ShapeRank[t] = 1;
    ShapeFirstLength[t] = length;
    return t;
}

// r - 1, or for a rank that is the value of node n, a node computing n - 1.
double reduced_rank(double rank)
{
    if (rank >= 0)
        return rank - 1;
    return node_reference(minus_one_node(OneElementShape, referenced_node(rank)));
}

// The lengths of a row of rank 3 or more reduced along the last axis:
// the first length stays, the further lengths lose their last.
void last_axis_lengths(int t, const ShapeRead& in)
{
    ShapeFirstLength[t] = in.first;
    if (in.more >= 0)
        ShapeMoreLengths[t] = in.more;  // the first r - 2 of the run
    else if (is_node_reference(in.more))
        ShapeMoreLengths[t] = node_reference(vINT(code(Prim::Drop), OneElementShape, -1, referenced_node(in.more)));
    else
        ShapeMoreLengths[t] = OpenLength;
}

// Along the first axis: the first further length becomes the first.  A
// node naming the further lengths leaves both open.
void first_axis_lengths(int t, const ShapeRead& in)
{
    if (in.more >= 0) {
        ShapeFirstLength[t] = NCVTAIL[in.more];
        ShapeMoreLengths[t] = in.more + 1;
    } else {
        ShapeFirstLength[t] = OpenLength;
        ShapeMoreLengths[t] = OpenLength;
    }
}

int along_last_axis(const ShapeRead& in)
{
    if (tolerant_equal(in.rank, 2))
        return reduced_matrix(real_to_int(in.first));
    int t = iNCX('S');
    NodeShape[Tw.TwResultNode] = t;
    ShapeRank[t] = reduced_rank(in.rank);
    last_axis_lengths(t, in);
    return t;
}

int along_first_axis(const ShapeRead& in)
{
    if (tolerant_equal(in.rank, 2))
        return in.more < 0 ? OpenVectorShape : reduced_matrix(NCVTAIL[in.more]);
    int t = iNCX('S');
    ShapeRank[t] = reduced_rank(in.rank);
    first_axis_lengths(t, in);
    return t;
}

// Symbolic shape s along the first axis: rank a - 1, first length 1 take
// f, further lengths 1 drop f, for the entry's rank node a and length node f.
int symbolic_along_first_axis(int s)
{
    const int p = -s;
    int a = ParmShapeA[p];
    trace(a);
    if (a == 0) {
        a = stand_in_node(s);
        ParmShapeA[p] = a;
    }
    const int m = minus_one_node(ScalarShape, a);
    const int t = iNCX('S');
    trace(t);
    ShapeRank[t] = node_reference(m);
    if (ParmFlag[p] == 0)
        ParmFlag[p] = stand_in_node(s);
    const int f = ParmFlag[p];
    ShapeFirstLength[t] = node_reference(vINT(code(Prim::Take), OpenVectorShape, OneNode, f));
    ShapeMoreLengths[t] = node_reference(vINT(code(Prim::Drop), OpenVectorShape, OneNode, f));
    return t;
}

// Along the last axis: rank a - 1, first length open, further lengths
// (0 - 1) drop f for a new length node f.
int symbolic_along_last_axis(int s)
{
    const int p = -s;
    if (ParmShapeA[p] == 0) {
        ParmShapeA[p] = stand_in_node(s);
        trace(s);
    }
    const int m = minus_one_node(ScalarShape, ParmShapeA[p]);
    const int t = iNCX('S');
    trace(t);
    ShapeRank[t] = node_reference(m);
    ParmFlag[p] = stand_in_node(s);
    ShapeFirstLength[t] = OpenLength;
    const int u = vINT(code(Prim::Minus), ScalarShape, ZeroNode, OneNode);
    ShapeMoreLengths[t] = node_reference(vINT(code(Prim::Drop), OpenVectorShape, u, ParmFlag[p]));
    return t;
}

}  // namespace

int rEDUCTION()
{
    const int s = Tw.TwRightShape;
    const bool first_axis = Tw.TwOperatorKind == static_cast<int>(OperatorKind::ReduceFirst);
    if (is_symbolic(s))
        return first_axis ? symbolic_along_first_axis(s) : symbolic_along_last_axis(s);
    const ShapeRead in = read_shape(s);
    if (!in.has_row)
        return GeneralShape;
    if (int k = predefined_reduction(s); k != NoShape)
        return k;
    if (in.rank < 0 && !is_node_reference(in.rank))
        return GeneralShape;  // open rank
    if (in.rank == 0 || tolerant_equal(in.rank, 1))
        return ScalarShape;
    return first_axis ? along_first_axis(in) : along_last_axis(in);
}

void CHECKREDAXIS(int op, int rank)
{
    const int axis = op >= 0 ? OpAxis[op] : -1;
    if (axis < 0 || rank < 0)
        return;
    if (axis >= std::max(rank, 1))
        ERRMSG("Axis specification wrong, may due to []IO=1.");
    if (axis != rank - 1)
        ERRMSG("Reduction or scan along a middle axis not compiled.");
}

}  // namespace kav
