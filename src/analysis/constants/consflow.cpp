#include "analysis/constants/consflow.h"

#include <algorithm>
#include <cstdio>

#include "analysis/flow/dataflow.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

bool is_assignment(int E) { return OpClass[E] == OpClassCode::Primitive && OpCode[E] == Prim::Assign; }

// A plain or indexed assignment that does not assign one of the
// function's own header variables, to a variable that is not global, is
// listed for constant propagation.
void note_foreign(int x, bool own)
{
    if (!own && VarScopeDepth[x] != 0)
        ConsFlowList.push_back(x);
}

// What the expression read so far: ReadAllSingle (every variable read is
// assigned at most once) and ReadVarMark (the latest variable read while
// that held, -1 none).
struct Reads {
    bool single = true;
    int mark = -1;
};

void plain_assignment(int P, int target, int value, StatementLists& st, Reads& reads)
{
    const int x = NodeLink[target];
    const bool own = contains(Cons.HeaderVars, x);
    Cons.OwnAssignOnly = Cons.OwnAssignOnly && own;
    switch (VSINASM[x]) {
    case NotAssigned:
        VarCopyB[x] = reads.mark;
        note_foreign(x, own);
        VarCopyA[x] = P;
        VSINASM[x] = AssignedOnce;
        if (x > QuoteQuadOutputVar && NodeValue[value] != -1)  // 0..3 hold no constant
            VarValue[x] = NodeValue[value];
        reads.mark = x;
        break;
    case AssignedOnce:
    case AssignedAgain:
        VSINASM[x] = AssignedAgain;
        reads.single = false;
        note_foreign(x, own);
        break;
    default: ERRMSG("CERR[2;]");
    }
    st.assign(P, target, false);
    Flow.sets.assign_plain(target);
}

// Records the indexed assignment P to the "[" application `target`; the
// index expression, to be walked next.
int indexed_assignment(int P, int target, StatementLists& st, Reads& reads)
{
    const int E = NodeLink[target];
    const int V = OpLeft[E];
    const int x = NodeLink[V];
    switch (VSINASM[x]) {
    case NotAssigned:
        std::printf("A variable must be assigned inside compilation unit before indexed\n");
        StopLine();
    case AssignedOnce: VSINASM[x] = AssignedAgain; break;
    case AssignedAgain: break;
    default: ERRMSG("COMPILER ERROR: VSINASM MUST BE _1 OR 0 OR 1");
    }
    reads.single = false;
    note_foreign(x, contains(Cons.HeaderVars, x));
    st.assign(P, V, true);
    Flow.sets.assign_indexed(V);
    return OpRight[E];
}

bool indexes_a_variable(int target)
{
    if (NodeKind[target] != NodeKindCode::Apply)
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

// Walks one line's tree in evaluation order with a stack of its own.  A
// left operand or an index that is an application is a subtree of its
// own: what it reads is joined to the enclosing expression when it ends.
void walk(int root, StatementLists& st)
{
    struct Step {
        int node;
        int stage;  // 0 right operand next, 1 left operand next, 2 the application
        bool subtree;
        Reads outer;  // the enclosing expression's reads, for a subtree
    };
    Reads reads;
    std::vector<Step> stack{{root, 0, false, {}}};
    auto enter = [&](int node) {
        if (NodeKind[node] == NodeKindCode::Apply) {
            stack.push_back({node, 0, true, reads});
            reads = Reads{};
        } else {
            stack.push_back({node, 0, false, {}});
        }
    };
    auto finish = [&] {
        const Step done = stack.back();
        stack.pop_back();
        if (done.subtree) {
            reads.single = done.outer.single && reads.single;
            reads.mark = std::max(reads.mark, done.outer.mark);
        }
    };
    while (!stack.empty()) {
        const int n = stack.back().node;
        if (NodeKind[n] != NodeKindCode::Apply) {
            if (names_variable(n)) {
                const int x = NodeLink[n];
                if (reads.single) {
                    reads.mark = x;
                    reads.single = VSINASM[x] != AssignedAgain;
                }
                st.use(n);
            }
            finish();
            continue;
        }
        const int E = NodeLink[n];
        const int stage = stack.back().stage++;
        if (stage == 0) {
            if (OpRight[E] >= 0)
                stack.push_back({OpRight[E], 0, false, {}});
        } else if (stage == 1) {
            if (is_assignment(E)) {
                NodeValue[n] = NodeValue[OpRight[E]];
                NodeType[n] = NodeType[OpRight[E]];
                NodeShape[n] = NodeShape[OpRight[E]];
                const int target = OpLeft[E];
                if (names_variable(target)) {
                    plain_assignment(n, target, OpRight[E], st, reads);
                    finish();
                } else if (indexes_a_variable(target)) {
                    const int index = indexed_assignment(n, target, st, reads);
                    stack.back().stage = 3;  // the assignment ends with its index
                    if (index >= 0)
                        enter(index);
                } else {
                    std::printf("%s\n", ErrorMessages(33).c_str());
                    StopLine();
                }
            } else if (OpLeft[E] >= 0) {
                enter(OpLeft[E]);
            }
        } else {
            if (stage == 2 && OpClass[E] == OpClassCode::Defined) {
                call(E, st);
                reads.single = false;
            }
            finish();
        }
    }
}

}  // namespace

void CONSFLOW(const std::vector<int>& X)
{
    const int fn = Flow.FlowFnIndex;
    // The tables are copied: a nested phase replaces Flow while this one runs.
    const FunctionTables T = Flow.T;
    Cons = ConsFlowState{};
    for (int node : {FnResultNode[fn], FnLeftParam[fn], FnRightParam[fn]})
        if (node >= 0)
            Cons.HeaderVars.push_back(NodeLink[node]);
    if (FnFirstLocal[fn] != -1) {
        Cons.HeaderVars.push_back(QuadOutputVar);
        for (int i = 0; i < FnLocalCount[fn]; ++i)
            Cons.HeaderVars.push_back(FnFirstLocal[fn] + i);
    }
    const int N = T.Tree.nodes();
    for (int I = 0; I + 2 < N && I < static_cast<int>(X.size()); ++I) {
        const int S = X[I];
        StatementLists st;
        Flow.sets.merge(S, T.Matrices.StmtFlowMatrix);
        const TreeBlock& tree = T.Tree;
        for (int L = tree.FlowNodeFirstLine[S]; L < tree.rows() && tree.StmtLineMap[L] == S; ++L)
            if (tree.LineRootNode[L] >= 0)
                walk(tree.LineRootNode[L], st);
        Flow.tables.end_node(S, st, Flow.sets);
    }
    FnConsFlowFlag.set(fn, Cons.OwnAssignOnly);
}

}  // namespace kav
