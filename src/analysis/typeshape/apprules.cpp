// Application rules of the statement walk: not built yet.
#include "analysis/typeshape/apprules.h"

#include "tables/diagnostics.h"

namespace kav {

void right_operand_step() { ERRMSG("COMPILER ERROR: APPLICATION RULES NOT BUILT"); }
ResultStep complete_application(int) { ERRMSG("COMPILER ERROR: APPLICATION RULES NOT BUILT"); }
ResultStep application_result(int) { ERRMSG("COMPILER ERROR: APPLICATION RULES NOT BUILT"); }

}  // namespace kav
