#include "frontend/scan.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "analysis/flow/dfst.h"
#include "base/activation.h"
#include "base/command.h"
#include "base/workspace.h"
#include "frontend/parse.h"
#include "frontend/preproc.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

// The function's stored lines, header first, padded to the longest.
TextMatrix function_text(int entry, int width)
{
    TextMatrix text;
    for (const std::string& line : ftable[entry].lines) {
        text.push_back(line);
        text.back().resize(width, ' ');
    }
    return text;
}

// Files the function's tables: the tree block, the operands of its calls
// (all left ones, then all right) and its flow matrices.
void file_tables(ScanState& s)
{
    const int k = s.ScanFnIndex;
    store_tree_block(k, s.Tree);
    ScanListBlock operands;
    for (int node : s.CallSiteNodes)
        if (OpLeft[NodeLink[node]] != -1)
            operands.CallOperands.push_back(OpLeft[NodeLink[node]]);
    for (int node : s.CallSiteNodes)
        if (OpRight[NodeLink[node]] != -1)
            operands.CallOperands.push_back(OpRight[NodeLink[node]]);
    store_scan_list(k, operands);
    store_flow_matrices(k, FlowMatrixBlock{s.StmtFlowMatrix, s.DfstTree});
}

}  // namespace

void SCaN(const std::string& name)
{
    ScanState& s = Scan;
    s = ScanState{};
    s.FnNameArg = name;
    std::array<int, 3> shape;
    int entry = query_len(name, shape);
    if (entry < 0) {
        std::printf("func. %s not found\n", name.c_str());
        stop_run(ExitCompile);
    }
    s.FnText = function_text(entry, shape[1]);
    CurrentFnName = name;
    ++ScanDepth[0];
    s.ScanFnIndex = LSTFX;
    FnScanDepth[s.ScanFnIndex] = ScanDepth[0];
    s.CallSiteNodes.clear();
    s.ScanLocalBase = LSTNX;

    PREPROC();
    FNHEaD();
    {
        ActivationSave keep(Parse);  // this scan may run inside a caller's parse
        PaRSE();
    }
    MODFLOW();

    file_tables(s);
    --ScanDepth[0];
    // The function's local names go; their rows serve the next function.
    for (int r = s.ScanLocalBase + 1; r <= LSTNX; ++r)
        LocalNameText[r] = -1;
    LSTNX = s.ScanLocalBase;
}

std::vector<int> function_order(const BitMatrix& calls)
{
    const int f = calls.rows();
    DfstResult walk = dFST(0, calls);
    std::vector<int> order(f);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return walk.numbers[a] < walk.numbers[b]; });

    auto calls_nothing = [&](int fn) {
        for (int c = 0; c < f; ++c)
            if (calls.get(fn, c))
                return false;
        return true;
    };
    std::vector<int> placed, unplaced;
    std::vector<bool> is_placed(f, false);
    for (int fn : order) {
        if (calls_nothing(fn)) {
            placed.push_back(fn);
            is_placed[fn] = true;
        } else {
            unplaced.push_back(fn);
        }
    }
    // Levels from the bottom: a function joins when all its callees were
    // placed before this level.
    while (true) {
        std::vector<int> level, rest;
        for (int fn : unplaced) {
            bool ready = true;
            for (int c = 0; c < f && ready; ++c)
                ready = !calls.get(fn, c) || is_placed[c];
            (ready ? level : rest).push_back(fn);
        }
        if (level.empty())
            break;
        for (int fn : level)
            is_placed[fn] = true;
        level.insert(level.end(), placed.begin(), placed.end());
        placed = std::move(level);
        unplaced = std::move(rest);
    }
    unplaced.insert(unplaced.end(), placed.begin(), placed.end());
    return unplaced;
}

void SCAN_END()
{
    const int f = LSTFX + 1;
    CallGraph.grow(f, f);
    FunctionOrder = function_order(CallGraph);
}

}  // namespace kav
