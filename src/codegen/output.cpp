// Stand-ins until the routines below are built: each stops the run.
#include "codegen/output.h"

#include "tables/diagnostics.h"

namespace kav {

void GENOUTPT(const OperandRef&)
{
    ERROR("GENOUTPT not yet implemented");
}

}  // namespace kav
