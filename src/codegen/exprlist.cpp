// Stand-ins until the routines below are built: each stops the run.
#include "codegen/exprlist.h"

#include "tables/diagnostics.h"

namespace kav {

std::vector<double> TREELIST(const std::vector<int>&, const std::vector<int>&)
{
    ERROR("TREELIST not yet implemented");
}

}  // namespace kav
