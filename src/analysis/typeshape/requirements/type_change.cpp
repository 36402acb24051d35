// TYPECHANGE: not built yet.
#include "analysis/typeshape/backpush.h"

#include "tables/diagnostics.h"

namespace kav {

void TYPECHANGE(const std::vector<int>&, int, int) { ERRMSG("COMPILER ERROR: TYPECHANGE NOT BUILT"); }

}  // namespace kav
