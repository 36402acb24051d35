// Membership, decode, encode, bracket indexing and the index list ';' on
// constants, which COMPUTE2 computes itself.
//
// Membership and index-of compare as the runtime does (reals within the
// tolerance), so that a folded value is the one the generated program
// computes.  A character
// operand of decode or encode, a position outside the indexed constant and
// an index of several parts are left to the generated program.
#include <algorithm>
#include <array>
#include <bitset>
#include <climits>
#include <cmath>
#include <vector>

#include "analysis/constants/fold_context.h"
#include "analysis/constants/fold_elements.h"
#include "analysis/typeshape/shapes.h"
#include "base/command.h"
#include "kav3lib.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// Above this magnitude a double no longer holds every integer, and the
// digits of encode would not be exact.
constexpr double ExactIntegerLimit = 9007199254740992.0;  // 2^53

int larger_type(const FoldContext& ctx) { return std::max(ConstType[ctx.left.row], ConstType[ctx.right.row]); }

// The product of the lengths, or -1 above the fold limit.
long long element_count(std::vector<int>::const_iterator first, std::vector<int>::const_iterator last)
{
    long long n = 1;
    for (; first != last; ++first) {
        n *= *first;
        if (n > MaxFoldElements)
            return std::find(first, last, 0) != last ? 0 : -1;
    }
    return n;
}

// ---- decode and encode --------------------------------------------------

// L decode R: the radixes L along the first axis of R.  A one-element L
// serves every position, and so does a first axis of length 1 of R (a
// scalar among them), as in the shape rule of the analysis.
FoldAnswer fold_decode(FoldContext& ctx)
{
    if (!ctx.left.numeric || !ctx.right.numeric || ctx.left.rank > 1)
        return no_fold();
    const std::vector<int>& shape = ctx.FoldOperandShape;
    const int radixes = ctx.left.count;
    const int first = shape[0];
    if (radixes != 1 && first != 1 && radixes != first)
        fold_length_error();
    const long long columns = element_count(shape.begin() + 1, shape.end());
    if (columns < 0)
        return no_fold();
    const int n = first == 1 ? radixes : first;
    const std::vector<double>& L = ctx.FoldLeftValues;
    const std::vector<double>& R = ctx.FoldRightValues;
    ctx.FoldValues.assign(columns, 0.0);
    for (long long j = 0; j < columns; ++j) {
        double z = 0;
        for (int i = 0; i < n; ++i)
            z = z * L[radixes == 1 ? 0 : i] + R[(first == 1 ? 0 : i) * columns + j];
        ctx.FoldValues[j] = z;
    }
    ctx.FoldResultShape.assign(shape.begin() + 1, shape.end());
    return store_numeric(ctx, larger_type(ctx), shape_of_result(ctx.FoldResultShape));
}

// The digits of v in the radixes L, last radix first; false when v is too
// large for exact digits, or when v or a radix is not a whole number (the
// generated program takes those digits with the tolerant residue).  A
// radix of 0 takes the whole rest.
bool encode_one(const std::vector<double>& L, double v, std::vector<double>& out, long long j, long long count)
{
    for (double r : L)
        if (r != std::trunc(r))
            return false;
    if (v != std::trunc(v) || !(std::fabs(v) < ExactIntegerLimit))
        return false;
    for (long long k = static_cast<long long>(L.size()) - 1; k >= 0; --k) {
        const double r = L[k];
        if (r == 0) {
            out[k * count + j] = v;
            return true;
        }
        double digit = std::fmod(v, r);
        if (digit != 0 && (digit < 0) != (r < 0))
            digit += r;
        out[k * count + j] = digit + 0.0;
        v = (v - digit) / r;
    }
    return true;
}

// L encode R: the shape of L followed by the shape of R, one row of
// digits per radix and one column per element of R.
FoldAnswer fold_encode(FoldContext& ctx)
{
    // The row-and-column layout holds the digits of a scalar or a vector;
    // a matrix L or R would need more axes.
    if (!ctx.left.numeric || !ctx.right.numeric || ctx.left.rank > 1 || ctx.right.rank > 1)
        return no_fold();
    const long long radixes = ctx.left.count;
    const long long count = ctx.right.count;
    if (radixes * count > MaxFoldElements)
        return no_fold();
    ctx.FoldValues.assign(radixes * count, 0.0);
    for (long long j = 0; j < count; ++j)
        if (!encode_one(ctx.FoldLeftValues, ctx.FoldRightValues[j], ctx.FoldValues, j, count))
            return no_fold();
    ctx.FoldResultShape.clear();
    if (ctx.left.rank == 1)
        ctx.FoldResultShape.push_back(static_cast<int>(radixes));
    if (ctx.right.rank == 1)
        ctx.FoldResultShape.push_back(static_cast<int>(count));
    return store_numeric(ctx, larger_type(ctx), shape_of_result(ctx.FoldResultShape));
}

// ---- indexing -----------------------------------------------------------

bool is_placeholder(const FoldOperand& op)
{
    return op.numeric && op.row >= FirstPlaceholderConst && op.row <= LastPlaceholderConst;
}

// L[I] of a single index I.
FoldAnswer fold_index(FoldContext& ctx)
{
    const FoldOperand& L = ctx.left;
    const FoldOperand& I = ctx.right;
    // An index of several parts: the ';' answer stands for its parts.
    if (is_placeholder(I))
        return no_fold();
    if (I.count == 0 && ctx.FoldOperandShape.size() == 1)
        return L.numeric ? type_numeric_result(ctx, EmptyConst) : FoldAnswer{0, EmptyStrConst};
    // Characters are selected at run time; an empty index selects nothing,
    // in the index's shape.
    if (!L.numeric) {
        if (I.count > 0)
            not_evaluated();
        ctx.FoldCharResult.clear();
        return store_character(ctx, I.shape);
    }
    // A character or real index, and a matrix indexed by one list, are
    // reported by the analysis.
    if (!I.numeric || ConstType[I.row] > TypeInt || L.rank > 1)
        return no_fold();
    ctx.FoldValues.clear();
    ctx.FoldValues.reserve(I.count);
    for (double i : ctx.FoldRightValues) {
        const double p = std::floor(i - IndexOrigin + 1e-13);
        // Outside L: the generated program reports its own index error.
        if (!(p >= 0 && p < L.count))
            return no_fold();
        ctx.FoldValues.push_back(ctx.FoldLeftValues[static_cast<size_t>(p)]);
    }
    return store_numeric(ctx, ConstType[L.row], I.shape);
}

// A ';' B: the placeholder whose rank counts the parts that are arrays.
FoldAnswer fold_index_list(const FoldContext& ctx)
{
    if (FoldNode >= 0 && FoldNode <= NodeCount)
        SemicolonCount = LineRoot[FoldNode];
    constexpr std::array<int, 3> ByArrays = {OpenScalarConst, ElidedIndexConst, OpenMatrixConst};
    const int arrays = (ctx.left.shape != ScalarShape) + (ctx.right.shape != ScalarShape);
    return {1, ByArrays[arrays]};
}

}  // namespace

// ---- membership ---------------------------------------------------------

FoldAnswer fold_membership(FoldContext& ctx)
{
    const FoldOperand& left = ctx.left;
    ctx.FoldValues.clear();
    ctx.FoldValues.reserve(left.count);
    if (left.numeric && ctx.right.numeric) {
        // The runtime's search of the generated program, tolerant for reals.
        const int m = static_cast<int>(ctx.FoldLeftValues.size());
        std::vector<int> words(static_cast<std::size_t>(m + 31) / 32 + 1);
        membspd(words.data(), elements_of(ctx.FoldLeftValues), m, elements_of(ctx.FoldRightValues),
                static_cast<int>(ctx.FoldRightValues.size()));
        for (int k = 0; k < m; ++k)
            ctx.FoldValues.push_back(static_cast<double>((static_cast<unsigned>(words[k >> 5]) >> (31 - (k & 31))) & 1u));
    } else if (!left.numeric && !ctx.right.numeric) {
        std::bitset<UCHAR_MAX + 1> in;
        for (char c : ctx.FoldCharValues)
            in.set(static_cast<unsigned char>(c));
        for (char c : ctx.FoldLeftCharValues)
            ctx.FoldValues.push_back(in.test(static_cast<unsigned char>(c)) ? 1.0 : 0.0);
    } else {
        // A number is never a character.
        ctx.FoldValues.assign(left.count, 0.0);
    }
    ctx.FoldResultShape = ctx.FoldLeftShape;
    return store_numeric(ctx, TypeBool, left.shape);
}

FoldAnswer fold_decode_encode(FoldContext& ctx)
{
    return ctx.fn == Prim::Decode ? fold_decode(ctx) : fold_encode(ctx);
}

FoldAnswer fold_indexing(FoldContext& ctx)
{
    return ctx.fn == Prim::Index ? fold_index(ctx) : fold_index_list(ctx);
}

}  // namespace kav
