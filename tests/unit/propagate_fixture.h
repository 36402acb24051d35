// Shared helpers of the propagation and statement-walk tests: a workspace
// run through the compile sequence up to and including the propagation
// into the main function, what that propagation printed, and the row
// table it filed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analysis/typeshape/propagate.h"
#include "analysis_fixture.h"
#include "driver/compile.h"
#include "rewalk_fixture.h"
#include "tables/store.h"

namespace kavtest {

// The compile sequence up to the propagation into the main function, then
// that propagation, as the compiler's main sequence starts it
// (NodeHighMark and PropagationCount 0, function 0).  The exit status of a stop (-1 when the
// sequence returned) and what the propagation printed: the output after the
// line that precedes it.
inline std::pair<int, std::string> propagate_workspace(const Workspace& fns, const std::string& lparm = "MAIN I",
                                                       const std::vector<int>& rparm = {1, 0})
{
    kav::reset_workspace();
    for (const auto& [name, lines] : fns)
        add_workspace_function(name, lines);
    reset_requirement_values();
    auto [status, out] = run_captured([&] {
        if (kav::compile_steps(lparm, rparm, kav::CompileStep::ReportNcvtail1) != kav::CompileEnd::Done)
            return;
        kav::NodeHighMark = 0;
        kav::PropagationCount = 0;
        kav::TPROPAGATE(0, 0);
    });
    const std::string before = "the length of #NCVTAIL1 is ";
    const size_t at = out.find(before);
    if (at == std::string::npos)
        return {status, "(stopped before the propagation)\n" + out};
    return {status, out.substr(out.find('\n', at) + 1)};
}

// The banner of propagation number n into the function of this name.
inline std::string banner(const std::string& name, int n)
{
    std::string padded = name;
    padded.resize(8, ' ');
    return "      % % %     TYPE-SHAPE ANALYSIS OF " + padded + "    % % %[" + std::to_string(n) + "]\n";
}

// The row table the last propagation of fn filed: per tree row the nodes
// its walk recorded.
inline std::vector<std::vector<int>> filed_rows(int fn)
{
    const int start = kav::FnTpropTableStart[fn];
    const int n = kav::FnTreeCount[fn];
    std::vector<std::vector<int>> rows(n);
    for (int r = 0; r < n; ++r) {
        const int first = kav::real_to_int(kav::NCVTAIL[start + r]);
        const int count = kav::real_to_int(kav::NCVTAIL[start + n + r]);
        if (count == 0) {
            EXPECT_EQ(first, -1) << "row " << r;
        }
        for (int i = 0; i < count; ++i)
            rows[r].push_back(kav::real_to_int(kav::NCVTAIL[first + i]));
    }
    return rows;
}

// The stop line of a stop without a message of its own.
inline const std::string StopLineText = "one KAV line is missing. (stop at mox271, line 38).\n";

}  // namespace kavtest
