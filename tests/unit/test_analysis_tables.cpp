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

}  // namespace
