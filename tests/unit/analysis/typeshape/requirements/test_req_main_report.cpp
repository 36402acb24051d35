// The main-function parameter type report: a parameter or nested item of
// the main function, whose type the compile command fixes, would have to
// take another type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/shaperules/shaperules.h"
#include "analysis_fixture.h"
#include "frontend/parse.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

// Callers pass type names padded to seven characters and "LEFT " padded to five, because the
// expected text must match the printed one exactly.
std::string report(const std::string& prefix, const std::string& is, const std::string& should)
{
    return "The " + prefix + " parameter to the main function is said to be " + is + ".\nBut is should be " + should +
           ".  Please recompile with new type spec.\n" + framed("Or decouple the uses of that input variable.");
}

struct Case {
    const char* what;
    std::vector<int> vars;
    int type;
    std::string out;  // empty: no report
};

void expect_reports(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [status, out] = run_captured([&] { MAINPARMCHECK(c.vars, c.type); });
        // A report stops with status 99; -1 means the call returned normally, and the empty text
        // then also checks that nothing was printed.
        EXPECT_EQ(status, c.out.empty() ? -1 : 99);
        EXPECT_EQ(out, c.out);
    }
}

// Z<-L MAIN R with nested arguments: the left items C (integer) and D
// (real), the right items A (boolean) and B (character).
class NestedMain : public testing::Test {
protected:
    void SetUp() override
    {
        auto [status, out] = compile_workspace({{"MAIN", {"Z<-L MAIN R", "(A B)<-R", "(C D)<-L", "Z<-A+D"}}},
                                               "MAIN (IE)(BC)", {1, 0, 1, -1, 0, 0});
        ASSERT_EQ(status, -1) << out;
        a = variable_named("A"), b = variable_named("B"), c = variable_named("C"), d = variable_named("D");
        r = variable_named("R"), l = variable_named("L"), z = variable_named("Z");
        // MainInputVars holds the items of the right argument and MainInputNames those of the
        // left, in source order; the position in the list gives the number in a report.
        ASSERT_EQ(MainInputVars, (std::vector<int>{a, b}));
        ASSERT_EQ(MainInputNames, (std::vector<int>{c, d}));
        // The codes follow from the letters of the compile command: IE makes C integer (1) and D
        // real (2), BC makes A boolean (0) and B character (3).
        ASSERT_EQ((std::vector<int>{VarType[a], VarType[b], VarType[c], VarType[d]}), (std::vector<int>{0, 3, 1, 2}));
    }
    int a = -1, b = -1, c = -1, d = -1, r = -1, l = -1, z = -1;
};

TEST_F(NestedMain, NamesTheParameterOrTheItem)
{
    // R and L are given types here because the reports quote the variable's present type.
    VarType[r] = TypeInt;
    VarType[l] = TypeBool;
    // B is second in MainInputVars with type 3, so a change to 4 reads "2th RIGHT", CHARACT to
    // GENERAL. An item is reported when it stands alone in the list: A together with C gives
    // nothing, while a list with both parameters reports the right one.
    expect_reports({
        {"first right item", {a}, 1, report("1th RIGHT", "BOOLEAN", "INTEGER")},
        {"second right item", {b}, 4, report("2th RIGHT", "CHARACT", "GENERAL")},
        {"first left item", {c}, 2, report("1th LEFT ", "INTEGER", "REAL   ")},
        {"second left item", {d}, 3, report("2th LEFT ", "REAL   ", "CHARACT")},
        {"right parameter", {r}, 2, report("RIGHT", "INTEGER", "REAL   ")},
        {"left parameter", {l}, 1, report("LEFT ", "BOOLEAN", "INTEGER")},
        {"both parameters: the right comes first", {l, r}, 2, report("RIGHT", "INTEGER", "REAL   ")},
        {"no variable", {}, 2, ""},
        {"the result variable", {z}, 2, ""},
        {"a right item with a left item", {a, c}, 2, ""},
    });
}

TEST(MainReport, MonadicMainLooksOnlyAtTheRight)
{
    auto [status, out] = compile_workspace({{"MAIN", {"Z<-MAIN X", "Y<-X", "Z<-Y"}}}, "MAIN I", {1, 0});
    ASSERT_EQ(status, -1) << out;
    const int x = variable_named("X"), y = variable_named("Y");
    // Y is planted as a left item, so a check that looked at the left side of a monadic main
    // function would report it.
    MainInputNames = {y};  // no left side to examine
    expect_reports({
        {"the parameter", {x}, 2, report("RIGHT", "INTEGER", "REAL   ")},
        {"another variable", {y}, 2, ""},
    });
    // The list is global and would carry the planted item into later tests.
    MainInputNames.clear();
}

TEST(MainReport, NiladicMainNeverReports)
{
    auto [status, out] = compile_workspace({{"MAIN", {"Z<-MAIN", "Z<-1"}}});
    ASSERT_EQ(status, -1) << out;
    const int z = variable_named("Z");
    // Z is planted as a right item to show that a main function without parameters gets no report
    // even when the list is filled.
    MainInputVars = {z};
    expect_reports({{"an item", {z}, 2, ""}});
    MainInputVars.clear();
}

// The report stops a type change of a main parameter before anything but
// the changing node has changed.
TEST_F(NestedMain, ReachedFromTheTypeChange)
{
    const int use = nodes_of(d).back();  // D in Z<-A+D
    // The node starts as real, so finding it general after the stop proves that the node was
    // written before the check, while the variable still has its old type.
    NodeType[use] = TypeReal;
    const int before = VarType[d];
    auto [status, out] = run_captured([&] { TYPECHANGE({d}, TypeGeneral, use); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, report("2th LEFT ", "REAL   ", "GENERAL"));
    EXPECT_EQ(NodeType[use], TypeGeneral);
    EXPECT_EQ(VarType[d], before);
}

// A real parameter or item used as a reshape count is pushed to integer,
// which the compile command does not allow.
TEST(MainReport, ReachedFromTheTypePushOfAReshapeCount)
{
    const struct {
        const char* what;
        Workspace ws;
        std::string lparm;
        std::vector<int> rparm;
        const char* count;
        std::string out;
    } cases[] = {
        {"the parameter", {{"MAIN", {"Z<-MAIN X", "Z<-X#5"}}}, "MAIN E", {1, 0}, "X",
         report("RIGHT", "REAL   ", "INTEGER")},
        {"a nested item", {{"MAIN", {"Z<-MAIN R", "(A B)<-R", "Z<-B#5"}}}, "MAIN (IE)", {1, 0, 0}, "B",
         report("2th RIGHT", "REAL   ", "INTEGER")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto [status, out] = compile_workspace(c.ws, c.lparm, c.rparm);
        ASSERT_EQ(status, -1) << out;
        const int v = variable_named(c.count);
        set_variable(v, TypeReal, ScalarShape);
        const int reshape = applications_of(Prim::Reshape).at(0);
        // rESHAPE takes no arguments and works from the walk context, so the context is reset to
        // drop the previous case's state and then aimed at this reshape.
        Tw = ShapeWalkContext{};
        set_walk_context(reshape);
        auto [status2, out2] = run_captured([] { rESHAPE(); });
        EXPECT_EQ(status2, 99);
        EXPECT_EQ(out2, c.out);
        EXPECT_EQ(VarType[v], TypeReal);
        // With the type unchanged and no lowering noted, the stop came before the variable was
        // written.
        EXPECT_EQ(VarTypeLowered, 0);
    }
}

}  // namespace
