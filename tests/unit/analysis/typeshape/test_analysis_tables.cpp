// Whole analyses of small workspaces: the compile sequence runs through the
// type-shape loop, and the tables it leaves for code generation are read
// back from the analysis dump (or from the store where the dump does not
// show them): the row lists of propagation, the live lists, the lists of
// the post-walk with the result variables, and the types of a loop that
// joins integer and real.
//
// Node numbers come from the parse.  A function's nodes are numbered in
// the order of its text, the header's names first (Z<-N MAIN V: Z 4, N 5,
// V 6), then each line from left to right; parentheses, brackets, labels
// and the branch arrow with its target make no node.  A function named for
// the first time is scanned there, so its nodes lie between the nodes
// before its name and the call node.  Variables are numbered from 18 in
// the order their names first appear.  The statements of a function are
// numbered from 2 (0 and 1 are its exit and entry); a label or a branch
// starts a new statement.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/typeshape/postwalk.h"
#include "analysis/typeshape/tanalysis.h"
#include "driver/compile.h"
#include "frontend/analysis_dump.h"
#include "propagate_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// The main function takes an integer scalar N on the left and an integer
// vector V of open length on the right.
const std::string ScalarAndVector = "MAIN II";
const std::vector<int> ScalarAndVectorShapes = {1, 0, 1, 0};

// Puts the workspace into the store and runs the compile sequence through
// the type-shape loop; its exit status (-1 when it returned) and output.
std::pair<int, std::string> analyse(const Workspace& ws, const std::string& lparm, const std::vector<int>& rparm)
{
    reset_workspace();
    for (const auto& [name, lines] : ws)
        add_workspace_function(name, lines);
    reset_requirement_values();
    return run_captured([&] { compile_steps(lparm, rparm, CompileStep::AnalyseFunctions); });
}

// The dump of function f with its shape row numbers left out: rows made
// during the analysis are numbered in the order they were made, which says
// nothing about the result; their contents stay.
std::string dump_of(int f = 0)
{
    static const std::regex row_number("s[0-9]+\\(");
    return std::regex_replace(analysis_dump(f), row_number, "s(");
}

// The first line of the dump that begins with `head`; "" when none.
std::string line_of(const std::string& dump, const std::string& head)
{
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, head.size(), head) == 0)
            return line;
    return "";
}

TEST(AnalysisTables, RowListsPairEveryLaterIndexingWithTheLatestIotaOfNoValue)
{
    // Header nodes Z 4, N 5, V 6.  In evaluation order (right to left) a
    // monadic iota of no known value is met; every indexing met after it
    // in the walk of its row records (indexing node, latest such iota)
    // once.  Rows 0 (the header) and those without such an iota record
    // nothing: RowListStart -1 and count 0 (filed_rows checks the -1).
    const struct {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::vector<int>> rows;
        const char* dumped;
    } cases[] = {
        // Line 2: Z 12, <- 13, A 14, [ 15, 1 16, + 17, V 18, [ 19, ! 20,
        // N 21.  !N comes first, then V[!N] and A[1].
        {"two indexings after the iota",
         {"Z<-N MAIN V", "A<-V+1", "Z<-A[1]+V[!N]"},
         {{}, {}, {19, 20, 15, 20}},
         "row table: 3 rows; row 2: (19,20) (15,20)"},
        // Z 7, <- 8, V 9, [ 10, ! 11, N 12, + 13, V 14, [ 15, 1 16: V[1]
        // is walked first, before any iota.
        {"an indexing walked before the iota records nothing",
         {"Z<-N MAIN V", "Z<-V[!N]+V[1]"},
         {{}, {10, 11}},
         "row table: 2 rows; row 1: (10,11)"},
        // ... + 17, V 18, [ 19, ! 20, N 21, + 22, 1 23 appended: !(N+1)
        // is the latest iota for V[!(N+1)] and V[1], !N for V[!N].
        {"the latest iota",
         {"Z<-N MAIN V", "Z<-V[!N]+V[1]+V[!N+1]"},
         {{}, {19, 20, 15, 20, 10, 11}},
         "row table: 2 rows; row 1: (19,20) (15,20) (10,11)"},
        {"no iota", {"Z<-N MAIN V", "Z<-V[N]+V"}, {{}, {}}, "row table: 2 rows, nothing recorded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto [status, out] = analyse({{"MAIN", c.lines}}, ScalarAndVector, ScalarAndVectorShapes);
        ASSERT_EQ(status, -1) << out;
        EXPECT_EQ(filed_rows(0), c.rows);
        EXPECT_EQ(line_of(dump_of(), "row table:"), c.dumped);
    }
}

TEST(AnalysisTables, LiveListsTakeTheFirstUnflaggedNodeOfEveryRunOfAVariableThatDies)
{
    // A statement's node list holds its variable reads and its assignments
    // (flagged) in the reverse of evaluation order, so the first node of a
    // run is the last read before an assignment cuts it.  The tracked
    // variables are the parameters (left first), then the assigned ones in
    // the order of their first assignment; their nodes are listed in that
    // order.
    const struct {
        const char* what;
        std::string lparm;
        std::vector<int> rparm;
        std::vector<std::string> lines;
        const char* live;
    } cases[] = {
        // Z 7, <- 8, V 9, + 10, V 11, * 12, N 13; the list is <- 8, V 9,
        // V 11, N 13.
        {"a variable read twice in the statement",
         ScalarAndVector,
         ScalarAndVectorShapes,
         {"Z<-N MAIN V", "Z<-V+V*N"},
         "live lists: stmt 2: 13 9"},
        // Line 1: V 6, <- 7, N 8; line 2: Z 9, <- 10, V 11, <- 12, 3 13,
        // + 14, V 15.  The list: <- 10, <- 12 (V), V 15, <- 7 (V), N 8:
        // V's first position is flagged, so V 15 is taken.
        {"the first position flagged",
         "MAIN I",
         {1, 0},
         {"Z<-MAIN N", "V<-N", "Z<-(V<-3)+V"},
         "live lists: stmt 2: 8 15"},
        // Line 2: Z 9, <- 10, X 11, + 12, X 13, + 14, X 15, <- 16, N 17,
        // + 18, X 19.  The list: <- 10, X 11, X 13, <- 16 (X), N 17, X 19,
        // <- 7 (X), N 8: of X the runs X 11 X 13 and X 19.
        {"unflagged, unflagged, flagged, unflagged",
         "MAIN I",
         {1, 0},
         {"Z<-MAIN N", "X<-N", "Z<-X+X+(X<-N)+X"},
         "live lists: stmt 2: 17 11 19"},
        // Statement 2 is lines 1 and 2 (A 6, <- 7, N 8, + 9, 1 10; A 11,
        // > 12, 5 13), statement 3 line 3 (Z 14, <- 15, A 16, + 17, N 18).
        // A and N are read again after statement 2.
        {"live after the statement",
         "MAIN I",
         {1, 0},
         {"Z<-MAIN N", "A<-N+1", "->(A>5)/L", "L:Z<-A+N"},
         "live lists: stmt 3: 18 16"},
        // Statements 2 (line 1), 3 (the loop, lines 2 and 3), 4 (line 4:
        // Z 17, <- 18, I 19).  I and N are live all around the loop.
        {"live around a loop",
         "MAIN I",
         {1, 0},
         {"Z<-MAIN N", "I<-2", "L:I<-I+0.5", "->(I<N)/L", "Z<-I"},
         "live lists: stmt 4: 19"},
        // Line 1: Z 6, <- 7, N 8; line 2: G 9, <- 10, Z 11, + 12, 1 13;
        // line 3: Z 14, <- 15, Z 16, + 17, G 18.  The result Z is live at
        // the exit; the global G is not.
        {"the exit set holds the result, not a global",
         "MAIN I",
         {1, 0},
         {"Z<-MAIN N", "Z<-N", "G<-Z+1", "Z<-Z+G"},
         "live lists: stmt 2: 8 18"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto [status, out] = analyse({{"MAIN", c.lines}}, c.lparm, c.rparm);
        ASSERT_EQ(status, -1) << out;
        EXPECT_EQ(line_of(dump_of(), "live lists:"), c.live);
    }
}

TEST(AnalysisTables, PostWalkListsAndResultVariables)
{
    // The lines of the main function's dump that each program must show
    // (the lists that stay empty are listed too), and how many result
    // variables the main function's analysis made.  The variables made
    // start after every variable of the workspace.  After the loop
    // FixedLengthNodes holds the list of the function analysed last, so
    // the cases with a called function do not read it.
    const struct {
        const char* what;
        std::string lparm;
        std::vector<int> rparm;
        Workspace ws;
        std::vector<std::string> lines;
        int variables;
    } cases[] = {
        // Z 9, <- 10, V 11, <- 12, 3 13, + 14, V 15; V is variable 20.
        // V is pending as "+" descends into V<-3, which assigns it.
        {"(V<-3)+V",
         "MAIN I",
         {1, 0},
         {{"MAIN", {"Z<-MAIN N", "V<-N", "Z<-(V<-3)+V"}}},
         {"FixedLengthNodes: -", "PostUpdateList: -", "CopyNeededVars: 20", "PostNodeList: 15"},
         0},
        // The walk begins at the constant 2: nothing is pending.
        {"(V<-3)+V*2",
         "MAIN I",
         {1, 0},
         {{"MAIN", {"Z<-MAIN N", "V<-N", "Z<-(V<-3)+V*2"}}},
         {"FixedLengthNodes: -", "PostUpdateList: -", "CopyNeededVars: -", "PostNodeList: -"},
         0},
        // Header Z 4, W 5, N 6; variables Z 18, W 19, N 20, A 21, V 22.
        // Line 3: A 13, [ 14, V 15, <- 16, 1 17, <- 18, V 19.
        {"A[V<-1]<-V",
         "MAIN II",
         {1, 1, 0, 0},
         {{"MAIN", {"Z<-W MAIN N", "A<-W", "V<-N", "A[V<-1]<-V", "Z<-A"}}},
         {"FixedLengthNodes: -", "PostUpdateList: -", "CopyNeededVars: 22", "PostNodeList: 19"},
         0},
        // Z 6, <- 7, 1 8, $ 9, , 10, M 11 (M 3 by 4): the ravel of twelve
        // elements under the rotate gets variable 20 (after Z 18, M 19).
        {"a ravel under a primitive",
         "MAIN I",
         {1, 2, 3, 4},
         {{"MAIN", {"Z<-MAIN M", "Z<-1$,M"}}},
         {"FixedLengthNodes: 10", "PostUpdateList: 10", "CopyNeededVars: -", "PostNodeList: -",
          "  n10 F I s(r1 12) mark 20", "  v20 v20 I s(r1 12)"},
         1},
        // Z 6, <- 7, , 8, M 9.
        {"a ravel under the assignment",
         "MAIN I",
         {1, 2, 3, 4},
         {{"MAIN", {"Z<-MAIN M", "Z<-,M"}}},
         {"FixedLengthNodes: -", "PostUpdateList: -", "  n8 F I s(r1 12) mark -1"},
         0},
        // The ravel of the scalar N is one element: its mark stays
        // withdrawn and it gets no variable.
        {"a ravel of one element under a primitive",
         "MAIN I",
         {1, 0},
         {{"MAIN", {"Z<-MAIN N", "Z<-1$,N"}}},
         {"FixedLengthNodes: -", "PostUpdateList: -", "  n10 F I s(r1 1) mark -1"},
         0},
        // Z 6, <- 7, 1 8, + 9, 2 10, $ 11, 1 12, $ 13, V 14 (V of 5):
        // 1$V feeds a rotate inside the expression and gets variable 20;
        // 2$1$V feeds "+", a scalar function, and gets none.
        {"an intermediate result feeding a scalar function",
         "MAIN I",
         {1, 1, 5},
         {{"MAIN", {"Z<-MAIN V", "Z<-1+2$1$V"}}},
         {"FixedLengthNodes: 13", "PostUpdateList: -", "  n11 F I s(r1 5) mark -1", "  n13 F I s(r1 5) mark 20",
          "  v20 v20 I s(r1 5)"},
         1},
        // Main: Z 7, <- 8, then F's nodes 9 .. 15, the call 16, V 17,
        // + 18, , 19, N 20; variables Z 18, N 19, V 20, then F's R 21,
        // B 22.  ,N is one element under "+": the ravel flag stays 0, and
        // V+,N, whose consumer is the call, goes to PostUpdateList.
        {"a ravel of one element, then an argument of a call",
         ScalarAndVector,
         {1, 0, 1, 5},
         {{"MAIN", {"Z<-N MAIN V", "Z<-F V+,N"}}, {"F", {"R<-F B", "R<-B+1"}}},
         {"PostUpdateList: 18", "  n18 F I s(r1 5) mark 23", "  n19 F I s(r1 1) mark -1", "  v23 v23 I s(r1 5)"},
         1},
        // Main: Z 7, <- 8, 1 9, $ 10, W 11, F's nodes 12 .. 19, the call
        // 20, V 21; F's variables 21 .. 23.  1$W, the left argument of
        // the call, is listed twice (when the walk descends into it and
        // when it is visited) and gets one variable.
        {"the left argument of a call, of a fixed known shape",
         ScalarAndVector,
         {1, 1, 5, 1, 5},
         {{"MAIN", {"Z<-W MAIN V", "Z<-(1$W) F V"}}, {"F", {"R<-A F B", "R<-A+B"}}},
         {"  n10 F I s(r1 5) mark 24", "  v24 v24 I s(r1 5)"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto [status, out] = analyse(c.ws, c.lparm, c.rparm);
        ASSERT_EQ(status, -1) << out;
        const std::string dump = dump_of();
        for (const std::string& line : c.lines) {
            const size_t blank = line.find(' ', line.find_first_not_of(' '));
            EXPECT_EQ(line_of(dump, line.substr(0, blank + 1)), line) << dump;
        }
        EXPECT_EQ(FnAnalysisValueB[0], c.variables);
    }
}

TEST(AnalysisTables, ASecondAnalysisWithdrawsTheVariableOfAResultThatBecameOneElement)
{
    // Z 6, <- 7, 1 8, $ 9, , 10, M 11: the ravel gets variable 20 in the
    // type-shape loop.  Analysed again (as constant propagation does) once
    // it is one element, it loses its variable, and no new one is made.
    auto [status, out] = analyse({{"MAIN", {"Z<-MAIN M", "Z<-1$,M"}}}, "MAIN I", {1, 2, 3, 4});
    ASSERT_EQ(status, -1) << out;
    const int ravel = 10;
    ASSERT_EQ(OpMark[NodeLink[ravel]], 20);
    NodeShape[ravel] = OneElementShape;
    auto [again, text] = run_captured([] { TANALYSIS(0); });
    ASSERT_EQ(again, -1) << text;
    EXPECT_EQ(OpMark[NodeLink[ravel]], -1);
    EXPECT_EQ(FnAnalysisValueB[0], 0);
    EXPECT_TRUE(FixedLengthNodes.empty());
    EXPECT_EQ(PostUpdateList, std::vector<int>{ravel});  // the first analysis's entry
}

TEST(AnalysisTables, ALoopJoiningIntegerAndRealComesToRestReal)
{
    // Statements 2 (line 1), 3 (lines 2 and 3, the loop), 4 (line 4).
    // Line 1: I 6, <- 7, 2 8; line 2: I 9, <- 10, I 11, + 12, 0.5 13;
    // line 3: I 14, < 15, N 16; line 4: Z 17, <- 18, I 19.  I+0.5 is real,
    // so I becomes real: every node of I, the addition and its assignment,
    // and Z.  The assignment I<-2 keeps the type of its value, integer;
    // the comparison is boolean; N stays integer.  Everything is scalar,
    // nothing gets a variable, no indexing is recorded; only I dies, in
    // statement 4.
    auto [status, out] = analyse({{"MAIN", {"Z<-MAIN N", "I<-2", "L:I<-I+0.5", "->(I<N)/L", "Z<-I"}}}, "MAIN I", {1, 0});
    ASSERT_EQ(status, -1) << out;
    EXPECT_EQ(out.find("INSTABLE"), std::string::npos) << out;
    EXPECT_EQ(analysis_dump(0), "function 0 MAIN\n"
                                "line 1 stmt 2: 0(I,{2})={2}\n"
                                "  n6 V E s0(r0)\n"
                                "  n7 F I s0(r0) mark -1\n"
                                "  n8 C I s0(r0)\n"
                                "line 2 stmt 3: 0(I,45(I,{0.5}))\n"
                                "  n9 V E s0(r0)\n"
                                "  n10 F E s0(r0) mark -1\n"
                                "  n11 V E s0(r0)\n"
                                "  n12 F E s0(r0) mark -1\n"
                                "  n13 C E s0(r0)\n"
                                "line 3 stmt 3: 16(I,N)\n"
                                "  n14 V E s0(r0)\n"
                                "  n15 F B s0(r0) mark -1\n"
                                "  n16 V I s0(r0)\n"
                                "line 4 stmt 4: 0(Z,I)\n"
                                "  n17 V E s0(r0)\n"
                                "  n18 F E s0(r0) mark -1\n"
                                "  n19 V E s0(r0)\n"
                                "variables\n"
                                "  v18 Z E s0(r0)\n"
                                "  v19 N I s0(r0)\n"
                                "  v20 I E s0(r0)\n"
                                "FixedLengthNodes: -\n"
                                "PostUpdateList: -\n"
                                "CopyNeededVars: -\n"
                                "PostNodeList: -\n"
                                "row table: 5 rows, nothing recorded\n"
                                "live lists: stmt 4: 19\n");
}

}  // namespace
