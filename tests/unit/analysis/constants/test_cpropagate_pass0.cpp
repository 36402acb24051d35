// Pass 0 of constant propagation over whole workspaces.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/constants/cpropagate.h"
#include "analysis_fixture.h"
#include "consflow_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// Reads the first element of the variable's constant, found through its row in VarValue. A
// negative row means no constant and gives -999, a number that none of the definitions below
// produces.
double value_of(const char* name)
{
    const int v = variable_named(name);
    return VarValue[v] < 0 ? -999 : ConstValue[VarValue[v]];
}

// The entry must come before the pass, on the same state. That state is dropped on return, so the
// tests read the results from the global variable tables.
void pass0()
{
    CPropState cp;
    cp_entry(cp, 0);
    cp_pass0(cp);
}

TEST(CpPass0, ChainOfDefinitionsAcrossFunctions)
{
    // Constant flow folds inside one function: it values only X.
    const auto [status, out] = run_dataflow({{"MAIN", {"MAIN", "F", "G", "H"}},
                                             {"H", {"H", "Z<-Y*2"}},
                                             {"G", {"G", "Y<-X+1"}},
                                             {"F", {"F", "X<-5"}}});
    ASSERT_EQ(status, -1) << out;
    // These checks show that Y and Z start unvalued, so the values found later, 5+1=6 and 6*2=12,
    // come from the pass.
    ASSERT_EQ(value_of("X"), 5);
    ASSERT_EQ(value_of("Y"), -999);
    ASSERT_EQ(value_of("Z"), -999);

    pass0();

    EXPECT_EQ(value_of("X"), 5);
    EXPECT_EQ(value_of("Y"), 6);
    EXPECT_EQ(value_of("Z"), 12);
    EXPECT_EQ(VarType[variable_named("Z")], TypeInt);
    EXPECT_EQ(VarShape[variable_named("Z")], ScalarShape);
}

TEST(CpPass0, AVariableAssignedTwiceCarriesNothing)
{
    const auto [status, out] = run_dataflow({{"MAIN", {"MAIN", "F", "H"}},
                                             {"H", {"H", "Y<-X+1"}},
                                             {"F", {"F", "X<-5", "X<-6"}}});
    ASSERT_EQ(status, -1) << out;
    pass0();
    // Neither 5 nor 6 may be kept for X, and so Y, which reads X, gets no value either.
    EXPECT_EQ(value_of("X"), -999);
    EXPECT_EQ(value_of("Y"), -999);
}

}  // namespace
