// Per-function type-shape analysis and its live-variable analysis.
//
// TANALYSIS(fn) brings the types and shapes of function fn to a
// fixed point after its propagation: pass after pass over its intervals,
// it joins what reaches every use with other than exactly one definition
// (or with use sites in its second list), records a changed join in the
// variable and re-walks the line above the use (TREEWALK mode 1).  A
// function still changing in its last allowed pass stops the run with the
// instability report.  Before the passes LANALYSIS computes the live
// lists; after the fixed point every line goes through POSTWALK and the
// result variables are made (postwalk.h).
//
// Reads the function's stored tables (RETRIEVE mode 2); writes VarType and
// VarShape of joined variables, the re-walked nodes, FnListCount,
// FnAnalysisValueA/B, FixedLengthNodes and the live lists (filed with the
// function store, reloaded by RETRIEVE mode 3).
#pragma once

#include <array>
#include <vector>

#include "analysis/flow/function_store.h"
#include "analysis/typeshape/treewalk.h"

namespace kav {

// The number of passes a function may take to come to rest.
inline int AnalysisPassLimit = 8;

// Nothing for a function whose FnToAnalyse bit is clear.
void TANALYSIS(int fn);

// The passes of TANALYSIS over function fn, whose tables RETRIEVE mode 2
// has loaded: the number of passes made.  Stops with the instability
// report when the last allowed pass still changed a statement.
int tanalysis_passes(int fn);

// The statement walk the passes re-walk lines with; a test may put a
// stand-in in its place.
inline void (*AnalysisRewalk)(int mode, const std::array<int, 3>& R, int fn) = TREEWALK;

// The members of block k of an interval partition: the entries of `nodes`
// after the drop of cuts[k] + 1 entries (from the back when that is
// negative), up to the first -1.
std::vector<int> block_members(const std::vector<int>& cuts, const std::vector<int>& nodes, int k);

// ---- live-variable analysis ----------------------------------------------

// The live lists of function fn from its tables t as RETRIEVE mode 2
// loads them: per statement of FlowTableI, the nodes of its variables
// that are not live after it (LiveSetsA, statement after statement), and
// per statement the length of its list (LiveSetsB; 0 for statements 0
// and 1).  Reads FnResultNode and FnScanDepth of fn for the exit set.
LiveSetBlock live_lists(const FunctionTables& t, int fn);

// The live lists of function fn from its loaded tables, filed with the
// function store and left in the loaded tables.
void LANALYSIS(int fn);

}  // namespace kav
