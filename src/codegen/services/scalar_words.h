// Emits the packed-word loops of the scalar functions, or their integer copies; reads the naming state and Expr.
//
// The packed-word forms of the scalar functions: operands that are packed
// booleans, taken word by word where the function allows it, or converted
// to integers first.
#pragma once

#include <string>

#include "codegen/services/scalar_texts.h"
#include "codegen/naming.h"

namespace kav {

// Converts the packed operands that function `c` cannot take as words.
void integer_operands(NamingState& n, int c);
// The loop over the words of a packed operand, its stores joined from the
// texts `t` of function c; false when the node takes the element loop
// instead.
bool word_loop(NamingState& n, const OperatorTexts& t, int c, const std::string& comment);
// The single bits of one-element packed sides, read as 0 or 1 (scalar.cpp).
void read_single_bits(NamingState& n);

}  // namespace kav
