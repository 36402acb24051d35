// Shared helpers of the constant-propagation tests.
#pragma once

#include <vector>

#include "tables/store.h"

namespace kavtest {

// The program variables (not the predefined rows) among vs, in order.
inline std::vector<int> program_vars(const std::vector<int>& vs)
{
    std::vector<int> out;
    for (int v : vs)
        if (v >= kav::FirstProgramVar)
            out.push_back(v);
    return out;
}

}  // namespace kavtest
