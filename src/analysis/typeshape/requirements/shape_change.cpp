// SHAPECHANGE: not built yet.
#include "analysis/typeshape/backpush.h"

#include "tables/diagnostics.h"

namespace kav {

void SHAPECHANGE(int, int, int) { ERRMSG("COMPILER ERROR: SHAPECHANGE NOT BUILT"); }

}  // namespace kav
