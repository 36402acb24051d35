// Stand-ins until the routines below are built: each stops the run.
#include "codegen/bookkeeping.h"

#include "tables/diagnostics.h"

namespace kav {

void GENM(int, int, double, double, double)
{
    ERROR("GENM not yet implemented");
}

void INCHEAPP(int, int)
{
    ERROR("INCHEAPP not yet implemented");
}

void TEMPCOPY(int)
{
    ERROR("TEMPCOPY not yet implemented");
}

}  // namespace kav
