// Lists for code generation and the result variables of applications.
//
// After a function's types and shapes are stable, POSTWALK walks each
// statement once more in evaluation order and records what code
// generation needs beyond types and shapes: the intermediate results that
// get a variable of their own (FixedLengthNodes; among them A[I]<-A whose
// value, A before the stores, a parent takes), the ravels the storage
// generators treat specially (PostUpdateList), and the variables
// reassigned inside an expression after their value was taken as a right
// operand (CopyNeededVars, with the operand nodes in PostNodeList).  It
// withdraws the OpMark of applications whose result, or whose consumer's
// result, is a scalar or a one-element vector.
//
// make_result_variables then gives every fixed-length node (once, however
// often it is listed), and the competing non-scalar applications of
// constant flow's held-operand list, a new local variable "v<number>",
// recorded in OpMark of its operation entry; it writes OpMark 0 for an
// entry that gets none.  OpMark names a variable only when above 0.
//
// Requires: the function's types and shapes at their fixed point, and its
// working tables reloaded by RETRIEVE mode 2 (the held-operand list).
// Leaves: the four lists, OpMark and the new VariableTable rows, which
// are consecutive.
#pragma once

#include <vector>

namespace kav {

// Nodes that get a result variable of their own; one function's analysis
// empties it, fills it through POSTWALK and consumes it.
inline std::vector<int> FixedLengthNodes;

// One statement: L its root node, R the node at which its evaluation
// begins.  Appends to the lists; keeps no state between calls.
void POSTWALK(int L, int R);

// Adds the operand node N of the defined-function call of entry E to
// FixedLengthNodes when its shape is fixed and known.
void QFIXLGTH(int N, int E);

// The result variables of function fn (FixedLengthNodes, then the
// held-operand list Loaded.ConsFlow); answers how many it made.  A
// general-typed node of that list stops the run with "GENERAL TYPE NOT
// TREATED.".
int make_result_variables(int fn);

// 1 when the expression rooted at R holds no competing non-scalar
// application of type t, else 0.
int SEARCh(int t, int R);

// The tests both steps share.  A shape counts as scalar when it is a
// scalar or a one-element vector by content (a rule may have made a fresh
// row equal to shape 0 or 1); a shape number without a row never does.
bool counts_as_scalar(int s);
// Node n is an application with an operation entry ('F').
bool is_application_node(int n);
// Node n applies the primitive "<-" (a defined function numbered 0 does
// not).
bool is_assignment_node(int n);

}  // namespace kav
