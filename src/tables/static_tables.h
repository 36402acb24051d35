// The compiler's fixed tables: numbered error messages, character classes,
// primitive attributes, type rules and spellings, the symbol-to-code map of
// the primitive functions, C type names, primitive-code sets and the small
// texts of code generation.  All are constant data, checked in size here.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "tables/primitives.h"

namespace kav {

// ---- numbered messages: a row is passed whole (69 or 49 characters) ----
inline constexpr int ErrorMessageWidth = 69;
inline constexpr int ErrorMessage2Width = 49;
extern const std::array<std::string_view, 53> ErrorMessageTexts;
extern const std::array<std::string_view, 5> ErrorMessage2Texts;
// Row k, blank-padded to the table's width.
std::string ErrorMessages(int k);
std::string ErrorMessages2(int k);

// ---- characters -------------------------------------------------------
// CharList holds the character with code i at position i for 33..126 and a
// blank elsewhere; CharClass the class letter of each position.  Every
// character has a class: those CharList does not hold (tab, control
// characters, 127..255) are 'X', like the blank.
//   A letter  N digit  M _  P .  C '  F function symbol  D ( [  T ) ]
//   E ;  J :  X anything else
extern const std::array<char, 256> CharList;
extern const std::array<char, 256> CharClass;
extern const std::array<char, 256> AvChars;  // the value of the system variable AV
char char_class(char c);

// ---- primitive codes --------------------------------------------------
// PrimAttrs: per PrimCode its ArgRankClass, OperandRule, ResultShapeRule.
extern const std::string_view ArgRankClass;
extern const std::string_view OperandRule;
extern const std::string_view ResultShapeRule;
// PrimTypeRules: per PrimCode three type-rule numbers (operand type limit,
// the type walker's left rule and result rule).
extern const std::array<std::array<int, 3>, PrimCodeCount> PrimTypeRules;
// PrimSpelling: row 0 the first, row 1 the second character of the symbol
// of PrimCode 0..99 (a blank when it has one character).
inline constexpr int SpelledCodeCount = code(Prim::FunctionText);
extern const std::array<std::string_view, 2> PrimSpelling;
// The spelling of one PrimCode, trailing blank cut; empty for a code
// outside 0..99 (such as 100, the function-text primitive).
std::string spelling_of(int code);

// The code of the function symbol whose first character is c and whose
// next character is n, as the parser reads it with `value_to_left` telling
// whether a value stands to the left.  `two` tells whether n is part of
// the symbol.  -1 when c n is no function symbol ("_" without ".", or a
// character that is not a function symbol).
int symbol_code(char c, char n, bool value_to_left, bool& two);

// The 32 PrimCodes allowed as operands of inner and outer products.
bool is_product_operand(int code);

// ---- code generation --------------------------------------------------
extern const std::array<std::string_view, 4> CTypeNames;  // by TypeCode, 6 characters
extern const std::array<int, 12> MonadicScalarFns;
extern const std::array<int, 9> DyadicArithFns;
extern const std::array<int, 6> RelationalFns;
extern const std::array<int, 2> ReduceFns;
extern const std::array<int, 2> ScanFns;
extern const std::array<int, 12> DyadicMixedFns;
extern const std::array<int, 21> DyadicScalarFns;

inline constexpr std::string_view QDCT = "1e-13";
inline constexpr double QDCTValue = 1e-13;
inline constexpr std::string_view SizeofText = "sizeof(";
inline constexpr char LeftBrace = '{';

}  // namespace kav
