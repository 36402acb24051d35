// How a run's end becomes the process exit status: a stop gives its own
// status, a failed allocation anywhere gives the allocator's report and 1.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "driver/startup.h"
#include "tables/diagnostics.h"

namespace {

struct Ended {
    int status;
    std::string out;
};

Ended run(const std::function<int()>& body)
{
    testing::internal::CaptureStdout();
    int status = kav::run_to_status(body);
    return {status, testing::internal::GetCapturedStdout()};
}

[[noreturn]] void fail_allocation() { throw std::bad_alloc(); }
[[noreturn]] void fail_array_length() { throw std::bad_array_new_length(); }

TEST(RunStatus, FailedAllocationReportsAndGivesStatusOne)
{
    for (void (*fail)() : {fail_allocation, fail_array_length}) {
        Ended e = run([fail] {
            std::printf("[ 0] parse func [F] successfully.\n");
            std::vector<int> held(1000, 7);  // freed as the failure unwinds
            fail();
            return 0;
        });
        EXPECT_EQ(e.status, 1);
        EXPECT_EQ(e.out, "[ 0] parse func [F] successfully.\n* insufficient memery to allocate. *\n");
    }
}

TEST(RunStatus, StopsAndNormalEndsKeepTheirStatus)
{
    Ended stopped = run([] {
        kav::stop_run(kav::ExitWorkspace);
        return 0;
    });
    EXPECT_EQ(stopped.status, 2);
    EXPECT_EQ(stopped.out, "");
    Ended rejected = run([] { return static_cast<int>(kav::ExitCompile); });
    EXPECT_EQ(rejected.status, 99);
    EXPECT_EQ(rejected.out, "");
}

}  // namespace
