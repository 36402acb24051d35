// Compress, expand and index-of on constants.  Compress keeps the elements
// of a vector that a boolean mask selects; expand is left to the
// generated program after its rank check; index-of finds each right element among the
// left ones, exactly as the runtime's index-of routines compare.
#include <algorithm>
#include <array>

#include "analysis/constants/fold_elements.h"
#include "base/command.h"
#include "kav3lib.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"

namespace kav {

namespace {

// A mask of 0s and 1s; the type analysis reports any other.
bool boolean_mask(const std::vector<double>& mask)
{
    return std::all_of(mask.begin(), mask.end(), [](double v) { return v == 0 || v == 1; });
}

// A one-element mask keeps all or nothing; a longer one selects element by
// element, a scalar right operand standing for every element.
template <class T>
CntvalOutcome compress(FoldContext& ctx, FoldElements<T> e)
{
    const std::vector<double>& mask = ctx.FoldLeftValues;
    e.result.clear();
    if (ctx.left.count == 1) {
        if (!ctx.FoldLeftFirstZero)
            e.result = e.right;
    } else {
        const bool repeated = ctx.right.rank == 0;
        for (size_t i = 0; i < mask.size(); ++i)
            if (mask[i] != 0)
                e.result.push_back(e.right[repeated ? 0 : i]);
    }
    ctx.FoldResultShape = {static_cast<int>(e.result.size())};
    return CntvalOutcome::Values;
}

CntvalOutcome fold_compress(FoldContext& ctx, int numeric)
{
    if (!cntexp(ctx, 0))
        ranks_beyond_one();
    if (!boolean_mask(ctx.FoldLeftValues))
        return CntvalOutcome::NoFold;
    // A mask of another length is left unfolded, for the shape rule of
    // compress to refuse.
    const int n = ctx.left.count;
    if (n != 1 && n != ctx.right.count && ctx.right.rank != 0)
        return CntvalOutcome::NoFold;
    return on_elements(ctx, numeric, [&](auto e) { return compress(ctx, e); });
}

}  // namespace

CntvalOutcome fold_compress_expand(FoldContext& ctx, int numeric, int code)
{
    // A mask must be numbers; the type analysis reports any other.
    if (!ctx.left.numeric)
        return CntvalOutcome::NoFold;
    if (code == Prim::Compress)
        return fold_compress(ctx, numeric);
    // Expand is not evaluated: the generated program computes it.
    right_axes(ctx);
    not_evaluated();
}

CntvalOutcome fold_index_of(FoldContext& ctx, int, int)
{
    if (!cntexp(ctx, 0))
        ranks_beyond_one();
    const int m = ctx.left.count;
    const int k = ctx.right.count;
    // A number never equals a character: mixed operands find nothing.
    std::vector<int> found(k, m);
    if (k > 0 && ctx.left.numeric && ctx.right.numeric)
        idxofd(found.data(), elements_of(ctx.FoldLeftValues), m, elements_of(ctx.FoldRightValues), k, 0);
    if (k > 0 && !ctx.left.numeric && !ctx.right.numeric)
        idxofc(found.data(), elements_of(ctx.FoldLeftCharValues), m, elements_of(ctx.FoldCharValues), k, 0);
    ctx.FoldValues.assign(found.begin(), found.end());
    for (double& p : ctx.FoldValues)
        p += IndexOrigin;
    ctx.FoldResultShape = ctx.FoldOperandShape;
    return CntvalOutcome::Values;
}

}  // namespace kav
