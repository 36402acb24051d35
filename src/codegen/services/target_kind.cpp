/*
 * Tells vector results from other arrays, testing for scratch buffers before any storage format is
 * read.
 */
#include "codegen/services/target_kind.h"

#include "analysis/typeshape/shapes.h"
#include "codegen/naming.h"
#include "tables/diagnostics.h"

namespace kav {

bool target_is_vector(const NamingState& n, int T)
{
    if (is_scratch_buffer(T))
        return tolerant_equal(ShapeRank[NodeShape[node_in_hand(n)]], 1);
    if (VSTOFMT[T] == StoreVectorDescriptor)
        return true;
    if (VSTOFMT[T] == StoreArrayDescriptor)
        return false;
    // Scalar and fixed-array formats also end here; ERROR must not return, since no value follows
    // it.
    ERROR("STOFMT ERROR");
}

}  // namespace kav
