// SHAPEWALK: not built yet.
#include "analysis/typeshape/rewalks.h"

#include "tables/diagnostics.h"

namespace kav {

void SHAPEWALK(const std::vector<int>&, const std::vector<int>&) { ERRMSG("COMPILER ERROR: SHAPEWALK NOT BUILT"); }

}  // namespace kav
