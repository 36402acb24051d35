// The set-up of an operation whose target is chosen: monadic and dyadic
// entry, the index-list step, the operand descriptions, and the stores
// and output that end an assignment.
#include <algorithm>
#include <cstdio>
#include <string>

#include "analysis/typeshape/shapes.h"
#include "codegen/collisions.h"
#include "codegen/driver.h"
#include "codegen/emit.h"
#include "codegen/exprlist.h"
#include "codegen/exprwalk.h"
#include "codegen/generators.h"
#include "codegen/genstate.h"
#include "codegen/services/conform.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// "Warning: <name> can't be changed by left side in line <n>", then an
// empty line.
void warn_unprotected(int v)
{
    print_line80("Warning: " + std::string(VarCName[v].data(), VarCName[v].size()) +
                 " can't be changed by left side in line " + std::to_string(GenLine));
    std::fputc('\n', stdout);
}

// A value whose node holds one element is one element, also in a
// variable of open count that an assignment inside the line has just
// given it (X4<->X3<-_./.3 1#X3): the generators take their roads of one
// element, and the naming reads it at its first element.
void count_one_element(OperandInfo& info, int node)
{
    if (info.Count < 0 && node >= 0 && one_element_shape(NodeShape[node]))
        info.Count = 1;
}

}  // namespace

OperandRef ListWalk::right_operand_ref() const
{
    return {static_cast<double>(e.RightOpConst), static_cast<double>(e.RightOpVar),
            static_cast<double>(Naming.RightOpTypes)};
}

void ListWalk::describe_right_operand()
{
    e.RightOpRef = right_operand_ref();
    Naming.RightOpInfo = CONVERT(e.RightOpRef);
    count_one_element(Naming.RightOpInfo, OpRight[NodeLink[current_node()]]);
}

WalkStep ListWalk::monadic_setup()
{
    const int n = current_node();
    e.ExprOps = NodeLink[n];
    Naming.ExprLeftNodes = {OpLeft[e.ExprOps]};
    if (left_node() != -1)
        return WalkStep::DyadicEntry;
    u.KeepTemps = 1;
    Naming.LeftOpTypes = -1;
    // A call goes before the empty-result shortcut, so that no call and
    // none of its effects is dropped.
    if (OpClass[e.ExprOps] == OpClassCode::Defined)
        return WalkStep::DefinedCall;
    if (NodeShape[n] == EmptyVectorShape)
        return WalkStep::EmptyResult;
    describe_right_operand();
    // The scalar functions read a boolean held wider as the integers or
    // reals it lies in; not packs it itself.
    if (std::ranges::find(MonadicScalarFns, OpCode[e.ExprOps]) == MonadicScalarFns.end())
        pack_wider_booleans(n, false, false);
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
// result is boolean by nature.  A variable whose type the analysis lowered
// to boolean after one of its assignments had been typed (or raised from
// boolean) receives values that are packed on one side only: a generator
// writes its result's own layout, so such a result always goes through
// the temporary, whose store packs or unpacks it.
void ListWalk::check_target(bool dyadic)
{
    const int n = current_node();
    if (targ < 0 || targ >= static_cast<int>(VarType.size()))
        return;
    const int s = NodeShape[n];
    u.SmallResultInDescriptor =
        (s == ScalarShape || s == OneElementShape || s == UnitMatrixShape) && VSTOFMT[targ] > StoreFixedArray;
    if (u.SmallResultInDescriptor != 0) {
        CHANGETARG(Naming);
        return;
    }
    const int t = NodeType[n];
    const bool packing_differs = (t == TypeBool) != (VarType[targ] == TypeBool);
    e.TargetTypeClash = t != VarType[targ] && (t != TypeInt || packing_differs) && targ >= FirstProgramVar;
    if (e.TargetTypeClash == 0)
        return;
    const int c = e.ExprOpCodes;
    if (dyadic && !packing_differs && !(c == Prim::Member || in_range(c, Prim::Less, Prim::Equal))) {
        e.TargetTypeClash = VarType[targ] != Naming.RightOpTypes;
        if (e.TargetTypeClash == 0)
            return;
    }
    CHANGETARG(Naming);
}

WalkStep ListWalk::dyadic_entry()
{
    const int left = left_node();
    LeftOperandDone = !is_apply(left);
    if (LeftOperandDone == 0) {
        protect_right_operand();
        return WalkStep::LeftOperand;
    }
    e.PlannedTARG = {NodeLink[left]};
    if (IsAssignNode != 0 && is_quad_output(NodeLink[left]))
        return WalkStep::QuadOutput;
    // The leaf is taken as the left operand by the node loop, which then
    // comes back to this operation.
    LeftIsIndexing = e.ExprOpCodes == Prim::Index;
    set_current_node(left);
    return WalkStep::Classify;
}

// The left operand is an expression compiled after the right operand.  A
// right operand node the analysis listed (PostNodeList) is one whose
// variable the left expression assigns: its value is copied into the
// variable's saved copy first and the operation reads the copy.  A
// variable of another function, in a function that assigns only its own
// header variables, is not copied; the warning says so.
void ListWalk::protect_right_operand()
{
    const int r = OpRight[e.ExprOps];
    if (r < 0 || NodeKind[r] == NodeKindCode::NumConst || NodeKind[r] == NodeKindCode::StrConst)
        return;
    if ((is_apply(r) && !primitive_assignment(NodeLink[r])) || NodeValue[r] != -1)
        return;
    const int v = e.RightOpVar;
    if (v < 0 || !contains(PostNodeList, r))
        return;
    if (VarDefFn[v] != Segment.GenFunction && FnConsFlowFlag[Segment.GenFunction]) {
        warn_unprotected(v);
        return;
    }
    for (size_t k = 0; k < CopyNeededVars.size() && k < SaveCopyVars.size(); ++k) {
        if (CopyNeededVars[k] != v)
            continue;
        const int copy = SaveCopyVars[k];
        ListStore(Naming, {copy}, as_vector(right_operand_ref()));
        e.RightOpVar = copy;
        return;
    }
}

// A ';' node: the position just compiled is recorded, and the next one to
// the left is taken.
WalkStep ListWalk::index_list()
{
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
    describe_right_operand();
    if (OpClass[e.ExprOps] == OpClassCode::Defined)
        return WalkStep::DefinedCall;
    if (e.ExprOpCodes == Prim::Assign) {
        Naming.ExprLeftNodes = {OpLeft[e.ExprOps]};
        e.PlannedTARG = {NodeLink[left_node()]};
        targ = e.PlannedTARG.front();
        return is_quad_output(targ) ? WalkStep::QuadOutput : WalkStep::StoreRightOperand;
    }
    u.KeepTemps = 0;
    e.LeftOpRef = {e.LeftOpConst, e.LeftOpVar, Naming.LeftOpTypes};
    Naming.LeftOpInfo = CONVERT({static_cast<double>(e.LeftOpRef[0]), static_cast<double>(e.LeftOpRef[1]),
                                 static_cast<double>(e.LeftOpRef[2])});
    count_one_element(Naming.LeftOpInfo, left_node());
    if (NodeShape[n] == EmptyVectorShape) {
        if (in_family(e.ExprOpCodes, PrimFamily::DyadicScalar))
            CKEMPTY(Naming);
        return WalkStep::EmptyResult;
    }
    // The dyadic scalar functions choose for themselves: the logical ones
    // pack such an operand, the others read it as it lies.
    if (std::ranges::find(DyadicScalarFns, e.ExprOpCodes) == DyadicScalarFns.end())
        pack_wider_booleans(n, true, is_outer_product(e.ExprOpCodes));
    check_target(true);
    return WalkStep::DyadicDispatch;
}

WalkStep ListWalk::store_right_operand()
{
    if (targ < 0 || targ > LSTVX)
        StopLine();
    // A variable known everywhere has no C variable: the assignment's
    // value goes on as the variable's constant, the right operand's code
    // having run.
    if (known_everywhere(targ)) {
        e.RightOpConst = VarValue[targ];
        e.ThirdOpConst = VarValue[targ];
        return WalkStep::EndOfOperation;
    }
    // Inside a fused stream a value that the loop computes is stored in
    // the loop; any other (a leaf, or a value computed before the loop) is
    // stored here, before it.
    if (FuseScalars != 0 && contains(Stream.StoredStreamNodes, OpRight[e.ExprOps]))
        ListStore(Naming, {targ}, as_vector(right_operand_ref()));
    else
        store_before_loop(Naming, {targ}, as_vector(right_operand_ref()));
    return WalkStep::EndOfOperation;
}

// The element loop of a scalar function, or its place in the pending
// fused stream.  A dyadic result built in a scratch buffer goes on to its
// target.
WalkStep ListWalk::scalar_function()
{
    generate(Gen::PFSCALAR, request_in_hand(Naming), Naming, u.KeepTemps != 0 ? -1 : e.ExprOpCodes);
    if (u.KeepTemps != 0 || u.TargetKept != 0)
        return WalkStep::EndOfOperation;
    return WalkStep::BufferStore;
}

// The value was built in the scratch buffer TARG; the target set aside
// takes it.
WalkStep ListWalk::buffer_store()
{
    e.RightOpRef = {-1, static_cast<double>(targ), static_cast<double>(targ - FirstScratchVar)};
    targ = SavedTARG;
    return WalkStep::StoreRightOpRef;
}

// A[I], or the first element as the index origin's element: the indexing
// generator writes the value.  An integer value aimed at a real program
// variable is built as integers and converted by the store.
WalkStep ListWalk::indexed_value()
{
    const int n = current_node();
    const int seam = e.ExprOpCodes == Prim::MonadicTake ? -1 : code(Prim::Index);
    // The indexing generator works in the record; the target and the two
    // operand descriptors are the walk's again afterwards.
    // The ';' list's parts were gathered from the last axis back; the
    // generator takes them in axis order.
    std::reverse(e.IndexPart1.begin(), e.IndexPart1.end());
    std::reverse(e.IndexPart2.begin(), e.IndexPart2.end());
    const auto index_into = [&](int t) {
        const int kept_targ = targ;
        const OperandInfo right = Naming.RightOpInfo, left = Naming.LeftOpInfo;
        const GenResult got = generate(Gen::GENINDEXV, request_in_hand(Naming).into(t), Naming, seam);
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
    e.RightOpRef = {-1, static_cast<double>(held), TypeInt};
    ListStore(Naming, {targ}, {-1, static_cast<double>(held), TypeInt});
    return WalkStep::EndOfOperation;
}

WalkStep ListWalk::store_right_op_ref()
{
    ListStore(Naming, {targ}, as_vector(e.RightOpRef));
    return WalkStep::EndOfOperation;
}

// An assignment to the quad prints the value.
WalkStep ListWalk::quad_output()
{
    targ = e.RightOpVar;
    ListOutput(right_operand_ref());
    return WalkStep::EndOfOperation;
}

// The result is the empty vector: no code, the empty-vector constant is
// the value.  When the target is the parent assignment's variable, whose
// store is passed over, the constant is stored into it here.
WalkStep ListWalk::empty_result()
{
    e.RightOpConst = EmptyConst;
    if (ParentStoreNeeded == 0 && QuadTargetReplaced == 0 && !known_everywhere(targ))
        ListStore(Naming, {targ}, operand_reference(EmptyConst, -1, NodeType[current_node()]));
    return WalkStep::AfterStore;
}

}  // namespace kav
