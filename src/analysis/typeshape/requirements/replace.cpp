// REPLACe: a symbolic shape, once a requirement fixes it, replaced by the
// shape number that fixes it.
#include "analysis/typeshape/backpush.h"

#include <vector>

#include "analysis/typeshape/shapes.h"
#include "tables/store.h"

namespace kav {

namespace {

// The rows (never a predefined one) whose field holds `value`, all found
// before any is rewritten.
template <class Column>
std::vector<int> rows_holding(const Column& column, double value, bool tolerant)
{
    std::vector<int> rows;
    for (int s = PredefinedShapeCount; s <= ShapeCount; ++s)
        if (tolerant ? tolerant_equal(column[s], value) : column[s] == value)
            rows.push_back(s);
    return rows;
}

// The shapes whose lengths are all open: their lengths tell nothing, so
// the rows that refer to the entry's length nodes keep those references.
bool lengths_open(int s, const ShapeRead& r)
{
    return s == OpenVectorShape || s == OpenMatrixShape || s == OpenRank3Shape || s == GeneralShape ||
           r.more == OpenLength;
}

}  // namespace

void REPLACe(int new_shape, int old_shape)
{
    const int A = new_shape;
    const int B = old_shape;
    // Only a symbolic shape (below -1) is replaced: -1 is no shape at all,
    // and a shape row is not a ParmTable entry.
    if (B > -2)
        return;

    std::vector<int> vars;
    for (int n = 0; n <= NodeCount; ++n) {
        if (NodeShape[n] != B)
            continue;
        NodeShape[n] = A;
        if (names_variable(n))
            vars.push_back(NodeLink[n]);
    }
    for (int v : vars)
        VarShape[v] = A;

    // The rows that refer to the entry's rank and length nodes take A's
    // values.  A symbolic A has no row to take them from; the references
    // stay, and they still describe the shape.
    const std::size_t k = static_cast<std::size_t>(-B);
    if (A < 0 || k >= ParmShapeA.size())
        return;
    const ShapeRead a = read_shape(A);
    if (ParmShapeA[k] != 0 && !tolerant_equal(a.rank, OpenLength))
        for (int s : rows_holding(ShapeRank, node_reference(ParmShapeA[k]), true))
            ShapeRank[s] = a.rank;
    // The first length would follow the entry's ParmShapeB flag, which no
    // part of the analysis sets; a set flag would name every row of first
    // length -1, the scalar rows among them, so nothing is rewritten here.
    if (ParmFlag[k] != 0 && !lengths_open(A, a))
        for (int s : rows_holding(ShapeMoreLengths, node_reference(ParmFlag[k]), false))
            ShapeMoreLengths[s] = a.more;
}

}  // namespace kav
