#include "analysis/typeshape/postwalk.h"

#include <vector>

#include "analysis/typeshape/shapes.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

bool counts_as_scalar(int s)
{
    const ShapeRead r = read_shape(s);
    if (!r.has_row)
        return false;
    return tolerant_equal(r.rank, 0) || (tolerant_equal(r.rank, 1) && tolerant_equal(r.first, 1));
}

bool is_application_node(int n) { return n >= 0 && NodeKind[n] == NodeKindCode::Apply && NodeLink[n] >= 0; }

bool is_assignment_node(int n)
{
    return is_application_node(n) && OpClass[NodeLink[n]] == OpClassCode::Primitive && OpCode[NodeLink[n]] == Prim::Assign;
}

namespace {

// Consumers that take their operands element by element: the scalar
// functions (but the circle function), membership, roll, deal and not.
// An operand of one of them never needs a result variable of its own.
bool consumes_elementwise(int c)
{
    return c == Prim::Member || in_range(c, Prim::Or, Prim::Equal) || in_range(c, Prim::Not, Prim::Deal) ||
           in_range(c, Prim::Identity, Prim::PiTimes);
}

// The shape 1 1 by content.
bool is_unit_matrix(const ShapeRead& r)
{
    if (!r.has_row || !tolerant_equal(r.rank, 2) || !tolerant_equal(r.first, 1) || r.more < 0)
        return false;
    return NCVTAIL[r.more] == 1;
}

// The variable an assignment node stores into: its target's, or for an
// indexed target A[I] the indexed array's; -1 when there is none.
int assigned_variable(int assignment)
{
    int target = OpLeft[NodeLink[assignment]];
    if (is_application_node(target))
        target = OpLeft[NodeLink[target]];
    return target >= 0 && names_variable(target) ? NodeLink[target] : -1;
}

// A[I]<-A whose value a parent takes: the stores change A, and the value
// is A as it was before them, which needs a variable of its own.  The
// value is A also when it is an embedded assignment into A, A[I]<-(A<-E),
// whose value is A itself.  A value of one element is the one the stores
// leave.
bool holds_own_old_value(int assignment)
{
    const int E = NodeLink[assignment];
    const int value = OpRight[E];
    if (!is_application_node(OpLeft[E]) || value < 0 || NodeValue[value] >= 0)
        return false;
    int held = -1;  // the variable the value is read from
    if (names_variable(value))
        held = NodeLink[value];
    else if (is_assignment_node(value) && names_variable(OpLeft[NodeLink[value]]))
        held = NodeLink[OpLeft[NodeLink[value]]];
    return held >= 0 && held == assigned_variable(assignment) && !counts_as_scalar(NodeShape[assignment]);
}

// The walk of one statement in evaluation order: the right operand, the
// node itself, then its left operand.  A left operand that is an
// application is walked as a sub-walk of its own, on the frame stack
// rather than by recursion, so deep expressions cost no native stack.
class PostWalk {
public:
    PostWalk(int root, int start) : L(root), R(start) {}
    void run();

private:
    enum class Step { Arrive, Visit, Left, Complete, Done };

    struct Frame {
        int root;          // the walk root to return to
        int pending;       // its pending variable, 0 none
        bool overwritten;  // an assignment inside the sub-walk stored into it
    };

    Step visit();
    Step node_rules();
    void shape_rule(int E, int P);
    Step left_operand();
    Step complete();
    void mark_overwritten(int v);

    int L;                   // where the current walk or sub-walk ends
    int R;                   // the current node
    int pending = 0;         // variable read by the walk's first leaf, 0 none
    bool left_leaf = false;  // R is the left operand of its parent
    bool first_node = false; // the walk has visited a function node
    bool ravel_flag = true;  // 0 after a ravel under a primitive other than "<-"
    std::vector<Frame> frames;
};

void PostWalk::run()
{
    Step step = Step::Arrive;
    while (step != Step::Done) {
        switch (step) {
        case Step::Arrive:
            left_leaf = false;
            step = Step::Visit;
            break;
        case Step::Visit: step = visit(); break;
        case Step::Left: step = left_operand(); break;
        case Step::Complete: step = complete(); break;
        case Step::Done: break;
        }
    }
}

PostWalk::Step PostWalk::visit()
{
    if (is_application_node(R))
        return node_rules();
    if (left_leaf) {
        R = LineRoot[R];
        return Step::Complete;
    }
    if (names_variable(R))
        pending = NodeLink[R];
    return Step::Complete;
}

PostWalk::Step PostWalk::node_rules()
{
    const int E = NodeLink[R];
    const int P = LineRoot[R];
    // The pending variable survives the walk's first function node,
    // whatever it is, and after that only assignments.
    if (first_node && !is_assignment_node(R))
        pending = 0;
    first_node = true;
    if (P < 0)
        return Step::Left;
    if (is_assignment_node(R)) {
        if (holds_own_old_value(R))
            FixedLengthNodes.push_back(R);
        mark_overwritten(assigned_variable(R));
        // The value of V<-... is V itself, read by its consumer as a leaf
        // V would be, and the left operands above can assign V anew;
        // A[I]<-... keeps its right operand's.
        if (names_variable(OpLeft[E])) {
            pending = NodeLink[OpLeft[E]];
            first_node = false;
        }
        return Step::Left;
    }
    // A ravel under a primitive other than "<-" goes straight to the
    // shape rule and leaves the ravel flag at 0 for a later node.
    bool ravel_under_primitive = false;
    const int Q = NodeLink[P];
    if (OpClass[Q] != OpClassCode::Defined) {
        if (OpCode[E] != Prim::Ravel) {
            ravel_flag = true;
            if (consumes_elementwise(OpCode[Q]))
                return Step::Left;
        } else {
            ravel_flag = OpCode[Q] == Prim::Assign;
            ravel_under_primitive = !ravel_flag;
        }
    }
    if (!ravel_under_primitive && (LineRoot[P] < 0 || is_assignment_node(P) || NodeType[R] != NodeType[P]))
        return Step::Left;
    shape_rule(E, P);
    return Step::Left;
}

// An intermediate result that is neither scalar nor one-element, and whose
// consumer's result is not either, gets a variable of its own; otherwise
// a variable given to it by an earlier analysis is withdrawn.
void PostWalk::shape_rule(int E, int P)
{
    if (counts_as_scalar(NodeShape[R]) || counts_as_scalar(NodeShape[P])) {
        if (OpMark[E] > 0)
            OpMark[E] = -1;
        return;
    }
    if (!ravel_flag) {
        PostUpdateList.push_back(R);
        ravel_flag = true;
    }
    FixedLengthNodes.push_back(R);
}

PostWalk::Step PostWalk::left_operand()
{
    const int E = NodeLink[R];
    const int X = OpLeft[E];
    if (X < 0)
        return Step::Complete;
    if (!is_application_node(X)) {
        left_leaf = true;
        R = X;
        return Step::Visit;
    }
    frames.push_back({L, pending, false});
    pending = 0;
    L = X;
    QFIXLGTH(X, E);
    R = X;
    while (is_application_node(R) && OpRight[NodeLink[R]] >= 0)
        R = OpRight[NodeLink[R]];
    first_node = false;
    return Step::Arrive;
}

PostWalk::Step PostWalk::complete()
{
    if (R != L) {
        // A start outside the root's tree climbs off the statement.
        R = LineRoot[R];
        return R < 0 ? Step::Done : Step::Arrive;
    }
    if (frames.empty())
        return Step::Done;
    const Frame f = frames.back();
    frames.pop_back();
    R = LineRoot[R];
    L = f.root;
    pending = f.pending;
    // The right operand's value was taken before the left operand stored
    // into its variable: code generation must work from a copy.
    if (pending != 0 && f.overwritten) {
        CopyNeededVars.push_back(pending);
        PostNodeList.push_back(OpRight[NodeLink[R]]);
    }
    return Step::Complete;
}

void PostWalk::mark_overwritten(int v)
{
    if (v <= 0)
        return;
    for (Frame& f : frames)
        if (f.pending == v)
            f.overwritten = true;
}

}  // namespace

void POSTWALK(int L, int R)
{
    if (L >= 0 && R >= 0)
        PostWalk(L, R).run();
}

void QFIXLGTH(int N, int E)
{
    if (OpClass[E] != OpClassCode::Defined)
        return;
    const int s = NodeShape[N];
    const ShapeRead r = read_shape(s);
    // A shape without a row (none yet, or a parameter's symbolic shape)
    // is not fixed.
    if (!r.has_row || counts_as_scalar(s) || is_unit_matrix(r))
        return;
    if (!tolerant_equal(r.rank, 1) && r.more < 0)
        return;
    if (r.first < 0)
        return;
    FixedLengthNodes.push_back(N);
}

}  // namespace kav
