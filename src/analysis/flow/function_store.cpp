#include "analysis/flow/function_store.h"

#include <algorithm>
#include <numeric>

#include "tables/store.h"

namespace kav {

namespace {

std::vector<int> take_ints(int start, int count)
{
    if (count <= 0 || start < 0)
        return {};
    return std::vector<int>(IntPool.begin() + start, IntPool.begin() + start + count);
}

std::vector<double> take_reals(int start, int count)
{
    if (count <= 0 || start < 0)
        return {};
    return std::vector<double>(NCVTAIL.begin() + start, NCVTAIL.begin() + start + count);
}

std::vector<int> take_real_ints(int start, int count)
{
    std::vector<int> out;
    for (double v : take_reals(start, count))
        out.push_back(real_to_int(v));
    return out;
}

BitMatrix take_matrix(const BitVector& pool, int start, int rows, int cols)
{
    BitMatrix m(std::max(rows, 0), std::max(cols, 0));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (pool[start + r * cols + c])
                m.set(r, c);
    return m;
}

// Appends a matrix's bits to a bit pool; the start.
int put_bits(BitVector& pool, int& top, const BitVector& bits)
{
    int start = top;
    pool.resize(top);
    pool.append(bits);
    top += bits.size();
    return start;
}

}  // namespace

void store_interval_block(int k, const IntervalBlock& b)
{
    std::vector<int> block;
    for (const std::vector<int>* part : {&b.IntervalCuts, &b.IntervalProper, &b.IntervalNodes, &b.FlowTableA,
                                         &b.FlowTableE, &b.FlowTableD, &b.FlowTableB, &b.FlowTableC, &b.FlowTableF,
                                         &b.FlowTableH})
        block.insert(block.end(), part->begin(), part->end());
    FnIntervalStart[k] = put_ints(block);
    FnIntervalCount[k] = static_cast<int>(b.IntervalCuts.size());
    FnIntervalNodeCount[k] = static_cast<int>(b.IntervalNodes.size());
    FnFlowTableACount[k] = static_cast<int>(b.FlowTableA.size());
    FnFlowTableBCount[k] = static_cast<int>(b.FlowTableB.size());
    FnFlowTableFCount[k] = static_cast<int>(b.FlowTableF.size());
    FnFlowTableJStart[k] = put_ints(b.FlowTableJ);
    FnFlowCountJ[k] = static_cast<int>(b.FlowTableJ.size());
}

void store_reach_bits(int k, const BitMatrix& a, const BitMatrix& b, const BitVector& g)
{
    BitVector bits = a.stream();
    bits.append(b.stream());
    bits.append(g);
    FnReachSetStart[k] = put_bits(ReachBitPool, ReachBitPoolTop, bits);
    FnReachSetRows[k] = a.rows();
}

void store_node_graph(int k, const BitMatrix& graph)
{
    FnNodeGraphStart[k] = put_bits(NodeGraphPool, NodeGraphPoolTop, graph.stream());
    FnMaxj[k] = graph.rows();
}

void store_list_slot(int k, const std::vector<int>& list)
{
    FnListCount[k] = static_cast<int>(list.size());
    if (!list.empty())
        FnListStart[k] = put_ints(list);
}

void store_consflow_list(int k, const std::vector<int>& list)
{
    FnConsFlowCount[k] = static_cast<int>(list.size());
    if (!list.empty())
        FnConsFlowStart[k] = put_ints(list);
}

void store_streams(int k, const std::vector<int>& nodes, const std::vector<int>& starts, const std::vector<int>& lengths)
{
    std::vector<double> block(nodes.begin(), nodes.end());
    block.insert(block.end(), starts.begin(), starts.end());
    block.insert(block.end(), lengths.begin(), lengths.end());
    FnStreamNodeStart[k] = put_reals(block);
    FnStreamNodeCount[k] = static_cast<int>(nodes.size());
    FnStreamCount[k] = static_cast<int>(starts.size());
}

void store_live_sets(int k, const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> block = a;
    block.insert(block.end(), b.begin(), b.end());
    FnLiveSetStart[k] = put_reals(block);
    FnLiveSetCount[k] = static_cast<int>(a.size());
}

void RETRIEVE(int mode, int k)
{
    FunctionTables& t = Loaded;
    const int size = FnTreeCount[k];
    const int s = FnTreeStart[k];
    t.TreeSize = size;
    t.TreeCol1 = take_ints(s, size);
    t.TreeCol2 = take_ints(s + size, size);
    t.TreeCol3 = take_ints(s + 2 * size, size);
    t.TreeCol4 = take_ints(s + 3 * size, size);
    t.StoredListA = take_ints(s + 4 * size, size);
    const int n = FnStatementCount[k];
    t.FnStmtCount = n;
    t.StmtLine = take_ints(s + 5 * size, n);
    t.StoredListB = FnHasStoredListB[k] ? take_ints(s + 5 * size + n, FnLabelCount[k]) : std::vector<int>{};

    if (mode == 1 || mode == 2) {
        t.ScanListCount = FnScanListCount[k];
        t.ScanList = take_ints(FnScanListStart[k], t.ScanListCount);
    }
    if (mode == 2) {
        t.TpropListCount = FnListCount[k];
        t.TpropList = take_ints(FnListStart[k], t.TpropListCount);
    }

    t.DfstNumber = take_ints(FnFlowTablesStart[k], n);
    t.DfstOrder.resize(t.DfstNumber.size());
    std::iota(t.DfstOrder.begin(), t.DfstOrder.end(), 0);
    std::stable_sort(t.DfstOrder.begin(), t.DfstOrder.end(),
                     [&](int a, int b) { return t.DfstNumber[a] < t.DfstNumber[b]; });
    t.FlowTableI.clear();
    for (int node : t.DfstOrder)
        if (node != 0 && node != 1)
            t.FlowTableI.push_back(node);

    if (mode != 1) {
        t.FlowMatrix = take_matrix(BoolPool, FnBitMatrixStart[k], n, n);
        t.TreeMatrix = take_matrix(BoolPool, FnBitMatrixStart[k] + n * n, n, n);
        t.GraphSize = n;
    }
    if (mode == 0) {
        t.CurScanDepth = FnScanDepth[k];
        t.SavedListCount = FnListCount[k];
        t.SavedList = take_ints(FnListStart[k], t.SavedListCount);
        return;
    }
    if (mode == 3) {
        t.LiveSetCount = FnLiveSetCount[k];
        const int l = FnLiveSetStart[k];
        t.LiveSetsA = take_reals(l, t.LiveSetCount);
        t.LiveSetsB = l < 0 ? std::vector<double>{} : take_reals(l + t.LiveSetCount, n);
        t.StreamNodeCount = FnStreamNodeCount[k];
        t.StreamCount = t.StreamNodeCount == 0 ? 0 : FnStreamCount[k];
        const int p = FnStreamNodeStart[k];
        t.StreamNodeList = take_real_ints(p, t.StreamNodeCount);
        t.StreamStarts = take_real_ints(p + t.StreamNodeCount, t.StreamCount);
        t.StreamLengths = take_real_ints(p + t.StreamNodeCount + t.StreamCount, t.StreamCount);
        return;
    }
    // Modes 1 and 2: the interval structure.
    const int ic = FnIntervalCount[k];
    const int q = FnIntervalStart[k];
    t.IntervalCount = ic;
    t.IntervalCuts = take_ints(q, ic);
    t.IntervalProper = take_ints(q + ic, ic);
    t.IntervalNodeCount = FnIntervalNodeCount[k];
    t.IntervalNodes = take_ints(q + 2 * ic, t.IntervalNodeCount);
    if (mode == 1)
        return;
    const int a = FnFlowTableACount[k], b = FnFlowTableBCount[k], f = FnFlowTableFCount[k];
    int at = q + 2 * ic + t.IntervalNodeCount;
    auto next = [&](int count) {
        std::vector<int> v = q < 0 ? std::vector<int>{} : take_ints(at, count);
        at += count;
        return v;
    };
    t.FlowTableA = next(a);
    t.FlowTableE = next(n);
    t.FlowTableD = next(n);
    t.FlowTableB = next(b);
    t.FlowTableC = next(n);
    t.FlowTableF = next(f);
    t.FlowTableH = next(n);
    t.FlowCountJ = FnFlowCountJ[k];
    t.FlowTableJ = take_ints(FnFlowTableJStart[k], t.FlowCountJ);
    const int rows = FnReachSetRows[k], j = t.FlowCountJ, g = FnReachSetStart[k];
    if (g >= 0) {
        t.ReachSetA = take_matrix(ReachBitPool, g, rows, j);
        t.ReachSetB = take_matrix(ReachBitPool, g + rows * j, rows, j);
        t.FlowTableG = BitVector(f);
        for (int i = 0; i < f; ++i)
            t.FlowTableG.set(i, ReachBitPool[g + 2 * rows * j + i]);
    } else {
        t.ReachSetA = BitMatrix();
        t.ReachSetB = BitMatrix();
        t.FlowTableG.clear();
    }
    t.MAXJ = FnMaxj[k];
    t.NodeGraph = FnNodeGraphStart[k] >= 0 ? take_matrix(NodeGraphPool, FnNodeGraphStart[k], t.MAXJ, t.MAXJ) : BitMatrix();
    t.ConsFlowCount = FnConsFlowCount[k];
    t.ConsFlowSaved = take_ints(FnConsFlowStart[k], t.ConsFlowCount);
}

}  // namespace kav
