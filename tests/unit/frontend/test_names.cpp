// Name entry, lookup with dynamic scope, variable nodes and call lists.
#include <gtest/gtest.h>

#include "frontend/names.h"
#include "scan_fixture.h"
#include "tables/static_tables.h"

using namespace kav;
using namespace kavtest;

namespace {

// Each test starts on fresh tables, which is why the literal row numbers below hold. Depth 1
// stands for a function being scanned, and eNTER copies it into the scope depth of new local
// variables.
class Names : public testing::Test {
protected:
    void SetUp() override
    {
        fresh_tables();
        ScanDepth[0] = 1;
    }
};

TEST_F(Names, EntryOfLocalsGlobalsAndLongNames)
{
    // Variable 18 is the first program row on fresh tables. A name of up to eight characters fits
    // in LocalNames, so LocalNameText stays -1.
    int a = eNTER('V', "ABCDEFGH");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(LocalKind[a], LocalKindCode::Var);
    EXPECT_EQ(LocalNameText[a], -1);
    EXPECT_EQ(LocalVar[a], 18);
    EXPECT_EQ(VarScopeDepth[18], 1);
    EXPECT_EQ(name8_text(VarCName[18]), "ABCDEFGH");

    ScanDepth[0] = 3;
    // Nine characters are split: the first eight go to LocalNames and the remaining "I" to row 0
    // of NameText, which LocalNameText then points to.
    int b = eNTER('V', "ABCDEFGHI");
    EXPECT_EQ(LocalNameText[b], 0);
    EXPECT_EQ(name8_text(NameText[0]), "I");
    EXPECT_EQ(NameText[0], make_name8("I"));
    EXPECT_EQ(LocalNames[b], make_name8("ABCDEFGH"));
    EXPECT_EQ(VarScopeDepth[LocalVar[b]], 3);

    Scan.LabelIndex = 4;
    int l = eNTER('L', "LOOP");
    EXPECT_EQ(LocalKind[l], LocalKindCode::Label);
    EXPECT_EQ(LocalVar[l], 4);  // the label's position, not a variable
    EXPECT_EQ(LSTVX, 19);

    // Globals have rows of their own, so numbering starts at 0 again, and their depth is 0 even
    // though ScanDepth is 3 here.
    int g = eNTER('G', "GLOBAL");
    EXPECT_EQ(g, 0);
    EXPECT_EQ(GlobalKind[g], GlobalKindCode::Var);
    EXPECT_EQ(VarScopeDepth[GlobalObject[g]], 0);
}

TEST_F(Names, LookupPrefersTheInnermostLocal)
{
    int caller_x = LocalVar[eNTER('V', "X")];
    // Raising the base starts a new function's locals but leaves the caller's rows in place. A
    // variable lookup still reaches them, which gives dynamic scope, until the callee enters an X
    // of its own.
    Scan.ScanLocalBase = LSTNX;  // a callee's scan starts here
    eNTER('V', "Y");
    EXPECT_EQ(gET("X"), std::make_pair(NameKind::Variable, caller_x));
    int own_x = LocalVar[eNTER('V', "X")];
    EXPECT_NE(own_x, caller_x);
    EXPECT_EQ(gET("X"), std::make_pair(NameKind::Variable, own_x));
}

TEST_F(Names, LabelsAreFoundOnlyInTheirOwnFunction)
{
    Scan.LabelIndex = 0;
    eNTER('L', "OUTER");  // a label of the caller
    Scan.ScanLocalBase = LSTNX;
    Scan.LabelIndex = 2;
    eNTER('L', "INNER");
    EXPECT_EQ(gET("INNER"), std::make_pair(NameKind::Label, 2));
    // The caller's label lies before the base and is passed over, unlike a caller's variable. The
    // name then counts as unknown, so a global variable is made, and the lookup below must find
    // that same row again.
    auto [kind, var] = gET("OUTER");
    EXPECT_EQ(kind, NameKind::Variable);  // a new global variable
    EXPECT_EQ(GlobalKind[GlobalNameCount], GlobalKindCode::Var);
    EXPECT_EQ(gET("OUTER"), std::make_pair(NameKind::Variable, var));
}

TEST_F(Names, NamesAreSignificantTo16Characters)
{
    // All four names share their first eight characters, so a lookup that ignored the rest, or
    // ignored that there is none, would return the wrong variable.
    int a = LocalVar[eNTER('V', "ABCDEFGHI")];
    int b = LocalVar[eNTER('V', "ABCDEFGHJ")];
    int c = LocalVar[eNTER('V', "ABCDEFGH")];
    int d = LocalVar[eNTER('V', "ABCDEFGHIJKLMNOP")];
    EXPECT_EQ(gET("ABCDEFGHI").second, a);
    EXPECT_EQ(gET("ABCDEFGHJ").second, b);
    EXPECT_EQ(gET("ABCDEFGH").second, c);
    EXPECT_EQ(gET("ABCDEFGHIJKLMNOP").second, d);
    // Sixteen characters are still accepted above; the seventeenth stops the run with status 99.
    // Entry and lookup both make this check.
    auto [status, out] = run_captured([] { gET("ABCDEFGHIJKLMNOPQ"); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed("NAME LONGER THAN 16 CHARACTERS: ABCDEFGHIJKLMNOPQ"));
    auto [status2, out2] = run_captured([] { eNTER('G', "ABCDEFGHIJKLMNOPQR"); });
    EXPECT_EQ(status2, 99);
}

TEST_F(Names, GlobalsEarliestRowWinsAndUnknownNamesBecomeVariables)
{
    // Two rows now carry the same name, and the lookup must return the variable of the earlier
    // one.
    int first = GlobalObject[eNTER('G', "G")];
    eNTER('G', "G");  // entry makes no search
    EXPECT_EQ(gET("G"), std::make_pair(NameKind::Variable, first));
    auto [kind, v] = gET("NEWNAME");
    EXPECT_EQ(kind, NameKind::Variable);
    EXPECT_EQ(VarScopeDepth[v], 0);
    EXPECT_EQ(gET("NEWNAME").second, v);
}

TEST_F(Names, AWorkspaceFunctionIsScannedAtItsFirstReference)
{
    add_workspace_function("SUB", {"Z<-SUB X", "Z<-X"});
    // Starting from depth 0, the scan set off by gET runs SUB at depth 1 and must put the caller's
    // depth back to 0 afterwards.
    ScanDepth[0] = 0;
    auto [kind, f] = gET("SUB");
    EXPECT_EQ(kind, NameKind::Function);
    EXPECT_EQ(f, 0);
    EXPECT_EQ(FnScanDepth[0], 1);
    EXPECT_EQ(FnStatementCount[0], 3);
    EXPECT_EQ(ScanDepth[0], 0);
    EXPECT_EQ(gET("SUB"), std::make_pair(NameKind::Function, 0));
    EXPECT_EQ(LSTFX, 0);  // scanned once
}

TEST_F(Names, NameTokens)
{
    struct Case {
        const char* text;
        int pos;
        const char* name;
        int after;
    };
    // The last column is the position after the call. A blank after the name is skipped, so "AB1
    // +" ends at 4, but trailing underscores are neither kept nor passed: "Q__ 1" gives Q and
    // stops at 1. An underscore inside a name stays, and where no name starts the position does
    // not move.
    const Case cases[] = {
        {"AB1 +", 0, "AB1", 4}, {"ABC_ ", 0, "ABC", 3}, {"X_1", 0, "X_1", 3},
        {"A+B", 2, "B", 3},     {"+A", 0, "", 0},       {"Q__ 1", 0, "Q", 1},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // nAME takes one class character per text character, so both strings share the same
        // positions.
        std::string classes;
        for (char ch : text)
            classes += char_class(ch);
        int pos = c.pos;
        EXPECT_EQ(nAME(classes, text, pos), c.name) << c.text;
        EXPECT_EQ(pos, c.after) << c.text;
    }
}

TEST_F(Names, VariableNodesAndCallLists)
{
    std::vector<int> nodes = pUT({5, 7});
    EXPECT_EQ(nodes, (std::vector<int>{4, 5}));
    EXPECT_EQ(NodeKind[4], NodeKindCode::Var);
    EXPECT_EQ(NodeLink[5], 7);
    EXPECT_EQ(PutNodes, nodes);

    // Two functions are made so that function 1 can get call sites while function 0 stays without
    // any.
    iNCX('F');
    iNCX('F');
    ADDCALLSTS(1, 1, 40);
    ADDCALLSTS(1, 2, 41);
    ADDCALLSTS(1, 3, 42);
    EXPECT_EQ(call_sites(1), (std::vector<int>{40, 41, 42}));
    // The ends are the first and last entries of the list, here 0 and 2 for three sites; a
    // function without call sites has -1 in both.
    EXPECT_EQ(CallListEnds[1][0], 0);
    EXPECT_EQ(CallListEnds[1][1], 2);
    EXPECT_EQ(CallListEnds[0][0], -1);
    EXPECT_EQ(CallListEnds[0][1], -1);
    EXPECT_TRUE(call_sites(0).empty());
}

}  // namespace
