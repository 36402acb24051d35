#include "codegen/primitives/scan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <iostream>
#include <string>

#include "analysis/typeshape/shapes.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/generators.h"
#include "codegen/genstore.h"
#include "codegen/head.h"
#include "codegen/naming.h"
#include "codegen/primitives/scalar.h"
#include "codegen/result_binding.h"
#include "codegen/services/target_kind.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

bool one_of(int f, std::initializer_list<Prim> codes)
{
    return std::any_of(codes.begin(), codes.end(), [f](Prim p) { return f == p; });
}

bool refused(int f) { return one_of(f, {Prim::Power, Prim::Log, Prim::Residue, Prim::Binomial, Prim::Circle}); }
// The logical functions and comparisons that a packed argument keeps.
bool kept_on_booleans(int f)
{
    return one_of(f, {Prim::Or, Prim::And, Prim::BoolFn14, Prim::BoolFn15, Prim::Less, Prim::LessEq,
                      Prim::NotEqual});
}
// Those of them that have a word-wise scan.
bool boolean_scan(int f)
{
    return one_of(f, {Prim::Or, Prim::And, Prim::Less, Prim::LessEq, Prim::NotEqual});
}
// The codes of the logical functions and comparisons lie below the
// arithmetic ones.
bool below_arithmetic(int f) { return f <= code(Prim::Identity); }

[[noreturn]] void unsupported(int f) { ERROR("Scan of " + get_sym({f}) + " currently not supported."); }

// Times, max and min of booleans are and, or and and: the code with the
// function replaced, or the code itself.
int boolean_rewrite(int derived, int f)
{
    const int g = boolean_function(f);
    return g == f ? derived : with_operand_function(derived, g);
}

// f\.B of a packed array of rank two or more: B transposed into the
// second boolean temporary, scanned there along its last axis, and
// transposed back into the target.
int transposed_scan(NamingState& n, int derived)
{
    SavedTARG = n.TARG;
    const int node = node_in_hand(n);
    const int rank = node < 0 ? MaxRank : static_cast<int>(std::floor(ShapeRank[NodeShape[node]] + 1e-13));
    const int temp = array_temp(BoolMatrixTemp);
    const int kept_shape = VarShape[temp];
    n.TARG = temp;
    VarShape[temp] = open_shape_of_rank(std::clamp(rank, 2, MaxRank));
    generate(Gen::PFTRANSP, request_in_hand(n), n, -1);
    // The scan reads the transposed temporary; so does the transpose back.
    GenRequest scan = request_in_hand(n).with_code(last_axis_scan(derived));
    scan.RightOpRef = {-1, static_cast<double>(temp), TypeBool};
    scan.RightOpInfo = CONVERT(n, scan.RightOpRef);
    lend_operands(scan, n);
    GENSCAN(scan, n);
    n.TARG = SavedTARG;
    generate(Gen::PFTRANSP, request_in_hand(n), n, -1);
    // The same temporary serves the outer product with its declared shape.
    VarShape[temp] = kept_shape;
    return 1;
}

// The scan's value goes into a C scalar: no target yet (a new scalar
// temporary), or a variable held as a scalar.  Its argument then has one
// element even where the argument's own count is open, as that of a
// variable assigned values of other lengths elsewhere in the function.
bool scalar_result(const GenRequest& request)
{
    return request.TARG == 0 || scalar_temp_or_program(request.TARG);
}

// The opening lines: the operand's pointer, the target shaped as the
// operand (its count in r0), the result's pointer.
void open_scan(NamingState& n)
{
    GENCOM("GENSCAN");
    SETNAMES(n, 1, 4);
    TRANSFAD(n, 'R');
    SETNAMES(n, 0, 2);
}

// The element loop of a non-boolean vector by the texts `t` of the
// function; `dual` the operator of the even positions of minus and
// divide, empty for the other functions.
void element_loop(const NamingState& n, const OperatorTexts& t, const std::string& dual)
{
    const std::string a = n.TargetTypes == TypeReal ? "d" : "t";
    const std::string& store = n.ResultStoreText;
    const std::string& x = n.RightElemText;
    GEN("v1 = 0;");
    GEN(store + a + "= " + x + ";");
    GENV1(1, n.RightLenText);
    if (dual.empty()) {
        GEN("  " + store + a + "=" + n.LeftElemText + t.OpText + x + t.OpSuffixText);
        return;
    }
    GEN("  if (v1%2==0)");
    GEN("  " + store + a + "=" + a + dual + x + ";");
    GENE();
    GEN("  " + store + a + "=" + a + t.OpText + x + ";");
}

// The domain error of a one-element argument other than 0 or 1.
void single_element_check(NamingState& n)
{
    SETNAMES(n, 1, 4);
    const std::string& x = n.RightElemText;
    GEN("  if (" + x + "!=0 && " + x + "!=1)");
    GENDE();
}

// ---- scans of packed booleans ---------------------------------------------

// The labels the bit searches jump to, as BSCAN12 and BSCAN13 index them.
enum ScanLabelIndex { ScanSpare = 0, ScanFullWord = 1, ScanPartWord = 2 };
std::array<int, 3> ScanLabels{};

// The loop over `bound` bits of the word in t (first two characters),
// with the test that ends the search at label k.
void bit_search(int k, const char* bound, const std::string& test)
{
    GEN("    for (v2=0; v2<" + std::string(bound).substr(0, 2) + "; v2++) {");
    GEN("      if (" + test + ") goto " + label_name(ScanLabels[static_cast<std::size_t>(k)]) + ";");
    GEN("      t=(unsigned)t<<1; }");
}

// The result as the scan leaves it when the search finds nothing: a copy
// of B (or, and), all 0 (less, not-equal) or all 1 (less-or-equal).
void initial_result(const NamingState& n, int f)
{
    const std::string& store = n.ResultStoreText;
    if (f == Prim::LessEq) {
        GEN("  r1= r0>>5;");
        GEN("  for (v1=0; v1<r1; v1++) ");
        GEN("  " + store + " alf ;");
        GEN("  if ((tl= r0 &msk) > 0)");
        GEN("  " + store + " lf1>>tl-1;");
        return;
    }
    GEN("  r1= (31+r0)>>5;");
    GEN("  for (v1=0; v1<r1; v1++) ");
    if (f == Prim::Or || f == Prim::And)
        GEN("  " + store + n.RightElemText + ";");
    else if (f == Prim::Less || f == Prim::NotEqual)
        GEN("  " + store + " 0;");
    else
        ERROR("Scan of " + get_sym({f}) + " not supported yet.");
}

// The search for the first 1 (or, less) or the first 0 (and,
// less-or-equal): the full words, then the partial last one.  Returns the
// label of "nothing found".
int search(const NamingState& n, int f)
{
    const bool ones = f == Prim::Or || f == Prim::Less;
    const auto bits = [ones](int k, const char* bound) { ones ? BSCAN12(k, bound) : BSCAN13(k, bound); };
    GEN("r2= r0;");
    GEN("  r1= r2>>5;");
    GEN("  for (v1=0; v1<r1; v1++) {");
    GEN("    t = ttl = " + c8(n, n.RightOpInfo, "Rv1") + ";");
    bits(ScanFullWord, "32");
    GEN("    }");
    GEN("  if ((tl= r2 &msk) > 0)");
    GEN("    {t = wb= " + n.RightElemText + ";");
    bits(ScanPartWord, "tl");
    GEN("   }");
    const int end = NEXTLB();
    GENGOTO(end);
    return end;
}

// The result completed around the hit at word v1, bit v2.
void hit_blocks(const NamingState& n, int f, int rest, int end)
{
    const std::string W = n.ResultName + "[v1]";
    const std::string& store = n.ResultStoreText;
    GENNOP(ScanLabels[ScanFullWord]);
    switch (static_cast<Prim>(f)) {
    case Prim::Or:
        // Bit v2 on, and every later word all ones.
        GEN(W + "= " + W + "|(alf<<v2)>>v2;");
        GENNOP(rest);
        GEN("  for (v1=v1+1; v1<r1; v1++)");
        GEN("  " + W + "= alf;");
        GEN("  if ((tl= r2 &msk) > 0) " + store + " lf1>>tl-1;");
        GENGOTO(end);
        GENNOP(ScanLabels[ScanPartWord]);
        GEN("   " + W + "= " + W + "|(alf>>32-tl+v2)<<32-tl;");
        break;
    case Prim::And:
        // Bits 0 .. v2-1 kept, and every later word 0.
        GEN("  ttl>>=31-v2;");
        GEN(W + "= ttl<<31-v2;");
        GENNOP(rest);
        GEN("  for (v1=v1+1; v1<r1; v1++)");
        GEN("  " + W + "=  0 ;");
        GEN("  if ((tl= r2 &msk) > 0) " + store + "0; goto " + label_name(end) + ";");
        GENNOP(ScanLabels[ScanPartWord]);
        GEN("   wb= (wb<<tl)>>tl;");
        GEN("   if (v2==0) " + W + "= wb;");
        GEN("   else " + W + "= (" + W + "&(lf1>>v2-1))|wb;");
        break;
    default:
        // Less sets the one bit, less-or-equal clears it; a hit in a full
        // word falls through and does it again.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                GENNOP(ScanLabels[ScanPartWord]);
            if (f == Prim::Less) {
                GEN("  " + W + "= " + W + "| lfb>>v2;");
            } else {
                GEN("  wa= lfb>>v2;");
                GEN("  " + W + "= " + W + "&(~wa);");
            }
        }
        break;
    }
    GENNOP(end);
}

}  // namespace

void BSCAN12(int k, const char* bound) { bit_search(k, bound, "t < 0"); }
void BSCAN13(int k, const char* bound) { bit_search(k, bound, " t >= 0"); }

void GENBSCAN(const NamingState& n, int f)
{
    GEN("r0=" + n.RightLenText + ";");
    GEN("  n = 0;");
    initial_result(n, f);
    if (f == Prim::NotEqual) {
        // The parity of the elements so far; gscan20v only sets bits.
        if (n.RRANK > 1)
            StopLine();
        GEN("gscan20v(" + n.ResultName + ", " + n.RightArrayText + ", r0, n);");
        return;
    }
    ScanLabels[ScanSpare] = NEXTLB();
    ScanLabels[ScanFullWord] = NEXTLB();
    const int rest = NEXTLB();
    ScanLabels[ScanPartWord] = NEXTLB();
    // No row-wise form: an array stops the run.
    if (n.RRANK > 1)
        StopLine();
    const int end = search(n, f);
    hit_blocks(n, f, rest, end);
}

GenResult GENSCAN(const GenRequest& request, NamingState& n)
{
    int derived = request.Code;
    const int first_axis = along_first_axis(derived) ? 1 : 0;
    if (request.RightOpInfo.Count == 1 || scalar_result(request)) {
        // A comparison gives a boolean: the one element must be 0 or 1.
        if (in_family(operand_function(derived), PrimFamily::Relational) && request.RightOpInfo.Type != TypeBool)
            single_element_check(n);
        // A value of no target yet goes into a new temporary of the
        // scan's type, which is not the argument's for the divide-scan of
        // integers or the plus-scan of a boolean.
        if (request.TARG == 0)
            SETNAMES(n, 0, 2);
        const OperandRef& r = request.RightOpRef;
        GENSTORE(n, {n.TARG}, {r.ConstNumber, r.VarNumber, r.ElemType});
        return {.GenReturn = first_axis};
    }
    int f = operand_function(derived);
    if (n.RightOpInfo.Type == TypeBool) {
        derived = boolean_rewrite(derived, f);
        f = operand_function(derived);
        if (kept_on_booleans(f)) {
            if (n.RightOpInfo.Rank >= 2 && first_axis == 1)
                return {.GenReturn = transposed_scan(n, derived)};
        } else if (n.RightOpInfo.Rank >= 2 || f != Prim::Plus) {
            BOOL2INT(n, 'P');
        }
    }
    if (refused(f))
        unsupported(f);
    open_scan(n);
    std::string dual;
    if (f == Prim::Minus)
        dual = "+";
    else if (f == Prim::Divide)
        dual = "*";
    if (below_arithmetic(f)) {
        if (n.RightOpTypes == TypeBool && boolean_scan(f)) {
            GENBSCAN(n, f);
            return {.GenReturn = first_axis};
        }
        if (n.RightOpTypes != TypeBool)
            print_line80("For non-boolean operand, ");
        unsupported(f);
    }
    const OperatorTexts texts = PICKPFC(n, 2, {f});
    // The jump past an empty argument tests the count the loop runs to:
    // TRANSFAD leaves no count in r0 for a target whose count is known
    // at compile time (a scratch buffer, a fixed-size array).
    // The operation after the scan reads the count of its result in r0:
    // a count known here is set there too.
    if (!n.RightLenText.empty() && n.RightLenText.find_first_not_of("0123456789") == std::string::npos)
        GEN("  r0=" + n.RightLenText + ";");
    const int L = NEXTLB();
    GENJUMP(n.RightLenText, L);
    if (n.RRANK != 1)
        StopLine();
    if (n.RightOpInfo.Type != TypeBool)
        element_loop(n, texts, dual);
    else
        GEN("bscan0(" + n.ResultName + ", " + n.RightArrayText + ", " + n.RightLenText + ");");
    GENNOP(L);
    return {.GenReturn = first_axis};
}

}  // namespace kav
