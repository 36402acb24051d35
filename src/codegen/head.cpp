// Stand-ins until the routines below are built: each stops the run.
#include "codegen/head.h"

#include "tables/diagnostics.h"

namespace kav {

void DECLARE()
{
    ERROR("DECLARE not yet implemented");
}

std::vector<int> FNSTVCK()
{
    ERROR("FNSTVCK not yet implemented");
}

}  // namespace kav
