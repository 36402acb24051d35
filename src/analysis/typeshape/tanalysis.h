// Per-function type-shape analysis and its live-variable analysis.
//
// TANALYSIS brings the types and shapes of function CurrentFnIndex to a
// fixed point after its propagation: pass after pass over its intervals,
// it joins what reaches every use with other than exactly one definition,
// records a changed join in the variable and re-walks the line above the
// use (TREEWALK mode 1); eight passes at most, else the instability report
// stops the run.  Before the passes LANALYSIS computes the live lists;
// after the fixed point every line goes through POSTWALK and the result
// variables are made (postwalk.h).
#pragma once

namespace kav {

// The function the analysis loop is on.
inline int CurrentFnIndex = 0;

void TANALYSIS();

// The live lists of CurrentFnIndex, filed with the function store.
void LANALYSIS();

}  // namespace kav
