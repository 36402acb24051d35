#include "codegen/heap_lines.h"

#include <string>

#include "codegen/emit.h"
#include "codegen/naming.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

void INCHEAPP(int mode, int var)
{
    const std::string t = std::to_string(VarType[var]);
    const std::string head = "INCHEAPP" + std::string(mode == 0 ? "3(" : "H(") + var_name(var) + ",inchp" + t;
    if (mode == 0)
        GEN(head + "); /* by INCHEAPP */");
    else
        GEN(head + ", p" + t + " = ( " + std::string(CTypeNames[VarType[var]]) + " *) cad0 ); /* by INCHEAPP */");
}

void CLEANSLATE()
{
    GENV(1, "(r0+31)>>5");
    GEN(Naming.ResultStoreText + "0;");
}

}  // namespace kav
