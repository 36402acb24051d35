// Stand-in until the store routine is built: it stops the run.
#include "codegen/genstore.h"

#include "tables/diagnostics.h"

namespace kav {

void GENSTORE(const std::vector<int>&, const std::vector<double>&)
{
    ERROR("GENSTORE not yet implemented");
}

}  // namespace kav
