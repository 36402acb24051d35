// Rotate and dyadic transpose on constants: the right operand's elements
// in a new order, its kind and type kept.
#include <algorithm>

#include "analysis/constants/fold_elements.h"
#include "base/command.h"
#include "kav3lib.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"

namespace kav {

namespace {

void rotate_columns(double* d, const int* amounts, const double* s, int rows, int cols)
{
    rotatfxd(d, amounts, s, rows, cols);
}
void rotate_columns(char* d, const int* amounts, const char* s, int rows, int cols)
{
    rotatfxc(d, amounts, s, rows, cols);
}

// The first source position of a line of n > 0 elements rotated by k.
int shift_of(int k, int n)
{
    const int s = k % n;
    return s < 0 ? s + n : s;
}

// A scalar keeps its rank: its shape vector (1) only reads it as a vector.
std::vector<int> own_shape(const FoldContext& ctx)
{
    return ctx.right.rank == 0 ? std::vector<int>{} : ctx.FoldOperandShape;
}

template <class T>
CntvalOutcome rotate_vector(FoldContext& ctx, FoldElements<T> e, int k)
{
    e.result = e.right;
    const int n = static_cast<int>(e.right.size());
    if (n > 0)
        std::rotate_copy(e.right.begin(), e.right.begin() + shift_of(k, n), e.right.end(), e.result.begin());
    ctx.FoldResultShape = own_shape(ctx);
    return CntvalOutcome::Values;
}

// Code 35 moves each row by its own amount, code 39 each column.
template <class T>
CntvalOutcome rotate_matrix(FoldContext& ctx, FoldElements<T> e, int code, const std::vector<int>& amounts)
{
    const MatrixView m = matrix_of(ctx.FoldOperandShape);
    e.result = e.right;
    if (code == Prim::Rotate) {
        for (int i = 0; i < m.rows && m.cols > 0; ++i) {
            const auto row = e.right.begin() + static_cast<long long>(i) * m.cols;
            std::rotate_copy(row, row + shift_of(amounts[i], m.cols), row + m.cols,
                             e.result.begin() + static_cast<long long>(i) * m.cols);
        }
    } else if (!e.right.empty()) {
        rotate_columns(e.result.data(), amounts.data(), e.right.data(), m.rows, m.cols);
    }
    ctx.FoldResultShape = ctx.FoldOperandShape;
    return CntvalOutcome::Values;
}

// The axis numbers IndexOrigin .. IndexOrigin + rank - 1, each once.
bool axis_permutation(std::vector<int> axes, int rank)
{
    std::sort(axes.begin(), axes.end());
    for (int i = 0; i < static_cast<int>(axes.size()); ++i)
        if (axes[i] != IndexOrigin + i)
            return false;
    return static_cast<int>(axes.size()) == rank;
}

// result[u0][u1] = view[u0 x st[g0] + u1 x st[g1]] with lengths sh[g0] and
// sh[g1]: the matrix itself for g = (0, 1), its transpose for (1, 0).
template <class T>
CntvalOutcome transpose_matrix(FoldContext& ctx, FoldElements<T> e, const std::vector<int>& axes)
{
    int g[2] = {0, 1};
    a_grade(axes.data(), 1, g, 0, 2, 1);
    const MatrixView m = matrix_of(ctx.FoldOperandShape);
    const int sh[2] = {m.rows, m.cols};
    const int st[2] = {m.cols, 1};
    e.result.clear();
    e.result.reserve(e.right.size());
    for (int u0 = 0; u0 < sh[g[0]]; ++u0)
        for (int u1 = 0; u1 < sh[g[1]]; ++u1)
            e.result.push_back(e.right[static_cast<long long>(u0) * st[g[0]] + static_cast<long long>(u1) * st[g[1]]]);
    ctx.FoldResultShape = {sh[g[0]], sh[g[1]]};
    return CntvalOutcome::Values;
}

}  // namespace

CntvalOutcome fold_rotate(FoldContext& ctx, int numeric, int code)
{
    // The amounts must be numbers; the type analysis reports any others.
    if (!ctx.left.numeric)
        return CntvalOutcome::NoFold;
    const bool matrix = right_axes(ctx) == 2;
    std::vector<int> amounts;
    if (!read_integers(ctx.FoldLeftValues, amounts))
        return CntvalOutcome::NoFold;
    // One amount per row (35) or column (39) of a matrix, one for a vector;
    // a single amount moves every line alike.  Amounts that fit no line
    // are left unfolded: the rotate's rank check refuses them beside a
    // vector, and the generated program stops on them at its own line.
    const int lines = !matrix ? 1 : code == Prim::Rotate ? ctx.FoldOperandShape[0] : ctx.FoldOperandShape[1];
    if (amounts.size() == 1)
        amounts.assign(lines, amounts[0]);
    else if (static_cast<int>(amounts.size()) != lines)
        return CntvalOutcome::NoFold;
    return on_elements(ctx, numeric, [&](auto e) {
        return matrix ? rotate_matrix(ctx, e, code, amounts) : rotate_vector(ctx, e, amounts[0]);
    });
}

CntvalOutcome fold_transpose2(FoldContext& ctx, int numeric, int)
{
    // The axes must be numbers; the type analysis reports any others.
    if (!ctx.left.numeric)
        return CntvalOutcome::NoFold;
    const int axes_wanted = right_axes_one_value_each(ctx);
    // Equal axes (a diagonal) and numbers that are not axes are left to
    // the shape rule, which reports them.
    std::vector<int> axes;
    if (!read_integers(ctx.FoldLeftValues, axes) || !axis_permutation(axes, ctx.right.rank))
        return CntvalOutcome::NoFold;
    return on_elements(ctx, numeric, [&](auto e) {
        if (axes_wanted == 2)
            return transpose_matrix(ctx, e, axes);
        e.result = e.right;
        ctx.FoldResultShape = ctx.FoldOperandShape;
        return CntvalOutcome::Values;
    });
}

}  // namespace kav
