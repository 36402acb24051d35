// Compress and expand: a boolean mask selects from, or spreads out, the
// data along one axis.  The result keeps the data's rank and every length
// but the selected axis's, which becomes open; a known mask length must
// equal the known length of the axis it compresses.
#include <vector>

#include "analysis/typeshape/joins.h"
#include "analysis/typeshape/shapes.h"
#include "analysis/typeshape/shaperules/shaperules.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

int node_shape(int node) { return node >= 0 ? NodeShape[node] : NoShape; }

bool is_symbolic(int s) { return s <= -2 && s >= ParmCount; }

bool is_expand(int code) { return code == Prim::Expand || code == Prim::ExpandFirst; }
bool is_first_axis(int code) { return code == Prim::CompressFirst || code == Prim::ExpandFirst; }

// The known length of the axis a compress mask must match; open when the
// length is open or when nothing is checked (every expand).  The explicit
// axis forms name axis k + 1 for the offsets k = 1..5.
double compressed_axis_length(int code, const ShapeRead& data)
{
    if (is_expand(code) || is_expand_axis(code))
        return OpenLength;
    const int rank = real_to_int(data.rank);
    if (is_first_axis(code) || rank == 1)
        return is_compress_axis(code) ? OpenLength : data.first;
    int axis = rank - 1;  // the last, as an offset
    if (is_compress_axis(code))
        axis = code - kav::code(Prim::CompressAxis1) + 1;
    if (data.rank < 0 || data.more < 0 || axis > rank - 1)
        return OpenLength;
    return NCVTAIL[data.more + axis - 1];
}

void check_mask_length(double mask, double axis)
{
    if (COMPATIBLE(mask, {axis}).at(0) == 1)
        ERRMSG("LENGTH ERROR IN COMPRESS OR EXPAND");
}

// A new symbolic shape with the rank node of s and no length node yet.
int next_symbolic_shape(int s)
{
    const int q = iNCX('P');
    ParmShapeA[-q] = ParmShapeA[-s];
    ParmShapeB.set(-q, false);
    ParmFlag[-q] = 0;
    NodeShape[Tw.TwResultNode] = q;
    return q;
}

// A vector expanded: the mask's shape when the mask is a vector, else a
// vector of open length.
int expanded_vector()
{
    const int mask = node_shape(Tw.TwLeftNode);
    const ShapeRead m = read_shape(mask);
    return m.has_row && tolerant_equal(m.rank, 1) ? mask : OpenVectorShape;
}

// Every length open: 4 or 5 for ranks 2 and 3; a new row for a rank that
// is open or the value of a node.
int open_lengths(double rank)
{
    if (rank >= 0)
        return real_to_int(rank + 2);
    int t = iNCX('S');
    ShapeRank[t] = rank;
    ShapeFirstLength[t] = OpenLength;
    ShapeMoreLengths[t] = OpenLength;
    return t;
}

int new_result_row(double rank, double first, int more)
{
    int t = fresh_shape_row(rank, first, more);
    NodeShape[Tw.TwResultNode] = t;
    return t;
}

}  // namespace

int cOMPREXP(int code)
{
    const int s = node_shape(Tw.TwRightNode);
    Tw.TwRightShape = s;
    if (s == GeneralShape)
        return GeneralShape;
    if (is_symbolic(s))
        return next_symbolic_shape(s);
    const ShapeRead data = read_shape(s);
    if (!data.has_row)
        return GeneralShape;
    const ShapeRead mask = read_shape(Tw.TwLeftShape);
    if (data.rank == 0) {
        if (mask.rank > 1)
            ERRMSG("RANK ERROR IN COMPRESS");
        return OpenVectorShape;
    }
    if (tolerant_equal(data.rank, 1)) {
        if (is_expand(code))
            return expanded_vector();
        check_mask_length(mask.first, compressed_axis_length(code, data));
        return OpenVectorShape;
    }
    if (s == OpenMatrixShape || s == OpenRank3Shape)
        return s;
    check_mask_length(mask.first, compressed_axis_length(code, data));
    if (is_first_axis(code)) {
        if (data.more < 0 && data.rank <= 3)
            return open_lengths(data.rank);
        return new_result_row(data.rank, OpenLength, data.more);
    }
    if (data.first < 0 && data.rank <= 3)
        return open_lengths(data.rank);
    return new_result_row(data.rank, data.first, OpenLength);
}

}  // namespace kav
