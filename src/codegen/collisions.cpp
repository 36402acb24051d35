#include "codegen/collisions.h"

#include <array>
#include <vector>

#include "analysis/typeshape/shapes.h"
#include "codegen/exprlist.h"
#include "codegen/exprstate.h"
#include "codegen/genstore.h"
#include "codegen/head.h"
#include "codegen/naming.h"
#include "codegen/temps.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// An operand of another element type than the target holds is read from
// a copy (a boolean operand converted to integers), not from the target,
// whatever variable it was copied from.
bool read_from_copy_of_other_type(const OperandInfo& operand, int T)
{
    const int held = T >= FirstScratchVar && T < FirstScalarTempVar ? T - FirstScratchVar : VarType[T];
    return operand.Type != held;
}

bool is_singleton_shape(int s) { return s == ScalarShape || s == OneElementShape || s == UnitMatrixShape; }

// A target of two or more axes, or of an open rank, needs the matrix
// temporary: only an array descriptor holds axis lengths.
bool needs_matrix_temp(int s)
{
    const int rank = real_to_int(ShapeRank[s]);
    return rank > 1 || rank < 0;
}

// The vector temporary of the result's type; the matrix one follows it.
ArrayTempSlot vector_temp_for(int type)
{
    switch (type) {
    case TypeBool: return BoolVectorTemp;
    case TypeReal: return RealVectorTemp;
    default: return IntVectorTemp;  // integers and characters
    }
}

// Reshape copes with a single boolean element and with an operand that has
// no variable whatever its target holds.
bool reshape_keeps_target()
{
    if (Expr.Saved.ExprOpCodes != Prim::Reshape)
        return false;
    const OperandInfo& r = Naming.RightOpInfo;
    return (r.Count == 1 && r.Type == TypeBool) || (r.IsConstant == 0 && r.Number == -1);
}

// Whether every value of the take count on the left is known and 0 or
// more.  A count from the end writes the fill before it reads the first
// elements, so only such a take can read the target it writes.
bool take_count_never_negative()
{
    const int c = Expr.Saved.LeftOpConst;
    if (c < 0 || Naming.LeftOpInfo.Type == TypeChar)
        return false;
    const int n = real_to_int(ConstLength[c]);
    if (n <= 0)
        return n == 0;
    if (ConstValue[c] < -QDCTValue)
        return false;
    if (ConstIsProgression[c])
        return ConstValue[c] + (n - 1) * ConstStep[c] >= -QDCTValue;
    const int more = real_to_int(ConstStep[c]);
    for (int i = 1; i < n; ++i)
        if (NCVTAIL[more + i - 1] < -QDCTValue)
            return false;
    return true;
}

// The right operand is the target: whether its elements are read before
// they are overwritten, so that no copy is needed.
bool right_read_in_place()
{
    const int op = Expr.Saved.ExprOpCodes;
    return op == Prim::Take && Naming.RightOpInfo.Rank == 1 && take_count_never_negative();
}

// The left operand is the target: catenate writes it first, unchanged,
// when it lies at the front of the result's storage.
bool left_read_in_place()
{
    const int op = Expr.Saved.ExprOpCodes;
    if (op == Prim::CatenateFirst)
        return true;
    return op == Prim::Catenate && real_to_int(ShapeRank[NodeShape[Naming.ExprNodes[0]]]) == 1;
}

// A value of one element held as a C scalar is read by value: the one
// element the statement writes is computed from it first, so it needs
// no copy.
bool held_as_value(int var) { return var >= FirstScalarTempVar && VSTOFMT[var] == StoreScalar; }

}  // namespace

void CHANGETARG(NamingState& n)
{
    if (reshape_keeps_target()) {
        Expr.Unsaved.SmallResultInDescriptor = 0;
        Expr.Saved.TargetTypeClash = 0;
        return;
    }
    ReplacedTARG = n.TARG;
    const int node = n.ExprNodes[0];
    if (Expr.Unsaved.SmallResultInDescriptor == 1) {
        n.TARG = GETTARG(NodeShape[node], NodeType[node]);
        return;
    }
    // A type clash with a one-element variable is left to the store.
    const int s = VarShape[n.TARG];
    if (is_singleton_shape(s))
        Expr.Saved.TargetTypeClash = 0;
    if (Expr.Saved.TargetTypeClash == 0)
        return;
    const bool matrix = needs_matrix_temp(s);
    n.TARG = array_temp(vector_temp_for(NodeType[node])) + (matrix ? 1 : 0);
    if (matrix)
        VarShape[n.TARG] = s;
}

void CKCOLLISION()
{
    ExprListSaved& e = Expr.Saved;
    const int T = Naming.TARG;
    e.LeftIsTarget = 0;
    e.RightIsTarget = 0;
    bool right_copied = false;
    if (e.RightOpConst < 0) {
        e.RightIsTarget = T == e.RightOpVar && !read_from_copy_of_other_type(Naming.RightOpInfo, T) ? 1 : 0;
        if (e.RightIsTarget == 1) {
            if (e.ExprOpCodes == Prim::Ravel)
                return;
            // Index-of reads each right element once, before its result
            // element is written.
            if (e.ExprOpCodes != Prim::IndexOf && !right_read_in_place() && !held_as_value(e.RightOpVar)) {
                OperandCopy(0, e.RightOpVar);
                right_copied = true;
            }
        }
    }
    if (Expr.Unsaved.KeepTemps == 1 || e.LeftOpConst >= 0)
        return;
    e.LeftIsTarget = T == e.LeftOpVar && !read_from_copy_of_other_type(Naming.LeftOpInfo, T) ? 1 : 0;
    if (e.LeftIsTarget == 0)
        return;
    // Both operands are the target: the left one reads the right one's
    // copy.  Without a copy (index-of) the left one needs its own.
    if (right_copied) {
        Naming.LeftElemText = Naming.RightElemText;
        Naming.LeftArrayText = Naming.RightArrayText;
        Naming.CopiedOperands[1] = Naming.CopiedOperands[0];
        return;
    }
    if (left_read_in_place() || held_as_value(e.LeftOpVar))
        return;
    OperandCopy(1, e.LeftOpVar);
}

ScalarApart apart_from_scalar_operand(NamingState& n)
{
    const ExprListSaved& e = Expr.Saved;
    ScalarApart a{n.TARG, -1};
    const bool left = Expr.Unsaved.KeepTemps != 1 && e.LeftOpConst < 0 && e.LeftOpVar == n.TARG;
    const bool right = e.RightOpConst < 0 && e.RightOpVar == n.TARG;
    if (!held_as_value(n.TARG) || (!left && !right))
        return a;
    const int node = node_in_hand(n);
    a.temp = GETTARG(one_element_temp_shape(VarShape[n.TARG]), NodeType[node]);
    n.TARG = a.temp;
    return a;
}

void store_apart_result(NamingState& n, const ScalarApart& a)
{
    if (a.temp < 0)
        return;
    GENSTORE(n, {a.target}, {-1, static_cast<double>(a.temp), static_cast<double>(VarType[a.temp])});
    n.TARG = a.target;
}

void CHECKLOP(NamingState& n)
{
    OperandInfo& left = n.LeftOpInfo;
    if (left.Count == 1 || left.Type == TypeInt)
        return;
    const int T = array_temp(left.Rank >= 2 ? IntMatrixTemp : IntVectorTemp);
    const std::array<int, 3>& ref = Expr.Saved.LeftOpRef;
    ListStore(n, {T}, {static_cast<double>(ref[0]), static_cast<double>(ref[1]), static_cast<double>(ref[2])});
    Expr.Saved.LeftOpRef = {-1, T, TypeInt};
    left = OperandInfo{TypeInt, left.Rank, 0, T, left.Count};
}

}  // namespace kav
