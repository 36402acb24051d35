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

#include <vector>

#include "analysis/typeshape/callprep.h"
#include "analysis/typeshape/joins.h"
#include "analysis/typeshape/propagate.h"
#include "analysis/typeshape/rewalks.h"
#include "analysis/typeshape/shapes.h"
#include "analysis/typeshape/shaperules/shaperules.h"
#include "driver/activation.h"
#include "driver/command.h"
#include "tables/store.h"

namespace kav {

namespace {

bool same_shape(int a, int b) { return COMPARE({a}, {b})[0] != 0; }

// Variables 0 to 3 (the elided index, the open scalar and the two output
// variables) are shared by every function and never change shape.
bool is_predefined(int var) { return var < FirstScratchVar; }

// A first length that only the run knows: open, or the value of a node.
// (Rows 7 and 8 hold -1 for their known lengths 2 and 3.)
bool open_first(const ShapeRead& r) { return r.first <= OpenLength; }

// Whether s becoming t changes only open lengths, so that nothing above
// the uses can change: both ranks known, equal and not 0, both first
// lengths open, and neither shape stores further lengths.
bool only_open_lengths(int s, int t)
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
std::vector<int> nodes_to_follow(int var, int t)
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

void rewalk(int var, const std::vector<int>& nodes)
{
    ActivationSave keep_context(Tw);
    ActivationSave keep_stop(ShapeChangeNode);
    SHAPEWALK({var}, nodes);
}

// In the second constant propagation pass the result variable of a call
// follows its shape.
void mark_result_variables(const std::vector<int>& nodes, int t)
{
    for (int n : nodes) {
        if (NodeKind[n] != NodeKindCode::Apply)
            continue;
        const int e = NodeLink[n];
        if (e >= 0 && OpMark[e] > 0)
            VarShape[OpMark[e]] = t;
    }
}

// The call lists for a renewed propagation of f after its argument on
// `side` changed to shape t; false when the parameter keeps its shape.
bool set_call_lists(int x, int f, int side, int t)
{
    if (SREQCHECK(x, f, side) == 0)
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

void propagate_into(int f)
{
    ActivationSave keep_context(Tw);
    ActivationSave keep_line(ReportWalkedLine);
    propagate_nested(f);
}

// Each node passed as an argument to a defined function: the parameter
// check and, when the parameter changed, a renewed propagation.  The
// function the call-consistency check is examining is not propagated in
// the middle of its own analysis.
void propagate_into_callees(const std::vector<int>& nodes, int t)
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
    const int s = VarShape[var];
    const int t = shape;
    if (is_predefined(var) || same_shape(s, t))
        return;
    const bool lengths_only = only_open_lengths(s, t);

    ActivationSave keep_stop(ShapeChangeNode);
    ActivationSave keep_line(ReportChangeLine);
    if (ReportChangeLine < 0)
        ReportChangeLine = ReportWalkedLine;

    VarShape[var] = t;
    NodeShape[node] = t;
    ShapeChangeNode = node;
    if (PropagationPass == 0)
        VarValue[var] = -1;

    const std::vector<int> nodes = nodes_to_follow(var, t);
    if (nodes.empty())
        return;
    for (int n : nodes)
        NodeShape[n] = t;
    if (!lengths_only)
        rewalk(var, nodes);
    if (PropagationPass == 0)
        for (int n : nodes)
            NodeValue[n] = -1;
    else
        mark_result_variables(nodes, t);
    propagate_into_callees(nodes, t);
}

}  // namespace kav
