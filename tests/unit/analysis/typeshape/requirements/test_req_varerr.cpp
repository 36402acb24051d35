// The variable conflict report: five lines naming the function, the line
// walked, the variables and the line at which the change in progress began.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/typeshape/backpush.h"
#include "base/command.h"
#include "scan_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// Each test captures what VARERR prints and compares it with the whole expected text, so a changed
// blank or line break fails as surely as a wrong number.
class VariableReport : public testing::Test {
protected:
    // The report's two lines are analysis state that other tests leave
    // behind, so each test starts from the lines a fresh walk has.
    void SetUp() override
    {
        fresh_tables();
        // The name is padded with blanks to eight characters, while the expected text has "COUNT"
        // followed directly by a line break, so the tests also pin that the padding is dropped.
        CurrentFnName = "COUNT   ";
        ReportWalkedLine = 0;
        // -1 means that no change is in progress. Row 0 is a real line, so 0 could not serve as
        // that mark.
        ReportChangeLine = -1;
    }
    void TearDown() override
    {
        ReportWalkedLine = 0;
        ReportChangeLine = -1;
    }
    static int variable(const char* name)
    {
        const int v = iNCX('V');
        VarCName[v] = make_name8(name);
        return v;
    }
    static std::string report(const std::string& fn, int line, const std::string& names, int change_line)
    {
        return " *** In fn " + fn + "\n at line " + std::to_string(line) + "\n variable " + names +
               "\n (excluding comments, * or in\nanother line but due to a var. type-shape change in line " +
               std::to_string(change_line) + ")\n";
    }
    static std::string printed(const std::vector<int>& vars)
    {
        return run_captured([&] { VARERR(vars); }).second;
    }
};

TEST_F(VariableReport, NamesTheVariablesAsTheirRowsRunTogether)
{
    const int x = variable("X");
    const int y = variable("Y");
    const int full = variable("ABCDEFGH");
    // A name shorter than eight characters ends the printed text, so X followed by Y gives "X".
    // ABCDEFGH fills its row with no end in it, and the text goes on into Y as "ABCDEFGHY".
    const struct {
        const char* what;
        std::vector<int> vars;
        std::string names;
    } cases[] = {
        {"one variable", {x}, "X"},
        {"none", {}, ""},
        {"a short first name hides the second", {x, y}, "X"},
        {"a first name of 8 characters runs into the next", {full, y}, "ABCDEFGHY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(printed(c.vars), report("COUNT", 0, c.names, 0));
    }
}

TEST_F(VariableReport, FunctionNameOfEightCharactersIsPrintedWhole)
{
    CurrentFnName = "LONGNAME";
    EXPECT_EQ(printed({variable("X")}), report("LONGNAME", 0, "X", 0));
}

TEST_F(VariableReport, LinesOfTheWalkAndOfTheChangeInProgress)
{
    const int x = variable("X");
    // The fifth line takes the change line unless it is -1, and then repeats the walked line: 7
    // and -1 print 7 and 7. With 12 and 0 it must print 0, which a test for a positive line would
    // get wrong.
    const struct {
        const char* what;
        int walked, change;
        int line2, line5;
    } cases[] = {
        {"outside any walk", 0, -1, 0, 0},
        {"a walk, no change in progress", 7, -1, 7, 7},
        {"a change that began at another line", 7, 3, 7, 3},
        {"a change that began at row 0", 12, 0, 12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportWalkedLine = c.walked;
        ReportChangeLine = c.change;
        EXPECT_EQ(printed({x}), report("COUNT", c.line2, "X", c.line5));
    }
}

}  // namespace
