// CHKBILIST, ADD1LIST, CHECKTYP: not built yet.
#include "analysis/typeshape/backpush.h"

#include "tables/diagnostics.h"

namespace kav {

void CHKBILIST(int, int) { ERRMSG("COMPILER ERROR: CHKBILIST NOT BUILT"); }

void ADD1LIST(int) { ERRMSG("COMPILER ERROR: ADD1LIST NOT BUILT"); }

int CHECKTYP(int, int) { ERRMSG("COMPILER ERROR: CHECKTYP NOT BUILT"); }

}  // namespace kav
