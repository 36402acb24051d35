// The end of an operation, the hand-over to the parent and the end of
// the list.
#include "codegen/exprlist.h"
#include "codegen/exprwalk.h"
#include "codegen/fusion.h"
#include "codegen/genstate.h"
#include "codegen/naming.h"
#include "tables/store.h"

namespace kav {

namespace {

// The value reference v followed by the state of its scratch buffer.
std::vector<double> with_buffer_state(std::vector<double> v)
{
    const std::array<double, 4> b = ADDBVL(v);
    v.insert(v.end(), b.begin(), b.end());
    return v;
}

}  // namespace

WalkStep ListWalk::end_of_operation()
{
    e.RightIsTarget = 0;
    e.LeftIsTarget = 0;
    e.LeftFromList = 0;
    e.FirstOpPending = 0;
    Naming.CopiedOperands = {};
    Naming.LastReservation = {};
    Naming.LeftPending = 0;
    Naming.StreamBreak = 0;
    PURGE();
    if (IsAssignNode == 0) {
        e.RightOpConst = -1;
        e.ThirdOpConst = -1;
    }
    return WalkStep::AfterStore;
}

WalkStep ListWalk::after_store()
{
    if (QuadTargetReplaced != 0) {
        const std::vector<double> v = operand_reference(e.RightOpConst, targ, NodeType[current_node()]);
        ListOutput({v[0], v[1], v[2]});
        e.ListResult = with_buffer_state(v);
    }
    // CHANGETARG had the value computed into a temporary: the variable it
    // replaced takes it now.
    if (u.SmallResultInDescriptor != 0 || e.TargetTypeClash != 0) {
        const std::vector<double> r = operand_reference(-1, targ, NodeType[current_node()]);
        targ = ReplacedTARG;
        ListStore(Naming, {targ}, r);
        u.SmallResultInDescriptor = 0;
        e.TargetTypeClash = 0;
    }
    if (current_node() == L)
        return WalkStep::EndOfList;
    // The value went straight into the outer variable: the inner one gets
    // the same value, and its assignment is done.
    if (u.TargetSwitched != 0) {
        ListStore(Naming, {SavedTARG}, operand_reference(-1, targ, VarType[targ]));
        u.TargetSwitched = 0;
        set_current_node(TargetParentNode);
    }
    Naming.RightOpTypes = NodeType[current_node()];
    const int parent = LineRoot[current_node()];
    if (parent < 0)
        return WalkStep::EndOfList;
    set_current_node(parent);
    if (IndexedTargetFlag != 0) {
        IndexedTargetFlag = 0;
        QuadTargetReplaced = 0;
        return WalkStep::Operation;
    }
    // The value is the parent's right operand in its target.  An
    // assignment's value goes on in the description of the value it
    // assigned, unless the parent has a left operand expression, which is
    // compiled later and could change that value.
    bool takes_target = true;
    if (IsAssignNode != 0) {
        const int pe = NodeLink[parent];
        const int q = OpLeft[pe];
        takes_target = !(primitive_assignment(pe) || q == -1 || NodeKind[q] != NodeKindCode::Apply);
    }
    if (takes_target) {
        e.RightOpVar = targ;
        e.ThirdOpVar = targ;
    }
    Naming.RightOpTypes = held_value_type(e.RightOpConst, e.RightOpVar, Naming.RightOpTypes);
    QuadTargetReplaced = 0;
    if (ParentStoreNeeded == 0) {
        // The value is already in the parent assignment's variable.
        ParentStoreNeeded = 1;
        return WalkStep::HandOver;
    }
    return WalkStep::Operation;
}

// The value is ready without code: the parent takes it.  A target chosen
// as the parent assignment's variable does not hold it, so that
// assignment stores it.
WalkStep ListWalk::hand_over()
{
    ParentStoreNeeded = 1;
    const int n = current_node();
    if (n == L || LineRoot[n] < 0)
        return WalkStep::EndOfList;
    set_current_node(LineRoot[n]);
    return WalkStep::Operation;
}

// The value's description, then the hand-over of a fused value still
// pending.
WalkStep ListWalk::end_of_list()
{
    const std::vector<int> q = QCOMB();
    const int d = targ != 0 ? targ : e.RightOpVar;
    const int type = held_value_type(e.RightOpConst, d, NodeType[current_node()]);
    std::vector<double> r = with_buffer_state(operand_reference(e.RightOpConst, d, type));
    r.insert(r.end(), q.begin(), q.end());
    e.ListResult = r;
    return WalkStep::ListBuilt;
}

// A list that computes a ';' index list for its caller packs the parts.
WalkStep ListWalk::list_built()
{
    if (!IndexListStack.empty() && IndexListStack.front() == 1) {
        std::vector<int>& packed = Segment.PackedIndexList;
        packed = {static_cast<int>(e.IndexPart1.size())};
        for (double c : e.IndexPart2)
            packed.push_back(real_to_int(c));
        for (double v : e.IndexPart1)
            packed.push_back(real_to_int(v));
    }
    return WalkStep::Done;
}

}  // namespace kav
