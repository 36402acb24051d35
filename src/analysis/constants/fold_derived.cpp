// Derived functions on constants.  The codes are split into operator kind
// and function; outer and inner products of scalar functions, and the
// reductions and scans, are recognised but not evaluated: a line says so
// and the application is left to the generated program.
#include <cstdio>
#include <string>

#include "analysis/constants/fold_context.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr int kind_number(OperatorKind k) { return static_cast<int>(k); }

}  // namespace

std::array<int, 3> DERIVEDFN(int c)
{
    const int k = operator_kind_number(c);
    const int f = operand_function(c);
    const bool valid =
        k >= kind_number(OperatorKind::ReduceLast) && k <= kind_number(OperatorKind::ScanFirst) && is_product_operand(f);
    return {valid ? 1 : 0, k, f};
}

std::array<int, 3> DERIVEDDFN(int c)
{
    const int k = operator_kind_number(c);
    const int f = operand_function(c);
    // An inner product's kind is its left function.
    const bool valid = is_product_operand(f) && (k == kind_number(OperatorKind::Outer) || is_product_operand(k));
    return {valid ? 1 : 0, k, f};
}

int DGET(const std::array<int, 2>& parts)
{
    const auto [K, F] = parts;
    const std::string f = spelling_of(F);
    std::string text;
    if (K <= kind_number(OperatorKind::ReduceLast))
        text = f + "/RV";
    else if (K == kind_number(OperatorKind::ScanLast))
        text = f + "\\RV";
    else if (K == kind_number(OperatorKind::ReduceFirst))
        text = f + "/.RV";
    else if (K == kind_number(OperatorKind::ScanFirst))
        text = f + "\\.RV";
    else if (K == kind_number(OperatorKind::Outer))
        text = "LV.:" + f + "RV";
    else
        text = "LV" + spelling_of(K) + ":" + f + "RV";
    text += " in const is not implememted";
    print_line80(text);
    return static_cast<int>(text.size());
}

FoldAnswer fold_derived2(FoldContext& ctx)
{
    const auto [kind, f] = ctx.FoldDerivedParts;
    if (kind == kind_number(OperatorKind::Outer)) {
        std::printf("const outer(.:f) is not implemented\n");
        return no_fold();
    }
    const bool characters = !ctx.left.numeric || !ctx.right.numeric;
    if (characters && f != Prim::NotEqual && f != Prim::Equal)
        ERRMSG(ErrorMessages(32));
    if (ctx.left.single || ctx.right.single) {
        DGET(ctx.FoldDerivedParts);
        return no_fold();
    }
    // The left operand's last axis against the right operand's first.
    if (!tolerant_equal(ctx.FoldLeftShape.back(), ctx.FoldOperandShape.front()))
        ERRMSG(ErrorMessages(34));
    std::printf("const inner(f:g) is not implemented\n");
    return no_fold();
}

}  // namespace kav
