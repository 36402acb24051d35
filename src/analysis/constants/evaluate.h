// The compile-time evaluator of constant expressions.
//
// Constant flow and the constant propagation passes hand it an
// application whose operands are known constants: COMPUTE1 for a monadic
// one, COMPUTE2 for a dyadic one, each with the application's code (a
// PrimCode or a DerivedCode) and the operands' constants.  A constant is
// named by a numeric flag (1: a NumConstTable row, 0: a StrConstTable row)
// and its row.  The answer names the new or predefined constant that
// replaces the application, or row -1 when the application is left to
// the generated program.  Errors of the program itself and the cases not
// implemented stop the run with their reports.
#pragma once

#include <array>

namespace kav {

// The application being folded; every caller sets it before each call.
inline int FoldNode = -1;

// args: [flag, row] of the operand.  Answers [flag, row].
std::array<int, 2> COMPUTE1(int fn, const std::array<int, 2>& args);

// args: [left flag, right flag, left row, right row].  Answers [flag, row].
std::array<int, 2> COMPUTE2(int fn, const std::array<int, 4>& args);

}  // namespace kav
