// Stand-ins until the routines below are built: each stops the run.
#include "codegen/segment.h"

#include "tables/diagnostics.h"

namespace kav {

void FCODEGEN()
{
    ERROR("FCODEGEN not yet implemented");
}

std::string GNAMZ(int)
{
    ERROR("GNAMZ not yet implemented");
}

std::string segment_prototype(int)
{
    ERROR("segment_prototype not yet implemented");
}

void ZEROLGTH()
{
    ERROR("ZEROLGTH not yet implemented");
}

void PASSPARM0(const std::vector<int>&)
{
    ERROR("PASSPARM0 not yet implemented");
}

void INCHEAP2V(int)
{
    ERROR("INCHEAP2V not yet implemented");
}

}  // namespace kav
