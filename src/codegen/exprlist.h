// Expression lists: the code of one statement.
#pragma once

#include <vector>

namespace kav {

// The code of the statement whose top node is top[0] and whose first node
// to evaluate is first[0]; the operand reference of its value (constant
// row or -1, variable, type).
std::vector<double> TREELIST(const std::vector<int>& top, const std::vector<int>& first);

}  // namespace kav
