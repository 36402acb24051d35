// Per-function analysis: not built yet.
#include "analysis/typeshape/tanalysis.h"

#include "tables/diagnostics.h"

namespace kav {

void TANALYSIS() { ERRMSG("COMPILER ERROR: TANALYSIS NOT BUILT"); }
void LANALYSIS() { ERRMSG("COMPILER ERROR: LANALYSIS NOT BUILT"); }

}  // namespace kav
