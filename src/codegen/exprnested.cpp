// Left operands that are expressions, nested expression lists, the index
// of an indexed assignment and the parts of a ';' index list.
#include <algorithm>
#include <string>

#include "analysis/typeshape/shapes.h"
#include "codegen/emit.h"
#include "codegen/exprlist.h"
#include "codegen/exprwalk.h"
#include "codegen/genstate.h"
#include "codegen/result_shape.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

bool is_index_list(int n)
{
    if (!is_apply(n))
        return false;
    const int e = NodeLink[n];
    return OpClass[e] == OpClassCode::Primitive && OpCode[e] == Prim::IndexSep;
}

// Placeholder rows carry no value an index can use.
double usable_index_value(int n)
{
    const double c = NodeValue[n];
    return c >= FirstPlaceholderConst && c <= LastPlaceholderConst ? -1.0 : c;
}

OperandInfo describe(const std::vector<int>& r)
{
    return CONVERT({static_cast<double>(r[0]), static_cast<double>(r[1]), static_cast<double>(r[2])});
}

}  // namespace

int spine_start(int n)
{
    int x = n;
    for (;;) {
        const int c = OpRight[NodeLink[x]];
        if (c == -1)
            return x;
        x = c;
        if (!is_apply(c))
            return x;
    }
}

namespace {

// One bit on IndexListStack for the length of a nested list, also when a
// stop unwinds it.
struct IndexListBit {
    explicit IndexListBit(int bit) { IndexListStack.insert(IndexListStack.begin(), bit); }
    ~IndexListBit() { IndexListStack.erase(IndexListStack.begin()); }
    IndexListBit(const IndexListBit&) = delete;
    IndexListBit& operator=(const IndexListBit&) = delete;
};

}  // namespace

std::vector<int> nested_list(int top, int first, int index_list)
{
    std::vector<double> r;
    {
        const IndexListBit bit(index_list);
        const ListActivationSave kept;
        r = TREELIST({top}, {first});
    }
    std::vector<int> rounded;
    for (double x : r)
        rounded.push_back(real_to_int(x));
    while (rounded.size() < 7)
        rounded.push_back(rounded.size() < 3 ? 0 : -1);
    return rounded;
}

// The left operand of the operation in hand is a function application.
WalkStep ListWalk::left_operand()
{
    if (IndexListNode != 0)
        return nested_left_list();
    const int m = left_node();
    e.LeftOpConst = known_operation_value(m);
    const bool indexed_target = IsAssignNode != 0 && OpCode[NodeLink[m]] == Prim::Index;
    if (e.LeftOpConst != -1 && !indexed_target) {
        // Only the assignments inside a known left operand are compiled.
        set_current_node(m);
        Naming.LeftOpTypes = NodeType[m];
        const storetmp kept(storetmp::SearchFields);
        SEARCHAS({m});
        kept.restore();
        LeftOperandDone = 1;
        if (IndexedTargetFlag != 0) {
            Naming.RightOpTypes = Naming.LeftOpTypes;
            e.RightOpConst = e.LeftOpConst;
            return WalkStep::IndexedAssignment;
        }
        return WalkStep::Finished;
    }
    IndexedTargetFlag = IsAssignNode;
    if (IndexedTargetFlag != 0)
        return WalkStep::IndexedAssignment;
    return nested_left_list();
}

namespace {

// Back in the stream after a nested left list: r0 counts the right value
// again, from `saved`.  A left value still pending whose count is open
// left that count in r0, and the two are joined as a scalar function
// joins its operands' counts: equal, or one of them 1.
void join_pending_counts(const std::string& saved, bool left_count_in_r0)
{
    if (!left_count_in_r0) {
        GEN("  r0=" + saved + ";");
        return;
    }
    GEN("  sw=r0; r0=" + saved + ";");
    GEN("  if (r0!=sw) {if (r0==1) r0= sw;");
    GEN("  else if (sw!=1)");
    GENLE();
    GEN("}");
}

// The registers kc[0] to kc[6] keep the stream's count across nested
// left lists, one per level of nesting.  They are the keeper's own: the
// generators of the operations inside a nested list may write any of the
// work registers.  The segment declares as many as its deepest level
// used.
constexpr int CountRegisters = 7;
int KeptCounts = 0;

std::string count_register(int level) { return "kc[" + std::to_string(level) + "]"; }

// One level of kept count, for the extent of a nested left list.
struct KeptCount {
    bool on;
    explicit KeptCount(bool keep) : on(keep)
    {
        if (!on)
            return;
        hold_register(count_register(KeptCounts));
        ++KeptCounts;
        Segment.KeptCountDepth = std::max(Segment.KeptCountDepth, KeptCounts);
    }
    ~KeptCount()
    {
        if (!on)
            return;
        --KeptCounts;
        release_register(count_register(KeptCounts));
    }
    KeptCount(const KeptCount&) = delete;
    KeptCount& operator=(const KeptCount&) = delete;
};

// The scratch buffer the right operand is read from: its own, or inside
// an open stream the buffer of the stream's pending operand; -1 for none.
int right_operand_buffer(const ExprListSaved& e)
{
    if (e.RightOpConst < 0 && is_scratch_buffer(e.RightOpVar))
        return e.RightOpVar - FirstScratchVar;
    if (FuseScalars != 0 && is_scratch_buffer(e.StreamOpVar))
        return e.StreamOpVar - FirstScratchVar;
    return -1;
}

// The right operand's scratch buffer, held for the extent of the nested
// list that computes the left operand.  The list's operations may name
// that buffer as their target without writing it (the non-final nodes of
// a fused stream), and naming a target resets its recorded count and
// lengths: restore() gives the right operand back the record it had.
struct HeldBuffer {
    int type;
    double rank = -1, count = -1, first = -1, more = -1;
    explicit HeldBuffer(const ExprListSaved& e)
        : type(right_operand_buffer(e))
    {
        if (type < 0)
            return;
        ++HeldBufferLists[type];
        rank = Naming.REGRNK[type];
        count = Naming.BufferLen[type];
        first = e.BufferFirstLength[type];
        more = e.BufferMoreLengths[type];
    }
    void restore(ExprListSaved& e) const
    {
        if (type < 0)
            return;
        Naming.REGRNK[type] = rank;
        Naming.BufferLen[type] = count;
        e.BufferFirstLength[type] = first;
        e.BufferMoreLengths[type] = more;
    }
    ~HeldBuffer()
    {
        if (type >= 0)
            --HeldBufferLists[type];
    }
    HeldBuffer(const HeldBuffer&) = delete;
    HeldBuffer& operator=(const HeldBuffer&) = delete;
};

}  // namespace

// A nested list computes the left operand; its value and a stream it left
// pending become the left operand's.
WalkStep ListWalk::nested_left_list()
{
    const HeldBuffer held(e);
    const int m = left_node();
    // Inside an open stream r0 counts the pending right value, and the
    // nested list loads r0 with counts of its own: kc[level] keeps it.
    const bool keep_count = FuseScalars != 0 && e.StreamOpInfo.Count < 0 && KeptCounts < CountRegisters;
    const std::string saved = count_register(KeptCounts);
    if (keep_count)
        GEN("  " + saved + "=r0;");
    // A stream of known count has not loaded r0, which the nested list's
    // shape checks compare with the stream's count: load it here.
    if (FuseScalars != 0 && e.StreamOpInfo.Count >= 0)
        GEN0(Naming, 1, e.StreamOpInfo.Count);
    const KeptCount level(keep_count);
    set_current_node(m);
    const std::vector<int> r = nested_list(m, spine_start(m), 0);
    e.LeftOpRef = {r[0], r[1], r[2]};
    e.LeftOpConst = r[0];
    e.LeftFromList = 1;
    e.LeftOpVar = r[1];
    // The value of an assignment lies in the assigned variable, in that
    // variable's type.
    Naming.LeftOpTypes = held_value_type(r[0], r[1], NodeType[m]);
    QRESTOREBV(std::vector<double>(r.begin(), r.end()));
    set_current_node(LineRoot[m]);
    // A list that ends in an inner assignment of the stream leaves the
    // assigned variable, which the loop has stored or the list before it.
    const bool takes_pending = FuseScalars != 0 && r.size() >= 15 && !contains(Stream.StoredLeftNodes, LineRoot[m]);
    if (takes_pending) {
        e.LeftStreamOpInfo = {r[7], r[8], r[9], r[10], r[11]};
        e.LeftStreamOpVar = r[12];
        const int n = std::max(r[13], 0);
        e.PendingLeftText.assign(CharPool.begin() + r[14], CharPool.begin() + r[14] + n);
        // The left operand's value is that text, still to be computed in
        // the loop of the stream it joins.
        Naming.LeftPending = n > 0 ? 1 : 0;
    }
    // The left value's record stands unless it is pending: a value still
    // to be computed in the stream's loop is in no buffer, whatever buffer
    // its list named.
    const bool left_pending = takes_pending && r[13] > 0;
    if (left_pending || r[0] >= 0 || r[1] != FirstScratchVar + held.type)
        held.restore(e);
    if (keep_count)
        join_pending_counts(saved, Naming.LeftPending != 0 && e.LeftStreamOpInfo.Count < 0);
    return IndexListNode != 0 ? WalkStep::IndexPart : WalkStep::OperandPrep;
}

// The value of A[I]<-A that a parent takes is A before the stores: the
// analysis gave the assignment a variable, which takes a copy of the
// value first; the stores read that copy, and the parent takes it.  It
// is the assignment's target from here on, so that a list ending at the
// assignment (a left operand) returns it rather than the target of an
// embedded A<-E that computed the value.
void ListWalk::hold_assigned_value()
{
    const int held = OpMark[NodeLink[current_node()]];
    if (held <= 0)
        return;
    ListStore(Naming, {held}, as_vector(right_operand_ref()));
    e.RightOpConst = -1;
    e.RightOpVar = held;
    Naming.RightOpTypes = VarType[held];
    targ = held;
}

// A[I]<-value: the index becomes the third operand, computed first when
// it is an expression, and the indexing generator stores the value.
WalkStep ListWalk::indexed_assignment()
{
    const int target = left_node();
    const int idx = OpRight[NodeLink[target]];
    set_current_node(idx);
    e.IndexNode = idx;
    e.ThirdOpConst = usable_index_value(idx);
    const NodeKindCode kind = NodeKind[idx];
    if (e.ThirdOpConst != -1 && (kind == NodeKindCode::NumConst || kind == NodeKindCode::Var)) {
        // A simple index: described whatever its link, so that no stale
        // index of an earlier operation is left.
        const int c = real_to_int(e.ThirdOpConst);
        e.ThirdOpVar = NodeLink[idx];
        const int type = QIDT({c}, {NodeLink[idx]}).front();
        Naming.ThirdOpInfo = CONVERT({e.ThirdOpConst, e.ThirdOpVar, static_cast<double>(type)});
    } else {
        e.ExprOps = NodeLink[idx];
        const int start = is_apply(idx) ? spine_start(idx) : idx;
        const int parts = is_index_list(idx);
        std::vector<int> r = nested_list(idx, start, parts);
        // A list that is one variable leaf leaves the type open.
        if (r[2] < 0)
            r[2] = NodeType[idx];
        e.ThirdOpConst = r[0];
        e.ThirdOpVar = r[1];
        Naming.ThirdOpInfo = describe(r);
        QRESTOREBV(std::vector<double>(r.begin(), r.end()));
        if (parts != 0)
            UNPACKIDX();
    }
    const int a = NodeLink[OpLeft[NodeLink[target]]];
    e.LeftOpRef = {-1, a, VarType[a]};
    set_current_node(LineRoot[LineRoot[idx]]);
    IsAssignNode = 1;
    hold_assigned_value();
    e.RightOpRef = {static_cast<double>(e.RightOpConst), static_cast<double>(e.RightOpVar),
                    static_cast<double>(Naming.RightOpTypes)};
    Naming.RightOpInfo = CONVERT(e.RightOpRef);
    // A value whose node holds one element is one element, also in a
    // variable of open count (X[I]<-(X<-,S)): the stores spread it, and
    // the naming reads it at its first element.
    if (Naming.RightOpInfo.Count < 0 && one_element_shape(NodeShape[OpRight[NodeLink[current_node()]]]))
        Naming.RightOpInfo.Count = 1;
    const storetmp kept(storetmp::IndexTarget);
    GENINDEXA({a});
    kept.restore();
    return WalkStep::EndOfOperation;
}

// One part of a ';' list is in the Left fields: it becomes the third
// operand and the list's value so far.
WalkStep ListWalk::index_part()
{
    e.ThirdOpVar = e.LeftOpVar;
    e.ThirdOpConst = e.LeftOpConst;
    const std::vector<int> v{e.LeftOpConst, e.LeftOpVar, Naming.LeftOpTypes};
    Naming.ThirdOpInfo = describe(v);
    std::vector<double> result(v.begin(), v.end());
    const std::array<double, 4> b = ADDBVL(result);
    result.insert(result.end(), b.begin(), b.end());
    e.ListResult = result;
    if (current_node() == L)
        return WalkStep::ListBuilt;
    set_current_node(LineRoot[current_node()]);
    return WalkStep::Operation;
}

}  // namespace kav
