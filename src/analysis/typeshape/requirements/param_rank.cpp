// SREQCHECK: a call gives a parameter the shape of its argument.  The
// parameter takes the join of the two when that keeps its rank class (a
// scalar may widen to a vector, a vector to another vector); a scalar
// given to a vector parameter leaves it a vector, of open length when its
// length was fixed, since the scalar extends to whatever length the body
// meets; any other change of rank stops the run, since the function's
// code would have to follow it.  PARAMETER_CHECK, the calls' entry, sends
// a parameter of fixed rank above 2 elsewhere: it takes the join with an
// argument of its rank, or with a scalar, which is passed with lengths 1.
#include "analysis/typeshape/backpush.h"

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/typeshape/joins.h"
#include "analysis/typeshape/shapes.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

bool same_shape(int a, int b) { return COMPARE({a}, {b})[0] != 0; }

[[noreturn]] void parameter_changes_rank(int fn)
{
    const Name8& name = GlobalNames[FunctionNameIndex[fn]];
    ERRMSG("Function " + std::string(name.begin(), name.end()) + "'s PARAMETER CHANGES RANK.");
}

// Whether the parameter's shape has a fixed rank above 2.
bool above_two(int fn, int side)
{
    const int p = side == 0 ? FnRightParam[fn] : FnLeftParam[fn];
    return p >= 0 && NodeShape[p] >= 0 && read_shape(NodeShape[p]).rank > 2;
}

// A parameter of fixed rank above 2 (one that no rank letter names): a
// scalar argument is passed as an array of that rank with lengths 1, so
// the parameter keeps the lengths that are 1 and opens the others; an
// argument of the same rank joins; any other rank stops the run.
int join_above_two(int p, int fn, int old_shape, int new_shape)
{
    const ShapeRead o = read_shape(old_shape);
    const ShapeRead n = read_shape(new_shape);
    int joined = old_shape;
    if (n.has_row && n.rank == 0) {
        const std::vector<double> more = further_lengths(old_shape);
        const bool more_ones = !more.empty() && std::all_of(more.begin(), more.end(), [](double x) {
            return tolerant_equal(x, 1);
        });
        joined = aSHAPE(1, o.rank, tolerant_equal(o.first, 1) ? 1 : OpenLength, more_ones ? o.more : JoinedOpenLengths);
    } else if (n.has_row && tolerant_equal(n.rank, o.rank)) {
        joined = OR2(new_shape, old_shape);
    } else {
        parameter_changes_rank(fn);
    }
    if (same_shape(joined, old_shape))
        return 0;
    NodeShape[p] = joined;
    return 1;
}

}  // namespace

bool CHECKS_PARAMETER(int fn, int side)
{
    return FnParmRankLetters[fn][side] != ' ' || above_two(fn, side);
}

int PARAMETER_CHECK(int node, int fn, int side)
{
    if (!above_two(fn, side))
        return SREQCHECK(node, fn, side);
    const int p = side == 0 ? FnRightParam[fn] : FnLeftParam[fn];
    if (same_shape(NodeShape[p], NodeShape[node]))
        return 0;
    ShapeCheckVar = NodeLink[p];
    return join_above_two(p, fn, NodeShape[p], NodeShape[node]);
}

int SREQCHECK(int node, int fn, int side)
{
    const int p = side == 0 ? FnRightParam[fn] : FnLeftParam[fn];
    if (p < 0)
        return 0;
    const int old_shape = NodeShape[p];
    const int new_shape = NodeShape[node];
    if (same_shape(old_shape, new_shape))
        return 0;
    ShapeCheckVar = NodeLink[p];
    const double old_rank = read_shape(old_shape).rank;
    // Any rank but 0 counts as 1 here, an open rank too.
    const double new_class = read_shape(new_shape).rank != 0 ? 1 : 0;
    // A scalar for a vector parameter keeps it a vector, as it is when its
    // length is open; the join below opens a fixed length, which the
    // scalar does not have.
    const bool scalar_for_vector = tolerant_equal(old_rank, 1) && new_class == 0;
    if (scalar_for_vector && read_shape(old_shape).first < 0)
        return 0;
    if (!tolerant_equal(new_class, old_rank) && !scalar_for_vector && !(new_class == 1 && old_rank == 0))
        parameter_changes_rank(fn);
    const int joined = OR2(new_shape, old_shape);
    if (same_shape(joined, old_shape))
        return 0;
    NodeShape[p] = joined;
    return 1;
}

}  // namespace kav
