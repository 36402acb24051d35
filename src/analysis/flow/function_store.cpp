/*
 * Copies a function's analysis tables into the shared pools and reads them back. Filing and
 * loading both walk the block's parts() list with the same length rules, so no layout is stored
 * beside the data and the count columns must still hold their filing values when a block is
 * loaded. Overloads of append, length and take adapt the walk to each kind of part and pool.
 * RETRIEVE picks the blocks for a mode from a table and leaves the result in Loaded.
 */
#include "analysis/flow/function_store.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <type_traits>

#include "tables/diagnostics.h"

namespace kav {

namespace {

// ---------------------------------------------------------------------
// The pools: what a block is copied into before its reservation, and how
// a part is appended to that and taken back.

template <StorePool P>
struct PoolTraits {
    using Buffer = BitVector;
};
template <>
struct PoolTraits<StorePool::Ints> {
    using Buffer = std::vector<int>;
};
template <>
struct PoolTraits<StorePool::Reals> {
    using Buffer = std::vector<double>;
};

// The bit pool of a bit block and its count of bits in use.
struct BitPool {
    // Held by reference, so that filing a block moves the real pool and its count and not a copy.
    BitVector& bits;
    int& top;
};
BitPool bit_pool(StorePool p)
{
    switch (p) {
    case StorePool::GraphBits: return {NodeGraphPool, NodeGraphPoolTop};
    case StorePool::ReachBits: return {ReachBitPool, ReachBitPoolTop};
    default: return {BoolPool, BoolPoolUsed};
    }
}

void append(std::vector<int>& to, const std::vector<int>& part) { to.insert(to.end(), part.begin(), part.end()); }
// Integer parts of a block in the real pool are widened here and turned back by real_to_int in
// take.
void append(std::vector<double>& to, const std::vector<int>& part) { to.insert(to.end(), part.begin(), part.end()); }
void append(std::vector<double>& to, const std::vector<double>& part) { to.insert(to.end(), part.begin(), part.end()); }
void append(BitVector& to, const BitMatrix& part) { to.append(part.stream()); }
void append(BitVector& to, const BitVector& part) { to.append(part); }

// A part's length as its count rule sees it: entries, or rows.
int length(const std::vector<int>& part) { return static_cast<int>(part.size()); }
int length(const std::vector<double>& part) { return static_cast<int>(part.size()); }
int length(const BitVector& part) { return part.size(); }
int length(const BitMatrix& part) { return part.rows(); }

// Takes a part of `count` entries (rows of `cols` bits) from pool P at
// `at`; the pool entries it took.
template <StorePool P>
int take(int at, int count, int, std::vector<int>& out)
{
    // The destination is integers in both cases, so the pool decides: integers are copied as they
    // are, while reals need converting one by one.
    if constexpr (P == StorePool::Ints)
        out.assign(IntPool.begin() + at, IntPool.begin() + at + count);
    else {
        out.resize(count);
        for (int i = 0; i < count; ++i)
            out[i] = real_to_int(NCVTAIL[at + i]);
    }
    return count;
}
template <StorePool P>
int take(int at, int count, int, std::vector<double>& out)
{
    out.assign(NCVTAIL.begin() + at, NCVTAIL.begin() + at + count);
    return count;
}
template <StorePool P>
int take(int at, int count, int, BitVector& out)
{
    const BitVector& pool = bit_pool(P).bits;
    out = BitVector(count);
    for (int i = 0; i < count; ++i)
        out.set(i, pool[at + i]);
    return count;
}
template <StorePool P>
int take(int at, int rows, int cols, BitMatrix& out)
{
    // Bits lie row after row, so with 4 columns bit [2;1] is at offset 2 * 4 + 1 = 9. The result
    // counts bits and not rows, because the caller moves its position on by it.
    const BitVector& pool = bit_pool(P).bits;
    out = BitMatrix(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (pool[at + r * cols + c])
                out.set(r, c);
    return rows * cols;
}

[[noreturn]] void wrong_length(const char* part, int has, int wants, const char* what = "ENTRIES")
{
    ERRMSG("COMPILER ERROR: STORED " + std::string(part) + " HAS " + std::to_string(has) + " " + what + ", NOT " +
           std::to_string(wants));
}

// Records the lengths that the block's writer owns.
template <class Block, class Part>
void record(int k, const Block& b, const Part& p)
{
    // A null column means that the length was recorded earlier, and check then holds the part to
    // that value.
    if (p.recorded != nullptr)
        (*p.recorded)[k] = length(b.*p.member);
}

// Checks a part against its count rule.
template <class Block, class Part>
void check(int k, const Block& b, const Part& p)
{
    const auto& part = b.*p.member;
    if (length(part) != p.count(k))
        wrong_length(p.name, length(part), p.count(k));
    // Only a bit matrix has a column rule. One with no rows takes no space, so its column count is
    // not compared.
    if constexpr (std::is_same_v<std::decay_t<decltype(part)>, BitMatrix>)
        if (part.rows() != 0 && part.cols() != p.cols(k))
            wrong_length(p.name, part.cols(), p.cols(k), "COLUMNS");
}

// Files block b for function k: records and checks the lengths, then
// copies the parts, in the order of the list, into one reservation.
template <class Block>
void file_block(int k, const Block& b)
{
    constexpr auto parts = Block::parts();
    // All lengths are recorded before any is checked, since a rule may read a column that another
    // part of the block records, as the stream rule does with FnStreamNodeCount. Checking also
    // comes before copying, so a block with a wrong length never reaches the pool.
    std::apply([&](const auto&... p) { (record(k, b, p), ...); }, parts);
    std::apply([&](const auto&... p) { (check(k, b, p), ...); }, parts);
    typename PoolTraits<Block::pool>::Buffer all;
    std::apply([&](const auto&... p) { (append(all, b.*p.member), ...); }, parts);
    // The start column keeps its old value here. The recorded count is 0, so a later load still
    // gives an empty list.
    if (Block::empty_keeps_start && all.empty())
        return;
    int& start = (*Block::start)[k];
    if constexpr (Block::pool == StorePool::Ints)
        start = put_ints(all);
    else if constexpr (Block::pool == StorePool::Reals)
        start = put_reals(all);
    else {
        BitPool pool = bit_pool(Block::pool);
        start = pool.top;
        // Brings the pool to exactly the bits in use, so that the appended block begins at the
        // start just noted.
        pool.bits.resize(pool.top);
        pool.bits.append(all);
        pool.top += all.size();
    }
}

// Loads function k's block into b, part after part; a block never filed
// loads empty.
template <class Block>
void load_block(int k, Block& b)
{
    const int start = (*Block::start)[k];
    // The target may still hold another function's tables, so it is emptied and not left alone.
    if (start < 0) {
        b = Block{};
        return;
    }
    int at = start;
    // The fold runs from left to right, and each take moves `at` to the next part. For a tree of
    // 10 lines and 4 flow nodes, the five per-line parts fill offsets 0 to 49, FlowNodeFirstLine
    // begins at 50 and LabelLines at 54. A negative count is read as 0, and parts without a column
    // rule pass 0 columns.
    std::apply(
        [&](const auto&... p) {
            ((at += take<Block::pool>(at, std::max(p.count(k), 0), p.cols ? std::max(p.cols(k), 0) : 0,
                                      b.*p.member)),
             ...);
        },
        Block::parts());
}

// ---------------------------------------------------------------------
// What the modes load: per load, the modes it belongs to.

void load_dfst(int k)
{
    FunctionTables& t = Loaded;
    load_block(k, t.Dfst);
    const std::vector<int>& numbers = t.Dfst.DfstNumber;
    t.DfstOrder.resize(numbers.size());
    std::iota(t.DfstOrder.begin(), t.DfstOrder.end(), 0);
    // The sort is stable, so nodes with equal numbers stay in node order. Numbers 3, 0, 2, 1 give
    // the order 1, 3, 2, 0, and FlowTableI, without the exit and the entry, is 3, 2.
    std::stable_sort(t.DfstOrder.begin(), t.DfstOrder.end(), [&](int a, int b) { return numbers[a] < numbers[b]; });
    t.FlowTableI.clear();
    for (int node : t.DfstOrder)
        if (node != 0 && node != 1)
            t.FlowTableI.push_back(node);
}

void load_matrices(int k)
{
    load_block(k, Loaded.Matrices);
    Loaded.GraphSize = FnStatementCount[k];
}

// One row of the reload table: a loader and, indexed by mode 0 to 3, whether that mode runs it.
struct ModeLoad {
    void (*load)(int k);
    std::array<bool, 4> in_mode;
};

// In load order; the rows follow the reload table of the design.
const ModeLoad ModeLoads[] = {
    {[](int k) { load_block(k, Loaded.Tree); }, {true, true, true, true}},
    {[](int k) { load_block(k, Loaded.ScanList); }, {false, true, true, false}},
    {[](int k) { load_block(k, Loaded.TpropList); }, {false, false, true, false}},
    {load_dfst, {true, true, true, true}},
    {load_matrices, {true, false, true, true}},
    {[](int k) { Loaded.CurScanDepth = FnScanDepth[k]; }, {true, false, false, false}},
    {[](int k) { load_block(k, Loaded.SavedList); }, {true, false, false, false}},
    {[](int k) { load_block(k, Loaded.LiveSets); }, {false, false, false, true}},
    {[](int k) { load_block(k, Loaded.Streams); }, {false, false, false, true}},
    {[](int k) { load_block(k, Loaded.Intervals); }, {false, true, true, false}},
    {[](int k) { load_block(k, Loaded.FlowTables); }, {false, false, true, false}},
    {[](int k) { load_block(k, Loaded.Exits); }, {false, false, true, false}},
    {[](int k) { load_block(k, Loaded.Reach); }, {false, false, true, false}},
    {[](int k) { load_block(k, Loaded.Graph); }, {false, false, true, false}},
    {[](int k) { load_block(k, Loaded.ConsFlow); }, {false, false, true, false}},
    {[](int k) { load_block(k, Loaded.Rows); }, {false, false, true, true}},
};

}  // namespace

void RETRIEVE(int mode, int k)
{
    // Tables that the mode does not include are not cleared: they keep what an earlier RETRIEVE
    // left, perhaps for another function. The mode indexes a four-entry array and must be 0 to 3.
    for (const ModeLoad& l : ModeLoads)
        if (l.in_mode[mode])
            l.load(k);
}

TreeBlock stored_tree(int k)
{
    TreeBlock tree;
    load_block(k, tree);
    return tree;
}

IntervalView interval_view(const FunctionTables& t)
{
    // Needs both the interval and the exit blocks of the same function. Mode 2 reloads the two
    // together, while mode 1 brings the intervals without the exits.
    return IntervalView(t.Tree.nodes(), t.Intervals.IntervalCuts, t.Intervals.IntervalNodes,
                        t.Exits.IntervalExitCount, t.Exits.IntervalExitStart, t.Exits.IntervalExitNodes);
}

// FnTreeCount and FnStatementCount must be set before this call, as the tree block is checked
// against them and records only the label count.
void store_tree_block(int k, const TreeBlock& b) { file_block(k, b); }
void store_dfst_numbers(int k, const DfstBlock& b) { file_block(k, b); }
void store_flow_matrices(int k, const FlowMatrixBlock& b) { file_block(k, b); }
void store_scan_list(int k, const ScanListBlock& b) { file_block(k, b); }
void store_list_slot(int k, const std::vector<int>& list) { file_block(k, ListSlotBlock{list}); }
void store_interval_block(int k, const IntervalBlock& b) { file_block(k, b); }
void store_flow_tables(int k, const FlowTableBlock& b) { file_block(k, b); }
void store_interval_exits(int k, const IntervalExitBlock& b) { file_block(k, b); }
void store_reach_bits(int k, const ReachBitBlock& b) { file_block(k, b); }
void store_node_graph(int k, const BitMatrix& graph) { file_block(k, NodeGraphBlock{graph}); }
void store_consflow_list(int k, const std::vector<int>& list) { file_block(k, ConsFlowBlock{list}); }
void store_streams(int k, const StreamBlock& b) { file_block(k, b); }
void store_live_sets(int k, const LiveSetBlock& b) { file_block(k, b); }

void store_row_table(int k, const std::vector<std::vector<int>>& row_nodes)
{
    RowTableBlock rows;
    for (const std::vector<int>& nodes : row_nodes) {
        const bool recorded = !nodes.empty();
        // The lists are filed first because the table needs their starts. A line with no nodes
        // reserves nothing and gets start -1 with count 0.
        rows.RowListStart.push_back(recorded ? put_reals(std::vector<double>(nodes.begin(), nodes.end())) : -1);
        rows.RowListCount.push_back(static_cast<int>(nodes.size()));
    }
    // The table must have one entry per line, so row_nodes needs an empty list for a line that
    // recorded nothing.
    file_block(k, rows);
}

std::vector<int> row_nodes(const RowTableBlock& rows, int r)
{
    std::vector<int> nodes;
    // For a line that recorded nothing the count is 0, so the pool is not read and the start of -1
    // does no harm.
    take<StorePool::Reals>(rows.RowListStart[r], rows.RowListCount[r], 0, nodes);
    return nodes;
}

}  // namespace kav
