#include "codegen/primitives/drop.h"

#include <string>
#include <vector>

#include "codegen/cad.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/heap_lines.h"
#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"
#include "codegen/primitives/take.h"
#include "codegen/result_binding.h"
#include "codegen/result_shape.h"
#include "codegen/services/numbers.h"
#include "codegen/services/single_value.h"
#include "codegen/services/target_kind.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

// The count of axis k as C: a number for a constant L, the one element of
// a single count (a packed one read as its bit), else element k.
std::string count_text(const NamingState& n, const DropWork& work, int k)
{
    if (!work.ConstantCounts.empty())
        return c_number_text(work.ConstantCounts[k]);
    if (n.LeftOpInfo.Count == 1)
        return single_value(n.LeftOpInfo, n.LeftOpTypes, n.LeftElemText);
    return c8(n, n.LeftOpInfo, "L" + num(k));
}

// Compile time: one count per axis of X, or one count for a scalar X; a
// left vector of open length against an array is tested at run time
// (true).
bool counts_fit(const NamingState& n)
{
    const OperandInfo& l = n.LeftOpInfo;
    const OperandInfo& r = n.RightOpInfo;
    if (l.Count == r.Rank || (l.Count == 1 && r.Rank == 0))
        return false;
    if (r.Rank >= 1 && l.Rank == 1 && l.Count < 0)
        return true;
    ERROR("RANK ERROR IN DROP");
}

// Element max(0,n) of X as a value, for a C scalar target.
std::string element_at_count(const NamingState& n)
{
    const OperandInfo& r = n.RightOpInfo;
    if (r.Count == 1)
        return single_value(r, n.RightOpTypes, n.RightElemText);
    if (r.Type == TypeBool)
        return "(int)(((unsigned)" + n.RightArrayText + "[max(0,n)>>5]<<(max(0,n)&msk))>>31)";
    return c8(n, r, "Rmax(0,n)");
}

// The one element of an array drop into a C scalar: along each axis the
// position after the dropped ones, the first for a negative count.
std::string array_element(NamingState& n, const DropWork& work)
{
    const OperandInfo& r = n.RightOpInfo;
    if (r.Count == 1)
        return single_value(r, n.RightOpTypes, n.RightElemText);
    GETDIMC(n, r);
    std::string p = "(0";
    for (int k = 0; k < n.RRANK; ++k) {
        p += "+max(0," + count_text(n, work, k) + ")";
        for (int j = k + 1; j < n.RRANK; ++j)
            p += "*" + DimText[j];
    }
    p += ")";
    if (r.Type == TypeBool)
        return "(int)(((unsigned)" + n.RightArrayText + "[" + p + ">>5]<<(" + p + "&msk))>>31)";
    return c8(n, r, "R" + p);
}

// The two copy loops: the first r0 elements for n < 0, else those from n.
void copy_loops(const NamingState& n)
{
    GEN("if  (n <0)");
    GENV(1, "r0");
    GEN(n.ResultStoreText + n.RightElemText + ";");
    GEN("  else");
    GENV(1, "r0");
    GEN(n.ResultStoreText + source_element(n, n.RightOpInfo, "n+v1") + ";");
}

// The moves of a vector drop of r0 elements from n.
void vector_moves(const NamingState& n, int T)
{
    const OperandInfo& r = n.RightOpInfo;
    const bool packed = n.TargetTypes == TypeBool;
    if (scalar_not_buffer(T)) {
        GEN(n.ResultStoreText + element_at_count(n) + ";");
        return;
    }
    if (r.Count == 1) {
        // Stored only when n is 0: any other count left r0 at 0.
        const std::string x = single_value(r, n.RightOpTypes, n.RightElemText);
        GEN("  " + n.ResultName + "[0]= " + (packed ? "(unsigned)" + x + "<<31" : x) + ";");
        return;
    }
    if (packed) {
        GEN("  bitsmove(" + n.ResultName + "," + n.RightArrayText + ", r0, n);");
        return;
    }
    copy_loops(n);
}

void vector_drop(NamingState& n, DropWork& work)
{
    const int T = n.TARG;
    const std::string m = n.RightOpInfo.Count == 1 ? "1" : n.RightLenText;
    GEN(" n= " + count_text(n, work, 0) + "; r0=" + m + "-abs(n); if (r0<0) r0= 0;");
    UPDATEAD(n, {1, -1, -1, -1});
    if (fixed_not_buffer(T)) {
        if (n.TargetTypes == TypeBool)
            GEN("  bitsmove(" + n.ResultName + "," + n.RightArrayText + ", r0, n);");
        else
            copy_loops(n);
        return;
    }
    work.EndLabel = NEXTLB();
    GEN("if (r0 == 0)");
    GENGOTO(work.EndLabel);
    vector_moves(n, T);
    GENNOP(work.EndLabel);
}

}  // namespace

GenResult PFDROP(const GenRequest& request, NamingState& n)
{
    GENCOM("PFDROP");
    if (n.LeftOpTypes == TypeReal || n.LeftOpTypes == TypeChar)
        ERROR("Left argument of drop must be integer.");
    const int c = real_to_int(request.LeftOpRef.ConstNumber);
    DropWork work;
    work.ConstantCounts = c >= 0 ? constant_values(c) : std::vector<double>{};
    SETNAMES(n, 1, 0);
    // Counts are read as integers, not as words of bits.
    if (c < 0 && n.LeftOpTypes == TypeBool && n.LeftOpInfo.Count != 1)
        integer_copies(n, 'L');
    if (counts_fit(n)) {
        GEN("if (" + n.LeftLenText + "!= " + num(request.RightOpInfo.Rank) + ")");
        GENLE();
    }
    if (n.RightOpInfo.Rank >= 2 && scalar_not_buffer(n.TARG)) {
        GEN(n.ResultStoreText + array_element(n, work) + ";");
        return {};
    }
    if (n.RightOpInfo.Rank >= 2) {
        MDDROP(n, work, n.RightOpInfo);
        if (fixed_not_buffer(n.TARG))
            return {};
        return {.GenReturn = UPDATEAZ({static_cast<double>(n.RRANK), -1, -1, -1}).front()};
    }
    vector_drop(n, work);
    if (fixed_not_buffer(n.TARG))
        return {};
    return {.GenReturn = UPDATEAZ({1, -1, -1, -1}).front()};
}

void MDDROP(NamingState& n, DropWork& work, const OperandInfo& source)
{
    GETDIMS(source);
    GETDIMC(n, source);
    SourceIndexText.clear();
    TargetIndexText.clear();
    const int R = n.RRANK;
    const bool packed = n.TargetTypes == TypeBool;
    GEN("  r0=t=1;");
    for (int k = R - 1; k >= 1; --k) {
        const std::string field = cad_slot::work_length_text(k);
        GEN(field + "= max(0, " + DimText[k] + "-abs(" + count_text(n, work, k) + "));");
        DimText[k] = field;
        GEN("  t=tdl[" + num(k - 1) + "] = t*" + DimText[k] + ";");
    }
    GEN("cad[2]= max(0," + DimText[0] + "-abs(" + count_text(n, work, 0) + "));");
    DimText[0] = "cad[2]";
    for (int k = 0; k < R; ++k)
        GEN("  r0=r0*" + DimText[k] + ";");
    UPDATEAD(n, {static_cast<double>(R), -1, -1, -1});
    if (packed) {
        GEN("  qw= qi= 0;");
        CLEANSLATE(n);
        word_of_single_bit(n);
    }
    const std::string braces(R - 1, '}');
    for (int k = 0; k < R; ++k) {
        work.LoopVarNo = k;
        const std::string K = num(k);
        const std::string e = count_text(n, work, k);
        const std::string& S = SourceIndexText;
        if (k == R - 1 && packed) {
            GEN("  if (0>" + e + ")");
            GEN("    {sw= " + S + ">>5; si= " + S + "&msk;}");
            GEN("  else {sw= " + S + "+" + e + ">>5;");
            GEN("     si= " + S + "+" + e + "&msk;}");
            GEN("  bitsmov1(" + n.ResultName + ", " + n.RightArrayText + ", sw, si, " + DimText[k] + ");");
            GEN("  " + braces);
            return;
        }
        GENF(k, DimText[k]);
        if (k == R - 1) {
            TargetIndexText += "+u" + K;
            const std::string& T = TargetIndexText;
            GEN("  if (0>" + e + ")");
            GEN("  " + n.ResultName + "[" + T + "] = " + source_element(n, source, S + "+u" + K) + ";");
            GEN("   else");
            GEN("  " + n.ResultName + "[" + T + "]=" + source_element(n, source, S + "+(u" + K + "+" + e + ")") + ";" +
                braces);
            return;
        }
        GEN(" {if (0>" + e + ")");
        GEN("  w" + K + " = dl[" + K + "]*u" + K + ";");
        GEN("   else");
        GEN("  w" + K + " = dl[" + K + "]*(" + e + "+u" + K + ");");
        GEN("  q" + K + " = tdl[" + K + "]*u" + K + ";");
        SourceIndexText += (S.empty() ? "" : "+") + ("w" + K);
        TargetIndexText += (TargetIndexText.empty() ? "" : "+") + ("q" + K);
    }
}

}  // namespace kav
