/*
 * Runs the data-flow phase of one function from its reloaded tables to its stored results.
 * DATAFLOW first lets constant flow fill Flow.tables, then adds link nodes at the entry, and
 * passes both as one ReachInput to the interval, reaching and chaining steps. The order of the
 * store calls matters, since later blocks are checked against lengths that earlier ones record.
 * The function ends by filing the non-local sites that reach its exit. The small helpers above it
 * select nodes, variables and matrix columns.
 */
#include "analysis/flow/dataflow.h"

#include <algorithm>

#include "analysis/constants/consflow.h"
#include "base/activation.h"
#include "frontend/names.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// The variable of each node, repeats kept.
std::vector<int> links_of(const std::vector<int>& nodes)
{
    std::vector<int> vars;
    for (int n : nodes)
        vars.push_back(NodeLink[n]);
    return vars;
}

// The nodes of `nodes` whose variable is one of `vars`.
std::vector<int> nodes_of(const std::vector<int>& nodes, const std::vector<int>& vars)
{
    std::vector<int> out;
    for (int n : nodes)
        if (contains(vars, NodeLink[n]))
            out.push_back(n);
    return out;
}

// A matrix of rows keeping only the columns marked in `mask`.
BitMatrix compressed(const BitRows& rows, const BitVector& mask)
{
    BitMatrix m(static_cast<int>(rows.size()), mask.count());
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0, k = 0; c < mask.size(); ++c)
            if (mask[c]) {
                // k counts marked columns whether or not the bit is set, so the columns close up:
                // with mask 1 0 1, column 2 of the rows becomes column 1 of the result.
                if (rows[r][c])
                    m.set(static_cast<int>(r), k);
                ++k;
            }
    return m;
}

// The sites reaching the exit (row 0) that are not the entry's own
// (row 1), of variables that are not the function's own.
std::vector<int> reaching_exit(const BitRows& in, const std::vector<int>& sites, int depth)
{
    std::vector<int> out;
    // Both the exit's row and the entry's are compared below, so with fewer than two rows there is
    // no answer but the empty one.
    if (in.size() < 2)
        return out;
    for (std::size_t d = 0; d < sites.size(); ++d)
        if (in[0][static_cast<int>(d)] && !in[1][static_cast<int>(d)] && VarScopeDepth[NodeLink[sites[d]]] < depth)
            out.push_back(sites[d]);
    return out;
}

}  // namespace

std::vector<int> belong(const std::vector<int>& L, const std::vector<int>& R)
{
    std::vector<int> out;
    for (int x : L) {
        bool in = contains(R, x);
        // The name comparison runs only when x itself is not in R, and stops at the first match.
        // Repeats in L stay repeated in the result.
        for (std::size_t i = 0; !in && i < R.size(); ++i)
            in = VarCName[x] == VarCName[R[i]];
        if (in)
            out.push_back(x);
    }
    return out;
}

void DATAFLOW(int k, const std::vector<int>& args)
{
    // A callee's phase runs inside its caller's: the caller's state comes
    // back when this one returns.
    ActivationSave keep_caller(Flow);
    Flow.FlowFnIndex = k;
    FnToAnalyse.set(k);
    const Name8& name = GlobalNames[FunctionNameIndex[k]];
    Flow.FlowFnName.assign(name.begin(), name.end());
    CurrentFnName = Flow.FlowFnName;
    // Parameters have their value from the call, so they count as assigned once before constant
    // flow looks at the body. A valence of 0 has neither parameter, and a valence of 1 has only
    // the right one.
    if (FnValence[k] != 0) {
        VSINASM[NodeLink[FnRightParam[k]]] = AssignedOnce;
        if (FnValence[k] != 1)
            VSINASM[NodeLink[FnLeftParam[k]]] = AssignedOnce;
    }
    RETRIEVE(0, k);
    // Loaded is shared by all functions, and the phase of a callee met in CONSFLOW reloads it. The
    // tables are therefore copied into Flow, which is kept around that inner run.
    Flow.T = Loaded;
    const FunctionTables& T = Flow.T;
    const int N = T.Tree.nodes();
    Flow.tables.reset(N);

    // Cuts args at the first -1: 12, 15, -1, 20 gives D0 = 12, 15 and U0 = 20. Without a -1
    // everything is in D0 and U0 is empty.
    auto split = std::find(args.begin(), args.end(), -1);
    const std::vector<int> D0(args.begin(), split);
    const std::vector<int> U0(split == args.end() ? split : split + 1, args.end());
    std::vector<int> params;
    for (int p : {FnLeftParam[k], FnRightParam[k]})
        if (p != -1)
            params.push_back(p);
    Flow.sets.enter(N, params, D0, U0);

    {
        // A callee's phase runs its own CONSFLOW inside this one, so the state of the caller's
        // constant flow has to be kept around the call.
        ActivationSave keep(Cons);
        CONSFLOW(T.FlowTableI);
    }

    // Link nodes for the non-local variables that the caller's
    // definitions and uses concern.
    std::vector<int> R;
    // R takes each variable once, however often it is read, and only those from a scope outside
    // this function's.
    for (int v : Flow.tables.FlowTableB)
        if (!contains(R, v) && VarScopeDepth[v] < T.CurScanDepth)
            R.push_back(v);
    std::vector<int> def_links, use_links;
    if (!R.empty()) {
        const std::vector<int> L = belong(R, links_of(D0));
        if (!L.empty()) {
            def_links = pUT(L);
            DeclaredVars.insert(DeclaredVars.end(), L.begin(), L.end());
            FnLinkDefFirst[k] = def_links[0];
            FnLinkDefCount[k] = static_cast<int>(def_links.size());
            const std::vector<int> S = nodes_of(D0, L);
            FnLinkDefSrcCount[k][0] = static_cast<int>(S.size());
            FnLinkSrcStart[k][0] = put_ints(S);
        }
        const std::vector<int> U = belong(R, links_of(U0));
        if (!U.empty()) {
            use_links = pUT(U);
            FnLinkUseCount[k] = static_cast<int>(use_links.size());
            const std::vector<int> roots = iNCX3(static_cast<int>(U.size()));
            DeclaredVars.insert(DeclaredVars.end(), U.begin(), U.end());
            const std::vector<int> entries = iNCX4(static_cast<int>(U.size()));
            // Each link is given an index application of its own: the link's LineRoot is the root,
            // the root's NodeLink is the operator entry, and the entry's OpLeft leads back to the
            // link. The three lists run in step with U.
            for (std::size_t i = 0; i < U.size(); ++i) {
                LineRoot[use_links[i]] = roots[i];
                NodeKind[roots[i]] = NodeKindCode::Apply;
                NodeLink[roots[i]] = entries[i];
                OpLeft[entries[i]] = use_links[i];
                OpCode[entries[i]] = code(Prim::Index);
                OpClass[entries[i]] = OpClassCode::Link;
            }
            FnLinkUseFirst[k] = use_links[0];
            const std::vector<int> S = nodes_of(U0, U);
            FnLinkUseSrcCount[k][0] = static_cast<int>(S.size());
            const int start = put_ints(S);
            // There is one start column for both source lists. It stays at the definitions' list
            // when that exists, and takes the uses' list only when there are no definition links.
            if (def_links.empty())
                FnLinkSrcStart[k][0] = start;
        }
    }

    // The entry's definitions and uses come first.
    StatementTables& tables = Flow.tables;
    ReachInput in;
    in.k = k;
    in.FlowFnName = Flow.FlowFnName;
    in.N = N;
    in.FlowTableI = T.FlowTableI;
    in.StmtDefCount = tables.PlainDefCounts;
    in.StmtUseCount = tables.IndexDefCounts;
    // Node 1 is the entry. Its counts must equal the number of sites put at the front of the lists
    // below: valence 2 and 3 definition links make 5, the first five of DefSites. A graph of one
    // node has no entry to set.
    if (N > 1) {
        in.StmtDefCount[1] = FnValence[k] + static_cast<int>(def_links.size());
        in.StmtUseCount[1] = static_cast<int>(use_links.size());
    }
    in.DefSites = params;
    in.DefSites.insert(in.DefSites.end(), def_links.begin(), def_links.end());
    in.DefSites.insert(in.DefSites.end(), tables.DefSites.begin(), tables.DefSites.end());
    in.UseSites = use_links;
    in.UseSites.insert(in.UseSites.end(), tables.UseSites.begin(), tables.UseSites.end());

    IntervalTables& t = Flow.intervals;
    t = IntervalTables{};
    iNTERVALS(T.Matrices.DfstTree, T.Matrices.StmtFlowMatrix, T.Dfst.DfstNumber, t);
    ReachSets& s = Flow.reach;
    // INITBITV has to run before the flow tables are filed, because FlowTableJ is taken from s
    // there, and before REACH, which works on the same s.
    INITBITV(in, t, s);
    store_interval_block(k, IntervalBlock{t.IntervalCuts, t.IntervalProper, t.IntervalNodes});
    store_flow_tables(k, FlowTableBlock{tables.FlowTableA, tables.FlowTableE, tables.FlowTableD, tables.FlowTableB,
                                        tables.FlowTableC, tables.FlowTableF, tables.FlowTableH, s.FlowTableJ});
    store_interval_exits(k, IntervalExitBlock{t.IntervalExitCount, t.IntervalExitStart, t.IntervalExitNodes});
    REACH(Flow.FlowFnName, t, s);
    // Must follow store_flow_tables: the column count is checked against FnFlowCountJ and
    // FlowTableG against FnFlowTableFCount, and both are recorded there. The columns kept are
    // those marked in FirstDefMask.
    store_reach_bits(k, ReachBitBlock{compressed(s.ReachSetA, s.FirstDefMask),
                                      compressed(s.ReachSetB, s.FirstDefMask), tables.FlowTableG});
    UDCHAINING(in, tables.FlowTableA, tables.FlowTableD, T.Tree.FlowNodeFirstLine, s);

    // What of the non-local variables reaches the exit, for the callers.
    const std::vector<int> A = reaching_exit(s.ReachingDefs, in.DefSites, T.CurScanDepth);
    const std::vector<int> U = s.NoUses ? std::vector<int>{} : reaching_exit(s.ReachingUses, in.UseSites, T.CurScanDepth);
    FnNonlocalDefCount[k] = static_cast<int>(A.size());
    if (!s.NoUses)
        FnNonlocalUseCount[k] = static_cast<int>(U.size());
    // Definitions and uses share one reservation, definitions first, so the uses begin
    // FnNonlocalDefCount entries after the start: with 3 definitions and 2 uses, at offset 3.
    std::vector<int> both = A;
    both.insert(both.end(), U.begin(), U.end());
    FnNonlocalVarStart[k] = put_ints(both);
}

}  // namespace kav
