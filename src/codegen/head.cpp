/*
 * Writes the top of the generated C file by appending lines through GEN, from the includes down to
 * main(). DECLARE fixes the order of the steps, and each step works on the shared tables instead
 * of passing results to the next. The file-level declarations also change those tables: they add
 * the array temporaries as new variable rows and set FirstTempVar and MainArgVars. Sizes in the
 * defines and global arrays come from the constants in the header and from the main function's
 * argument counts.
 */
#include "codegen/head.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "analysis/typeshape/shapes.h"
#include "base/command.h"
#include "codegen/cad.h"
#include "codegen/consttables.h"
#include "codegen/emit.h"
#include "codegen/mainprog.h"
#include "codegen/segment.h"
#include "codegen/storage.h"
#include "frontend/parse.h"
#include "frontend/scan.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

SegmentTexts HeadSegmentTexts{segment_prototype, GNAMZ};

namespace {

constexpr std::array<std::string_view, 6> IncludeLines = {
    "#include <stdio.h>",       "#include <stdlib.h>",     "#include <string.h>",
    "#include <math.h>",        "#include \"kav3lib.h\"", "#include \"kavmacros.h\"",
};

// Eight shape words per item of an argument (its rank or element count
// and up to seven lengths); at least one item's worth.
int shape_words(int items) { return items > 0 ? 8 * items : 8; }

// Variable, type and shape of each array temporary, in order.
struct ArrayTemp {
    int type, shape;
};
// The order must follow ArrayTempSlot, because array_temp finds a temporary by its offset from the
// first one. The assertions below pin three of the six rows.
constexpr std::array<ArrayTemp, ArrayTempCount> ArrayTemps = {{
    {TypeInt, OpenVectorShape},
    {TypeInt, OpenMatrixShape},
    {TypeReal, OpenVectorShape},
    {TypeReal, OpenMatrixShape},
    {TypeBool, OpenVectorShape},
    {TypeBool, OpenMatrixShape},
}};
static_assert(ArrayTemps[IntMatrixTemp].type == TypeInt && ArrayTemps[IntMatrixTemp].shape == OpenMatrixShape);
static_assert(ArrayTemps[RealVectorTemp].type == TypeReal && ArrayTemps[RealVectorTemp].shape == OpenVectorShape);
static_assert(ArrayTemps[BoolMatrixTemp].type == TypeBool && ArrayTemps[BoolMatrixTemp].shape == OpenMatrixShape);

// The rows are made in one uninterrupted run so that their numbers are consecutive: if the first
// is 200, the real matrix temporary is 203. VarValue -1 marks a variable with no known constant.
std::vector<int> make_array_temporaries()
{
    std::vector<int> temps;
    for (const ArrayTemp& t : ArrayTemps) {
        const int v = iNCX('V');
        VarType[v] = t.type;
        VarShape[v] = t.shape;
        VarValue[v] = -1;
        VarCName[v] = make_name8(var_name(v));
        temps.push_back(v);
    }
    FirstTempVar = temps.front();
    return temps;
}

// Gives -1 for an absent parameter or a node that names no variable; the sign test comes first so
// that a negative node never indexes NodeLink.
int param_var(int node) { return node >= 0 && names_variable(node) ? NodeLink[node] : -1; }

}  // namespace

void emit_includes()
{
    for (std::string_view line : IncludeLines)
        GEN(line);
}

void emit_defines()
{
    GEN("#define HEAPSIZE " + std::to_string(HeapBytes));
    // One bit per boolean element: 163840 / 32 = 5120 words.
    GEN("#define BVBFLE32 " + std::to_string(BoolScratchWords));
    GEN("#define IVBFLE " + std::to_string(ScratchLength));
    GEN("#define EVBFLE " + std::to_string(ScratchLength));
    GEN("#define CVBFLE " + std::to_string(ScratchLength));
    GEN("#define minn -7.237005577332262e75");
    GEN("#define QDCT " + std::string(QDCT));
    GEN("#define QDRL 16807");
    GEN("#define QDPP 7");
}

// The tables' own lines follow the fixed one once the segments are done.
void emit_constant_tables()
{
    FmtPrecision = 16;
    GEN("   int c2[2];");
    select_constant_tables();
}

// The file head's registers (codegen/registers.def).  The shape words
// hold main()'s arguments' shapes; the scratch buffers' capacities start
// as their arrays' lengths and grow with them.
void emit_runtime_globals()
{
    // rshp must have room for the larger of the right argument's items and the nested result's
    // items: 2 and 3 give 8 * 3 = 24 words, none gives 8.
    const int right_items = std::max(RightParmCount, static_cast<int>(NestedResultSpec.size()));
    auto length = [right_items](std::string_view name) {
        if (name == "lshp")
            return std::to_string(shape_words(LeftParmCount));
        if (name == "rshp")
            return std::to_string(shape_words(right_items));
        return std::to_string(cad_slot::ArrayLength);
    };
    for (DeclLine line : declaration_lines(RegisterHome::FileHead))
        GEN(declaration_line(line, length));
}

// Left variables come before right ones. A side that is not nested contributes its single
// parameter variable, if it has one; with neither side nested the list is empty.
std::vector<int> FNSTVCK()
{
    MainArgNested = LeftParmNested || RightParmNested ? 1 : 0;
    std::vector<int> vars;
    if (LeftParmNested && RightParmNested) {
        vars = MainInputNames;
        vars.insert(vars.end(), MainInputVars.begin(), MainInputVars.end());
    } else if (LeftParmNested) {
        vars = MainInputNames;
        if (const int right = param_var(FnRightParam[0]); right >= 0)
            vars.push_back(right);
    } else if (RightParmNested) {
        if (const int left = param_var(FnLeftParam[0]); left >= 0)
            vars.push_back(left);
        vars.insert(vars.end(), MainInputVars.begin(), MainInputVars.end());
    }
    return vars;
}

void emit_file_declarations()
{
    std::vector<int> list = make_array_temporaries();
    MainArgVars = FNSTVCK();
    std::vector<int> combined = MainArgVars;
    combined.insert(combined.end(), DeclaredVars.begin(), DeclaredVars.end());
    // FirstTempVar is the upper bound, so the temporaries must already exist here: before that it
    // is -1 and no global would be collected. The bound also keeps the temporaries out of this
    // list, since they head the final one already.
    for (int v = FirstProgramVar; v < FirstTempVar; ++v)
        if (VarScopeDepth[v] == 0)
            combined.push_back(v);
    // A global may also be an argument variable or in DeclaredVars; without this step it would be
    // declared twice.
    combined = REDU(combined);
    list.insert(list.end(), combined.begin(), combined.end());
    DATASEG(list);
}

void emit_prototypes()
{
    for (int f : FunctionOrder)
        if (f >= 0 && f < FnToAnalyse.size() && FnToAnalyse[f])
            GEN(HeadSegmentTexts.prototype(f));
}

void DECLARE()
{
    emit_includes();
    emit_defines();
    emit_constant_tables();
    emit_runtime_globals();
    emit_file_declarations();
    emit_prototypes();
    // main() is held to the segments' rule: no register held at its end.
    start_segment_lines();
    emit_main_program();
    end_segment_lines();
}

}  // namespace kav
