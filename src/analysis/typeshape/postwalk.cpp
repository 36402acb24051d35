// Lists for code generation: not built yet.
#include "analysis/typeshape/postwalk.h"

#include "tables/diagnostics.h"

namespace kav {

void POSTWALK(int, int) { ERRMSG("COMPILER ERROR: POSTWALK NOT BUILT"); }
void QFIXLGTH(int, int) { ERRMSG("COMPILER ERROR: QFIXLGTH NOT BUILT"); }
int make_result_variables(int) { ERRMSG("COMPILER ERROR: RESULT VARIABLES NOT BUILT"); }
int SEARCh(int, int) { ERRMSG("COMPILER ERROR: SEARCH NOT BUILT"); }

}  // namespace kav
