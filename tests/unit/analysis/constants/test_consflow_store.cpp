// What constant flow files with each function: the held-operand list in
// IntPool, the stream block in NCVTAIL, FnConsFlowFlag; and that a
// callee's constant flow, run inside a call, leaves its caller's as it
// was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/constants/consflow.h"
#include "analysis/flow/dataflow.h"
#include "consflow_fixture.h"
#include "frontend/names.h"

using namespace kav;
using namespace kavtest;

namespace {

// Two streams of 3 and 2 nodes: the nodes, the start of each, the length
// of each.
TEST(ConsFlowStore, TheStreamBlock)
{
    auto [status, out] = run_main({"Z<-A+B*C", "Y<-A+B"});
    ASSERT_EQ(status, -1) << out;
    ASSERT_EQ(FnStreamNodeCount[0], 5);
    EXPECT_EQ(FnStreamCount[0], 2);
    const std::vector<int> block = ncvtail_ints(FnStreamNodeStart[0], 9);
    EXPECT_EQ(texts({block.begin(), block.begin() + 5}),
              (Texts{"49(B,C)", "45(A,49(B,C))", "0(Z,45(A,49(B,C)))", "45(A,B)", "0(Y,45(A,B))"}));
    EXPECT_EQ(std::vector<int>(block.begin() + 5, block.end()), (std::vector<int>{0, 3, 3, 2}));
}

TEST(ConsFlowStore, NothingRecordedReservesNothing)
{
    auto [status, out] = run_main({"Z<-A", "A+B"});
    ASSERT_EQ(status, -1) << out;
    EXPECT_EQ(FnStreamNodeCount[0], 0);
    EXPECT_EQ(FnStreamCount[0], 0);
    EXPECT_EQ(FnStreamNodeStart[0], -1);
    EXPECT_EQ(FnConsFlowCount[0], 0);
    EXPECT_EQ(FnConsFlowStart[0], -1);
}

// Each line's list is closed by -3; a line that holds nothing adds
// nothing.
TEST(ConsFlowStore, TheHeldListsOfTheLines)
{
    auto [status, out] = run_main({"Z<-(A*B)+C*D", "Y<-A", "W<-(A+B)*C-D"});
    ASSERT_EQ(status, -1) << out;
    ASSERT_EQ(FnConsFlowCount[0], 4);
    const std::vector<int> list(IntPool.begin() + FnConsFlowStart[0], IntPool.begin() + FnConsFlowStart[0] + 4);
    EXPECT_EQ(texts(list), (Texts{"49(C,D)", "-3", "47(C,D)", "-3"}));
    EXPECT_EQ(held_list(0), texts(list));  // as RETRIEVE reloads it
}

// The variables the analysis made are handed to code generation in
// columns of their own: the held list stays where constant flow filed it.
TEST(ConsFlowStore, TheHeldListOutlastsTheHandOverOfTheAnalysisVariables)
{
    auto [status, out] = run_main({"Z<-(A*B)+C*D", "Y<-A", "W<-(A+B)*C-D"});
    ASSERT_EQ(status, -1) << out;
    FnAnalysisValueA[0] = 40;  // three variables from 40 on
    FnAnalysisValueB[0] = 3;
    keep_analysis_vars();
    EXPECT_EQ(FnAnalysisVarStart[0], 40);
    EXPECT_EQ(FnAnalysisVarCount[0], 3);
    ASSERT_EQ(FnConsFlowCount[0], 4);
    EXPECT_EQ(held_list(0), (Texts{"49(C,D)", "-3", "47(C,D)", "-3"}));
}

struct FlagCase {
    const char* what;
    std::vector<std::string> body;  // Q's header and lines
    bool flag;
};

const FlagCase FlagCases[] = {
    {"result and parameter only", {"R<-Q X", "X<-1", "R<-X"}, true},
    {"a header local and the output variable", {"R<-Q X;T", "T<-X", "[]<-T", "R<-T"}, true},
    {"the output variable without header locals", {"R<-Q X", "[]<-X", "R<-X"}, false},
    {"a global", {"R<-Q X", "G<-X", "R<-G"}, false},
    // An indexed assignment does not count.
    {"an indexed assignment of a global", {"R<-Q X", "A[1]<-X", "R<-X"}, true},
};

TEST(ConsFlowStore, FnConsFlowFlag)
{
    for (const FlagCase& c : FlagCases) {
        auto [status, out] = run_main({"Z<-Q B"}, {{"Q", c.body}});
        ASSERT_EQ(status, -1) << c.what << "\n" << out;
        EXPECT_EQ(FnConsFlowFlag[2], c.flag) << c.what;
        EXPECT_FALSE(FnConsFlowFlag[0]);  // MAIN assigns globals
    }
}

// G's constant flow runs inside MAIN's walk, while a segment of MAIN's
// chain is set aside and a frame is pushed; MAIN's recorded stream and
// held list of the line before are kept, and each function files its own.
TEST(ConsFlowStore, ACalleesConstantFlowLeavesTheCallersAlone)
{
    auto [status, out] = run_main({"Y<-(A*B)+C*D", "Z<-(G A*B)+C*D"}, {{"G", {"R<-G X", "R<-(X*X)+X*X"}}});
    ASSERT_EQ(status, -1) << out;
    const int g = 2;
    EXPECT_EQ(streams_of(0), (std::vector<Texts>{{"49(C,D)", "49(A,B)", "45(49(A,B),49(C,D))", "0(Y,45(49(A,B),49(C,D)))"}}));
    EXPECT_EQ(held_list(0), (Texts{"49(C,D)", "-3", "49(C,D)", "-3"}));
    EXPECT_EQ(streams_of(g), (std::vector<Texts>{{"49(X,X)", "49(X,X)", "45(49(X,X),49(X,X))", "0(R,45(49(X,X),49(X,X)))"}}));
    EXPECT_EQ(held_list(g), (Texts{"49(X,X)", "-3"}));
}

// H assigns only its result, but calls P, which assigns a global.
TEST(ConsFlowStore, ACalleeDoesNotChangeItsCallersFlag)
{
    auto [status, out] = run_main({"Z<-H A"}, {{"H", {"R<-H X", "R<-P X"}}, {"P", {"R<-P X", "T<-X", "R<-T"}}});
    ASSERT_EQ(status, -1) << out;
    EXPECT_TRUE(FnConsFlowFlag[2]);
    EXPECT_FALSE(FnConsFlowFlag[3]);
}

// An impossible VSINASM value stops both kinds of assignment with the
// same framed text.
TEST(ConsFlowStore, AnImpossibleAssignmentStateStops)
{
    for (const char* line : {"Z<-1", "Z[1]<-0"}) {
        fresh_tables();
        add_workspace_function("MAIN", {"MAIN", line});
        auto [status, out] = run_captured([] {
            compile_steps("MAIN", {1}, CompileStep::AnnounceDataflow);
            VSINASM[gET("Z").second] = 7;
            DATAFLOW(0, {ElidedIndexNode, -1});
        });
        EXPECT_EQ(status, 99) << line;
        EXPECT_NE(out.find(framed("COMPILER ERROR: VSINASM MUST BE _1 OR 0 OR 1")), std::string::npos) << out;
    }
}

}  // namespace
