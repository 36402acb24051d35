// QSTREAM, QCOMB and SIMFIRST: the fusion decisions of an expression list.
#include "codegen/fusion.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "analysis/flow/function_store.h"
#include "analysis/typeshape/shapes.h"
#include "base/command.h"
#include "codegen/exprstate.h"
#include "codegen/genstate.h"
#include "codegen/naming.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// Plus, minus, times, maximum, minimum, power, logarithm, residue,
// binomial; divide and circle are not among them.
constexpr std::array LeftStreamCodes = {Prim::Plus,    Prim::Minus, Prim::Times,   Prim::Maximum, Prim::Minimum,
                                        Prim::Power,   Prim::Log,   Prim::Residue, Prim::Binomial};

bool is_assignment_node(int n)
{
    const int e = NodeLink[n];
    return OpClass[e] == OpClassCode::Primitive && OpCode[e] == Prim::Assign;
}

bool prints(int v) { return v == QuadOutputVar || v == QuoteQuadOutputVar; }

bool singleton_shape(int s) { return s == ScalarShape || s == OneElementShape || s == UnitMatrixShape; }

// The operand nodes of one side of the stream's operations: a boolean one
// of more than one element keeps the stream from being fused.
bool boolean_operands_single(const std::vector<int>& ops, const std::vector<int>& side)
{
    for (int e : ops) {
        const int n = side[e];
        if (n != -1 && NodeType[n] == TypeBool && !singleton_shape(NodeShape[n]))
            return false;
    }
    return true;
}

// The variable whose elements an operand node is read from, -1 when it
// is a constant or lies in no program variable.
int operand_variable(int n)
{
    if (n < 0)
        return -1;
    switch (NodeKind[n]) {
    case NodeKindCode::Var: return NodeValue[n] < 0 ? NodeLink[n] : -1;
    case NodeKindCode::Apply:
        if (is_assignment_node(n))
            return NodeLink[OpLeft[NodeLink[n]]];
        return OpMark[NodeLink[n]] >= 1 ? OpMark[NodeLink[n]] : -1;
    default: return -1;
    }
}

bool is_descriptor(int v) { return v >= FirstScalarTempVar && (VSTOFMT[v] == StoreVectorDescriptor || VSTOFMT[v] == StoreArrayDescriptor); }

// One more numbered pointer of this side and type, counted as naming
// would open it; false when the file head declares none further.
bool open_pointer(PointerSide side, int type)
{
    if (!further_pointer_exists(side, type))
        return false;
    std::array<int, 4>& counter = side == PointerSide::Result ? Stream.ResultPtrNumber
                                  : side == PointerSide::Left ? Stream.LeftPtrNumber
                                                              : Stream.RightPtrNumber;
    ++counter[type];
    return true;
}

bool operand_pointer(PointerSide side, int n)
{
    return !is_descriptor(operand_variable(n)) || open_pointer(side, NodeType[n]);
}

// The element pointers that the stream's nodes would open in its one loop:
// a pointer per descriptor operand on each side (the pending value of the
// node before needs none), and a numbered result pointer per inner
// assignment into a descriptor.  Counted on the naming counters from a
// fresh stream, which are put back afterwards.
bool pointers_suffice(const std::vector<int>& nodes)
{
    const StreamNaming kept = Stream;
    const int fuse = FuseScalars;
    Stream.LeftPtrNumber.fill(-1);
    Stream.RightPtrNumber.fill(-1);
    Stream.ResultPtrNumber.fill(-1);
    FuseScalars = 1;
    bool ok = true;
    for (size_t i = 0; ok && i < nodes.size(); ++i) {
        const int n = nodes[i];
        const int e = NodeLink[n];
        if (is_assignment_node(n)) {
            const int v = NodeLink[OpLeft[e]];
            ok = !is_descriptor(v) || open_pointer(PointerSide::Result, VarType[v]);
            continue;
        }
        if (OpLeft[e] != -1)
            ok = operand_pointer(PointerSide::Left, OpLeft[e]);
        const int r = OpRight[e];
        if (ok && r != -1 && (i == 0 || r != nodes[i - 1]))
            ok = operand_pointer(PointerSide::Right, r);
    }
    Stream.LeftPtrNumber = kept.LeftPtrNumber;
    Stream.RightPtrNumber = kept.RightPtrNumber;
    Stream.ResultPtrNumber = kept.ResultPtrNumber;
    FuseScalars = fuse;
    return ok;
}

// The left operand in hand is the value that a nested list, run inside
// the open stream, left pending in it: the list's record describes it
// (LeftStreamOpInfo, LeftStreamOpVar), not the list's reference, which
// names no constant and often no variable.
bool left_pending_in_stream()
{
    return Expr.Saved.LeftFromList != 0 && !contains(Stream.StoredLeftNodes, Naming.ExprNodes.front());
}

// Step C: the operand that carries the stream.  `left_in_record`: the
// left operand is described by the record of the list that left it
// pending in the stream.
void record_stream_operand(bool left_in_record)
{
    ExprListSaved& e = Expr.Saved;
    // Of two single elements the one of more axes carries the result's
    // shape: a scalar beside a 1 x 1 matrix does not.
    const OperandInfo& L = left_in_record ? e.LeftStreamOpInfo : Naming.LeftOpInfo;
    const OperandInfo& R = Naming.RightOpInfo;
    const bool left_shapes = L.Count != 1 || L.Rank > R.Rank;
    if (R.Count == 1 && left_shapes && left_carries_stream(e.ExprOpCodes)) {
        e.StreamOpInfo = L;
        e.StreamOpConst = e.LeftOpConst;
        e.StreamOpVar = left_in_record ? e.LeftStreamOpVar : e.LeftOpVar;
    } else {
        e.StreamOpInfo = Naming.RightOpInfo;
        e.StreamOpConst = e.RightOpConst;
        e.StreamOpVar = e.RightOpVar;
    }
}

// Step A: a later operation of the fused stream.
void continue_stream()
{
    ExprListSaved& e = Expr.Saved;
    // The node that reads back a stored value reads it as its right
    // operand; a left operand that a list left pending is taken all the
    // same.
    if (!contains(Stream.StoredOperandNodes, Naming.ExprNodes.front())) {
        Naming.RightOpInfo = e.StreamOpInfo;
        e.RightOpConst = e.StreamOpConst;
        e.RightOpVar = e.StreamOpVar;
    }
    // A left list that ends in an inner assignment leaves the assigned
    // variable, which the list's record describes, and no pending value.
    if (left_pending_in_stream()) {
        Naming.LeftOpInfo = e.LeftStreamOpInfo;
        e.LeftOpVar = e.LeftStreamOpVar;
    }
}

// The assigned variable of an assignment node.
int assigned_variable(int a) { return NodeLink[OpLeft[NodeLink[a]]]; }

// Node n lies in the expression whose root is `root`.
bool inside(int n, int root)
{
    for (int x = n; x != -1; x = LineRoot[x])
        if (x == root)
            return true;
    return false;
}

// The variables that the leaves of the expression rooted at n read.
void read_variables(int n, std::vector<int>& vars)
{
    if (n < 0)
        return;
    if (NodeKind[n] == NodeKindCode::Var) {
        vars.push_back(NodeLink[n]);
        return;
    }
    if (NodeKind[n] != NodeKindCode::Apply)
        return;
    const int e = NodeLink[n];
    // An assignment's target is written, not read; an indexed target
    // reads its index.
    const int left = OpLeft[e];
    if (!(is_assignment_node(n) && left >= 0 && NodeKind[left] == NodeKindCode::Var))
        read_variables(left, vars);
    read_variables(OpRight[e], vars);
}

// The loop computes every node of the stream at each element in list
// order, the pending values inside the statements of the nodes that take
// them.  A chain set aside beside a left operand is thus computed after
// the left operand's inner assignment has stored its element, though the
// line takes its value first; and a value that the left operand assigns
// without the loop (a leaf, or a value computed before it) misses the
// elements that earlier inner assignments store in the loop.  Either way
// the stream cannot carry that assignment: false, and the stream is not
// fused.
bool inner_assignments_keep_order(const std::vector<int>& nodes)
{
    for (size_t p = 0; p < nodes.size(); ++p) {
        const int a = nodes[p];
        if (!is_assignment_node(a))
            continue;
        const int x = assigned_variable(a);
        const bool in_loop = p > 0 && nodes[p - 1] == OpRight[NodeLink[a]];
        std::vector<int> stored_before;
        for (size_t q = 0; q < p; ++q) {
            const int n = nodes[q];
            const bool assigns = is_assignment_node(n);
            if (assigns)
                stored_before.push_back(assigned_variable(n));
            if (inside(n, a))
                continue;
            const int e = NodeLink[n];
            const int left = assigns ? n : OpLeft[e];
            if (operand_variable(left) == x || operand_variable(OpRight[e]) == x)
                return false;
        }
        if (in_loop)
            continue;
        std::vector<int> reads;
        read_variables(OpRight[NodeLink[a]], reads);
        for (int v : reads)
            if (contains(stored_before, v))
                return false;
    }
    return true;
}

// Steps B.6 to B.8: a new stream begins; its inner assignments name the
// nodes whose values they store and the nodes that read them back.  False
// when an inner assignment prints.
bool start_stream(const std::vector<int>& nodes)
{
    start_stream_naming();
    Segment.StreamBodyPending = 0;
    Segment.StreamBodyLineLengths.clear();
    Segment.StreamBodyText.assign(1, ' ');
    std::vector<size_t> assigns;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (is_assignment_node(nodes[i]))
            assigns.push_back(i);
    if (assigns.empty())
        return true;
    std::vector<int>& stored = Stream.StoredStreamNodes;
    stored.clear();
    for (size_t p : assigns)
        stored.push_back(nodes[p]);
    for (size_t p : assigns)
        if (prints(assigned_variable(nodes[p])))
            return false;
    stored.clear();
    Stream.StoredOperandNodes.clear();
    Stream.StoredLeftNodes.clear();
    for (size_t p : assigns) {
        const int a = nodes[p];
        // The node that computes the assigned value in the loop stores it
        // there.  A value that the loop does not compute (a leaf, or an
        // operation of no stream) is stored before the loop, where the
        // list meets the assignment.  No inner assignment stands first in
        // a stream.
        if (p > 0 && nodes[p - 1] == OpRight[NodeLink[a]])
            stored.push_back(nodes[p - 1]);
        if (p + 1 == nodes.size())
            continue;
        // The parent reads the stored value back: on the right when the
        // assignment is its right operand, else on the left, the stream's
        // value set aside beside that left operand on the right.
        const int reader = LineRoot[a];
        if (OpLeft[NodeLink[reader]] == a)
            Stream.StoredLeftNodes.push_back(reader);
        else
            Stream.StoredOperandNodes.push_back(reader);
    }
    return true;
}

// A shape one of whose lengths is known to be 0.  Its value has no
// elements; the scalar functions compute nothing for it, so no loop of a
// stream is to carry it.
bool known_empty(int s)
{
    if (s < 0 || real_to_int(ShapeRank[s]) < 1)
        return false;
    if (ShapeFirstLength[s] == 0)
        return true;
    const int rank = real_to_int(ShapeRank[s]);
    const int m = ShapeMoreLengths[s];
    if (m < 0)
        return false;
    for (int k = 0; k + 1 < rank; ++k)
        if (NCVTAIL[m + k] == 0)
            return true;
    return false;
}

bool any_known_empty(const std::vector<int>& nodes)
{
    return std::any_of(nodes.begin(), nodes.end(), [](int n) { return known_empty(NodeShape[n]); });
}

// Step B: decides at a stream's head whether it is fused.
void decide_stream()
{
    const int node = Naming.ExprNodes.front();
    const auto at = std::find(StreamHeadNodes.begin(), StreamHeadNodes.end(), node);
    const int k = static_cast<int>(at - StreamHeadNodes.begin());
    FuseScalars = k < Segment.StreamHeadCount && at != StreamHeadNodes.end();
    if (FuseScalars == 0)
        return;
    const StreamBlock& s = Loaded.Streams;
    const int start = s.StreamStarts[k], length = s.StreamLengths[k];
    std::vector<int> nodes(s.StreamNodeList.begin() + start, s.StreamNodeList.begin() + start + length);
    std::vector<int> ops;
    for (int n : nodes)
        ops.push_back(NodeLink[n]);
    // B.3: assignments at the end of the stream are stored after its loop.
    size_t t = 0;
    while (t < nodes.size() && is_assignment_node(nodes[nodes.size() - 1 - t]))
        ++t;
    if (t > 0) {
        if (nodes.size() == t + 1) {
            FuseScalars = 0;
            return;
        }
        const auto tail = std::find(StreamTailNodes.begin(), StreamTailNodes.end(), nodes.back());
        if (tail != StreamTailNodes.end())
            *tail = nodes[nodes.size() - 1 - t];
        nodes.resize(nodes.size() - t);
    }
    // B.4, B.5 and the pointer limit.
    if (!boolean_operands_single(ops, OpLeft) || !boolean_operands_single(ops, OpRight) || !pointers_suffice(nodes) ||
        any_known_empty(nodes) || !inner_assignments_keep_order(nodes)) {
        FuseScalars = 0;
        return;
    }
    if (!start_stream(nodes))
        FuseScalars = 0;
}

}  // namespace

bool left_carries_stream(int code)
{
    return std::any_of(LeftStreamCodes.begin(), LeftStreamCodes.end(), [&](Prim p) { return code == p; });
}

void QSTREAM()
{
    // A stream open before this operation runs through its left operand's
    // nested list too; a stream that starts here began after that list.
    const bool open = FuseScalars != 0;
    if (open) {
        if (Expr.Saved.FirstOpPending == 0 && Naming.StreamBreak == 0) {
            continue_stream();
            // A value stored before the loop, read back on the right, is
            // an operand like a leaf: the stream goes on from it (the
            // list's first operation stored it, and recorded nothing).
            const int node = Naming.ExprNodes.front();
            if (!contains(Stream.StoredOperandNodes, node) || reads_stored_value(node, PointerSide::Right))
                return;
        }
    } else {
        decide_stream();
        if (FuseScalars == 0)
            return;
    }
    record_stream_operand(open && left_pending_in_stream());
}

std::vector<int> QCOMB()
{
    if (FuseScalars == 0)
        return {};
    const ExprListSaved& e = Expr.Saved;
    const std::string& text = e.PendingRightText;
    const int n = static_cast<int>(text.size());
    const int start = iNCX0(n, 'W');
    Expr.Saved.ParentNodes = {start};
    std::copy(text.begin(), text.end(), CharPool.begin() + start);
    const OperandInfo& s = e.StreamOpInfo;
    return {s.Type, s.Rank, s.IsConstant, s.Number, s.Count, e.StreamOpVar, n, start};
}

void SIMFIRST()
{
    ExprListSaved& e = Expr.Saved;
    NamingState& n = Naming;
    e.ThirdOpConst = IndexOrigin;
    // An integer scalar constant: rows 0 and 1 hold the numbers 0 and 1.
    n.ThirdOpInfo = {TypeInt, 0, 1, IndexOrigin, 1};
    n.LeftOpTypes = n.RightOpTypes;
    e.LeftOpVar = e.RightOpVar;
    e.LeftOpConst = e.RightOpConst;
    e.LeftOpRef = {e.LeftOpConst, e.LeftOpVar, n.LeftOpTypes};
    n.LeftOpInfo = n.RightOpInfo;
    n.ExprLeftNodes = {OpRight[e.ExprOps]};
}

}  // namespace kav
