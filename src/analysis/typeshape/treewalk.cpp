// TREEWALK: the statement walk.  One tree row is walked from its first
// leaf (mode 0) or from a pending use (mode 1) up to its root: each node
// reached is processed, and each step names the next one, so that a long
// statement is a long loop and never a deep recursion.
#include "analysis/typeshape/treewalk.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>

#include "analysis/typeshape/apprules.h"
#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/callprep.h"
#include "analysis/typeshape/joins.h"
#include "analysis/typeshape/primrules.h"
#include "analysis/typeshape/propagate.h"
#include "analysis/typeshape/shapes.h"
#include "base/activation.h"
#include "base/command.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

bool is_application(int n) { return NodeKind[n] == NodeKindCode::Apply && NodeLink[n] >= 0; }
bool is_defined_call(int e) { return OpClass[e] == OpClassCode::Defined; }
bool is_assignment(int e) { return OpClass[e] == OpClassCode::Primitive && OpCode[e] == Prim::Assign; }
// Variables 0 to 3 are shared by every function; an assignment to one
// starts no change of its type or shape.
bool is_predefined(int var) { return var < FirstScratchVar; }
bool is_output_variable(int var) { return var == QuadOutputVar || var == QuoteQuadOutputVar; }
// Variable var is known to hold one constant, and node V is that constant.
bool holds_assigned_constant(int var, int V)
{
    const int k = VarValue[var];
    return k > LastPlaceholderConst && NodeValue[V] == k;
}

std::string up_to_blank(const std::string& name)
{
    return name.substr(0, std::min<size_t>(name.find(' '), 8));
}

// The close of the rank-change report, after its third line's opening or
// after VARERR's lines.
[[noreturn]] void close_rank_report()
{
    std::printf(" changed rank. %%%%%%\n");
    std::printf("%%%%%%  Please change program to decouple different uses of same variable using\n");
    std::printf("distinct names. %%%%%%\n");
    StopLine();
}

class StatementWalk;
// A step of the walk: what to do next, and to which node; no handler ends
// the walk.
struct Next {
    Next (StatementWalk::*handler)(int) = nullptr;
    int node = -1;
};
constexpr Next End{};

class StatementWalk {
public:
    StatementWalk(int mode, const std::array<int, 3>& R, int fn)
        : mode_(mode), fn_(fn), row_(R[2]), stop_node_(R[0]), start_(R[1])
    {
    }

    void run()
    {
        Next next = start();
        while (next.handler)
            next = (this->*next.handler)(next.node);
    }

private:
    Next start();
    Next process_right(int N);
    Next process_left(int L);
    Next left_leaf(int L);
    Next process_application(int X);
    Next descend(int L);
    Next finished(int N);
    Next left_finished(int L);
    Next complete(int X);
    Next rule_result(int X, ResultStep step);
    Next change_check(int X);
    Next assignment(int X);
    Next plain_assignment(int X, int T);
    Next indexed_assignment(int X, int T);
    void assigned_shape(int X, int T, int var, int sV);
    Next call_right(int X);
    Next call_right_shape(int X);
    Next complete_call(int X);
    Next after_arguments(int X);
    Next result_from_node(int X);
    Next parameter_joins(int X);

    void enter(int X);
    void use_copy(int N);
    void drop_pending(int N);
    void record_indexing(int X);
    void propagate(int g, int flag);
    [[noreturn]] void rank_change_report() const;

    const int mode_;
    const int fn_;  // the function whose row is walked: a call of it is recursive
    const int row_;
    int stop_node_;
    const int start_;
    std::vector<int> stop_stack_;  // the suspended stop nodes, the last pushed at the back
    bool left_is_leaf_ = false;    // the left operand being completed was a leaf
    bool skip_left_copy_ = false;  // that leaf is a constant
    bool iota_seen_ = false;       // mode 0: an iota without a known value was walked
    int iota_node_ = 0;            // the latest such iota
    bool join_flag_ = false;       // a call of a function under propagation was met
    std::unordered_set<int> indexings_recorded_;
};

Next StatementWalk::start()
{
    Tw.TwResultNode = start_;
    Tw.TwOperatorKind = 0;
    Tw.TwLeftShape = 0;
    Tw.TwTypeChanged = 0;
    if (mode_ == 0)
        return process_right(start_);
    if (!PendingUseList.empty()) {
        PendingUseList.erase(PendingUseList.begin());
        if (PendingUseList.empty())
            PendingUseListEmpty = true;
    }
    const int P = LineRoot[start_];
    if (P < 0 || NodeLink[P] < 0) {
        // A use that is the row's top node: it takes its join, and nothing
        // stands above it.
        use_copy(start_);
        return End;
    }
    const int e = NodeLink[P];
    Tw.TwRightNode = OpRight[e];
    if (start_ == OpRight[e]) {
        use_copy(start_);
        return {&StatementWalk::finished, start_};
    }
    if (is_assignment(e))
        return End;  // a target, not a use
    left_is_leaf_ = false;
    skip_left_copy_ = false;
    return {&StatementWalk::left_leaf, start_};
}

// The application X is the one the rules and the back-pushes look at.
void StatementWalk::enter(int X)
{
    const int e = NodeLink[X];
    Tw.TwResultNode = X;
    Tw.TwOpEntry = e;
    Tw.TwPrimitive = OpCode[e];
    if (OpClass[e] == OpClassCode::Primitive) {
        Tw.TwBaseCode = Tw.TwPrimitive == Prim::FunctionText ? Tw.TwPrimitive : Tw.TwPrimitive % 100;
        Tw.TwOperatorKind = operator_kind_number(Tw.TwPrimitive);
    }
}

// A use takes its variable's data, or in a re-walk the join of the
// definitions that reach it.
void StatementWalk::use_copy(int N)
{
    const int r = NodeNext[N];
    if (mode_ == 1 && r != -1) {
        GLBCOPY(N, r);
        return;
    }
    if (!COPYV(N))
        StopLine();
}

void StatementWalk::drop_pending(int N)
{
    if (mode_ != 1 || PendingUseList.empty())
        return;
    std::erase(PendingUseList, N);
    if (PendingUseList.empty())
        PendingUseListEmpty = true;
}

// Mode 0: an indexing met after an iota whose value is not known is
// recorded with that iota, once; an iota without a known value is noted.
void StatementWalk::record_indexing(int X)
{
    if (mode_ != 0)
        return;
    if (Tw.TwPrimitive == Prim::Index) {
        if (iota_seen_ && indexings_recorded_.insert(X).second) {
            RowNodeList.push_back(X);
            RowNodeList.push_back(iota_node_);
        }
    } else if (Tw.TwPrimitive == Prim::Iota && NodeValue[X] < 0) {
        iota_seen_ = true;
        iota_node_ = X;
    }
}

// N reached as the right operand of its parent (or as the start).
Next StatementWalk::process_right(int N)
{
    switch (NodeKind[N]) {
    case NodeKindCode::Var:
        drop_pending(N);
        use_copy(N);
        return {&StatementWalk::finished, N};
    case NodeKindCode::Apply:
        return {&StatementWalk::process_application, N};
    default:
        return {&StatementWalk::finished, N};  // a constant keeps what the parser gave it
    }
}

// A leaf L reached as the left operand of its parent.
Next StatementWalk::process_left(int L)
{
    left_is_leaf_ = true;
    skip_left_copy_ = NodeKind[L] != NodeKindCode::Var;
    if (!skip_left_copy_)
        drop_pending(L);
    return {&StatementWalk::left_leaf, L};
}

Next StatementWalk::left_leaf(int L)
{
    Tw.TwLeftNode = L;
    const int X = LineRoot[L];
    if (X < 0 || NodeLink[X] < 0)
        return End;
    enter(X);
    const int e = NodeLink[X];
    Tw.TwRightNode = OpRight[e];
    Tw.TwRightShape = NodeShape[Tw.TwRightNode];
    if (is_assignment(e))
        return assignment(X);  // the target is not copied from its variable
    if (!skip_left_copy_)
        use_copy(L);
    return complete(X);
}

// The application X, its right operand finished: its right-operand step.
Next StatementWalk::process_application(int X)
{
    if (NodeLink[X] < 0)
        return {&StatementWalk::finished, X};
    enter(X);
    const int e = NodeLink[X];
    Tw.TwRightNode = OpRight[e];
    if (is_defined_call(e))
        return call_right(X);
    if (OpClass[e] != OpClassCode::Primitive)
        return {&StatementWalk::finished, X};
    record_indexing(X);
    right_operand_step();
    Tw.TwLeftNode = OpLeft[e];
    if (Tw.TwLeftNode == -1)
        return rule_result(X, application_result(mode_));
    return descend(Tw.TwLeftNode);
}

// Into the left operand L: a leaf is processed at once; an application
// becomes the stop node, and the walk begins at the end of its chain of
// right operands.
Next StatementWalk::descend(int L)
{
    Tw.TwResultNode = L;
    if (NodeKind[L] != NodeKindCode::Apply)
        return process_left(L);
    stop_stack_.push_back(stop_node_);
    stop_node_ = L;
    int n = L;
    while (is_application(n) && OpRight[NodeLink[n]] != -1) {
        n = OpRight[NodeLink[n]];
        if (NodeKind[n] != NodeKindCode::Apply)
            break;
    }
    Tw.TwResultNode = n;
    return process_right(n);
}

// N has its type and shape: back to the parent.
Next StatementWalk::finished(int N)
{
    NodeHighMark = std::max(NodeHighMark, N);
    if (N == stop_node_) {
        if (stop_stack_.empty())
            return End;
        stop_node_ = stop_stack_.back();
        stop_stack_.pop_back();
        return left_finished(N);
    }
    const int X = LineRoot[N];
    if (X < 0 || NodeLink[X] < 0)
        return End;
    const int e = NodeLink[X];
    // A re-walk that started inside a left operand climbs out of it
    // without a stop node: the parent is completed, not begun again.
    if (N != OpRight[e] && N == OpLeft[e])
        return left_finished(N);
    Tw.TwRightNode = N;
    return {&StatementWalk::process_application, X};
}

// The application operand L, its parent's left operand, is finished.
Next StatementWalk::left_finished(int L)
{
    Tw.TwLeftNode = L;
    const int X = LineRoot[L];
    enter(X);
    Tw.TwRightNode = OpRight[NodeLink[X]];
    Tw.TwRightShape = NodeShape[Tw.TwRightNode];
    left_is_leaf_ = false;
    return complete(X);
}

// X with both operands finished.
Next StatementWalk::complete(int X)
{
    const int e = NodeLink[X];
    if (is_defined_call(e))
        return complete_call(X);
    if (is_assignment(e))
        return assignment(X);
    record_indexing(X);
    Tw.TwLeftShape = NodeShape[Tw.TwLeftNode];
    return rule_result(X, complete_application(mode_));
}

Next StatementWalk::rule_result(int X, ResultStep step)
{
    if (step == ResultStep::Compared && mode_ == 1)
        return change_check(X);
    return {&StatementWalk::finished, X};
}

// Mode 1: the rule's new shapes against X's old one.  A change of rank is
// reported; an unchanged shape ends the walk unless a type changed on the
// way up.
Next StatementWalk::change_check(int X)
{
    const int old = NodeShape[X];
    const std::vector<int> fresh = Tw.RuleShapeResult;
    if (fresh.empty())
        return {&StatementWalk::finished, X};
    const std::vector<int> ranks = COMP2SHP(fresh, old);
    if (!ranks.empty() && ranks[0] == 0)
        rank_change_report();
    const bool unchanged = std::any_of(fresh.begin(), fresh.end(), [old](int s) { return same_shape(s, old); });
    if (unchanged)
        return Tw.TwTypeChanged ? Next{&StatementWalk::finished, X} : End;
    NodeShape[X] = fresh[0];
    return {&StatementWalk::finished, X};
}

void StatementWalk::rank_change_report() const
{
    const std::string& name = mode_ == 0 ? Propagation.PropagationFnName : CurrentFnName;
    print_line80("%%%  In " + up_to_blank(name));
    print_line80(" line " + std::to_string(row_));
    std::printf(" (excluding comments) a variable or expression ");
    close_rank_report();
}

// ---- assignments -------------------------------------------------------

Next StatementWalk::assignment(int X)
{
    const int V = Tw.TwRightNode;
    NodeType[X] = NodeType[V];
    NodeShape[X] = NodeShape[V];
    const int T = Tw.TwLeftNode;
    return left_is_leaf_ ? plain_assignment(X, T) : indexed_assignment(X, T);
}

// The variable of target T takes the value's type and shape, or their
// joins with what it had.
Next StatementWalk::plain_assignment(int X, int T)
{
    const int V = Tw.TwRightNode;
    const int tV = NodeType[V];
    const int sV = NodeShape[V];
    const int var = NodeLink[T];
    if (VarShape[var] == NoShape) {
        NodeType[T] = VarType[var] = tV;
        NodeShape[T] = VarShape[var] = sV;
        return {&StatementWalk::finished, X};
    }

    NodeType[T] = tV;
    if (tV != VarType[var]) {
        const int j = OR0({VarType[var], tV});
        NodeType[T] = j;
        if (j != VarType[var]) {
            if (j == TypeGeneral) {
                if (!is_output_variable(var))
                    StopLine();
            } else if (!is_predefined(var)) {
                TYPECHANGE({var}, j, T);
            }
        }
    }

    assigned_shape(X, T, var, sV);
    COPYLS2N();
    return {&StatementWalk::finished, X};
}

// The shape sV assigned at X to target T, whose variable has one: the
// join of the two, unless the shape re-walk asked for the new one
// outright.  A value that is the constant the variable is known to hold
// changes nothing: the variable's shape is that constant's own, and a rule
// may give the same value a shape with fewer lengths known (1 2,[0.5]3 4
// is 2 by 2, its rule's shape 2 by an open length).  A join of another
// rank is a shape change of the variable; the general shape is a conflict
// that stops the run.
void StatementWalk::assigned_shape(int X, int T, int var, int sV)
{
    NodeShape[T] = VarShape[var];
    if (same_shape(VarShape[var], sV) || is_output_variable(var))
        return;
    if (contains(ChangedShapeVars, var)) {
        VarShape[var] = sV;
        NodeShape[T] = sV;
        std::erase(ChangedShapeVars, var);
        return;
    }
    if (holds_assigned_constant(var, OpRight[NodeLink[X]]))
        return;
    const int J = OR2(VarShape[var], sV);
    NodeShape[T] = J;
    if (same_shape(J, VarShape[var]))
        return;
    if (J == GeneralShape) {
        VARERR({var});
        close_rank_report();
    }
    if (read_shape(J).rank < 0)
        return;
    const std::vector<int> agrees = CHECKV0({J}, var);
    if (agrees.empty() || agrees[0] != 0)
        return;
    ShapeVaryingVars.push_back(var);
    if (!is_predefined(var))
        SHAPECHANGE(var, J, X);
}

// A[I]<-V: the array's variable takes the joined type; its shape stays.
Next StatementWalk::indexed_assignment(int X, int T)
{
    if (!is_application(T) || !names_variable(OpLeft[NodeLink[T]]))
        return {&StatementWalk::finished, X};
    const int A = OpLeft[NodeLink[T]];
    const int var = NodeLink[A];
    NodeType[A] = NodeType[T] = VarType[var];
    if (NodeType[X] != VarType[var]) {
        const int j = OR0({NodeType[X], VarType[var]});
        NodeType[T] = NodeType[A] = j;
        if (j != VarType[var] && !is_predefined(var))
            TYPECHANGE({var}, j, A);
    }
    return {&StatementWalk::finished, X};
}

// ---- calls of defined functions ------------------------------------------

void StatementWalk::propagate(int g, int flag)
{
    storedefn();
    const auto keep = std::make_unique<ActivationSave<ShapeWalkContext>>(Tw);
    propagate_nested(g, flag);
}

// The call X, its right argument finished: the argument's type joins the
// right parameter's.
Next StatementWalk::call_right(int X)
{
    const int g = Tw.TwPrimitive;
    if (FnValence[g] == 0) {
        Tw.TwLeftNode = -1;
        return after_arguments(X);
    }
    const int tR = NodeType[Tw.TwRightNode];
    const int p = FnParmTypes[g][0];
    if (p != -1 && !(tR == TypeChar && p == TypeChar)) {
        if (tR == TypeChar)
            StopLine();
        if (tR > p) {
            if (!FnToAnalyse[g] && g == fn_) {
                FnParmTypes[g][0] = tR;
                TYPECHANGE({NodeLink[FnRightParam[g]]}, tR, FnRightParam[g]);
            } else {
                FnParmTypes[g][0] = OR0({tR, p});
                FnTreewalkFlag.set(g);
            }
        }
    }
    return call_right_shape(X);
}

// The right argument's rank against a parameter of fixed rank, then the
// left argument; a monadic call whose parameter was widened propagates
// into the function again.
Next StatementWalk::call_right_shape(int X)
{
    const int g = Tw.TwPrimitive;
    Tw.TwRightShape = NodeShape[Tw.TwRightNode];
    if (CHECKS_PARAMETER(g, 0) && PARAMETER_CHECK(Tw.TwRightNode, g, 0))
        FnTreewalkFlag.set(g);
    Tw.TwLeftNode = OpLeft[NodeLink[X]];
    if (Tw.TwLeftNode != -1)
        return descend(Tw.TwLeftNode);
    if (FnTreewalkFlag[g]) {
        CallRightType = {FnParmTypes[g][0]};
        CallRightShape = {NodeShape[FnRightParam[g]]};
        FnTreewalkFlag.set(g, false);
        propagate(g, 1);
    }
    return after_arguments(X);
}

// The call X, its left argument finished: the argument's type joins the
// left parameter's; a widened parameter has the call examined again.
Next StatementWalk::complete_call(int X)
{
    const int g = Tw.TwPrimitive;
    const int p = FnParmTypes[g][1];
    if (p != -1) {
        const int tL = NodeType[Tw.TwLeftNode];
        if (!(tL == TypeChar && p == TypeChar) && tL > p) {
            if (tL == TypeChar && p != TypeChar)
                ERRMSG(ErrorMessages(45));
            if (!FnToAnalyse[g] && g == fn_) {
                FnReentered[g] = 1;
                FnParmTypes[g][1] = tL;
                TYPECHANGE({NodeLink[FnLeftParam[g]]}, tL, FnLeftParam[g]);
            } else {
                FnTreewalkFlag.set(g);
                FnParmTypes[g][1] = OR0({tL, p});
            }
            return call_right_shape(X);
        }
    }
    Tw.TwLeftShape = NodeShape[Tw.TwLeftNode];
    const int q = CHECKS_PARAMETER(g, 1) ? PARAMETER_CHECK(Tw.TwLeftNode, g, 1) : 0;
    if (q || FnTreewalkFlag[g]) {
        CallLeftType = {FnParmTypes[g][1]};
        CallRightType = {FnParmTypes[g][0]};
        CallLeftShape = {NodeShape[FnLeftParam[g]]};
        CallRightShape = {NodeShape[FnRightParam[g]]};
        FnTreewalkFlag.set(g, false);
        propagate(g, 1);
    }
    return after_arguments(X);
}

// Both arguments are in: the call takes its function's result, after a
// first propagation into a function that has not had one.
Next StatementWalk::after_arguments(int X)
{
    const int g = OpCode[NodeLink[X]];
    Tw.TwPrimitive = g;
    if (FnToAnalyse[g] || mode_ == 1)
        return join_flag_ ? parameter_joins(X) : result_from_node(X);
    if (g == fn_ || FnPropagated[g]) {
        join_flag_ = true;
        return parameter_joins(X);
    }
    propagate(g, 0);
    return result_from_node(X);
}

// A call of a function without result stands alone in its statement:
// the walk ends there.
Next StatementWalk::result_from_node(int X)
{
    const int r = FnResultNode[Tw.TwPrimitive];
    if (r == -1)
        return End;
    NodeType[X] = NodeType[r];
    NodeShape[X] = NodeShape[r];
    join_flag_ = false;
    return {&StatementWalk::finished, X};
}

// A call of a function whose propagation is in progress: each argument
// joins its parameter, and the call takes the result variable as it
// stands, a boolean scalar when it has no shape yet.
Next StatementWalk::parameter_joins(int X)
{
    const int g = Tw.TwPrimitive;
    const std::array<std::array<int, 2>, 2> sides = {{{FnLeftParam[g], Tw.TwLeftNode}, {FnRightParam[g], Tw.TwRightNode}}};
    for (const auto& [param, A] : sides) {
        if (param == -1 || A == -1)
            continue;
        const int tP = NodeType[param];
        NodeType[A] = OR0({NodeType[A], tP});
        if (tP != NodeType[A])
            TYPECHANGE({NodeLink[param]}, NodeType[A], A);
        const int sP = NodeShape[param];
        NodeShape[A] = OR2(NodeShape[A], sP);
        if (!same_shape(NodeShape[A], sP))
            SHAPECHANGE(NodeLink[param], NodeShape[A], A);
    }
    const int r = FnResultNode[g];
    if (r == -1)
        return {&StatementWalk::finished, X};
    const int rv = NodeLink[r];
    if (VarShape[rv] == NoShape) {
        VarType[rv] = TypeBool;
        VarShape[rv] = ScalarShape;
    }
    NodeType[X] = VarType[rv];
    NodeShape[X] = VarShape[rv];
    return {&StatementWalk::finished, X};
}

// What one walk keeps of its caller's while it runs, on the heap: walks
// nest once per call level through the propagations they start.
struct WalkActivation {
    WalkActivation(int mode, const std::array<int, 3>& R, int fn) : walk(mode, R, fn) {}
    ActivationSave<ShapeWalkContext> context{Tw};
    ActivationSave<int> right_node{CallRightNode};
    ActivationSave<int> left_node{CallLeftNode};
    ActivationSave<int> line{ReportWalkedLine};
    StatementWalk walk;
};

}  // namespace

void storedefn()
{
    CallRightNode = Tw.TwRightNode;
    CallLeftNode = Tw.TwLeftNode;
}

void TREEWALK(int mode, const std::array<int, 3>& R, int fn)
{
    const auto activation = std::make_unique<WalkActivation>(mode, R, fn);
    ReportWalkedLine = R[2];
    activation->walk.run();
}

}  // namespace kav
