// The code-line emitters: splitting, the fixed lines with their exact
// blanks, labels, growth and insertion of rows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "codegen/emit.h"
#include "codegen/naming.h"
#include "codegen/writer.h"
#include "scan_fixture.h"
#include "tables/store.h"

using namespace kav;
using namespace kavtest;

namespace {

// Checks the emitters that append C source rows to the code-line matrix, reading the result back
// row by row. GEN splits long text into rows of at most 72 columns; the fixed-line emitters build
// loops, jumps and stops whose blanks are part of the expected text. create_code_lines starts an
// empty matrix, so tests with several cases call it again for each, while labels run on until
// reset_labels. The last tests insert rows between existing ones and write the matrix out as a C
// file.
class Emit : public testing::Test {
protected:
    void SetUp() override
    {
        initables();
        create_code_lines();
        reset_labels();
        Naming = NamingState{};
        GenLine = 0;
    }
};

std::vector<std::string> rows()
{
    std::vector<std::string> out;
    // code_line_text gives a row without its trailing blanks, and rows beyond CodeLineCount are
    // spare capacity that must stay out of the comparison.
    for (int r = 0; r < CodeLineCount; ++r)
        out.push_back(code_line_text(r));
    return out;
}

// n characters that differ from their neighbours and hold no blank.
std::string pattern(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('a' + i % 26);
    return s;
}

TEST_F(Emit, GenSplitsIntoRowsOf71AndABackslash)
{
    // A text of 72 fills its row without a backslash; one more character forces the split. 143 is
    // 71 + 72 and so ends in a full row, while 144 is 71 + 71 + 2.
    const struct {
        int length;
        std::vector<int> row_lengths;  // each full row ends in the backslash
    } cases[] = {
        {0, {0}}, {71, {71}}, {72, {72}}, {73, {72, 2}}, {143, {72, 72}}, {144, {72, 72, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        create_code_lines();
        const std::string text = pattern(c.length);
        GEN(text);
        std::vector<std::string> got = rows();
        ASSERT_EQ(got.size(), c.row_lengths.size());
        std::string joined;
        for (size_t r = 0; r < got.size(); ++r) {
            EXPECT_EQ(static_cast<int>(got[r].size()), c.row_lengths[r]);
            if (r + 1 < got.size()) {
                EXPECT_EQ(got[r].back(), '\\');
                joined += got[r].substr(0, 71);
            } else {
                joined += got[r];
            }
        }
        EXPECT_EQ(joined, text);
    }
}

TEST_F(Emit, GenCutsTrailingBlanksSoNoContinuationRowIsBlank)
{
    // Blanks are cut before the split: 8 characters of code followed by 100 blanks take one row,
    // and 71 followed by 5 stay whole instead of being split as 76. Blank text still takes up a
    // row, an empty one.
    GEN("  x = 1;" + std::string(100, ' '));
    GEN(pattern(71) + std::string(5, ' '));  // would leave a blank row after a backslash
    GEN(std::string(3, ' '));
    EXPECT_EQ(rows(), (std::vector<std::string>{"  x = 1;", pattern(71), ""}));
}

TEST_F(Emit, FixedLinesWithTheirExactBlanks)
{
    // GENF0 takes -1 as no label, while 0 is a real label and brings the guard line. The
    // descending loops start at bound - 2, so a bound of 5 visits 3, 2, 1, 0.
    const struct {
        std::function<void()> emit;
        std::vector<std::string> lines;
    } cases[] = {
        {[] { GENV(1, "r0"); }, {"  for (v1=0; v1<r0; v1++)"}},
        {[] { GENF(2, "r1"); }, {"  for (u2=0; u2<r1; u2++)"}},
        {[] { GENV1(3, "v3"); }, {"  for (v3=1; v3<v3; v3++)"}},
        {[] { GENF1(1, "32"); }, {"  for (u1=1; u1<32; u1++)"}},
        {[] { GENV2(2, "r8"); }, {"  for (v2=r8-2; v2>=0; v2--)"}},
        {[] { GENF2(2, "v3"); }, {"  for (u2=v3-2; u2>=0; u2--)"}},
        {[] { GENF(1, "r1 "); }, {"  for (u1=0; u1<r1 ; u1++)"}},  // a bound's blank stays inside
        {[] { GENF0(-1); }, {"  for (v1=0; v1<r0; v1++)"}},
        {[] { GENF0(7); }, {"  if  (r0 == 0) goto l7;", "  for (v1=0; v1<r0; v1++)"}},
        {[] { GENF0(0); }, {"  if  (r0 == 0) goto l0;", "  for (v1=0; v1<r0; v1++)"}},
        {[] { GENJUMP("r0", 5); }, {"if (r0==0) goto l5;"}},
        {[] { GENGOTO(12); }, {"  goto l12;"}},
        {[] { GENNOP(5); }, {"l5:;"}},
        {[] { GENE(); }, {"    else"}},
        {[] { GENBR(); }, {"   break;"}},
        {[] { GENCOM("PFTAKE"); }, {"/*   PFTAKE generates the following code */"}},
        {[] { GENCOM("MONADIC TRANSPOSE"); }, {"/*   MONADIC TRANSPOSE generates the following code */"}},
    };
    for (const auto& c : cases) {
        create_code_lines();
        start_segment_lines();  // a loop header of its own, in no other's loop
        c.emit();
        EXPECT_EQ(rows(), c.lines);
    }
}

// The length and domain stops name the operation's first node and the
// source line.
TEST_F(Emit, RunTimeStopsNameTheFirstNodeAndTheSourceLine)
{
    const struct {
        void (*emit)();
        std::vector<std::string> lines;
    } cases[] = {
        {GENLE, {"  LEMSG(12,7);", "  LEMSG(3,140);"}},
        {GENDE, {"  DOMSG(12,7);", "  DOMSG(3,140);"}},
        {GENIDXE, {"  IDMSG(12,7);", "  IDMSG(3,140);"}},
    };
    for (const auto& c : cases) {
        create_code_lines();
        // The emitters take no arguments and read these globals. With nodes {12, 15} the message
        // must carry 12, and the second call shows that node and line are read afresh.
        Naming.ExprNodes = {12, 15};
        GenLine = 7;
        c.emit();
        Naming.ExprNodes = {3};
        GenLine = 140;
        c.emit();
        EXPECT_EQ(rows(), c.lines);
    }
}

// The empty-result jump is one row with no leading blanks.
TEST_F(Emit, EmptyResultExitJumpsToItsLabel)
{
    GENEXIT(7);
    GENEXIT(123);
    EXPECT_EQ(rows(), (std::vector<std::string>{"if (r0==0) goto l7;", "if (r0==0) goto l123;"}));
}

// A fixed line too long for its row goes through the split: nothing is
// written past column 72.
TEST_F(Emit, FixedLineLongerThanItsRowIsSplit)
{
    // The bound has 62 characters and the loop text adds 23, so the line has 85 and splits into 71
    // plus the backslash and 14.
    const std::string bound = "(" + pattern(60) + ")";
    GENV(1, bound);
    const std::string line = "  for (v1=0; v1<" + bound + "; v1++)";
    ASSERT_GT(line.size(), 72u);
    std::vector<std::string> got = rows();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], line.substr(0, 71) + "\\");
    EXPECT_EQ(got[1], line.substr(71));
    create_code_lines();
    GENCOM(pattern(50));
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(Emit, LabelsStartAt2AndRunThroughTheFile)
{
    EXPECT_EQ(NEXTLB(), 2);
    EXPECT_EQ(NEXTLB(), 3);
    create_code_lines();  // a later function: the numbering goes on
    EXPECT_EQ(NEXTLB(), 4);
    reset_labels();  // a new run
    EXPECT_EQ(NEXTLB(), 2);
}

TEST_F(Emit, FixedNames)
{
    EXPECT_EQ(var_name(20), "v20");
    EXPECT_EQ(num_const_name(7), "c7");
    EXPECT_EQ(char_const_name(2), "h2");
    EXPECT_EQ(line_label(0), "lj0");
    EXPECT_EQ(label_name(13), "l13");
}

TEST_F(Emit, FillingTheLastRowGrowsBy10240BlankRows)
{
    GEN("int x;");
    // Setting the count by hand skips thousands of GEN calls. The next row takes index
    // CodeLineStep - 1, the last one, and the matrix must grow at once, before another row asks
    // for space.
    CodeLineCount = CodeLineStep - 1;
    GEN("int y;");
    EXPECT_EQ(CodeLineCount, CodeLineStep);
    EXPECT_EQ(CodeLineCapacity, 2 * CodeLineStep);
    EXPECT_EQ(CodeLines.size(), static_cast<size_t>(2 * CodeLineStep) * CodeLineWidth);
    EXPECT_EQ(code_line_text(0), "int x;");
    EXPECT_EQ(code_line_text(CodeLineStep - 1), "int y;");
    GEN("int z;");
    EXPECT_EQ(code_line_text(CodeLineStep), "int z;");
    EXPECT_EQ(code_line_text(CodeLineStep + 1), "");  // past the rows in use
}

TEST_F(Emit, InsertedRowsAreSplitAndMoveTheRestDown)
{
    for (const char* t : {"  { char v8, v11;", "  body1;", "  body2;"})
        GEN(t);
    // Positions count the rows as they stand at each call. The 73-character text becomes two rows,
    // so the first call adds three, and inserting at CodeLineCount appends.
    insert_code_lines(1, {"   int  v30;", pattern(73)});
    insert_code_lines(0, {"/* head */"});
    insert_code_lines(CodeLineCount, {"  }"});
    EXPECT_EQ(rows(), (std::vector<std::string>{"/* head */", "  { char v8, v11;", "   int  v30;",
                                                pattern(71) + "\\", pattern(73).substr(71), "  body1;",
                                                "  body2;", "  }"}));
}

TEST_F(Emit, InsertionOutsideTheRowsStops)
{
    GEN("a;");
    // With one row, position 1 would append and 2 lies outside. The stop must come before any row
    // is moved, as the last check shows.
    auto [status, out] = run_captured([] { insert_code_lines(2, {"b;"}); });
    EXPECT_EQ(status, 99);
    EXPECT_NE(out.find("Error generating code in one function"), std::string::npos);
    EXPECT_EQ(rows(), (std::vector<std::string>{"a;"}));
}

TEST_F(Emit, TheWriterWritesTheRowsAsTheEmittersHoldThem)
{
    namespace fs = std::filesystem;
    const fs::path old = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("kavc-emit-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    GEN("int main(void)");
    GEN("");
    GEN("{ return 0; }   ");
    auto [status, out] = run_captured([] { WRITEFILE("EMIT"); });
    std::ifstream in("EMIT.c");
    std::ostringstream text;
    text << in.rdbuf();
    // The file has been read by now. Leaving the directory must come before removing it, and with
    // the cleanup ahead of the checks a failure leaves nothing behind.
    fs::current_path(old);
    fs::remove_all(dir);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out, "successfully write EMIT.c with 3 lines\n");
    // The blank row counts among the 3 lines reported but puts no line into the file.
    EXPECT_EQ(text.str(), "int main(void)\n{ return 0; }\n");
}

}  // namespace
