// TYPEWALK: not built yet.
#include "analysis/typeshape/rewalks.h"

#include "tables/diagnostics.h"

namespace kav {

void TYPEWALK(int, const std::vector<int>&) { ERRMSG("COMPILER ERROR: TYPEWALK NOT BUILT"); }

}  // namespace kav
