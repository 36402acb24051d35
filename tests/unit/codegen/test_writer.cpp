// The C file writer and the line trace.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codegen/writer.h"
#include "tables/diagnostics.h"

namespace fs = std::filesystem;

namespace {

// Runs each test in a fresh directory of its own.
class WriterTest : public testing::Test {
protected:
    // The writer is given bare names and writes into the current directory, so the test moves into
    // its own. Process number and test name keep parallel runs apart.
    void SetUp() override
    {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("kavc-writer-" + std::to_string(getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same number may have left.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override
    {
        // Leaves the directory before removing it, and restores its permissions first, since a
        // test may have ended while it was read-only.
        fs::current_path(old_);
        fs::permissions(dir_, fs::perms::owner_all);
        fs::remove_all(dir_);
    }
    // Builds the character matrix the writer takes: rows padded with blanks, or cut, to the width
    // and joined without line ends.
    static std::string matrix(const std::vector<std::string>& rows, int width = 72)
    {
        std::string m;
        for (std::string r : rows) {
            r.resize(width, ' ');
            m += r;
        }
        return m;
    }
    // A file that cannot be opened reads as an empty string.
    static std::string slurp(const char* path)
    {
        std::ifstream in(path);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Counts directories as well as files, so D.c counts as one.
    static size_t entries() { return std::distance(fs::directory_iterator("."), fs::directory_iterator{}); }
    fs::path old_, dir_;
};

// Six rows go in and four lines come out, yet the message reports six: it counts rows given, not
// lines written. The full row has no blank to cut at column 72.
TEST_F(WriterTest, CutsTrailingBlanksDropsBlankRowsAndCountsThem)
{
    std::string full(72, 'x');
    std::string m = matrix({"int main()   ", "", "  {", full, "        ", "}"});
    testing::internal::CaptureStdout();
    EXPECT_EQ(kav::writecode("MAIN", m.data(), 6, 72), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "successfully write MAIN.c with 6 lines\n");
    EXPECT_EQ(slurp("MAIN.c"), "int main()\n  {\n" + full + "\n}\n");
    EXPECT_EQ(entries(), 1u);  // no temporary file is left beside it
}

TEST_F(WriterTest, NoRowsGiveAnEmptyFileAndOverwriteAnOldOne)
{
    { std::ofstream("F.c") << "old contents\n"; }
    testing::internal::CaptureStdout();
    EXPECT_EQ(kav::writecode("F", "", 0, 72), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "successfully write F.c with 0 lines\n");
    EXPECT_EQ(slurp("F.c"), "");
}

TEST_F(WriterTest, FileGetsTheUsualCreationMode)
{
    std::string m = matrix({"x"});
    testing::internal::CaptureStdout();
    // With mask 022 the usual 0666 becomes 0644. The mask belongs to the whole process, so the old
    // one is put back.
    mode_t old = umask(022);
    ASSERT_EQ(kav::writecode("M", m.data(), 1, 72), 0);
    umask(old);
    testing::internal::GetCapturedStdout();
    struct stat st;
    ASSERT_EQ(stat("M.c", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(WriterTest, UnwritableTargetFailsWithoutTouchingAnything)
{
    fs::create_directory("D.c");  // a directory where the file should go
    std::string m = matrix({"x"});
    testing::internal::CaptureStdout();
    EXPECT_EQ(kav::writecode("D", m.data(), 1, 72), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(fs::is_directory("D.c"));
    // The one entry is D.c itself, so a failed write leaves no temporary file either.
    EXPECT_EQ(entries(), 1u);
}

TEST_F(WriterTest, WritefileStopsWith90)
{
    fs::create_directory("D.c");
    std::string m = matrix({"x"});
    testing::internal::CaptureStdout();
    // Stays -1 if nothing is thrown, which tells a normal return from a stop.
    int status = -1;
    try {
        kav::WRITEFILE("D", m.data(), 1, 72);
    } catch (const kav::RunStop& s) {
        status = s.status;
    }
    EXPECT_EQ(status, 90);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "write file error at writefile, line 3\n");
}

TEST_F(WriterTest, ReadOnlyDirectoryKeepsTheOldFile)
{
    // Root bypasses the permission bits, so the write would succeed.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only directories";
    { std::ofstream("K.c") << "kept\n"; }
    // K.c itself stays writable, so rewriting it in place would succeed; the expected stop relies
    // on the writer needing to create an entry in the directory.
    fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec);
    std::string m = matrix({"new"});
    testing::internal::CaptureStdout();
    int status = -1;
    try {
        kav::WRITEFILE("K", m.data(), 1, 72);
    } catch (const kav::RunStop& s) {
        status = s.status;
    }
    std::string out = testing::internal::GetCapturedStdout();
    fs::permissions(".", fs::perms::owner_all);
    EXPECT_EQ(status, 90);
    EXPECT_EQ(out, "write file error at writefile, line 3\n");
    EXPECT_EQ(slurp("K.c"), "kept\n");
}

TEST(Dispchar, PrintsLabelAndCountCharacters)
{
    testing::internal::CaptureStdout();
    const char* text = "/******************   LINE 3   ******************/ junk";
    // The frame is 1+18+3+6+3+18+1 = 50 characters, so the count cuts the text just before "
    // junk".
    kav::dispchar("LINE", text, 50);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "LINE: /******************   LINE 3   ******************/\n");
}

}  // namespace
