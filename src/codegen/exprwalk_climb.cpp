// The node loop of an expression list: classification of a node reached
// from below, the known value, the constant climb and the parent step.
#include "codegen/exprlist.h"
#include "codegen/exprwalk.h"
#include "tables/store.h"

namespace kav {

namespace {

// The left operand of a node whose known value replaces it: its value is
// dropped, but the assignments and run-time checks inside it still run.
void search_dropped_left(int left)
{
    if (left == -1 || !is_apply(left))
        return;
    const storetmp kept(storetmp::SearchFields);
    SEARCHAS({left});
    kept.restore();
}

}  // namespace

// A variable leaf: its variable is the value; nothing is emitted.
WalkStep ListWalk::variable_leaf(int n)
{
    e.LeftOpVar = NodeLink[n];
    e.ListResult = {-1, static_cast<double>(e.LeftOpVar), -1, -1, -1, -1, -1};
    return WalkStep::Finished;
}

WalkStep ListWalk::classify()
{
    const int n = current_node();
    if (!is_apply(n)) {
        Naming.LeftOpTypes = NodeType[n];
        e.LeftOpConst = NodeValue[n];
        if (e.LeftOpConst < 0)
            return variable_leaf(n);
        // A character leaf is the constant its value names, whatever the row;
        // a numeric leaf whose value is the elided index's is a variable.
        if (NodeType[n] != TypeChar && e.LeftOpConst == ElidedIndexConst) {
            e.LeftOpConst = -1;
            return variable_leaf(n);
        }
        return WalkStep::Climb;
    }
    // An assignment is never taken as a known value: the constant flow
    // gives it the row of the value it assigns, and taking that would drop
    // the store.
    e.LeftOpConst = primitive_assignment(NodeLink[n]) ? -1 : known_operation_value(n);
    return e.LeftOpConst < 0 ? WalkStep::Operation : WalkStep::KnownValue;
}

WalkStep ListWalk::known_value()
{
    const int n = current_node();
    // The empty vector is of every type: an application the shapes made
    // empty keeps its node's, as an empty variable's leaf does, so that
    // its parent's generator and the parent's result agree on it.
    const bool typed_by_node = NodeType[n] == TypeChar || e.LeftOpConst == EmptyConst;
    Naming.LeftOpTypes = typed_by_node ? NodeType[n] : ConstType[e.LeftOpConst];
    // The node was reached from its right operand, so its own left operand
    // is dropped here, as the climb drops those of the known parents.
    search_dropped_left(OpLeft[NodeLink[n]]);
    return WalkStep::Climb;
}

// Climbs from the constant in LeftOpConst through the parents whose value
// is known, storing it into the variables they assign.
WalkStep ListWalk::climb()
{
    for (;;) {
        const int n = current_node();
        const int parent = LineRoot[n];
        if (n == L || parent < 0) {
            e.ListResult = {static_cast<double>(e.LeftOpConst), -1, static_cast<double>(NodeType[n]), -1, -1, -1, -1};
            return WalkStep::ListBuilt;
        }
        e.ParentNodes = {parent};
        const int k = known_operation_value(parent);
        if (k < 0)
            return IndexedTargetFlag != 0 ? WalkStep::IndexedAssignment : WalkStep::Finished;
        LeftOperandDone = 0;
        e.ExprOps = NodeLink[parent];
        Naming.ExprLeftNodes = {OpLeft[e.ExprOps]};
        const int left = left_node();
        if (!primitive_assignment(e.ExprOps)) {
            e.IndexNode = n;
            set_current_node(parent);
            Naming.LeftOpTypes = NodeType[parent];
            e.LeftOpConst = k;
            if (left != e.IndexNode)
                search_dropped_left(left);
            continue;
        }
        IndexedTargetFlag = is_apply(left);
        if (IndexedTargetFlag != 0) {
            e.RightOpConst = e.LeftOpConst;
            Naming.RightOpTypes = Naming.LeftOpTypes;
            return WalkStep::IndexedAssignment;
        }
        set_current_node(parent);
        e.LeftOpVar = NodeLink[left];
        // A variable that holds one constant everywhere is replaced by it
        // wherever it is used: it needs no store.
        if (VarValue[e.LeftOpVar] < 0)
            ListStore(Naming, {e.LeftOpVar}, operand_reference(e.LeftOpConst, -1, Naming.LeftOpTypes));
    }
}

// The parent step: the finished node's value becomes an operand of its
// parent, the right one unless the node was the left operand.
WalkStep ListWalk::finished()
{
    const int n = current_node();
    // A leaf that is the list's own root is the whole list.
    if (n == L || LineRoot[n] < 0)
        return WalkStep::ListBuilt;
    set_current_node(LineRoot[n]);
    e.ExprOps = NodeLink[current_node()];
    if (LeftOperandDone == 0) {
        e.RightOpVar = e.LeftOpVar;
        e.RightOpConst = e.LeftOpConst;
        Naming.RightOpTypes = Naming.LeftOpTypes;
        e.ThirdOpVar = e.LeftOpVar;
        e.ThirdOpConst = e.LeftOpConst;
        e.LeftOpVar = -1;
        return WalkStep::Classify;
    }
    LeftOperandDone = 0;
    return IndexListNode != 0 ? WalkStep::IndexPart : WalkStep::OperandPrep;
}

}  // namespace kav
