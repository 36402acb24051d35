// The re-analysis of affected functions at the end of pass 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/constants/cpropagate.h"
#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/tanalysis.h"
#include "analysis_fixture.h"
#include "consflow_fixture.h"
#include "driver/compile.h"

using namespace kav;
using namespace kavtest;

namespace {

// The list may hold duplicates and -1, which counts as function 0, the main one. So {-1, 3, 0, 3}
// becomes {0, 3}: -1 and 0 merge, and 3 appears once.
TEST(CpReanalysisOrder, OnceEachAscendingMainForNone)
{
    struct Case {
        std::vector<int> fns, want;
    };
    const Case cases[] = {
        {{-1, 3, 0, 3}, {0, 3}},
        {{5, 2}, {2, 5}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp_reanalysis_order(c.fns), c.want);
}

// The lines of out that announce the analysis of a function.
std::vector<std::string> banners(const std::string& out)
{
    // Walks the text by newlines; a last line without one ends at the end of the text.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(start, end - start);
        // Cuts the line just after the % that precedes a bracket, so the bracketed rest is not
        // compared. Without "%[" the npos + 1 wraps to 0 and the line comes out empty, which fails
        // the comparison instead of passing unnoticed.
        if (line.find("TYPE-SHAPE ANALYSIS OF") != std::string::npos)
            lines.push_back(line.substr(0, line.find("%[") + 1));
        start = end + 1;
    }
    return lines;
}

TEST(CpReanalyse, AnalysesTheListedFunctionsAgainInOrder)
{
    fresh_tables();
    for (const auto& [name, lines] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"MAIN", {"MAIN", "F", "G"}}, {"F", {"F", "X<-1"}}, {"G", {"G", "Y<-2"}}})
        add_workspace_function(name, lines);
    const auto [status, out] = run_captured([] { compile_steps("MAIN", {1}, CompileStep::AnalyseFunctions); });
    ASSERT_EQ(status, -1) << out;
    const int g = function_named("G");
    // Function 0 is MAIN, so G must have a number above it for the order expected below to hold.
    ASSERT_GT(g, 0);

    // An analysis records where its result variables begin: the functions
    // analysed again overwrite the mark, F (not listed) keeps it.
    const int f = function_named("F");
    for (int k : {0, f, g})
        FnAnalysisValueA[k] = -7;
    // G is listed twice and MAIN only through -1, yet one banner each is expected, MAIN first
    // because 0 is below G's number.
    ReanalyseFnList = {g, -1, g};
    const auto [status2, out2] = run_captured([] { cp_reanalyse(); });
    ASSERT_EQ(status2, -1) << out2;
    const std::vector<std::string> want{"      % % %     TYPE-SHAPE ANALYSIS OF MAIN        % % %",
                                        "      % % %     TYPE-SHAPE ANALYSIS OF G           % % %"};
    EXPECT_EQ(banners(out2), want) << out2;
    EXPECT_NE(FnAnalysisValueA[0], -7);
    EXPECT_NE(FnAnalysisValueA[g], -7);
    EXPECT_EQ(FnAnalysisValueA[f], -7);
}

}  // namespace

namespace {

TEST(CpPass1, NothingKnownFromShapesChangesNothing)
{
    fresh_tables();
    for (const auto& [name, lines] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"MAIN", {"MAIN", "F", "Z<-X+1"}}, {"F", {"F", "X<-1"}}})
        add_workspace_function(name, lines);
    const auto [status, out] = run_captured([] { compile_steps("MAIN", {1}, CompileStep::AnalyseFunctions); });
    ASSERT_EQ(status, -1) << out;
    // Taken after the analysis, so that a node added by the pass itself would show as a
    // difference.
    const int nodes = NodeCount;
    const auto [status1, out1] = run_captured([] { CPROPAGATE(1); });
    EXPECT_EQ(status1, -1);
    // No function is analysed again, so nothing is printed.
    EXPECT_EQ(out1, "");
    EXPECT_EQ(PropagationPass, 1);
    EXPECT_EQ(NodeCount, nodes);
    // The pass number is global and is still 1 after the call, so it is put back for tests that
    // run later in the same process. The checks since the call are EXPECTs, which do not return
    // early, so this line is reached even when one fails.
    PropagationPass = 0;
}

}  // namespace
