// TYPEWALK: the type re-walk.  From each changed node it climbs the
// parents, recomputing each application's type from its operands' types
// (re-walking a left operand's subtree first where the climb came up
// through the right operand), until a type comes out as it was.
#include <algorithm>
#include <memory>
#include <vector>

#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/callprep.h"
#include "analysis/typeshape/joins.h"
#include "analysis/typeshape/primrules.h"
#include "analysis/typeshape/rewalks.h"
#include "analysis/typeshape/shapes.h"
#include "base/activation.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// One climb at a time.  A step answers the node the climb goes on from,
// or -1 when the climb ends.  While a left subtree is re-walked, `stop_`
// is its top and `suspended_` holds the tops of the subtrees around it.
class TypeRewalk {
public:
    void climb_from(int X);

private:
    int step_from(int N);
    int descend(int L);
    int complete(int P, int L);
    int assignment(int P, int target, int value);
    int catenation_join(int P, int L, int R);
    int result(int P);
    int call_from_right(int P);
    int call_with_left(int P, int L);
    int call_result(int P);
    int unchanged(int P) const { return suspended_.empty() ? -1 : P; }
    int change_check(int P, int t);

    int stop_ = -1;
    std::vector<int> suspended_;
};

bool is_application(int n) { return NodeKind[n] == NodeKindCode::Apply && NodeLink[n] >= 0; }

int base_code(int c) { return c == Prim::FunctionText ? c : c % 100; }

[[noreturn]] void stop_with_row(int row) { ERRMSG(ErrorMessages(row)); }

void push_type_or_stop(int node, int type, int row)
{
    if (!requirements().TBACKPUSH(node, type))
        stop_with_row(row);
}

void TypeRewalk::climb_from(int X)
{
    stop_ = -1;
    suspended_.clear();
    const int P = LineRoot[X];
    if (P < 0 || NodeLink[P] < 0)
        return;
    int N = X == OpRight[NodeLink[P]] ? X : complete(P, X);
    while (N >= 0)
        N = step_from(N);
}

// From the finished node N: its parent's right-operand step.
int TypeRewalk::step_from(int N)
{
    if (N == stop_) {
        // The left subtree is done: complete its parent.
        const int P = LineRoot[N];
        stop_ = suspended_.back();
        suspended_.pop_back();
        return complete(P, N);
    }
    const int P = LineRoot[N];
    if (P < 0 || NodeLink[P] < 0)
        return -1;
    const int e = NodeLink[P];
    if (OpClass[e] == OpClassCode::Defined)
        return call_from_right(P);
    if (OpClass[e] != OpClassCode::Primitive)
        return -1;
    const int R = OpRight[e];
    const int right_limit = PrimTypeRules[base_code(OpCode[e])][0];
    const int tR = NodeType[R];
    if (right_limit != TypeGeneral) {
        if ((tR == TypeChar && right_limit < TypeChar) || (tR < TypeChar && right_limit == TypeChar))
            stop_with_row(32);
        if (tR > right_limit)
            push_type_or_stop(R, right_limit, 45);
    }
    const int L = OpLeft[e];
    if (L < 0)
        return result(P);
    if (is_application(L) && OpCode[e] != Prim::Assign)
        return descend(L);
    return complete(P, L);
}

// Re-walks the subtree of left operand L first: from its first leaf up.
int TypeRewalk::descend(int L)
{
    suspended_.push_back(stop_);
    stop_ = L;
    int n = L;
    while (is_application(n) && OpRight[NodeLink[n]] >= 0)
        n = OpRight[NodeLink[n]];
    return n;
}

// P with both operands finished, L its left operand.
int TypeRewalk::complete(int P, int L)
{
    const int e = NodeLink[P];
    const int R = OpRight[e];
    if (R < 0) {
        NodeType[P] = NodeType[L];
        return unchanged(P);
    }
    if (OpClass[e] == OpClassCode::Defined)
        return call_with_left(P, L);
    const int c = OpCode[e];
    if (c == Prim::Assign)
        return assignment(P, L, R);
    const int left_rule = PrimTypeRules[base_code(c)][1];
    const int tL = NodeType[L];
    switch (left_rule) {
    case 8: return catenation_join(P, L, R);
    case 9:
        if (tL > TypeInt)
            push_type_or_stop(L, TypeInt, 51);
        break;
    case TypeBool:
    case TypeInt:
    case TypeReal:
        if (tL == TypeChar) {
            // A reshape by the empty character vector keeps its right
            // operand's type, as in the statement walk.
            if (c == Prim::Reshape && NodeShape[L] == EmptyVectorShape)
                return change_check(P, NodeType[R]);
            stop_with_row(32);
        }
        if (tL > left_rule)
            push_type_or_stop(L, left_rule, 45);
        break;
    default: break;
    }
    return result(P);
}

// The assignment P of `value` to `target`: the value's type widens the
// variable (never narrows it) or, for an indexed target, the array.
int TypeRewalk::assignment(int P, int target, int value)
{
    const int t = NodeType[value];
    if (t == NodeType[P])
        return unchanged(P);
    NodeType[P] = t;
    if (names_variable(target)) {
        const int v = NodeLink[target];
        if (v <= QuoteQuadOutputVar) {
            NodeType[target] = t;  // the predefined variables keep their types
            return P;
        }
        const int joined = OR0({VarType[v], t});
        NodeType[target] = joined;
        if (joined != VarType[v])
            TYPECHANGE({v}, joined, target);
        COPYLS2N();
        return P;
    }
    if (!is_application(target))
        return P;
    const int array = OpLeft[NodeLink[target]];
    if (array < 0 || !names_variable(array))
        return P;
    const int v = NodeLink[array];
    const int joined = OR0({t, VarType[v]});
    NodeType[target] = joined;
    if (v <= QuoteQuadOutputVar)
        return P;
    if (joined != VarType[v])
        TYPECHANGE({v}, joined, target);
    COPYLS2N();
    return P;
}

// Catenation and lamination: the joined type of the two operands.
int TypeRewalk::catenation_join(int P, int L, int R)
{
    const int tL = NodeType[L];
    const int tR = NodeType[R];
    if (tL == tR)
        return change_check(P, tL);
    const bool character = tL == TypeChar || tR == TypeChar;
    const bool general = tL == TypeGeneral || tR == TypeGeneral;
    if (!character && !general) {
        const int m = std::max(tL, tR);
        if (NodeType[P] == m)
            return unchanged(P);
        NodeType[P] = CHECKTYP(P, m);
        if (is_application(R) && tR != m)
            NodeType[R] = CHECKTYP(R, m);
        else if (is_application(L) && tL != m)
            NodeType[L] = CHECKTYP(L, m);
        return P;
    }
    if (character && !general)
        stop_with_row(35);  // characters with numbers
    const int to = character ? TypeChar : TypeReal;
    push_type_or_stop(tL == TypeGeneral ? L : R, to, 35);
    return change_check(P, to);
}

// The result type of the primitive application P.
int TypeRewalk::result(int P)
{
    if (NodeValue[P] != -1)
        return P;  // a known constant keeps its type
    const int e = NodeLink[P];
    const int L = OpLeft[e];
    const int R = OpRight[e];
    const int tL = L >= 0 ? NodeType[L] : -1;
    return change_check(P, primitive_result_type(OpCode[e], NodeType[R], tL, L, R, NodeShape[R]));
}

int TypeRewalk::change_check(int P, int t)
{
    if (NodeType[P] == t)
        return unchanged(P);
    NodeType[P] = CHECKTYP(P, t);
    return P;
}

// The call P reached through its right argument: a wider argument widens
// the right parameter.
int TypeRewalk::call_from_right(int P)
{
    const int e = NodeLink[P];
    const int f = OpCode[e];
    const int R = OpRight[e];
    if (R < 0)
        return call_result(P);
    const int p = FnParmTypes[f][0];
    if (p != -1 && NodeType[R] > p) {
        const int t = OR0({p, NodeType[R]});
        FnParmTypes[f][0] = t;
        TYPECHANGE({}, t, FnRightParam[f]);
    }
    const int L = OpLeft[e];
    if (L < 0)
        return call_result(P);
    if (is_application(L))
        return descend(L);
    return call_with_left(P, L);
}

// The call P with its left argument L finished: a wider argument widens
// the left parameter, and the function is marked for a renewed
// propagation with the widened type.
int TypeRewalk::call_with_left(int P, int L)
{
    const int f = OpCode[NodeLink[P]];
    const int p = FnParmTypes[f][1];
    if (p != -1 && p < NodeType[L]) {
        CallRightType = {FnParmTypes[f][0]};
        CallRightShape = {NodeShape[FnRightParam[f]]};
        const int t = OR0({p, NodeType[L]});
        FnParmTypes[f][1] = t;
        CallLeftType = {t};
        CallLeftShape = {NodeShape[FnLeftParam[f]]};
        FnTreewalkFlag.set(f);
    }
    return call_result(P);
}

// The call takes its callee's result type; a call without result stands
// alone in its statement, so the climb ends there.
int TypeRewalk::call_result(int P)
{
    const int r = FnResultNode[OpCode[NodeLink[P]]];
    if (r < 0)
        return -1;
    NodeType[P] = CHECKTYP(P, NodeType[r]);
    return P;
}

}  // namespace

namespace {

// One activation's state, kept off the stack: a change nests through
// TYPECHANGE and TYPEWALK once per dependent assignment.
struct TypeWalkActivation {
    explicit TypeWalkActivation(const std::vector<int>& nodes) : changed(nodes) {}
    ActivationSave<ShapeWalkContext> keep{Tw};
    const std::vector<int> changed;
    TypeRewalk walk;
};

}  // namespace

void TYPEWALK(int, const std::vector<int>& nodes)
{
    if (nodes.empty())
        return;
    const auto activation = std::make_unique<TypeWalkActivation>(nodes);
    for (int X : activation->changed)
        activation->walk.climb_from(X);
}

}  // namespace kav
