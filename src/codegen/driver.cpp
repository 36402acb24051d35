// Stand-ins until the routines below are built: each stops the run.
#include "codegen/driver.h"

#include "tables/diagnostics.h"

namespace kav {

void PRESET()
{
    ERROR("PRESET not yet implemented");
}

void CHAR26()
{
    ERROR("CHAR26 not yet implemented");
}

void CODEGEN(std::string_view)
{
    ERROR("CODEGEN not yet implemented");
}

}  // namespace kav
