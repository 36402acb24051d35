#include "codegen/primitives/reverse.h"

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/typeshape/shapes.h"
#include "base/command.h"
#include "codegen/bookkeeping.h"
#include "codegen/collisions.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprlist.h"
#include "codegen/exprstate.h"
#include "codegen/genstore.h"
#include "codegen/head.h"
#include "codegen/naming.h"
#include "codegen/services/axis_lengths.h"
#include "codegen/result_binding.h"
#include "codegen/temps.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr int ReverseResult = -1;
constexpr int NoIndex = 0;  // the variable of an elided axis's index

// What one call works with.
struct ReverseCall {
    std::string ReverseAxisText = " ";  // the length of the reversed axis
    std::string WorkText;               // a block length under construction
    bool IsTargetBuffer = false;
    int AxisFromCode = -1;  // code - 88: the axis of $[k], negative for $ and $.
    bool AxisForm = false;  // $. or $[k]
    char TypeSuffix = 'i';
};

// The axis the code names, 0-origin; the last one for $.
int reversed_axis(int code, int R)
{
    if (code == Prim::Reverse)
        return R - 1;
    if (code == Prim::ReverseFirst)
        return 0;
    return code - kav::code(Prim::ReverseAxis1) + 1;
}

// "iidc" by the target type, 'm' for integers into a real target.
char type_suffix(const NamingState& n)
{
    if (n.TargetTypes != n.RightOpTypes)
        return 'm';
    return "iidc"[std::clamp(n.TargetTypes, 0, 3)];
}

// The lengths of the value reversed: the target buffer's slots, which
// TRANSFAD filled with the operand's shape, or the operand's own.
AxisLengths reversed_lengths(const NamingState& n, const ReverseCall& call)
{
    OperandInfo of = n.RightOpInfo;
    if (call.IsTargetBuffer) {
        of.IsConstant = 0;
        of.Number = n.TARG;
    }
    return axis_lengths(n, of);
}

// The operand's elements for a routine that reads them.
std::string source_array(const NamingState& n) { return operand_array(n.RightOpInfo, n.RightArrayText); }

void vector_reverse(const NamingState& n, const ReverseCall& call)
{
    GEN("brevers" + std::string(1, call.TypeSuffix) + "(" + n.ResultName + ", " + source_array(n) + ", r0);");
}

// Each row of the last axis: the pairs swapped, the middle element of an
// odd row copied.
void last_axis_reverse(const NamingState& n, const ReverseCall& call)
{
    const int R = n.RRANK;
    const AxisLengths lengths = reversed_lengths(n, call);
    const std::string W = lengths.texts[R - 1];
    GEN((lengths.where == AxisLengths::Where::Buffer ? "  r1= " : "  r1=") + W + ";");
    GEN("  v3 =" + W + "-1;");
    GEN("  tl=r1; tl<<=31; tl>>=31; r1>>=1;");
    GEN("for (v1=0; v1<r0; v1+=" + W + ") {");
    GENF(1, "r1");
    GEN("  {" + n.ResultName + "[v1+u1] =" + c8(n, n.RightOpInfo, "Rv1+v3-u1") + ";");
    GEN("   " + n.ResultName + "[v1+v3-u1] =" + c8(n, n.RightOpInfo, "Rv1+u1") + ";}");
    GEN("  if (tl!=0)");
    GEN("   " + n.ResultName + "[v1+r1] =" + c8(n, n.RightOpInfo, "Rv1+r1") + ";");
    GEN("  }     ");
}

// r8 := the product of the lengths from the last axis down to axis
// `down_to`, one line per factor; WorkText names it.
void run_time_block(const NamingState& n, ReverseCall& call, const AxisLengths& lengths, int down_to)
{
    const int R = n.RRANK;
    GEN("r8= " + lengths.texts[R - 1] + ";");
    call.WorkText = "r8";
    for (int k = R - 2; k >= down_to; --k)
        GEN("r8= r8*" + lengths.texts[k] + ";");
}

void first_axis_reverse(const NamingState& n, ReverseCall& call)
{
    const int R = n.RRANK;
    const AxisLengths lengths = reversed_lengths(n, call);
    if (lengths.known()) {
        call.ReverseAxisText = lengths.texts[0];
        call.WorkText = length_digits(length_product(lengths.values, 1, R));
    } else {
        if (lengths.where == AxisLengths::Where::Buffer) {
            GEN("  r1= " + lengths.texts[0] + ";");
            call.ReverseAxisText = "r1";
        } else {
            call.ReverseAxisText = lengths.texts[0];
        }
        call.WorkText = lengths.texts[R - 1];
        if (R > 2)
            run_time_block(n, call, lengths, 1);
    }
    if (call.ReverseAxisText.find_first_not_of(' ') != std::string::npos)
        GEN("r1= " + call.ReverseAxisText + ";");
    else
        call.ReverseAxisText = "r1";
    GEN("  v3 =" + call.WorkText + "*(r1-1);");
    GEN("  tl=r1; tl<<=31; tl>>=31; r1>>=1;");
    GEN("revers" + std::string(1, call.TypeSuffix) + "(" + n.ResultName + "," + source_array(n) + ", v3,0, r1, " +
        call.WorkText + ", tl);");
}

// Axis a of 1 .. R-1: the planes before it, its length, the blocks after
// it.  The plane size r0/r2 divides by the plane count, which an empty
// value may make 0: the call is jumped over then.
void inner_axis_reverse(const NamingState& n, ReverseCall& call, int a)
{
    const int R = n.RRANK;
    const AxisLengths lengths = reversed_lengths(n, call);
    GEN("  r2= 1;");
    if (lengths.known()) {
        GEN("  r2= " + length_digits(length_product(lengths.values, 0, a)) + ";");
        call.ReverseAxisText = lengths.texts[a];
        call.WorkText = length_digits(length_product(lengths.values, a + 1, R));
    } else {
        for (int k = a - 1; k >= 0; --k)
            GEN("  r2= r2*" + lengths.texts[k] + ";");
        call.ReverseAxisText = lengths.texts[a];
        call.WorkText = lengths.texts[R - 1];
        if (a == R - 1)
            call.WorkText = "1";
        else if (a < R - 2)
            run_time_block(n, call, lengths, a + 1);
    }
    const bool may_be_empty = n.RightOpInfo.Count <= 0;
    const int exit = may_be_empty ? NEXTLB() : -1;
    if (may_be_empty)
        GENEXIT(exit);
    GEN("arevers" + std::string(1, call.TypeSuffix) + "(" + n.ResultName + "," + source_array(n) + ", r0/r2, " +
        call.ReverseAxisText + ",r2, " + call.WorkText + ");");
    if (may_be_empty)
        GENNOP(exit);
}

// ---- packed booleans: reversed by indexing ---------------------------

// The length temporary v<N> and its line: the length of the reversed axis.
int axis_length_temp(NamingState& n, int code, int R)
{
    std::string length = n.RightLenText;
    if (R >= 2) {
        GETDIMC(n, n.RightOpInfo);
        length = DimText[code == Prim::Reverse ? R - 1 : std::max(0, code - 88)];
    }
    const int N = GETTARG(ScalarShape, TypeInt);
    GEN("v" + std::to_string(N) + "= " + length + ";");
    return N;
}

// The index vector of the axis in the integer vector temporary: iota
// of v<N>, then v<N> (the largest index) minus each index.
void index_vector(NamingState& n, int N)
{
    ExprListSaved& e = Expr.Saved;
    const int vector = FirstTempVar;
    n.RightOpTypes = n.LeftOpTypes = n.TargetTypes = TypeInt;
    n.RightOpInfo = OperandInfo{TypeInt, 0, 0, N, 1};
    n.LeftOpInfo = n.RightOpInfo;
    SavedTARG = n.TARG;
    n.TARG = vector;
    e.ExprOpCodes = kav::code(Prim::Iota);
    e.RightOpConst = -1;
    e.RightOpVar = N;
    e.RightOpRef = {-1, static_cast<double>(N), TypeInt};
    // The index vector has the reversed axis's length, not the count of
    // the reverse's node: without a node in hand its binding takes the
    // count from the iota's operand.
    const std::vector<int> nodes = n.ExprNodes;
    n.ExprNodes.clear();
    GenRequest iota = request_in_hand(n);
    generate(Gen::PFIOTA, iota.into(vector), n, -1);

    e.ExprOpCodes = kav::code(Prim::Minus);
    GEN("v" + std::to_string(N) + (IndexOrigin != 0 ? "++;" : "--;"));
    n.ExprLeftNodes = {0};
    Expr.Unsaved.KeepTemps = 0;
    const OperandInfo& l = n.LeftOpInfo;
    print_line80(std::to_string(l.Type) + " " + std::to_string(l.Rank) + " " + std::to_string(l.IsConstant) + " " +
                 std::to_string(l.Number) + " " + std::to_string(l.Count) + " ");

    const storetmp keep(storetmp::SearchFields);
    e.ThirdOpVar = vector;
    n.ThirdOpInfo = OperandInfo{TypeInt, 1, 0, vector, -1};
    n.RightOpInfo = n.ThirdOpInfo;
    e.RightOpVar = vector;
    e.RightOpRef = {-1, static_cast<double>(vector), TypeInt};
    n.TARG = vector;
    generate(Gen::PFSCALAR, request_in_hand(n), n, -1);
    keep.restore();
    n.ExprNodes = nodes;
}

// The index of every axis as bracket indexing reads it: the index vector
// on the reversed axis a, every other axis elided.
void index_lists(NamingState& n, const OperandInfo& array, int a)
{
    ExprListSaved& e = Expr.Saved;
    const int vector = FirstTempVar;
    const int R = array.Rank;
    e.RightOpVar = 0;
    n.LeftOpTypes = array.Type;
    e.ThirdOpConst = -1;
    const OperandInfo index{TypeInt, 1, 0, vector, -1};
    const OperandInfo elided{TypeInt, -1, 0, NoIndex, -1};
    n.ThirdOpInfo = a == 0 ? index : elided;
    e.ThirdOpVar = a == 0 ? vector : NoIndex;
    e.IndexPart1.assign(static_cast<std::size_t>(std::max(R - 1, 0)), NoIndex);
    e.IndexPart2.assign(static_cast<std::size_t>(std::max(R - 1, 0)), -1);
    if (a >= 1)
        e.IndexPart1[a - 1] = vector;
}

// Bits are reversed by indexing, whose index vector is made after the
// operand's binding: a target that holds the operand (a buffer, or the
// variable reversed in place) takes the result in the boolean temporary,
// which the end of the operation stores into it, so that nothing is
// written where the operand is still read.
void result_apart_from_operand(NamingState& n)
{
    Expr.Saved.TargetTypeClash = 1;
    if (!is_scratch_buffer(n.TARG)) {
        CHANGETARG(n);
        return;
    }
    ReplacedTARG = n.TARG;
    const int shape = NodeShape[node_in_hand(n)];
    const double rank = ShapeRank[shape];
    const bool matrix = rank > 1 || rank < 0;
    n.TARG = array_temp(BoolVectorTemp) + (matrix ? 1 : 0);
    if (matrix)
        VarShape[n.TARG] = shape;
}

GenResult boolean_reverse(NamingState& n, int code)
{
    const OperandInfo array = n.RightOpInfo;  // the array reversed, for bracket indexing
    const int R = array.Rank;
    const int a = R <= 1 ? 0 : reversed_axis(code, R);
    // The indexing reads the operand's copy, when the result overwrites
    // it; the index vector's own operations must not take the copy.
    const NamingState::CopiedOperand copied = n.CopiedOperands[0];
    n.CopiedOperands = {};
    const int N = axis_length_temp(n, code, R);
    index_vector(n, N);
    index_lists(n, array, a);
    n.CopiedOperands = {};
    n.CopiedOperands[1] = copied;
    n.TARG = SavedTARG;
    // The indexed array is the left operand of the indexing: the
    // collision check compares its own variable, not an earlier one's.
    Expr.Saved.LeftOpConst = array.IsConstant == 1 ? array.Number : -1;
    Expr.Saved.LeftOpVar = array.IsConstant == 1 ? 0 : array.Number;
    GenRequest request = request_in_hand(n).into(n.TARG);
    request.LeftOpInfo = array;
    n.LeftOpInfo = array;
    return {.GenReturn = generate(Gen::GENINDEXV, request, n, -1).GenReturn, .TARG = n.TARG};
}

// A value of one element, or no target: nothing to reverse.
bool single_value_stored(NamingState& n, const OperandRef& right)
{
    const std::vector<double> ref = {right.ConstNumber, right.VarNumber, right.ElemType};
    if (n.TARG == 0) {
        if (n.RightOpInfo.IsConstant == 1) {
            const int node = node_in_hand(n);
            const int shape = node >= 0 && NodeShape[node] == ScalarShape ? ScalarShape : OneElementShape;
            const int v = GETTARG(shape, n.RightOpInfo.Type);
            GENSTORE(n, {v}, ref);
            n.TARG = v;
        } else {
            n.TARG = real_to_int(right.VarNumber);
        }
        return true;
    }
    if (n.RightOpInfo.Count == 1) {
        GENSTORE(n, {n.TARG}, ref);
        return true;
    }
    return false;
}

}  // namespace

GenResult PFREVERS(const GenRequest& request, NamingState& n)
{
    GENCOM("REVERSE");
    ReverseCall call;
    if (single_value_stored(n, request.RightOpRef))
        return {.GenReturn = ReverseResult, .TARG = n.TARG};
    const int code = request.Code;
    call.AxisFromCode = code - 88;
    call.AxisForm = code == Prim::ReverseFirst || call.AxisFromCode > 0;
    if (call.AxisFromCode > n.RightOpInfo.Rank - 1)
        ERROR("Axis specification wrong, may due to []IO=1.");
    if (n.RightOpInfo.Type == TypeBool && n.RightOpInfo.IsConstant == 0 && n.RightOpInfo.Number == n.TARG)
        result_apart_from_operand(n);
    SETNAMES(n, 1, 1);
    print_line80(" " + std::to_string(TRANSFAD(n, 'R')));
    SETNAMES(n, 0, 2);
    const int R = n.RRANK;
    call.IsTargetBuffer = is_scratch_buffer(n.TARG);
    if (n.RightOpInfo.Type == TypeBool)
        return boolean_reverse(n, code);
    GEN("  r0=" + n.RightLenText + ";");
    call.TypeSuffix = type_suffix(n);
    // A rank open at compile time fits no road.
    if (R < 0)
        StopLine();
    if (R == 0)
        return {.GenReturn = ReverseResult};
    if (R == 1)
        vector_reverse(n, call);
    else if (!call.AxisForm)
        last_axis_reverse(n, call);
    else if (code == Prim::ReverseFirst)
        first_axis_reverse(n, call);
    else
        inner_axis_reverse(n, call, call.AxisFromCode);
    return {.GenReturn = ReverseResult};
}

}  // namespace kav
