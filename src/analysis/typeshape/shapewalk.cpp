// SHAPEWALK: the shape re-walk.  From each changed node it climbs the
// parents, recomputing each application's shape with the re-walk's rules
// (primrules.h), the assignments' values and variables, and the shapes of
// defined-function calls, until a shape comes out as it was.
#include <memory>
#include <vector>

#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/callprep.h"
#include "analysis/typeshape/joins.h"
#include "analysis/typeshape/primrules.h"
#include "analysis/typeshape/propagate.h"
#include "analysis/typeshape/rewalks.h"
#include "analysis/typeshape/shapes.h"
#include "base/activation.h"
#include "base/command.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// The climbs of one activation; `exempt` are the variables for which it
// starts no shape change.
class ShapeRewalk {
public:
    explicit ShapeRewalk(const std::vector<int>& exempt) : exempt_(exempt) {}

    // Climbs from changed node X until its climb ends.
    Climb climb_from(int X);

private:
    Climb recompute(int P, bool from_left);
    Climb assignment(int P);
    Climb call(int P, bool from_right);
    void propagate_call(int f, bool dyadic);

    const std::vector<int>& exempt_;
};

bool is_assignment(int e) { return OpClass[e] == OpClassCode::Primitive && OpCode[e] == Prim::Assign; }

// The parent that a climb from N reaches, -1 when it ends there: at a
// statement's root, at the node of the shape change in progress, or at a
// node without an operation entry.
int parent_to_recompute(int N)
{
    const int P = LineRoot[N];
    if (P < 0 || P == ShapeChangeNode || NodeLink[P] < 0)
        return -1;
    return P;
}

Climb ShapeRewalk::climb_from(int X)
{
    int P = parent_to_recompute(X);
    if (P < 0)
        return Climb::Ends;
    const int e = NodeLink[P];
    bool from_left = X != OpRight[e];
    if (from_left && is_assignment(e))
        return Climb::Ends;  // the target of an assignment
    for (;;) {
        WalkCurrentNode = P;
        const Climb climb = recompute(P, from_left);
        if (climb != Climb::GoesOn)
            return climb;
        const int finished = P;
        P = parent_to_recompute(finished);
        if (P < 0)
            return Climb::Ends;
        from_left = OpRight[NodeLink[P]] != finished;
    }
}

Climb ShapeRewalk::recompute(int P, bool from_left)
{
    const int e = NodeLink[P];
    if (OpClass[e] == OpClassCode::Defined)
        return call(P, !from_left);
    if (OpClass[e] != OpClassCode::Primitive)
        return Climb::Ends;
    if (OpCode[e] == Prim::Assign)
        return assignment(P);
    return rewalk_primitive(P, from_left);
}

// The assignment P carries its value's shape, and its variable takes it
// where the rank allows.
Climb ShapeRewalk::assignment(int P)
{
    const int e = NodeLink[P];
    const int value = OpRight[e];
    const int target = OpLeft[e];
    const int s = NodeShape[value];
    if (same_shape(NodeShape[P], s))
        return Climb::Ends;
    NodeShape[P] = s;
    if (target < 0 || !names_variable(target))
        return Climb::GoesOn;  // an indexed assignment leaves its variable's shape alone
    const int v = NodeLink[target];
    const int vs = VarShape[v];
    // The predefined variables 0 to 3 never change shape.
    if (v <= QuoteQuadOutputVar || vs == NoShape || s == NoShape || same_shape(vs, s))
        return Climb::GoesOn;
    if (COMP2SHPA(s, vs))
        return Climb::GoesOn;
    if (VSINASM[v] != AssignedOnce && PropagationPass != 0) {
        // The second constant propagation pass re-analyses the variable's function.
        ChangedShapeVars.insert(ChangedShapeVars.begin(), v);
        ReanalyseFnList.push_back(VarDefFn[v]);
        return Climb::GoesOn;
    }
    const std::vector<int> rank_agrees = CHECKV0({s}, v);
    if ((rank_agrees.empty() || rank_agrees[0] == 0) && !contains(ShapeVaryingVars, v) && !contains(exempt_, v)) {
        WalkChangeVar = v;
        const auto keep = std::make_unique<ActivationSave<ShapeWalkContext>>(Tw);
        requirements().SHAPECHANGE(v, s, P);
    }
    return Climb::GoesOn;
}

// The call P of a defined function: a changed argument shape is checked
// against the parameter's rank and propagated into the callee; the call
// takes the shape of the callee's result.
Climb ShapeRewalk::call(int P, bool from_right)
{
    const int e = NodeLink[P];
    const int f = OpCode[e];
    const int right = OpRight[e];
    const int left = OpLeft[e];
    bool right_checked = false;
    if (from_right) {
        if (FnValence[f] == 0)
            return Climb::Ends;
        if (CHECKS_PARAMETER(f, 0)) {
            FnTreewalkFlag.set(f, PARAMETER_CHECK(right, f, 0) != 0);
            right_checked = true;
        }
    }
    if (left < 0) {
        if (right_checked && FnTreewalkFlag[f])
            propagate_call(f, false);
    } else if (CHECKS_PARAMETER(f, 1) || right_checked) {
        const int left_changed = PARAMETER_CHECK(left, f, 1);
        if (left_changed != 0 || FnTreewalkFlag[f])
            propagate_call(f, true);
    }
    const int r = FnResultNode[f];
    if (r < 0)
        return Climb::Ends;  // a call without result stands alone in its statement
    if (same_shape(NodeShape[P], NodeShape[r]))
        return Climb::Ends;
    NodeShape[P] = NodeShape[r];
    return Climb::GoesOn;
}

// The parameter's type: what the calls have joined so far, else its node's.
int parameter_type(int f, int side, int param)
{
    const int t = FnParmTypes[f][side];
    return t >= 0 ? t : NodeType[param];
}

// Propagates again into f for its parameters' joined shapes and types.
void ShapeRewalk::propagate_call(int f, bool dyadic)
{
    if (f == ChkcallsResult)
        return;  // the function whose calls are being examined
    const int right = FnRightParam[f];
    CallRightShape = {NodeShape[right]};
    CallRightType = {parameter_type(f, 0, right)};
    if (dyadic) {
        const int left = FnLeftParam[f];
        CallLeftShape = {NodeShape[left]};
        CallLeftType = {parameter_type(f, 1, left)};
    }
    ActivationSave keep(Tw);
    propagate_nested(f);
}

}  // namespace

namespace {

// One activation's state, kept off the stack: a change nests through
// SHAPECHANGE and SHAPEWALK once per dependent assignment.
struct ShapeWalkActivation {
    ShapeWalkActivation(const std::vector<int>& exempt, const std::vector<int>& nodes)
        : changed(nodes), walk(exempt)
    {
    }
    ActivationSave<ShapeWalkContext> keep{Tw};
    const std::vector<int> changed;
    ShapeRewalk walk;
};

}  // namespace

void SHAPEWALK(const std::vector<int>& exempt, const std::vector<int>& nodes)
{
    if (nodes.empty())
        return;
    const auto activation = std::make_unique<ShapeWalkActivation>(exempt, nodes);
    WalkStopNode = -1;
    for (int X : activation->changed)
        if (activation->walk.climb_from(X) == Climb::EndsRewalk)
            return;
}

}  // namespace kav
