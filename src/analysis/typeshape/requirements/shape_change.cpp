// SHAPECHANGE: a variable takes another shape.  Its uses, and the calls of
// a function whose result it is, take the shape too; the shape re-walk
// recomputes the expressions above them; each defined function that
// receives one of them as an argument is propagated into again when its
// parameter's shape changes.
//
// Activations nest (the re-walk and the propagation reach assignments that
// change other variables).  Each keeps its own node list; ShapeChangeNode
// holds the node of the innermost change while it runs and comes back to
// the caller's value afterwards, -1 outside any change; the walk context
// Tw and the walked line are in force again after each nested re-walk or
// propagation.  The frame stays small, so that a long chain of dependent
// assignments nests deeply without exhausting the stack.
#include "analysis/typeshape/backpush.h"

#include <memory>
#include <vector>

#include "analysis/typeshape/callprep.h"
#include "analysis/typeshape/joins.h"
#include "analysis/typeshape/propagate.h"
#include "analysis/typeshape/rewalks.h"
#include "analysis/typeshape/shaperules/shaperules.h"
#include "analysis/typeshape/shapes.h"
#include "base/activation.h"
#include "base/command.h"
#include "tables/store.h"

namespace kav {

namespace {

bool same_shape(int a, int b) { return COMPARE({a}, {b})[0] != 0; }

// Variables 0 to 3 (the elided index, the open scalar and the two output
// variables) are shared by every function and never change shape.
bool is_predefined(int var) { return var < FirstScratchVar; }

// A first length that only the run knows: open, or the value of a node.
bool open_first(const ShapeRead& r) { return r.first <= OpenLength; }

// Whether s becoming t changes only open lengths, so that nothing above
// the uses can change: both ranks known, equal and not 0, both first
// lengths open, and neither shape stores further lengths.
[[gnu::noinline]] bool only_open_lengths(int s, int t)
{
    const ShapeRead a = read_shape(s);
    const ShapeRead b = read_shape(t);
    if (!a.has_row || !b.has_row || a.rank <= 0 || !tolerant_equal(a.rank, b.rank))
        return false;
    return open_first(a) && open_first(b) && a.more < 0 && b.more < 0;
}

// Whether function application node n is a call whose result is `var`.
bool calls_result_of(int n, int var)
{
    const int e = NodeLink[n];
    if (e < 0 || OpClass[e] != OpClassCode::Defined)
        return false;
    const int result = FnResultNode[OpCode[e]];
    return result != -1 && NodeLink[result] == var;
}

// The uses of `var`, then the calls whose result it is, that hold a shape
// other than t (nodes without a shape are not yet walked and left alone).
[[gnu::noinline]] std::vector<int> nodes_to_follow(int var, int t)
{
    std::vector<int> uses, calls;
    for (int n = FirstProgramNode; n <= NodeHighMark; ++n) {
        const bool use = names_variable(n) && NodeLink[n] == var;
        const bool call = !use && NodeKind[n] == NodeKindCode::Apply && calls_result_of(n, var);
        if (!(use || call) || NodeShape[n] == NoShape || same_shape(NodeShape[n], t))
            continue;
        (use ? uses : calls).push_back(n);
    }
    uses.insert(uses.end(), calls.begin(), calls.end());
    return uses;
}

// What one activation keeps while the re-walk and the propagations it
// starts run.  Activations nest once per dependent assignment, so all of
// it lives on the heap and the frames stay a few words.
struct ChangeActivation {
    ChangeActivation(int v, int t, int n)
        : keep_stop(ShapeChangeNode), keep_line(ReportChangeLine), exempt{v}, var(v), shape(t), node(n)
    {
    }
    ActivationSave<int> keep_stop;  // ShapeChangeNode is the caller's again at the end
    ActivationSave<int> keep_line;  // and so is the line the outermost change began at
    std::vector<int> exempt;        // the variable: the re-walk starts no change of it
    int var, shape, node;
    std::vector<int> nodes;         // the uses and calls that follow the variable
};

using KeepContext = std::unique_ptr<ActivationSave<ShapeWalkContext>>;
KeepContext keep_context() { return std::make_unique<ActivationSave<ShapeWalkContext>>(Tw); }

[[gnu::noinline]] void rewalk(const ChangeActivation& a)
{
    const KeepContext keep = keep_context();
    SHAPEWALK(a.exempt, a.nodes);
    ShapeChangeNode = a.node;  // this change is still in progress
}

// The variable, the node that gave it the shape, and its uses and calls
// that hold another take the shape; the first pass drops the variable's
// known constant.
[[gnu::noinline]] void record(ChangeActivation& a)
{
    if (ReportChangeLine < 0)
        ReportChangeLine = ReportWalkedLine;
    VarShape[a.var] = a.shape;
    NodeShape[a.node] = a.shape;
    ShapeChangeNode = a.node;
    if (PropagationPass == 0)
        VarValue[a.var] = -1;
    a.nodes = nodes_to_follow(a.var, a.shape);
    for (int n : a.nodes)
        NodeShape[n] = a.shape;
}

// After the re-walk: the first pass drops the known constants of the
// nodes that followed; the second makes the variable that holds a call's
// result follow it too.
[[gnu::noinline]] void settle(const ChangeActivation& a)
{
    for (int n : a.nodes) {
        if (PropagationPass == 0) {
            NodeValue[n] = -1;
            continue;
        }
        if (NodeKind[n] != NodeKindCode::Apply)
            continue;
        const int e = NodeLink[n];
        if (e >= 0 && OpMark[e] > 0)
            VarShape[OpMark[e]] = a.shape;
    }
}

// The call lists for a renewed propagation of f after its argument on
// `side` changed to shape t; false when the parameter keeps its shape.
bool set_call_lists(int x, int f, int side, int t)
{
    if (PARAMETER_CHECK(x, f, side) == 0)
        return false;
    const int right = FnRightParam[f];
    const int left = FnLeftParam[f];
    if (side == 0) {
        CallRightShape = {OR2(NodeShape[right], t)};
        CallRightType = {NodeType[right]};
        if (FnValence[f] != 1) {
            CallLeftType = {NodeType[left]};
            CallLeftShape = {NodeShape[left]};
        }
    } else {
        CallLeftShape = {OR2(NodeShape[left], t)};
        CallRightType = {NodeType[right]};
        CallLeftType = {NodeType[left]};
        CallRightShape = {NodeShape[right]};
    }
    return true;
}

[[gnu::noinline]] void propagate_into(int f)
{
    const KeepContext keep = keep_context();
    ActivationSave keep_line(ReportWalkedLine);
    propagate_nested(f);
}

// Each node passed as an argument to a defined function: the parameter
// check and, when the parameter changed, a renewed propagation.  The
// function the call-consistency check is examining is not propagated in
// the middle of its own analysis.
[[gnu::noinline]] void propagate_into_callees(const std::vector<int>& nodes, int t)
{
    for (int x : nodes) {
        const int parent = LineRoot[x];
        if (parent == -1)
            continue;
        const int e = NodeLink[parent];
        if (OpClass[e] != OpClassCode::Defined)
            continue;
        const int f = OpCode[e];
        const int side = x == OpLeft[e] ? 1 : 0;
        if (!set_call_lists(x, f, side, t))
            continue;
        if (f != ChkcallsResult)
            propagate_into(f);
    }
}

}  // namespace

void SHAPECHANGE(int var, int shape, int node)
{
    if (is_predefined(var) || same_shape(VarShape[var], shape))
        return;
    const bool lengths_only = only_open_lengths(VarShape[var], shape);
    const auto a = std::make_unique<ChangeActivation>(var, shape, node);
    record(*a);
    if (a->nodes.empty())
        return;
    if (!lengths_only)
        rewalk(*a);
    settle(*a);
    propagate_into_callees(a->nodes, shape);
}

}  // namespace kav
