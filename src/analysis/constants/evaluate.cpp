// The compile-time evaluator: not built yet; no application is folded.
#include "analysis/constants/evaluate.h"

namespace kav {

std::array<int, 2> COMPUTE1(int, const std::array<int, 2>& args) { return {args[0], -1}; }

std::array<int, 2> COMPUTE2(int, const std::array<int, 4>& args) { return {args[1], -1}; }

}  // namespace kav
