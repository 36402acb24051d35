// The one store routine of code generation: moves a value into a
// variable, a scratch buffer, a typed temporary or the quad output.
#pragma once

#include <vector>

namespace kav {

// Stores the value of ref (constant row or -1, variable, type; a longer
// expression-list result carries further fields) into targets[0].
void GENSTORE(const std::vector<int>& targets, const std::vector<double>& ref);

}  // namespace kav
