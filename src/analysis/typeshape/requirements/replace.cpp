// REPLACe: not built yet.
#include "analysis/typeshape/backpush.h"

#include "tables/diagnostics.h"

namespace kav {

void REPLACe(int, int) { ERRMSG("COMPILER ERROR: REPLACe NOT BUILT"); }

}  // namespace kav
