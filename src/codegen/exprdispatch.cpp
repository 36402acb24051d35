// The dispatch of a monadic primitive: the generator its code names, the
// few preparations that differ from code to code, and the step that ends
// the operation.  A monadic transpose under an inner product is absorbed
// by the product; the shape primitive under a take, a drop or another
// shape produces the wanted length or the rank directly.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "analysis/constants/fold_context.h"
#include "analysis/typeshape/shapes.h"
#include "codegen/bookkeeping.h"
#include "codegen/exprlist.h"
#include "codegen/exprwalk.h"
#include "codegen/fusion.h"
#include "codegen/generators.h"
#include "codegen/result_binding.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr int MonadicSeam = -1;  // an empty slot ends in the stop line

// A monadic generator through its slot, by default on the operation in
// hand.
GenResult monadic(Gen g, const GenRequest& request = request_in_hand(Naming)) { return generate(g, request, Naming, MonadicSeam); }

// The integer scratch buffer as an operand reference.
const std::vector<double> IntBufferRef = {-1, FirstScratchVar + TypeInt, TypeInt};
constexpr int IntBufferVar = FirstScratchVar + TypeInt;

// The request of a shape idiom (N^.#X, N!.#X, ##X): the operation in
// hand, its right operand X as the walk of the inner node left it in the
// record, a constant row or a variable, of the naming state's type.
GenRequest idiom_request(const ExprListSaved& e)
{
    GenRequest request = request_in_hand(Naming);
    request.RightOpRef = {static_cast<double>(e.RightOpConst), static_cast<double>(e.RightOpVar),
                          static_cast<double>(Naming.RightOpTypes)};
    return request;
}

bool is_monadic_scalar(int c)
{
    return std::find(MonadicScalarFns.begin(), MonadicScalarFns.end(), c) != MonadicScalarFns.end();
}

bool is_reverse_family(int c)
{
    return c == Prim::Reverse || c == Prim::ReverseFirst || is_reverse_axis(c);
}

// A real program variable cannot take integers built in place.
bool real_program_var(int v)
{
    return v >= FirstProgramVar && v < static_cast<int>(VarType.size()) && VarType[v] == TypeReal;
}

void set_right_operand_to_int_buffer()
{
    ExprListSaved& e = Expr.Saved;
    Naming.RightOpTypes = TypeInt;
    e.RightOpVar = IntBufferVar;
    e.RightOpConst = -1;
    e.RightOpRef = {-1, static_cast<double>(IntBufferVar), TypeInt};
    Naming.RightOpInfo = CONVERT(e.RightOpRef);
}

// The elements of numeric constant row v.
std::vector<double> constant_values(int v)
{
    FoldOperand op;
    std::vector<double> values;
    std::vector<char> chars;
    std::vector<int> shape;
    if (!fetch_operand(1, v, op, values, chars, shape))
        return {ConstValue[v]};
    return values;
}

// |x| is 1, tolerantly.
bool magnitude_one(double x)
{
    const double a = std::fabs(x);
    return std::fabs(1 - a) <= 1e-13 * std::max(1.0, a);
}

}  // namespace

WalkStep ListWalk::monadic_dispatch()
{
    const int n = current_node();
    const int c = e.ExprOpCodes;
    if (c == Prim::Ravel) {
        targ = monadic(Gen::PFRAVEL).TARG.value_or(targ);
        return WalkStep::EndOfOperation;
    }
    if (c == Prim::Iota) {
        if (real_program_var(targ)) {
            const int real = targ;
            monadic(Gen::PFIOTA, request_in_hand(Naming).into(IntBufferVar));
            targ = real;
            e.RightOpRef = {-1, static_cast<double>(IntBufferVar), TypeInt};
            ListStore(Naming, {targ}, IntBufferRef);
        } else {
            monadic(Gen::PFIOTA);
        }
        return WalkStep::EndOfOperation;
    }
    if (c == Prim::FunctionText) {
        targ = monadic(Gen::PFQDCR).TARG.value_or(targ);
        return WalkStep::EndOfOperation;
    }
    e.RightIsSingle = Naming.RightOpInfo.Count == 1;
    if (is_reduction(c) || is_scan(c))
        CHECKREDAXIS(e.ExprOps, Naming.RightOpInfo.Rank);
    if (is_reduction(c)) {
        const bool plus = c == derived_code(OperatorKind::ReduceLast, code(Prim::Plus)) ||
                          c == derived_code(OperatorKind::ReduceFirst, code(Prim::Plus));
        if (plus && NodeShape[OpRight[e.ExprOps]] == EmptyVectorShape) {
            // The sum of no elements is the boolean constant 0.
            Naming.RightOpTypes = TypeBool;
            e.RightOpConst = FalseConst;
            return WalkStep::HandOver;
        }
        const storetmp keep(storetmp::RightInfo);
        monadic(Gen::PFREDUCT);
        keep.restore();
        return WalkStep::EndOfOperation;
    }
    if (is_scan(c)) {
        monadic(Gen::GENSCAN);
        return WalkStep::EndOfOperation;
    }
    if (c == Prim::Format) {
        monadic(Gen::PFFORMAT);
        return WalkStep::EndOfOperation;
    }
    // Grade and not of more than one element into a variable of another
    // type are built in the scratch buffer of the result type.  Only such
    // a result is stored from the buffer afterwards: with one element
    // TargetKept keeps what an earlier operation of the list left in it.
    bool in_buffer = false;
    if (e.RightIsSingle == 0) {
        u.TargetKept = targ < FirstProgramVar || VarType[targ] == NodeType[n];
        if ((c == Prim::GradeDown || c == Prim::GradeUp || c == Prim::Not) && u.TargetKept == 0) {
            SavedTARG = targ;
            targ = FirstScratchVar + NodeType[n];
            in_buffer = true;
        }
        if (c == Prim::Reverse && Naming.RightOpInfo.Type == TypeBool) {
            monadic(Gen::PFREVERS);
            return WalkStep::EndOfOperation;
        }
        // A packed boolean operand is widened to integers first; inside a
        // fused stream the operand is the element the stream holds pending,
        // which the negation reads as it is.
        const bool pending = FuseScalars != 0 && e.RightOpRef.ConstNumber < 0 && e.RightOpRef.VarNumber == 0;
        if (c == Prim::Negate && Naming.RightOpInfo.Type == TypeBool && !pending) {
            const OperandRef& r = e.RightOpRef;
            ListStore(Naming, {IntBufferVar}, {r.ConstNumber, r.VarNumber, r.ElemType});
            set_right_operand_to_int_buffer();
        }
    }
    QSTREAM();
    if (c == Prim::GradeDown || c == Prim::GradeUp) {
        monadic(Gen::PFGRADE);
        if (in_buffer) {
            targ = SavedTARG;
            ListStore(Naming, {targ}, IntBufferRef);
        }
        return WalkStep::EndOfOperation;
    }
    if (c == Prim::MatrixInverse) {
        monadic(Gen::PFINVERT);
        return WalkStep::EndOfOperation;
    }
    if (c == Prim::MonadicTake) {
        SIMFIRST();
        return WalkStep::IndexedValue;
    }
    if (is_reverse_family(c)) {
        monadic(Gen::PFREVERS);
        return WalkStep::EndOfOperation;
    }
    TRANSFAD(Naming, 'R');
    if (c == Prim::Not) {
        pack_wider_booleans(n, false, false);
        monadic(Gen::PFLOGIC);
        return in_buffer ? WalkStep::BufferStore : WalkStep::EndOfOperation;
    }
    // Inside a fused stream the identity is one more scalar function,
    // its operand's element the value it leaves pending.
    if (c == Prim::Identity && FuseScalars == 0)
        return WalkStep::StoreRightOperand;
    if (is_monadic_scalar(c))
        return WalkStep::ScalarFunction;
    StopLine();
}

// A monadic transpose of a matrix that is the right operand of an inner
// product is read transposed by the product and generates nothing.
WalkStep ListWalk::transpose()
{
    const int n = current_node();
    const int p = LineRoot[n];
    if (p != -1 && n != L && Naming.RightOpInfo.Rank == 2) {
        const int pe = NodeLink[p];
        if (OpClass[pe] != OpClassCode::Defined && OpCode[pe] > InnerProductFloor &&
            OpRight[pe] == n) {
            e.RightHeldTransposed = 1;
            // The transpose's own target check does not apply to the product.
            u.SmallResultInDescriptor = 0;
            e.TargetTypeClash = 0;
            e.ExprOps = pe;
            e.ExprOpCodes = OpCode[pe];
            set_current_node(p);
            select_target();
            return WalkStep::MonadicSetup;
        }
    }
    monadic(Gen::PFTRANSP);
    return WalkStep::EndOfOperation;
}

// The shape primitive: the first or last length of an array, the array
// without it, or the rank are produced directly for the parent that asks
// for them; otherwise the whole shape vector is built.
WalkStep ListWalk::shape_family()
{
    const int n = current_node();
    const int p = n != L ? LineRoot[n] : -1;
    const int pe = p >= 0 ? NodeLink[p] : -1;
    if (pe >= 0 && OpClass[pe] != OpClassCode::Defined) {
        const int pc = OpCode[pe];
        // Take of a shape has one element for X of rank 1 or more, drop of
        // a shape only for a matrix.
        const int rank = Naming.RightOpInfo.Rank;
        if ((pc == Prim::Take && rank >= 1) || (pc == Prim::Drop && rank == 2)) {
            const int k = OpLeft[pe];
            Naming.ExprLeftNodes = {k};
            const int v = NodeValue[k];
            if (v == -1 || (v >= FirstPlaceholderConst && v <= LastPlaceholderConst && NodeType[k] != TypeChar))
                ERROR("INTERNAL ERROR: Path not supported in TREELIST");
            if (NodeKind[k] == NodeKindCode::Apply) {
                const storetmp keep(storetmp::SearchFields);
                SEARCHAS({k});
                keep.restore();
            }
            const std::vector<double> x = constant_values(v);
            if (magnitude_one(x.front())) {
                set_current_node(p);
                e.ExprOps = pe;
                e.ExprOpCodes = pc;
                GenRequest request = idiom_request(e);
                request.LeftValues = x;
                const GenResult r = monadic(pc == Prim::Take ? Gen::PFTAKRHO : Gen::PFDRPRHO, request);
                e.RightOpConst = r.RightOpConst;
                e.ThirdOpConst = e.RightOpConst;
                Naming.RightOpTypes = TypeInt;
                targ = r.TARG.value_or(-1);
                e.RightOpVar = targ;
                e.ThirdOpVar = targ;
                return WalkStep::HandOver;
            }
        } else if (pc == Prim::Shape) {
            set_current_node(p);
            e.ExprOps = pe;
            e.ExprOpCodes = pc;
            e.RightOpConst = monadic(Gen::GENRORO, idiom_request(e)).RightOpConst;
            targ = -1;
            Naming.RightOpTypes = TypeInt;
            return WalkStep::HandOver;
        }
    }
    if (real_program_var(targ)) {
        const int real = targ;
        monadic(Gen::GENRHO, request_in_hand(Naming).into(IntBufferVar));
        targ = real;
        e.RightOpRef = {-1, static_cast<double>(IntBufferVar), TypeInt};
        ListStore(Naming, {targ}, IntBufferRef);
    } else {
        monadic(Gen::GENRHO);
    }
    return WalkStep::EndOfOperation;
}

}  // namespace kav
