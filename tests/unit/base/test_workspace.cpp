// The workspace reader: what it stores, beyond what the end-to-end cases
// can see on standard output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/workspace.h"

namespace fs = std::filesystem;

namespace {

// Writes `text` to a workspace file and reads it; returns the reader's
// standard output.
std::string read_ws(const std::string& text, const std::string& name = "t.vuk")
{
    // The process number in the name keeps test processes that run at the same time from
    // overwriting each other's file.
    fs::path p = fs::temp_directory_path() / ("kavc-ws-" + std::to_string(getpid()) + "-" + name);
    { std::ofstream(p, std::ios::binary) << text; }
    kav::reset_workspace();
    testing::internal::CaptureStdout();
    kav::efun1(p.string());
    std::string out = testing::internal::GetCapturedStdout();
    fs::remove(p);
    return out;
}

TEST(Workspace, SmallWorkspaceStoresFunctionAndCommand)
{
    std::string out = read_ws(
        "@.Z<-A PLUS B\nZ<-A+B\n@.\n&LPARM C 1 7\n'PLUS II'\n&\n&RPARM I 1 3\n0 0 0\n&\n");
    EXPECT_EQ(out, "[ 0] parse func [PLUS] successfully.\n");
    ASSERT_EQ(kav::reader.err, kav::ReadOk);
    // ftot is the index of the last function, not their number: 0 stands for one function, and
    // three functions give 2 in the lookup test below.
    ASSERT_EQ(kav::ftot, 0);
    EXPECT_EQ(kav::ftable[0].name, "PLUS");
    EXPECT_EQ(kav::ftable[0].lines, (std::vector<std::string>{"Z<-A PLUS B", "Z<-A+B"}));
    EXPECT_EQ(kav::varlef.type, kav::RecChar);
    EXPECT_EQ(kav::varlef.rank, 1);
    EXPECT_EQ(kav::varlef.count, 7);
    EXPECT_EQ(kav::varlef.chars, "PLUS II");
    EXPECT_EQ(kav::varrig.type, kav::RecInt);
    EXPECT_EQ(kav::varrig.ints, (std::vector<int>{0, 0, 0}));
}

TEST(Workspace, BodyLinesAsStored)
{
    // The // inside the quoted string is data, while the one after it starts a comment; the blanks
    // before that comment stay. A line that is empty or holds only a comment is kept as an empty
    // line.
    read_ws("@.  F X;L\n   A<-'a//b'   // comment\n\n// only a comment\n@. \n&X I 1 1\n@.\n");
    ASSERT_EQ(kav::reader.err, kav::ReadOk);
    ASSERT_EQ(kav::ftot, 0);
    // The header keeps its blanks after "@."; body lines lose their
    // leading blanks; "@. " is a body line, and so is a line opening a record.
    EXPECT_EQ(kav::ftable[0].lines,
              (std::vector<std::string>{"  F X;L", "A<-'a//b'   ", "", "", "@. ", "&X I 1 1"}));
}

TEST(Workspace, LookupFindsTheFirstOfTheWholeName)
{
    // "AB" must give index 1: "ABC" at 0 only begins with the name, and the second "AB" at 2 comes
    // too late. Its shape is 2 lines, the longest of 11 characters, and their product 22.
    read_ws("@.ABC\nX\n@.\n@.AB X\nlonger line\n@.\n@.AB\n@.\n");
    ASSERT_EQ(kav::ftot, 2);
    std::array<int, 3> shape;
    EXPECT_EQ(kav::query_len("AB", shape), 1);
    EXPECT_EQ(shape, (std::array<int, 3>{2, 11, 22}));
    EXPECT_EQ(kav::query_len("ABC", shape), 0);
    EXPECT_EQ(shape, (std::array<int, 3>{2, 3, 6}));
    EXPECT_EQ(kav::query_len("A", shape), -1);
    // The array still held the shape of "ABC", so the zeros show that a failed lookup overwrites
    // it.
    EXPECT_EQ(shape, (std::array<int, 3>{0, 0, 0}));
}

TEST(Workspace, RecordValuesAndTypes)
{
    // A doubled quote inside the character data stands for one, so the text is the six characters
    // that the lengths 2 and 3 ask for.
    read_ws("&RPARM B 1 3\n1 0 1\n&\n&LPARM C 2 2 3\n'it''s!!'\n&\n");
    ASSERT_EQ(kav::reader.err, kav::ReadOk);
    EXPECT_EQ(kav::varrig.type, kav::RecBool);
    EXPECT_EQ(kav::varrig.ints, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(kav::varlef.rank, 2);
    EXPECT_EQ(kav::varlef.count, 6);
    EXPECT_EQ(kav::varlef.chars, "it's!!");
}

TEST(Workspace, NumericValuesSignsContinuationAndOtherLetters)
{
    // Both _ and - mark a negative number, and a backslash at the end of a line carries the values
    // on to the next. The letter X is no known type, yet its values are read as integers.
    read_ws("&RPARM X 1 6\n_3 -3 \\\n4\t 5   6 7\n&\n&LPARM E 1 3\n_1.5 2e3 -.25\n&\n");
    ASSERT_EQ(kav::reader.err, kav::ReadOk);
    EXPECT_EQ(kav::varrig.type, kav::RecNone);
    EXPECT_EQ(kav::varrig.ints, (std::vector<int>{-3, -3, 4, 5, 6, 7}));
    EXPECT_EQ(kav::varlef.reals, (std::vector<double>{-1.5, 2000.0, -0.25}));
}

TEST(Workspace, LaterRecordReplacesEarlierAndHeadersKeepLengths)
{
    read_ws("&RPARM I 1 2\n1 2\n&\n&RPARM I 2 2 2\n5 6 7 8\n&\n");
    ASSERT_EQ(kav::reader.err, kav::ReadOk);
    EXPECT_EQ(kav::varrig.rank, 2);
    EXPECT_EQ(kav::varrig.lengths[0], 2);
    EXPECT_EQ(kav::varrig.lengths[1], 2);
    EXPECT_EQ(kav::varrig.ints, (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(kav::varrig.capacity, 16);
}

struct HeaderCase {
    const char* header;
    const char* name;  // nullptr: a header error
};

// The number of words decides which one is the function: one or two words start with it, three
// have it in the middle, and four are refused. A result before <- and locals after ; do not count.
const HeaderCase Headers[] = {
    {"Z<-A F B;L1;L2", "F"},
    {"Z<-F", "F"},
    {"F B", "F"},
    {"F", "F"},
    {"Z <- A\tF B", "F"},
    {"FN;[]IO;A", "FN"},
    {"F_1 X", "F_1"},
    {"A F B C", nullptr},
    {"A+B", nullptr},
    {"Z<-", nullptr},
    {"Z<-  ", nullptr},
    {"1F", nullptr},
    {"F;", nullptr},
    {"F;1", nullptr},
    {"F_ X", nullptr},  // the final '_' is no part of the name
    {"F X;L Y", nullptr},
};

TEST(Workspace, FunctionHeaders)
{
    for (const HeaderCase& c : Headers) {
        SCOPED_TRACE(c.header);
        std::string name;
        bool ok = kav::fphead(c.header, name);
        EXPECT_EQ(ok, c.name != nullptr);
        if (ok) {
            EXPECT_EQ(name, c.name);
        }
    }
    std::string name;
    // A name of 49 letters is the longest accepted; one more makes the header an error.
    EXPECT_TRUE(kav::fphead(std::string(49, 'F'), name));
    EXPECT_FALSE(kav::fphead(std::string(50, 'F'), name));
}

TEST(Workspace, LongLinesAreReadWhole)
{
    std::string body(1500, 'A');
    read_ws("@.F\n" + body + "\n@.\n");
    ASSERT_EQ(kav::reader.err, kav::ReadOk);
    ASSERT_EQ(kav::ftable[0].lines.size(), 2u);
    EXPECT_EQ(kav::ftable[0].lines[1], body);
}

TEST(Workspace, CrLfLinesAreCut)
{
    // The carriage return has to go from the closing lines too: "@." with a character after it
    // would be a body line, and the record below would become part of the function.
    read_ws("@.F\r\nA<-1\r\n@.\r\n&RPARM I 1 2\r\n1 2\r\n&\r\n");
    ASSERT_EQ(kav::reader.err, kav::ReadOk);
    EXPECT_EQ(kav::ftable[0].lines, (std::vector<std::string>{"F", "A<-1"}));
    EXPECT_EQ(kav::varrig.ints, (std::vector<int>{1, 2}));
}

}  // namespace
