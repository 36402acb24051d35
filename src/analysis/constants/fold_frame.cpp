// The frame of the evaluator: operand fetch, result stores, typing and
// the stops shared by the handlers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/constants/fold_context.h"
#include "analysis/typeshape/shapes.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// Whether first .. first + n - 1 are entries of the pool.
template <class T>
bool within(const std::vector<T>& pool, int first, int n)
{
    // A count of 0 passes without looking at first. That is the case for a one-element constant,
    // which has no pool entries beyond its first element. The sum is made in size_t so that a
    // large first cannot overflow an int.
    return n <= 0 || (first >= 0 && static_cast<size_t>(first) + n <= pool.size());
}

// The shape vector of an operand of shape number s and `count` elements;
// false when the shape is not known or does not hold `count` elements.
bool operand_shape(int s, int rank, int count, std::vector<int>& shape)
{
    shape.clear();
    if (rank == 0) {
        shape.push_back(1);
        return count == 1;
    }
    if (rank == 1) {
        // A vector takes its length from the element count, not from the shape table, so it cannot
        // fail the match. The shapes read from the tables below can.
        shape.push_back(count);
        return true;
    }
    if (s == UnitMatrixShape && count == 1) {
        shape = {1, 1};
        return true;
    }
    // The first axis length is in ShapeFirstLength. The other rank - 1 lengths lie together in
    // NCVTAIL from ShapeMoreLengths on, so a 3 by 4 matrix has its 4 there.
    const int more = ShapeMoreLengths[s];
    if (rank > MaxRank || !within(NCVTAIL, more, rank - 1))
        return false;
    shape.push_back(real_to_int(ShapeFirstLength[s]));
    for (int j = 0; j < rank - 1; ++j)
        shape.push_back(real_to_int(NCVTAIL[more + j]));
    // The product is tested after each factor, so it is at most 65536 before the next int
    // multiplies it, and that fits a long long. For lengths 3 and 4 the count must be 12. An axis
    // over the limit is declined even when a later axis is 0.
    long long product = 1;
    for (int n : shape) {
        if (n < 0)
            return false;
        product *= n;
        if (product > MaxFoldElements)
            return false;
    }
    return product == count;
}

// -0 is stored as 0, so that no constant prints as "-0".
double stored(double v) { return v + 0.0; }

// This runs before a row is made, since a row already taken would stay in the table after the fold
// is declined. An empty vector passes.
bool all_finite(const std::vector<double>& v)
{
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// A new NumConstTable row holding `values` (at least one): the first in
// ConstValue, the others in fresh NCVTAIL slots from ConstStep on.
int new_numeric_row(int type, int shape, const std::vector<double>& values)
{
    const int z = iNCX('C');
    ConstType[z] = type;
    ConstShape[z] = shape;
    ConstIsProgression.set(z, false);
    ConstLength[z] = static_cast<double>(values.size());
    ConstValue[z] = values.empty() ? 0.0 : stored(values[0]);
    if (values.size() > 1) {
        // The first element stays in the row, so n elements need n - 1 slots. For 7 8 9,
        // ConstValue is 7 and slots s and s + 1 hold 8 and 9.
        const int s = iNCX0(static_cast<double>(values.size() - 1), 'Y');
        for (size_t i = 1; i < values.size(); ++i)
            NCVTAIL[s + i - 1] = stored(values[i]);
        // ConstStep has two meanings: the pool position of the second element for a list like this
        // one, and the real step when ConstIsProgression is set. Readers must test that flag
        // first.
        ConstStep[z] = s;
    }
    return z;
}

int new_character_row(int shape, const std::vector<char>& chars)
{
    const int z = iNCX('H');
    // A false flag says that the characters are stored one by one. With the flag set,
    // fetch_operand would repeat StrFirstChar for the whole length and ignore the pool.
    StrFlag.set(z, false);
    StrShape[z] = shape;
    StrFirstChar[z] = chars.empty() ? ' ' : chars[0];
    StrLength[z] = static_cast<int>(chars.size());
    if (chars.size() > 1) {
        const int s = iNCX0(static_cast<double>(chars.size() - 1), 'W');
        std::copy(chars.begin() + 1, chars.end(), CharPool.begin() + s);
        StrOffset[z] = s;
    }
    return z;
}

// A value that the boolean typing accepts as 1: within 1e-13, relative
// above 1.
bool near_one(double v)
{
    const double e = std::fabs(v) < 1 ? 1e-13 : 1e-13 * std::fabs(v);
    return std::fabs(1 - v) <= e;
}

// The elements of an integer-typed row that TYPECVCK examines.
std::vector<double> row_values(int r)
{
    const double L = ConstLength[r];
    // A length of 1 or less gives ConstValue alone, so an empty row is judged by its ConstValue,
    // which new_numeric_row sets to 0.
    if (1 - L > 0 || std::fabs(1 - L) <= 1e-13 * std::max(1.0, std::fabs(L)))
        return {ConstValue[r]};
    const int n = real_to_int(L);
    std::vector<double> v;
    v.reserve(n);
    if (ConstIsProgression[r]) {
        for (int i = 0; i < n; ++i)
            v.push_back(ConstValue[r] + i * ConstStep[r]);
        return v;
    }
    v.push_back(ConstValue[r]);
    const int b = real_to_int(ConstStep[r]);
    if (within(NCVTAIL, b, n - 1))
        v.insert(v.end(), NCVTAIL.begin() + b, NCVTAIL.begin() + b + n - 1);
    return v;
}

constexpr double IntLimit = 2147483647.0;

// |v| <= 2147483647, tolerantly.
bool fits_int(double v)
{
    // The limit is on the magnitude, so -2147483648 does not fit although an int can hold it. The
    // tolerance here is about 0.0002: 2147483647.0001 passes, 2147483648 does not.
    const double a = std::fabs(v);
    return IntLimit - a > 0 || std::fabs(IntLimit - a) <= 1e-13 * std::max(IntLimit, a);
}

bool integral(double v) { return tolerant_equal(v, std::nearbyint(v)); }

// The function and tree row whose stored tree block holds the statement
// root of `node`; {-1, -1} when none does.
FoldLocation location_of(int node)
{
    if (node < 0 || node > NodeCount)
        return {};
    // Climbs until a node has no LineRoot of its own. The step count ends the loop if the links
    // should form a circle, because a proper climb cannot take more steps than there are nodes.
    for (int steps = 0; LineRoot[node] >= 0 && steps <= NodeCount; ++steps)
        node = LineRoot[node];
    // A function's tree block is a run of FnTreeCount entries in IntPool, one statement root per
    // line, so the position of the match within the run is the line.
    for (int f = 0; f <= LSTFX; ++f) {
        const int start = FnTreeStart[f];
        if (!within(IntPool, start, FnTreeCount[f]))
            continue;
        for (int line = 0; line < FnTreeCount[f]; ++line)
            if (IntPool[start + line] == node)
                return {f, line};
    }
    return {};
}

std::string function_name(int f)
{
    // Covers the fn of -1 that location_of answers when it finds no block. The report then has an
    // empty name.
    if (f < 0 || f >= static_cast<int>(FunctionNameIndex.size()))
        return "";
    return name8_text(GlobalNames[FunctionNameIndex[f]]);
}

}  // namespace

bool fetch_operand(int numeric, int row, FoldOperand& op, std::vector<double>& values,
                   std::vector<char>& chars, std::vector<int>& shape)
{
    op = FoldOperand{};
    op.numeric = numeric;
    op.row = row;
    values.clear();
    chars.clear();
    if (row < 0 || row > (numeric ? ConstCount : StrConstCount))
        return false;
    op.shape = numeric ? ConstShape[row] : StrShape[row];
    if (op.shape < 0 || op.shape > ShapeCount)
        return false;
    op.rank = real_to_int(ShapeRank[op.shape]);
    const double length = numeric ? ConstLength[row] : StrLength[row];
    // Written as !(length >= 0) so that a NaN length is refused too. This must come before the
    // conversion to int below.
    if (op.rank < 0 || !(length >= 0) || length > MaxFoldElements)
        return false;
    op.count = real_to_int(length);
    op.single = op.count == 1;
    if (!operand_shape(op.shape, op.rank, op.count, shape))
        return false;

    if (numeric) {
        values.reserve(op.count);
        // Start 1, step 2 and count 3 become 1 3 5, so handlers need not know how the constant was
        // stored.
        if (ConstIsProgression[row]) {
            for (int i = 0; i < op.count; ++i)
                values.push_back(ConstValue[row] + i * ConstStep[row]);
        } else if (op.count > 0) {
            values.push_back(ConstValue[row]);
            const int b = real_to_int(ConstStep[row]);
            if (!within(NCVTAIL, b, op.count - 1))
                return false;
            values.insert(values.end(), NCVTAIL.begin() + b, NCVTAIL.begin() + b + op.count - 1);
        }
        return true;
    }
    if (op.count == 0)
        return true;
    if (StrFlag[row]) {
        chars.assign(op.count, StrFirstChar[row]);
        return true;
    }
    chars.push_back(StrFirstChar[row]);
    const int b = StrOffset[row];
    if (!within(CharPool, b, op.count - 1))
        return false;
    chars.insert(chars.end(), CharPool.begin() + b, CharPool.begin() + b + op.count - 1);
    return true;
}

// ---- COMPUTE2's stores ------------------------------------------------------

FoldAnswer store_numeric(FoldContext& ctx, int type, int shape)
{
    const std::vector<double>& v = ctx.FoldValues;
    if (!all_finite(v))
        return no_fold();
    // Only an empty vector or scalar shape is replaced here. An empty matrix goes on to a new row,
    // because its axis lengths would be lost in the predefined one.
    if (v.empty() && ctx.FoldResultShape.size() <= 1)
        return type_numeric_result(ctx, EmptyConst);
    if (v.size() == 1) {
        const double x = v[0];
        // A one-element matrix keeps its row and its rank.
        if (x == 0 && shape == ScalarShape)
            return {1, FalseConst};
        if (x == 0 && shape == OneElementShape)
            return {1, 5};
        if (shape == ScalarShape) {
            if (x == 1)
                return {1, TrueConst};
            if (x == 2)
                return {1, 3};
            if (x == -1)
                return {1, MinusOneConst};
        }
    }
    return type_numeric_result(ctx, new_numeric_row(type, shape, v));
}

FoldAnswer store_progression(FoldContext& ctx, int type, int shape, int count, double start, double step)
{
    // The elements run evenly from the first to the last, so if both ends are finite, those
    // between are too.
    if (!std::isfinite(start) || !std::isfinite(step) || !std::isfinite(start + (count - 1) * step))
        return no_fold();
    const int z = iNCX('C');
    ConstType[z] = type;
    ConstShape[z] = shape;
    ConstLength[z] = count;
    ConstValue[z] = stored(start);
    ConstStep[z] = stored(step);
    ConstIsProgression.set(z, true);
    return type_numeric_result(ctx, z);
}

FoldAnswer type_numeric_result(const FoldContext& ctx, int z)
{
    // A progression is described by its start and step, not by FoldValues, so the test for 0s and
    // 1s below could not judge it.
    if (ConstType[z] != TypeBool || ConstIsProgression[z]) {
        TYPECVCK(z);
        return {1, z};
    }
    // Predefined rows are shared: a new type here would change the constant wherever else it is
    // used.
    if (z < 18 || ctx.fn == Prim::Reshape) {
        TYPECVCK(z);
        return {1, z};
    }
    const bool bits = std::all_of(ctx.FoldValues.begin(), ctx.FoldValues.end(),
                                  [](double x) { return x == 0 || near_one(x); });
    // The order matters. A boolean row that received 0 2 becomes integer and stays so. One that
    // received 0.5 becomes integer here, and TYPECVCK, which looks only at integer rows, then
    // makes it real.
    ConstType[z] = bits ? TypeBool : TypeInt;
    TYPECVCK(z);
    return {1, z};
}

FoldAnswer store_character(FoldContext& ctx, int shape)
{
    const std::vector<char>& c = ctx.FoldCharResult;
    if (c.empty() && ctx.FoldResultShape.size() <= 1)
        return {0, EmptyStrConst};
    if (c.size() == 1) {
        // As for numbers, a one-element matrix keeps its row and its rank.
        if (c[0] == ' ' && shape == ScalarShape)
            return {0, 0};
        if (c[0] == ' ' && shape == OneElementShape)
            return {0, 5};
        if (shape == ScalarShape) {
            if (c[0] == 'A')
                return {0, 1};
            if (c[0] == '0')
                return {0, 3};
            if (c[0] == '1')
                return {0, 4};
        }
    }
    return {0, new_character_row(shape, c)};
}

// ---- COMPUTE1's stores -----------------------------------------------------

FoldAnswer store_numeric1(Fold1Context& ctx, int type, int shape)
{
    const std::vector<double>& v = ctx.Fold1ResultValues;
    if (!all_finite(v))
        return no_fold();
    if (v.empty())
        return empty_operand_answer(ctx.split);
    if (type == TypeBool && !std::all_of(v.begin(), v.end(), [](double x) { return x == 0 || x == 1; }))
        type = TypeInt;
    const int z = new_numeric_row(type, shape, v);
    TYPECVCK(z);
    return {1, z};
}

FoldAnswer store_character1(Fold1Context& ctx)
{
    const std::vector<int>& shape = ctx.Fold1ResultShape;
    // A shape vector of (0) decides alone, whatever Fold1CharResult holds. The next test catches
    // an empty result whose shape says otherwise, but lets a matrix without characters keep its
    // shape.
    if (shape.size() == 1 && shape[0] == 0)
        return {0, EmptyStrConst};
    if (ctx.Fold1CharResult.empty() && shape.size() < 2)
        return {0, EmptyStrConst};
    return {0, new_character_row(shape_of_result(shape), ctx.Fold1CharResult)};
}

int shape_of_result(const std::vector<int>& shape)
{
    return sHAPE(std::vector<double>(shape.begin(), shape.end()));
}

FoldAnswer empty_operand_answer(const std::array<int, 3>& split)
{
    const int k = split[1];
    const int f = split[2];
    // Kinds 1 and 3 are the reductions and 2 and 4 the scans, so an even kind, 0 included, has no
    // identity to answer with.
    if (k % 2 == 0)
        return {1, EmptyConst};
    // The start value of a maximum must lose to every number, and that of a minimum must win over
    // none, hence the opposite limits.
    if (f == Prim::Maximum)
        return {1, MinnConst};
    if (f == Prim::Minimum)
        return {1, MaxnConst};
    // The functions whose identity is 1.
    constexpr std::array<Prim, 8> one = {Prim::And,   Prim::BoolFn15, Prim::LessEq, Prim::GreaterEq,
                                         Prim::Equal, Prim::Times,    Prim::Divide, Prim::Power};
    // Functions outside the list, plus among them, get 0.
    const bool is_one = std::find_if(one.begin(), one.end(), [&](Prim p) { return f == p; }) != one.end();
    return {1, is_one ? TrueConst : FalseConst};
}

// ---- typing -------------------------------------------------------------

void TYPECVCK(int r)
{
    if (ConstType[r] != TypeInt)
        return;
    for (double v : row_values(r))
        if (!fits_int(v) || !integral(v)) {
            // Only the type changes. The elements are already stored as reals, and one failing
            // value is enough to retype the whole row.
            ConstType[r] = TypeReal;
            return;
        }
}

// ---- stops --------------------------------------------------------------

void fold_length_error()
{
    // A location set by constant flow is preferred. The search through the tree blocks is made
    // only when fn is still -1, and if it finds nothing the line is reported as -1.
    const FoldLocation at = FoldAt.fn >= 0 ? FoldAt : location_of(FoldNode);
    std::printf(" length error at %d line %d. (in %s line %d)\n", FoldNode, at.line,
                function_name(at.fn).c_str(), at.line);
    stop_run(ExitCompile);
}

void not_evaluated(std::string_view notice)
{
    if (!notice.empty())
        print_line80(notice);
    throw NotEvaluated{};
}

void const_not_implemented() { not_evaluated("primitive function for const not implemented."); }

}  // namespace kav
