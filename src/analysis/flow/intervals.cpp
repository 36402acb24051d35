/*
 * Finds the loops of a flow graph whose entry is node 1 and collapses them from the inside out
 * into a nested list of intervals. Back edges give the loop headers, and one pass per header
 * rewrites a working copy of the graph, so that later headers see an earlier loop as a single
 * node. The results collect in one IntervalTables, whose per-entry vectors grow in step, with the
 * top level last. From those tables, nodes of the collapsed graph can then be turned into matrix
 * rows.
 */
#include "analysis/flow/intervals.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "tables/diagnostics.h"

namespace kav {

namespace {

// Stable ascending grade of keys over the given items.
std::vector<int> graded(std::vector<int> items, const std::vector<int>& key)
{
    std::stable_sort(items.begin(), items.end(), [&](int a, int b) { return key[a] < key[b]; });
    return items;
}

BitMatrix widened(const BitMatrix& m, int size)
{
    BitMatrix w = m;
    w.grow(size, size);
    return w;
}

}  // namespace

// A node takes its number when it is first visited, before its children. With n = 6 and the chain
// 1-2-3-4-5, the nodes get 5, 4, 3, 2, 1.
std::vector<int> RPRe(const BitMatrix& tree)
{
    const int n = tree.rows();
    std::vector<int> number(n, 0);
    if (n < 2)
        return number;
    int counter = n;
    std::vector<bool> seen(n, false);
    struct Frame {
        int node;
        int next;  // the next column to look at for a child
    };
    std::vector<Frame> stack;
    auto visit = [&](int node) {
        seen[node] = true;
        number[node] = --counter;
        stack.push_back({node, 0});
    };
    visit(1);
    while (!stack.empty()) {
        Frame& f = stack.back();
        int child = -1;
        for (int c = f.next; c < n; ++c)
            if (tree.get(f.node, c) && !seen[c]) {
                child = c;
                // Saved before visit(child), because the push there may reallocate the stack and
                // leave f dangling.
                f.next = c + 1;
                break;
            }
        if (child < 0) {
            stack.pop_back();
            continue;
        }
        visit(child);
    }
    return number;
}

std::vector<int> bACKTGS(const BitMatrix& tree, const BitMatrix& flow, const std::vector<int>& dfst,
                         IntervalTables& out)
{
    const int n = flow.rows();
    out.BackEdges.clear();
    // Where flow and tree differ, the tree left the edge out; of those, the ones to a node
    // numbered no later than their source are back edges. Equality lets self-loops in.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (flow.get(i, j) != tree.get(i, j) && dfst[j] <= dfst[i])
                out.BackEdges.push_back({i, j});
    out.BackTargets.clear();
    for (const auto& e : out.BackEdges)
        out.BackTargets.push_back(e[1]);
    // The back-target line: a newline after every 20th of more than 20.
    const int count = static_cast<int>(out.BackTargets.size());
    for (int k = 0; k < count; ++k) {
        std::printf("%d ", out.BackTargets[k]);
        if (count > 20 && (k + 1) % 20 == 0)
            std::printf("\n");
    }
    std::printf("\n");
    out.PreorderNumber = RPRe(tree);
    // Deeper nodes have lower preorder numbers, so ascending order puts a nested header before the
    // one around it. On the chain 1-2-3-4-5, back edges 4 to 2 and 4 to 3 give targets 2, 3 but
    // headers 3, 2. A target hit by several back edges becomes one header.
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return out.PreorderNumber[out.BackTargets[a]] < out.PreorderNumber[out.BackTargets[b]];
    });
    out.LoopHeaders.clear();
    for (int k : order) {
        int h = out.BackTargets[k];
        if (std::find(out.LoopHeaders.begin(), out.LoopHeaders.end(), h) == out.LoopHeaders.end())
            out.LoopHeaders.push_back(h);
    }
    return out.LoopHeaders;
}

// A node is numbered once its last successor is done, so ascending finish is reverse postorder and
// the root comes first. Unreached nodes keep 0, so check reached before using finish.
ReachWalk DFs0(int root, const BitMatrix& matrix)
{
    const int n = matrix.rows();
    ReachWalk walk{std::vector<bool>(n, false), std::vector<int>(n, 0)};
    if (root < 0 || root >= n)
        return walk;
    int counter = n;
    struct Frame {
        int node;
        int next;
    };
    std::vector<Frame> stack;
    walk.reached[root] = true;
    stack.push_back({root, 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        int child = -1;
        for (int c = f.next; c < n; ++c)
            if (matrix.get(f.node, c) && !walk.reached[c]) {
                child = c;
                f.next = c + 1;
                break;
            }
        if (child >= 0) {
            walk.reached[child] = true;
            stack.push_back({child, 0});
            continue;
        }
        walk.finish[f.node] = --counter;
        stack.pop_back();
    }
    return walk;
}

// Example with N = 6, edges 1-2, 2-3, 3-4, 4-5 and back edges 4-3 and 4-2: header 3 becomes node 6
// with members 3, 4; header 2 becomes node 7 with members 2, 6; the top level is 1, 7, 5.
// IntervalCuts is then 0, 4, 8.
std::vector<int> iNTERVALS(const BitMatrix& tree, const BitMatrix& flow, const std::vector<int>& dfst,
                           IntervalTables& out)
{
    const int n = flow.rows();
    out.N = n;
    std::vector<int> headers = bACKTGS(tree, flow, dfst, out);
    // One spare number per header is the most that can be needed; self-loop and improper headers
    // leave theirs unused.
    const int size = n + static_cast<int>(headers.size());
    out.NodeGraph = widened(flow, size);
    out.NodeGraphB = out.NodeGraph;
    BitMatrix& g = out.NodeGraph;
    BitMatrix& gb = out.NodeGraphB;
    std::vector<int> flag(size, 1);
    std::vector<int> order(size, size - 1);
    for (int i = 0; i < n; ++i)
        order[i] = dfst[i];
    // Turns false once a node is a member of a collapsed interval; from then on the interval node
    // stands for it.
    std::vector<bool> unabsorbed(size, true);
    int next = n;
    out.IntervalNodes.clear();
    out.IntervalCuts.clear();
    out.IntervalExitCount.clear();
    out.IntervalExitStart.clear();
    out.IntervalExitNodes.clear();
    out.IntervalEntryPreds.clear();

    for (int h : headers) {
        // Back edges from one inner loop may by now all start at its interval node, hence the
        // duplicate check.
        std::vector<int> sources;
        for (const auto& e : out.BackEdges)
            if (e[1] == h && e[0] != h && std::find(sources.begin(), sources.end(), e[0]) == sources.end())
                sources.push_back(e[0]);
        if (sources.empty()) {
            // Only self-loops: the header alone, without an interval node.
            out.IntervalCuts.push_back(static_cast<int>(out.IntervalNodes.size()));
            out.IntervalNodes.insert(out.IntervalNodes.end(), {h, h, -1});
            out.IntervalExitStart.push_back(static_cast<int>(out.IntervalExitNodes.size()));
            // Cleared first, so that h is not listed among its own exits and predecessors.
            // NodeGraphB keeps the edge.
            g.set(h, h, false);
            int exits = 0;
            for (int y = 0; y < size; ++y)
                if (g.get(h, y)) {
                    out.IntervalExitNodes.push_back(y);
                    ++exits;
                }
            out.IntervalExitCount.push_back(exits);
            for (int x = 0; x < size; ++x)
                if (g.get(x, h))
                    out.IntervalEntryPreds.push_back(x);
            out.IntervalEntryPreds.push_back(-1);
            continue;
        }
        // The loop body: everything that reaches a source without passing h.
        std::vector<bool> inside(size, false);
        std::vector<int> body{h};
        inside[h] = true;
        for (int s : sources)
            if (!inside[s]) {
                inside[s] = true;
                body.push_back(s);
            }
        // h is inside but not in the frontier, so the backward walk never goes past it.
        std::vector<int> frontier = sources;
        while (!frontier.empty()) {
            std::vector<int> found;
            for (int x = 0; x < size; ++x) {
                if (inside[x])
                    continue;
                for (int f : frontier)
                    if (g.get(x, f)) {
                        found.push_back(x);
                        break;
                    }
            }
            for (int x : found) {
                inside[x] = true;
                body.push_back(x);
            }
            frontier = std::move(found);
        }
        // No entry is appended and next stays put, so interval nodes are numbered without gaps.
        if (inside[1]) {
            flag[h] = 0;  // a second way in: an improper loop
            continue;
        }
        const int node = next++;
        flag[node] = 1;
        // One improper member makes the whole interval improper, and so on outwards.
        for (int b : body)
            flag[node] = flag[node] && flag[b];
        // In an enclosing interval the collapsed loop sorts where its header would.
        order[node] = order[h];
        std::vector<int> preds;
        for (int x = 0; x < size; ++x) {
            if (inside[x] || !g.get(x, h))
                continue;
            g.set(x, node);
            gb.set(x, node);
            if (unabsorbed[x])
                preds.push_back(x);
        }
        out.IntervalEntryPreds.insert(out.IntervalEntryPreds.end(), preds.begin(), preds.end());
        out.IntervalEntryPreds.push_back(-1);
        for (int x = 0; x < size; ++x) {
            if (inside[x])
                continue;
            g.set(x, h, false);
            // Edges to h from members of earlier intervals stay in NodeGraphB.
            if (unabsorbed[x])
                gb.set(x, h, false);
        }
        out.IntervalExitStart.push_back(static_cast<int>(out.IntervalExitNodes.size()));
        int exits = 0;
        // Has to run before the members' outgoing edges are cleared below, as the exits are read
        // from them. Two members leaving to the same y make one exit.
        for (int y = 0; y < size; ++y) {
            if (inside[y] || !unabsorbed[y])
                continue;
            bool leaves = false;
            for (int b : body)
                leaves = leaves || g.get(b, y);
            g.set(node, y, leaves);
            gb.set(node, y, leaves);
            if (leaves) {
                out.IntervalExitNodes.push_back(y);
                ++exits;
            }
        }
        out.IntervalExitCount.push_back(exits);
        for (int b : body)
            for (int y = 0; y < size; ++y)
                if (!inside[y] && unabsorbed[y])
                    g.set(b, y, false);
        // In the example, 4 to 2 becomes 6 to 2, so header 2 finds node 6 as its source and not
        // the absorbed node 4.
        for (auto& e : out.BackEdges)
            if (inside[e[0]])
                e[0] = node;
        for (int b : body)
            unabsorbed[b] = false;
        out.IntervalCuts.push_back(static_cast<int>(out.IntervalNodes.size()));
        out.IntervalNodes.push_back(node);
        for (int m : graded(body, order))
            out.IntervalNodes.push_back(m);
        out.IntervalNodes.push_back(-1);
    }

    // The top level: what the entry reaches, in reverse postorder.
    out.IntervalCuts.push_back(static_cast<int>(out.IntervalNodes.size()));
    ReachWalk walk = DFs0(1, g);
    std::vector<int> reached;
    for (int x = 0; x < size; ++x)
        if (walk.reached[x])
            reached.push_back(x);
    // Node 1 is written as the entry's own node and again as its first member. This entry gets no
    // exits or predecessors, so IntervalExitStart is one shorter than IntervalCuts.
    out.IntervalNodes.push_back(1);
    for (int x : graded(reached, walk.finish))
        out.IntervalNodes.push_back(x);
    out.IntervalNodes.push_back(-1);
    int top_flag = 1;
    for (int x : reached)
        top_flag = top_flag && flag[x];
    // The loop below looks flags up by each entry's own node, which is 1 for the top level.
    flag[1] = top_flag;
    out.IntervalProper.clear();
    for (int c : out.IntervalCuts)
        out.IntervalProper.push_back(flag[out.IntervalNodes[c]]);
    return out.IntervalCuts;
}

// Compares only the first element of each entry, so being a member of an interval does not count.
int interval_entry(int x, const IntervalView& t)
{
    for (int k = 0; k < t.IntervalCount(); ++k)
        if (t.IntervalNodes[t.IntervalCuts[k]] == x)
            return k;
    return -1;
}

// Rows below N are the flow nodes; from N on there is one row per recorded exit, in
// IntervalExitNodes order. In the example above, node 6 exits to 2 and 5 and node 7 to 5, so node
// 6 towards 5 is row 6 + 0 + 1 = 7 and node 7 towards 5 is row 6 + 2 + 0 = 8.
std::vector<int> iND(const std::vector<int>& I, const std::vector<int>& J, const IntervalView& t)
{
    const int n = t.N;
    if (std::all_of(I.begin(), I.end(), [&](int x) { return x < n; }))
        return I;
    // The exit-edge row of interval node x towards target y.
    auto row_of = [&](int x, int y) {
        const int entry = interval_entry(x, t);
        if (entry < 0 || entry >= static_cast<int>(t.IntervalExitStart.size()))
            return x;  // not an interval node of these tables
        const int s = t.IntervalExitStart[entry];
        const int e = t.IntervalExitCount[entry];
        int pos = 0;
        while (pos < e && t.IntervalExitNodes[s + pos] != y)
            ++pos;
        // A target outside the exit list maps to the entry's first row (callers never ask).
        return n + s + (pos < e ? pos : 0);
    };
    if (I.size() == 1) {
        if (J.empty())
            ERRMSG("COMPILER ERROR IN CALLING ND. I OR J MUST NOT BE EMPTY.");
        // A single interval node gives one row per target, in the order of J.
        std::vector<int> rows;
        for (int y : J)
            rows.push_back(row_of(I[0], y));
        return rows;
    }
    std::vector<int> rows = I;
    // Several nodes give one row each, and only J[0] counts. With J empty, -1 matches no exit,
    // which selects an interval node's first row.
    for (int& x : rows)
        if (x >= n)
            x = row_of(x, J.empty() ? -1 : J[0]);
    return rows;
}

}  // namespace kav
