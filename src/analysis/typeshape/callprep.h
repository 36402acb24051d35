// The entry of a function before its type propagation walks it: the
// parameters take the types and shapes that arrive with the call (for the
// main function, those of the compile command), local and result
// variables lose the shapes of a previous propagation, and the link nodes
// take the types and shapes of the caller's definitions and uses.
#pragma once

#include <vector>

namespace kav {

// Set by whoever starts a propagation; read (and for a first call of a
// callee written) by DEFNPREP.  The statement walk calls the two operand
// nodes DefnRightNode and DefnLeftNode.
inline int CallRightNode = -1;
inline int CallLeftNode = -1;
inline std::vector<int> CallRightType, CallLeftType, CallRightShape, CallLeftShape;
// The result variable's type and shape before a renewed propagation
// (PrevResultType and PrevResultShape of type propagation).
inline int SavedResultType = -1;
inline int SavedResultShape = -1;

// Prepares function I; X is 0 for a first propagation.
void DEFNPREP(int X, int I);

// The shape a callee may assume for an argument of shape s: lengths only
// the caller knows become open.
int PASS(int s);

}  // namespace kav
