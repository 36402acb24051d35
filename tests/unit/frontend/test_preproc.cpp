// The preprocessor: comments, labels, end marks, execute rewriting and the
// line blocks with their initial flow edges.
#include <gtest/gtest.h>

#include "frontend/preproc.h"
#include "scan_fixture.h"
#include "tables/static_tables.h"

using namespace kav;
using namespace kavtest;

namespace {

using Rows = std::vector<std::string>;
using Edges = std::vector<std::pair<int, int>>;

// Runs the preprocessor on its own, without the parser, so the tests see the text rows, labels and
// blocks in Scan just as it leaves them. SetUp gives a test fresh tables once; a test that loops
// over cases has to reset them for each case itself.
class Preproc : public testing::Test {
protected:
    void SetUp() override { fresh_tables(); }
    static void run(const std::string& name, Rows lines)
    {
        // The rows and the function's entry have to be in Scan before PREPROC, which takes no
        // arguments and works on that shared state.
        prepare_scan(name, std::move(lines));
        PREPROC();
    }
};

// Source lines with the rows and the flow graph they must turn into.
struct BlockCase {
    const char* what;
    Rows lines;
    // Text after preprocessing, where a double quote at the end of a row is the end mark.
    Rows rows;
    // Flow node of each line, with 0 for the header.
    std::vector<int> line_map;
    std::vector<int> first_lines;
    Edges edges;
};

TEST_F(Preproc, LineBlocksAndInitialEdges)
{
    const BlockCase cases[] = {
        {"header only gets an empty body line", {"F"}, {"F\"", "\""}, {0, 2}, {0, 0, 1}, {{1, 2}, {2, 0}}},
        {"one statement", {"F", "A<-1"}, {"F\"", "A<-1\""}, {0, 2}, {0, 0, 1}, {{1, 2}, {2, 0}}},
        {"three plain lines are one block",
         {"F", "A<-1", "B<-2", "C<-3"},
         {"F\"", "A<-1\"", "B<-2\"", "C<-3\""},
         {0, 2, 2, 2},
         {0, 0, 1},
         {{1, 2}, {2, 0}}},
        {"a branch ends a block; nothing leads into the next",
         {"F", "A<-1", "->L", "B<-2", "C<-3"},
         {"F\"", "A<-1\"", "->L\"", "B<-2\"", "C<-3\""},
         {0, 2, 2, 3, 3},
         {0, 0, 1, 3},
         {{1, 2}, {3, 0}}},
        {"a label after a plain line is reached by falling through",
         {"F", "A<-1", "B<-2", "L:C<-3"},
         {"F\"", "A<-1\"", "B<-2\"", "C<-3\""},
         {0, 2, 2, 3},
         {0, 0, 1, 3},
         {{1, 2}, {2, 3}, {3, 0}}},
        {"a label after a branch is not",
         {"F", "A<-1", "->L", "L:C<-3"},
         {"F\"", "A<-1\"", "->L\"", "C<-3\""},
         {0, 2, 2, 3},
         {0, 0, 1, 3},
         {{1, 2}, {3, 0}}},
        {"a last branch line gets no edge to the exit", {"F", "->0"}, {"F\"", "->0\""}, {0, 2}, {0, 0, 1}, {{1, 2}}},
        {"a label on the first body line", {"F", "L:A<-1"}, {"F\"", "A<-1\""}, {0, 2}, {0, 0, 1}, {{1, 2}, {2, 0}}},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        run("F", c.lines);
        EXPECT_EQ(trimmed_rows(), c.rows);
        EXPECT_EQ(Scan.Tree.StmtLineMap, c.line_map);
        EXPECT_EQ(Scan.Tree.FlowNodeFirstLine, c.first_lines);
        EXPECT_EQ(Scan.ScanStmtCount, static_cast<int>(c.first_lines.size()));
        EXPECT_EQ(edges(Scan.StmtFlowMatrix), c.edges);
        EXPECT_EQ(FnStatementCount[Scan.ScanFnIndex], Scan.ScanStmtCount);
        EXPECT_EQ(FnTreeCount[Scan.ScanFnIndex], Scan.LineCount);
        // Roots and comment constants start at -1 for each line, the value that means none until a
        // tree is built.
        EXPECT_EQ(Scan.Tree.LineRootNode, std::vector<int>(Scan.LineCount, -1));
        EXPECT_EQ(Scan.Tree.LineCommentConst, std::vector<int>(Scan.LineCount, -1));
    }
}

TEST_F(Preproc, CommentsAndEndMarks)
{
    // The line that is only a comment disappears, so eight lines give seven rows, but an empty
    // line stays. Two slashes inside quotes are text, and a single slash is an operator even at
    // the start of a line.
    run("F", {"  F X", "//a note", "A<-'a//b' // note", "B<-'//'", "/B", "X/Y", "", "C<-1 "});
    EXPECT_EQ(trimmed_rows(),
              (Rows{"F X\"", "A<-'a//b'\"", "B<-'//'\"", "/B\"", "X/Y\"", "\"", "C<-1\""}));
    EXPECT_EQ(Scan.LineCount, 7);
    // Every row has one width, with room for its end mark.
    for (const std::string& r : Scan.FnText)
        EXPECT_EQ(static_cast<int>(r.size()), Scan.TextWidth);
}

TEST_F(Preproc, LabelsAreTakenOffTheirLines)
{
    // A label needs a letter first and its colon directly after the name, so "L1 : X" and "1L: X"
    // stay as they are. A line with nothing after its label is kept as an empty row.
    run("F", {"F", "L1 : X", "1L: X", "L_1:X", "AB:", "Q2:  Y<-2"});
    EXPECT_EQ(trimmed_rows(), (Rows{"F\"", "L1 : X\"", "1L: X\"", "X\"", "\"", "Y<-2\""}));
    EXPECT_EQ(Scan.LabelCount, 3);
    EXPECT_EQ(Scan.Tree.LabelLines, (std::vector<int>{3, 4, 5}));
    EXPECT_TRUE(FnHasStoredListB[Scan.ScanFnIndex]);
    // LSTNX is the index of the last entry, not a count: three labels give 2, and none gives -1.
    ASSERT_EQ(LSTNX, 2);
    const char* names[] = {"L_1", "AB", "Q2"};
    for (int a = 0; a <= 2; ++a) {
        EXPECT_EQ(name8_text(LocalNames[a]), names[a]);
        EXPECT_EQ(LocalKind[a], LocalKindCode::Label);
        EXPECT_EQ(LocalVar[a], a);  // its position in LabelLines
    }
    EXPECT_EQ(edges(Scan.StmtFlowMatrix), (Edges{{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}}));
}

TEST_F(Preproc, FunctionWithoutLabels)
{
    run("F", {"F", "A"});
    EXPECT_EQ(Scan.LabelCount, 0);
    EXPECT_FALSE(FnHasStoredListB[Scan.ScanFnIndex]);
    EXPECT_EQ(LSTNX, -1);
}

struct StopCase {
    const char* what;
    std::string name;
    Rows lines;
    std::string output;
};

TEST_F(Preproc, DuplicateLabelsAndOverlongNamesStop)
{
    // The function's own name counts as taken, so a label may not repeat it. The overlong name has
    // 17 letters, one more than the limit.
    const StopCase cases[] = {
        {"two labels of one name", "F", {"F", "L:A", "L:B"}, "Label L is\n\n" + framed(ErrorMessages(12))},
        {"a label named like the function", "LOOP", {"LOOP", "LOOP: A"}, "Label LOOP is\n\n" + framed(ErrorMessages(12))},
        {"a label longer than 16 characters",
         "F",
         {"F", "ABCDEFGHIJKLMNOPQ:X"},
         framed("NAME LONGER THAN 16 CHARACTERS: ABCDEFGHIJKLMNOPQ")},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        auto [status, out] = run_captured([&] { run(c.name, c.lines); });
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, c.output);
    }
}

// Source lines holding execute statements, with the rows, labels and label lines after the
// rewriting.
struct ExecuteCase {
    const char* what;
    Rows lines;
    Rows rows;
    // Counted in the rewritten rows, so each split above a label moves it down by one.
    std::vector<int> label_lines;
    std::vector<std::string> labels;  // every label of the function, in label order
};

TEST_F(Preproc, RestrictedExecuteLinesBecomeABranchAndAStatement)
{
    // !.(C)/'S' becomes ->(~C)/T followed by S, where T is the line after S. The condition is
    // negated because the branch skips S when C is false. T is that line's own label if it has
    // one, a new EXECUTn if not, and 0 if no line follows. The number n counts execute lines, so
    // the second one gets EXECUT1 even when the first needed no new label, and it moves on past a
    // name the program already uses.
    const ExecuteCase cases[] = {
        {"condition form branching over its statement to a new label",
         {"F", "A<-1", "B<-2", "C<-3", "!.(A=1)/'B<-3'", "D<-4"},
         {"F\"", "A<-1\"", "B<-2\"", "C<-3\"", "->(~A=1)/EXECUT0\"", "B<-3\"", "D<-4\""},
         {6},
         {"EXECUT0"}},
        {"the last line branches to 0", {"F", "!.X/'A<-1'"}, {"F\"", "->(~X)/0\"", "A<-1\""}, {}, {}},
        {"one blank between name and slash", {"F", "!.X /'A<-1'"}, {"F\"", "->(~X)/0\"", "A<-1\""}, {}, {}},
        {"a labelled next line is the target",
         {"F", "!.(C)/'A<-1'", "L:B<-2"},
         {"F\"", "->(~C)/L\"", "A<-1\"", "B<-2\""},
         {3},
         {"L"}},
        {"two execute lines in a row",
         {"F", "!.(C)/'A<-1'", "!.(D)/'B<-2'", "E<-3"},
         {"F\"", "->(~C)/EXECUT0\"", "A<-1\"", "->(~D)/EXECUT1\"", "B<-2\"", "E<-3\""},
         {3, 5},
         {"EXECUT0", "EXECUT1"}},
        {"an execute line keeps its own label",
         {"F", "L:!.(C)/'A<-1'", "B<-2"},
         {"F\"", "->(~C)/EXECUT0\"", "A<-1\"", "B<-2\""},
         {1, 3},
         {"L", "EXECUT0"}},
        {"the statement is found from the end of the line",
         {"F", "!.(A=')/')/'X<-1'"},
         {"F\"", "->(~A=')/')/0\"", "X<-1\""},
         {},
         {}},
        {"a doubled quote at the end of the statement",
         {"F", "!.(C)/'A<-''x'''"},
         {"F\"", "->(~C)/0\"", "A<-'x'\""},
         {},
         {}},
        {"generated labels count execute lines",
         {"F", "!.(C)/'A'", "L:B", "!.(D)/'E'", "G"},
         {"F\"", "->(~C)/L\"", "A\"", "B\"", "->(~D)/EXECUT1\"", "E\"", "G\""},
         {3, 6},
         {"L", "EXECUT1"}},
        {"a generated label never takes a program label's name",
         {"F", "EXECUT0:A", "!.(C)/'B'", "D"},
         {"F\"", "A\"", "->(~C)/EXECUT1\"", "B\"", "D\""},
         {1, 4},
         {"EXECUT0", "EXECUT1"}},
        {"execute elsewhere in a line is left alone", {"F", "A<-!.B"}, {"F\"", "A<-!.B\""}, {}, {}},
    };
    for (const ExecuteCase& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        run("F", c.lines);
        EXPECT_EQ(trimmed_rows(), c.rows);
        EXPECT_EQ(Scan.LineCount, static_cast<int>(c.rows.size()));
        EXPECT_EQ(Scan.Tree.LabelLines, c.label_lines);
        EXPECT_EQ(Scan.LabelCount, static_cast<int>(c.label_lines.size()));
        // Splitting a line adds a row, and the tables kept per line have to grow with it.
        EXPECT_EQ(Scan.Tree.LineCommentConst.size(), c.rows.size());
        for (const std::string& r : Scan.FnText)
            EXPECT_EQ(static_cast<int>(r.size()), Scan.TextWidth);
        // The labels entered, in label order, with their index.
        std::vector<std::string> entered;
        // Program and generated labels share one list, ordered by line, and an entry's value is
        // its position in LabelLines.
        for (int a = 0; a <= LSTNX; ++a) {
            EXPECT_EQ(LocalKind[a], LocalKindCode::Label);
            EXPECT_EQ(LocalVar[a], a);
            entered.push_back(name8_text(LocalNames[a]));
        }
        EXPECT_EQ(entered, c.labels);
    }
}

TEST_F(Preproc, ExecuteRewritingFeedsTheLineBlocks)
{
    run("F", {"F", "A<-1", "B<-2", "C<-3", "!.(A=1)/'B<-3'", "D<-4"});
    EXPECT_EQ(Scan.Tree.StmtLineMap, (std::vector<int>{0, 2, 2, 2, 2, 3, 4}));
    EXPECT_EQ(Scan.Tree.FlowNodeFirstLine, (std::vector<int>{0, 0, 1, 5, 6}));
    // Node 3 falls through into node 4, but node 2 has no way out yet because it ends in a branch.
    EXPECT_EQ(edges(Scan.StmtFlowMatrix), (Edges{{1, 2}, {3, 4}, {4, 0}}));
    EXPECT_EQ(LocalVar[LSTNX], 0);
    EXPECT_EQ(LocalKind[LSTNX], LocalKindCode::Label);
}

TEST_F(Preproc, ExecuteErrors)
{
    // The name form allows one blank before the slash, so two are an error. Quotes inside the
    // statement must be doubled, and a lone one stops the scan.
    const StopCase cases[] = {
        {"no quote at the end", "F", {"F", "!.(C)/'A'B"}, framed("Execute fn not in restricted form.")},
        {"no slash before the statement", "F", {"F", "!.(C)'A'"}, framed("Execute fn not in restricted form.")},
        {"variable form without slash", "F", {"F", "!.X'A'"}, framed("Execute fn not in restricted form.")},
        {"two blanks after the name", "F", {"F", "!.X  /'A'"}, framed("Execute fn not in restricted form.")},
        {"unbalanced doubled quote", "F", {"F", "!.(C)/x'''"}, framed("Unbalanced quotes in execute statement.")},
        {"a single quote in the statement", "F", {"F", "!.X/'A'B'"}, framed("Unbalanced quotes inside execute string.")},
        {"a digit after the execute symbol", "F", {"F", "!.1/'A'"}, "one KAV line is missing. (stop at mox8, line 395).\n"},
        {"a blank after the execute symbol", "F", {"F", "!. X/'A'"}, "one KAV line is missing. (stop at mox8, line 395).\n"},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        auto [status, out] = run_captured([&] { run(c.name, c.lines); });
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, c.output);
    }
}

}  // namespace
