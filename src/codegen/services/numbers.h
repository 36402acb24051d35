// Answers the C text of an integer and the largest count a C int holds; reads nothing.
#pragma once

#include <string>

namespace kav {

// The decimal text of an integer, as the generated C spells it.
inline std::string num(long long n) { return std::to_string(n); }

// The largest element count (or axis length) of a value: a larger one
// does not fit the int that the generated program counts in.
inline constexpr double IntCountLimit = 2147483647.0;

}  // namespace kav
