// Answers the C condition of one comparison of two element texts; reads nothing but its arguments.
//
// The C condition of one comparison of two element texts.
//
// Every generator that compares two elements element by element (the step
// of a comparison reduction, the rows of outer and inner products, the
// reductions along an axis) writes its condition here, so that A=B, =/V
// and the products of reals agree on what equal means.  Reals are equal
// when they are equal exactly, or when both are finite and the difference
// is at most QDCT (the tolerance every generated file defines) times the
// larger magnitude: an infinity equals only itself, a NaN nothing.  "<="
// and ">=" are the exact test or that equality, "~=" its negation; "<"
// and ">" are always exact.  Integers, and any comparison with the
// predefined constant 0, compare exactly.  The packed comparison
// generator keeps its own word and element forms, with the same
// tolerant part.
//
// Reads nothing but its arguments; writes nothing.
#pragma once

#include <string>
#include <string_view>

#include "codegen/naming.h"

namespace kav {

enum class CompareMode { Exact, Tolerant };

// The mode of comparison `code` (16 to 21) of operands of the given
// types: tolerant for a real operand unless the code is "<" or ">" or an
// operand is the constant 0 (`zero_operand`).
CompareMode comparison_mode(int code, int left_type, int right_type, bool zero_operand);

// The operand is the predefined constant row 0, the boolean 0.
bool is_zero_constant(const OperandInfo& operand);

// The comparison whose C operator is `op` ("<", "<=", ">=", ">", "!=",
// "=="; trailing blanks aside), or -1 when op is none of them.
int comparison_code(std::string_view op);

// The tolerant part of a real equality, |L-R| within `bound`, written so
// that it fails when the difference is infinite or a NaN (the difference
// less an infinite bound is a NaN): then only the exact test can hold.
std::string within_tolerance(std::string_view L, std::string_view R, std::string_view bound);

// The parenthesised condition "L op R" of comparison `code` (16 to 21).
// The callers pass comparison codes only; any other code stops the run
// with the message of a reduction it cannot compile.
std::string comparison_condition(int code, std::string_view L, std::string_view R, CompareMode mode);

}  // namespace kav
