// SREQCHECK: a call gives a parameter the shape of its argument.  The
// parameter takes the join of the two when that keeps its rank class (a
// scalar may widen to a vector, a vector to another vector); a scalar
// given to a vector parameter leaves it a vector, of open length when its
// length was fixed, since the scalar extends to whatever length the body
// meets; any other change of rank stops the run, since the function's code
// would have to follow it.
#include "analysis/typeshape/backpush.h"

#include <string>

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

}  // namespace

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
