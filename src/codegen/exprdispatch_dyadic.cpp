// The dispatch of a dyadic primitive: the generator its code names, the
// axis forms of catenate it accepts, and the path of the dyadic scalar
// functions (fusion, a scratch buffer for a result of another type,
// the conformability check, and the widening of a packed-boolean operand
// of a comparison).
#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/typeshape/shapes.h"
#include "codegen/collisions.h"
#include "codegen/exprlist.h"
#include "codegen/exprwalk.h"
#include "codegen/fusion.h"
#include "codegen/generators.h"
#include "codegen/head.h"
#include "codegen/services/conform.h"
#include "codegen/result_binding.h"
#include "codegen/temps.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// A dyadic generator through its slot, by default on the operation in
// hand: an empty slot stops with the spelling of the operation's code.
GenResult dyadic(Gen g, const GenRequest& request = request_in_hand(Naming), int code = Expr.Saved.ExprOpCodes)
{
    return generate(g, request, Naming, code);
}

// The routines the rows of the dispatch call with no preparation: the
// codes a row takes and its generator (every request carries the code).
struct PlainRow {
    bool (*matches)(int c);
    Gen routine;
};
constexpr PlainRow PlainRows[] = {
    {[](int c) { return c == Prim::CatenateFirst || c == Prim::Catenate; }, Gen::PFCATENA},
    {[](int c) { return c == Prim::Deal; }, Gen::PFDEAL},
    {[](int c) { return is_outer_product(c); }, Gen::PFOUTERP},
    {[](int c) { return c == Prim::Expand || c == Prim::ExpandFirst; }, Gen::PFEXPAND},
    {[](int c) { return c == Prim::Take; }, Gen::PFTAKE},
    {[](int c) { return c == Prim::Drop; }, Gen::PFDROP},
    {[](int c) { return c == Prim::Decode; }, Gen::PFDECODE},
    {[](int c) { return c == Prim::Encode; }, Gen::PFENCODE},
    {[](int c) { return c == Prim::Reshape; }, Gen::GENRESHP},
    {[](int c) { return c == Prim::Rotate || c == Prim::RotateFirst || is_rotate_axis(c); }, Gen::PFROTATE},
    {[](int c) { return c == Prim::DyadicTranspose; }, Gen::PFTRANSP},
    {[](int c) { return c == Prim::MatrixDivide; }, Gen::PFDIVIDE},
    {[](int c) { return is_laminate(c); }, Gen::PFLAMI},
};

bool in_set(int c, const auto& set) { return std::find(std::begin(set), std::end(set), c) != std::end(set); }

// The arithmetic functions with maximum and minimum: their result never
// needs another target.
constexpr int ArithmeticCodes[] = {45, 47, 49, 51, 57, 59, 61, 63, 65, 53, 55};
bool is_arithmetic(int c) { return in_set(c, ArithmeticCodes); }

// A known shape of no elements that is not a vector.
bool known_empty_array(int s)
{
    if (std::fabs(ShapeRank[s] - 1) <= 1e-13 || ShapeFirstLength[s] < 0 || ShapeMoreLengths[s] < 0)
        return false;
    double p = ShapeFirstLength[s];
    const int rank = static_cast<int>(ShapeRank[s]);
    for (int k = 0; k < rank - 1; ++k)
        p *= NCVTAIL[ShapeMoreLengths[s] + k];
    return p == 0;
}

// A packed-boolean operand of more than one element.
bool packed_boolean_array(int type, const OperandInfo& info) { return type == TypeBool && info.Count != 1; }

constexpr int IntBufferVar = FirstScratchVar + TypeInt;

// Where an operand is converted to integers or booleans: the scratch
// buffer of that type, unless the other operand is held there (A ~= -A)
// or the right operand of an enclosing operation is, which the copy would
// overwrite; then the array temporary of that type and the operand's rank.
int conversion_place(int type, const OperandInfo& from, const OperandInfo& other)
{
    const int buffer = FirstScratchVar + type;
    if ((other.IsConstant != 0 || other.Number != buffer) && !buffer_held(type))
        return buffer;
    const bool matrix = from.Rank >= 2;
    if (type == TypeBool)
        return array_temp(matrix ? BoolMatrixTemp : BoolVectorTemp);
    return array_temp(matrix ? IntMatrixTemp : IntVectorTemp);
}

// The boolean place of an operand of an outer product, which writes its
// result while it reads its operands: never its own target, nor the place
// of the other operand.  The array temporary holds its own rank, so two
// operands of one rank beside a result in the buffer have no second place.
int outer_boolean_place(const OperandInfo& from, const OperandInfo& other)
{
    const auto taken = [&](int v) { return v == Naming.TARG || (other.IsConstant == 0 && other.Number == v); };
    const int buffer = FirstScratchVar + TypeBool;
    if (!taken(buffer) && !buffer_held(TypeBool))
        return buffer;
    const int temp = array_temp(from.Rank >= 2 ? BoolMatrixTemp : BoolVectorTemp);
    if (taken(temp))
        StopLine();
    return temp;
}

// Stores the operand `from` there in `type`; returns the place.
int convert_operand(int type, const OperandRef& from, const OperandInfo& info, const OperandInfo& other,
                    bool outer = false)
{
    const int place = outer ? outer_boolean_place(info, other) : conversion_place(type, info, other);
    ListStore(Naming, {place}, {from.ConstNumber, from.VarNumber, from.ElemType});
    return place;
}

bool is_logical(int f) { return f >= code(Prim::Or) && f <= code(Prim::BoolFn15); }

// A boolean value held in a variable of a wider type.
bool held_wider(int node, int type) { return node >= 0 && NodeType[node] == TypeBool && type != TypeBool; }

// Where a side of a logical function that held_wider finds is put as
// booleans: a value of one element into a typed temporary, which the
// function reads as the value 0 or 1; more into a boolean place, packed.
int boolean_place(int node, const OperandRef& from, const OperandInfo& info, const OperandInfo& other, bool outer)
{
    const int s = NodeShape[node];
    if (info.Count != 1 && s != ScalarShape && s != OneElementShape)
        return convert_operand(TypeBool, from, info, other, outer);
    const int temp = GETTARG(one_element_temp_shape(s), TypeBool);
    ListStore(Naming, {temp}, {from.ConstNumber, from.VarNumber, from.ElemType});
    return temp;
}

// The result of index-of goes to a temporary, which the end of the
// operation stores into the target variable Z:
// - Z<-Z!B with Z in a descriptor: the result's block and count (B's)
//   would replace Z's before the search has read Z;
// - Z of another type than integer (a real, joined from its other
//   assignments): the search routines write integers.
void index_of_apart_from_target()
{
    ExprListSaved& s = Expr.Saved;
    const int t = Naming.TARG;
    if (Expr.Unsaved.KeepTemps == 1 || t < FirstProgramVar)
        return;
    const bool reads_target = s.LeftOpConst < 0 && s.LeftOpVar == t && VSTOFMT[t] >= StoreVectorDescriptor;
    if (!reads_target && VarType[t] == TypeInt)
        return;
    s.TargetTypeClash = 1;
    CHANGETARG(Naming);
}

}  // namespace

// The indexed assignment stops as the dispatch of '[' until its
// generator exists.
void GENINDEXA(const std::vector<int>& a)
{
    dyadic(Gen::GENINDEXA, request_in_hand(Naming).into(a.front()), code(Prim::Index));
}

void pack_wider_booleans(int n, bool dyadic, bool outer)
{
    ExprListSaved& e = Expr.Saved;
    const int op = NodeLink[n];
    if (held_wider(OpRight[op], Naming.RightOpTypes)) {
        const int place = boolean_place(OpRight[op], e.RightOpRef, Naming.RightOpInfo, Naming.LeftOpInfo, outer);
        Naming.RightOpTypes = TypeBool;
        e.RightOpConst = -1;
        e.RightOpVar = place;
        e.RightOpRef = {-1, static_cast<double>(place), TypeBool};
        Naming.RightOpInfo = CONVERT(e.RightOpRef);
    }
    if (dyadic && held_wider(OpLeft[op], Naming.LeftOpTypes)) {
        const OperandRef from{static_cast<double>(e.LeftOpRef[0]), static_cast<double>(e.LeftOpRef[1]),
                              static_cast<double>(e.LeftOpRef[2])};
        const int place = boolean_place(OpLeft[op], from, Naming.LeftOpInfo, Naming.RightOpInfo, outer);
        Naming.LeftOpTypes = TypeBool;
        e.LeftOpConst = -1;
        e.LeftOpVar = place;
        e.LeftOpRef = {-1, place, TypeBool};
        Naming.LeftOpInfo = CONVERT({-1, static_cast<double>(place), TypeBool});
    }
}

WalkStep ListWalk::dyadic_dispatch()
{
    const int c = e.ExprOpCodes;
    if (c == Prim::Index) {
        if (Naming.LeftOpInfo.Rank == 1) {
            e.ThirdOpConst = e.RightOpConst;
            Naming.ThirdOpInfo = Naming.RightOpInfo;
        }
        return WalkStep::IndexedValue;
    }
    if (c == Prim::Member) {
        dyadic(Gen::PFMEMBSP);
        return WalkStep::EndOfOperation;
    }
    if (in_set(c, DyadicScalarFns))
        return WalkStep::DyadicScalar;
    if (c > InnerProductFloor) {
        dyadic(Gen::PFINNERP);
        e.RightHeldTransposed = 0;
        return WalkStep::EndOfOperation;
    }
    if (c == Prim::Compress || c == Prim::CompressFirst) {
        dyadic(Gen::PFCOMPRE);
        Naming.CompressOperands = 0;
        return WalkStep::EndOfOperation;
    }
    if (c == Prim::IndexSep)
        return WalkStep::EndOfOperation;
    if (c == Prim::IndexOf) {
        index_of_apart_from_target();
        TRANSFAD(Naming, 'R');
        const int t = Naming.TARG;
        if (t > 10000 && (t >= static_cast<int>(VarShape.size()) || VarShape[t] < 0))
            StopLine();
        dyadic(Gen::GENIDXOF);
        return WalkStep::EndOfOperation;
    }
    // Catenation along an axis other than the first is compiled only
    // along the result's last axis, as the plain catenate.
    if (in_range(c, Prim::CatenateAxis1, Prim::CatenateAxis5)) {
        const int axis = catenate_axis(c);
        if (axis != std::max(Naming.LeftOpInfo.Rank, Naming.RightOpInfo.Rank))
            ERROR("CATENATE RESTRICTED TO FIRST OR LAST DIMENSION.");
        e.ExprOpCodes = code(Prim::Catenate);
        dyadic(Gen::PFCATENA);
        return WalkStep::EndOfOperation;
    }
    // An integer rotate aimed at a real program variable is built in the
    // integer buffer, whose store into the variable converts it.
    const bool rotate = c == Prim::Rotate || c == Prim::RotateFirst || is_rotate_axis(c);
    if (rotate && Naming.RightOpTypes == TypeInt && Naming.RightOpInfo.Count != 1 && targ >= FirstProgramVar &&
        VarType[targ] == TypeReal) {
        const int real = targ;
        targ = IntBufferVar;
        dyadic(Gen::PFROTATE);
        targ = real;
        e.RightOpRef = {-1, static_cast<double>(IntBufferVar), TypeInt};
        ListStore(Naming, {targ}, {-1, static_cast<double>(IntBufferVar), TypeInt});
        return WalkStep::EndOfOperation;
    }
    if (is_outer_product(c) && is_logical(operand_function(c)))
        pack_wider_booleans(current_node(), true, true);
    for (const PlainRow& row : PlainRows) {
        if (!row.matches(c))
            continue;
        dyadic(row.routine);
        return WalkStep::EndOfOperation;
    }
    dyadic_seam(c);
}

WalkStep ListWalk::dyadic_scalar()
{
    const int n = current_node();
    const int c = e.ExprOpCodes;
    QSTREAM();
    const int s = NodeShape[n];
    u.TargetKept = targ < FirstProgramVar || NodeType[n] == VarType[targ] || s == ScalarShape ||
                   s == OneElementShape || is_arithmetic(c);
    if (u.TargetKept == 0) {
        SavedTARG = targ;
        targ = NodeType[n] + FirstScratchVar;
    }
    // Before the check, which loads the count that the loop runs on: a
    // store leaves r0 its own count.
    if (!is_arithmetic(c) && !in_set(c, RelationalFns))
        pack_wider_booleans(n, true, false);
    const double required = CKREQUIRED(Naming);
    const GenResult shape_check = dyadic(Gen::SFSHAPECK);
    KEEPREQUIRED(Naming, required);
    e.GenReturn = shape_check.GenReturn;
    if (shape_check.ListDone)
        return WalkStep::Done;
    if (known_empty_array(s))
        return WalkStep::EndOfOperation;
    if (is_arithmetic(c))
        return WalkStep::ScalarFunction;
    if (!in_set(c, RelationalFns)) {
        dyadic(Gen::PFLOGIC);
    } else {
        // A comparison reads both operands in one type: a packed-boolean
        // array beside another type is widened to integers first, the
        // right one when both qualify.
        if (Naming.LeftOpTypes != Naming.RightOpTypes) {
            if (packed_boolean_array(Naming.RightOpTypes, Naming.RightOpInfo)) {
                const int place = convert_operand(TypeInt, e.RightOpRef, Naming.RightOpInfo, Naming.LeftOpInfo);
                Naming.RightOpTypes = TypeInt;
                e.RightOpRef = {-1, static_cast<double>(place), TypeInt};
                Naming.RightOpInfo = CONVERT(e.RightOpRef);
            } else if (packed_boolean_array(Naming.LeftOpTypes, Naming.LeftOpInfo)) {
                const OperandRef from{static_cast<double>(e.LeftOpRef[0]), static_cast<double>(e.LeftOpRef[1]),
                                      static_cast<double>(e.LeftOpRef[2])};
                const int place = convert_operand(TypeInt, from, Naming.LeftOpInfo, Naming.RightOpInfo);
                Naming.LeftOpTypes = TypeInt;
                e.LeftOpRef = {-1, place, TypeInt};
                Naming.LeftOpInfo = CONVERT({-1, static_cast<double>(place), TypeInt});
            }
        }
        dyadic(Gen::PFCOMPB);
    }
    return u.TargetKept != 0 ? WalkStep::EndOfOperation : WalkStep::BufferStore;
}

}  // namespace kav
