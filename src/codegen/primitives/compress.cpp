#include "codegen/primitives/compress.h"

#include <string>
#include <vector>

#include "codegen/cad.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/genstate.h"
#include "codegen/genstore.h"
#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"
#include "codegen/services/conform.h"
#include "codegen/services/mask.h"
#include "codegen/services/scalar_widen.h"
#include "codegen/result_binding.h"
#include "codegen/result_shape.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// R's element at the C index `index`: the one element of R at every
// position, a progression's value there, or the element in memory.
std::string right_element_at(const NamingState& n, const std::string& index)
{
    if (n.RightOpInfo.Count == 1)
        return trimmed(n.RightElemText);
    return c8(n, n.RightOpInfo, "R" + index);
}

// ---- a C scalar target -------------------------------------------------

// One element, R's, when L is a single 1 bit and R holds one element;
// any other L or R would give a result of another count.
void compress_into_scalar(const NamingState& n)
{
    std::string conditions = "  if (" + mask_count_text(n) + "!=1 || " + mask_bit_text(n) + "==0";
    if (n.RightOpInfo.Count != 1)
        conditions += " || " + right_count_text(n) + "!=1";
    GEN(conditions + ")");
    GENLE();
    const std::string value = n.RightOpInfo.Count == 1 ? right_single_value(n) : right_first_value(n);
    GEN(n.ResultStoreText + value + ";");
}

// ---- results bound without a walk ---------------------------------------

int bound_code(const NamingState& n)
{
    const int T = n.TARG;
    return is_scratch_buffer(T) ? 20 + (T - FirstScratchVar) : 24;
}

// R of rank 0 compresses as a vector of one element.
OperandInfo right_as_vector(const NamingState& n)
{
    OperandInfo r = n.RightOpInfo;
    if (r.Rank == 0)
        r.Rank = 1;
    return r;
}

// The empty result of an L of one 0, or of none: no block is reserved
// for it, so a descriptor target keeps its own, which the binding reads
// from cad0 (stale otherwise, and reused by the target's next value up
// to its maxl).  op is the operation's code (along the first or the last
// axis).
void bind_empty(NamingState& n, int op)
{
    const int T = n.TARG;
    if (T >= FirstScalarTempVar && (VSTOFMT[T] == StoreVectorDescriptor || VSTOFMT[T] == StoreArrayDescriptor))
        GEN("  cad0 = " + var_name(T) + ".valp;");
    UPDATEA0(n, op, right_as_vector(n));
}

// A scratch buffer holds one of two values after the choice of a
// one-element L, which the compiler cannot tell apart: its count and
// lengths (R's, taken before the branches change the buffer's state)
// are set at run time after both, the compressed axis 0 when L is 0.
struct EitherInBuffer {
    std::string count;
    std::vector<std::string> lengths;
};

EitherInBuffer right_lengths(NamingState& n)
{
    const OperandInfo r = right_as_vector(n);
    EitherInBuffer e{right_count_text(n), {}};
    if (r.Rank >= 2) {
        GETDIMC(n, r);
        for (int k = 0; k < r.Rank; ++k)
            e.lengths.push_back(trimmed(DimText[static_cast<std::size_t>(k)]));
    }
    return e;
}

void bind_either_in_buffer(NamingState& n, int op, const std::string& bit, const EitherInBuffer& e)
{
    const int t = n.TARG - FirstScratchVar;
    const int rank = right_as_vector(n).Rank;
    GEN("  cad[" + std::to_string(cad_slot::buffer_count(t)) + "]= (" + bit + "==0) ? 0 : " + e.count + ";");
    const bool first = op == code(Prim::CompressFirst);
    for (int k = 0; k < static_cast<int>(e.lengths.size()); ++k) {
        const std::string& length = e.lengths[static_cast<std::size_t>(k)];
        const bool compressed = k == (first ? 0 : rank - 1);
        GEN("  cad[" + std::to_string(cad_slot::buffer_length(t, k)) +
            "]= " + (compressed ? "(" + bit + "==0) ? 0 : " + length : length) + ";");
    }
    n.REGRNK[t] = rank;
    n.BufferLen[t] = -1;
    Expr.Saved.BufferFirstLength[t] = -1;
    Expr.Saved.BufferMoreLengths[t] = -1;
}

// L of one element: all of R, or R empty along the compressed axis.
GenResult one_element_mask(NamingState& n, int op, const OperandRef& right)
{
    const std::string bit = trimmed(n.LeftElemText);
    const bool buffer = is_scratch_buffer(n.TARG);
    const EitherInBuffer either = buffer ? right_lengths(n) : EitherInBuffer{};
    GEN("if (" + bit + "==0) {");
    bind_empty(n, op);
    GEN("   } else {");
    GENSTORE(n, {n.TARG}, {right.ConstNumber, right.VarNumber, right.ElemType});
    GEN("  }");
    if (buffer)
        bind_either_in_buffer(n, op, bit, either);
    return {.GenReturn = bound_code(n)};
}

// ---- the length rule ------------------------------------------------------

// L of m elements conforms with R of N when m = N, m = 1 or N = 1.
void length_test(const NamingState& n)
{
    if (n.RightOpInfo.Count == 1)
        return;
    const std::string N = right_count_text(n);
    GEN("  if (r0!=" + N + " && r0!=1 && " + N + "!=1)");
    GENLE();
}

// A comparison of open count that counts 1 at run time beside R of N
// elements selects all of R or none: its one position is tested once, r0
// becomes N or 0, and j makes the loop take every position.  The
// comparison is never read past its one element.
bool single_comparison(const NamingState& n)
{
    if (n.LeftOpInfo.Count >= 0 || n.RightOpInfo.Count == 1)
        return false;
    const std::string N = right_count_text(n);
    GEN("  j= 0;");
    GEN("  if (r0==1 && " + N + "!=1) {v1=0; r0= (" + Statement.PendingCompareText + ") ? " + N + " : 0; j= 1;}");
    return true;
}

// A packed L of open count that holds one bit at run time beside R of N
// elements stands for N copies of its bit: its words are filled with the
// bit, the bits after the N-th cleared, and m becomes N.  The walk then
// reads its count from r2.
void widen_mask(NamingState& n)
{
    if (n.LeftOpInfo.Count >= 0 || n.RightOpInfo.Count == 1)
        return;
    const std::string N = right_count_text(n);
    const std::string& L = n.LeftArrayText;
    GEN("  if (r0==1 && " + N + "!=1) {");
    if (is_scratch_buffer(n.LeftOpInfo.Number)) {
        GEN("    t = " + L + "[0] < 0 ? -1 : 0; r0 = " + N + ";");
        ensure_scratch_capacity(TypeBool, -1, "r0");
    } else {
        GEN("    t = " + L + "[0] < 0 ? -1 : 0; r0 = " + N + "; inchp0 " + L + " = (int *) &heap[r15];");
    }
    GEN("  for (v1=0; v1<((r0+31)>>5); v1++)");
    GEN("    " + L + "[v1] = t;");
    GEN("  if ((tl=r0&msk)!=0)");
    GEN("    " + L + "[v1-1] = (int)(((unsigned)" + L + "[v1-1]>>(32-tl))<<(32-tl));}");
    GEN("  r2= r0;");
    n.LeftLenText = "r2";
}

// ---- the walks ------------------------------------------------------------

NewValueShape open_shape(const NamingState& n) { return {n.TargetRank, -1, -1, -1}; }

// The pending comparison as the condition of one loop over the positions:
// the block is reserved for all r0 of them, the count bound after.
void fused_loop(NamingState& n, bool single)
{
    UPDATEAD(n, open_shape(n));
    n.CompressOperands = 0;
    n.ResultStoreText = n.ResultName + "[i]= ";
    GEN("i= 0;");
    GENV(1, "r0");
    const std::string condition = single ? "j || (" + Statement.PendingCompareText + ")" : Statement.PendingCompareText;
    GEN("  if (" + condition + ") {" + n.ResultStoreText + right_element_at(n, "v1") + "; i++;}");
    GEN("cad[1]= i;");
}

// The copy of the selected position 32*v2+v1 into Z at i: an element, or
// for a packed R its bit into bit i of Z, which was zeroed.
void copy_selected(NamingState& n)
{
    if (n.RightOpTypes != TypeBool) {
        GEN("      " + n.ResultStoreText + right_element_at(n, "32*v2+v1") + ";");
        return;
    }
    const bool single = n.RightOpInfo.Count == 1;
    GEN(std::string("  {w0= ") + (single ? "0" : "32*v2+v1") + "; q0= i;");
    GEN("   q1= q0&0x0000001f;");
    GEN("   w1= w0&0x0000001f; q0>>=5;");
    if (single && !single_bit_in_word(n.RightOpInfo, n.RightOpTypes))
        GEN("   if (" + trimmed(n.RightElemText) + ")");
    else
        GEN("   if (((unsigned)" + n.RightArrayText + "[w0>>5]<<w1)&lfb)");
    n.ResultStoreText = n.ResultName + "[q0]";
    GEN("      " + n.ResultStoreText + "= " + n.ResultStoreText + "|(0x80000000>>q1);}");
}

// The count of 1 bits, the block, and the walk over the words of L.
void word_walk(NamingState& n)
{
    const int k = NEXTLB();
    GEN("  n = no_of_ones(r0," + n.LeftArrayText + ");");
    GEN("  r0 = n;");
    UPDATEAD(n, open_shape(n));
    GEN("  if (r0==0) goto " + label_name(k) + ";");
    if (n.TargetTypes == TypeBool) {
        GEN("r1= (31+r0)>>5;");
        GENV(1, "r1");
        GEN(n.ResultStoreText + " 0;");
    }
    n.ResultStoreText = n.ResultName + "[i]= ";
    n.LeftElemText = n.LeftArrayText + "[v2];";
    GEN("  i= 0; r1= (31+" + n.LeftLenText + ")>>5;");
    GEN("  for (v2=0; v2<r1; v2++) {t= " + n.LeftElemText);
    GEN("    for (v1=0; v1<32; v1++) {");
    GEN("      if ( t == 0) break;");
    GEN("      else if ( t < 0) {");
    copy_selected(n);
    GEN("      i++;} t=(unsigned)t<<1; } }");
    GENNOP(k);
}

}  // namespace

GenResult PFCOMPRE(const GenRequest& request, NamingState& n)
{
    GENCOM("PFCOMPRE");
    const bool fused = !n.PendingCompare.empty() && n.PendingCompare.front() == 1 &&
                       request.RightOpInfo.Type != TypeBool && request.LeftOpInfo.Count != 1;
    if (fused) {
        n.PendingCompare = {0};
        n.CompressOperands = 1;
    }
    SETNAMES(n, 1, 0);
    if (!fused && n.LeftOpTypes != TypeBool)
        pack_mask(n);
    if (n.TargetIsScalar) {
        compress_into_scalar(n);
        return {};
    }
    if (n.LeftOpInfo.Count == 1)
        return one_element_mask(n, request.Code, request.RightOpRef);
    n.LeftElemText = n.LeftArrayText + "[v2];";
    GEN("r0=" + n.LeftLenText + ";");
    if (n.RRANK >= 2) {
        GETDIMC(n, n.RightOpInfo);
        StopLine();
    }
    length_test(n);
    if (n.LeftOpInfo.Count == 0) {
        bind_empty(n, request.Code);
        return {.GenReturn = bound_code(n)};
    }
    const bool single = fused && single_comparison(n);
    if (!fused)
        widen_mask(n);
    widen_right_side(n, n.RightElemText);
    if (fused)
        fused_loop(n, single);
    else
        word_walk(n);
    return {.GenReturn = UPDATEAZ(open_shape(n)).front()};
}

}  // namespace kav
