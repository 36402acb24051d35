// Reshape of two constants: the left operand's values are the result's
// axis lengths, the right operand's elements fill it in row-major order,
// repeated from the first as often as needed.
//
// The result is kept as compact as the constant representation allows: a
// single value repeated is a progression of step 0 (a repeated character),
// an unchanged element count shares the right operand's stored elements,
// and only a changed count writes new elements.  Four predefined left
// operands are answered without a count.
#include <algorithm>
#include <vector>

#include "analysis/constants/fold_context.h"
#include "analysis/typeshape/shapes.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr int NotNumeric = 32;         // "32 DOMAIN ERROR: ARGUMENT MUST BE NUMERIC"
constexpr int NotIntegralVector = 40;  // "40 LEFT ARGUMENT MUST BE AN INTEGRAL VECTOR"

// The highest rank whose elements are built here; a higher rank folds
// only when it keeps the element count.
constexpr int MaxBuiltRank = 3;

// The product of the lengths, or -1 when it is above the fold limit (it
// may not even fit 32 bits).
long long element_count(const std::vector<double>& lengths)
{
    if (std::any_of(lengths.begin(), lengths.end(), [](double v) { return v == 0; }))
        return 0;
    long long n = 1;
    for (double v : lengths) {
        n *= real_to_int(v);
        if (n > MaxFoldElements)
            return -1;
    }
    return n;
}

// The first n elements of `from` taken cyclically; `fill` when it is empty.
template <class T>
std::vector<T> cyclic(const std::vector<T>& from, long long n, T fill)
{
    std::vector<T> out;
    out.reserve(n);
    for (long long i = 0; i < n; ++i)
        out.push_back(from.empty() ? fill : from[i % from.size()]);
    return out;
}

double first_value(const FoldContext& ctx) { return ctx.FoldRightValues.empty() ? 0.0 : ctx.FoldRightValues[0]; }
char first_char(const FoldContext& ctx) { return ctx.FoldCharValues.empty() ? ' ' : ctx.FoldCharValues[0]; }

// The predefined left operands 1 and the empty vector: the right
// operand's first element as a one-element vector or a scalar.
FoldAnswer first_element_as(FoldContext& ctx, int shape)
{
    const int r = ctx.right.row;
    if (ctx.right.numeric) {
        if (ConstShape[r] == shape)
            return type_numeric_result(ctx, r);
        const int z = iNCX('C');
        ConstType[z] = ConstType[r];
        ConstIsProgression.set(z, false);
        ConstShape[z] = shape;
        ConstLength[z] = 1;
        ConstValue[z] = first_value(ctx);
        return type_numeric_result(ctx, z);
    }
    const int z = iNCX('H');
    StrFlag.set(z, false);
    StrShape[z] = shape;
    StrFirstChar[z] = first_char(ctx);
    StrLength[z] = 1;
    return {0, z};
}

FoldAnswer reshape_numeric(FoldContext& ctx, int shape, long long n)
{
    const int r = ctx.right.row;
    const int z = iNCX('C');
    ConstType[z] = ConstType[r];
    ConstShape[z] = shape;
    ConstLength[z] = static_cast<double>(n);
    ConstValue[z] = first_value(ctx);
    ConstIsProgression.set(z, false);
    if (ctx.right.count == 1) {
        ConstIsProgression.set(z, true);
        ConstStep[z] = 0;
    } else if (n == ctx.right.count) {
        ConstIsProgression.set(z, ConstIsProgression[r]);
        ConstStep[z] = ConstStep[r];
    } else if (n > 1) {
        const std::vector<double> v = cyclic(ctx.FoldRightValues, n, 0.0);
        const int s = iNCX0(static_cast<double>(n - 1), 'Y');
        std::copy(v.begin() + 1, v.end(), NCVTAIL.begin() + s);
        ConstStep[z] = s;
    }
    return type_numeric_result(ctx, z);
}

FoldAnswer reshape_character(FoldContext& ctx, int shape, long long n)
{
    const int r = ctx.right.row;
    const int z = iNCX('H');
    StrShape[z] = shape;
    StrLength[z] = static_cast<int>(n);
    StrFirstChar[z] = first_char(ctx);
    StrFlag.set(z, false);
    if (ctx.right.single) {
        StrFlag.set(z, true);
        StrOffset[z] = 0;
    } else if (n == ctx.right.count) {
        StrFlag.set(z, StrFlag[r]);
        StrOffset[z] = StrOffset[r];
    } else if (n > 1) {
        const std::vector<char> c = cyclic(ctx.FoldCharValues, n, ' ');
        const int s = iNCX0(static_cast<double>(n - 1), 'W');
        std::copy(c.begin() + 1, c.end(), CharPool.begin() + s);
        StrOffset[z] = s;
    }
    return {0, z};
}

}  // namespace

FoldAnswer fold_reshape(FoldContext& ctx)
{
    const FoldOperand& left = ctx.left;
    if (!left.numeric || ConstType[left.row] > TypeInt)
        ERRMSG(ErrorMessages(NotNumeric));
    // A left operand of rank 2 or more is refused by the shape rule.
    if (left.rank > 1)
        return no_fold();
    const std::vector<double>& lengths = ctx.FoldLeftValues;
    if (std::any_of(lengths.begin(), lengths.end(), [](double v) { return v < 0; }))
        ERRMSG(ErrorMessages(NotIntegralVector));

    const bool numeric = ctx.right.numeric;
    if (left.row == FalseConst || left.row == ZeroVectorConst)
        return numeric ? type_numeric_result(ctx, EmptyConst) : FoldAnswer{0, EmptyStrConst};
    if (left.row == TrueConst)
        return first_element_as(ctx, OneElementShape);
    // The empty left operand: a scalar of the first element (0 or a blank
    // for an empty right operand).
    if (left.row == EmptyConst)
        return first_element_as(ctx, ScalarShape);

    const long long n = element_count(lengths);
    if (n < 0)
        return no_fold();
    const int rank = static_cast<int>(lengths.size());
    if (rank > MaxBuiltRank && n != ctx.right.count)
        not_evaluated("general # is not for const");
    if (rank > MaxRank)
        return no_fold();
    const int shape = sHAPE(lengths);
    return numeric ? reshape_numeric(ctx, shape, n) : reshape_character(ctx, shape, n);
}

}  // namespace kav
