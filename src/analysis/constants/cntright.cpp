// cntright: grade, reverse, transpose, first-axis reverse, format and
// matrix inverse of one constant, on its values as reals.
#include "analysis/constants/cntright.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/command.h"
#include "kav3lib.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// The element types of a_grade.
constexpr int GradeReals = 2;

// The operand's lengths: rank 2 is rows x cols, rank 3 d0 x d1 x d2.
const std::vector<int>& lengths(const Fold1Context& ctx) { return ctx.Fold1OperandShape; }

// ---- the layouts, for numbers and characters alike ----------------------

// Each run of the last axis reversed (the whole list for a scalar or a
// vector).
template <class T, class Reverse>
std::vector<T> reversed_runs(const std::vector<T>& x, int run, Reverse reverse)
{
    std::vector<T> z(x.size());
    if (run > 0)
        for (size_t at = 0; at < x.size(); at += run)
            reverse(z.data() + at, x.data() + at, run);
    return z;
}

// The items along the first axis (d0 of them, `item` elements each) in
// reverse order; the middle one of an odd count stays in place.
template <class T, class ReverseRows>
std::vector<T> reversed_items(const std::vector<T>& x, int d0, int item, ReverseRows reverse)
{
    std::vector<T> z(x.size());
    if (!x.empty())
        reverse(z.data(), x.data(), (d0 - 1) * item, 0, d0 / 2, item, d0 % 2);
    return z;
}

// The axes in reverse order: Z[i;j] = X[j;i], Z[i;j;k] = X[k;j;i].
template <class T>
std::vector<T> transposed(const std::vector<T>& x, const std::vector<int>& shape, int rank)
{
    if (rank <= 1)
        return x;
    std::vector<T> z(x.size());
    if (rank == 2) {
        const int rows = shape[0], cols = shape[1];
        for (int i = 0; i < cols; ++i)
            for (int j = 0; j < rows; ++j)
                z[static_cast<size_t>(i) * rows + j] = x[static_cast<size_t>(j) * cols + i];
        return z;
    }
    const int d0 = shape[0], d1 = shape[1], d2 = shape[2];
    for (int i = 0; i < d2; ++i)
        for (int j = 0; j < d1; ++j)
            for (int k = 0; k < d0; ++k)
                z[(static_cast<size_t>(i) * d1 + j) * d0 + k] = x[(static_cast<size_t>(k) * d1 + j) * d2 + i];
    return z;
}

// ---- the evaluations -------------------------------------------------------

CntvalOutcome grade(Fold1Context& ctx, int numeric, int code)
{
    // The order of characters is not settled.
    if (!numeric)
        return CntvalOutcome::NoFold;
    const int n = ctx.operand.count;
    std::vector<int> positions(n);
    if (n > 0)
        a_grade(ctx.Fold1Values.data(), GradeReals, positions.data(), 0, n, code == Prim::GradeUp ? 1 : -1);
    ctx.Fold1ResultValues.clear();
    for (int p : positions)
        ctx.Fold1ResultValues.push_back(p + IndexOrigin);
    return CntvalOutcome::Values;
}

CntvalOutcome reverse_last(Fold1Context& ctx, int numeric, int)
{
    const int run = ctx.operand.rank == 0 ? 1 : lengths(ctx).back();
    if (numeric)
        ctx.Fold1ResultValues = reversed_runs(ctx.Fold1Values, run, breversd);
    else
        ctx.Fold1CharResult = reversed_runs(ctx.Fold1CharValues, run, breversc);
    return CntvalOutcome::Values;
}

CntvalOutcome reverse_first(Fold1Context& ctx, int numeric, int)
{
    if (ctx.operand.rank <= 1)
        return reverse_last(ctx, numeric, code(Prim::Reverse));
    const int d0 = lengths(ctx)[0];
    const int item = ctx.operand.count / std::max(d0, 1);
    if (numeric)
        ctx.Fold1ResultValues = reversed_items(ctx.Fold1Values, d0, item, reversd);
    else
        ctx.Fold1CharResult = reversed_items(ctx.Fold1CharValues, d0, item, reversc);
    return CntvalOutcome::Values;
}

CntvalOutcome transpose(Fold1Context& ctx, int numeric, int)
{
    const int rank = ctx.operand.rank;
    if (rank > 0) {
        std::vector<int>& shape = ctx.Fold1ResultShape;
        shape.resize(rank);
        breversi(shape.data(), lengths(ctx).data(), rank);
    }
    if (numeric)
        ctx.Fold1ResultValues = transposed(ctx.Fold1Values, lengths(ctx), rank);
    else
        ctx.Fold1CharResult = transposed(ctx.Fold1CharValues, lengths(ctx), rank);
    return CntvalOutcome::Values;
}

// The values in "%d" form, blanks between; the characters of a character
// constant as they stand.
CntvalOutcome format(Fold1Context& ctx, int numeric, int)
{
    if (numeric) {
        // Reals are formatted at run time, in the program's own precision.
        if (ConstType[ctx.operand.row] == TypeReal)
            return CntvalOutcome::NoFold;
        // An integer row holds whole numbers within the tolerance, and
        // within it may pass the int range.
        std::vector<int> ints;
        for (double v : ctx.Fold1Values) {
            const double whole = std::nearbyint(v);
            if (whole < INT_MIN || whole > INT_MAX)
                return CntvalOutcome::NoFold;
            ints.push_back(static_cast<int>(whole));
        }
        char* text = a_fmtI(ints.data(), 0, static_cast<int>(ints.size()));
        const std::string_view t(text);
        const bool fits = t.size() <= static_cast<size_t>(MaxFoldElements);
        if (fits)
            ctx.Fold1CharResult.assign(t.begin(), t.end());
        std::free(text);
        if (!fits)
            return CntvalOutcome::NoFold;
    } else {
        ctx.Fold1CharResult = ctx.Fold1CharValues;
    }
    ctx.Fold1ResultShape = {static_cast<int>(ctx.Fold1CharResult.size())};
    return CntvalOutcome::Values;
}

// Only a non-empty square matrix has an inverse to compute here.
CntvalOutcome inverse(Fold1Context& ctx, int numeric, int)
{
    if (!numeric || ctx.operand.rank != 2)
        return CntvalOutcome::NoFold;
    const int rows = lengths(ctx)[0], cols = lengths(ctx)[1];
    if (rows != cols || rows == 0)
        return CntvalOutcome::NoFold;
    ctx.Fold1ResultValues.assign(ctx.Fold1Values.size(), 0.0);
    mat_inverse(ctx.Fold1Values.data(), ctx.Fold1ResultValues.data(), rows);
    ctx.Fold1ResultShape = {rows, cols};
    return CntvalOutcome::Values;
}

using Evaluation = CntvalOutcome (*)(Fold1Context&, int numeric, int code);

// One code of cntright: its evaluation and the highest rank it takes
// (for format, of a numeric operand only), with the stop beyond it.
struct Case {
    Prim code;
    Evaluation evaluate;
    int max_rank;
    bool numeric_only_limit;
    std::string_view beyond;
};

constexpr std::array<Case, 7> Cases = {{
    {Prim::GradeDown, grade, 1, false, "GENERAL > NOT IMPLEMENTED."},
    {Prim::GradeUp, grade, 1, false, "GENERAL < NOT IMPLEMENTED."},
    {Prim::Reverse, reverse_last, 3, false, "GENERAL $ NOT IMPLEMENTED."},
    {Prim::Transpose, transpose, 3, false, "GENERAL &. NOT IMPLEMENTED."},
    {Prim::ReverseFirst, reverse_first, 3, false, "GENERAL $. NOT IMPLEMENTED."},
    {Prim::Format, format, 1, true, "GENERAL +. NOT IMPLEMENTED."},
    {Prim::MatrixInverse, inverse, 2, false, "GENERAL #. NOT IMPLEMENTED."},
}};

}  // namespace

CntvalOutcome cntright(Fold1Context& ctx, int numeric, int code)
{
    const auto c = std::find_if(Cases.begin(), Cases.end(), [code](const Case& k) { return code == k.code; });
    if (c == Cases.end()) {
        if (code == Prim::ReverseAxis1)
            not_evaluated("$[1] error");
        const_not_implemented();
    }
    if (ctx.operand.rank > c->max_rank && (numeric || !c->numeric_only_limit))
        not_evaluated(c->beyond);
    // A scalar's result is a scalar, unless the evaluation gives a shape.
    if (ctx.operand.rank == 0)
        ctx.Fold1ResultShape.clear();
    return c->evaluate(ctx, numeric, code);
}

}  // namespace kav
