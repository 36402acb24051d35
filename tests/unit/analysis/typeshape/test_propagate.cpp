// Type propagation: workspaces run through the compile sequence, whose last
// step propagates into the main function and, call by call, into every
// function it reaches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/typeshape/callprep.h"
#include "analysis/typeshape/primrules.h"
#include "analysis/typeshape/propagate.h"
#include "analysis/typeshape/treewalk.h"
#include "propagate_fixture.h"
#include "tables/static_tables.h"

using namespace kav;
using namespace kavtest;

namespace {

// MAIN calls F twice, F calls G: one propagation each, numbered in the
// order they start, each inside its caller's.
TEST(Propagate, BannersCountAcrossNestedPropagations)
{
    auto [status, out] = propagate_workspace(
        {{"MAIN", {"MAIN X", "F X", "F X"}}, {"F", {"F Y", "G Y"}}, {"G", {"G Z", "Z"}}});
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out, banner("MAIN", 1) + banner("F", 2) + banner("G", 3));
    for (int f = 0; f <= 2; ++f) {
        EXPECT_TRUE(FnPropagated[f]) << f;
        EXPECT_TRUE(FnToAnalyse[f]) << f;
        EXPECT_EQ(FnListCount[f], 0) << f;
    }
    EXPECT_EQ(PropagationCount, 3);
    // After the nested runs the messages name the one that ran last.
    EXPECT_EQ(CurrentFnName, "G       ");
}

TEST(Propagate, ArgumentsAndResultsFlowThroughACall)
{
    auto [status, out] =
        propagate_workspace({{"MAIN", {"Z<-MAIN X", "Z<-F X"}}, {"F", {"R<-F Y", "R<-Y"}}}, "MAIN I", {1, 1, 3});
    ASSERT_EQ(status, -1) << out;
    const int f = function_named("F");
    const int call = app_at(1, f, true);
    for (int node : {call, FnRightParam[f], FnResultNode[f], FnResultNode[0]}) {
        EXPECT_EQ(NodeType[node], TypeInt) << node;
        EXPECT_TRUE(same_shape(NodeShape[node], TripleShape)) << node;
    }
    EXPECT_EQ(VarType[variable_named("Z")], TypeInt);
    EXPECT_TRUE(same_shape(VarShape[variable_named("Z")], TripleShape));
    EXPECT_EQ(FnParmTypes[f][0], TypeInt);
}

// A call of the function under propagation joins the arguments into the
// parameters and takes the result variable as it stands: a boolean scalar
// before the result has a shape.
TEST(Propagate, RecursiveCallsUseTheParameterJoins)
{
    const struct {
        const char* what;
        std::vector<std::string> body;
        int result_type;  // of R, the recursive call and the call in MAIN
        int param_type;   // of F's parameter
    } cases[] = {
        {"before the result has a shape", {"R<-F Y", "R<-F Y"}, TypeBool, TypeInt},
        {"after the result has one", {"R<-Y", "R<-F Y"}, TypeInt, TypeInt},
        {"a wider argument widens the parameter", {"R<-Y", "R<-F Y+0.5"}, TypeReal, TypeReal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> F = {"R<-F Y"};
        F.insert(F.end(), c.body.begin(), c.body.end());
        auto [status, out] = propagate_workspace({{"MAIN", {"Z<-MAIN X", "Z<-F X"}}, {"F", F}});
        ASSERT_EQ(status, -1) << out;
        EXPECT_EQ(out, banner("MAIN", 1) + banner("F", 2));
        const int f = function_named("F");
        const int R = variable_named("R");
        EXPECT_EQ(VarType[R], c.result_type);
        EXPECT_EQ(VarShape[R], ScalarShape);
        EXPECT_EQ(NodeType[app_at(2, f, true, 0, f)], c.result_type);
        EXPECT_EQ(NodeType[app_at(1, f, true)], c.result_type);
        EXPECT_EQ(NodeShape[app_at(1, f, true)], ScalarShape);
        EXPECT_EQ(VarType[variable_named("Y")], c.param_type);
        EXPECT_EQ(FnParmTypes[f][0], c.param_type);
    }
}

// The second call's wider argument propagates into F again; F's wider
// result reaches the first call, and the line above it is re-walked.
TEST(Propagate, AWiderArgumentPropagatesAgainAndTheResultReachesEveryCall)
{
    auto [status, out] = propagate_workspace(
        {{"MAIN", {"Z<-MAIN X", "A<-F X", "Z<-F X+0.5"}}, {"F", {"R<-F Y", "R<-Y"}}});
    ASSERT_EQ(status, -1) << out;
    EXPECT_EQ(out, banner("MAIN", 1) + banner("F", 2) + banner("F", 3));
    const int f = function_named("F");
    EXPECT_EQ(FnParmTypes[f][0], TypeReal);
    EXPECT_EQ(NodeType[app_at(1, f, true)], TypeReal);
    EXPECT_EQ(NodeType[app_at(2, f, true)], TypeReal);
    EXPECT_EQ(VarType[variable_named("A")], TypeReal);
    EXPECT_EQ(VarType[variable_named("Z")], TypeReal);
    EXPECT_FALSE(FnTreewalkFlag[f]);
}

// A left argument wider than the left parameter has the call examined
// again: one renewed propagation, with both parameters' types.
TEST(Propagate, AWiderLeftArgumentPropagatesAgainOnce)
{
    auto [status, out] = propagate_workspace(
        {{"MAIN", {"Z<-MAIN X", "A<-2 G X", "Z<-0.5 G X"}}, {"G", {"R<-L G Y", "R<-L+Y"}}});
    ASSERT_EQ(status, -1) << out;
    EXPECT_EQ(out, banner("MAIN", 1) + banner("G", 2) + banner("G", 3));
    const int g = function_named("G");
    EXPECT_EQ(FnParmTypes[g][1], TypeReal);
    EXPECT_EQ(FnParmTypes[g][0], TypeInt);
    EXPECT_EQ(VarType[variable_named("L")], TypeReal);
    EXPECT_EQ(VarType[variable_named("Y")], TypeInt);
    EXPECT_EQ(VarType[variable_named("A")], TypeReal);
    EXPECT_EQ(VarType[variable_named("Z")], TypeReal);
}

// Each indexing walked after an iota of no known value is filed with that
// iota, once, in the row table of its row; the iota of one row does not
// reach the next.
TEST(Propagate, TheRowTableFilesEachIndexingAfterAnOpenIota)
{
    auto [status, out] = propagate_workspace({{"MAIN", {"MAIN N", "A<-!N", "B<-A[1]", "C<-A[!N]", "D<-(!N)[1]"}}});
    ASSERT_EQ(status, -1) << out;
    std::vector<std::vector<int>> want(FnTreeCount[0]);
    want[3] = {app_at(3, Prim::Index), app_at(3, Prim::Iota)};
    want[4] = {app_at(4, Prim::Index), app_at(4, Prim::Iota)};
    EXPECT_EQ(filed_rows(0), want);
}

// Every run files a table of its own; an iota known to equal a constant
// records nothing.
TEST(Propagate, ARunFilesANewRowTable)
{
    auto [status, out] = propagate_workspace({{"MAIN", {"MAIN N", "C<-N[!N]"}}});
    ASSERT_EQ(status, -1) << out;
    const int first = FnTpropTableStart[0];
    std::vector<std::vector<int>> want(FnTreeCount[0]);
    want[1] = {app_at(1, Prim::Index), app_at(1, Prim::Iota)};
    EXPECT_EQ(filed_rows(0), want);
    NodeValue[app_at(1, Prim::Iota)] = TrueConst;
    run_captured([] { TPROPAGATE(1, 0); });
    EXPECT_NE(FnTpropTableStart[0], first);
    EXPECT_EQ(filed_rows(0), std::vector<std::vector<int>>(FnTreeCount[0]));
}

// A statement that is a bare variable takes its variable's data; a branch
// to one requires it to be boolean.
TEST(Propagate, BareVariableStatements)
{
    const struct {
        const char* what;
        std::vector<std::string> lines;
        int status;
        const char* tail;  // the output after the banner
    } cases[] = {
        {"a use", {"MAIN X", "Y<-X=1", "Y"}, -1, ""},
        {"a boolean branch", {"MAIN X", "Y<-X=1", "->L*Y", "L:Y"}, -1, ""},
        {"an integer branch", {"MAIN X", "Y<-X+1", "->L*Y", "L:Y"}, 99, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto [status, out] = propagate_workspace({{"MAIN", c.lines}});
        EXPECT_EQ(status, c.status) << out;
        if (c.tail)
            EXPECT_EQ(out, banner("MAIN", 1) + c.tail);
        else
            EXPECT_NE(out.find(" at line 2\n"), std::string::npos) << out;
        const int bare = line_root(2);
        EXPECT_EQ(NodeType[bare], VarType[variable_named("Y")]);
        EXPECT_EQ(NodeShape[bare], ScalarShape);
    }
}

TEST(Propagate, ABareVariableWithoutShapeStops)
{
    // The row that assigns Y is taken out of the tree block, so that the
    // bare use meets Y without a shape; a use known to equal a constant is
    // not looked at.
    for (bool known : {false, true}) {
        SCOPED_TRACE(known ? "known constant" : "no constant");
        ASSERT_EQ(propagate_workspace({{"MAIN", {"MAIN X", "Y<-X", "Y"}}}).first, -1);
        IntPool[FnTreeStart[0] + 1] = -1;
        VarShape[variable_named("Y")] = NoShape;
        NodeValue[line_root(2)] = known ? TrueConst : -1;
        auto [status, out] = run_captured([] { TPROPAGATE(1, 0); });
        if (known) {
            EXPECT_EQ(status, -1) << out;
            EXPECT_EQ(NodeShape[line_root(2)], ScalarShape);
        } else {
            EXPECT_EQ(status, 99);
            EXPECT_EQ(out, banner("MAIN", 2) + framed(ErrorMessages(39)));
        }
        EXPECT_TRUE(filed_rows(0)[1].empty());
    }
}

TEST(Propagate, AResultWithoutValueStops)
{
    auto [status, out] = propagate_workspace({{"MAIN", {"Z<-MAIN X", "X"}}});
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, banner("MAIN", 1) + framed("*** FUNCION RETURN VALUE IN MAIN     MISSING ***"));
    EXPECT_FALSE(FnToAnalyse[0]);
}

TEST(Propagate, AFunctionWithoutResultIsStillMarkedForAnalysis)
{
    auto [status, out] = propagate_workspace({{"MAIN", {"MAIN X", "F X"}}, {"F", {"F Y", "Q<-Y"}}});
    ASSERT_EQ(status, -1) << out;
    EXPECT_TRUE(FnToAnalyse[function_named("F")]);
    EXPECT_EQ(filed_rows(function_named("F")).size(), static_cast<size_t>(FnTreeCount[function_named("F")]));
}

// An assignment whose joined shape is the general one: VARERR's lines, the
// close of the rank-change report, the stop line.
TEST(Propagate, AnAssignmentThatChangesRankStops)
{
    auto [status, out] =
        propagate_workspace({{"MAIN", {"Z<-MAIN X", "Y<-1 2 3", "Y<-2 2#Y", "Z<-Y"}}}, "MAIN I", {1, 1, 3});
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, banner("MAIN", 1) +
                       " *** In fn MAIN\n at line 2\n variable Y\n (excluding comments, * or in\n"
                       "another line but due to a var. type-shape change in line 2)\n"
                       " changed rank. %%%\n"
                       "%%%  Please change program to decouple different uses of same variable using\n"
                       "distinct names. %%%\n" +
                       StopLineText);
}

}  // namespace
