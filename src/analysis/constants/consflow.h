// Constant flow: the single pass over a function's statements that the
// data-flow phase runs before its intervals.  Each line's tree is walked
// once in evaluation order (an application's right operand, then its left
// operand, then the application), climbing from node to node with a stack
// of frames of its own for the left operands and indexes that are
// applications.  On the way the walk
//   - folds the primitive applications whose operands are constants
//     (COMPUTE1, COMPUTE2, and a few folds it knows without them) and gives
//     an assignment node the value, type and shape of its right side;
//   - keeps each variable's single-assignment state (VSINASM) and, at its
//     first assignment, the assignment node, the read mark and the value
//     (VarCopyA, VarCopyB, VarValue);
//   - records every use and assignment in the statement lists and the
//     definition sets, and starts the data-flow phase of a called function
//     not yet analysed;
//   - drives the stream builder (streams.h);
//   - lists the right operands that must be held while a left operand is
//     evaluated.
// At the end the held-operand list and the streams are filed with the
// function (FnConsFlowStart, FnStreamNodeStart), for type-shape analysis
// and code generation, and FnConsFlowFlag tells whether the function
// assigns only its own header variables.
#pragma once

#include <vector>

#include "analysis/constants/streams.h"

namespace kav {

// The markers among the nodes of the held-operand list.
enum HeldMarker : int {
    HeldDepthUp = -1,    // a left operand or an index is walked
    HeldDepthDown = -2,  // and is done, something having been held inside
    HeldLineEnd = -3,    // closes the list of one line
};

// What one activation keeps for itself around a nested one (a callee's
// constant flow runs inside a call met by the walk).
struct ConsFlowState {
    std::vector<int> HeaderVars;       // the function's own header variables
    bool OwnAssignOnly = true;         // every plain assignment so far assigns one of them
    std::vector<int> HeldOperandList;  // the held lists of the lines, each closed by HeldLineEnd
    int FoldFn = -1;                   // code of the application taken up last
    int FoldResult = -1;               // row of the most recent fold
    int FoldRightNode = -1;            // the node the walk came up from; -1 at each statement start
    StreamBuilder Streams;
};
inline ConsFlowState Cons;

// The pass over the flow nodes X (FlowTableI) of the function being analysed.
void CONSFLOW(const std::vector<int>& X);

}  // namespace kav
