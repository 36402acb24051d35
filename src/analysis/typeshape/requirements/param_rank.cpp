// SREQCHECK: not built yet.
#include "analysis/typeshape/backpush.h"

#include "tables/diagnostics.h"

namespace kav {

int SREQCHECK(int, int, int) { ERRMSG("COMPILER ERROR: SREQCHECK NOT BUILT"); }

}  // namespace kav
