// SAVEVPROC: the saved copies of variables for code generation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/constants/cpropagate.h"
#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// Program variables up to row `last`, each with its own scope, type, shape,
// defining function and save reference.
void variables_up_to(int last)
{
    while (LSTVX < last) {
        const int v = new_var("S", LSTVX % 3, LSTVX + 100);
        VarScopeDepth[v] = v % 4;
        VarDefFn[v] = v + 200;
        VarSaveRef[v] = v + 300;
        VarValue[v] = num_const({1});
        VSINASM[v] = 1;
    }
}

TEST(Savevproc, OneCopyPerDistinctVariable)
{
    fresh_tables();
    variables_up_to(40);
    CopyNeededVars = {20, 20, 31};
    DeclaredVars = {7, 31};

    SAVEVPROC();

    EXPECT_EQ(CopyNeededVars, (std::vector<int>{20, 31}));
    EXPECT_EQ(SaveCopyVars, (std::vector<int>{41, 42}));
    EXPECT_EQ(LSTVX, 42);
    EXPECT_EQ(VarCName[41], make_name8("v41"));
    EXPECT_EQ(VarCName[42], make_name8("v42"));
    for (auto [copy, source] : {std::pair{41, 20}, std::pair{42, 31}}) {
        SCOPED_TRACE(copy);
        EXPECT_EQ(VarScopeDepth[copy], VarScopeDepth[source]);
        EXPECT_EQ(VarType[copy], VarType[source]);
        EXPECT_EQ(VarShape[copy], VarShape[source]);
        EXPECT_EQ(VarDefFn[copy], VarDefFn[source]);
        EXPECT_EQ(VarSaveRef[copy], VarSaveRef[source]);
        // Neither the constant nor the assignment count is copied.
        EXPECT_EQ(VarValue[copy], -1);
        EXPECT_EQ(VSINASM[copy], 0);
        EXPECT_EQ(VSTOFMT[copy], 0);
    }
    // Only 31 was declared: its copy is appended after the existing entries.
    EXPECT_EQ(DeclaredVars, (std::vector<int>{7, 31, 42}));
}

TEST(Savevproc, NothingToCopy)
{
    fresh_tables();
    variables_up_to(25);
    DeclaredVars = {20};

    SAVEVPROC();

    EXPECT_EQ(LSTVX, 25);
    EXPECT_TRUE(SaveCopyVars.empty());
    EXPECT_EQ(DeclaredVars, std::vector<int>{20});
}

}  // namespace
