// Catenate along the last and along the first axis, and laminate, on
// constants of one kind (COMPUTE2 refuses a number joined to a character
// before cntval is called).
#include <algorithm>
#include <numeric>

#include "analysis/constants/fold_elements.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"

namespace kav {

namespace {

// An operand seen as a matrix: a matrix itself, or a vector or scalar
// standing for one row (first axis) or one column (last axis) of it.
template <class T>
struct Block {
    const std::vector<T>& v;
    int rows;
    int cols;
    bool repeated;  // a scalar standing for every element
    T at(long long i, long long j) const { return repeated ? v[0] : v[i * cols + j]; }
};

// The operand beside a matrix whose joined edge holds `length` elements:
// a vector must hold that many, a scalar is repeated.
template <class T>
Block<T> block_of(const std::vector<T>& v, const FoldOperand& op, const std::vector<int>& shape, int length,
                  bool first_axis)
{
    if (op.rank == 2)
        return {v, shape[0], shape[1], false};
    if (op.rank == 1 && op.count != length)
        fold_length_error();
    const bool repeated = op.rank == 0;
    return first_axis ? Block<T>{v, 1, length, repeated} : Block<T>{v, length, 1, repeated};
}

template <class T>
CntvalOutcome catenate(FoldContext& ctx, FoldElements<T> e, bool first_axis)
{
    if (cntexp(ctx, 0)) {
        if (!within_fold_limit(static_cast<long long>(e.left.size()) + e.right.size()))
            return CntvalOutcome::NoFold;
        e.result = e.left;
        e.result.insert(e.result.end(), e.right.begin(), e.right.end());
        ctx.FoldResultShape = {static_cast<int>(e.result.size())};
        return CntvalOutcome::Values;
    }
    if (!cntexp(ctx, 1) && !cntexp(ctx, 2) && !cntexp(ctx, 3))
        ranks_beyond_two();
    const std::vector<int>& matrix = ctx.left.rank == 2 ? ctx.FoldLeftShape : ctx.FoldOperandShape;
    const int edge = first_axis ? matrix[1] : matrix[0];
    const Block<T> L = block_of(e.left, ctx.left, ctx.FoldLeftShape, edge, first_axis);
    const Block<T> R = block_of(e.right, ctx.right, ctx.FoldOperandShape, edge, first_axis);
    if (first_axis ? L.cols != R.cols : L.rows != R.rows)
        fold_length_error();
    const long long rows = first_axis ? static_cast<long long>(L.rows) + R.rows : L.rows;
    const long long cols = first_axis ? L.cols : static_cast<long long>(L.cols) + R.cols;
    if (!within_fold_limit(rows * cols))
        return CntvalOutcome::NoFold;
    e.result.clear();
    e.result.reserve(rows * cols);
    const auto append_rows = [&](const Block<T>& b, long long from, long long to) {
        for (long long i = from; i < to; ++i)
            for (long long j = 0; j < b.cols; ++j)
                e.result.push_back(b.at(i, j));
    };
    if (first_axis) {
        append_rows(L, 0, L.rows);
        append_rows(R, 0, R.rows);
    } else {
        for (long long i = 0; i < rows; ++i) {
            append_rows(L, i, i + 1);
            append_rows(R, i, i + 1);
        }
    }
    ctx.FoldResultShape = {static_cast<int>(rows), static_cast<int>(cols)};
    return CntvalOutcome::Values;
}

long long product(std::vector<int>::const_iterator first, std::vector<int>::const_iterator last)
{
    return std::accumulate(first, last, 1LL, [](long long a, int b) { return a * b; });
}

// The operands' common shape split at the new axis p: for each index of
// the axes before p, the left operand's elements of the axes from p on,
// then the right operand's.  Two scalars give the two-element vector.
template <class T>
CntvalOutcome laminate(FoldContext& ctx, FoldElements<T> e, std::vector<int> common, int p)
{
    p = std::min(p, static_cast<int>(common.size()));
    const long long outer = product(common.begin(), common.begin() + p);
    const long long inner = product(common.begin() + p, common.end());
    if (!within_fold_limit(2 * outer * inner))
        return CntvalOutcome::NoFold;
    e.result.clear();
    e.result.reserve(2 * outer * inner);
    // A scalar beside a vector stands for each of its elements.
    const auto take = [&](const std::vector<T>& side, long long o) {
        if (side.size() == 1 && outer * inner > 1)
            e.result.insert(e.result.end(), static_cast<size_t>(inner), side.front());
        else
            e.result.insert(e.result.end(), side.begin() + o * inner, side.begin() + (o + 1) * inner);
    };
    for (long long o = 0; o < outer; ++o) {
        take(e.left, o);
        take(e.right, o);
    }
    common.insert(common.begin() + p, 2);
    ctx.FoldResultShape = common;
    return CntvalOutcome::Values;
}

}  // namespace

CntvalOutcome fold_catenate(FoldContext& ctx, int numeric, int code)
{
    const bool first_axis = code == Prim::CatenateFirst;
    return on_elements(ctx, numeric, [&](auto e) { return catenate(ctx, e, first_axis); });
}

CntvalOutcome fold_laminate(FoldContext& ctx, int numeric, int code)
{
    if (code == Prim::Laminate6)
        ERRMSG("LAMINATE NEW AXIS MUST BE <=1+RANK(ARG)<=7.");
    const int p = laminate_position(code);
    std::vector<int> common;
    if (p < 2 && cntexp(ctx, 0)) {
        // A scalar extends to the other operand's length.
        const bool left_scalar = ctx.left.rank == 0, right_scalar = ctx.right.rank == 0;
        if (ctx.left.count != ctx.right.count && !left_scalar && !right_scalar)
            fold_length_error();
        if (ctx.left.rank == 1 || ctx.right.rank == 1)
            common = {ctx.right.rank == 1 ? ctx.right.count : ctx.left.count};
    } else if (cntexp(ctx, 3)) {
        if (ctx.FoldLeftShape != ctx.FoldOperandShape)
            fold_length_error();
        common = ctx.FoldOperandShape;
    } else {
        ranks_beyond_two();
    }
    return on_elements(ctx, numeric, [&](auto e) { return laminate(ctx, e, common, p); });
}

}  // namespace kav
