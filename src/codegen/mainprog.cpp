// Stand-ins until the routines below are built: each stops the run.
#include "codegen/mainprog.h"

#include "tables/diagnostics.h"

namespace kav {

void emit_main_program()
{
    ERROR("emit_main_program not yet implemented");
}

void DECLRANKS()
{
    ERROR("DECLRANKS not yet implemented");
}

void PARMTPSP(int, int)
{
    ERROR("PARMTPSP not yet implemented");
}

std::string PASSPARM(int)
{
    ERROR("PASSPARM not yet implemented");
}

}  // namespace kav
