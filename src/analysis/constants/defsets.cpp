/*
 * Tracks which plain and indexed assignments reach the current point of a function, gathers what
 * each flow node uses and defines, and files both in pools cut into one slice per flow node. The
 * sets start from the entry lists; each later node rebuilds them from the OUT lists of its stored
 * predecessors, and assignments and calls then update them along with the node's own lists.
 * Closing a node appends its lists to the tables and stores its OUT sets. Nodes must be closed one
 * at a time, because slice starts are running fill counts and a merge sees only what is already
 * stored.
 */
#include "analysis/constants/defsets.h"

#include <algorithm>

#include "tables/store.h"

namespace kav {

namespace {

// The distinct variables of a node list, first occurrence kept.
std::vector<int> variables_of(const std::vector<int>& nodes)
{
    std::vector<int> vars;
    for (int n : nodes)
        if (!contains(vars, NodeLink[n]))
            vars.push_back(NodeLink[n]);
    return vars;
}

// Nodes of `nodes` whose variable is not among `vars`.
std::vector<int> without_vars(const std::vector<int>& nodes, const std::vector<int>& vars)
{
    std::vector<int> out;
    for (int n : nodes)
        if (!contains(vars, NodeLink[n]))
            out.push_back(n);
    return out;
}

// Replaces the nodes of d's variable by d.
void define(std::vector<int>& defs, std::vector<int>& vars, int d)
{
    // The new definition kills the earlier ones of its variable. With nodes 4 (x) and 9 (y) in
    // defs, defining node 12 (x) leaves 9, 12. vars keeps x in its old place, so it is the set of
    // variables and not a list parallel to defs.
    const int x = NodeLink[d];
    if (contains(vars, x))
        std::erase_if(defs, [&](int n) { return NodeLink[n] == x; });
    else
        vars.push_back(x);
    defs.push_back(d);
}

void slice_out(const std::vector<int>& cur, std::vector<int>& pool, std::vector<int>& start, std::vector<int>& count,
               int& fill, int S)
{
    pool.resize(fill);
    pool.insert(pool.end(), cur.begin(), cur.end());
    // Storing a node a second time, as happens to flow node 1 after enter, appends a new slice and
    // moves the start to it; the older entries stay in the pool without a slice pointing at them.
    start[S] = fill;
    count[S] = static_cast<int>(cur.size());
    fill += count[S];
}

std::vector<int> slice(const std::vector<int>& pool, const std::vector<int>& start, const std::vector<int>& count,
                       int S)
{
    return std::vector<int>(pool.begin() + start[S], pool.begin() + start[S] + count[S]);
}

void append_distinct(std::vector<int>& to, const std::vector<int>& from)
{
    for (int n : from)
        if (!contains(to, n))
            to.push_back(n);
}

// Records node t for variable x in a pair of parallel lists.
void record(std::vector<int>& vars, std::vector<int>& nodes, int x, int t)
{
    // The last definition wins but keeps the place of the first: recording x=4, y=9, x=12 leaves
    // vars x, y and nodes 12, 9.
    auto at = std::find(vars.begin(), vars.end(), x);
    if (at != vars.end()) {
        nodes[at - vars.begin()] = t;
        return;
    }
    vars.push_back(x);
    nodes.push_back(t);
}

// Drops the pairs for which drop(var, node) holds.
template <class F>
void drop_pairs(std::vector<int>& vars, std::vector<int>& nodes, F drop)
{
    // Compacts both lists in place and in step. kept never passes i, so no pair is overwritten
    // before it is tested, and the order of the kept pairs stays.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < vars.size(); ++i)
        if (!drop(vars[i], nodes[i])) {
            vars[kept] = vars[i];
            nodes[kept] = nodes[i];
            ++kept;
        }
    vars.resize(kept);
    nodes.resize(kept);
}

}  // namespace

void DefinitionSets::enter(int N, const std::vector<int>& params, const std::vector<int>& plain,
                           const std::vector<int>& indexed)
{
    CurPlainDefs = params;
    CurPlainDefs.insert(CurPlainDefs.end(), plain.begin(), plain.end());
    CurIndexDefs = indexed;
    CurPlainVars = variables_of(CurPlainDefs);
    CurIndexVars = variables_of(CurIndexDefs);
    OutPlainStart.assign(N, 0);
    OutPlainCount.assign(N, 0);
    OutIndexStart.assign(N, 0);
    OutIndexCount.assign(N, 0);
    OutStored.assign(N, false);
    OutPlainFill = OutIndexFill = 0;
    OutPlainDefs.clear();
    OutIndexDefs.clear();
    // Flow node 1 has a slot in the tables only when N is at least 2.
    if (N > 1)
        store_out(1);
}

void DefinitionSets::merge(int S, const BitMatrix& flow)
{
    // Flow node 1 keeps the sets that enter made; rebuilding them from predecessors would lose the
    // parameters and the caller's definitions.
    if (S == 1)
        return;
    CurPlainDefs.clear();
    CurIndexDefs.clear();
    // A union: a definition reaches S if it reaches the end of at least one stored predecessor,
    // and one arriving by several paths is listed once.
    for (int p = 0; p < flow.rows(); ++p)
        if (flow.get(p, S) && OutStored[p]) {
            append_distinct(CurPlainDefs, slice(OutPlainDefs, OutPlainStart, OutPlainCount, p));
            append_distinct(CurIndexDefs, slice(OutIndexDefs, OutIndexStart, OutIndexCount, p));
        }
    CurPlainVars = variables_of(CurPlainDefs);
    CurIndexVars = variables_of(CurIndexDefs);
}

void DefinitionSets::assign_plain(int d) { define(CurPlainDefs, CurPlainVars, d); }

// The plain definitions of the variable stay, since an indexed assignment replaces only some of
// its elements.
void DefinitionSets::assign_indexed(int a) { define(CurIndexDefs, CurIndexVars, a); }

void DefinitionSets::call(const std::vector<int>& CP, const std::vector<int>& CI)
{
    // The callee's nodes come first, then the old ones of variables it does not define. With 4 (x)
    // and 9 (y) reaching and CP holding 20 (x), the result is 20, 9. Several CP nodes of one
    // variable all stay, unlike in define.
    std::vector<int> plain = CP;
    for (int n : without_vars(CurPlainDefs, variables_of(CP)))
        plain.push_back(n);
    std::vector<int> indexed = CI;
    for (int n : without_vars(CurIndexDefs, variables_of(CI)))
        indexed.push_back(n);
    CurPlainDefs = std::move(plain);
    CurIndexDefs = std::move(indexed);
    CurPlainVars = variables_of(CurPlainDefs);
    CurIndexVars = variables_of(CurIndexDefs);
}

void DefinitionSets::store_out(int S)
{
    slice_out(CurPlainDefs, OutPlainDefs, OutPlainStart, OutPlainCount, OutPlainFill, S);
    slice_out(CurIndexDefs, OutIndexDefs, OutIndexStart, OutIndexCount, OutIndexFill, S);
    OutStored[S] = true;
}

void StatementLists::use(int n)
{
    StmtRefNodes.push_back(n);
    StmtRefIsDef.push_back(false);
    const int x = NodeLink[n];
    // A plain definition earlier in the same flow node hides the use from outside. An indexed one
    // does not, as the remaining elements still come from before.
    if (contains(StmtPlainDefVars, x))
        return;
    // Each exposed use is listed, but its variable only once: two exposed uses of x give two nodes
    // and one variable, so the two counts can differ.
    StmtExposedUses.push_back(n);
    if (!contains(StmtExposedVars, x))
        StmtExposedVars.push_back(x);
}

void StatementLists::assign(int g, int t, bool indexed)
{
    // The reference list takes the application node g, while the definition lists take the target
    // t.
    StmtRefNodes.push_back(g);
    StmtRefIsDef.push_back(true);
    if (indexed)
        record(StmtIndexDefVars, StmtIndexDefNodes, NodeLink[t], t);
    else
        record(StmtPlainDefVars, StmtPlainDefNodes, NodeLink[t], t);
}

void StatementLists::call(const std::vector<int>& CP, const std::vector<int>& VP, const std::vector<int>& CI,
                          const std::vector<int>& VI, const std::vector<int>& DefSites)
{
    // The old pairs of the callee's variables go before the new ones are appended. CP and VP must
    // be parallel and equally long, as must CI and VI, or the variables and nodes fall out of
    // step.
    drop_pairs(StmtPlainDefVars, StmtPlainDefNodes, [&](int v, int) { return contains(VP, v); });
    StmtPlainDefVars.insert(StmtPlainDefVars.end(), VP.begin(), VP.end());
    StmtPlainDefNodes.insert(StmtPlainDefNodes.end(), CP.begin(), CP.end());
    // This tests the whole list, not just the nodes appended above. Without it, calls of one
    // function in two flow nodes would file its definition nodes twice.
    drop_pairs(StmtPlainDefVars, StmtPlainDefNodes, [&](int, int n) { return contains(DefSites, n); });
    drop_pairs(StmtIndexDefVars, StmtIndexDefNodes, [&](int v, int) { return contains(VI, v); });
    StmtIndexDefVars.insert(StmtIndexDefVars.end(), VI.begin(), VI.end());
    StmtIndexDefNodes.insert(StmtIndexDefNodes.end(), CI.begin(), CI.end());
}

void StatementTables::reset(int N)
{
    *this = StatementTables{};
    FlowTableC.assign(N, 0);
    FlowTableD.assign(N, 0);
    FlowTableH.assign(N, 0);
    FlowTableE.assign(N, -1);
    PlainDefCounts.assign(N, 0);
    IndexDefCounts.assign(N, 0);
}

void StatementTables::end_node(int S, const StatementLists& st, DefinitionSets& sets)
{
    FlowTableA.insert(FlowTableA.end(), st.StmtExposedUses.begin(), st.StmtExposedUses.end());
    FlowTableD[S] = static_cast<int>(st.StmtExposedUses.size());
    FlowTableB.insert(FlowTableB.end(), st.StmtExposedVars.begin(), st.StmtExposedVars.end());
    FlowTableC[S] = static_cast<int>(st.StmtExposedVars.size());
    // References and their definition flags are both reversed, so entry i of FlowTableG still
    // describes entry i of FlowTableF.
    FlowTableF.insert(FlowTableF.end(), st.StmtRefNodes.rbegin(), st.StmtRefNodes.rend());
    for (auto it = st.StmtRefIsDef.rbegin(); it != st.StmtRefIsDef.rend(); ++it)
        FlowTableG.push_back(*it);
    FlowTableH[S] = static_cast<int>(st.StmtRefNodes.size());
    DefSites.insert(DefSites.end(), st.StmtPlainDefNodes.begin(), st.StmtPlainDefNodes.end());
    PlainDefCounts[S] = static_cast<int>(st.StmtPlainDefNodes.size());
    UseSites.insert(UseSites.end(), st.StmtIndexDefNodes.begin(), st.StmtIndexDefNodes.end());
    IndexDefCounts[S] = static_cast<int>(st.StmtIndexDefNodes.size());
    sets.store_out(S);
    // The start is taken before the fill grows: if the first node filed has 3 exposed uses, it
    // starts at 0 and the next at 3. Nodes never filed keep the -1 of reset.
    FlowTableE[S] = ExposedUseFill;
    ExposedUseFill += FlowTableD[S];
}

}  // namespace kav
