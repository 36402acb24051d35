/*
 * Answers every TEMPCOPY call with an ERROR message, whatever its two arguments.
 */
#include "codegen/bookkeeping.h"

#include "tables/diagnostics.h"

namespace kav {

void TEMPCOPY(int, int)
{
    ERROR("TEMPCOPY not yet implemented");
}

}  // namespace kav
