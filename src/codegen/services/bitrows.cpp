#include "codegen/services/bitrows.h"

#include <string>

#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/naming.h"
#include "codegen/services/compare_text.h"
#include "codegen/primitives/inner.h"
#include "codegen/primitives/scalar.h"
#include "tables/diagnostics.h"

namespace kav {

namespace {

// BitRows: the element texts at the last inner index that one call of
// COMPARB1 builds and reads; the pair and step texts of f and g are the
// inner product's (inner.h).
struct BitRowTexts {
    std::string LeftLastText;   // the left element at the last inner index
    std::string RightLastText;  // the right element at the last inner index
};

// The tolerant condition of L op R when the operator text is a comparison
// that compares these operands tolerantly; empty for an exact one.
std::string tolerant_condition(const NamingState& n, std::string_view op, const std::string& L, const std::string& R)
{
    const int c = comparison_code(op);
    if (c < 0)
        return "";
    const bool zero = is_zero_constant(n.LeftOpInfo) || is_zero_constant(n.RightOpInfo);
    if (comparison_mode(c, n.LeftOpTypes, n.RightOpTypes, zero) != CompareMode::Tolerant)
        return "";
    return comparison_condition(c, L, R, CompareMode::Tolerant);
}

// The bit that u1 (offset flag 0) or u1 + i (1) stands for.
std::string bit_text(int offset_flag) { return std::string("|lfb>>u1") + (offset_flag == 1 ? "+i" : ""); }

std::string bit_store(NamingState& n, int offset_flag)
{
    const std::string& T = n.ResultStoreText;
    return T + "=" + T + bit_text(offset_flag) + "; v2++;}";
}

void bit_loop(NamingState& n, RowMode mode, int offset_flag, std::string_view count, const OperatorTexts& texts,
              const InnerProductContext* inner)
{
    if (mode == RowMode::Outer)
        COMPARB0(n, offset_flag, count, texts);
    else
        COMPARB1(n, offset_flag, count, *inner);
}

// A row length text that is a number below 32.
bool known_below_word(const std::string& n)
{
    if (n.empty() || n.size() > 2 || n.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return std::stoi(n) < 32;
}

}  // namespace

void BCOMPAR(NamingState& n, int mode, const OperatorTexts& texts, const InnerProductContext* inner)
{
    const RowMode m = mode == 1 ? RowMode::Inner : RowMode::Outer;
    if (m == RowMode::Inner && inner == nullptr)
        ERROR("INTERNAL ERROR: BCOMPAR of an inner product without its texts");
    const std::string& count = n.RightLenText;
    // The row counter of the caller's loop.
    const std::string row = m == RowMode::Outer ? "v1" : "u0";
    GEN(std::string(" ") + (m == RowMode::Outer ? "{" : "") + "v2= 0; j= min(" + count + ", 32-i);");
    GEN("  if (i!=0)");
    bit_loop(n, m, 1, "j", texts, inner);
    GEN("  else if (" + count + "<32)");
    const int A = NEXTLB();
    GEN("    {i=" + count + "; r2++; goto " + label_name(A) + ";}");
    GEN("  else {j=0; if (" + row + "!= 0) r2--;}");
    const int B = NEXTLB();
    GEN("  if (i+" + count + "<32) {i+=" + count + "; goto " + label_name(B) + ";}");
    // Only a row that began inside a word can end on its last bit here: a
    // row of 32 that begins a word is written as one whole word below.
    GEN("  else if (i!=0 && i+" + count + "==32) {i=0; goto " + label_name(B) + ";}");
    GEN("  r1= " + count + "-j>>5; i = (" + count + "+i)&msk; r2++;");
    // A row shorter than a word, of a length known here, has no whole word
    // to write (r1 is 0): the loop over whole words is left out, which
    // also spares the C compiler a loop it would have to prove short.
    if (!known_below_word(count)) {
        GEN("  for (u2=0; u2<r1; u2++) {");
        bit_loop(n, m, 0, "32", texts, inner);
        GEN("    r2++;}");
    }
    GENNOP(A);
    GEN("  if (i!=0) ");
    bit_loop(n, m, 0, "i", texts, inner);
    GENNOP(B);
    if (n.LeftOpInfo.Count != 1)
        GEN("   ;}");
}

void COMPARB0(NamingState& n, int offset_flag, std::string_view count, const OperatorTexts& texts)
{
    const std::string& op = texts.OpText;
    const std::string tolerant = tolerant_condition(n, op, n.LeftElemText, n.RightElemText);
    const std::string test =
        tolerant.empty() ? "(" + n.LeftElemText + op + n.RightElemText + ")" : tolerant;
    GEN("    for (u1=0; u1<" + std::string(count) + "; u1++) {if " + test);
    GEN("    " + bit_store(n, offset_flag));
}

void COMPARB1(NamingState& n, int offset_flag, std::string_view count, const InnerProductContext& inner)
{
    BitRowTexts b;  // BitRows, this call's
    n.ResultStoreText = n.ResultName + "[r2]";
    b.LeftLastText = n.LeftElemText;
    b.RightLastText = n.RightElemText;
    if (n.LeftOpInfo.Count != 1) {
        n.LeftElemText = c8(n, n.LeftOpInfo, "Lq1+u3");
        b.LeftLastText = c8(n, n.LeftOpInfo, "Lq1+v3-1");
    }
    const bool transposed = Expr.Saved.RightHeldTransposed != 0;
    // A one-element R is read as its one element.
    if (n.RightOpInfo.Count != 1) {
        const std::string right = c8(n, n.RightOpInfo, transposed ? "Ru3+v2*v3" : "Rv2+u3*n");
        b.RightLastText = c8(n, n.RightOpInfo, transposed ? "Rv3-1+v2*v3" : "Rv2+(v3-1)*n");
        n.RightElemText = right;
    }
    // The pair and the step are those of the element loops, so that f
    // and g may be any functions whose reduction gives booleans.
    const std::string& A = inner.InnerAccText;
    const std::string last = inner_pair_text(n, inner, b.LeftLastText, b.RightLastText);
    const std::string term = inner_pair_text(n, inner, n.LeftElemText, n.RightElemText);
    GEN("    for (u1=0; u1<" + std::string(count) + "; u1++)");
    GEN("     {if ( v3 == 0) " + A + "= " + inner.IdentityText + ";");
    GEN("      else {" + A + "= " + last + ";");
    GEN("         for (u3=v3-2; u3>=0; u3--)");
    GEN("           " + A + "= " + inner_step_text(inner, term, A) + "}");
    GEN("      if (" + A + "!=0) " + bit_store(n, offset_flag));
}

}  // namespace kav
