// The compile-time evaluator of constant expressions.
//
// Constant flow and the constant propagation passes hand it an
// application whose operands are known constants: COMPUTE1 for a monadic
// one, COMPUTE2 for a dyadic one, each with the application's code (a
// PrimCode or a DerivedCode) and the operands' constants.  A constant is
// named by a numeric flag (1: a NumConstTable row, 0: a StrConstTable row)
// and its row.  The answer names the new or predefined constant that
// replaces the application, or row -1 (NoFoldRow) when the application is
// left to the generated program.  Errors of the program itself (domain,
// length, rank and index errors on constants) stop the run with their
// reports.  A case the evaluator does not implement is no error: it
// prints its notice, where it has one, as a plain line and answers row -1,
// and the generated program computes the value.
//
// Reads the constant tables, the shape table and, for the length error
// stop, LineRoot and the stored tree blocks.  Writes new NumConstTable,
// StrConstTable and ShapeTable rows and their pool slots, nothing else.
// fold_context.h holds the working records and the shared pieces that the
// handlers of the separate primitives use.
#pragma once

#include <array>

namespace kav {

// [numeric flag, row] of a constant; row NoFoldRow: not folded.
using FoldAnswer = std::array<int, 2>;
inline constexpr int NoFoldRow = -1;

// No fold makes a constant of more elements than this, so that a fold
// never sizes a work area or writes a constant table beyond it; larger
// applications are computed at run time.
inline constexpr int MaxFoldElements = 65536;

// The application being folded; every caller sets it before each call.
inline int FoldNode = -1;

// The function and tree row (its KAV line) whose statement holds FoldNode,
// for the length error stop.  Constant flow, which walks them, sets them
// for the row it walks and keeps the outer value around it
// (ActivationSave keep(FoldAt); FoldAt = {fn, row};), so a nested
// activation leaves its caller's as it was.  Left at fn -1, as in the
// propagation passes, the stop finds them by climbing LineRoot from
// FoldNode to its statement root and looking that root up in the stored
// tree blocks.
struct FoldLocation {
    int fn = -1;
    int line = -1;
};
inline FoldLocation FoldAt;

// args: [flag, row] of the operand.
FoldAnswer COMPUTE1(int fn, const std::array<int, 2>& args);

// args: [left flag, right flag, left row, right row].
FoldAnswer COMPUTE2(int fn, const std::array<int, 4>& args);

// [valid, kind, function] of a code.  DERIVEDFN: valid for the reductions
// and scans (kinds 1..4) of a scalar function.  DERIVEDDFN: valid for an
// outer product of a scalar function and an inner product of two.
std::array<int, 3> DERIVEDFN(int code);
std::array<int, 3> DERIVEDDFN(int code);

// Prints the spelling of the derived function [kind, function] followed
// by " in const is not implememted"; the length of that text.
int DGET(const std::array<int, 2>& parts);

// An integer-typed constant row with a value that is not integral, or not
// an int, becomes real.
void TYPECVCK(int row);

}  // namespace kav
