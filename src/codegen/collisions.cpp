#include "codegen/collisions.h"

#include "tables/diagnostics.h"

namespace kav {

void CHANGETARG() { ERROR("CHANGETARG not yet implemented"); }
void CKCOLLISION() { ERROR("CKCOLLISION not yet implemented"); }
void CHECKLOP() { ERROR("CHECKLOP not yet implemented"); }

}  // namespace kav
