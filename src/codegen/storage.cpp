// Stand-ins until the routines below are built: each stops the run.
#include "codegen/storage.h"

#include "tables/diagnostics.h"

namespace kav {

void DISPLACE(const std::vector<int>&)
{
    ERROR("DISPLACE not yet implemented");
}

void DATASEG(const std::vector<int>&)
{
    ERROR("DATASEG not yet implemented");
}

void DATASEG0A(const std::vector<int>&)
{
    ERROR("DATASEG0A not yet implemented");
}

void DATASEG0(const std::vector<int>&)
{
    ERROR("DATASEG0 not yet implemented");
}

}  // namespace kav
