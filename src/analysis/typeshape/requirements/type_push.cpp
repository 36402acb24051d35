// TBACKPUSH: not built yet.
#include "analysis/typeshape/backpush.h"

#include "tables/diagnostics.h"

namespace kav {

int TBACKPUSH(int, int) { ERRMSG("COMPILER ERROR: TBACKPUSH NOT BUILT"); }

}  // namespace kav
