/*
 * Runs the back end over the global tables from the presets to the written file. CODEGEN calls the
 * emitters in the order their rows stand in the output, except the constant tables: those are
 * inserted at an earlier row once the segments have named the constants they use. The tables are
 * global state, so PRESET and the resets come before the first emitted line.
 */
#include "codegen/driver.h"

#include <cstdio>
#include <vector>

#include "codegen/calls.h"
#include "codegen/consttables.h"
#include "codegen/emit.h"
#include "codegen/head.h"
#include "codegen/segment.h"
#include "codegen/storage.h"
#include "codegen/temps.h"
#include "codegen/writer.h"
#include "frontend/scan.h"
#include "kav3lib.h"
#include "tables/store.h"

namespace kav {

namespace {

// The predefined variables that the generated code uses as scalars, with
// the types their C declarations give them.
struct ScalarVarType {
    int var;
    int type;
};
constexpr ScalarVarType PredefinedScalarTypes[] = {
    {QuadOutputVar, TypeInt}, {8, TypeBool},  {9, TypeInt},   {10, TypeReal}, {11, TypeChar}, {12, TypeInt},
    {13, TypeInt},            {14, TypeReal}, {15, TypeReal}, {16, TypeReal}, {17, TypeInt},
};

void index_function_rows()
{
    FunctionNameIndex.clear();
    // The bound is inclusive: GlobalNameCount is itself a row that is tested.
    for (int r = 0; r <= GlobalNameCount; ++r)
        if (GlobalKind[r] == GlobalKindCode::Function)
            FunctionNameIndex.push_back(r);
}

std::vector<int> program_variables()
{
    std::vector<int> vars;
    // LSTVX is inclusive too; when it lies below FirstProgramVar the list is empty.
    for (int v = FirstProgramVar; v <= LSTVX; ++v)
        vars.push_back(v);
    return vars;
}

}  // namespace

void CHAR26()
{
    Backslash = '\\';
}

void PRESET()
{
    build_temp_type_exclusion();
    for (const ScalarVarType& s : PredefinedScalarTypes)
        VarType[s.var] = s.type;
    VarShape[QuadOutputVar] = 0;
    CHAR26();
}

std::string back_end_time_line(double seconds)
{
    char figure[64];
    std::snprintf(figure, sizeof figure, "%.3f", seconds);
    return std::string("   BACK-END COMPILATION TIME WAS ") + figure + " SECONDS.";
}

void CODEGEN(std::string_view name)
{
    const int start_ms = apl_sec();
    OutputName = name;
    PRESET();
    create_code_lines();
    reset_labels();
    index_function_rows();
    DISPLACE(program_variables());
    DECLARE();
    refresh_call_reach();
    for (int i = 0; i <= LSTFX; ++i)
        FCODEGEN(FunctionOrder[i]);
    // Must follow the last segment, which may still name constants, and precede WRITEFILE, since
    // it inserts rows.
    write_constant_tables();
    FmtPrecision = 10;
    WRITEFILE(OutputName);
    std::printf("****************  CODE GENERATION PHASE COMPLETED  ****************\n");
    // Milliseconds become seconds, so 1234 prints as 1.234.
    std::printf("%s\n", back_end_time_line((apl_sec() - start_ms) / 1000.0).c_str());
}

}  // namespace kav
