// TANALYSIS: the per-function fixed point of types and shapes.
//
// A pass visits the statements block by block in interval order.  At each
// statement it joins what reaches the uses that have more (or fewer) than
// one reaching definition or a second list, writes a changed join into the
// used variable and re-walks the lines above the uses whose join changed.
// Joins are compared by content: the rules make fresh shape rows on every
// pass, so a change of row number alone is no change.
#include "analysis/typeshape/tanalysis.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/joins.h"
#include "analysis/typeshape/postwalk.h"
#include "base/command.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

std::vector<int> block_members(const std::vector<int>& cuts, const std::vector<int>& nodes, int k)
{
    const int size = static_cast<int>(nodes.size());
    const int n = cuts[k] + 1;
    // A negative drop keeps all but the last -n entries, from the start.
    const int from = n >= 0 ? n : 0;
    const int to = n >= 0 ? size : std::max(size + n, 0);
    std::vector<int> members;
    for (int i = from; i < to && nodes[i] != -1; ++i)
        members.push_back(nodes[i]);
    return members;
}

namespace {

// What the passes read of the function under analysis.  A re-walk may
// propagate into a callee, which loads the callee's tables, so the passes
// keep their own copy of the function's.
struct AnalysedFunction {
    int fn = 0;
    int N = 0;               // statements (FnStmtCount)
    std::vector<int> top;    // per line: its top node, -1 none (TreeCol1)
    std::vector<int> begin;  // per line: the node its evaluation begins at, its largest (TreeCol3)
    std::vector<int> stmt;   // per line: its statement, N or more for none (TreeCol4)
    std::vector<int> uses;       // the use nodes, statement after statement (FlowTableA)
    std::vector<int> use_count;  // per statement: its uses (FlowTableD)
    std::vector<int> use_start;  // per statement: its first use (FlowTableE)
    std::vector<int> cuts, nodes;  // the interval partition
    std::vector<std::vector<int>> lines_of;  // per statement: its lines, ascending
};

AnalysedFunction loaded_function(int fn)
{
    const FunctionTables& t = Loaded;
    AnalysedFunction f;
    f.fn = fn;
    f.N = t.Tree.nodes();
    f.top = t.Tree.LineRootNode;
    f.begin = t.Tree.LineLastNode;
    f.stmt = t.Tree.StmtLineMap;
    f.uses = t.FlowTables.FlowTableA;
    f.use_count = t.FlowTables.FlowTableD;
    f.use_start = t.FlowTables.FlowTableE;
    f.cuts = t.Intervals.IntervalCuts;
    f.nodes = t.Intervals.IntervalNodes;
    f.lines_of.assign(f.N, {});
    for (int line = 0; line < static_cast<int>(f.stmt.size()); ++line)
        if (f.stmt[line] >= 0 && f.stmt[line] < f.N)
            f.lines_of[f.stmt[line]].push_back(line);
    return f;
}

// A node list of a use-def row, held in NCVTAIL as reals.
std::vector<int> ncvtail_nodes(int start, int count)
{
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(real_to_int(NCVTAIL[start + i]));
    return out;
}

void drop_uses_of(std::vector<int>& list, int var)
{
    std::erase_if(list, [var](int u) { return NodeLink[u] == var; });
}

class Passes {
public:
    explicit Passes(AnalysedFunction f) : f_(std::move(f)), changed_(f_.N, 0) {}

    // Passes until one changes no statement; the number made.
    int run()
    {
        for (int pass = 1;; ++pass) {
            one_pass();
            if (std::find(changed_.begin(), changed_.end(), 1) == changed_.end())
                return pass;
            if (pass >= AnalysisPassLimit)
                report_instability();
        }
    }

private:
    void one_pass()
    {
        for (int k = 0; k < static_cast<int>(f_.cuts.size()); ++k)
            for (int s : block_members(f_.cuts, f_.nodes, k))
                if (s >= 2 && s < f_.N)
                    changed_[s] = examine(s) ? 1 : 0;
    }

    // Joins the selected uses of statement s and re-walks the lines above
    // those whose join changed; whether any did.
    bool examine(int s)
    {
        std::vector<int> selected;
        const int first = f_.use_start[s];
        for (int i = 0; i < f_.use_count[s]; ++i) {
            const int u = f_.uses[first + i];
            const int r = NodeNext[u];
            if (r >= 0 && (UseDefA[r] != 1 || UseDefCountCol[r] != 0))
                selected.push_back(u);
        }
        // All uses of one variable in the statement share one join.
        std::vector<int> work = selected, pending = selected;
        while (!work.empty()) {
            const int u = work.front();
            const int x = NodeLink[u];
            if (!join(u))
                drop_uses_of(pending, x);
            drop_uses_of(work, x);
        }
        if (pending.empty())
            return false;
        rewalk(s, pending);
        return true;
    }

    // The join of what reaches use u, written into its variable when it
    // differs from the use's type and shape; whether it did.
    static bool join(int u)
    {
        const int r = NodeNext[u];
        const int x = NodeLink[u];
        std::vector<int> types;
        // The use sites of the second list count with the type of the
        // application they are an operand of.
        for (int a : ncvtail_nodes(UseDefStart[r], UseDefCountCol[r]))
            types.push_back(NodeType[LineRoot[a] >= 0 ? LineRoot[a] : a]);
        const std::vector<int> defs = ncvtail_nodes(UseDefB[r], UseDefA[r]);
        for (int d : defs)
            types.push_back(NodeType[d]);
        const int T = OR0(types);
        const bool type_changed = NodeType[u] != T;
        if (type_changed)
            VarType[x] = T;
        // One definition gives its shape to the use itself; none gives no
        // shape to join.
        if (defs.size() <= 1)
            return type_changed;
        std::vector<int> shapes;
        for (int d : defs)
            shapes.push_back(NodeShape[d]);
        const int S = OR1(shapes);
        if (COMPARE({S}, {NodeShape[u]}).front() == 1)
            return type_changed;
        VarShape[x] = S;
        return true;
    }

    // Each line of s, ascending, re-walks the pending uses of its
    // expression (the uses numbered up to its largest node).
    void rewalk(int s, std::vector<int> pending)
    {
        for (int line : f_.lines_of[s]) {
            std::vector<int> mine;
            for (int u : pending)
                if (u <= f_.begin[line])
                    mine.push_back(u);
            walk_line(line, mine);
            std::erase_if(pending, [&](int u) { return std::find(mine.begin(), mine.end(), u) != mine.end(); });
            if (pending.empty())
                return;
        }
    }

    void walk_line(int line, const std::vector<int>& mine)
    {
        const int top = f_.top[line];
        if (top < 0)
            return;
        PendingUseList = mine;
        // A use that is the line's top node (a bare variable) has nothing
        // above it: it takes its join here.
        if (std::find(PendingUseList.begin(), PendingUseList.end(), top) != PendingUseList.end()) {
            GLBCOPY(top, NodeNext[top]);
            std::erase(PendingUseList, top);
        }
        PendingUseListEmpty = PendingUseList.empty();
        while (!PendingUseListEmpty && !PendingUseList.empty()) {
            // The walk keeps its own working state around the call.
            AnalysisRewalk(1, {top, PendingUseList.front(), line}, f_.fn);
        }
    }

    [[noreturn]] void report_instability()
    {
        std::printf("***** in function %s lines \n", CurrentFnName.c_str());
        const char* separator = "";
        for (int s = 0; s < f_.N; ++s)
            if (changed_[s])
                for (int line : f_.lines_of[s]) {
                    std::printf("%s%d", separator, line);
                    separator = " ";
                }
        std::printf("\n");
        std::printf("There possibly is a variable used both as boolean and integer to cause\n");
        ERRMSG("** TYPES OR SHAPES INSTABLE FOR TANALYSIS. PREMATURE EXIT.**");
    }

    AnalysedFunction f_;
    std::vector<int> changed_;  // per statement: whether its last examination changed a join
};

// The lists for code generation and the result variables of function f.
void code_generation_lists(const AnalysedFunction& f)
{
    FnListCount[f.fn] = 0;
    FnAnalysisValueA[f.fn] = LSTVX + 1;
    FixedLengthNodes.clear();
    for (int line = 1; line < static_cast<int>(f.top.size()); ++line)
        if (f.top[line] != -1 && f.stmt[line] < f.N)
            POSTWALK(f.top[line], f.begin[line]);
    FnAnalysisValueB[f.fn] = make_result_variables(f.fn);
    FnListCount[f.fn] = 0;
}

}  // namespace

int tanalysis_passes(int fn)
{
    return Passes(loaded_function(fn)).run();
}

void TANALYSIS(int fn)
{
    if (!FnToAnalyse[fn])
        return;
    const Name8& name = GlobalNames[FunctionNameIndex[fn]];
    CurrentFnName.assign(name.begin(), name.end());
    Loaded.LiveSets = LiveSetBlock{};
    RETRIEVE(2, fn);
    LANALYSIS(fn);
    AnalysedFunction f = loaded_function(fn);
    Passes(f).run();
    code_generation_lists(f);
}

}  // namespace kav
