// SBACKPUSH: not built yet.
#include "analysis/typeshape/backpush.h"

#include "tables/diagnostics.h"

namespace kav {

int SBACKPUSH(int, int) { ERRMSG("COMPILER ERROR: SBACKPUSH NOT BUILT"); }

}  // namespace kav
