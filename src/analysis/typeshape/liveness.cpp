// LANALYSIS: which assigned variables are live after each statement, and
// from that the per-statement lists of nodes whose variable dies there.
//
// A backward analysis over the interval structure: every set is a row of
// one bit per tracked variable (FlowTableJ order), combined a word at a
// time.  The blocks are summarised upwards into their headers and interval
// nodes, then swept backwards from the outermost block inwards.
#include <algorithm>
#include <utility>

#include "analysis/flow/function_store.h"
#include "analysis/flow/reach.h"
#include "analysis/typeshape/tanalysis.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

BitRows matrix_rows(const BitMatrix& m)
{
    BitRows rows(m.rows(), BitVector(m.cols()));
    for (int r = 0; r < m.rows(); ++r)
        for (int c = 0; c < m.cols(); ++c)
            if (m.get(r, c))
                rows[r].set(c);
    return rows;
}

// The variable an entry of a statement's node list refers to: a variable
// node's own, an assignment's (flagged entries are the assignment
// applications) the variable it stores into, the indexed one for an
// indexed assignment.  -1 for anything else.
int referenced_variable(int node)
{
    if (NodeKind[node] != NodeKindCode::Apply)
        return names_variable(node) ? NodeLink[node] : -1;
    const int e = NodeLink[node];
    if (e < 0 || OpClass[e] != OpClassCode::Primitive || OpCode[e] != code(Prim::Assign))
        return -1;
    int target = OpLeft[e];
    if (target >= 0 && NodeKind[target] == NodeKindCode::Apply && NodeLink[target] >= 0)
        target = OpLeft[NodeLink[target]];
    return target >= 0 && names_variable(target) ? NodeLink[target] : -1;
}

bool edge(const BitMatrix& m, int from, int to)
{
    return from >= 0 && to >= 0 && from < m.rows() && to < m.cols() && m.get(from, to);
}

class LiveAnalysis {
public:
    LiveAnalysis(const FunctionTables& t, int fn)
        : t_(t),
          N_(t.Tree.nodes()),
          J_(static_cast<int>(t.FlowTables.FlowTableJ.size())),
          reach_a_(matrix_rows(t.Reach.ReachSetA)),
          reach_b_(matrix_rows(t.Reach.ReachSetB)),
          empty_(J_),
          result_var_(FnResultNode[fn] != -1 ? NodeLink[FnResultNode[fn]] : -1),
          scan_depth_(FnScanDepth[fn])
    {
        int size = std::max(t.Graph.MAXJ(), N_);
        for (int x : t.Intervals.IntervalNodes)
            size = std::max(size, x + 1);
        live_in_.assign(size, empty_);
        use_set_ = live_in_;
        live_out_.assign(N_, empty_);
        for (int k = 0; k < t.Intervals.count(); ++k)
            blocks_.push_back(block_members(t.Intervals.IntervalCuts, t.Intervals.IntervalNodes, k));
    }

    LiveSetBlock run()
    {
        exit_set();
        statement_rows();
        summarise_blocks();
        if (t_.Intervals.count() != 1)
            sweep_blocks();
        live_after_statements();
        return node_lists();
    }

private:
    // The tracked position of variable v, -1 when v is not tracked.
    int tracked(int v) const
    {
        const std::vector<int>& J = t_.FlowTables.FlowTableJ;
        const auto it = std::find(J.begin(), J.end(), v);
        return it == J.end() ? -1 : static_cast<int>(it - J.begin());
    }

    const BitVector& row(const BitRows& rows, int r) const
    {
        return r >= 0 && r < static_cast<int>(rows.size()) ? rows[r] : empty_;
    }

    int listed_statements() const { return std::max(N_ - 2, 0); }

    // Live at the function's exit: its result and the variables of
    // functions it calls (scoped deeper); not its own locals, not globals.
    void exit_set()
    {
        BitVector& E = live_in_[0];
        for (int j = 0; j < J_; ++j) {
            const int v = t_.FlowTables.FlowTableJ[j];
            if (v == result_var_ || VarScopeDepth[v] > scan_depth_)
                E.set(j);
        }
        use_set_[0] = E;
    }

    // Each statement's row starts as the tracked variables it reads.
    void statement_rows()
    {
        const FlowTableBlock& f = t_.FlowTables;
        int p = 0;
        for (int i = 0; i < listed_statements(); ++i) {
            const int s = t_.FlowTableI[i];
            for (int q = p; q < p + f.FlowTableC[s]; ++q) {
                const int j = tracked(f.FlowTableB[q]);
                if (j >= 0)
                    use_set_[s].set(j);
            }
            live_in_[s] = use_set_[s];
            p += f.FlowTableC[s];
        }
    }

    // Inner blocks first: a block's header gathers what its members read
    // of the definitions reaching them, and the block's interval node
    // stands for that.
    void summarise_blocks()
    {
        const IntervalView intervals = interval_view(t_);
        for (int k = 0; k < static_cast<int>(blocks_.size()); ++k) {
            const std::vector<int>& M = blocks_[k];
            if (M.size() < 2)
                continue;
            const int h = M[0];
            for (std::size_t i = 1; i < M.size(); ++i) {
                const int m = M[i];
                std::vector<int> P;
                for (int q : M)
                    if (edge(t_.Graph.NodeGraph, q, m))
                        P.push_back(q);
                if (P.empty())
                    ERRMSG("COMPILER ERROR IN CALLING ND. I OR J MUST NOT BE EMPTY.");
                BitVector X = empty_;
                for (int d : iND(P, {m}, intervals))
                    X |= row(reach_a_, d);
                X &= use_set_[m];
                live_in_[h] |= X;
            }
            const int I = t_.Intervals.IntervalNodes[t_.Intervals.IntervalCuts[k]];
            live_in_[I] = live_in_[h];
            use_set_[I] = live_in_[h];
        }
    }

    // Outer blocks first, each member from the last to the header; a
    // block of improper loops is swept until a sweep changes nothing.
    void sweep_blocks()
    {
        for (int k = static_cast<int>(blocks_.size()) - 1; k >= 0; --k) {
            const std::vector<int>& M = blocks_[k];
            if (M.size() < 2)
                continue;
            const bool once = t_.Intervals.IntervalProper[k] != 0;  // NodeOrderB
            while (sweep(M) && !once) {
            }
        }
    }

    // One backward sweep over a block; whether it changed a row.
    bool sweep(const std::vector<int>& M)
    {
        bool changed = false;
        for (int i = static_cast<int>(M.size()) - 1; i >= 0; --i) {
            const int m = M[i];
            BitVector out = empty_;
            for (int q : M)
                if (edge(t_.Graph.NodeGraph, m, q))
                    out |= live_in_[q];
            out &= row(reach_b_, m);
            out |= use_set_[m];
            if (!(out == live_in_[m])) {
                live_in_[m] = out;
                changed = true;
            }
        }
        return changed;
    }

    void live_after_statements()
    {
        for (int s = 0; s < N_; ++s)
            for (int t = 0; t < N_; ++t)
                if (edge(t_.Matrices.StmtFlowMatrix, s, t))
                    live_out_[s] |= live_in_[t];
    }

    // Per listed statement, of each variable that dies there and is read
    // through an unflagged node: the first unflagged node of every run of
    // its nodes, runs cut at its flagged nodes.
    LiveSetBlock node_lists()
    {
        const FlowTableBlock& f = t_.FlowTables;
        LiveSetBlock out;
        out.LiveSetsB.assign(N_, 0.0);
        int p = 0;
        for (int i = 0; i < listed_statements(); ++i) {
            const int s = t_.FlowTableI[i];
            const int c = f.FlowTableH[s];
            std::vector<int> F(f.FlowTableF.begin() + p, f.FlowTableF.begin() + p + c);
            std::vector<bool> G(c);
            std::vector<int> V(c);
            for (int q = 0; q < c; ++q) {
                G[q] = t_.Reach.FlowTableG[p + q];
                V[q] = referenced_variable(F[q]);
            }
            p += c;
            const std::size_t before = out.LiveSetsA.size();
            for (int j = 0; j < J_; ++j) {
                const int x = f.FlowTableJ[j];
                if (live_out_[s][j] || !read_unflagged(V, G, x))
                    continue;
                for (int node : run_starts(F, V, G, x))
                    out.LiveSetsA.push_back(node);
            }
            out.LiveSetsB[s] = static_cast<double>(out.LiveSetsA.size() - before);
        }
        return out;
    }

    static bool read_unflagged(const std::vector<int>& V, const std::vector<bool>& G, int x)
    {
        for (std::size_t q = 0; q < V.size(); ++q)
            if (V[q] == x && !G[q])
                return true;
        return false;
    }

    // Alternates between taking an unflagged node and seeking past the
    // next flagged one.
    static std::vector<int> run_starts(const std::vector<int>& F, const std::vector<int>& V,
                                       const std::vector<bool>& G, int x)
    {
        const int c = static_cast<int>(F.size());
        auto next = [&](int after, bool flagged) {
            for (int q = after + 1; q < c; ++q)
                if (V[q] == x && G[q] == flagged)
                    return q;
            return -1;
        };
        int q = 0;
        while (q < c && V[q] != x)
            ++q;
        if (q == c)
            ERRMSG("ERROR IN BLOCK LIVE ANALYSIS");
        std::vector<int> taken;
        bool take = !G[q];
        while (q >= 0) {
            if (take)
                taken.push_back(F[q]);
            // After a take the next flagged node ends the run; after a
            // seek the next unflagged one starts the next.
            q = next(q, take);
            take = !take;
        }
        return taken;
    }

    const FunctionTables& t_;
    const int N_;
    const int J_;
    BitRows reach_a_, reach_b_;
    const BitVector empty_;
    BitRows live_in_;   // per flow node: live on entry (NodeLiveIn)
    BitRows use_set_;   // per statement: what it reads; per interval node: its block's summary (NodeUseSet)
    BitRows live_out_;  // per statement: live after it (StmtLiveOut)
    const int result_var_;
    const int scan_depth_;
    std::vector<std::vector<int>> blocks_;
};

}  // namespace

LiveSetBlock live_lists(const FunctionTables& t, int fn)
{
    return LiveAnalysis(t, fn).run();
}

void LANALYSIS(int fn)
{
    Loaded.LiveSets = live_lists(Loaded, fn);
    store_live_sets(fn, Loaded.LiveSets);
}

}  // namespace kav
