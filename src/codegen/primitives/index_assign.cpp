#include "codegen/primitives/index_assign.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <utility>
#include <vector>

#include "base/command.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/heap_lines.h"
#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"
#include "codegen/primitives/index_value.h"
#include "codegen/services/indexing.h"
#include "codegen/services/numbers.h"
#include "codegen/services/scalar_widen.h"
#include "codegen/result_binding.h"
#include "codegen/result_shape.h"
#include "tables/diagnostics.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

std::string braces(int k) { return std::string(static_cast<size_t>(std::max(k, 0)), '}'); }

bool constant_b(const NamingState& n, int k)
{
    const OperandInfo& b = n.RightOpInfo;
    return b.IsConstant == 1 && b.Number == k;
}

// B's one value: its first element, a bit held at the top of a word read
// as 0 or 1.
std::string single_b(const NamingState& n)
{
    const std::string first = c8R(n, "0");
    return single_bit_in_word(n.RightOpInfo, n.RightOpTypes) ? word_bit_text(first) : first;
}

// B's element at `position`: a packed boolean B gives the bit there.
std::string b_at(const NamingState& n, const std::string& position)
{
    if (n.RightOpTypes == TypeBool)
        return "(int)(((unsigned)" + n.RightArrayText + "[(" + position + ")>>5]<<((" + position + ")&msk))>>31)";
    return c8(n, n.RightOpInfo, "R" + position);
}

// A value of B as A's element: a real cut tolerantly into an integer.
std::string as_element(const NamingState& n, const IndexAssignWork& w, const std::string& value)
{
    if (n.RightOpTypes == TypeReal && VarType[w.S.A] != TypeReal)
        return "rtoi(" + value + ")";
    return value;
}

// The element of A at offset x.
std::string element(const NamingState& n, const IndexAssignWork& w, const std::string& x)
{
    return w.S.scalar ? n.ResultName : n.ResultName + "[" + x + "]";
}

// r0 holds the selection's count: a B of several elements must count as
// many (one of open count that holds one element at run time is spread to
// r0 elements first).
void count_check(NamingState& n, const IndexAssignWork& w)
{
    if (w.S.single)
        return;
    // B is spread beside the selection, a vector of r0 elements, whatever
    // A's own count (one element for an A held as a C scalar).
    const OperandInfo kept = n.LeftOpInfo;
    n.LeftOpInfo.Rank = 1;
    n.LeftOpInfo.Count = -1;
    const int before = CodeLineCount;
    widen_right_side(n, n.RightElemText);
    n.LeftOpInfo = kept;
    // A spread B keeps its count text: one element is r0 now.
    const bool spread = CodeLineCount != before;
    GEN("  if (r0!=" + n.RightLenText + (spread ? " && " + n.RightLenText + "!=1" : "") + ")");
    GENLE();
}

// The update of bit i of wa by B's one value; in a loop body the lines
// keep their indent.
void bit_update(const NamingState& n, bool in_loop)
{
    if (constant_b(n, 0)) {
        GETS(0);
        return;
    }
    if (constant_b(n, 1)) {
        GETS(1);
        GEN("  ");
        return;
    }
    GEN("if (" + single_b(n) + "==0) {");
    GETS(0);
    GEN(in_loop ? " } else {" : "} else {");
    GETS(1);
    GEN(in_loop ? "    }" : "  }");
}

// The word of A that holds bit n loaded into wa, updated and put back.
void word_store(const NamingState& n, const IndexAssignWork& w, const std::string& offset, bool in_loop)
{
    const std::string& RN = n.ResultName;
    GEN((in_loop ? "{n=" : "n=") + offset + ";");
    if (in_loop)
        vector_index_check(n, w.Indices, 0);
    GEN("i= n&0x0000001f;");
    GEN("n>>=5;");
    GEN("wa=" + RN + "[n];");
    bit_update(n, in_loop);
    GEN(RN + "[n]=wa;" + (in_loop ? "}" : ""));
}

// A copied index (a boolean or a real one becomes integers) may have
// taken the pointer of A's elements: A's descriptor binds it again.
void rebind_target(const NamingState& n, const IndexAssignWork& w, bool copied)
{
    if (!copied || w.S.scalar || VSTOFMT[w.S.A] == StoreFixedArray)
        return;
    GEN(n.ResultName + " = (" + std::string(CTypeNames[VarType[w.S.A]]) + " *) " + var_name(w.S.A) + ".valp; ");
}

bool copied_index(const OperandInfo& x) { return x.Type == TypeBool || x.Type == TypeReal; }

// B that is A itself: the loops read a copy, not the elements they have
// already overwritten (W[3 1 2]<-W).  The copy lies in free space below
// the heap top, which the conversion of a boolean or real index reserves:
// it is made once the indices are converted.
void copy_target_value(const IndexAssignWork& w)
{
    if (w.S.value_is_target)
        TEMPCOPY(0, w.S.A);
}

// An index that is A itself (A[A]<-B) is read from a copy of A made
// before the stores, so that no store changes an index still to be read.
void copy_target_index(const NamingState& n, const IndexAssignWork& w)
{
    GEN("  r8=" + n.LeftLenText + ";");
    TRANSF(VarType[w.S.A], 8);
    GEN("  th= r15-r1;");
    GEN("  if (th<0) alloc(4);");
    const bool descriptor = VSTOFMT[w.S.A] != StoreFixedArray;
    GEN("  memcpy(&heap[th], " + std::string(descriptor ? "" : "(char *) ") + var_name(w.S.A) +
        (descriptor ? ".valp" : "") + ", r8<<2);");
    GEN("  id0 = (int *) &heap[th];");
}

// ---- vectors ---------------------------------------------------------------

void vector_store(NamingState& n, IndexAssignWork& w)
{
    IndexValueState& v = w.IndexValue;
    const IndexTables& t = w.Indices;
    const OperandInfo x = n.ThirdOpInfo;
    const int k = GETINDEX(n, w.Indices);
    rebind_target(n, w, copied_index(x));
    copy_target_value(w);
    if (k == 1 && x.IsConstant == 0 && x.Number == w.S.A && x.Type == TypeInt)
        copy_target_index(n, w);
    v.IndexLoopCount = v.IndexResultAxisCount = k;
    const std::string& R0 = t.IndexAxisText[0];
    const std::string& V0 = t.IndexVectorText[0];
    const std::string& L0 = t.IndexLengthText[0];
    if (k == 0) {
        if (!w.S.single) {
            GEN("  r0=1;");
            count_check(n, w);
        }
        single_index_check(n, w.Indices, 0);
        if (w.S.packed)
            word_store(n, w, R0, false);
        else
            GEN(element(n, w, R0) + "=" + as_element(n, w, single_b(n)) + ";");
        return;
    }
    if (!w.S.single) {
        GEN("  r0=" + L0 + ";");
        count_check(n, w);
    }
    GENF(0, L0);
    if (w.S.packed && w.S.single) {
        word_store(n, w, V0, true);
        return;
    }
    if (w.S.packed) {
        v.SourceOffsetText = V0;
        v.ResultOffsetText = "u0";
        w.CheckLevel = 0;
        BOOL1GA(n, w);
        return;
    }
    const std::string value = w.S.single ? single_b(n) : b_at(n, "u0");
    const std::string line = element(n, w, V0) + "=" + as_element(n, w, value) + ";";
    if (t.AxisUnchecked[0]) {
        GEN(line);
        return;
    }
    GEN("  {");
    vector_index_check(n, w.Indices, 0);
    GEN(line + "}");
}

// ---- arrays ------------------------------------------------------------------

// r0, the selection's count, and tdl[k], the stride of loop level k in
// the selection's ravel order (the product of the counts of the later
// levels); every product checked.
void selection_strides(const IndexAssignWork& w)
{
    const IndexTables& t = w.Indices;
    const std::vector<int>& F = t.IndexUnitVectorFlags;
    const int m = static_cast<int>(F.size());
    const int L = w.IndexValue.IndexLoopCount;
    const auto ILT = [&](int j) { return t.IndexLengthText[static_cast<size_t>(j)]; };
    if (m == 1 || (L == 1 && m >= 3)) {
        GEN("  r0=" + ILT(0) + ";");
        return;
    }
    if (m == 2) {
        GEN(F[0] == 1 || F[1] == 1 ? "  tdl[0] = 1;" : "  tdl[0] =" + ILT(1) + ";");
    } else {
        const bool all_vectors = std::count(F.begin(), F.end(), 1) == 0;
        GEN("  t=1;");
        for (int i = 0; i <= L - 2; ++i) {
            if (all_vectors)
                GEN("  cad[" + num(L - i + 1) + "] = " + ILT(L - 1 - i) + ";");
            GENCOUNT("tdl[" + num(L - 2 - i) + "]", "t", ILT(L - 1 - i), "  t= ");
        }
    }
    GENCOUNT("r0", "tdl[0]", ILT(0));
}

void array_store(NamingState& n, IndexAssignWork& w)
{
    IndexValueState& v = w.IndexValue;
    const IndexTables& t = w.Indices;
    GETDIMS(n.LeftOpInfo);
    const int L = GETINDEX(n, w.Indices);
    rebind_target(n, w, true);
    copy_target_value(w);
    v.IndexLoopCount = L;
    v.SourceOffsetText.clear();
    v.ResultOffsetText.clear();
    single_offsets(n, w.Indices, v.SourceOffsetText);
    v.IndexResultAxisCount = static_cast<int>(t.IndexUnitVectorFlags.size());
    if (L == 0) {
        w.IndexNoLoopFlag = 1;
        v.SourceOffsetText = "n";
        if (!w.S.single) {
            GEN("  r0=1;");
            count_check(n, w);
        }
        if (w.S.packed)
            BOOL1A(n, w);
        else
            GEN(n.ResultName + "[n]=" + as_element(n, w, single_b(n)) + ";");
        return;
    }
    selection_strides(w);
    count_check(n, w);
    // tdl holds one stride a loop level.
    std::vector<int> level(static_cast<size_t>(L));
    for (int k = 0; k < L; ++k)
        level[static_cast<size_t>(k)] = k;
    const bool last_checked = index_loops(n, w.Indices, L, level, v.SourceOffsetText, v.ResultOffsetText, "  {");
    if (w.S.packed) {
        w.CheckLevel = last_checked ? L - 1 : -1;
        if (w.S.single)
            BOOL1A(n, w);
        else
            BOOL1GA(n, w);
        return;
    }
    if (last_checked) {
        GEN("  {");
        vector_index_check(n, w.Indices, L - 1);
    }
    const std::string value = w.S.single ? single_b(n) : c8(n, n.RightOpInfo, "R" + v.ResultOffsetText);
    GEN("  " + n.ResultName + "[" + v.SourceOffsetText + "] = " + as_element(n, w, value) + ";" +
        braces(L - 1 + (last_checked ? 1 : 0)));
}

// An A of one element of rank two or more, a C scalar: each index must
// select the origin.  The selection counts the product of the counts of
// the multi-element indices (r0); a B of several elements must count as
// many, and the one element takes the last of them, as the last store
// of a loop would leave it.  An empty selection stores nothing.
void scalar_array_store(NamingState& n, IndexAssignWork& w)
{
    std::vector<std::string> counts;  // of the multi-element indices
    for (int k = 0; k < n.LRANK; ++k) {
        if (k > 0)
            next_index_operand(n);
        const OperandInfo& x = n.ThirdOpInfo;
        // An elided index takes the one element as it is.
        if (x.IsConstant != 1 && x.Number == 0 && x.Count != 1)
            continue;
        w.Indices.IndexVectorCount = 0;
        IDXNAMES(n, w.Indices);
        if (x.Count == 1) {
            GEN(" if (" + num(IndexOrigin) + "!=" + w.Indices.IndexNameText + ")");
            GENIDXE();
            continue;
        }
        counts.push_back(w.Indices.IndexLenText);
        GENF(0, w.Indices.IndexLenText);
        GEN(" if (" + num(IndexOrigin) + "!=" + w.Indices.IndexNameText + ")");
        GENIDXE();
    }
    if (counts.empty() && !w.S.single) {
        GEN("  r0=1;");
    } else if (!counts.empty()) {
        GEN("  r0=" + counts.front() + ";");
        for (size_t k = 1; k < counts.size(); ++k)
            GENCOUNT("r0", "r0", counts[k]);
    }
    count_check(n, w);
    const std::string value = w.S.single ? single_b(n) : b_at(n, "r0-1");
    GEN(std::string(counts.empty() ? "" : "  if (r0>0) ") + n.ResultName + "=" + as_element(n, w, value) + ";");
}

}  // namespace

void GETS(int s)
{
    GEN(std::string("  wb=1u<<(31-i); wa") + (s == 0 ? "&=(~" : "|=  ") + "wb" + (s == 0 ? ")" : "") + ";");
}

void BOOL1A(const NamingState& n, IndexAssignWork& w)
{
    const IndexValueState& v = w.IndexValue;
    const std::string& RN = n.ResultName;
    const OperandInfo& b = n.RightOpInfo;
    const int check = std::exchange(w.CheckLevel, -1);
    const bool constant = b.IsConstant == 1;
    if (constant && b.Number != 0 && b.Number != 1)
        ERROR("ROP in correct in boolean index assignment.");
    const std::string open = w.IndexNoLoopFlag == 0 ? "{" : "";
    if (check >= 0) {
        GEN("  " + open + "r1=" + v.SourceOffsetText + ";");
        vector_index_check(n, w.Indices, check);
        GEN("  t= " + RN + "[i=r1>>5];");
    } else {
        GEN("  " + open + "r1=" + v.SourceOffsetText + "; t= " + RN + "[i=r1>>5];");
    }
    const std::string set = "  " + RN + "[i] = " + RN + "[i]|(lfb>>(r1&msk));";
    const std::string clear = RN + "[i] = " + RN + "[i]&(~(lfb>>(r1&msk)));";
    if (!constant) {
        GEN("  if (" + single_b(n) + "!=0)");
        GEN(set);
        GEN("  else " + clear);
    } else if (b.Number == 0) {
        GEN("  " + clear);
    } else {
        GEN(set);
    }
    GEN("   " + braces(v.IndexLoopCount));
}

void BOOL1GA(const NamingState& n, IndexAssignWork& w)
{
    const IndexValueState& v = w.IndexValue;
    const std::string& RN = n.ResultName;
    const int check = std::exchange(w.CheckLevel, -1);
    GEN("  {r1=" + v.SourceOffsetText + "; i=r1>>5; t= " + n.RightArrayText + "[(" + v.ResultOffsetText + ")>>5];");
    if (check >= 0)
        vector_index_check(n, w.Indices, check);
    GEN("   t = (unsigned)t<<((" + v.ResultOffsetText + ")&msk);");
    GEN("   if (t<0) " + RN + "[i] = " + RN + "[i]|(lfb>>(r1&msk));");
    GEN("   else " + RN + "[i] = " + RN + "[i]&(~(lfb>>(r1&msk)));" + braces(v.IndexLoopCount));
}

GenResult index_assign_lines(const GenRequest& request, NamingState& n, IndexAssignWork& w)
{
    const int A = request.TARG;
    GEN("/* INDEXA generates the following code */");
    n.TargetTypes = n.LeftOpTypes = VarType[A];
    n.LeftOpInfo = CONVERT(n, {-1, static_cast<double>(A), static_cast<double>(VarType[A])});
    n.TARG = A;
    Expr.Saved.LeftOpVar = A;
    // The ';' list's parts were gathered from the last axis back.
    std::reverse(Expr.Saved.IndexPart1.begin(), Expr.Saved.IndexPart1.end());
    std::reverse(Expr.Saved.IndexPart2.begin(), Expr.Saved.IndexPart2.end());
    const OperandInfo& b = n.RightOpInfo;
    const bool value_is_target = b.IsConstant == 0 && b.Number == A && b.Count != 1;
    SETNAMES(n, 0, 0);
    if (A >= FirstProgramVar && VarType[A] != TypeBool && n.RightOpTypes == TypeBool)
        BOOL2INT(n, 'R');
    w.S = {.A = A,
           .scalar = VSTOFMT[A] == StoreScalar,
           .packed = VarType[A] == TypeBool && VSTOFMT[A] != StoreScalar,
           .single = n.RightOpInfo.Count == 1,
           .value_is_target = value_is_target};
    if (n.TargetRank < 0.5)
        ERROR("INDEXING INTO SCALAR");
    if (w.S.scalar && n.LRANK >= 2)
        scalar_array_store(n, w);
    else if (n.LRANK == 1)
        vector_store(n, w);
    else
        array_store(n, w);
    // The bit store takes the check level it is handed.
    assert(w.CheckLevel == -1);
    return {};
}

GenResult GENINDEXA(const GenRequest& request, NamingState& n)
{
    IndexAssignWork w;
    return index_assign_lines(request, n, w);
}

}  // namespace kav
