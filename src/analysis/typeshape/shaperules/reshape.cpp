// The reshape rule: the shape of A reshape B follows from the left operand
// A alone, the vector of new axis lengths.  A constant A gives the exact
// shape; A the shape of some X gives X's shape; otherwise the rank is the
// length of A and the lengths refer to nodes for 1 take A and 1 drop A,
// which no later phase evaluates (they stand for run-time values).
#include <string>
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

constexpr int NotNumeric = 32;          // "32 DOMAIN ERROR: ARGUMENT MUST BE NUMERIC"
constexpr int NotIntegralVector = 40;   // "40 LEFT ARGUMENT MUST BE AN INTEGRAL VECTOR"
constexpr int NotVectorOrScalar = 47;   // "47 LEFT ARGUMENT MUST BE A VECTOR OR A SCALOR"

[[noreturn]] void numbered_stop(int row) { ERRMSG(ErrorMessages(row)); }

// ---- the constant road -------------------------------------------------

// One count v: the vector of v elements.  A negative count is refused.
int single_count_shape(double v)
{
    if (v < 0)
        numbered_stop(NotIntegralVector);
    if (v == 0)
        return EmptyVectorShape;
    if (v == 1)
        return OneElementShape;
    if (v == 2)
        return PairShape;
    if (v == 3)
        return TripleShape;
    return fresh_shape_row(1, v, NoLength);
}

// k >= 2 counts: rank k, the counts as lengths.  A progression's further
// lengths are stored anew; otherwise the row shares the constant's slots.
int counts_shape(int c, const std::vector<double>& counts)
{
    const int k = static_cast<int>(counts.size());
    for (double v : counts)
        if (v < 0)
            numbered_stop(NotIntegralVector);
    int s = fresh_shape_row(k, counts[0], NoLength);
    if (ConstIsProgression[c]) {
        int p = iNCX0(k - 1, 'Y');
        for (int i = 1; i < k; ++i)
            NCVTAIL[p + i - 1] = counts[i];
        ShapeMoreLengths[s] = p;
    } else {
        ShapeMoreLengths[s] = real_to_int(ConstStep[c]);
    }
    return s;
}

int constant_count_shape(int c)
{
    // The predefined 0, 1 and empty vector: the empty vector, one element, a scalar.
    if (c == FalseConst)
        return EmptyVectorShape;
    if (c == TrueConst)
        return OneElementShape;
    if (c == EmptyConst)
        return ScalarShape;
    if (ConstType[c] == TypeReal)
        numbered_stop(NotIntegralVector);
    if (ConstLength[c] == 1 && tolerant_equal(1, ConstValue[c]))
        return OneElementShape;
    // A constant whose shape is missing or disagrees with its number of
    // values (as a row made without a shape may read) is not placed.
    ShapeRead shape = read_shape(ConstShape[c]);
    if (!shape.has_row)
        return GeneralShape;
    if (tolerant_equal(shape.rank, 0))
        return ConstLength[c] == 1 ? single_count_shape(ConstValue[c]) : GeneralShape;
    if (!tolerant_equal(shape.rank, 1))
        numbered_stop(NotIntegralVector);
    if (shape.first < 0)
        return GeneralShape;
    int k = real_to_int(shape.first);
    if (k == 1)
        return single_count_shape(ConstValue[c]);
    if (k == 0)
        return ScalarShape;
    check_rank_limit(k);
    std::vector<double> counts;
    if (!constant_values(c, counts) || static_cast<int>(counts.size()) != k)
        return GeneralShape;
    return counts_shape(c, counts);
}

// ---- the open road -----------------------------------------------------

// X when L is the monadic shape of X, else -1.
int shape_of_operand(int L)
{
    if (NodeKind[L] != NodeKindCode::Apply || NodeLink[L] < 0)
        return -1;
    int e = NodeLink[L];
    if (OpClass[e] != OpClassCode::Primitive || OpCode[e] != Prim::Shape)
        return -1;
    return OpRight[e];
}

// A scalar count L: a vector whose length is L's run-time value.  A
// predefined node (its value open) gives an open length.
int scalar_count_shape(int L)
{
    return fresh_shape_row(1, L >= FirstProgramNode ? node_reference(L) : OpenLength, NoLength);
}

// A count vector L of `count` elements (the first length of its shape):
// rank `count`, first length 1 take L, further lengths 1 drop L.
int count_vector_shape(int L, double count)
{
    if (Tw.TwLeftShape == EmptyVectorShape || count == 0)
        return ScalarShape;
    double rank = count >= 0 || is_node_reference(count) ? count : OpenLength;
    if (rank >= 0)
        check_rank_limit(real_to_int(rank));
    int s = fresh_shape_row(rank, NoLength, NoLength);
    ShapeFirstLength[s] = node_reference(vINT(code(Prim::Take), ScalarShape, OneNode, L));
    if (!tolerant_equal(rank, 1))
        ShapeMoreLengths[s] = node_reference(vINT(code(Prim::Drop), OpenVectorShape, OneNode, L));
    return s;
}

int open_count_shape(int L)
{
    if (NodeType[L] == TypeReal && requirements().TBACKPUSH(L, TypeInt) == 0)
        numbered_stop(NotIntegralVector);
    if (int x = shape_of_operand(L); x >= 0)
        return NodeShape[x] == NoShape ? GeneralShape : NodeShape[x];
    Tw.TwLeftShape = NodeShape[L];
    ShapeRead counts = read_shape(Tw.TwLeftShape);
    if (tolerant_equal(counts.rank, 0))
        return scalar_count_shape(L);
    if (!tolerant_equal(counts.rank, 1)) {
        if (requirements().SBACKPUSH(L, OpenVectorShape) == 0)
            numbered_stop(NotVectorOrScalar);
        // The lengths of the shape read before the push are not the
        // number of counts; read what the push left.
        Tw.TwLeftShape = NodeShape[L];
        counts = read_shape(Tw.TwLeftShape);
        if (!tolerant_equal(counts.rank, 1))
            return GeneralShape;
    }
    return count_vector_shape(L, counts.first);
}

}  // namespace

int rESHAPE()
{
    const int L = Tw.TwLeftNode;
    if (NodeType[L] == TypeChar)
        numbered_stop(NotNumeric);
    const int c = NodeValue[L];
    return c >= 0 ? constant_count_shape(c) : open_count_shape(L);
}

}  // namespace kav
