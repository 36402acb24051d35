// The set-up of an operation whose target is chosen: monadic and dyadic
// entry, the index-list step, the operand descriptions, and the stores
// and output that end an assignment.
#include <cstdio>
#include <string>

#include "analysis/typeshape/shapes.h"
#include "codegen/collisions.h"
#include "codegen/driver.h"
#include "codegen/emit.h"
#include "codegen/exprlist.h"
#include "codegen/exprwalk.h"
#include "codegen/generators.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

OperandRef right_operand_ref()
{
    const ExprListSaved& e = Expr.Saved;
    return {static_cast<double>(e.RightOpConst), static_cast<double>(e.RightOpVar),
            static_cast<double>(Naming.RightOpTypes)};
}

std::vector<double> as_vector(const OperandRef& r) { return {r.ConstNumber, r.VarNumber, r.ElemType}; }

void describe_right_operand()
{
    Expr.Saved.RightOpRef = right_operand_ref();
    Naming.RightOpInfo = CONVERT(Expr.Saved.RightOpRef);
}

// "Warning: <name> can't be changed by left side in line <n>", then an
// empty line.
void warn_unprotected(int v)
{
    print_line80("Warning: " + std::string(VarCName[v].data(), VarCName[v].size()) +
                 " can't be changed by left side in line " + std::to_string(GenLine));
    std::fputc('\n', stdout);
}

}  // namespace

WalkStep ListWalk::monadic_setup()
{
    const int n = current_node();
    ExprListSaved& e = Expr.Saved;
    e.ExprOps = NodeLink[n];
    Naming.ExprLeftNodes = {OpLeft[e.ExprOps]};
    if (left_node() != -1)
        return WalkStep::DyadicEntry;
    Expr.Unsaved.KeepTemps = 1;
    Naming.LeftOpTypes = -1;
    // A call goes before the empty-result shortcut, so that no call and
    // none of its effects is dropped.
    if (OpClass[e.ExprOps] == OpClassCode::Defined)
        return WalkStep::DefinedCall;
    if (NodeShape[n] == EmptyVectorShape)
        return WalkStep::EmptyResult;
    describe_right_operand();
    check_target(false);
    e.ExprOpCodes = OpCode[e.ExprOps];
    if (e.ExprOpCodes == Prim::Shape)
        return WalkStep::ShapeFamily;
    if (e.ExprOpCodes == Prim::Transpose)
        return WalkStep::Transpose;
    return WalkStep::MonadicDispatch;
}

// A one-element result aimed at a descriptor, or a result of another type
// than the program variable it is aimed at, is computed into a temporary
// (CHANGETARG); the end of the operation stores it.  A dyadic operation
// whose right operand has the target's type keeps the target unless its
// result is boolean by nature.
void ListWalk::check_target(bool dyadic)
{
    const int n = current_node();
    const int targ = Naming.TARG;
    ExprListSaved& e = Expr.Saved;
    ExprListUnsaved& u = Expr.Unsaved;
    if (targ < 0 || targ >= static_cast<int>(VarType.size()))
        return;
    const int s = NodeShape[n];
    u.SmallResultInDescriptor =
        (s == ScalarShape || s == OneElementShape || s == UnitMatrixShape) && VSTOFMT[targ] > StoreFixedArray;
    if (u.SmallResultInDescriptor != 0) {
        CHANGETARG();
        return;
    }
    const int t = NodeType[n];
    e.TargetTypeClash = t != VarType[targ] && t != TypeInt && targ >= FirstProgramVar;
    if (e.TargetTypeClash == 0)
        return;
    const int c = e.ExprOpCodes;
    if (dyadic && !(c == Prim::Member || in_range(c, Prim::Less, Prim::Equal))) {
        e.TargetTypeClash = VarType[targ] != Naming.RightOpTypes;
        if (e.TargetTypeClash == 0)
            return;
    }
    CHANGETARG();
}

WalkStep ListWalk::dyadic_entry()
{
    const int left = left_node();
    LeftOperandDone = !is_apply(left);
    if (LeftOperandDone == 0) {
        protect_right_operand();
        return WalkStep::LeftOperand;
    }
    Expr.Saved.PlannedTARG = {NodeLink[left]};
    if (IsAssignNode != 0 && is_quad_output(NodeLink[left]))
        return WalkStep::QuadOutput;
    // The leaf is taken as the left operand by the node loop, which then
    // comes back to this operation.
    LeftIsIndexing = Expr.Saved.ExprOpCodes == Prim::Index;
    set_current_node(left);
    return WalkStep::Classify;
}

// The left operand is an expression compiled after the right operand: a
// right operand that an assignment inside it could change is copied
// first, or, when it is a use the analysis marked, a warning is given.
void ListWalk::protect_right_operand()
{
    ExprListSaved& e = Expr.Saved;
    const int r = OpRight[e.ExprOps];
    if (r < 0 || NodeKind[r] == NodeKindCode::NumConst || NodeKind[r] == NodeKindCode::StrConst)
        return;
    if ((is_apply(r) && !primitive_assignment(NodeLink[r])) || NodeValue[r] != -1)
        return;
    const int v = e.RightOpVar;
    if (v < 0)
        return;
    if (contains(PostNodeList, r)) {
        if (VarDefFn[v] != GenFunction && FnConsFlowFlag[GenFunction])
            warn_unprotected(v);
        return;
    }
    for (size_t k = 0; k < CopyNeededVars.size() && k < SaveCopyVars.size(); ++k) {
        if (CopyNeededVars[k] != v)
            continue;
        const int copy = SaveCopyVars[k];
        ListStore({copy}, as_vector(right_operand_ref()));
        e.RightOpVar = copy;
        return;
    }
}

// A ';' node: the position just compiled is recorded, and the next one to
// the left is taken.
WalkStep ListWalk::index_list()
{
    ExprListSaved& e = Expr.Saved;
    e.IndexPart2.push_back(e.ThirdOpConst);
    e.IndexPart1.push_back(e.ThirdOpVar);
    e.RightOpConst = -1;
    Naming.ExprLeftNodes = {OpLeft[e.ExprOps]};
    set_current_node(left_node());
    LeftOperandDone = !is_apply(current_node());
    return LeftOperandDone != 0 ? WalkStep::Classify : WalkStep::LeftOperand;
}

// Both operands are in hand.
WalkStep ListWalk::operand_prep()
{
    const int n = current_node();
    ExprListSaved& e = Expr.Saved;
    describe_right_operand();
    if (OpClass[e.ExprOps] == OpClassCode::Defined)
        return WalkStep::DefinedCall;
    if (e.ExprOpCodes == Prim::Assign) {
        Naming.ExprLeftNodes = {OpLeft[e.ExprOps]};
        e.PlannedTARG = {NodeLink[left_node()]};
        Naming.TARG = e.PlannedTARG.front();
        return is_quad_output(Naming.TARG) ? WalkStep::QuadOutput : WalkStep::StoreRightOperand;
    }
    Expr.Unsaved.KeepTemps = 0;
    e.LeftOpRef = {e.LeftOpConst, e.LeftOpVar, Naming.LeftOpTypes};
    Naming.LeftOpInfo = CONVERT({static_cast<double>(e.LeftOpRef[0]), static_cast<double>(e.LeftOpRef[1]),
                                 static_cast<double>(e.LeftOpRef[2])});
    if (NodeShape[n] == EmptyVectorShape)
        return WalkStep::EmptyResult;
    check_target(true);
    return WalkStep::DyadicDispatch;
}

WalkStep ListWalk::store_right_operand()
{
    if (Naming.TARG < 0 || Naming.TARG > LSTVX)
        StopLine();
    ListStore({Naming.TARG}, as_vector(right_operand_ref()));
    return WalkStep::EndOfOperation;
}

// The element loop of a scalar function, or its place in the pending
// fused stream.  A dyadic result built in a scratch buffer goes on to its
// target.
WalkStep ListWalk::scalar_function()
{
    generate(Gen::PFSCALAR, request_in_hand(), Expr.Unsaved.KeepTemps != 0 ? -1 : Expr.Saved.ExprOpCodes);
    if (Expr.Unsaved.KeepTemps != 0 || Expr.Unsaved.TargetKept != 0)
        return WalkStep::EndOfOperation;
    return WalkStep::BufferStore;
}

// The value was built in the scratch buffer TARG; the target set aside
// takes it.
WalkStep ListWalk::buffer_store()
{
    const int t = Naming.TARG;
    Expr.Saved.RightOpRef = {-1, static_cast<double>(t), static_cast<double>(t - FirstScratchVar)};
    Naming.TARG = SavedTARG;
    return WalkStep::StoreRightOpRef;
}

// A[I], or the first element as the index origin's element: the indexing
// generator writes the value.  An integer value aimed at a real program
// variable is built as integers and converted by the store.
WalkStep ListWalk::indexed_value()
{
    const int n = current_node();
    int& targ = Naming.TARG;
    const int seam = Expr.Saved.ExprOpCodes == Prim::MonadicTake ? -1 : code(Prim::Index);
    // The indexing generator works in the record; the target and the two
    // operand descriptors are the walk's again afterwards.
    const auto index_into = [&](int t) {
        const int kept_targ = targ;
        const OperandInfo right = Naming.RightOpInfo, left = Naming.LeftOpInfo;
        const GenResult got = generate(Gen::GENINDEXV, request_in_hand().into(t), seam);
        targ = kept_targ;
        Naming.RightOpInfo = right;
        Naming.LeftOpInfo = left;
        return got.TARG.value_or(t);
    };
    const bool int_into_real = NodeType[n] == TypeInt && targ >= FirstProgramVar && VarType[targ] == TypeReal;
    if (!int_into_real) {
        targ = index_into(targ);
        return WalkStep::EndOfOperation;
    }
    // A descriptor or fixed-size array goes through the integer buffer; a
    // real scalar through a typed temporary of the integer value.
    const int via = VSTOFMT[targ] != StoreScalar ? FirstScratchVar + TypeInt : 0;
    const int held = index_into(via);
    Naming.RightOpTypes = TypeInt;
    Expr.Saved.RightOpRef = {-1, static_cast<double>(held), TypeInt};
    ListStore({targ}, {-1, static_cast<double>(held), TypeInt});
    return WalkStep::EndOfOperation;
}

WalkStep ListWalk::store_right_op_ref()
{
    ListStore({Naming.TARG}, as_vector(Expr.Saved.RightOpRef));
    return WalkStep::EndOfOperation;
}

// An assignment to the quad prints the value.
WalkStep ListWalk::quad_output()
{
    Naming.TARG = Expr.Saved.RightOpVar;
    ListOutput(right_operand_ref());
    return WalkStep::EndOfOperation;
}

// The result is the empty vector: no code, the empty-vector constant is
// the value.  When the target is the parent assignment's variable, whose
// store is passed over, the constant is stored into it here.
WalkStep ListWalk::empty_result()
{
    Expr.Saved.RightOpConst = EmptyConst;
    if (ParentStoreNeeded == 0 && QuadTargetReplaced == 0)
        ListStore({Naming.TARG}, operand_reference(EmptyConst, -1, NodeType[current_node()]));
    return WalkStep::AfterStore;
}

}  // namespace kav
