// Propagation into a called function: the entry of the type-shape
// analysis into one function, for the argument types and shapes in the
// call lists (CallRightType ... CallLeftShape, callprep.h).
//
// TPROPAGATE(flag) works on the function PropagationFnIndex: it loads the
// function's tables (RETRIEVE mode 1) and prepares its parameters, locals
// and result (DEFNPREP).  The statement walk that follows comes with the
// analysis driver; until then a callee's parameters take their new types
// and shapes and nothing walks its statements.
//
// A propagation started in the middle of another one (from a shape change
// or a re-walk) runs inside propagate_nested, which keeps the caller's
// propagation state (the function, its loaded tables, the saved result
// type and shape) and gives it back afterwards, also when the run stops.
#pragma once

namespace kav {

// flag: 0 for a first propagation, 1 for a renewed one.
void TPROPAGATE(int flag);

// TPROPAGATE(1) on function f, the caller's propagation state kept.
void propagate_nested(int f);

}  // namespace kav
