// The workspace reader on input that is not plain workspace text: read
// errors part way through a file, and NUL bytes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/workspace.h"

namespace {

// A stream that yields `text` and then fails with a read error.
struct FailingSource {
    std::string text;
    size_t at = 0;
};

ssize_t read_then_fail(void* cookie, char* buf, size_t size)
{
    auto* src = static_cast<FailingSource*>(cookie);
    if (src->at == src->text.size()) {
        errno = EIO;
        return -1;
    }
    size_t n = std::min(size, src->text.size() - src->at);
    std::memcpy(buf, src->text.data() + src->at, n);
    src->at += n;
    return static_cast<ssize_t>(n);
}

// Reads `text` as a workspace; with `fails` a read error follows it.
// Returns the reader's standard output.
std::string read_stream(const std::string& text, bool fails)
{
    kav::reset_workspace();
    kav::reader.fn = "ws.vuk";
    FailingSource src{text};
    std::FILE* f = fails ? fopencookie(&src, "r", cookie_io_functions_t{read_then_fail, nullptr, nullptr, nullptr})
                         : fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    EXPECT_NE(f, nullptr);
    testing::internal::CaptureStdout();
    kav::read_workspace(f);
    std::string out = testing::internal::GetCapturedStdout();
    std::fclose(f);
    return out;
}

struct ErrorCase {
    const char* what;
    std::string text;
    int err;
    std::string est;  // the line reported
    int eno;
};

void expect_error(const ErrorCase& c)
{
    EXPECT_EQ(kav::reader.err, c.err);
    if (c.err != kav::FileNotFound) {
        EXPECT_EQ(kav::reader.est, c.est);
        EXPECT_EQ(kav::reader.eno, c.eno);
    }
    // Nothing of a file read in part stays for the run.
    EXPECT_EQ(kav::ftot, -1);
    EXPECT_TRUE(kav::ftable.empty());
    EXPECT_FALSE(kav::varlef.held());
    EXPECT_FALSE(kav::varrig.held());
}

// Reads each case's text, followed by a read error when `fails`, and
// checks the error it ends with.
template <size_t N>
void expect_errors(const ErrorCase (&cases)[N], bool fails)
{
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        read_stream(c.text, fails);
        expect_error(c);
    }
}

// A read error on the first line is a file that cannot be read at all; on
// a later line it is the error of the line being read, as far as it came.
const ErrorCase ReadErrors[] = {
    {"before the first byte", "", kav::FileNotFound, "", 0},
    {"inside the first line", "&LPARM C 1", kav::FileNotFound, "", 0},
    {"inside a block", "@.F\nA<-1\nB<-", kav::FnsFormat, "B<-", 3},
    {"at the start of a block's line", "@.F\nA<-1\n", kav::FnsFormat, "", 3},
    {"inside a record", "&LPARM C 1 1\n'F'\n&\n&RPARM I 1 3\n1 2 \\\n3", kav::VarFormat, "3", 6},
    {"inside a record header", "@.F\n@.\n&RPARM I 1", kav::VarFormat, "&RPARM I 1", 3},
    {"inside a function header", "&LPARM C 1 1\n'F'\n&\n  @.F X", kav::FnsFormat, "  @.F X", 4},
    {"inside other top-level text", "@.F\n@.\nsome text", kav::FnsFormat, "some text", 3},
};

TEST(WorkspaceInput, ReadErrorsEndTheReading)
{
    expect_errors(ReadErrors, true);
}

TEST(WorkspaceInput, ReadErrorAfterAFunctionKeepsItsLineButNotTheFunction)
{
    EXPECT_EQ(read_stream("@.F\nZ<-1\n@.\n&RPARM I", true), "[ 0] parse func [F] successfully.\n");
    expect_error({"", "", kav::VarFormat, "&RPARM I", 4});
}

using namespace std::string_literals;

// A NUL byte anywhere outside a comment refuses the line as the error of
// its block or record, with the whole line as read.
const ErrorCase NulBytes[] = {
    {"in a function name", "@.F\0G\n@.\n"s, kav::FnsFormat, "@.F\0G"s, 1},
    {"after a header", "@.F \0\n@.\n"s, kav::FnsFormat, "@.F \0"s, 1},
    {"in a statement's string", "@.F\nA<-'x\0'\n@.\n"s, kav::FnsFormat, "A<-'x\0'"s, 2},
    {"in an unclosed string that holds a //", "@.F\nA<-'x//\0\n@.\n"s, kav::FnsFormat, "A<-'x//\0"s, 2},
    {"in a closing line", "@.F\n@.\0\n"s, kav::FnsFormat, "@.\0"s, 2},
    {"in a record name", "&RP\0ARM I 1 1\n0\n&\n"s, kav::VarFormat, "&RP\0ARM I 1 1"s, 1},
    {"in a numeric value", "&RPARM I 1 2\n1 \0002\n&\n"s, kav::VarFormat, "1 \0002"s, 2},
    {"in character data", "&LPARM C 1 2\n'F\0'\n&\n"s, kav::VarFormat, "'F\0'"s, 2},
    {"in a record's closing line", "&RPARM I 1 1\n0\n&\0\n"s, kav::VarFormat, "&\0"s, 3},
};

TEST(WorkspaceInput, NulBytesAreRefused)
{
    expect_errors(NulBytes, false);
}

TEST(WorkspaceInput, NulBytesInCommentsAndSkippedTextAreLeftAlone)
{
    std::string out = read_stream("top text \0 skipped\n@.F\nA<-1 // note \0\n// \0\n@.\n"
                                  "&RPARM I 1 2 // \0\n1 2 // \0\n& // \0\n"s,
                                  false);
    EXPECT_EQ(out, "[ 0] parse func [F] successfully.\n");
    ASSERT_EQ(kav::reader.err, kav::ReadOk);
    EXPECT_EQ(kav::ftable[0].lines, (std::vector<std::string>{"F", "A<-1 ", ""}));
    EXPECT_EQ(kav::varrig.ints, (std::vector<int>{1, 2}));
}

}  // namespace
