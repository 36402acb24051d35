/*
 * Writes, as lines of C, the loops that spread X's slices along one axis under a bit mask; values
 * pass from line to line in the generated program's registers. PFEXPAND settles the operands,
 * count_and_extents leaves the result's element count in r0 for the binding, and
 * store_text_and_bound then sets the store text and loop bound that the bodies read. In the loops
 * t holds the current mask word and n the place in X. Lines are emitted in execution order, and a
 * brace opened by one helper may be closed by its caller.
 */
#include "codegen/primitives/expand.h"

#include <string>

#include "codegen/cad.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"
#include "codegen/services/conform.h"
#include "codegen/services/mask.h"
#include "codegen/services/numbers.h"
#include "codegen/services/scalar_widen.h"
#include "codegen/result_binding.h"
#include "codegen/result_shape.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

std::string dim(int k) { return trimmed(DimText[static_cast<std::size_t>(k)]); }

// X's element at the index template of the case ("Rn", "Rn+u0*" the last
// length, "Rn+u0"): its value when it holds one element.
std::string source_text(const NamingState& n, const ExpandGenState& ex)
{
    if (n.RightOpInfo.Count == 1)
        return right_single_value(n);
    if (ex.ExpandRightIsVector != 0)
        return c8(n, n.RightOpInfo, "Rn");
    return c8(n, n.RightOpInfo, ex.ExpandFirstAxis ? "Rn+u0" : "Rn+u0*" + ex.ExpandLastDimText);
}

// ---- a C scalar target ---------------------------------------------------

// X's element when L is one 1 bit, the fill when it is one 0 bit; L of
// another count, or X of a count that the bit does not select, is the
// length error.
void expand_into_scalar(const NamingState& n, const ExpandGenState& ex)
{
    const std::string bit = mask_bit_text(n);
    std::string test;
    // The count test stands first in the || chain, so an L of no elements is refused before its
    // bit is compared.
    if (n.LeftOpInfo.Count != 1)
        test = mask_count_text(n) + "!=1";
    if (n.RightOpInfo.Count != 1) {
        const std::string N = right_count_text(n);
        // With N=0 a 0 bit passes and gives the fill, while a 1 bit is the length error. N=1
        // passes with either bit, and N=3 with neither.
        test += (test.empty() ? "" : " || ") + std::string("(") + bit + "!=" + N + " && " + N + "!=1)";
    }
    if (!test.empty()) {
        GEN("  if (" + test + ")");
        GENLE();
    }
    const std::string x = n.RightOpInfo.Count == 1 ? right_single_value(n) : right_first_value(n);
    GEN(n.ResultStoreText + "(" + bit + " ? " + x + " : " + ex.FillText + ");");
}

// ---- the count, the length test, the extents -----------------------------

void count_and_extents(NamingState& n, const ExpandGenState& ex)
{
    const int R = ex.Rank;
    GEN("  r0 =" + n.LeftLenText + ";");
    GEN("  n = no_of_ones(r0," + n.LeftArrayText + ");");
    if (R == 1) {
        // X is known to hold one element here, so no length test is written: its value serves any
        // number of 1 bits.
        if (n.RightOpInfo.Count == 1)
            return;
        const std::string N = right_count_text(n);
        GEN("if (n!=" + N + " && " + N + "!=1)");
        GENLE();
        widen_right_side(n, n.RightElemText);
        return;
    }
    GETDIMC(n, n.RightOpInfo);
    const int a = ex.ExpandFirstAxis ? 0 : R - 1;
    GEN("if (n!=" + dim(a) + ")");
    GENLE();
    // r0 is still L's length here and must be saved as the axis length before the loop multiplies
    // it up to the result's count. L of 1 0 1 on a 2 by 2 X along the last axis gives n=2, length
    // 3 and r0=3*2=6.
    GEN(cad_slot::work_length_text(a) + "=r0;");
    for (int b = 0; b < R; ++b) {
        if (b == a)
            continue;
        GEN(cad_slot::work_length_text(b) + "=" + dim(b) + ";");
        GENCOUNT("r0", "r0", cad_slot::work_length_text(b));
    }
}

// The store text of the case and the bound of its u0 loop.
void store_text_and_bound(NamingState& n, ExpandGenState& ex)
{
    const int R = ex.Rank;
    if (R == 1) {
        n.ResultStoreText = n.ResultName + "[i+u0]=";
        return;
    }
    if (!ex.ExpandFirstAxis) {
        // i is the column and u0 the row, so the stride is the result's last length, not X's. In a
        // result 5 wide, row 2 and column 1 lie at 1+2*5=11.
        n.ResultStoreText = n.ResultName + "[i+u0*cad[" + num(R + 1) + "] ]=";
        ex.ExpandLastDimText = dim(R - 1);
        if (R == 2) {
            ex.ExpandLoopLenText = dim(0);
            return;
        }
        GEN("r8=1;");
        for (int k = 0; k <= R - 2; ++k)
            GEN("r8= r8*" + dim(k) + ";");
    } else {
        n.ResultStoreText = n.ResultName + "[i+u0]=";
        if (R == 2) {
            ex.ExpandLoopLenText = dim(1);
            return;
        }
        // For an X of lengths 2 3 4 the slice holds 3*4=12 elements; the last-axis branch above
        // counts 2*3=6 rows instead.
        GEN("  r8= " + dim(1) + ";");
        for (int k = 2; k <= R - 1; ++k)
            GEN("r8= r8*" + dim(k) + ";");
    }
    ex.ExpandLoopLenText = "r8";
}

// ---- the bodies ------------------------------------------------------------

// The fill of the current position, then the copy of X's next slice.
void fill_and_copy(const NamingState& n, const ExpandGenState& ex)
{
    GEN("      if ( t >= 0) ");
    if (ex.ExpandRightIsVector == 0)
        GENF(0, ex.ExpandLoopLenText);
    GEN("     " + n.ResultStoreText + ex.FillText + ";");
    // This brace stays open for the caller, which advances n inside it, so only a 1 bit uses up a
    // slice of X.
    GEN("      else {");
    if (ex.ExpandRightIsVector == 0)
        GENF(0, ex.ExpandLoopLenText);
    GEN("      " + n.ResultStoreText + source_text(n, ex) + ";");
}

void element_body(NamingState& n, const ExpandGenState& ex)
{
    fill_and_copy(n, ex);
    if (ex.ExpandRightIsVector != 0) {
        GEN("      n++; } ++i; t=(unsigned)t<<1; } }");
    } else if (!ex.ExpandFirstAxis) {
        GEN("      n++; } ++i;");
        GEN("      t=(unsigned)t<<1; } }");
    } else {
        // Slices along the first axis are contiguous, so n and i step by a whole slice; along the
        // last axis they step by one column.
        GEN("      n+=" + ex.ExpandLoopLenText + "; }");
        GEN("      i += " + ex.ExpandLoopLenText + "; ");
        GEN("      t=(unsigned)t<<1; } }");
    }
    // The shift by 27 keeps only the low five bits of the length, so a multiple of 32 skips the
    // partial word. A length of 40 leaves 8 in tl.
    GEN("  if (0!=(tl=(unsigned)" + n.LeftLenText + "<<27))");
    GEN("  { tl>>=27;");
    TLEXPAND(n, ex);
    GEN("  }");
}

void bit_body(NamingState& n, const ExpandGenState& ex)
{
    const int R = ex.Rank;
    // No 1 bits remain in this word and the result is already cleared, so the walk can stop early.
    // Positions come from v3+v1 rather than a running count, so nothing gets out of step.
    GEN("       if (t==0) break;");
    GEN("       else if ( t< 0) {");
    if (ex.ExpandRightIsVector == 0)
        GENF(0, ex.ExpandLoopLenText);
    if (ex.ExpandFirstAxis && R >= 2)
        GEN("  {w0= (v3+v1)*" + ex.ExpandLoopLenText + "+u0;");
    else
        GEN("  {w0= v3+v1+u0*cad[" + num(R + 1) + "];");
    GEN("   q0= w0>>5;");
    // Here n counts slices for both axes, unlike in element_body, so a first-axis source offset
    // needs the factor of the slice size.
    if (R == 1)
        GEN("    j = n+u0;");
    else if (!ex.ExpandFirstAxis)
        GEN("    j = n+u0*" + ex.ExpandLastDimText + ";");
    else
        GEN("    j = n*" + ex.ExpandLoopLenText + "+u0;");
    if (n.RightOpInfo.Count == 1 && !single_bit_in_word(n.RightOpInfo, n.RightOpTypes))
        GEN("   if (" + trimmed(n.RightElemText) + ")");
    else
        GEN("   if (((unsigned)" + n.RightArrayText + "[j>>5]<<(j&0x0000001f))&lfb)");
    n.ResultStoreText = n.ResultName + "[q0]";
    GEN(n.ResultStoreText + "= " + n.ResultStoreText + "|(0x80000000>>(w0&0x0000001f));}");
    GEN("     n++;}");
    GEN("     t=(unsigned)t<<1;}}");
}

}  // namespace

// Must follow the main loop directly: v2 has then stepped past the full words and selects the
// partial one, while n, and i for a matrix, carry on from where that loop left them.
void TLEXPAND(NamingState& n, const ExpandGenState& ex)
{
    GEN("    t = " + n.LeftElemText);
    if (ex.ExpandRightIsVector != 0) {
        // A vector is stored at 32 times the full words plus v1: for a length of 40, r1 is 1 and
        // the positions are 32 to 39.
        GEN("r2=r1<<5;");
        n.ResultStoreText = n.ResultName + "[r2+v1]=";
    }
    GEN("    for (v1=0; v1<tl; v1++) {");
    fill_and_copy(n, ex);
    if (ex.ExpandRightIsVector != 0) {
        GEN("      n++; }");
    } else if (!ex.ExpandFirstAxis) {
        GEN("      n++; }");
        GEN("      i++;");
    } else {
        GEN("      n+=" + ex.ExpandLoopLenText + ";}");
        GEN("      i+=" + ex.ExpandLoopLenText + ";");
    }
    GEN("      t=(unsigned)t<<1; }");
}

GenResult PFEXPAND(const GenRequest& request, NamingState& n)
{
    GEN("/*  EXPAND GENERATES FOLLOWIND CODE   */");
    SETNAMES(n, 1, 0);
    if (n.LeftOpTypes != TypeBool)
        pack_mask(n);
    ExpandGenState ex;
    ex.Rank = n.RRANK < 1 ? 1 : n.RRANK;
    ex.FillText = n.TargetTypes == TypeChar ? "' '" : "0";
    if (n.TargetIsScalar) {
        expand_into_scalar(n, ex);
        return {};
    }
    mask_in_words(n);
    ex.ExpandFirstAxis = request.Code == code(Prim::ExpandFirst);
    ex.ExpandRightIsVector = ex.Rank == 1 ? 1 : 0;
    count_and_extents(n, ex);
    const NewValueShape shape{static_cast<double>(ex.Rank), -1, -1, -1};
    UPDATEAD(n, shape);
    const bool packed = n.TargetTypes == TypeBool;
    // The clearing loop uses the store text left by the binding, so it must come before
    // store_text_and_bound replaces that text. By now r0 is the whole result's count: 40 bits take
    // (31+40)>>5=2 words.
    if (packed) {
        GEN("r1= (31+r0)>>5;");
        GENV(1, "r1");
        GEN(n.ResultStoreText + " 0;");
    }
    store_text_and_bound(n, ex);
    // The text carries its own semicolon, which ends the assignment to t both in the loop below
    // and in TLEXPAND.
    n.LeftElemText = n.LeftArrayText + "[v2];";
    // n held the number of 1 bits until the length test and now becomes the place in X. A vector
    // has no u0 loop, yet its offsets name u0, so it must be 0.
    GEN("  n = i= u0 = 0;");
    // A length of 40 gives 2 words here but 1 in the other branch, which leaves 8 bits to
    // TLEXPAND. The packed walk has no bound test, so mask bits past L's length must be 0.
    if (packed)
        GEN("  r1= (" + n.LeftLenText + "+31)>>5;");
    else
        GEN("  r1= " + n.LeftLenText + ">>5;");
    GENV(2, "r1");
    GEN("         { t = " + n.LeftElemText + " v3= v2<<5;");
    GEN("    for (v1=0; v1<32; v1++) {");
    if (packed)
        bit_body(n, ex);
    else
        element_body(n, ex);
    return {.GenReturn = UPDATEAZ(shape).front()};
}

}  // namespace kav
