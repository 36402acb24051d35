// The structural primitives that COMPUTE2 hands to the array evaluator:
// the checks made before cntval, the one take answered without any
// evaluation, and the constant made from the values that cntval hands
// back.  Also the pieces of fold_elements.h that its handlers share.
#include <algorithm>
#include <cmath>

#include "analysis/constants/fold_elements.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// Numeric row 5 is the vector (0), character row 5 the vector (' ').
constexpr int OneFillRow = 5;

// How the values that cntval hands back become a constant.  Matrix
// divide and format never hand values back: they stop in cntval.
enum class ResultKind {
    General,     // the right operand's kind and, for numbers, its type
    Catenation,  // the operands' common kind, the larger of their types
    IndexOf,     // integer positions, shaped as the right operand is
};

ResultKind result_kind(int fn)
{
    if (is_catenate(fn) || is_laminate(fn))
        return ResultKind::Catenation;
    if (fn == Prim::IndexOf)
        return ResultKind::IndexOf;
    return ResultKind::General;
}

// 1 take of the empty vector: the predefined scalar 1 (a numeric left
// operand, not the character row of that number) and the predefined
// empty vector of either kind.
bool one_take_of_empty(const FoldContext& ctx)
{
    return ctx.fn == Prim::Take && ctx.left.numeric && ctx.left.row == TrueConst &&
           ctx.right.row == (ctx.right.numeric ? EmptyConst : EmptyStrConst);
}

FoldAnswer store_result(FoldContext& ctx, ResultKind kind)
{
    const int shape = kind == ResultKind::IndexOf ? ctx.right.shape : shape_of_result(ctx.FoldResultShape);
    const bool characters = kind == ResultKind::Catenation ? !ctx.left.numeric
                            : kind == ResultKind::General  ? !ctx.right.numeric
                                                           : false;
    if (characters)
        return store_character(ctx, shape);
    int type = ConstType[ctx.right.row];
    if (kind == ResultKind::Catenation)
        type = std::max(ConstType[ctx.left.row], type);
    if (kind == ResultKind::IndexOf)
        type = TypeInt;
    return store_numeric(ctx, type, shape);
}

}  // namespace

FoldAnswer fold_by_array_evaluator(FoldContext& ctx)
{
    if (one_take_of_empty(ctx))
        return {ctx.right.numeric, OneFillRow};
    const ResultKind kind = result_kind(ctx.fn);
    if (kind == ResultKind::Catenation && ctx.left.numeric != ctx.right.numeric)
        ERRMSG(ErrorMessages(35));
    if (cntval(ctx, ctx.right.numeric, ctx.fn) == CntvalOutcome::NoFold)
        return no_fold();
    return store_result(ctx, kind);
}

// ---- shared by the handlers ------------------------------------------------

bool read_integers(const std::vector<double>& values, std::vector<int>& out)
{
    out.clear();
    for (double v : values) {
        if (!tolerant_equal(v, std::nearbyint(v)) || std::fabs(std::nearbyint(v)) > 2147483647.0)
            return false;
        out.push_back(real_to_int(v));
    }
    return true;
}

int right_axes(const FoldContext& ctx)
{
    if (cntexp(ctx, 0))
        return 1;
    if (cntexp(ctx, 2))
        return 2;
    ranks_beyond_two();
}

int right_axes_one_value_each(const FoldContext& ctx)
{
    const int axes = right_axes(ctx);
    if (ctx.FoldLeftLength != axes)
        ERROR("const rank error");
    return axes;
}

void ranks_beyond_two() { not_evaluated("both const rank <= 2"); }
void ranks_beyond_one() { not_evaluated("both const rank <= 1"); }

}  // namespace kav
