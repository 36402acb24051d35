// Take and drop on constants: one count per axis of a vector or a matrix,
// working from the front of the axis for a count of 0 or more and from its
// back for a negative one.  Take pads with the fill through the runtime's
// take routines; drop copies what is left.
#include <algorithm>
#include <cstdlib>

#include "analysis/constants/fold_elements.h"
#include "kav3lib.h"
#include "tables/primitives.h"

namespace kav {

namespace {

void take_vector(double* d, const double* s, int k, int n, int sign) { taked(d, s, k, n, sign); }
void take_vector(char* d, const char* s, int k, int n, int sign) { takec(d, s, k, n, sign); }

void take_matrix(double* d, const int* counts, const double* s, int rows, int cols, int rowshift, int colshift,
                 const int* dims, const int* dst_strides, const int* src_strides)
{
    tak2d(d, counts, s, rows, cols, rowshift, colshift, dims, dst_strides, src_strides);
}
void take_matrix(char* d, const int* counts, const char* s, int rows, int cols, int rowshift, int colshift,
                 const int* dims, const int* dst_strides, const int* src_strides)
{
    tak2c(d, counts, s, rows, cols, rowshift, colshift, dims, dst_strides, src_strides);
}

// |n| elements: the first ones for n >= 0, the last ones for n < 0, the
// fill beyond the vector.
template <class T>
CntvalOutcome take_of_vector(FoldContext& ctx, FoldElements<T> e, int n)
{
    const int k = std::abs(n);
    if (!within_fold_limit(k))
        return CntvalOutcome::NoFold;
    e.result.resize(k);
    take_vector(e.result.data(), elements_of(e.right), k, static_cast<int>(e.right.size()), n);
    ctx.FoldResultShape = {k};
    return CntvalOutcome::Values;
}

// The vector without its first n elements (n >= 0) or its last |n|.
template <class T>
CntvalOutcome drop_of_vector(FoldContext& ctx, FoldElements<T> e, int n)
{
    const long long len = static_cast<long long>(e.right.size());
    const long long m = std::max(0LL, len - std::llabs(n));
    const auto first = e.right.begin() + (n >= 0 ? len - m : 0);
    e.result.assign(first, first + m);
    ctx.FoldResultShape = {static_cast<int>(m)};
    return CntvalOutcome::Values;
}

// |n0| x |n1| elements of the matrix, each axis as a vector take.
template <class T>
CntvalOutcome take_of_matrix(FoldContext& ctx, FoldElements<T> e, const std::vector<int>& counts)
{
    const MatrixView m = matrix_of(ctx.FoldOperandShape);
    const int rows = std::abs(counts[0]);
    const int cols = std::abs(counts[1]);
    if (!within_fold_limit(static_cast<long long>(rows) * cols))
        return CntvalOutcome::NoFold;
    e.result.assign(static_cast<size_t>(rows) * cols, e.fill);
    const int dims[4] = {0, 0, rows, cols};
    const int dst_strides[1] = {cols};
    const int src_strides[1] = {m.cols};
    if (!e.right.empty())
        take_matrix(e.result.data(), counts.data(), e.right.data(), m.rows, m.cols, m.rows - rows, m.cols - cols,
                    dims, dst_strides, src_strides);
    ctx.FoldResultShape = {rows, cols};
    return CntvalOutcome::Values;
}

// The matrix without n0 of its rows and n1 of its columns.
template <class T>
CntvalOutcome drop_of_matrix(FoldContext& ctx, FoldElements<T> e, const std::vector<int>& counts)
{
    const MatrixView m = matrix_of(ctx.FoldOperandShape);
    const int rows = static_cast<int>(std::max(0LL, m.rows - std::llabs(counts[0])));
    const int cols = static_cast<int>(std::max(0LL, m.cols - std::llabs(counts[1])));
    const int first_row = counts[0] >= 0 ? m.rows - rows : 0;
    const int first_col = counts[1] >= 0 ? m.cols - cols : 0;
    e.result.clear();
    e.result.reserve(static_cast<size_t>(rows) * cols);
    for (int i = 0; i < rows; ++i) {
        const auto row = e.right.begin() + static_cast<long long>(first_row + i) * m.cols + first_col;
        e.result.insert(e.result.end(), row, row + cols);
    }
    ctx.FoldResultShape = {rows, cols};
    return CntvalOutcome::Values;
}

}  // namespace

CntvalOutcome fold_take_drop(FoldContext& ctx, int numeric, int code)
{
    // The counts must be numbers; the type analysis reports any others.
    if (!ctx.left.numeric)
        return CntvalOutcome::NoFold;
    const int axes = right_axes_one_value_each(ctx);
    std::vector<int> counts;
    if (!read_integers(ctx.FoldLeftValues, counts))
        return CntvalOutcome::NoFold;
    const bool take = code == Prim::Take;
    return on_elements(ctx, numeric, [&](auto e) {
        if (axes == 1)
            return take ? take_of_vector(ctx, e, counts[0]) : drop_of_vector(ctx, e, counts[0]);
        return take ? take_of_matrix(ctx, e, counts) : drop_of_matrix(ctx, e, counts);
    });
}

}  // namespace kav
