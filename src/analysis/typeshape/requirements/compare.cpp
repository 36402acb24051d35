// COMPARE and CHECKV0: whether shape numbers describe the same shape.
//
// The rules make fresh rows on every pass, so two numbers of one shape are
// common: shapes are compared by what their rows hold.  A shape number
// without a row (-1, no shape yet, or a symbolic shape below -1) has no
// content to read; it equals only itself.
#include "analysis/typeshape/backpush.h"

#include <algorithm>

#include "analysis/typeshape/shapes.h"
#include "tables/store.h"

namespace kav {

namespace {

// The lengths of axes 2 to rank, both stored: equal value by value.
bool same_stored_lengths(int a, int b)
{
    const std::vector<double> x = further_lengths(a);
    const std::vector<double> y = further_lengths(b);
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), tolerant_equal);
}

bool same_content(int a, int b)
{
    if (a == b)
        return true;
    if (a < 0 || b < 0)
        return false;
    const ShapeRead x = read_shape(a);
    const ShapeRead y = read_shape(b);
    if (!tolerant_equal(x.rank, y.rank) || !tolerant_equal(x.first, y.first))
        return false;
    if (x.more == y.more)
        return true;
    // A stored tail against an open, absent or node-reference one differs;
    // without a known rank the stored tails have no length to compare.
    if (x.more < 0 || y.more < 0 || x.rank < 0)
        return false;
    return same_stored_lengths(a, b);
}

}  // namespace

// A single shape on one side stands for every pair; otherwise the lists
// pair up to the shorter one.
std::vector<int> COMPARE(const std::vector<int>& a, const std::vector<int>& b)
{
    if (a.empty() || b.empty())
        return {};
    const std::size_t n = a.size() == 1 || b.size() == 1 ? std::max(a.size(), b.size()) : std::min(a.size(), b.size());
    std::vector<int> bits(n);
    for (std::size_t i = 0; i < n; ++i)
        bits[i] = same_content(a[a.size() == 1 ? 0 : i], b[b.size() == 1 ? 0 : i]) ? 1 : 0;
    return bits;
}

// Rank, then first length, then the place of the further lengths: the
// values of stored further lengths are not compared.
std::vector<int> CHECKV0(const std::vector<int>& shapes, int var)
{
    const int s = VarShape[var];
    const ShapeRead held = read_shape(s);
    for (int x : shapes)
        if (x != s && (x < 0 || s < 0 || !tolerant_equal(read_shape(x).rank, held.rank)))
            return {0};
    for (int x : shapes)
        if (!tolerant_equal(read_shape(x).first, held.first))
            return {0};
    std::vector<int> bits;
    for (int x : shapes)
        bits.push_back(read_shape(x).more == held.more ? 1 : 0);
    return bits;
}

}  // namespace kav
