// cntval: the array evaluator of the dyadic fold, for operands of rank at
// most 2.  It records the operands' ranks and hands the code to the
// handler of its group; the codes it does not implement are left to the
// generated program.
#include "analysis/constants/fold_context.h"
#include "tables/primitives.h"

namespace kav {

namespace {

using CntvalHandler = CntvalOutcome (*)(FoldContext&, int numeric, int code);

[[noreturn]] CntvalOutcome not_implemented(FoldContext&, int, int) { const_not_implemented(); }

// The handler of each code; not_implemented for every code outside the
// groups of the array evaluator.
CntvalHandler cntval_handler(int c)
{
    if (c == Prim::Take || c == Prim::Drop)
        return fold_take_drop;
    if (c == Prim::Compress || c == Prim::Expand || c == Prim::ExpandFirst)
        return fold_compress_expand;
    if (c == Prim::NotEqual || c == Prim::Equal)
        return fold_equality;
    if (c == Prim::Catenate || c == Prim::CatenateFirst)
        return fold_catenate;
    if (c == Prim::IndexOf)
        return fold_index_of;
    if (c == Prim::MatrixDivide)
        return fold_matrix_divide;
    if (c == Prim::Rotate || c == Prim::RotateFirst)
        return fold_rotate;
    if (c == Prim::DyadicTranspose)
        return fold_transpose2;
    if (in_range(c, Prim::Laminate0, Prim::Laminate2) || c == Prim::Laminate6)
        return fold_laminate;
    // Compress along the first axis, dyadic format, rotate along axes 1 to
    // 5, laminate at positions 3 to 5, catenate along axes 1 to 5.
    return not_implemented;
}

}  // namespace

CntvalOutcome cntval(FoldContext& ctx, int numeric, int code)
{
    ctx.RightConstRank = static_cast<int>(ctx.FoldOperandShape.size());
    ctx.LeftConstRank = static_cast<int>(ctx.FoldLeftShape.size());
    return cntval_handler(code)(ctx, numeric, code);
}

bool cntexp(const FoldContext& ctx, int k)
{
    const int l = ctx.LeftConstRank;
    const int r = ctx.RightConstRank;
    switch (k) {
    case 1: return l == 2 && r <= 1;
    case 2: return l <= 1 && r == 2;
    case 3: return l == 2 && r == 2;
    default: return l <= 1 && r <= 1;
    }
}

}  // namespace kav
