#include "analysis/flow/dfst.h"

#include <algorithm>
#include <numeric>

#include "analysis/flow/function_store.h"
#include "frontend/scan.h"
#include "tables/store.h"

namespace kav {

DfstResult dFST(int root, const BitMatrix& matrix)
{
    const int n = matrix.rows();
    DfstResult out{std::vector<int>(n, 0), BitMatrix(n, n)};
    if (root < 0 || root >= n)
        return out;
    const std::vector<std::vector<int>> succ = matrix.row_lists();
    std::vector<bool> visited(n, false);
    int counter = n;
    // Each frame is a node and how many of its successors, from the
    // highest down, it has looked at; a successor found unvisited is
    // taken at once, so the frames visit successors from the highest
    // number down, skipping those a deeper visit has reached meanwhile.
    struct Frame {
        int node;
        int seen;
    };
    std::vector<Frame> stack;
    visited[root] = true;
    stack.push_back({root, 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        const std::vector<int>& s = succ[f.node];
        int child = -1;
        while (f.seen < static_cast<int>(s.size())) {
            int c = s[s.size() - 1 - f.seen++];
            if (!visited[c]) {
                child = c;
                break;
            }
        }
        if (child >= 0) {
            out.tree.set(f.node, child);
            visited[child] = true;
            stack.push_back({child, 0});
            continue;
        }
        out.numbers[f.node] = --counter;
        stack.pop_back();
    }
    return out;
}

namespace {

// The nodes in ascending order of their numbers, ties in node order.
std::vector<int> grade_up(const std::vector<int>& numbers)
{
    std::vector<int> order(numbers.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return numbers[a] < numbers[b]; });
    return order;
}

}  // namespace

void MODFLOW()
{
    ScanState& s = Scan;
    int n = s.ScanStmtCount;
    DfstResult walk = dFST(1, s.StmtFlowMatrix);
    std::vector<int> order = grade_up(walk.numbers);
    if (n > 0 && order[0] != 1) {
        // The unreached nodes stand before the entry in the grade.
        std::vector<bool> keep(n, false);
        auto entry = std::find(order.begin(), order.end(), 1);
        for (auto it = entry; it != order.end(); ++it)
            keep[*it] = true;
        keep[0] = keep[1] = true;  // the exit and the entry always stay
        std::vector<int> kept;     // old numbers of the kept nodes, ascending
        std::vector<int> renumber(n, -1);
        for (int k = 0; k < n; ++k)
            if (keep[k]) {
                renumber[k] = static_cast<int>(kept.size());
                kept.push_back(k);
            }
        const int m = static_cast<int>(kept.size());
        BitMatrix reduced(m, m);
        const std::vector<std::vector<int>> succ = s.StmtFlowMatrix.row_lists();
        for (int i = 0; i < m; ++i)
            for (int j : succ[kept[i]])
                if (renumber[j] >= 0)
                    reduced.set(i, renumber[j]);
        s.StmtFlowMatrix = std::move(reduced);
        walk = dFST(1, s.StmtFlowMatrix);
        for (int& node : s.Tree.StmtLineMap)
            node = node >= 0 && node < n && renumber[node] >= 0 ? renumber[node] : m;
        std::vector<int> first_lines;
        for (int k : kept)
            first_lines.push_back(s.Tree.FlowNodeFirstLine[k]);
        s.Tree.FlowNodeFirstLine = std::move(first_lines);
        n = m;
        s.ScanStmtCount = n;
        FnStatementCount[s.ScanFnIndex] = n;
    }
    s.DfstTree = std::move(walk.tree);
    store_dfst_numbers(s.ScanFnIndex, DfstBlock{std::move(walk.numbers)});
}

}  // namespace kav
