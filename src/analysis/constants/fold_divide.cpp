// Matrix divide on constants is not evaluated: after its rank check, the
// inversion of the right matrix (whose own stops, a singular matrix or
// one of too high an order, end the run) and its length check, it is left
// to the generated program.
#include <vector>

#include "analysis/constants/fold_elements.h"
#include "kav3lib.h"
#include "tables/diagnostics.h"

namespace kav {

CntvalOutcome fold_matrix_divide(FoldContext& ctx, int numeric, int)
{
    // Matrix divide takes numbers only; the type analysis reports others.
    if (!numeric || !ctx.left.numeric)
        return CntvalOutcome::NoFold;
    // A vector or a matrix divided by a matrix.
    if (!cntexp(ctx, 2) && !cntexp(ctx, 3))
        ranks_beyond_two();
    const MatrixView m = matrix_of(ctx.FoldOperandShape);
    // Only a square matrix holds the n x n elements that the inversion reads.
    if (m.rows == m.cols) {
        std::vector<double> inverse(ctx.FoldRightValues.size());
        mat_inverse(elements_of(ctx.FoldRightValues), inverse.data(), m.rows);
    }
    if (ctx.FoldLeftLength != m.cols)
        fold_length_error();
    not_evaluated();
}

}  // namespace kav
