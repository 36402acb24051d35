/*
 * Turns a comparison code and two element texts into the C condition that generated code tests.
 * One table, indexed by code, drives both directions: operator text to code, and code to operator
 * text and tolerance. A caller picks the mode from the operand types first, then passes it with
 * the same code to get the condition.
 */
#include "codegen/services/compare_text.h"

#include <array>

#include "codegen/consttext.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// By code: the C operator of the exact test, and whether reals compare
// with the tolerance.
struct CompareRow {
    Prim code;
    std::string_view op;
    bool tolerant;
};
// Rows must stand in the order of the codes, since row_of indexes by distance from Less; the
// assertion below checks only their number.
constexpr std::array<CompareRow, 6> CompareRows = {{
    {Prim::Less, "<", false},
    {Prim::LessEq, "<=", true},
    {Prim::GreaterEq, ">=", true},
    {Prim::Greater, ">", false},
    {Prim::NotEqual, "!=", true},
    {Prim::Equal, "==", true},
}};
static_assert(CompareRows.size() == code(Prim::Equal) - code(Prim::Less) + 1);

const CompareRow* row_of(int c)
{
    if (c < code(Prim::Less) || c > code(Prim::Equal))
        return nullptr;
    return &CompareRows[static_cast<std::size_t>(c - code(Prim::Less))];
}

}  // namespace

bool is_zero_constant(const OperandInfo& operand) { return operand.IsConstant == 1 && operand.Number == 0; }

int comparison_code(std::string_view op)
{
    const size_t end = op.find_last_not_of(' ');
    // An empty or all-blank text becomes empty here, matches no row and gives -1.
    const std::string_view text = end == std::string_view::npos ? std::string_view() : op.substr(0, end + 1);
    for (const CompareRow& row : CompareRows)
        if (text == row.op)
            return code(row.code);
    return -1;
}

CompareMode comparison_mode(int c, int left_type, int right_type, bool zero_operand)
{
    const CompareRow* row = row_of(c);
    const bool real = left_type == TypeReal || right_type == TypeReal;
    // A code outside the table gives Exact here, without an error.
    return row != nullptr && row->tolerant && real && !zero_operand ? CompareMode::Tolerant : CompareMode::Exact;
}

std::string within_tolerance(std::string_view L, std::string_view R, std::string_view bound)
{
    return "fabs(" + std::string(L) + "-" + std::string(R) + ")-" + std::string(bound) + "<=0";
}

std::string comparison_condition(int c, std::string_view L, std::string_view R, CompareMode mode)
{
    const CompareRow* row = row_of(c);
    if (row == nullptr)
        ERROR("Reduction on " + get_sym({c}) + " not yet supported.");
    const std::string l(L), r(R);
    if (mode == CompareMode::Exact || !row->tolerant)
        return "(" + l + std::string(row->op) + r + ")";
    // "~=" is the negation of "=": a NaN fails the tolerant part of both.
    if (c == Prim::NotEqual)
        return "(!" + comparison_condition(code(Prim::Equal), L, R, mode) + ")";
    const std::string bound = "QDCT*max(fabs(" + l + "),fabs(" + r + "))";
    // The exact test is needed beside the tolerant part: two equal infinities differ by a NaN. For
    // "=" on a and b the text is (a==b||fabs(a-b)-QDCT*max(fabs(a),fabs(b))<=0).
    return "(" + l + std::string(row->op) + r + "||" + within_tolerance(L, R, bound) + ")";
}

}  // namespace kav
