// Whether a called function still agrees with what its callers pass, and
// typed copies of the constant arguments of a function called from
// several places.
#pragma once

#include <vector>

namespace kav {

// True when function I needs no renewed propagation.  Otherwise the call
// lists (CallRightType ... CallLeftShape) hold what the renewed
// propagation takes for the parameters.
bool CHKCALLS(int I);

// For a function with several call sites: its argument nodes are listed
// in MultiCallArgNodes, and constant arguments of another type than their
// parameter's get a constant of that type.
void CONSTCHECK(int I);

// Gives the constant of node N the type T[0], in a new NumConstTable row.
void CHANGECST(int N, const std::vector<int>& T);

}  // namespace kav
