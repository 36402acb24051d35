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

// The globals before the shape words and after them.  The scratch
// buffers' capacities start as their arrays' lengths and grow with them.
constexpr std::array<std::string_view, 23> GlobalsBeforeShapes = {
    "   int  lf1= 0x80000000;",
    "   int  ivbf[IVBFLE];",
    "   double evbf[EVBFLE];",
    "   int  bvbf[BVBFLE32];",
    "   char cvbf[CVBFLE];",
    "   int  bvbfcap= BVBFLE32*32, ivbfcap= IVBFLE;",
    "   int  evbfcap= EVBFLE, cvbfcap= CVBFLE;",
    "   int  r0, r1, r2, r8, t, n, i, j, new_v, time1, time2, th;",
    "   int  w0, w1, w2, w3, w4, w5, w6, u0, u1, u2, u3, u4, u5, u6;",
    "   int  q0, q1, q2, q3, q4, q5, q6, v0, v1, v2, v3, c6;",
    "   int  l0, l1, l2, l3, l4, l5, l6, m0, m1, m2, m3, m4, m5, m6;",
    "   int  sw, si, s0, s1, s2, s3, s4, s5, s6, freti;",
    "   double d, fretf, epsln;",
    "   char fretc;",
    "   int  r15= HEAPSIZE;",
    "   int  rseed= QDRL, initf;",
    "   unsigned int tl,ttl,wa,wb;",
    "   unsigned int * twp;",
    "   int * v4= bvbf;",
    "   char * v7= cvbf;",
    "   int * fretip, * v5= ivbf;",
    "   double * fretfp, * v6= evbf;",
    "   char * fretcp, * lop, * rop, * cad0, * heap;",
};
// The element pointers of the generated code (ElementPointers, and the
// pointers the generators name directly).
constexpr std::array<std::string_view, 6> PointerGlobals = {
    "   int * p0, * p1, * lo0, * lo1, * ro0,* ro1,* t0,* t1,* p10,* p11,*p12;",
    "   int * lo13, * lo10,* ro13, * ro10, * lo11, * ro11,* lo12,* ro12;",
    "   int * id0, * id1, * id2, * id3, * id4, * id5, * id6;",
    "   double * p2,* t2,* lo2,* ro2,* p20,* p21,* p22,* lo24,* ro24,* lo25;",
    "  double * lo20,* ro20,* lo21,* ro21,* lo22,* ro22,* lo23,* ro23,* ro25;",
    "   char *ro30, * p3, *t3, * lo3, * ro3, *pTarg, *pSrc, *pBuff0, *pBuff1;",
};

// Eight shape words per item of an argument (its rank or element count
// and up to seven lengths); at least one item's worth.
int shape_words(int items) { return items > 0 ? 8 * items : 8; }

// Variable, type and shape of each array temporary, in order.
struct ArrayTemp {
    int type, shape;
};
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

void emit_runtime_globals()
{
    for (std::string_view line : GlobalsBeforeShapes)
        GEN(line);
    const int right_items = std::max(RightParmCount, static_cast<int>(NestedResultSpec.size()));
    GEN("   int lshp[" + std::to_string(shape_words(LeftParmCount)) + "], rshp[" +
        std::to_string(shape_words(right_items)) + "], cad[" + std::to_string(cad_slot::ArrayLength) + "], dl[7], tdl[7], vdl[7];");
    for (std::string_view line : PointerGlobals)
        GEN(line);
}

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
    for (int v = FirstProgramVar; v < FirstTempVar; ++v)
        if (VarScopeDepth[v] == 0)
            combined.push_back(v);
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
    emit_main_program();
}

}  // namespace kav
