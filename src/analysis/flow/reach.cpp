/*
 * Computes which definitions and uses of one function reach each flow node, as rows with one bit
 * per site, and turns the result into use-def chains. INITBITV must come first, since it sizes the
 * rows and fills G and P; REACH then runs a Reach object over them, and UDCHAINING reads the
 * incoming sets it leaves. Definitions and uses go through the same code by way of Side, whose
 * references point straight into ReachSets. The forward pass leaves A, C and the loops' own
 * contributions to In behind, and the backward pass builds on all three.
 */
#include "analysis/flow/reach.h"

#include <algorithm>
#include <cstdio>

#include "analysis/flow/function_store.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

// The rows of one side of the problem: definitions or uses.
struct Side {
    // A copy of TND or TNU, so a Side must be made after INITBITV has set the counts. The sets
    // below are references and see every later change.
    int width;
    // Indexed by node number, unlike the sets below, which are indexed by row. The two agree for
    // flow nodes but not for interval nodes: with N = 10, interval node 11 whose first exit is at
    // position 2 of IntervalExitNodes has In[11] but row 12.
    BitRows& In;   // incoming set per node
    BitRows& P;    // preserved per row
    BitRows& G;    // generated per row
    BitRows& A;    // transparency from the header
    BitRows& C;    // generation from the header
    BitRows& Out;  // outgoing set per row
};

Side definitions(ReachSets& s)
{
    return {s.TND, s.ReachingDefs, s.ReachSetB, s.DefGenSets, s.ReachSetA, s.DefSetC, s.DefSetB};
}

Side uses(ReachSets& s)
{
    return {s.TNU, s.ReachingUses, s.UseReachSetB, s.UseGenSets, s.UseReachSetA, s.UseSetC, s.UseSetB};
}

// An empty row list gives an all-zero vector, so a node without inputs receives nothing.
BitVector or_of(const BitRows& m, const std::vector<int>& rows, int width)
{
    BitVector t(width);
    for (int r : rows)
        t |= m[r];
    return t;
}

// (x AND y) OR z, row-wise.
BitVector and_or(const BitVector& x, const BitVector& y, const BitVector& z)
{
    BitVector t = x;
    t &= y;
    t |= z;
    return t;
}

// The matrix needs at least `side` rows, because the row lists are indexed up to that number.
// Entries in columns at or beyond `side` are dropped.
BitMatrix cut(const BitMatrix& m, int side)
{
    if (side == m.rows() && side == m.cols())
        return m;
    BitMatrix out(side, side);
    const std::vector<std::vector<int>> rows = m.row_lists();
    for (int r = 0; r < side; ++r)
        for (int c : rows[r])
            if (c < side)
                out.set(r, c);
    return out;
}

// The one-entry-per-node row lists of the matrices, all zero.
BitRows zeros(int rows, int width) { return BitRows(std::max(rows, 0), BitVector(width)); }

// The generate and preserve rows of one side: node 1 first, then every
// node of FlowTableI taking its run of the sites.
void fill_side(const std::vector<int>& sites, const std::vector<int>& counts, const std::vector<int>& order,
               bool entry_generates, BitRows& gen, BitRows& keep)
{
    const int width = static_cast<int>(sites.size());
    std::vector<int> var(sites.size());
    // NodeLink gives the variable of a site, and sites of the same variable kill each other below.
    for (std::size_t d = 0; d < sites.size(); ++d)
        var[d] = NodeLink[sites[d]];
    auto count_of = [&](int node) { return node < static_cast<int>(counts.size()) ? counts[node] : 0; };
    // Sites are handed out by position, so the counts and the order must match the way the site
    // list was built. With 5 sites, one for node 3 and two each for nodes 1 and 2, and the order
    // 3, 2, node 1 takes sites 0 and 1, node 3 site 2, node 2 sites 3 and 4. Counts are clipped to
    // the sites that remain.
    int next = std::min(count_of(1), width);
    if (entry_generates)
        for (int d = 0; d < next; ++d)
            gen[1].set(d);
    keep[1] = BitVector(width, true);
    for (int j : order) {
        const int c = std::min(count_of(j), width - next);
        std::vector<int> own(var.begin() + next, var.begin() + next + c);
        // A node preserves a site only if it has no site of the same variable itself. Its own
        // sites are therefore cleared here too, and come back through the generate row.
        for (int d = 0; d < width; ++d)
            if (std::find(own.begin(), own.end(), var[d]) == own.end())
                keep[j].set(d);
        for (int d = next; d < next + c; ++d)
            gen[j].set(d);
        next += c;
    }
}

// The members of an entry with an edge into x, in the order of L.
std::vector<int> preds_in(const std::vector<int>& L, int x, const BitMatrix& g)
{
    std::vector<int> p;
    for (int m : L)
        if (g.get(m, x))
            p.push_back(m);
    return p;
}

std::vector<int> succs_in(const std::vector<int>& L, int x, const BitMatrix& g)
{
    std::vector<int> p;
    for (int m : L)
        if (g.get(x, m))
            p.push_back(m);
    return p;
}

// Looks at every column of the graph, so unlike succs_in it also finds successors outside the
// entry.
std::vector<int> succs_all(int x, const BitMatrix& g)
{
    std::vector<int> p;
    for (int y = 0; y < g.cols(); ++y)
        if (g.get(x, y))
            p.push_back(y);
    return p;
}

// The exit nodes of interval node x.
std::vector<int> exits_of(int x, const IntervalTables& t)
{
    const int k = interval_entry(x, t);
    if (k < 0 || k >= static_cast<int>(t.IntervalExitCount.size()))
        return {};
    const int s = t.IntervalExitStart[k];
    return std::vector<int>(t.IntervalExitNodes.begin() + s, t.IntervalExitNodes.begin() + s + t.IntervalExitCount[k]);
}

// The rows of edges from x to the targets; none for an interval node
// without targets (an endless inner loop).
std::vector<int> rows_from(int x, const std::vector<int>& targets, const IntervalTables& t)
{
    if (x >= t.N && targets.empty())
        return {};
    return iND({x}, targets, t);
}

// A work item of an improper entry: a row and its input rows.
struct Item {
    int row;
    std::vector<int> inputs;
};

// Sweeps f over the items until a sweep changes nothing; f returns
// whether it changed its row.  Prints each sweep's flag after `label`.
template <class F>
void sweep(int count, const char* label, F f)
{
    // The items are updated in place, so a later item already sees the new rows of earlier ones in
    // the same sweep. The last sweep is the one that changes nothing, which makes the last printed
    // flag 0; with no items there is a single such sweep.
    for (;;) {
        int flag = 0;
        for (int j = 0; j < count; ++j)
            if (f(j))
                flag = 1;
        if (label)
            std::printf("%s%d \n", label, flag);
        if (!flag)
            return;
    }
}

// Holds only references to the tables, the sets and the name, so these must outlive it. Entries
// are walked first to last going forward and last to first going backward, because an inner
// entry's summary feeds the entry that contains its interval node, and the incoming sets then flow
// the other way.
class Reach {
public:
    Reach(const std::string& name, IntervalTables& t, ReachSets& s) : name_(name), t_(t), s_(s)
    {
        sides_.push_back(definitions(s));
        if (!s.NoUses)
            sides_.push_back(uses(s));
        // The cuts mark only where entries begin, so each one ends at the next cut and the last
        // one at the end of IntervalNodes.
        for (int I = 0; I < t.IntervalCount(); ++I)
            ends_.push_back(I + 1 < t.IntervalCount() ? t.IntervalCuts[I + 1]
                                                      : static_cast<int>(t.IntervalNodes.size()));
        // A copy, because next_entry_preds eats it up from the front while the table must stay
        // whole.
        preds_ = t.IntervalEntryPreds;
    }

    void run()
    {
        const int last = t_.IntervalCount() - 1;
        for (int I = 0; I <= last; ++I) {
            const std::vector<int> L = members(I);
            const int H = L[0];
            // The header's summary starts from its own P and G, with no inputs. For an entry of
            // several members before the last, tail replaces In[H] by what comes round the back
            // edges.
            for (Side& d : sides_) {
                d.A[H] = d.P[H];
                d.C[H] = d.G[H];
                d.In[H] = d.G[H];
            }
            if (L.size() > 1) {
                if (t_.IntervalProper[I])
                    forward_proper(L);
                else
                    forward_improper(L);
            }
            if (I == last)
                break;
            if (L.size() > 1)
                tail(I, L);
            // Needed for single-member entries as well, although they skip tail: each entry owns
            // one group of the list, and leaving one in place would give the next entry the wrong
            // predecessors.
            next_entry_preds();
        }
        backward();
    }

private:
    std::vector<int> members(int I) const
    {
        // An entry is the node that stands for it, then the members with the header first, then
        // one closing element. With cuts at 4 and 9 the members are at 5 to 7. Fewer than three
        // elements leaves no header, and callers read L[0] unchecked.
        const int S = t_.IntervalCuts[I];
        if (ends_[I] - S < 3)
            ERRMSG("COMPILER ERROR: AN INTERVAL WITHOUT MEMBERS");
        return std::vector<int>(t_.IntervalNodes.begin() + S + 1, t_.IntervalNodes.begin() + ends_[I] - 1);
    }

    // The rows carrying control from the members into x.
    std::vector<int> in_rows(const std::vector<int>& L, int x) const
    {
        return iND(preds_in(L, x, t_.NodeGraph), {x}, t_);
    }

    // Both results are masked with P[q], and only C adds G[q]. With the inputs' C rows giving
    // 0110, P = 0011 and G = 1000, the new C row is 0010 OR 1000 = 1010.
    void transfer(Side& d, const std::vector<int>& inputs, int q)
    {
        BitVector a = or_of(d.A, inputs, d.width);
        BitVector c = or_of(d.C, inputs, d.width);
        a &= d.P[q];
        d.A[q] = a;
        d.C[q] = and_or(c, d.P[q], d.G[q]);
    }

    void forward_proper(const std::vector<int>& L)
    {
        // One pass is enough only because the members are listed so that the inputs of each come
        // before it. The header is left out; edges back to it are gathered in tail.
        for (std::size_t i = 1; i < L.size(); ++i) {
            const int x = L[i];
            const std::vector<int> inputs = in_rows(L, x);
            std::vector<int> targets;
            if (x < t_.N)
                targets.push_back(x);
            else
                for (int e : exits_of(x, t_))
                    targets.push_back(iND({x}, {e}, t_)[0]);
            for (int q : targets)
                for (Side& d : sides_)
                    transfer(d, inputs, q);
        }
    }

    void forward_improper(const std::vector<int>& L)
    {
        // These are starting values for the sweeps below. A starts at P, the most the mask with P
        // allows, and is worked down; C starts at G and is built up.
        for (Side& d : sides_)
            for (int x : L)
                if (x < t_.N)
                    d.A[x] = d.P[x];
        std::printf("IMPROPER INTERVAL in %-8s\n\n", name_.c_str());
        for (Side& d : sides_)
            for (int x : L)
                if (x < t_.N)
                    d.C[x] = d.G[x];
        for (int x : L) {
            if (x < t_.N)
                continue;
            const std::vector<int> rows = rows_from(x, succs_all(x, t_.NodeGraphB), t_);
            if (rows.empty())
                continue;
            for (Side& d : sides_) {
                d.A[rows[0]] = d.P[rows[0]];
                d.C[rows[0]] = d.G[rows[0]];
            }
        }
        // Members of an improper entry may depend on each other in a circle, so no single order
        // works and the rows are recomputed until they settle. The input rows do not change
        // between sweeps and are looked up once.
        std::vector<Item> items;
        for (std::size_t i = 1; i < L.size(); ++i) {
            const int x = L[i];
            const std::vector<int> inputs = in_rows(L, x);
            if (x < t_.N)
                items.push_back({x, inputs});
            else
                for (int r : rows_from(x, succs_all(x, t_.NodeGraph), t_))
                    items.push_back({r, inputs});
        }
        const int n = static_cast<int>(items.size());
        for (Side& d : sides_) {
            // Only the definition side prints its sweeps; it is recognised by the address of its
            // In set.
            const bool traced = &d.In == &s_.ReachingDefs;
            sweep(n, traced ? "CHANGE I " : nullptr, [&](int j) {
                BitVector v = or_of(d.A, items[j].inputs, d.width);
                v &= d.P[items[j].row];
                return store(d.A[items[j].row], v);
            });
            sweep(n, traced ? "CHANGE II " : nullptr, [&](int j) {
                BitVector v = and_or(or_of(d.C, items[j].inputs, d.width), d.P[items[j].row], d.G[items[j].row]);
                return store(d.C[items[j].row], v);
            });
        }
    }

    // The result is the change flag that decides whether sweep goes round again.
    static bool store(BitVector& row, const BitVector& v)
    {
        if (row == v)
            return false;
        row = v;
        return true;
    }

    // Summarises entry I as its interval node's exit-edge rows.
    void tail(int I, const std::vector<int>& L)
    {
        const int H = L[0];
        const int Z = t_.IntervalNodes[t_.IntervalCuts[I]];
        // The members with an edge back to the header close the loop. What they generate arrives
        // at the header again, and it must be in In[H] before the exit rows below use it.
        const std::vector<int> back = in_rows(L, H);
        for (Side& d : sides_)
            d.In[H] = or_of(d.C, back, d.width);
        if (Z >= t_.N && I < static_cast<int>(t_.IntervalExitCount.size())) {
            const int s = t_.IntervalExitStart[I];
            for (int j = 0; j < t_.IntervalExitCount[I]; ++j) {
                const int X = t_.IntervalExitNodes[s + j];
                const std::vector<int> P = iND(preds_in(L, X, t_.NodeGraphB), {X}, t_);
                const int RX = iND({Z}, {X}, t_)[0];
                for (Side& d : sides_) {
                    // w holds the sites that survive from the header to this exit on some path. It
                    // becomes P of the exit row, so the enclosing entry can treat the inner loop
                    // like a plain node.
                    BitVector w = or_of(d.A, P, d.width);
                    d.P[RX] = w;
                    d.A[RX] = w;
                    // A site leaves by this exit if it is generated on the way, or if it came
                    // round the loop and then survives to the exit. With w = 0110, In[H] = 0011
                    // and the predecessors' C giving 1000, G is 0010 OR 1000 = 1010.
                    BitVector g = and_or(w, d.In[H], or_of(d.C, P, d.width));
                    d.G[RX] = g;
                    d.C[RX] = g;
                }
            }
        }
        // The edges entering the header start the next summary from
        // their own P and G.  An interval predecessor keeps its exit row,
        // which is the same edge seen from the node that replaces H.
        std::vector<int> Q;
        // Only the group at the front of the list belongs to this entry; a negative number ends
        // it.
        for (std::size_t p = 0; p < preds_.size() && preds_[p] >= 0; ++p)
            Q.push_back(preds_[p]);
        for (int r : iND(Q, {H}, t_))
            for (Side& d : sides_) {
                d.A[r] = d.P[r];
                d.C[r] = d.G[r];
            }
    }

    // Drops the front group with its closing -1, so {5, 7, -1, 3, -1} becomes {3, -1}. Without a
    // -1 the whole list goes.
    void next_entry_preds()
    {
        auto stop = std::find(preds_.begin(), preds_.end(), -1);
        preds_.erase(preds_.begin(), stop == preds_.end() ? stop : stop + 1);
    }

    // In is read by node and the rest by row, so one node can fill several rows. A and C are only
    // read in the backward pass, which makes Out depend on In alone.
    void out_rows(Side& d, int m, const std::vector<int>& rows)
    {
        for (int e : rows)
            d.Out[e] = and_or(d.In[m], d.A[e], d.C[e]);
    }

    void backward()
    {
        // Rows that no call of out_rows reaches keep C as their outgoing set.
        for (Side& d : sides_)
            d.Out = d.C;
        const int last = t_.IntervalCount() - 1;
        // Entries go from last to first because In of an interval node is filled while its
        // enclosing entry is handled, and the inner header needs it.
        for (int I = last; I >= 0; --I) {
            const std::vector<int> L = members(I);
            const int K = L[0];
            // The last entry stands for the whole function and has no enclosing entry to take a
            // set from, so node 1 serves as its source.
            const int ZN = I == last ? 1 : t_.IntervalNodes[t_.IntervalCuts[I]];
            for (Side& d : sides_)
                d.In[K] |= d.In[ZN];
            if (L.size() == 1) {
                // A self-loop header also receives what goes round its loop.
                if (I != last)
                    for (Side& d : sides_)
                        d.In[K] |= d.G[K];
                continue;
            }
            // The header's outgoing rows must be ready first, as the other members read them as
            // inputs.
            const std::vector<int> head = rows_from(K, succs_in(L, K, t_.NodeGraph), t_);
            for (Side& d : sides_)
                out_rows(d, K, head);
            std::vector<Item> items;
            std::vector<std::vector<int>> outs;
            for (std::size_t i = 1; i < L.size(); ++i) {
                // Here the item's row is a node number that indexes In, unlike in
                // forward_improper, where it is a true row. The rows to write are kept in outs at
                // the same position.
                items.push_back({L[i], in_rows(L, L[i])});
                outs.push_back(rows_from(L[i], succs_in(L, L[i], t_.NodeGraph), t_));
            }
            if (t_.IntervalProper[I]) {
                // As in the forward pass, the member order lets one pass do: each Out row is
                // written before a later member reads it.
                for (Side& d : sides_)
                    for (std::size_t j = 0; j < items.size(); ++j) {
                        d.In[items[j].row] = or_of(d.Out, items[j].inputs, d.width);
                        out_rows(d, items[j].row, outs[j]);
                    }
                continue;
            }
            std::printf("IMPROP2\n");
            for (Side& d : sides_) {
                const bool traced = &d.In == &s_.ReachingDefs;
                sweep(static_cast<int>(items.size()), traced ? " CHANGE " : nullptr, [&](int j) {
                    // The flag looks at In only, since Out follows from it. The outgoing rows are
                    // written before returning so that later items of the same sweep read current
                    // values.
                    const bool changed = store(d.In[items[j].row], or_of(d.Out, items[j].inputs, d.width));
                    out_rows(d, items[j].row, outs[j]);
                    return changed;
                });
            }
        }
    }

    const std::string& name_;
    IntervalTables& t_;
    ReachSets& s_;
    std::vector<Side> sides_;
    std::vector<int> ends_;
    std::vector<int> preds_;
};

}  // namespace

// Each row must have at least `width` bits; bits beyond that are left out.
BitMatrix pack_rows(const BitRows& rows, int width)
{
    BitMatrix m(static_cast<int>(rows.size()), width);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < width; ++c)
            if (rows[r][c])
                m.set(static_cast<int>(r), c);
    return m;
}

void INITBITV(const ReachInput& in, IntervalTables& t, ReachSets& s)
{
    const int N = in.N;
    const int k = in.k;
    // The last entry is not counted, nor are entries led by a plain flow node. With N = 10 and
    // leading nodes 10, 3 and 11 before the last entry, there are 2 intervals and MAXJ is 12,
    // unless the graph has fewer rows.
    int intervals = 0;
    for (int I = 0; I + 1 < t.IntervalCount(); ++I)
        if (t.IntervalNodes[t.IntervalCuts[I]] >= N)
            ++intervals;
    s.MAXJ = std::min(N + intervals, t.NodeGraph.rows());
    FnMaxj[k] = s.MAXJ;
    t.NodeGraph = cut(t.NodeGraph, s.MAXJ);
    t.NodeGraphB = cut(t.NodeGraphB, s.MAXJ);
    store_node_graph(k, t.NodeGraph);

    s.TND = static_cast<int>(in.DefSites.size());
    // One row for each flow node and one for each interval exit: N = 10 with 3 exits gives 13
    // rows.
    s.R = N + static_cast<int>(t.IntervalExitNodes.size());
    FnReachSetRows[k] = s.R;
    s.ReachingDefs = zeros(s.MAXJ, s.TND);
    s.DefGenSets = zeros(s.R, s.TND);
    // Copied while still all zero. This has to stay ahead of fill_side, which only sets bits and
    // relies on empty rows.
    s.ReachSetB = s.DefSetC = s.ReachSetA = s.DefSetB = s.DefGenSets;

    s.FirstDefMask = BitVector(s.TND);
    s.FlowTableJ.clear();
    // Only the first site of each variable is marked. Sites of variables 7, 4, 7 give FlowTableJ =
    // {7, 4}, the mask 110 and a count of 2.
    for (int d = 0; d < s.TND; ++d) {
        const int v = NodeLink[in.DefSites[d]];
        if (std::find(s.FlowTableJ.begin(), s.FlowTableJ.end(), v) == s.FlowTableJ.end()) {
            s.FlowTableJ.push_back(v);
            s.FirstDefMask.set(d);
        }
    }
    s.FlowCountJ = static_cast<int>(s.FlowTableJ.size());
    FnFlowCountJ[k] = s.FlowCountJ;

    std::printf("INITBITV---[%d] = %-8s, (MAXJ, TND) = %d %d\n", k, in.FlowFnName.c_str(), s.MAXJ, s.TND);
    fill_side(in.DefSites, in.StmtDefCount, in.FlowTableI, true, s.DefGenSets, s.ReachSetB);

    s.TNU = static_cast<int>(in.UseSites.size());
    s.NoUses = s.TNU == 0;
    // The use sets are not touched in this case, so readers must test NoUses before using them, as
    // Reach and UDCHAINING do.
    if (s.NoUses)
        return;
    s.ReachingUses = zeros(s.MAXJ, s.TNU);
    s.UseGenSets = zeros(s.R, s.TNU);
    s.UseReachSetB = s.UseSetC = s.UseReachSetA = s.UseSetB = s.UseGenSets;
    fill_side(in.UseSites, in.StmtUseCount, in.FlowTableI, false, s.UseGenSets, s.UseReachSetB);
}

namespace {

// The sites whose bit is set in a row, in site order.
std::vector<int> sites_in(const BitVector& row, const std::vector<int>& sites)
{
    // The row must not be longer than the site list, since each set bit is used as a position in
    // it.
    std::vector<int> out;
    for (int i = 0; i < row.size(); ++i)
        if (row[i])
            out.push_back(sites[i]);
    return out;
}

}  // namespace

void UDCHAINING(const ReachInput& in, const std::vector<int>& FlowTableA, const std::vector<int>& FlowTableD,
                const std::vector<int>& StmtLine, const ReachSets& s)
{
    const int UC = static_cast<int>(FlowTableA.size());
    if (UC == 0)
        return;
    // S is the first of UC new rows, and use i owns row S + i. The loops below find the rows by
    // the same sum.
    const int S = iNCX2(UC);
    for (int i = 0; i < UC; ++i)
        NodeNext[FlowTableA[i]] = S + i;
    // P is the position in FlowTableA of the current node's first use. It moves on by the node's
    // count, so FlowTableA must be grouped in FlowTableI order.
    int P = 0;
    for (int J : in.FlowTableI) {
        const std::vector<int> RD = sites_in(s.ReachingDefs[J], in.DefSites);
        const std::vector<int> RU = s.NoUses ? std::vector<int>{} : sites_in(s.ReachingUses[J], in.UseSites);
        const int c = J < static_cast<int>(FlowTableD.size()) ? FlowTableD[J] : 0;
        for (int i = 0; i < c && P + i < UC; ++i) {
            const int row = S + P + i;
            const int v = NodeLink[FlowTableA[P + i]];
            // Narrows a list to the sites of this use's variable. If nodes 12, 15 and 18 belong to
            // variables 4, 6 and 4, a use of variable 4 keeps 12 and 18, and UseDefA becomes 2.
            auto of_v = [&](const std::vector<int>& list) {
                std::vector<int> out;
                for (int node : list)
                    if (NodeLink[node] == v)
                        out.push_back(node);
                return out;
            };
            const std::vector<int> D = of_v(RD);
            UseDefA[row] = static_cast<int>(D.size());
            if (D.empty()) {
                const int line = J < static_cast<int>(StmtLine.size()) ? StmtLine[J] : 0;
                std::printf("Var %.8s has not been assigned. -- line %d\n", VarCName[v].data(), line);
                StopLine();
            }
            // The node numbers are stored as reals, and the row keeps what put_reals returns next
            // to the count.
            UseDefB[row] = put_reals(std::vector<double>(D.begin(), D.end()));
            if (s.NoUses)
                continue;
            const std::vector<int> U = of_v(RU);
            UseDefCountCol[row] = static_cast<int>(U.size());
            // Without earlier uses the count is 0 and UseDefStart is not written, so the count
            // must be read first.
            if (!U.empty())
                UseDefStart[row] = put_reals(std::vector<double>(U.begin(), U.end()));
        }
        P += c;
    }
}

void REACH(const std::string& FlowFnName, IntervalTables& t, ReachSets& s)
{
    // Without entries there is nothing to solve, and the incoming sets stay as INITBITV left them.
    if (t.IntervalCount() == 0)
        return;
    Reach(FlowFnName, t, s).run();
}

}  // namespace kav
