// The monadic scalar functions on constants, and the reductions and scans,
// which are recognised but not evaluated, except a comparison over one
// element: its boolean result is that element, which must be 0 or 1.
#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/constants/fold_context.h"
#include "analysis/typeshape/shapes.h"
#include "kav3lib.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();

// The largest n whose factorial a double holds exactly (22! has an odd
// part below 2^53, 23! has not).
constexpr double MaxExactFactorial = 22;

// The type a monadic function gives its result row.
enum class TypeRule { Int, Real, Bool, Operand };

// One monadic scalar function: its result element (NaN where the fold
// gives no value) and its result type.
struct MonadicRule {
    Prim code;
    TypeRule type;
    double (*element)(double v);
};

constexpr std::array<MonadicRule, 12> MonadicRules = {{
    {Prim::Signum, TypeRule::Int, [](double v) { return v == 0 ? 0.0 : v < 0 ? -1.0 : 1.0; }},
    {Prim::Ceiling, TypeRule::Int, [](double v) { return std::ceil(v - QDCTValue); }},
    {Prim::Floor, TypeRule::Int, [](double v) { return std::floor(v + QDCTValue); }},
    {Prim::Reciprocal, TypeRule::Real, [](double v) { return 1 / v; }},
    {Prim::Exponential, TypeRule::Real, [](double v) { return std::exp(v); }},
    {Prim::Ln, TypeRule::Real, [](double v) { return std::log(v); }},
    {Prim::PiTimes, TypeRule::Real, [](double v) { return 3.141592653589793 * v; }},
    {Prim::Identity, TypeRule::Operand, [](double v) { return v; }},
    {Prim::Negate, TypeRule::Operand, [](double v) { return -v; }},
    {Prim::Magnitude, TypeRule::Operand, [](double v) { return std::fabs(v); }},
    // Only the factorials that come out exact; the others are computed at
    // run time.
    {Prim::Factorial, TypeRule::Operand,
     [](double v) { return v >= 0 && v <= MaxExactFactorial && v == std::floor(v) ? efac(static_cast<int>(v)) : NoValue; }},
    // "Not" of a value other than 0 or 1 is an error of the program, which
    // type-shape analysis reports.
    {Prim::Not, TypeRule::Bool, [](double v) { return v == 1 ? 0.0 : v == 0 ? 1.0 : NoValue; }},
}};

int result_type(TypeRule rule, int operand_type)
{
    switch (rule) {
    case TypeRule::Int: return TypeInt;
    case TypeRule::Real: return TypeReal;
    case TypeRule::Bool: return TypeBool;
    case TypeRule::Operand: return operand_type;
    }
    return operand_type;
}

// A comparison reduction or scan whose reduced axis has length 1 (a
// one-element operand among them): every result element is one operand
// element.
bool over_one_element(const Fold1Context& ctx)
{
    const int k = ctx.split[1];
    const int f = ctx.split[2];
    if (!in_family(f, PrimFamily::Relational) || ctx.operand.count == 0)
        return false;
    const std::vector<int>& shape = ctx.Fold1OperandShape;
    const bool first = k == static_cast<int>(OperatorKind::ReduceFirst) || k == static_cast<int>(OperatorKind::ScanFirst);
    return ctx.operand.rank == 0 || (first ? shape.front() : shape.back()) == 1;
}

// Its result: the elements themselves as booleans, the reduced axis
// dropped; an element other than 0 and 1 has no boolean value, the
// domain error.
FoldAnswer comparison_of_one(Fold1Context& ctx)
{
    const std::vector<double>& v = ctx.Fold1Values;
    if (!std::all_of(v.begin(), v.end(), [](double x) { return x == 0 || x == 1; }))
        ERRMSG(ErrorMessages(32));
    ctx.Fold1ResultValues = v;
    std::vector<int> shape = ctx.operand.rank == 0 ? std::vector<int>{} : ctx.Fold1OperandShape;
    const int k = ctx.split[1];
    if (!shape.empty() && (k == static_cast<int>(OperatorKind::ReduceLast) || k == static_cast<int>(OperatorKind::ReduceFirst)))
        shape.erase(k == static_cast<int>(OperatorKind::ReduceFirst) ? shape.begin() : shape.end() - 1);
    return store_numeric1(ctx, TypeBool, shape_of_result(shape));
}

}  // namespace

FoldAnswer fold_scalar1(Fold1Context& ctx)
{
    const FoldOperand& op = ctx.operand;
    if (!op.numeric)
        ERRMSG(ErrorMessages(32));
    if (op.count == 0) {
        // An empty matrix keeps its shape, which the empty answers lose.
        if (op.rank > 1)
            return no_fold();
        return empty_operand_answer(ctx.split);
    }
    if (ctx.split[0] != 0) {
        // A fold asked for without a node (a direct evaluation) names
        // no axis to check.
        if (FoldNode >= 0)
            CHECKREDAXIS(NodeLink[FoldNode], op.rank);
        if (over_one_element(ctx))
            return comparison_of_one(ctx);
        DGET({ctx.split[1], ctx.split[2]});
        return no_fold();
    }
    const auto rule = std::find_if(MonadicRules.begin(), MonadicRules.end(),
                                   [&](const MonadicRule& r) { return ctx.fn == r.code; });
    ctx.Fold1ResultValues.resize(ctx.Fold1Values.size());
    std::transform(ctx.Fold1Values.begin(), ctx.Fold1Values.end(), ctx.Fold1ResultValues.begin(), rule->element);
    return store_numeric1(ctx, result_type(rule->type, ConstType[op.row]), ConstShape[op.row]);
}

}  // namespace kav
