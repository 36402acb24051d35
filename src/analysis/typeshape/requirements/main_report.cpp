// MAINPARMCHECK: not built yet.
#include "analysis/typeshape/backpush.h"

#include "tables/diagnostics.h"

namespace kav {

void MAINPARMCHECK(const std::vector<int>&, int) { ERRMSG("COMPILER ERROR: MAINPARMCHECK NOT BUILT"); }

}  // namespace kav
