#include "codegen/primitives/laminate.h"

#include <array>
#include <string>

#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/heap_lines.h"
#include "codegen/naming.h"
#include "codegen/primitives/catenate.h"
#include "codegen/result_binding.h"
#include "codegen/result_shape.h"
#include "codegen/services/numbers.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// What one laminate knows of its operands.
struct LaminateContext {
    int NewAxis = 0;  // the new axis's position in the result
    bool LeftIsSingleton = false, RightIsSingleton = false;
    int Rank = 0;                                        // the result's
    double ResultCount = -1;                             // known element count, -1 open
    std::array<std::string, MaxDimRows> LeftDimText{};  // the left operand's lengths
};

std::string left_value(const NamingState& n) { return operand_value(n.LeftOpInfo, n.LeftOpTypes, n.LeftElemText); }
std::string right_value(const NamingState& n) { return operand_value(n.RightOpInfo, n.RightOpTypes, n.RightElemText); }

// The count of the operand that r8 counts: the other one when the left is
// a singleton.
const std::string& half_count_text(const NamingState& n, const LaminateContext& c)
{
    return c.LeftIsSingleton ? n.RightLenText : n.LeftLenText;
}

// The two-bit result: bit 0 the left value, bit 1 the right one.
void two_bits(const NamingState& n, bool clears)
{
    const std::string word = n.ResultName + "[0]";
    if (clears)
        GEN(n.ResultName + "[0]=0;");
    GEN("if (" + left_value(n) + "!= 0) ");
    GEN("   " + word + "= lfb;");
    GEN("if (" + right_value(n) + "!= 0) ");
    GEN("   " + word + "= " + word + "|0x40000000;");
}

// Two scalars: a vector of two.
void vector_result(NamingState& n)
{
    GEN("  r0 = cad[1]= " + n.LeftLenText + "+" + n.RightLenText + ";");
    UPDATEAD(n, {1, 2, -1, -1});
    if (n.TargetTypes == TypeBool) {
        two_bits(n, true);
        return;
    }
    GEN("  " + n.ResultName + "[0] = " + left_value(n) + ";");
    if (n.RightLen != 1)
        ERROR("LENGTH ERROR IN PFLAMI.");
    GEN("  " + n.ResultName + "[1]= " + right_value(n) + ";");
}

// The lengths of a matrix result: r8 elements in each half.
void matrix_lengths(const NamingState& n, const LaminateContext& c)
{
    if (c.RightIsSingleton) {
        GEN("  r8 = " + n.LeftLenText + ";");
    } else if (c.LeftIsSingleton) {
        GEN("  r8 = " + n.RightLenText + ";");
    } else {
        GEN("  if (" + n.LeftLenText + "!=" + n.RightLenText + ")");
        GENLE();
        GEN("  r8 = " + n.LeftLenText + ";");
    }
    GEN(std::string("  cad[2]= ") + (c.NewAxis == 0 ? " 2" : "r8") + ";");
    GEN(std::string("  cad[3]= ") + (c.NewAxis == 1 ? " 2" : "r8") + ";");
}

// The lengths of a result of rank 3 or more.
void array_lengths(NamingState& n, LaminateContext& c)
{
    DimText.fill("");
    if (!c.LeftIsSingleton) {
        GETDIMC(n, n.LeftOpInfo);
        if (!c.RightIsSingleton)
            c.LeftDimText = DimText;
    }
    if (!c.RightIsSingleton || c.LeftIsSingleton)
        GETDIMC(n, n.RightOpInfo);
    if (!c.LeftIsSingleton && !c.RightIsSingleton) {
        for (int i = 0; i < n.LeftOpInfo.Rank; ++i) {
            GEN("  if (" + c.LeftDimText[i] + "!=" + DimText[i] + ")");
            GENLE();
        }
    }
    GEN("  cad[" + num(c.NewAxis + 2) + "]= 2;");
    GEN("r8= " + half_count_text(n, c) + ";");
    for (int i = 0; i < c.NewAxis; ++i)
        GEN("  cad[" + num(i + 2) + "]= " + DimText[i] + ";");
    for (int i = c.NewAxis + 1; i < c.Rank; ++i)
        GEN("  cad[" + num(i + 2) + "]= " + DimText[i - 1] + ";");
}

// n the cells before the new axis, j the elements of each; n is 0 when
// an axis before the new one is empty.
void cell_counts(const NamingState& n, const LaminateContext& c)
{
    GEN("n= 1;");
    for (int i = 0; i < c.NewAxis; ++i)
        GEN("n= n*cad[" + num(i + 2) + "];");
    GEN("j= n ? " + half_count_text(n, c) + "/n : 0;");
}

// The new axis later, numbers and characters: cell v1 of the left
// operand, then the same cell of the right one.
void interleaved_elements(NamingState& n, const LaminateContext& c)
{
    cell_counts(n, c);
    GENV(1, "n");
    GEN("  {r1= j*v1;");
    GEN("   r2= 2*r1;");
    n.ResultStoreText = n.ResultName + "[r2+u0]= ";
    n.LeftElemText = (c.LeftIsSingleton ? left_value(n) : c8(n, n.LeftOpInfo, "Lr1+u0")) + ";";
    n.RightElemText = (c.RightIsSingleton ? right_value(n) : c8(n, n.RightOpInfo, "Rr1+u0")) + ";";
    GENF(0, "j");
    GEN(n.ResultStoreText + n.LeftElemText);
    GEN("   r2= r2+j;");
    GENF(0, "j");
    GEN(n.ResultStoreText + n.RightElemText + "}");
}

// The new axis first, numbers and characters: the left half, then the
// right one.
void halves(NamingState& n, const LaminateContext& c)
{
    GENV(1, "r8");
    GEN("  " + n.ResultStoreText + (c.LeftIsSingleton ? left_value(n) : n.LeftElemText) + ";");
    n.ResultStoreText = n.ResultName + "[r8+v1]= ";
    GENV(1, "r8");
    GEN("  " + n.ResultStoreText + (c.RightIsSingleton ? right_value(n) : n.RightElemText) + ";");
}

// The new axis first, packed: r8 bits of each half at the bit cursor.
void packed_halves(const NamingState& n, const LaminateContext& c)
{
    const std::string& RN = n.ResultName;
    GEN("  for (s1=0; s1<1; s1++) {");
    if (c.LeftIsSingleton) {
        GEN("if (" + left_value(n) + "!= 0) {");
        GENV(1, "r8+31>>5");
        GEN(n.ResultStoreText + " 0xffffffff;");
        GEN("if ((r2=r8&msk)!= 0) ");
        GEN("   " + RN + "[r8>>5] = (0xffffffff>>32-r2)<<32-r2;}");
        GEN("qw= r8>>5; qi= r8&msk;");
    } else {
        GEN("qw=0; qi=0;");
        GEN("bitsmov1(" + RN + ", " + n.LeftArrayText + ", 0, 0, r8);");
    }
    if (c.RightIsSingleton) {
        GEN("if (" + right_value(n) + "!= 0) {");
        GEN("   copybits1(" + RN + ", r8&msk, r8>>5, r8);");
        GEN("}");
    } else {
        GEN("bitsmov1(" + RN + ", " + n.RightArrayText + ", 0, 0, r8);");
    }
    GEN("   }");
}

// One half of a packed cell at the bit cursor.
std::string packed_cell_half(const NamingState& n, bool singleton, const std::string& value, const std::string& array)
{
    const std::string& RN = n.ResultName;
    if (singleton)
        return "   if (" + value + "!= 0) copybits1(" + RN + ", qi, qw, j); r2= qi+j; qw+= r2>>5; qi= r2&msk;";
    return "   bitsmov1(" + RN + ", " + array + ", r1>>5, r1&msk, j);";
}

// The new axis later, packed: each cell's bits of the left operand, then
// of the right one, at the bit cursor.
void packed_cells(const NamingState& n, const LaminateContext& c)
{
    GEN("qw=0; qi=0;");
    cell_counts(n, c);
    GENV(1, "n");
    GEN("  {r1= j*v1;");
    GEN(packed_cell_half(n, c.LeftIsSingleton, left_value(n), n.LeftArrayText));
    GEN(packed_cell_half(n, c.RightIsSingleton, right_value(n), n.RightArrayText) + "}");
}

}  // namespace

GenResult PFLAMI(const GenRequest& request, NamingState& n)
{
    GEN("/***** PFLAMI *****/");
    SETNAMES(n, 1, 0);
    LaminateContext c;
    c.NewAxis = laminate_position(request.Code);
    if (!(n.TargetRank > c.NewAxis))
        ERROR("New axis in laminate larger than 1+ old-rank");
    if (n.TargetIsScalar) {
        if (n.LeftOpInfo.Count != 0)
            GEN(n.ResultStoreText + left_value(n) + "; ");
        else
            GEN(n.ResultStoreText + right_value(n) + ";  ");
        return {};
    }
    const bool packed = n.TargetTypes == TypeBool;
    // The conversion's store names its own target: the result's rank is
    // taken before.
    const double rank = n.TargetRank;
    if (!packed && (n.LeftOpInfo.Type == TypeBool || n.RightOpInfo.Type == TypeBool))
        integer_copies(n, n.RightOpInfo.Type == TypeBool ? 'R' : 'L');
    n.TargetRank = rank;
    c.LeftIsSingleton = n.LeftOpInfo.Count == 1;
    c.RightIsSingleton = n.RightOpInfo.Count == 1;
    c.Rank = real_to_int(rank);
    if (c.Rank == 1) {
        vector_result(n);
        const NewValueShape shape{1, 2, -1, -1};
        return {.GenReturn = UPDATEAZ(shape).front()};
    }
    if (c.Rank == 2)
        matrix_lengths(n, c);
    else
        array_lengths(n, c);
    const int half = c.LeftIsSingleton ? n.RightLen : n.LeftLen;
    c.ResultCount = half >= 0 ? 2.0 * half : -1;
    GEN("  r0 = cad[1]= 2*r8;");
    const NewValueShape shape{n.TargetRank, c.ResultCount, -1, -1};
    UPDATEAD(n, shape);
    // The copy of an operand that is the target counts its words in r8.
    if (Expr.Saved.LeftIsTarget == 1 || Expr.Saved.RightIsTarget == 1)
        GEN("  r8= r0/2;");
    const bool both_single = c.LeftIsSingleton && c.RightIsSingleton;
    if (packed) {
        if (both_single)
            GEN(n.ResultName + "[0]=0;");
        else
            CLEANSLATE(n);
    }
    if (c.NewAxis != 0)
        packed ? packed_cells(n, c) : interleaved_elements(n, c);
    else if (!packed)
        halves(n, c);
    else if (both_single)
        two_bits(n, false);
    else
        packed_halves(n, c);
    return {.GenReturn = UPDATEAZ(shape).front()};
}

}  // namespace kav
