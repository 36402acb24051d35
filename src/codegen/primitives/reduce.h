// Reductions: f/R along the last axis and f/.R along the first.
//
// PFREDUCT writes the code of one reduction node.  A one-element argument
// is its own result; so is each element of an axis of length 1.  A
// comparison gives a boolean, so there an element other than 0 or 1 is
// the run-time domain error (a boolean argument needs no test).  Or and
// and of a packed boolean vector walk its words and stop at the first
// word that decides; plus of one counts its bits
// (breduct0); times, max and min of booleans are and, or and and.  Any
// other reduction runs an accumulator from the last element to the first,
// so that minus, divide and power reduce right to left; the accumulator is
// the double "d" when the argument or the target is real, else the int
// "t".  An empty argument gives the function's identity, or, for max and
// min into an int accumulator, a run-time stop that asks for a real
// variable.  A 1-by-n matrix reduced along its last axis is the vector of
// its elements.  Comparison steps use the one comparison rule of
// compare_text.h.
//
// CHECKDIM0 reduces an argument of rank two or more along one axis: v3
// the length n of that axis, r0 the number of result elements, the
// result's lengths in cad[2] onward.  Each result element runs its own
// accumulator over the n elements of its row (stride 1) or column (stride
// r0), right to left; or and and of packed booleans are one runtime call
// (aplbit0 to aplbit3), plus of one along the last axis is breductv.  An
// axis that is empty at run time gives every result element the
// identity, for every kind of target.  CHECKDIM0B packs the results of
// comparisons, 32 to a word.  CSTMVC writes the compile-time lengths of a
// constant operand into cad.
//
// GENCKTL opens the block that handles a partial last word of a packed
// boolean of r0 elements.  QMAXMIN sets the identity of max and min;
// RQMAXMIN writes the empty-argument line(s).  Both take the identity text
// of the caller's operation: the reduction's own (its ReductionContext), or the
// inner product's; RQMAXMIN also the accumulator that receives it.
//
// Reads its request and the naming texts; rewrites the record's
// ExprOpCodes for booleans (the context keeps the code it uses), may convert the argument (BOOL2INT); leaves
// lines in CodeLines.  The function's texts (PICKPFC) are kept in the
// reduction's ReductionContext.
#pragma once

#include <string>
#include <vector>

#include "codegen/generators.h"
#include "codegen/services/scalar_texts.h"

namespace kav {

// What a reduction leaves for the routines of its own that follow (the
// axis reductions read it after the set-up).  Each reduction
// has its own, passed to the routines that read it; no other family sees
// it.
struct ReductionContext {
    int Code = -1;                  // the reduction's code, its function rewritten for booleans
    int ReduceFnCode = -1;          // the function code as the node gave it
    std::vector<int> OperandFnCodes;  // the code after the boolean rewrite
    std::string IdentityText = "0";   // "0", "1", "minn" or "maxn"
    // The step's texts: OpText and OpSuffixText join an element and the
    // accumulator, ReduceAccText names the accumulator that an empty
    // argument gives the identity.
    OperatorTexts OpTexts;
    // A comparison of an argument that is not boolean: over one element
    // the result is that element, which must be 0 or 1.
    bool CheckSingleElements = false;
    // Along an axis: what CHECKDIM0 leaves for CHECKDIM0B.
    int FirstAxisFlag = 0;    // 1: f/.R, along the first axis
    std::string AxisLenText;  // C text of the reduced axis's length
    std::string AccVarName;   // the accumulator of one result element: "t" or "d"
    int TargetFixedFlag = 0;  // 1: the target is a fixed-size C array
    int EmptyAxisLabel = -1;  // where the jump of an empty axis goes
    int ReduceEndLabel = -1;  // the label after the identity block
};
// "1" for the functions whose identity is 1 (and, the comparisons that
// hold on equal elements, times, divide, power), else "0".
std::string identity_of(int f);
// The reduction of the node in hand (n.ExprNodes) into its target.
// Answers nothing.
GenResult PFREDUCT(const GenRequest& request, NamingState& n);
// PFREDUCT's work, answering the context it filled (the tests read it).
ReductionContext reduction_of(NamingState& n, const GenRequest& request);
// The reduction along an axis of an argument of rank two or more, after
// PFREDUCT's set-up: the codes and the identity in `rc`; it fills the
// axis fields.
void CHECKDIM0(NamingState& n, ReductionContext& rc);
// Its element loops into a packed boolean target, after CHECKDIM0's
// fields and its empty-axis jump.
void CHECKDIM0B(NamingState& n, ReductionContext& rc);
// The compile-time lengths of constant `constant` into cad: side 0 every
// axis but the last from cad[2] on; side 1 every axis but the first, after
// the LRANK - 1 lengths of a left operand.
void CSTMVC(NamingState& n, int side, int constant);
// "if the count in r0 leaves a partial last word, tl = its elements".
void GENCKTL();
// max: "minn", min: "maxn" into `identity`; any other code leaves it.
void QMAXMIN(const std::vector<int>& codes, std::string& identity);
// The statement(s) of an empty argument into the accumulator `acc`:
// `identity`, or for max and min into an int accumulator (an `acc`
// without "d") the stop.
void RQMAXMIN(NamingState& n, const std::vector<int>& codes, const std::string& identity, const std::string& acc);

}  // namespace kav
