// Constant flow: the single pass over a function's statements that the
// data-flow phase runs before its intervals.  Each line's tree is walked
// in evaluation order (an application's right operand, then its left
// operand, then the application); every variable use and assignment is
// recorded in the statement lists and the definition sets, each variable's
// single-assignment state is kept, and a call of a defined function not
// yet analysed starts that function's data-flow phase first.
#pragma once

#include <vector>

namespace kav {

// What one activation keeps for itself around a nested one.
struct ConsFlowState {
    std::vector<int> HeaderVars;  // the function's own header variables
    bool OwnAssignOnly = true;    // every plain assignment so far assigns one of them
};
inline ConsFlowState Cons;

// The pass over the flow nodes X (FlowTableI) of the function being analysed.
void CONSFLOW(const std::vector<int>& X);

}  // namespace kav
