// cATENATE: the result shape of "," and its axis forms.
//
// The rule first sorts out what it cannot shape (an operand without a
// shape row, an open rank), notes an accumulating assignment X <- X , Y
// or X <- E , X, and takes the open-shape shortcuts.  Then one of two
// cases computes the result: operands of different rank (a scalar with an
// array, or two arrays whose ranks differ by one) or of equal rank.  A
// case answers a shape directly, stops the run, or leaves a probe (rank
// and first length in ShapeProbeRank/First, the tail here) that is
// interned or added as a fresh row.
//
// Lengths that are open stay open; a sum node is made only where a length
// names a program node, and no referenced node is given an assumed value:
// the run-time length test of the generated catenate checks what the
// result claims.  The two operand ranks are left in Tw.ShapeWork.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/shapes.h"
#include "analysis/typeshape/shaperules/shaperules.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// Axis codes the rule tells apart; every other code is the last axis.
constexpr int LastAxisCode = 0;
constexpr int FirstAxisCode = 1;
constexpr int SecondAxisCode = 2;

constexpr int NotConformableRow = 41;
constexpr int RankErrorRow = 42;

bool known(int length) { return length >= 0; }
bool names_node(int length) { return is_node_reference(length); }
bool rank_is(double rank, int r) { return tolerant_equal(rank, r); }

// One operand as the rule reads it.  A first length or tail that is
// neither known nor a node reads as open (-2); a tail of rank 0 or 1 is -1.
struct Side {
    int node;
    int shape;
    bool has_row;
    double rank;
    int first;  // floor(ShapeFirstLength + 1e-13)
    int tail;   // ShapeMoreLengths
};

Side side_of(int node)
{
    Side s{node, node >= 0 ? NodeShape[node] : NoShape, false, OpenLength, OpenLength, OpenLength};
    ShapeRead r = read_shape(s.shape);
    s.has_row = r.has_row;
    s.rank = r.rank;
    s.first = real_to_int(r.first);
    if (!known(s.first) && !names_node(s.first))
        s.first = OpenLength;
    s.tail = r.more;
    if (real_to_int(r.rank) >= 2 && !known(s.tail) && !names_node(s.tail))
        s.tail = OpenLength;
    return s;
}

std::vector<double> tail_lengths(int tail, int from, int count)
{
    return std::vector<double>(NCVTAIL.begin() + tail + from, NCVTAIL.begin() + tail + from + count);
}

[[noreturn]] void not_conformable() { ERRMSG(ErrorMessages(NotConformableRow)); }

// How a case ends: a shape it answers itself, or the probe with its tail,
// interned (aSHAPE 1) or added (aSHAPE 0).
struct Outcome {
    bool is_probe;
    int shape;
    int tail;
    bool interned;
};
Outcome answer(int shape) { return {false, shape, NoLength, false}; }
Outcome probe(int tail, bool interned) { return {true, NoShape, tail, interned}; }

// The conformability notice that lets the compilation go on: row 41 as a
// line, and the answer -1, which the walkers stop on.
Outcome not_conformable_notice()
{
    print_line80(ErrorMessages(NotConformableRow));
    return answer(NoShape);
}

std::vector<int> construct(const Outcome& o)
{
    if (!o.is_probe)
        return {o.shape};
    const int saved = ShapeProbeRest;
    ShapeProbeRest = o.tail;
    const int s = aSHAPE(o.interned ? 1 : 0);
    ShapeProbeRest = saved;
    return {s};
}

// A "+" node of NodeShape `shape` on two operand nodes, named by a length.
int sum_node(int shape, int left, int right) { return vINT(code(Prim::Plus), shape, left, right); }

// A constant node holding a known length, the left operand of a sum node.
int length_node(double length)
{
    int n = iNCX('N');
    NodeKind[n] = NodeKindCode::NumConst;
    NodeLink[n] = cINT({length});
    return n;
}

// The sum of two lengths, at least one of them naming a node and the
// other known or naming a node: a reference to a new sum node, whose left
// operand is the constant node of the known length when there is one.
int summed_reference(int shape, int a, int b)
{
    if (known(b))
        std::swap(a, b);
    const int left = known(a) ? length_node(a) : referenced_node(a);
    return node_reference(sum_node(shape, left, referenced_node(b)));
}

// ---- the accumulating assignment ------------------------------------------

struct Accumulation {
    bool holds = false;
    int var = -1;
};

bool is_var_node(int node) { return node >= 0 && NodeKind[node] == NodeKindCode::Var; }

// X <- X , Y (X appended to ShapeVaryingVars here) or X <- E , X with E
// no variable.
Accumulation accumulation_test()
{
    const int parent = LineRoot[Tw.TwResultNode];
    if (parent < 0 || NodeKind[parent] != NodeKindCode::Apply)
        return {};
    const int e = NodeLink[parent];
    if (e < 0 || OpClass[e] != OpClassCode::Primitive || OpCode[e] != code(Prim::Assign))
        return {};
    const int target = OpLeft[e];
    if (!is_var_node(target) || NodeLink[target] < 0)
        return {};
    const int x = NodeLink[target];
    if (is_var_node(Tw.TwLeftNode)) {
        if (NodeLink[Tw.TwLeftNode] != x)
            return {};
        ShapeVaryingVars.push_back(x);
        return {true, x};
    }
    if (is_var_node(Tw.TwRightNode) && NodeLink[Tw.TwRightNode] == x)
        return {true, x};
    return {};
}

std::vector<int> accumulation_epilogue(const Accumulation& acc, int result)
{
    if (acc.holds) {
        ShapeVaryingVars.push_back(acc.var);
        if (result != VarShape[acc.var])
            requirements().SHAPECHANGE(acc.var, result, Tw.TwResultNode);
    }
    return {result};
}

// A scalar or one-element operand with a vector, in an accumulation: the
// variable grows, so the result is a vector of open length.
bool grows_a_vector(const Accumulation& acc)
{
    if (!acc.holds)
        return false;
    Tw.TwRightShape = NodeShape[Tw.TwRightNode];
    Tw.TwLeftShape = NodeShape[Tw.TwLeftNode];
    auto unit = [](int s) { return s == ScalarShape || s == OneElementShape; };
    auto vector = [](int s) { return rank_is(read_shape(s).rank, 1); };
    return (unit(Tw.TwLeftShape) && vector(Tw.TwRightShape)) || (vector(Tw.TwLeftShape) && unit(Tw.TwRightShape));
}

// An operand of the open shape of rank 1, 2 or 3 with one of that rank or
// a scalar gives that open shape, whatever the axis.
std::optional<int> open_shape_shortcut(const Side& L, const Side& R)
{
    for (int r = 1; r <= 3; ++r) {
        const int open = open_shape_of_rank(r);
        if ((rank_is(L.rank, r) || L.shape == ScalarShape) && R.shape == open)
            return open;
        if ((rank_is(R.rank, r) || R.shape == ScalarShape) && L.shape == open)
            return open;
    }
    return std::nullopt;
}

// ---- operands of different rank ---------------------------------------------

// A scalar with an array A of rank r >= 2 along axis j (2..r): the length
// of axis j grows by one.
Outcome grow_further_length(const Side& A, int r, int j)
{
    ShapeProbeFirst = A.first;
    if (known(A.tail)) {
        std::vector<double> lengths = tail_lengths(A.tail, 0, r - 1);
        lengths[j - 2] += 1;
        return probe(put_reals(lengths), true);
    }
    if (names_node(A.tail) && r == 2)
        return probe(node_reference(sum_node(OneElementShape, OneNode, referenced_node(A.tail))), false);
    return probe(OpenLength, false);
}

// A scalar with a vector, or along the first axis of an array: the first
// length grows by one.
Outcome grow_first_length(const Side& A, int r)
{
    if (known(A.first))
        ShapeProbeFirst = A.first + 1;
    else if (names_node(A.first))
        ShapeProbeFirst = node_reference(sum_node(ScalarShape, OneNode, referenced_node(A.first)));
    else
        ShapeProbeFirst = OpenLength;
    if (r == 1)
        return probe(NoLength, known(A.first));
    return probe(A.tail, true);
}

Outcome scalar_with_array(int axis, const Side& A)
{
    const int r = real_to_int(A.rank);
    ShapeProbeRank = r;
    if (r >= 2 && axis != FirstAxisCode)
        return grow_further_length(A, r, axis == LastAxisCode || axis > r ? r : axis);
    return grow_first_length(A, r);
}

// Along the first axis: S (rank r - 1) is one more major cell of B.
Outcome first_axis_slice(const Side& B, const Side& S, int r)
{
    if (known(B.tail) && known(S.first) && !tolerant_equal(S.first, NCVTAIL[B.tail]))
        return not_conformable_notice();
    // The lengths of axes 3..r of B against axes 2..r-1 of S, where both
    // are known; a tail that names a node is given no assumed value.
    if (r > 2 && known(B.tail) && known(S.tail) && tail_lengths(B.tail, 1, r - 2) != tail_lengths(S.tail, 0, r - 2))
        not_conformable();
    if (known(B.first)) {
        ShapeProbeFirst = B.first + 1;
        return probe(B.tail, true);
    }
    ShapeProbeFirst = names_node(B.first) ? node_reference(sum_node(ScalarShape, OneNode, referenced_node(B.first)))
                                          : OpenLength;
    return probe(B.tail, false);
}

// Along the last axis: the first lengths agree, and S adds one to the last
// length of B.
Outcome last_axis_slice(const Side& L, const Side& R, const Side& B, int r)
{
    if (known(L.first) && known(R.first)) {
        if (L.first != R.first)
            not_conformable();
        ShapeProbeFirst = L.first;
    } else {
        ShapeProbeFirst = known(R.first) ? R.first : L.first;
    }
    if (r == 2) {
        if (known(B.tail))
            return probe(put_reals({NCVTAIL[B.tail] + 1}), true);
        if (names_node(B.tail))
            return probe(node_reference(sum_node(OneElementShape, OneNode, referenced_node(B.tail))), false);
        return probe(OpenLength, false);
    }
    if (!known(L.tail) || !known(R.tail)) {
        print_line80("VAR SHAPE TAIL IN CATENATE NOT IMPLEMENTED");
        return answer(GeneralShape);
    }
    const int k = r - 2;
    for (int i = 0; i < k; ++i)
        if (!tolerant_equal(NCVTAIL[L.tail + i], NCVTAIL[R.tail + i]))
            return not_conformable_notice();
    std::vector<double> lengths = tail_lengths(R.tail, 0, k);
    lengths.push_back(NCVTAIL[B.tail + r - 2] + 1);
    return probe(put_reals(lengths), true);
}

Outcome different_ranks(int axis, const Side& L, const Side& R)
{
    if (rank_is(L.rank, 0) || rank_is(R.rank, 0))
        return scalar_with_array(axis, rank_is(L.rank, 0) ? R : L);
    const double d = std::fabs(R.rank - L.rank);
    if (std::fabs(1 - d) > 1e-13 * std::max(1.0, d) && 1 - d <= 0)
        ERRMSG(ErrorMessages(RankErrorRow));
    const int r = real_to_int(std::max(L.rank, R.rank));
    ShapeProbeRank = r;
    const bool left_is_b = rank_is(L.rank, r);
    const Side& B = left_is_b ? L : R;
    const Side& S = left_is_b ? R : L;
    if (axis == FirstAxisCode)
        return first_axis_slice(B, S, r);
    return last_axis_slice(L, R, B, r);
}

// ---- operands of equal rank -------------------------------------------------

// The first lengths add.  A shape when the step answers itself.
std::optional<int> add_first_lengths(int axis, int r, const Side& L, const Side& R)
{
    if (known(L.first) && known(R.first)) {
        ShapeProbeFirst = L.first + R.first;
        return std::nullopt;
    }
    if (L.shape == OpenVectorShape || R.shape == OpenVectorShape)
        return OpenVectorShape;
    if (L.first != OpenLength && R.first != OpenLength)
        ShapeProbeFirst = summed_reference(OneElementShape, L.first, R.first);
    else
        ShapeProbeFirst = OpenLength;
    if (axis == FirstAxisCode && r != 1) {
        if (L.shape == OpenMatrixShape || L.shape == OpenRank3Shape)
            return L.shape;
        if (R.shape == OpenMatrixShape || R.shape == OpenRank3Shape)
            return R.shape;
    }
    return std::nullopt;
}

// Along the first axis the further lengths agree (all of them), and the
// result keeps them.
int first_axis_tail(int r, const Side& L, const Side& R)
{
    if (known(L.tail) && known(R.tail)) {
        if (tail_lengths(L.tail, 0, r - 1) != tail_lengths(R.tail, 0, r - 1))
            not_conformable();
        return L.tail;
    }
    if (known(L.tail))
        return L.tail;
    if (known(R.tail))
        return R.tail;
    return L.tail == R.tail ? L.tail : OpenLength;
}

// The first lengths of a join along a later axis must agree.
void agreeing_first_lengths(const Side& L, const Side& R)
{
    if (known(L.first) && known(R.first)) {
        if (L.first != R.first)
            not_conformable();
        ShapeProbeFirst = L.first;
    } else if (known(L.first) || known(R.first)) {
        ShapeProbeFirst = known(L.first) ? L.first : R.first;
    } else {
        ShapeProbeFirst = L.first == R.first ? L.first : OpenLength;
    }
}

// Both tails known: the lengths of the join axis add, the others agree.
Outcome join_known_tails(int axis, int r, const Side& L, const Side& R)
{
    const int m = r - 2;
    std::vector<double> lengths;
    if (axis == SecondAxisCode) {
        for (int i = 0; i < m; ++i)
            if (!tolerant_equal(NCVTAIL[L.tail + 1 + i], NCVTAIL[R.tail + 1 + i]))
                not_conformable();
        lengths.push_back(NCVTAIL[L.tail] + NCVTAIL[R.tail]);
        std::vector<double> rest = tail_lengths(R.tail, 1, m);
        lengths.insert(lengths.end(), rest.begin(), rest.end());
    } else {
        for (int i = 0; i < m; ++i)
            if (!tolerant_equal(NCVTAIL[L.tail + i], NCVTAIL[R.tail + i]))
                not_conformable();
        lengths = tail_lengths(R.tail, 0, m);
        lengths.push_back(NCVTAIL[L.tail + r - 2] + NCVTAIL[R.tail + r - 2]);
    }
    return probe(put_reals(lengths), true);
}

Outcome last_axis_join(int axis, int r, const Side& L, const Side& R)
{
    agreeing_first_lengths(L, R);
    if (known(L.tail) && known(R.tail))
        return join_known_tails(axis, r, L, R);
    // A tail of rank 3 or more that names a node stands for all further
    // lengths at once; no single sum describes the result's, so it is open.
    if (L.tail == OpenLength || R.tail == OpenLength || r > 2)
        return probe(OpenLength, true);
    // Rank 2: the tails are the last lengths.
    auto last = [](int tail) { return known(tail) ? real_to_int(NCVTAIL[tail]) : tail; };
    return probe(summed_reference(OneElementShape, last(L.tail), last(R.tail)), false);
}

Outcome equal_ranks(int axis, const Side& L, const Side& R)
{
    const int r = real_to_int(L.rank);
    ShapeProbeRank = r;
    if (r == 0)
        return answer(PairShape);
    if (r == 1) {
        if (std::optional<int> s = add_first_lengths(axis, r, L, R))
            return answer(*s);
        return probe(NoLength, known(L.first) && known(R.first));
    }
    if (r > MaxRank)
        ERRMSG("IMPLEMENTATION LIMITATION: VARIABLE MUST BE OF RANK<=7");
    if (axis != FirstAxisCode)
        return last_axis_join(axis, r, L, R);
    if (std::optional<int> s = add_first_lengths(axis, r, L, R))
        return answer(*s);
    return probe(first_axis_tail(r, L, R), true);
}

}  // namespace

std::vector<int> cATENATE(int axis)
{
    ShapeProbeRank = -1;
    ShapeProbeFirst = -1;
    const Side L = side_of(Tw.TwLeftNode);
    const Side R = side_of(Tw.TwRightNode);
    if (!L.has_row || !R.has_row) {
        print_line80("ONE ARG WITH SHAPE NUMBER NOT IMPLEMENTED");
        return {GeneralShape};
    }
    Tw.ShapeWork = {L.rank, R.rank};
    if (L.rank < 0 || R.rank < 0) {
        print_line80("BOTH ARGS OF VARIABLE RANK NOT IMPLEMENTED");
        return {GeneralShape};
    }
    const Accumulation acc = accumulation_test();
    Tw.TwLeftShape = L.shape;
    Tw.TwRightShape = R.shape;
    if (std::optional<int> s = open_shape_shortcut(L, R))
        return accumulation_epilogue(acc, *s);
    if (tolerant_equal(L.rank, R.rank))
        return construct(equal_ranks(axis, L, R));
    if (grows_a_vector(acc))
        return accumulation_epilogue(acc, OpenVectorShape);
    return construct(different_ranks(axis, L, R));
}

}  // namespace kav
