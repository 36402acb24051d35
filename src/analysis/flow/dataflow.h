// The data-flow phase of one function, walked over the call graph depth
// first from the main function: constant flow's pass collects the
// function's definitions and uses, link nodes stand at the entry for the
// non-local variables that the caller's definitions and uses concern, then
// the intervals, the reaching definitions and the use-def chains are
// computed and stored with the function.  A call met by constant flow
// starts the callee's phase inside the caller's; the phase keeps the
// caller's working state (Flow) around its own run.
#pragma once

#include <string>
#include <vector>

#include "analysis/constants/defsets.h"
#include "analysis/flow/function_store.h"
#include "analysis/flow/intervals.h"
#include "analysis/flow/reach.h"
#include "base/command.h"

namespace kav {

struct DataflowState {
    int FlowFnIndex = 0;     // the function analysed
    std::string FlowFnName;  // 8 characters, blank-padded
    FunctionTables T;        // the function's reloaded statement tables
    DefinitionSets sets;
    StatementTables tables;
    IntervalTables intervals;
    ReachSets reach;
};
inline DataflowState Flow;

// The phase for function k.  args: the incoming plain definition nodes,
// -1, the incoming indexed definition nodes.  It keeps the caller's Flow
// around its own run.
void DATAFLOW(int k, const std::vector<int>& args);

// The elements of L that are in R or share the 8-character name of an
// element of R, in L's order.
std::vector<int> belong(const std::vector<int>& L, const std::vector<int>& R);

}  // namespace kav
