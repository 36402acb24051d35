// Requirement back-push and change propagation: what of it the joins
// already need.  VARERR reports where a type-shape requirement was
// found, naming variables; ShapeCheckVar is the variable whose shapes the
// parameter-rank check of a call is about to join, named by the joins'
// warnings.
#pragma once

#include <vector>

namespace kav {

inline int ShapeCheckVar = 0;

// The five-line report " *** In fn ...", naming the variables `vars`.
void VARERR(const std::vector<int>& vars);

}  // namespace kav
