// The dyadic scalar functions on constants: add, subtract and multiply,
// which keep a progression a progression; the other arithmetic, logical
// and comparison functions; and equal and not-equal in the array
// evaluator, which also compare characters.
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

// The type a function gives its result row, from T, the larger type of
// the two operands.
enum class TypeRule {
    Widened,  // integer for two booleans, else T
    Larger,   // T
    Real,
    Bool,
};

int result_type(TypeRule rule, int T)
{
    switch (rule) {
    case TypeRule::Widened: return T == TypeBool ? TypeInt : T;
    case TypeRule::Larger: return T;
    case TypeRule::Real: return TypeReal;
    case TypeRule::Bool: return TypeBool;
    }
    return T;
}

// a = b for the comparisons: tolerant, so 0 equals only 0.
bool close(double a, double b) { return tolerant_equal(a, b); }

// floor(x + 1e-13) of a binomial argument; NaN outside the int range.
double int_floor(double x)
{
    const double f = std::floor(x + QDCTValue);
    return f >= -2147483648.0 && f <= 2147483647.0 ? f : NoValue;
}

double binomial(double a, double b)
{
    const double k = int_floor(a);
    const double n = int_floor(b);
    // A negative argument is a domain error of the generated program.
    if (!(k >= 0 && n >= 0))
        return NoValue;
    return ebin(static_cast<int>(k), static_cast<int>(n));
}

// k circle x for an integral k from -7 to 7.
double circle(double k, double x)
{
    if (k != std::floor(k) || k < -7 || k > 7)
        return NoValue;
    switch (static_cast<int>(k)) {
    case 0: return std::sqrt(1 - x * x);
    case 1: return std::sin(x);
    case 2: return std::cos(x);
    case 3: return std::tan(x);
    case 4: return std::sqrt(x * x + 1);
    case 5: return std::sinh(x);
    case 6: return std::cosh(x);
    case 7: return std::tanh(x);
    case -1: return std::asin(x);
    case -2: return std::acos(x);
    case -3: return std::atan(x);
    case -4: return std::sqrt(x * x - 1);
    case -5: return std::asinh(x);
    case -6: return std::acosh(x);
    default: return std::atanh(x);
    }
}

// One dyadic scalar function: its result element for a left element a and
// a right element b (NaN where it has no value), and its result type.
// Not-equal, and equal on characters, are computed by cntval instead.
struct ScalarRule {
    Prim code;
    TypeRule type;
    double (*element)(double a, double b);
};

constexpr std::array<ScalarRule, 21> ScalarRules = {{
    {Prim::Plus, TypeRule::Widened, [](double a, double b) { return a + b; }},
    {Prim::Minus, TypeRule::Widened, [](double a, double b) { return a - b; }},
    {Prim::Times, TypeRule::Larger, [](double a, double b) { return a * b; }},
    {Prim::Divide, TypeRule::Real, [](double a, double b) { return a == 0 && b == 0 ? 1.0 : a / b; }},
    {Prim::Maximum, TypeRule::Larger, [](double a, double b) { return a > b ? a : b; }},
    {Prim::Minimum, TypeRule::Larger, [](double a, double b) { return a < b ? a : b; }},
    {Prim::Power, TypeRule::Larger, [](double a, double b) { return std::pow(a, b); }},
    {Prim::Log, TypeRule::Real, [](double a, double b) { return std::log(b) / std::log(a); }},
    {Prim::Residue, TypeRule::Larger,
     [](double a, double b) { return a == 0 ? b : b - a * std::floor(b / a + QDCTValue); }},
    {Prim::Binomial, TypeRule::Larger, binomial},
    {Prim::Circle, TypeRule::Real, circle},
    {Prim::Or, TypeRule::Bool, [](double a, double b) { return a != 0 || b != 0 ? 1.0 : 0.0; }},
    {Prim::And, TypeRule::Bool, [](double a, double b) { return a != 0 && b != 0 ? 1.0 : 0.0; }},
    {Prim::BoolFn14, TypeRule::Bool, [](double a, double b) { return a == 0 && b == 0 ? 1.0 : 0.0; }},
    {Prim::BoolFn15, TypeRule::Bool, [](double a, double b) { return a == 0 || b == 0 ? 1.0 : 0.0; }},
    {Prim::Less, TypeRule::Bool, [](double a, double b) { return a < b ? 1.0 : 0.0; }},
    {Prim::LessEq, TypeRule::Bool, [](double a, double b) { return close(a, b) || a - b < 0 ? 1.0 : 0.0; }},
    {Prim::GreaterEq, TypeRule::Bool, [](double a, double b) { return close(a, b) || a - b > 0 ? 1.0 : 0.0; }},
    {Prim::Greater, TypeRule::Bool, [](double a, double b) { return a > b ? 1.0 : 0.0; }},
    {Prim::NotEqual, TypeRule::Bool, nullptr},
    {Prim::Equal, TypeRule::Bool, [](double a, double b) { return close(a, b) ? 1.0 : 0.0; }},
}};

const ScalarRule& rule_of(int fn)
{
    return *std::find_if(ScalarRules.begin(), ScalarRules.end(), [fn](const ScalarRule& r) { return fn == r.code; });
}

int larger_type(const FoldContext& ctx) { return std::max(ConstType[ctx.left.row], ConstType[ctx.right.row]); }

// The operand whose shape the result takes: the right one when the left
// holds one element, else the left one.  Of two one-element operands the
// left one shapes the result when the right is a scalar or a one-element
// vector (a scalar left with a one-element vector right gives the
// one-element vector), else the right one, as the statement walk shapes it.
struct Shaping {
    int shape;
    int count;
    std::vector<int> lengths;
};

Shaping shaping_operand(const FoldContext& ctx)
{
    const FoldOperand& l = ctx.left;
    const FoldOperand& r = ctx.right;
    const Shaping left{l.shape, l.count, ctx.FoldLeftShape};
    const Shaping right{r.shape, r.count, ctx.FoldOperandShape};
    if (!(l.single && r.single))
        return l.single ? right : left;
    if (r.rank > 1)
        return right;
    if (l.rank == 0 && r.rank == 1)
        return {OneElementShape, 1, {1}};
    return left;
}

// Neither operand holds one element: their shapes must be equal.
void check_conformable(const FoldContext& ctx)
{
    if (!ctx.left.single && !ctx.right.single &&
        (ctx.left.rank != ctx.right.rank || ctx.FoldLeftShape != ctx.FoldOperandShape))
        ERRMSG(ErrorMessages(34));
}

// FoldValues = f of the paired elements, a one-element operand supplying
// its element for every position.
void pair_elements(FoldContext& ctx, int n, double (*f)(double, double))
{
    const std::vector<double>& L = ctx.FoldLeftValues;
    const std::vector<double>& R = ctx.FoldRightValues;
    ctx.FoldValues.resize(n);
    for (int i = 0; i < n; ++i)
        ctx.FoldValues[i] = f(L[ctx.left.single ? 0 : i], R[ctx.right.single ? 0 : i]);
}

// A progression operand and a one-element one give a progression.
bool progression_operands(const FoldContext& ctx, bool& right_progression)
{
    right_progression = ConstIsProgression[ctx.right.row] && ctx.left.single;
    return right_progression || (ConstIsProgression[ctx.left.row] && ctx.right.single);
}

FoldAnswer progression_result(FoldContext& ctx, int type, bool right_progression)
{
    const FoldOperand& p = right_progression ? ctx.right : ctx.left;
    const double r = ConstValue[p.row];
    const double s = ConstStep[p.row];
    const double x = right_progression ? ctx.FoldLeftValues[0] : ctx.FoldRightValues[0];
    double start = 0;
    double step = 0;
    switch (static_cast<Prim>(ctx.fn)) {
    case Prim::Plus: start = r + x, step = s; break;
    case Prim::Minus:
        start = right_progression ? x - r : r - x;
        step = right_progression ? -s : s;
        break;
    default: start = x * r, step = x * s; break;
    }
    return store_progression(ctx, type, p.shape, p.count, start, step);
}

}  // namespace

FoldAnswer fold_add_subtract_multiply(FoldContext& ctx)
{
    if (!ctx.left.numeric || !ctx.right.numeric)
        ERRMSG(ErrorMessages(32));
    const int lr = ctx.left.row;
    const int rr = ctx.right.row;
    if (ctx.fn == Prim::Plus && std::min(lr, rr) == FalseConst && std::max(lr, rr) == TrueConst)
        return {1, TrueConst};
    const int type = result_type(rule_of(ctx.fn).type, larger_type(ctx));
    bool right_progression = false;
    if (progression_operands(ctx, right_progression))
        return progression_result(ctx, type, right_progression);
    check_conformable(ctx);
    const Shaping s = shaping_operand(ctx);
    ctx.FoldResultShape = s.lengths;
    pair_elements(ctx, s.count, rule_of(ctx.fn).element);
    return store_numeric(ctx, type, s.shape);
}

FoldAnswer fold_other_scalar(FoldContext& ctx)
{
    const int fn = ctx.fn;
    const bool comparison = fn == Prim::NotEqual || fn == Prim::Equal;
    const bool characters = !ctx.left.numeric || !ctx.right.numeric;
    if (characters && !comparison)
        ERRMSG(ErrorMessages(32));
    check_conformable(ctx);
    const Shaping s = shaping_operand(ctx);
    ctx.FoldResultShape = s.lengths;
    const ScalarRule& rule = rule_of(fn);
    int type = result_type(rule.type, characters ? TypeBool : larger_type(ctx));
    if (fn == Prim::NotEqual || characters) {
        if (cntval(ctx, ctx.right.numeric, fn) != CntvalOutcome::Values || static_cast<int>(ctx.FoldValues.size()) != s.count)
            return no_fold();
        ctx.FoldResultShape = s.lengths;
    } else {
        pair_elements(ctx, s.count, rule.element);
    }
    if (fn == Prim::Power) {
        const auto beyond_int = [](double v) { return v > 2147483647.0 || v < -2147483648.0; };
        const auto negative = [](double v) { return v < 0; };
        if (std::any_of(ctx.FoldValues.begin(), ctx.FoldValues.end(), beyond_int) ||
            std::any_of(ctx.FoldRightValues.begin(), ctx.FoldRightValues.end(), negative))
            type = TypeReal;
    }
    return store_numeric(ctx, type, s.shape);
}

// ---- equal and not-equal in the array evaluator ------------------------------

namespace {

// Element i of the left operand equals element j of the right one:
// numbers tolerantly, characters by their codes; a number never equals a
// character.
bool same_element(const FoldContext& ctx, int i, int j)
{
    if (ctx.left.numeric && ctx.right.numeric)
        return close(ctx.FoldLeftValues[i], ctx.FoldRightValues[j]);
    if (!ctx.left.numeric && !ctx.right.numeric)
        return ctx.FoldLeftCharValues[i] == ctx.FoldCharValues[j];
    return false;
}

// How the elements pair off.
enum class Pairing { OneToOne, LeftExtended, RightExtended };

// The pairing of the first rank combination that holds.  A one-element
// operand extends over the other, as the other scalar functions extend it.
Pairing equality_pairing(const FoldContext& ctx)
{
    const FoldOperand& l = ctx.left;
    const FoldOperand& r = ctx.right;
    const bool same_shape = l.count == r.count && ctx.FoldLeftShape == ctx.FoldOperandShape;
    const auto extended = [&](auto otherwise) {
        if (same_shape && l.rank == r.rank)
            return Pairing::OneToOne;
        if (l.single)
            return Pairing::LeftExtended;
        if (r.single)
            return Pairing::RightExtended;
        otherwise();
        return Pairing::OneToOne;
    };
    if (cntexp(ctx, 0))
        return extended([] { fold_length_error(); });
    if (cntexp(ctx, 1) || cntexp(ctx, 2))
        return extended([] { ERROR("const rank error"); });
    if (cntexp(ctx, 3))
        return extended([] { fold_length_error(); });
    ERROR("both const rank <= 2");
}

}  // namespace

CntvalOutcome fold_equality(FoldContext& ctx, int, int code)
{
    const Pairing p = equality_pairing(ctx);
    const int n = p == Pairing::LeftExtended ? ctx.right.count : ctx.left.count;
    const bool want = code == Prim::Equal;
    ctx.FoldValues.resize(n);
    for (int i = 0; i < n; ++i) {
        const int li = p == Pairing::LeftExtended ? 0 : i;
        const int ri = p == Pairing::RightExtended ? 0 : i;
        ctx.FoldValues[i] = same_element(ctx, li, ri) == want ? 1.0 : 0.0;
    }
    ctx.FoldResultShape = p == Pairing::LeftExtended ? ctx.FoldOperandShape : ctx.FoldLeftShape;
    return CntvalOutcome::Values;
}

}  // namespace kav
