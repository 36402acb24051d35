#include "analysis/constants/consflow.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "analysis/constants/evaluate.h"
#include "analysis/flow/dataflow.h"
#include "base/activation.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

bool is_application(int n) { return NodeKind[n] == NodeKindCode::Apply; }
bool is_assignment(int E) { return OpClass[E] == OpClassCode::Primitive && OpCode[E] == Prim::Assign; }
bool has_value(int n) { return NodeValue[n] != -1; }

// The numeric flag of an operand: 1 for a NumConstTable row, 0 for a
// StrConstTable row.
int numeric_flag(int n) { return NodeType[n] != TypeChar ? 1 : 0; }

// A plain or indexed assignment that does not assign one of the
// function's own header variables, to a variable that is not global, is
// listed for constant propagation.
void note_foreign(int x, bool own)
{
    if (!own && VarScopeDepth[x] != 0)
        ConsFlowList.push_back(x);
}

// Records the answer [flag, row] of a fold on application P.
void record_fold(int P, const std::array<int, 2>& pair)
{
    const auto [f, r] = pair;
    Cons.FoldResult = r;
    NodeValue[P] = r;
    if (r < 0)
        return;  // no constant made: P keeps its type and shape
    if (f == 0) {
        NodeShape[P] = StrShape[r];
        NodeType[P] = TypeChar;
    } else {
        NodeShape[P] = ConstShape[r];
        NodeType[P] = ConstType[r];
    }
}

void fold_monadic(int P, int operand)
{
    FoldNode = P;
    record_fold(P, COMPUTE1(Cons.FoldFn, {numeric_flag(operand), NodeValue[operand]}));
}

void fold_dyadic(int P, int left, int right)
{
    FoldNode = P;
    record_fold(P, COMPUTE2(Cons.FoldFn, {numeric_flag(left), numeric_flag(right), NodeValue[left], NodeValue[right]}));
}

// Whether the constant that node n equals is empty.
bool empty_value(int n)
{
    const int r = NodeValue[n];
    return NodeType[n] == TypeChar ? StrLength[r] == 0 : real_to_int(ConstLength[r]) == 0;
}

// The variable that assignment node P assigns, plainly or indexed.
int assigned_variable(int P)
{
    const int target = OpLeft[NodeLink[P]];
    return names_variable(target) ? NodeLink[target] : NodeLink[OpLeft[NodeLink[target]]];
}

bool indexes_a_variable(int target)
{
    if (!is_application(target))
        return false;
    const int E = NodeLink[target];
    return OpClass[E] == OpClassCode::Primitive && OpCode[E] == Prim::Index && OpLeft[E] >= 0 &&
           names_variable(OpLeft[E]);
}

// A call of a defined function: its data-flow phase runs first when it
// has not been analysed, then its non-local definitions apply here.
void call(int E, StatementLists& st)
{
    const int callee = OpCode[E];
    if (!FnToAnalyse[callee]) {
        std::vector<int> args = Flow.sets.CurPlainDefs;
        args.push_back(-1);
        args.insert(args.end(), Flow.sets.CurIndexDefs.begin(), Flow.sets.CurIndexDefs.end());
        DATAFLOW(callee, args);
    }
    const int plain = FnNonlocalDefCount[callee];
    const int indexed = FnNonlocalUseCount[callee];
    const int s = FnNonlocalVarStart[callee];
    std::vector<int> CP, CI, VP, VI;
    if (s >= 0) {
        CP.assign(IntPool.begin() + s, IntPool.begin() + s + plain);
        CI.assign(IntPool.begin() + s + plain, IntPool.begin() + s + plain + indexed);
    }
    for (int n : CP)
        VP.push_back(NodeLink[n]);
    for (int n : CI)
        VI.push_back(NodeLink[n]);
    Flow.sets.call(CP, CI);
    st.call(CP, VP, CI, VI, Flow.tables.DefSites);
}

// What a descent saves and the end of its subtree restores.
struct WalkFrame {
    int StopNode;
    bool ReadAllSingle;
    int ReadVarMark;
    bool ClimbStep;
    int AscentCount;
    bool AssignPending;
    bool HeldFlag;
    int SetAsideLength;
    int SetAsideStart;
    bool StreamResumable;
};

// The steps of the walk; each names the next.
enum class Step {
    WalkStart,
    Leaf,
    Finished,
    TakeUp,
    LeftOperand,
    Descent,
    UpFromLeftLeaf,
    Dyadic,
    Monadic,
    Assignment,
    BackToIndexed,
    EndOfWalk,
    LineDone,
};

// The walk of one line.  The state that a callee's constant flow must
// leave alone lives here or in Cons, which DATAFLOW keeps around the
// callee's run.
class LineWalk {
public:
    LineWalk(int root, int first, StatementLists& st, std::vector<int>& held)
        : WalkNode(first), LineRootNode(root), StopNode(root), LineHeldOperands(held), st_(st)
    {
    }

    void run()
    {
        Cons.Streams.SetAsideStreams.clear();
        Cons.Streams.StreamResumable = true;
        Step next = Step::WalkStart;
        while (next != Step::LineDone)
            next = step(next);
    }

private:
    Step step(Step s)
    {
        switch (s) {
        case Step::WalkStart: return walk_start();
        case Step::Leaf: return leaf();
        case Step::Finished: return finished();
        case Step::TakeUp: return take_up();
        case Step::LeftOperand: return left_operand();
        case Step::Descent: return descent();
        case Step::UpFromLeftLeaf: return up_from_left_leaf();
        case Step::Dyadic: return dyadic();
        case Step::Monadic: return monadic();
        case Step::Assignment: return assignment();
        case Step::BackToIndexed: return back_to_indexed();
        case Step::EndOfWalk: return end_of_walk();
        case Step::LineDone: break;
        }
        return Step::LineDone;
    }

    void stream(StreamStep K) { CSTREAM(Cons.Streams, K, WalkNode, Cons.FoldFn); }

    // Of the line, of a left operand or of an index.
    Step walk_start()
    {
        ReadVarMark = -1;
        HeldFlag = false;
        AscentCount = 0;
        ClimbStep = true;
        LeftLeafStep = false;
        if (is_application(WalkNode)) {  // a niladic call
            WalkLink = NodeLink[WalkNode];
            return Step::TakeUp;
        }
        return Step::Leaf;
    }

    Step leaf()
    {
        if (names_variable(WalkNode)) {
            const int x = NodeLink[WalkNode];
            if (ReadAllSingle) {
                ReadVarMark = x;
                ReadAllSingle = VSINASM[x] != AssignedAgain;
            }
            st_.use(WalkNode);
        }
        if (LeftLeafStep)
            return Step::UpFromLeftLeaf;
        return ClimbStep ? Step::Finished : Step::BackToIndexed;
    }

    // The value of WalkNode is settled: climb to its parent.
    Step finished()
    {
        if (WalkNode == StopNode)
            return Step::EndOfWalk;
        Cons.FoldRightNode = WalkNode;
        HeldFlag = AssignPending && is_application(WalkNode) && is_assignment(NodeLink[WalkNode]) &&
                   assigned_variable(WalkNode) > QuoteQuadOutputVar;
        AssignPending = false;
        WalkNode = LineRoot[WalkNode];
        WalkLink = NodeLink[WalkNode];
        ++AscentCount;
        return Step::TakeUp;
    }

    Step take_up()
    {
        LeftNode = OpLeft[WalkLink];
        if (OpClass[WalkLink] == OpClassCode::Defined) {
            Cons.FoldFn = -1;  // a function number is no primitive code
            stream(StreamStep::Close);
            if (LeftNode == -1) {
                call(WalkLink, st_);
                ReadAllSingle = false;
                return Step::Finished;
            }
            return Step::LeftOperand;
        }
        if (LeftNode == -1)
            return Step::Monadic;
        Cons.FoldFn = OpCode[WalkLink];
        AssignPending = Cons.FoldFn == Prim::Assign;
        return AssignPending ? Step::Assignment : Step::LeftOperand;
    }

    // A dyadic application whose right operand is done.
    Step left_operand()
    {
        if (!is_application(LeftNode)) {
            const bool streamable =
                OpClass[WalkLink] == OpClassCode::Primitive && is_streamable_dyadic(OpCode[WalkLink]);
            stream(streamable ? StreamStep::Append : StreamStep::Close);
            LeftLeafStep = true;
            WalkNode = LeftNode;
            return Step::Leaf;
        }
        ResumableAbove = Cons.Streams.StreamResumable;
        stream(StreamStep::SetAside);
        WalkNode = LeftNode;
        return Step::Descent;
    }

    // Into a left operand or an index, whose root is WalkNode.
    Step descent()
    {
        if (AscentCount > 1 && !HeldFlag)
            LineHeldOperands.push_back(OpRight[WalkLink]);  // a computed value that must survive the subtree
        const StreamBuilder& b = Cons.Streams;
        WalkFrames.push_back({StopNode, ReadAllSingle, ReadVarMark, ClimbStep, AscentCount, AssignPending, HeldFlag,
                              b.SetAsideLength, b.SetAsideStart, ResumableAbove});
        LineHeldOperands.push_back(HeldDepthUp);
        StopNode = WalkNode;
        while (is_application(WalkNode) && OpRight[NodeLink[WalkNode]] != -1)
            WalkNode = OpRight[NodeLink[WalkNode]];
        Cons.Streams.drop();
        ReadAllSingle = true;
        AssignPending = false;
        return Step::WalkStart;
    }

    Step up_from_left_leaf()
    {
        LeftNode = WalkNode;
        WalkNode = LineRoot[WalkNode];
        WalkLink = NodeLink[WalkNode];
        if (!has_value(LeftNode) && names_variable(LeftNode)) {
            const int y = NodeLink[LeftNode];
            ReadAllSingle = ReadAllSingle && VSINASM[y] != AssignedAgain;
            if (ReadAllSingle && ReadVarMark <= y)
                ReadVarMark = y;
        }
        return Step::Dyadic;
    }

    // WalkNode: an application P whose operands LeftNode and FoldRightNode
    // are both done.
    Step dyadic()
    {
        if (OpClass[WalkLink] == OpClassCode::Defined) {
            call(WalkLink, st_);
            ReadAllSingle = false;
            return Step::Finished;
        }
        Cons.FoldFn = OpCode[WalkLink];
        if (Cons.FoldFn == Prim::Assign)
            return Step::Assignment;
        const int P = WalkNode;
        const int right = Cons.FoldRightNode;
        if (!has_value(LeftNode)) {
            // Indexing by an empty constant gives the empty vector of the
            // indexed array's kind.
            if (Cons.FoldFn == Prim::Index && has_value(right) && empty_value(right)) {
                const bool numeric = NodeType[LeftNode] != TypeChar;
                record_fold(P, {numeric ? 1 : 0, numeric ? EmptyConst : EmptyStrConst});
            }
        } else if (NodeType[LeftNode] <= TypeInt && NodeValue[LeftNode] == FalseConst && Cons.FoldFn == Prim::Reshape) {
            // 0 reshaped: the empty vector of the right operand's kind,
            // whatever the right operand is.
            const bool numeric = NodeType[right] != TypeChar;
            record_fold(P, {numeric ? 1 : 0, numeric ? EmptyConst : EmptyStrConst});
        } else if (has_value(right) && Cons.FoldFn != Prim::IndexSep && Cons.FoldFn != Prim::Deal) {
            fold_dyadic(P, LeftNode, right);
        }
        if (has_value(P))
            Cons.Streams.leave(P);
        return Step::Finished;
    }

    // WalkNode: a monadic primitive application, FoldRightNode its operand.
    Step monadic()
    {
        stream(is_streamable_monadic(OpCode[WalkLink]) ? StreamStep::Append : StreamStep::Close);
        Cons.FoldFn = OpCode[WalkLink];
        if (has_value(Cons.FoldRightNode) && Cons.FoldFn != Prim::Roll)
            fold_monadic(WalkNode, Cons.FoldRightNode);
        if (has_value(WalkNode))
            Cons.Streams.leave(WalkNode);
        return Step::Finished;
    }

    // WalkNode: assignment P of FoldRightNode to LeftNode.
    Step assignment()
    {
        const int P = WalkNode;
        const int value = Cons.FoldRightNode;
        NodeValue[P] = NodeValue[value];
        NodeType[P] = NodeType[value];
        NodeShape[P] = NodeShape[value];
        ClimbStep = NodeKind[LeftNode] == NodeKindCode::Var;
        LeftLeafStep = false;
        if (names_variable(LeftNode)) {
            stream(StreamStep::Append);  // the assignment continues its right side's chain
            plain_assignment(P, LeftNode, value);
            return Step::Finished;
        }
        if (!indexes_a_variable(LeftNode)) {
            std::printf("%s\n", ErrorMessages(33).c_str());
            StopLine();
        }
        const int index = indexed_assignment(P, LeftNode);
        if (index < 0) {
            stream(StreamStep::Close);
            ClimbStep = true;
            return Step::Finished;
        }
        WalkNode = index;
        if (!is_application(index))
            return Step::Leaf;
        // The index is walked with nothing set aside.
        ResumableAbove = Cons.Streams.StreamResumable;
        Cons.Streams.SetAsideLength = 0;
        Cons.Streams.SetAsideStart = -1;
        return Step::Descent;
    }

    void plain_assignment(int P, int target, int value)
    {
        const int x = NodeLink[target];
        const bool own = contains(Cons.HeaderVars, x);
        Cons.OwnAssignOnly = Cons.OwnAssignOnly && own;
        switch (VSINASM[x]) {
        case NotAssigned:
            VarCopyB[x] = ReadVarMark;
            note_foreign(x, own);
            VarCopyA[x] = P;
            VSINASM[x] = AssignedOnce;
            if (x > QuoteQuadOutputVar && has_value(value))  // 0..3 hold no constant
                VarValue[x] = NodeValue[value];
            ReadVarMark = x;
            break;
        case AssignedOnce:
        case AssignedAgain:
            VSINASM[x] = AssignedAgain;
            ReadAllSingle = false;
            note_foreign(x, own);
            break;
        default: ERRMSG("COMPILER ERROR: VSINASM MUST BE _1 OR 0 OR 1");
        }
        st_.assign(P, target, false);
        Flow.sets.assign_plain(target);
    }

    // Records the indexed assignment P to the "[" application `target`;
    // the index expression, to be walked next.
    int indexed_assignment(int P, int target)
    {
        const int E = NodeLink[target];
        const int V = OpLeft[E];
        const int x = NodeLink[V];
        // The value of A[I]<-E is E, held in no variable whatever the
        // index: a parent that evaluates a left operand afterwards must
        // find it listed among the held operands.
        AssignPending = false;
        switch (VSINASM[x]) {
        case NotAssigned:
            std::printf("A variable must be assigned inside compilation unit before indexed\n");
            StopLine();
        case AssignedOnce: VSINASM[x] = AssignedAgain; break;
        case AssignedAgain: break;
        default: ERRMSG("COMPILER ERROR: VSINASM MUST BE _1 OR 0 OR 1");
        }
        ReadAllSingle = false;
        note_foreign(x, contains(Cons.HeaderVars, x));
        st_.assign(P, V, true);
        Flow.sets.assign_indexed(V);
        return OpRight[E];
    }

    // The index is done: over the "[" application to the assignment.
    Step back_to_indexed()
    {
        WalkNode = LineRoot[LineRoot[WalkNode]];
        WalkLink = NodeLink[WalkNode];
        stream(StreamStep::Close);
        ClimbStep = true;
        return Step::Finished;
    }

    // WalkNode is StopNode.
    Step end_of_walk()
    {
        Cons.Streams.end_walk(LineRootNode);
        if (WalkFrames.empty())
            return Step::LineDone;
        const WalkFrame f = WalkFrames.back();
        WalkFrames.pop_back();
        StopNode = f.StopNode;
        ReadAllSingle = f.ReadAllSingle && ReadAllSingle;
        ClimbStep = f.ClimbStep;
        AscentCount = f.AscentCount;
        AssignPending = f.AssignPending;
        HeldFlag = f.HeldFlag;
        StreamBuilder& b = Cons.Streams;
        b.SetAsideLength = f.SetAsideLength;
        b.SetAsideStart = f.SetAsideStart;
        const bool resume = b.SetAsideLength > 0 && b.StreamResumable;
        stream(resume ? StreamStep::Resume : StreamStep::Close);
        // A chain closed inside a left operand, before or after its own
        // set-aside, leaves part of that operand outside every stream: the
        // enclosing application's left operand is then computed before its
        // own loop, and the segment set aside for its right operand is not
        // resumed either.
        b.StreamResumable = resume && f.StreamResumable;
        if (LineHeldOperands.back() == HeldDepthUp)
            LineHeldOperands.pop_back();  // nothing was held inside
        else
            LineHeldOperands.push_back(HeldDepthDown);
        ReadVarMark = std::max(ReadVarMark, f.ReadVarMark);
        if (!ClimbStep)
            return Step::BackToIndexed;
        LeftNode = WalkNode;
        WalkNode = LineRoot[WalkNode];
        WalkLink = NodeLink[WalkNode];
        Cons.FoldRightNode = OpRight[WalkLink];
        LeftLeafStep = false;
        return Step::Dyadic;
    }

    int WalkNode;
    int WalkLink = -1;
    int LeftNode = -1;
    const int LineRootNode;
    int StopNode;
    bool ReadAllSingle = true;  // every variable read has a VSINASM other than AssignedAgain
    int ReadVarMark = -1;       // the latest variable read while that held; -1 none
    bool AssignPending = false; // the application is a plain assignment
    int AscentCount = 0;        // climbs in the current walk
    bool HeldFlag = false;      // the node just finished stores its value in a variable
    bool LeftLeafStep = false;  // the leaf is a left operand
    bool ClimbStep = true;      // false: in the index of an indexed assignment
    // Whether the walk that a left operand or an index belongs to has had
    // no chain closed since its own set-aside: taken before the descent
    // sets aside a segment of its own, and given back on the climb.
    bool ResumableAbove = true;
    std::vector<WalkFrame> WalkFrames;
    std::vector<int>& LineHeldOperands;
    StatementLists& st_;
};

// The walked lines of flow node S (the lines from its first whose
// StmtLineMap is S).
void statement(int fn, int S, const TreeBlock& tree, StatementLists& st)
{
    for (int L = tree.FlowNodeFirstLine[S]; L < tree.rows() && tree.StmtLineMap[L] == S; ++L) {
        StreamBuilder& b = Cons.Streams;
        b.SetAsideLength = 0;
        b.SetAsideStart = -1;
        std::vector<int> LineHeldOperands;
        FoldAt = {fn, L};  // where a fold's length error stops
        if (tree.LineRootNode[L] >= 0)
            LineWalk(tree.LineRootNode[L], tree.LineLastNode[L], st, LineHeldOperands).run();
        if (!LineHeldOperands.empty()) {
            std::vector<int>& all = Cons.HeldOperandList;
            all.insert(all.end(), LineHeldOperands.begin(), LineHeldOperands.end());
            all.push_back(HeldLineEnd);
        }
        Cons.Streams.drop();
    }
}

void header_vars(int fn)
{
    for (int node : {FnResultNode[fn], FnLeftParam[fn], FnRightParam[fn]})
        if (node >= 0)
            Cons.HeaderVars.push_back(NodeLink[node]);
    if (FnFirstLocal[fn] != -1) {
        Cons.HeaderVars.push_back(QuadOutputVar);
        for (int i = 0; i < FnLocalCount[fn]; ++i)
            Cons.HeaderVars.push_back(FnFirstLocal[fn] + i);
    }
}

}  // namespace

void CONSFLOW(const std::vector<int>& X)
{
    const int fn = Flow.FlowFnIndex;
    // The tables are copied: a nested phase replaces Flow while this one runs.
    const FunctionTables T = Flow.T;
    ActivationSave keep_caller(FoldAt);
    Cons = ConsFlowState{};
    header_vars(fn);
    const int N = T.Tree.nodes();
    for (int I = 0; I + 2 < N && I < static_cast<int>(X.size()); ++I) {
        const int S = X[I];
        StatementLists st;
        Cons.FoldRightNode = -1;
        Flow.sets.merge(S, T.Matrices.StmtFlowMatrix);
        statement(fn, S, T.Tree, st);
        Flow.tables.end_node(S, st, Flow.sets);
    }
    FnConsFlowFlag.set(fn, Cons.OwnAssignOnly);
    store_consflow_list(fn, Cons.HeldOperandList);
    if (!Cons.Streams.FnStreamNodes.empty())
        store_streams(fn, Cons.Streams.block());
}

}  // namespace kav
