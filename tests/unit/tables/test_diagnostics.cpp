// The fatal error reporters.
#include <gtest/gtest.h>

#include <string>

#include "tables/diagnostics.h"

namespace {

// Runs f until it returns or throws RunStop. The captured text is fetched after the catch, so what
// a reporter printed before it threw is included, and fetching ends the capture so that the next
// call can start one.
template <typename F>
std::pair<int, std::string> capture_stop(F f)
{
    testing::internal::CaptureStdout();
    // No reporter here stops with -1, so one that wrongly returned would fail the check for 99.
    int status = -1;
    try {
        f();
    } catch (const kav::RunStop& s) {
        status = s.status;
    }
    return {status, testing::internal::GetCapturedStdout()};
}

const std::string Frame = "/***********************************/\n";

TEST(Reporters, ErrmsgPrintsTheWholeTextTrailingBlanksIncluded)
{
    std::string row = "12 DUPLICATE NAME";
    // The text has 17 characters, so 52 blanks are added, and the expected output holds them all.
    row.resize(69, ' ');
    auto [status, out] = capture_stop([&] { kav::ERRMSG(row); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, Frame + row + "\n" + Frame + "one KAV line is missing. (stop at mox271, line 38).\n");
}

TEST(Reporters, EmptyMessages)
{
    auto [s1, o1] = capture_stop([] { kav::ERRMSG(""); });
    EXPECT_EQ(s1, 99);
    EXPECT_EQ(o1, Frame + "\n" + Frame + "one KAV line is missing. (stop at mox271, line 38).\n");
    // The first newline ends the heading and the second ends the empty message, which leaves one
    // blank line.
    auto [s2, o2] = capture_stop([] { kav::ERROR(""); });
    EXPECT_EQ(s2, 99);
    EXPECT_EQ(o2,
              "Error generating code in one function -- do more things -- \n\n"
              "one KAV line is missing. (stop at mox287, line 40).\n");
}

TEST(Reporters, ErrorHasNoFrame)
{
    auto [status, out] = capture_stop([] { kav::ERROR("VSTOFMT=4"); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out,
              "Error generating code in one function -- do more things -- \nVSTOFMT=4\n"
              "one KAV line is missing. (stop at mox287, line 40).\n");
}

TEST(Reporters, StopLineNamesItsLocation)
{
    auto [s1, o1] = capture_stop([] { kav::StopLine("mox8", 395); });
    EXPECT_EQ(s1, 99);
    EXPECT_EQ(o1, "one KAV line is missing. (stop at mox8, line 395).\n");
    // Without arguments the location is the one that ERRMSG also prints.
    auto [s2, o2] = capture_stop([] { kav::StopLine(); });
    EXPECT_EQ(o2, "one KAV line is missing. (stop at mox271, line 38).\n");
}

}  // namespace
