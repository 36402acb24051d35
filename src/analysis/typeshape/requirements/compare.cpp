// COMPARE and CHECKV0: not built yet.
#include "analysis/typeshape/backpush.h"

#include "tables/diagnostics.h"

namespace kav {

std::vector<int> COMPARE(const std::vector<int>&, const std::vector<int>&) { ERRMSG("COMPILER ERROR: COMPARE NOT BUILT"); }

std::vector<int> CHECKV0(const std::vector<int>&, int) { ERRMSG("COMPILER ERROR: CHECKV0 NOT BUILT"); }

}  // namespace kav
