// Operation analysis and target selection: where the result of the
// operation in hand goes.
#include "analysis/typeshape/shapes.h"
#include "codegen/exprlist.h"
#include "codegen/exprwalk.h"
#include "codegen/genstate.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// Operation entry e assigns a plain variable (not an indexed form).
bool assigns_variable(int e)
{
    return e >= 0 && primitive_assignment(e) && NodeKind[OpLeft[e]] != NodeKindCode::Apply;
}
int assigned_variable(int e) { return NodeLink[OpLeft[e]]; }

// The target of a result that has no variable of its parent: its OpMark
// variable, none yet (0) for a one-element result, else the scratch
// buffer of its type.
int own_target(int n, int e)
{
    if (OpMark[e] >= 1)
        return OpMark[e];
    const int s = NodeShape[n];
    return s == ScalarShape || s == OneElementShape || s == UnitMatrixShape ? 0 : FirstScratchVar + NodeType[n];
}

}  // namespace

WalkStep ListWalk::analyse_operation()
{
    const int n = current_node();
    e.ExprOps = NodeLink[n];
    e.ExprOpCodes = OpCode[e.ExprOps];
    IsAssignNode = primitive_assignment(e.ExprOps);
    IndexListNode = OpClass[e.ExprOps] == OpClassCode::Primitive && e.ExprOpCodes == Prim::IndexSep;
    if (IsAssignNode != 0) {
        Naming.ExprLeftNodes = {OpLeft[e.ExprOps]};
        return WalkStep::DyadicEntry;
    }
    e.LeftOpConst = known_operation_value(n);
    if (e.LeftOpConst >= 0)
        return WalkStep::KnownValue;
    if (IndexListNode != 0)
        return WalkStep::IndexList;
    select_target();
    return WalkStep::MonadicSetup;
}

void ListWalk::select_target()
{
    const int n = current_node();
    const int parent = LineRoot[n];
    const int pe = parent >= 0 ? NodeLink[parent] : -1;
    TargetParentNode = parent;
    // A node of StreamStartNodes is one computing operation whose result
    // is assigned: it computes into the assigned variable.
    // A value assigned to a variable known everywhere is computed in a
    // place of its own, and the assignment stores nothing.
    if (contains(Segment.StreamStartNodes, n) && assigns_variable(pe) && !known_everywhere(assigned_variable(pe))) {
        ParentStoreNeeded = 0;
        targ = assigned_variable(pe);
        // Y<-Z<-expr where Z's type code is above Y's: the value goes
        // straight into Y, and Z is stored from it afterwards.
        const int grand = parent != L ? LineRoot[parent] : -1;
        if (VarType[targ] != NodeType[n] && grand >= 0 && assigns_variable(NodeLink[grand])) {
            const int outer = assigned_variable(NodeLink[grand]);
            if (targ >= FirstScratchVar && VarType[targ] > VarType[outer]) {
                u.TargetSwitched = 1;
                SavedTARG = targ;
                targ = outer;
            }
        }
    } else if (n != L && assigns_variable(pe) && !known_everywhere(assigned_variable(pe))) {
        targ = assigned_variable(pe);
        // No operation here is an assignment, a call of the main function
        // (code 0) neither: the call's own store marks it after the call.
        IsAssignNode = 0;
        e.PlannedTARG = {targ};
        ParentStoreNeeded = 0;
    } else {
        targ = own_target(n, e.ExprOps);
    }
    apply_quad_rule();
}

// Rule Q: a computation never writes into the quad output variables; it
// computes into a replacement, and the end of the operation prints it.
void ListWalk::apply_quad_rule()
{
    if (!is_quad_output(targ))
        return;
    const int n = current_node();
    const int parent = LineRoot[n];
    const int pe = parent >= 0 ? NodeLink[parent] : -1;
    const int s = NodeShape[n];
    if (OpMark[e.ExprOps] > 0)
        targ = OpMark[e.ExprOps];
    else if (pe >= 0 && OpMark[pe] > 0)
        targ = OpMark[pe];
    else if (s == ScalarShape || s == OneElementShape)
        targ = 0;
    else
        targ = FirstScratchVar + NodeType[n];
    e.PlannedTARG = {targ};
    QuadTargetReplaced = 1;
}

}  // namespace kav
