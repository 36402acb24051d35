// Stand-ins until the routines below are built: each stops the run.
#include "codegen/branch.h"

#include "tables/diagnostics.h"

namespace kav {

void BRANCh(int)
{
    ERROR("BRANCh not yet implemented");
}

}  // namespace kav
