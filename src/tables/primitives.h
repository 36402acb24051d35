// The primitive functions and the codes derived from them.
//
// Every application of a primitive carries one number in OpCode: a
// PrimCode 0..100 (one row of primitives.def each) or a DerivedCode for an
// operator application.  This header gives the codes their names (Prim),
// the rows their columns (PrimTable) and the derived-code arithmetic its
// encoders and decoders, so that no phase writes a code as a bare number
// or rebuilds a DerivedCode by hand.
//
// DerivedCode:  100 x kind + f'  for reductions and scans (kinds 1..4) and
//               the outer product (kind 5, f' the function operand);
//               100 x f' + g'    for the inner product (f' >= 12, so the
//               kind read back is above 5).
// f' is the dyadic code of the function operand (dyadic_code).
#pragma once

#include <array>
#include <string_view>

namespace kav {

enum class Prim : int {
#define PRIM(code, name, ...) name = code,
#include "tables/primitives.def"
#undef PRIM
};

inline constexpr int PrimCodeCount = 101;  // 0 .. 100

constexpr int code(Prim p) { return static_cast<int>(p); }
// An OpCode column value compared with a named code: `OpCode[e] == Prim::Take`.
constexpr bool operator==(int c, Prim p) { return c == static_cast<int>(p); }

// The code sets a primitive belongs to.  ReduceFn and ScanFn are the
// symbols "/" and "\" (the codes 5, 6 and 7, 8), which form reductions and
// scans after a function symbol.
enum class PrimFamily : unsigned {
    None = 0,
    MonadicScalar = 1u << 0,   // monadic scalar functions
    DyadicArith = 1u << 1,     // dyadic arithmetic
    Relational = 1u << 2,      // the six comparisons
    ReduceFn = 1u << 3,
    ScanFn = 1u << 4,
    DyadicMixed = 1u << 5,     // dyadic structural codes of mixed types
    DyadicScalar = 1u << 6,    // every dyadic scalar function
    ProductOperand = 1u << 7,  // allowed as operands of inner and outer products
};
constexpr PrimFamily operator|(PrimFamily a, PrimFamily b)
{
    return static_cast<PrimFamily>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// One primitive.  `arg`, `operand` and `result` are its three PrimAttrs
// letters (ArgRankClass, OperandRule, ResultShapeRule); the three type
// columns are its PrimTypeRules row.
struct PrimRow {
    int code;
    std::string_view name;
    std::string_view symbol;
    char arg;
    char operand;
    char result;
    int type_limit;
    int type_left;
    int type_result;
    PrimFamily families;
};

inline constexpr std::array<PrimRow, PrimCodeCount> PrimTable = {{
#define PRIM(code, name, symbol, arg, operand, result, limit, left, rule, families) \
    {code, #name, symbol, arg, operand, result, limit, left, rule, [] {               \
         using enum PrimFamily;                                                       \
         return PrimFamily{} | families;                                              \
     }()},
#include "tables/primitives.def"
#undef PRIM
}};

constexpr bool rows_in_code_order()
{
    for (int p = 0; p < PrimCodeCount; ++p)
        if (PrimTable[p].code != p)
            return false;
    return true;
}
static_assert(rows_in_code_order(), "primitives.def must list the codes 0..100 in order");

constexpr bool in_family(int code, PrimFamily f)
{
    return code >= 0 && code < PrimCodeCount &&
           (static_cast<unsigned>(PrimTable[code].families) & static_cast<unsigned>(f)) != 0;
}

// Whether c is one of the codes first..last.
constexpr bool in_range(int c, Prim first, Prim last) { return c >= code(first) && c <= code(last); }

// ---- plain applications ---------------------------------------------

// The codes 0..21 have no monadic use (take is the one exception, read as
// MonadicTake); the codes 22..25 have no dyadic one.
constexpr bool is_dyadic_only(int c) { return in_range(c, Prim::Assign, Prim::Equal); }
constexpr bool is_monadic_only(int c) { return in_range(c, Prim::MonadicDrop, Prim::Not); }

// The code stored for a symbol read with a value to its left: the odd code
// of a monadic/dyadic pair (f + 1 above 25), except the first-axis
// catenate, which is dyadic already.
constexpr int plain_dyadic_code(int f)
{
    return f > code(Prim::Not) && f != code(Prim::CatenateFirst) ? f + 1 : f;
}

// f', the dyadic code of the function operand of an operator: as above,
// and the grade symbols "<" and ">" stand for less and greater.
constexpr int dyadic_code(int f)
{
    if (f == Prim::GradeUp)
        return code(Prim::Less);
    if (f == Prim::GradeDown)
        return code(Prim::Greater);
    return f > code(Prim::Not) ? f + 1 : f;
}

// ---- operator applications --------------------------------------------

enum class OperatorKind : int {
    Plain = 0,        // a PrimCode
    ReduceLast = 1,   // f/
    ScanLast = 2,     // f\  .
    ReduceFirst = 3,  // f/.
    ScanFirst = 4,    // f\. .
    Outer = 5,        // .:g
    Inner = 6,        // f:g (any kind above 5)
};

// The kind number floor(code / 100): 0 plain, 1..5 as above, above 5 an
// inner product (then it is the left function f').
constexpr int operator_kind_number(int code) { return code / 100; }
constexpr OperatorKind operator_kind(int code)
{
    int k = operator_kind_number(code);
    return k > 5 ? OperatorKind::Inner : static_cast<OperatorKind>(k);
}
constexpr bool is_derived_code(int code) { return code > PrimCodeCount - 1; }
constexpr bool is_reduction(int code)
{
    OperatorKind k = operator_kind(code);
    return k == OperatorKind::ReduceLast || k == OperatorKind::ReduceFirst;
}
constexpr bool is_scan(int code)
{
    OperatorKind k = operator_kind(code);
    return k == OperatorKind::ScanLast || k == OperatorKind::ScanFirst;
}
// Whether a reduction or scan runs along the first axis.
constexpr bool along_first_axis(int code)
{
    OperatorKind k = operator_kind(code);
    return k == OperatorKind::ReduceFirst || k == OperatorKind::ScanFirst;
}

// 100 x kind + f' for kinds 1..5 (f' already dyadic).
constexpr int derived_code(OperatorKind kind, int f_dyadic) { return 100 * static_cast<int>(kind) + f_dyadic; }
constexpr int outer_product_code(int g_dyadic) { return derived_code(OperatorKind::Outer, g_dyadic); }
constexpr int inner_product_code(int f_dyadic, int g_dyadic) { return 100 * f_dyadic + g_dyadic; }

// Outer products are coded 501 to 900; a code above 900 is an inner
// product (100 x f' + g' with f' at least 12).
inline constexpr int InnerProductFloor = 900;
constexpr bool is_outer_product(int code) { return code > outer_product_code(0) && code <= InnerProductFloor; }

// The function operand f' of a reduction, scan or outer product; for an
// inner product its right function g'.
constexpr int operand_function(int code) { return code % 100; }
// The left function f' of an inner product.
constexpr int inner_left_function(int code) { return code / 100; }

// The same reduction, scan or outer product with the function operand g'.
constexpr int with_operand_function(int code, int g_dyadic)
{
    return derived_code(operator_kind(code), g_dyadic);
}
// The scan along the last axis that scans as f\. does along the first.
constexpr int last_axis_scan(int code) { return derived_code(OperatorKind::ScanLast, operand_function(code)); }

// The function that stands for f' on booleans: maximum is or, times and
// minimum are and; any other is itself.
constexpr int boolean_function(int f_dyadic)
{
    if (f_dyadic == Prim::Maximum)
        return code(Prim::Or);
    if (f_dyadic == Prim::Times || f_dyadic == Prim::Minimum)
        return code(Prim::And);
    return f_dyadic;
}

// ---- axis forms --------------------------------------------------------
// k is the axis offset (the written axis minus the index origin); k = 0 is
// the first axis, which has its own code.

inline constexpr int MaxAxisOffset = code(Prim::CatenateAxis5) - code(Prim::CatenateFirst);  // 5
inline constexpr int MaxLaminatePosition = code(Prim::Laminate6) - code(Prim::Laminate0);     // 6

constexpr int catenate_axis_code(int k) { return code(Prim::CatenateFirst) + k; }             // k 0..5
constexpr int compress_axis_code(int k) { return k == 0 ? code(Prim::CompressFirst) : code(Prim::CompressAxis1) + k - 1; }
constexpr int expand_axis_code(int k) { return k == 0 ? code(Prim::ExpandFirst) : code(Prim::ExpandAxis1) + k - 1; }
constexpr int laminate_code(int j) { return code(Prim::Laminate0) + j; }                        // j 0..6
constexpr int reverse_axis_code(int k) { return k == 0 ? code(Prim::ReverseFirst) : code(Prim::ReverseAxis1) + k - 1; }
constexpr int rotate_axis_code(int k) { return k == 0 ? code(Prim::RotateFirst) : code(Prim::RotateAxis1) + k - 1; }

constexpr bool is_catenate(int c) { return c == Prim::Catenate || in_range(c, Prim::CatenateFirst, Prim::CatenateAxis5); }
constexpr bool is_compress_axis(int c) { return in_range(c, Prim::CompressAxis1, Prim::CompressAxis5); }
constexpr bool is_expand_axis(int c) { return in_range(c, Prim::ExpandAxis1, Prim::ExpandAxis5); }
constexpr bool is_laminate(int c) { return in_range(c, Prim::Laminate0, Prim::Laminate6); }
constexpr bool is_reverse_axis(int c) { return in_range(c, Prim::ReverseAxis1, Prim::ReverseAxis5); }
constexpr bool is_rotate_axis(int c) { return in_range(c, Prim::RotateAxis1, Prim::RotateAxis5); }

// The axis code a catenate rule takes: 0 for the last axis (code 31),
// 1 for the first (66), 2..6 for the axes 2..6 (67..71).
constexpr int catenate_axis(int c) { return c > code(Prim::CatenateFirst) - 1 ? c - (code(Prim::CatenateFirst) - 1) : 0; }
// The position j of the new axis of a laminate.
constexpr int laminate_position(int c) { return c - code(Prim::Laminate0); }

static_assert(derived_code(OperatorKind::ReduceLast, dyadic_code(code(Prim::Identity))) == 145);
static_assert(inner_product_code(dyadic_code(code(Prim::Identity)), dyadic_code(code(Prim::Signum))) == 4549);
static_assert(operator_kind(4549) == OperatorKind::Inner && operand_function(4549) == 49 && inner_left_function(4549) == 45);
static_assert(catenate_axis(31) == 0 && catenate_axis(66) == 1 && catenate_axis(71) == 6);
static_assert(compress_axis_code(1) == 72 && expand_axis_code(5) == 81 && rotate_axis_code(5) == 98 && reverse_axis_code(1) == 89);

}  // namespace kav
