// Calls of defined functions, the caller's side of the calling protocol.
//
// The call step of an expression list stores each argument towards the
// callee's parameter (GENSTORE with StoringCallArgument set: the count in
// lshp[0] or rshp[0], the lengths after it, a one-element constant moved
// into a typed temporary, a conversion into an array temporary), emits
// the call line with the callee's C name and the argument texts, releases
// the argument temporaries, and stores the result from the result
// globals into the node's target.
//
// The heap top is saved before a call and restored after it only when the
// callee and every function it can reach, directly or not, assign nothing
// but their own header variables (FnConsFlowFlag): a restore after any
// other callee could release a block that a global was given meanwhile.
// Inside a function f that can call itself, a call of a function that can
// reach f keeps those of f's parameters and header locals that are C
// globals (DeclaredVars) in block-scoped copies around the call, since
// every activation of f shares them.
//
// Reads the function, node, variable and shape tables, CallGraph,
// FnConsFlowFlag, DeclaredVars, FirstTempVar and the expression-list
// state.  Leaves the lines, the operand fields of the record and the
// result's target.
#pragma once

#include <vector>

namespace kav {

// What the call graph tells code generation; computed once per
// compilation (refresh_call_reach), from CallGraph and FnConsFlowFlag.
struct CallReach {
    int functions = 0;
    std::vector<std::vector<char>> reaches;  // [a][b]: a calls b, directly or not
    std::vector<char> heap_restored;         // the heap top is saved and restored around a call
};
inline CallReach Calls;

void refresh_call_reach();
// Function a can call function b, directly or through others.
bool can_reach(int a, int b);
// Calls of function f save "  oldr15= r15;" and restore the heap top.
bool heap_top_restored(int f);

}  // namespace kav
