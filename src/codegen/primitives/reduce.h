// Reductions of scalars, vectors and one-row matrices: f/V and f/.V.
//
// PFREDUCT writes the code of one reduction node.  A one-element argument
// is its own result.  Or and and of a packed boolean vector walk its words
// and stop at the first word that decides; plus of one counts its bits
// (breduct0); times, max and min of booleans are and, or and and.  Any
// other reduction runs an accumulator from the last element to the first,
// so that minus, divide and power reduce right to left; the accumulator is
// the double "d" when the argument or the target is real, else the int
// "t".  An empty argument gives the function's identity, or, for max and
// min into an int accumulator, a run-time stop that asks for a real
// variable.  A 1-by-n matrix reduced along its last axis is the vector of
// its elements; every other argument of rank two or more is not compiled
// yet and stops the run.  Comparison steps use the one comparison rule of
// compare_text.h.
//
// GENCKTL opens the block that handles a partial last word of a packed
// boolean of r0 elements.  QMAXMIN sets the identity of max and min;
// RQMAXMIN writes the empty-argument line(s).
//
// Reads the expression-list record and the naming texts; rewrites
// ExprOpCodes for booleans, may convert the argument (BOOL2INT); leaves
// lines in CodeLines, the operator context below and OpTexts.
#pragma once

#include <string>
#include <vector>

namespace kav {

// What a reduction leaves for the generators that follow it (the axis
// reductions read it after the set-up).
struct ReductionContext {
    int ReduceFnCode = -1;          // the function code as the node gave it
    std::vector<int> OperandFnCodes;  // the code after the boolean rewrite
    std::string IdentityText = "0";   // "0", "1", "minn" or "maxn"
};
inline ReductionContext ReduceState;

// The reduction of the node in hand (Naming.ExprNodes) into its target.
void PFREDUCT();
// "if the count in r0 leaves a partial last word, tl = its elements".
void GENCKTL();
// max: "minn", min: "maxn"; any other code leaves IdentityText.
void QMAXMIN(const std::vector<int>& codes);
// The statement(s) of an empty argument into OpTexts.ReduceAccText.
void RQMAXMIN(const std::vector<int>& codes);

}  // namespace kav
