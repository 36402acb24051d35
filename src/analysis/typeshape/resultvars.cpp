// The result variables of one function's applications (make_result_variables)
// and the search for competing operands (SEARCh).
#include <array>
#include <string>
#include <vector>

#include "analysis/constants/consflow.h"
#include "analysis/flow/function_store.h"
#include "analysis/typeshape/postwalk.h"
#include "analysis/typeshape/shapes.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

// Written here over a scalar-shaped node of the working copy of the
// held-operand list (its other markers are constant flow's).
constexpr int ScalarEntry = -4;

constexpr int NoNode = -1;

// The left operand of x's parent, -1 when x has no parent or the parent is
// monadic.
int parent_left_operand(int x)
{
    const int p = LineRoot[x];
    return is_application_node(p) ? OpLeft[NodeLink[p]] : NoNode;
}

// The node whose result a variable would hold for y: y itself, or for an
// assignment its assigned value; -1 when that is no application.
int value_holder(int y)
{
    if (is_assignment_node(y))
        y = OpRight[NodeLink[y]];
    return is_application_node(y) ? y : NoNode;
}

// The shape numbers 0 (scalar) and 1 (one-element vector) count as
// scalar here, and only they: code generation gives a result of any
// other shape entry, a vector of one element among them, the scratch
// buffer of its type, which a competing value would overwrite.
bool scalar_shape(int s) { return s == ScalarShape || s == OneElementShape; }

int element_type(int x)
{
    const int t = NodeType[x];
    if (t < TypeBool || t > TypeChar)
        ERRMSG("GENERAL TYPE NOT TREATED.");
    return t;
}

class ResultVariables {
public:
    explicit ResultVariables(int fn) : fn_(fn) {}
    int run();

private:
    void make_variable(int y);
    void fixed_length_nodes();
    void stream_pairs(std::vector<int>& list);
    void competing_operands(const std::vector<int>& list);

    int fn_;
    int made_ = 0;
};

int ResultVariables::run()
{
    // A node listed twice gets one variable.
    FixedLengthNodes = REDU(FixedLengthNodes);
    fixed_length_nodes();
    if (!Loaded.ConsFlow.HeldOperandList.empty()) {
        std::vector<int> list = Loaded.ConsFlow.HeldOperandList;  // a working copy
        stream_pairs(list);
        competing_operands(list);
    }
    return made_;
}

// A new local variable w holding y's result: OpMark of y's entry names it.
void ResultVariables::make_variable(int y)
{
    const int w = iNCX('V');
    OpMark[NodeLink[y]] = w;
    VarCName[w] = make_name8("v" + std::to_string(w));
    VarScopeDepth[w] = FnScanDepth[fn_];
    VarType[w] = NodeType[y];
    VarShape[w] = NodeShape[y];
    ++made_;
}

void ResultVariables::fixed_length_nodes()
{
    for (int n : FixedLengthNodes)
        make_variable(n);
}

// Within a marker pair, of two non-scalar applications of one type the
// earlier gets a variable; an entry held as a scalar is overwritten with
// -4.
void ResultVariables::stream_pairs(std::vector<int>& list)
{
    int depth = 0;
    std::array<int, 4> last;
    last.fill(NoNode);
    for (int& x : list) {
        switch (x) {
        case HeldDepthUp: ++depth; continue;
        case HeldDepthDown: --depth; continue;
        case HeldLineEnd: last.fill(NoNode); continue;
        default: break;
        }
        if (!is_application_node(x) || contains(FixedLengthNodes, x))
            continue;
        const int l = parent_left_operand(x);
        if (is_application_node(l) && !scalar_shape(NodeShape[l]) && !contains(FixedLengthNodes, l))
            OpMark[NodeLink[l]] = 0;
        if (scalar_shape(NodeShape[x])) {
            x = ScalarEntry;
            continue;
        }
        OpMark[NodeLink[x]] = 0;
        const int t = element_type(x);
        const int y = last[t];
        last[t] = x;
        if (depth != 0 && y != NoNode) {
            const int holder = value_holder(y);
            if (holder != NoNode)
                make_variable(holder);
        }
    }
}

// A non-scalar entry without a variable whose parent's left operand holds
// a competing application of its type gets a variable.
void ResultVariables::competing_operands(const std::vector<int>& list)
{
    std::vector<int> candidates;
    for (int x : list)
        if (x >= 0 && is_application_node(x) && OpMark[NodeLink[x]] == 0)
            candidates.push_back(x);
    for (int x : candidates) {
        if (SEARCh(NodeType[x], parent_left_operand(x)) == 1)
            continue;
        const int holder = value_holder(x);
        if (holder != NoNode)
            make_variable(holder);
    }
}

// The own test of an application without operands: a non-scalar result
// of type t with a known first length competes when its row has rank 1 and
// further lengths.
bool niladic_competes(int t, int R)
{
    const int s = NodeShape[R];
    if (NodeType[R] != t || s < 0 || scalar_shape(s) || ShapeFirstLength[s] < 0)
        return false;
    // The row's columns as they stand (a rank-1 row normally has no
    // further lengths, so such a result rarely competes).
    return ShapeMoreLengths[s] >= 0 && tolerant_equal(ShapeRank[s], 1);
}

// An application of two boolean operands of more than one element may
// unpack them into integers, the left one into the integer scratch
// buffer, whatever its own result is (an inner product of two vectors
// gives a scalar): it competes with a held integer value.
bool unpacks_into_buffer(int t, int a, int b)
{
    const auto packed = [](int x) { return NodeType[x] == TypeBool && !scalar_shape(NodeShape[x]); };
    return t == TypeInt && a >= 0 && b >= 0 && packed(a) && packed(b);
}

}  // namespace

int make_result_variables(int fn)
{
    return ResultVariables(fn).run();
}

int SEARCh(int t, int R)
{
    // The search has no side effects, so it may stop at the first
    // competing node; an explicit stack keeps deep expressions off the
    // native stack.
    std::vector<int> stack{R};
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        if (!is_application_node(n))
            continue;
        const int e = NodeLink[n];
        const int a = OpLeft[e], b = OpRight[e];
        if (a < 0 && b < 0) {
            if (niladic_competes(t, n))
                return 0;
            continue;
        }
        if (is_assignment_node(n)) {
            // The target is no competitor; an indexed target's index
            // expression may hold one.
            stack.push_back(b);
            if (is_application_node(a))
                stack.push_back(OpRight[NodeLink[a]]);
            continue;
        }
        if ((NodeType[n] == t && !scalar_shape(NodeShape[n])) || unpacks_into_buffer(t, a, b))
            return 0;
        stack.push_back(b);
        if (a >= 0)
            stack.push_back(a);
    }
    return 1;
}

}  // namespace kav
