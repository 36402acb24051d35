// Emits SFSHAPECK's conformability checks and result shape; reads the expression-list state and tables.
//
// Conformability of the arguments of a dyadic scalar function, and the
// shape of its result, before the element loop is written.
//
// SFSHAPECK decides for the node in hand (ExprNodes) whether its two
// arguments conform.  Ranks or lengths known at compile time that cannot
// conform stop the run ("RANK ERROR", "LENGTH ERROR"); lengths open at
// compile time get run-time tests, each followed by its LEMSG line.  It
// loads the loop's element count into r0, writes the result's dimensions
// and heap block for a descriptor target, records rank and lengths of a
// value left in a scratch buffer (its count checked against the buffer's
// capacity), and moves the result of two singletons aimed at an array into
// a typed scalar temporary.  Two vectors of which one has one element only
// at run time conform: the count test leaves the longer count in r0, and
// the element loop extends the short side.
//
// CKEMPTY is the check of a scalar function whose result the analysis
// found empty: the operand beside the empty one holds at most one element.
//
// GENR0, GEN0C, TGEN and TGENC are SFSHAPECK's one-line emitters: the
// count of one operand into r0, the test of r0 against the other
// operand's count, one axis length of the result, and the test of one
// axis of two operands.  GEN0C is also the compress generator's, which
// edits the row it writes.
//
// Reads the expression-list state (codegen/naming.h, codegen/exprstate.h),
// the stream lists and FuseScalars, the node, variable, constant and shape
// tables.  Leaves lines in CodeLines, LeftIsTarget and RightIsTarget,
// TargetTypes, ttyp, DimsTargetVar, StoreTargets, the buffer state of a
// scratch-buffer target and, for two singletons, a new TARG; its answer
// says whether both arguments are singletons.
#pragma once

#include <string>
#include <vector>

#include "codegen/generators.h"
#include "codegen/naming.h"

namespace kav {

// The check of the node in hand.  Its GenReturn: 20 + t when the target
// is the scratch buffer of TypeCode t, else 24 (also with no target yet,
// when nothing is done).
GenResult SFSHAPECK(const GenRequest& request, NamingState& n);

// The count that the operation reading the node in hand required of it
// (take and drop require one count per axis of the array they take), when
// the node's shape row knows it and its operands' counts are open: the
// test that the operands give that count at run time, with its LEMSG
// line, and the count is answered; -1, and nothing emitted, otherwise.
double CKREQUIRED(NamingState& n);
// After SFSHAPECK: a scratch-buffer target whose count is open records
// the count that CKREQUIRED answered, which the test has made sure of.
void KEEPREQUIRED(NamingState& n, double count);

// A dyadic scalar function whose result the analysis found empty, its
// operands described: beside the empty operand the other may hold at most
// one element.  A count known to be more stops the run ("LENGTH ERROR");
// an open count gets the run-time test with its LEMSG line.
void CKEMPTY(NamingState& n);

// "  r0=" the count when known; else the count of variable `number` held
// in its descriptor, or in the cad slot of the scratch buffer of `type`.
void GENR0(int type, int constant_flag, int number, int count);

// How GEN0C finds the other operand's count.
enum CountSource : int {
    CountOfVariable = 0,  // a descriptor (reall) or a fixed-size array (its size)
    CountOfConstant = 1,  // ConstLength, or StrLength for characters
    CountOfBuffer = 2,    // the buffer's cad slot
};
// "  if (r0!=" the count of `info` ")", letting a count of 1 in r0 pass
// while the left operand (LeftOpInfo) has rank 0 or 1.
void GEN0C(NamingState& n, int source, const OperandInfo& info);
// The C text of that count, as GEN0C writes it, without its blank.
std::string operand_count_text(const NamingState& n, int source, const OperandInfo& info);

// Axis `axis` of the result (TARG in `var`, a scratch buffer when
// in_buffer is nonzero) takes `value` when known is nonzero, else axis
// `axis` of variable `value`.  The triple is taken as floor(x + 1e-13).
void TGEN(int axis, int known, double in_buffer, double var, double value);
// The test of axis `axis` of the operand `var` (a scratch buffer when
// in_buffer is nonzero) against `value` when known is nonzero, else
// against axis `axis` of variable `value`.  The caller adds GENLE.
void TGENC(int axis, int known, double in_buffer, double var, double value);

}  // namespace kav
