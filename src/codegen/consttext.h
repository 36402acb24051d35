// Constant, element and primitive texts: values known at compile time
// written into the generated C, and the spellings of primitives.
//
// CCVAL1 writes a numeric constant, HHVAL1 a character literal, LCS1Q the
// element of a progression at the loop counter v1, c8 an operand element
// at an index expression, c8R the right operand's element at a position,
// get_sym the spelling of primitive codes.  Every text is valid C and
// means exactly the value the compiler holds: a real is written with 16
// significant digits, or 17 when 16 do not read back to the same double.
// None of them changes a table or emits a line.
//
// Reads the numeric and character constant tables, PrimSpelling and the
// operand texts that SETNAMES left (codegen/naming.h).
#pragma once

#include <string>
#include <vector>

#include "codegen/naming.h"

namespace kav {

// The real text of x: the digits of the runtime's number formatter,
// trimmed, "E" for an exponent (5, -2, 0.5, 1E-7); exact.
std::string real_text(double x);
// x in C: the real text, in parentheses when it holds a minus sign, the
// exponent letter "e" with ".0" before it when there is no point, ".0"
// after a whole magnitude beyond 2147483648.  A value that is not finite
// stops the run.
std::string c_number_text(double x);

// The C text of numeric constant c's value.
std::string CCVAL1(int c);
// The C character literal of character constant h's first character.
std::string HHVAL1(int h);
// Character ch inside a C literal closed by `quote`: the quote, a
// backslash and '?' (so that no trigraph forms) take a backslash, any
// other character outside the printable range is a three-digit octal
// escape, which no following digit extends.
std::string c_char_text(char ch, char quote);
// The C text of element v1 of progression constant k.
std::string LCS1Q(int k);
// The C text of the operand element at index T[1..]; T[0] 'L' selects the
// left operand, anything else (and an empty T) the right one.
std::string c8(const NamingState& n, const OperandInfo& D, std::string_view T);
// The right operand's element at the C expression `position`: its element
// text with the two characters after the first "[" (the counter v1)
// replaced by the position, the text itself for one element, the exact
// progression text for a numeric progression constant.
std::string c8R(const NamingState& n, std::string_view position);
// The spelling of the codes: first characters, then second characters;
// empty unless every code is in 0..99.
std::string get_sym(const std::vector<int>& P);

}  // namespace kav
