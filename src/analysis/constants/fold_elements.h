// The pieces that the array evaluator's structural handlers share: take
// and drop (fold_takedrop.cpp), compress, expand and index-of
// (fold_compress.cpp), catenate and laminate (fold_join.cpp), rotate and
// dyadic transpose (fold_reorder.cpp), matrix divide (fold_divide.cpp).
//
// A handler computes the same positions for numbers and for characters,
// so it is written once over FoldElements<T>: the left, right and result
// elements of one kind and that kind's fill.  The counts, amounts and axes
// it reads from a numeric left operand go through read_integers, and every
// result is measured against MaxFoldElements before its work area is
// sized.  An operand's stored elements always match its shape (the fetch
// declines any other), so a matrix is read row-major as it is stored.
//
// Handlers leave the result's shape vector in FoldResultShape; an empty
// shape vector there means a scalar result.
#pragma once

#include <vector>

#include "analysis/constants/fold_context.h"

namespace kav {

// The elements of one kind: numbers (fill 0) or characters (fill blank).
template <class T>
struct FoldElements {
    const std::vector<T>& left;
    const std::vector<T>& right;
    std::vector<T>& result;
    T fill;
};

inline FoldElements<double> numbers(FoldContext& ctx)
{
    return {ctx.FoldLeftValues, ctx.FoldRightValues, ctx.FoldValues, 0.0};
}
inline FoldElements<char> characters(FoldContext& ctx)
{
    return {ctx.FoldLeftCharValues, ctx.FoldCharValues, ctx.FoldCharResult, ' '};
}

// body(numbers(ctx)) for numeric 1, body(characters(ctx)) for 0.
template <class Body>
auto on_elements(FoldContext& ctx, int numeric, Body body)
{
    return numeric ? body(numbers(ctx)) : body(characters(ctx));
}

// The first element of v for a runtime routine; a pointer to a fill
// element when v is empty, so that no routine is handed a null source.
template <class T>
const T* elements_of(const std::vector<T>& v)
{
    static const T none{};
    return v.empty() ? &none : v.data();
}

// The values as integers (floor(v + 1e-13)); false when one is not
// integral within the tolerance or lies beyond 2147483647 in magnitude,
// which the type analysis rejects in a count, an amount or an axis.
bool read_integers(const std::vector<double>& values, std::vector<int>& out);

// A result of n elements may be folded.
inline bool within_fold_limit(long long n) { return n >= 0 && n <= MaxFoldElements; }

// The rows and columns of a matrix operand's shape vector.
struct MatrixView {
    int rows;
    int cols;
};
inline MatrixView matrix_of(const std::vector<int>& shape) { return {shape[0], shape[1]}; }

// The axes of a right operand of at most two beside a left operand of at
// most one: 1 for a scalar or a vector (rank combination 0), 2 for a
// matrix (combination 2).  Any other ranks stop with "both const rank <= 2".
int right_axes(const FoldContext& ctx);
// right_axes, when the left operand holds one value per axis (take and
// drop counts, transpose axes); "const rank error" otherwise.
int right_axes_one_value_each(const FoldContext& ctx);

// "both const rank <= 2" and "both const rank <= 1" through ERROR.
[[noreturn]] void ranks_beyond_two();
[[noreturn]] void ranks_beyond_one();

}  // namespace kav
