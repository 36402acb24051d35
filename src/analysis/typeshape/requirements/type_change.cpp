// TYPECHANGE: a variable takes a new type, and every node that took the old
// one follows: its uses and the calls of a function whose result it is take
// the type, the type re-walk recomputes the expressions above them, and the
// parameter types of the defined functions they are passed to widen by the
// type join.  The callees themselves are not propagated here: the widened
// types wait in FnParmTypes and in the call lists for the next propagation.
//
// The re-walks can meet assignments whose targets must change type in turn,
// so TYPECHANGE nests through TYPEWALK as deep as a chain of dependent
// assignments.  An activation therefore keeps its lists on the heap, and
// the steps that need working space run out of line, so that little of a
// frame stays on the stack while a re-walk runs.
#include "analysis/typeshape/backpush.h"

#include <algorithm>
#include <memory>

#include "analysis/typeshape/callprep.h"
#include "analysis/typeshape/joins.h"
#include "analysis/typeshape/rewalks.h"
#include "analysis/typeshape/shaperules/shaperules.h"
#include "analysis/typeshape/shapes.h"
#include "base/activation.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// The working state of one activation.
struct TypeChange {
    std::vector<int> vars;
    int type = 0;
    std::vector<int> changed;  // uses, then calls, that held another type
    std::vector<int> kept;     // the changed nodes that are operands
};

// The result variable of the function that call entry e calls, -1 none.
int result_variable_of_call(int e)
{
    if (e < 0 || OpClass[e] != OpClassCode::Defined)
        return -1;
    const int r = FnResultNode[OpCode[e]];
    return r >= 0 && names_variable(r) ? NodeLink[r] : -1;
}

// The nodes that still hold another type: the unparented variable nodes of
// data flow, then every node the analysis has reached, each taken once.
[[gnu::noinline]] void collect_changed(TypeChange& tc)
{
    const int last = std::min(NodeHighMark, NodeCount);
    std::vector<char> seen(static_cast<std::size_t>(NodeCount) + 1, 0);
    std::vector<int> candidates;
    for (int n : PutNodes)
        if (n >= 0 && n <= NodeCount && !seen[n]) {
            seen[n] = 1;
            candidates.push_back(n);
        }
    for (int n = 1; n <= last; ++n)
        if (!seen[n])
            candidates.push_back(n);
    std::vector<int> calls;
    for (int n : candidates) {
        if (NodeShape[n] == NoShape || NodeType[n] == tc.type)
            continue;
        if (names_variable(n) && contains(tc.vars, NodeLink[n]))
            tc.changed.push_back(n);
        else if (NodeKind[n] == NodeKindCode::Apply && contains(tc.vars, result_variable_of_call(NodeLink[n])))
            calls.push_back(n);
    }
    tc.changed.insert(tc.changed.end(), calls.begin(), calls.end());
}

[[noreturn]] void requirement_conflict(const TypeChange& tc, const char* what)
{
    VARERR(tc.vars);
    print_line80(" ");
    print_line80(what);
    ERRMSG("Please give different usages of that variable different names.");
}

[[gnu::noinline]] void check_requirements(const TypeChange& tc)
{
    auto any_in = [&](const std::vector<int>& list) {
        return std::any_of(tc.changed.begin(), tc.changed.end(), [&](int n) { return contains(list, n); });
    };
    if (tc.type != TypeBool && any_in(BoolReqList))
        requirement_conflict(tc, "required to be both boolean and interger/real numbers ***");
    if (tc.type != TypeBool && tc.type != TypeInt && any_in(IntReqList))
        requirement_conflict(tc, "required to be both integer and char./real numbers ***");
}

// The type re-walk from these nodes, the walk context kept for the caller.
void rewalk(const std::vector<int>& nodes)
{
    if (nodes.empty())
        return;
    const auto keep = std::make_unique<ActivationSave<ShapeWalkContext>>(Tw);
    TYPEWALK(PropagationPass, nodes);
}

int parameter_shape(int param_node) { return param_node >= 0 ? NodeShape[param_node] : NoShape; }

// A parameter type that was never set (-1) joins as none.
int join_parameter_type(int t, int old) { return old == -1 ? t : OR0({t, old}); }

// Argument node c of call entry e takes type t: the callee's parameter on
// that side widens, and the call lists describe the callee's parameters.
void widen_parameter(int c, int e, int t)
{
    const int f = OpCode[e];
    if (c != OpLeft[e]) {
        const int j = join_parameter_type(t, FnParmTypes[f][0]);
        CallRightType = {j};
        CallRightShape = {parameter_shape(FnRightParam[f])};
        if (FnValence[f] != 1) {
            CallLeftType = {FnParmTypes[f][1]};
            CallLeftShape = {parameter_shape(FnLeftParam[f])};
        }
        FnParmTypes[f][0] = j;
    } else {
        const int j = join_parameter_type(t, FnParmTypes[f][1]);
        CallLeftType = {j};
        CallRightShape = {parameter_shape(FnRightParam[f])};
        CallRightType = {FnParmTypes[f][0]};
        CallLeftShape = {parameter_shape(FnLeftParam[f])};
        FnParmTypes[f][1] = j;
    }
}

[[gnu::noinline]] void propagate_into_calls(const TypeChange& tc)
{
    for (int c : tc.kept) {
        const int e = NodeLink[LineRoot[c]];
        if (e >= 0 && OpClass[e] == OpClassCode::Defined)
            widen_parameter(c, e, tc.type);
    }
}

// The kept nodes under primitive applications: operands of applications
// other than assignment first, then assigned values; an assignment's
// target is not re-walked.
[[gnu::noinline]] std::vector<int> applications_above(const TypeChange& tc)
{
    std::vector<int> operands, values;
    for (int c : tc.kept) {
        const int e = NodeLink[LineRoot[c]];
        if (e < 0 || OpClass[e] == OpClassCode::Defined)
            continue;
        if (OpCode[e] != Prim::Assign)
            operands.push_back(c);
        else if (OpRight[e] == c)
            values.push_back(c);
    }
    operands.insert(operands.end(), values.begin(), values.end());
    return operands;
}

}  // namespace

void TYPECHANGE(const std::vector<int>& vars, int type, int node)
{
    // VARERR's line 5 names the line at which the outermost change began.
    ActivationSave keep_line(ReportChangeLine);
    if (ReportChangeLine == -1)
        ReportChangeLine = ReportWalkedLine;

    NodeType[node] = type;
    MAINPARMCHECK(vars, type);
    for (int v : vars) {
        VarType[v] = type;
        if (PropagationPass == 0)
            VarValue[v] = -1;
    }
    if (vars.empty())
        return;

    const auto tc = std::make_unique<TypeChange>();
    tc->vars = vars;
    tc->type = type;
    collect_changed(*tc);
    if (tc->changed.empty())
        return;
    check_requirements(*tc);
    for (int n : tc->changed)
        NodeType[n] = type;
    rewalk(tc->changed);
    if (PropagationPass == 0)
        for (int n : tc->changed)
            NodeValue[n] = -1;
    for (int n : tc->changed)
        if (LineRoot[n] != -1)
            tc->kept.push_back(n);
    propagate_into_calls(*tc);
    rewalk(applications_above(*tc));
}

}  // namespace kav
