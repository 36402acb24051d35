// Answers the scalar codes' range and questions about the node in hand; reads the naming state and Expr.
//
// What the scalar-function files share: the range of the scalar codes
// and a few questions about the node in hand (the naming state, Expr).
#pragma once

#include "codegen/exprstate.h"
#include "codegen/naming.h"
#include "tables/store.h"
#include "tables/primitives.h"

namespace kav {

inline constexpr int FirstScalarCode = code(Prim::Identity);  // 44
inline constexpr int LastScalarCode = code(Prim::Circle);     // 65

inline bool is_scalar_code(int c) { return c >= FirstScalarCode && c <= LastScalarCode; }
inline bool monadic() { return Expr.Unsaved.KeepTemps != 0; }
inline bool target_real(const NamingState& n) { return n.TargetTypes == TypeReal; }
inline bool target_boolean(const NamingState& n) { return n.TargetTypes == TypeBool; }

// A packed boolean operand that is read word by word: one whose count is
// not 1 (an open count included).
inline bool word_operand(int type, const OperandInfo& info) { return type == TypeBool && info.Count != 1; }
inline bool left_word(const NamingState& n) { return !monadic() && word_operand(n.LeftOpTypes, n.LeftOpInfo); }
inline bool right_word(const NamingState& n) { return word_operand(n.RightOpTypes, n.RightOpInfo); }

}  // namespace kav
