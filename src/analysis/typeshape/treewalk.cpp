// The statement walk: not built yet.
#include "analysis/typeshape/treewalk.h"

#include "tables/diagnostics.h"

namespace kav {

void TREEWALK(int, const std::array<int, 3>&) { ERRMSG("COMPILER ERROR: TREEWALK NOT BUILT"); }

}  // namespace kav
