/*
 * Finds the axis lengths of an operand, as numbers when the tables record them all and otherwise
 * as C expressions for the generated code. axis_lengths picks one source by the kind of operand.
 * Its two helpers answer nullopt as soon as one length is open, so a partly known shape goes to
 * run-time texts as a whole.
 */
#include "codegen/services/axis_lengths.h"

#include <algorithm>
#include <optional>

#include "codegen/cad.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "tables/store.h"

namespace kav {

namespace {

// The R lengths of shape row s, when its rank is R and all are fixed.
std::optional<std::vector<double>> shape_row_lengths(int s, int R)
{
    // A row outside the table or of another rank counts as unknown, not as an error.
    if (s < 0 || s >= static_cast<int>(ShapeRank.size()) || real_to_int(ShapeRank[s]) != R)
        return std::nullopt;
    std::vector<double> v;
    if (R >= 1)
        v.push_back(ShapeFirstLength[s]);
    for (int k = 1; k < R; ++k) {
        if (ShapeMoreLengths[s] < 0)
            return std::nullopt;
        // The tail holds the lengths from the second axis on: with R = 3 and a tail start of 10,
        // entries 10 and 11 follow the first length.
        v.push_back(NCVTAIL[ShapeMoreLengths[s] + k - 1]);
    }
    if (std::any_of(v.begin(), v.end(), [](double x) { return x < 0; }))
        return std::nullopt;
    return v;
}

// The recorded lengths of the value in scratch buffer b, of rank R.
std::optional<std::vector<double>> buffer_lengths(const NamingState& n, int b, int R)
{
    const double count = n.BufferLen[b];
    if (count < 0)
        return std::nullopt;
    // Rank 1 needs only the count; rank 0 gives an empty vector, which still counts as known.
    if (R <= 1)
        return R == 1 ? std::vector<double>{count} : std::vector<double>{};
    const double first = Expr.Saved.BufferFirstLength[b];
    const int more = real_to_int(Expr.Saved.BufferMoreLengths[b]);
    if (first < 0 || more < 0)
        return std::nullopt;
    std::vector<double> v{first};
    for (int k = 1; k < R; ++k)
        v.push_back(NCVTAIL[more + k - 1]);
    if (std::any_of(v.begin(), v.end(), [](double x) { return x < 0; }))
        return std::nullopt;
    return v;
}

}  // namespace

std::string length_digits(double x) { return std::to_string(real_to_int(x)); }

double length_product(const std::vector<double>& lengths, int from, int to)
{
    double p = 1;
    // Lengths 2, 3, 4 with from = 1 and to = 3 give 3 * 4 = 12.
    for (int k = from; k < to; ++k)
        p *= real_to_int(lengths[k]);
    return p;
}

AxisLengths axis_lengths(const NamingState& n, const OperandInfo& op)
{
    const int R = std::max(op.Rank, 0);
    const int v = op.Number;
    AxisLengths a;
    std::optional<std::vector<double>> known;
    if (op.IsConstant == 1)
        known = shape_row_lengths(op.Type == TypeChar ? StrShape[v] : ConstShape[v], R);
    else if (is_scratch_buffer(v))
        known = buffer_lengths(n, v - FirstScratchVar, R);
    else if (VSTOFMT[v] == StoreScalar)
        known = std::vector<double>(R, 1.0);
    else
        known = shape_row_lengths(VarShape[v], R);
    // Tests for an answer, not for lengths: a known rank 0 returns here with both lists empty.
    if (known) {
        a.values = *known;
        for (const double x : a.values)
            a.texts.push_back(length_digits(x));
        return a;
    }
    if (is_scratch_buffer(v)) {
        a.where = AxisLengths::Where::Buffer;
        a.number = v - FirstScratchVar;
        // A vector's length is its count.
        if (R == 1)
            a.texts.push_back(cad_slot::buffer_count_text(a.number));
        for (int k = 0; R >= 2 && k < R; ++k)
            a.texts.push_back(cad_slot::buffer_length_text(a.number, k));
        return a;
    }
    a.where = AxisLengths::Where::Descriptor;
    a.number = v;
    if (R == 1)
        a.texts.push_back(var_name(v) + ".reall");
    // Rank 1 already has its reall text, and rank 0 leaves texts empty.
    for (int k = 0; R >= 2 && k < R; ++k)
        a.texts.push_back(var_name(v) + ".dims[" + std::to_string(k) + "]");
    return a;
}

}  // namespace kav
