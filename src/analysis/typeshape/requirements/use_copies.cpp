// COPYV, GLBCOPY, COPYLS2N: not built yet.
#include "analysis/typeshape/backpush.h"

#include "tables/diagnostics.h"

namespace kav {

int COPYV(int) { ERRMSG("COMPILER ERROR: COPYV NOT BUILT"); }

void GLBCOPY(int, int) { ERRMSG("COMPILER ERROR: GLBCOPY NOT BUILT"); }

void COPYLS2N() { ERRMSG("COMPILER ERROR: COPYLS2N NOT BUILT"); }

}  // namespace kav
