// A table of calls, each on fresh store state, and the exact lines each
// must leave.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "genstore_fixture.h"

namespace kavtest {

struct LinesRow {
    const char* name;
    std::function<void()> call;
    std::vector<std::string> lines;
};

inline void expect_lines(const std::vector<LinesRow>& rows)
{
    for (const LinesRow& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_store_state();
        row.call();
        EXPECT_EQ(code_lines(), row.lines);
    }
}

}  // namespace kavtest
