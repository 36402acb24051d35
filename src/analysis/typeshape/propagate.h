// Propagation into a function: the entry of the type-shape analysis into
// one function, for the argument types and shapes in the call lists
// (CallRightType ... CallLeftShape, callprep.h).
//
// TPROPAGATE(flag, fn) works on function fn: it prints the
// propagation banner, loads the function's tables (RETRIEVE mode 1),
// prepares its parameters, locals and result (DEFNPREP), walks every
// statement once with the statement walk (TREEWALK mode 0), checks the
// statements that are a bare variable, files the nodes each row's walk
// recorded (the row table at FnTpropTableStart), gives the result node its
// variable's type and shape, and sets FnToAnalyse.  Run again (flag 1) for
// a called function, it carries a changed result type or shape back into
// the call sites (TYPEWALK, SHAPEWALK).
//
// A propagation started in the middle of another one (from a call in the
// statement walk, a shape change or a re-walk) runs inside
// propagate_nested, which keeps the caller's propagation state and gives it
// back afterwards, also when the run stops.
#pragma once

#include <string>

#include "analysis/flow/function_store.h"

namespace kav {

// The working state of one propagation, besides RowNodeList and
// SavedResultType/SavedResultShape: the function's name,
// the tree row being walked, and the function's tables as RETRIEVE(1)
// loaded them (Loaded itself is reloaded by every nested phase).
struct PropagationState {
    std::string PropagationFnName;  // 8 characters, blank-padded
    int TreeRow = -1;
    FunctionTables T;
};
inline PropagationState Propagation;

// fn: the function to propagate into; flag: 0 for a first propagation,
// 1 for a renewed one.
void TPROPAGATE(int flag, int fn);

// TPROPAGATE(flag, f), the caller's propagation state kept (the
// pending uses of a re-walk in progress among it).
void propagate_nested(int f, int flag = 1);

}  // namespace kav
