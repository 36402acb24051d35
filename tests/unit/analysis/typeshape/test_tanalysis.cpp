// The passes of the per-function analysis: which uses are joined, what the
// joins write, which lines are re-walked, when a function comes to rest,
// and the instability report.  The re-walk is a stand-in that does what
// the statement walk's re-walk mode promises (the first pending use takes
// the join of what reaches it and leaves the list) and records each call.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "analysis/flow/function_store.h"
#include "analysis/typeshape/postwalk.h"
#include "analysis/typeshape/tanalysis.h"
#include "analysis/typeshape/treewalk.h"
#include "rewalk_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

struct RewalkCall {
    std::array<int, 3> R;
    std::vector<int> pending;  // PendingUseList as the call found it
    bool operator==(const RewalkCall&) const = default;
};

std::vector<RewalkCall> Calls;
bool RefreshUses = true;

void recording_rewalk(int mode, const std::array<int, 3>& R, int)
{
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(R[1], PendingUseList.front());
    Calls.push_back({R, PendingUseList});
    const int u = PendingUseList.front();
    if (RefreshUses)
        GLBCOPY(u, NodeNext[u]);
    PendingUseList.erase(PendingUseList.begin());
    PendingUseListEmpty = PendingUseList.empty();
}

// Puts the stand-in in place for one test and lowers nothing else.
class TAnalysis : public testing::Test {
protected:
    void SetUp() override
    {
        Calls.clear();
        RefreshUses = true;
        AnalysisRewalk = recording_rewalk;
    }
    void TearDown() override
    {
        AnalysisRewalk = TREEWALK;
        AnalysisPassLimit = 8;
    }

    // Compiles the workspace (every variable and node integer scalar) and
    // loads the main function's tables as the analysis finds them.
    static void load(const Workspace& ws)
    {
        ASSERT_TRUE(compile_and_give(ws, TypeInt, ScalarShape));
        RETRIEVE(2, 0);
    }

    // The passes over the main function, which must come to rest.
    static int passes()
    {
        int made = 0;
        auto [status, out] = run_captured([&] { made = tanalysis_passes(0); });
        EXPECT_EQ(status, -1) << out;
        return made;
    }
};

// I is integer before the loop and real inside it.  The loop is lines 2
// to 5, two statements (lines 2 and 3, lines 4 and 5); line 5 is a bare
// branch.
const Workspace IntegerThenReal = {
    {"MAIN", {"Z<-MAIN N", "I<-0", "L:I<-I+0.5", "->(I>N)/M", "J<-1", "->L", "M:Z<-I"}}};

TEST_F(TAnalysis, UsesReachedByOneDefinitionAreNotJoined)
{
    // The use of A disagrees with its definition, but one definition
    // reaches it and it has no second list: one pass, nothing written.
    load({{"MAIN", {"Z<-MAIN N", "A<-N", "Z<-A+1"}}});
    const int a = variable_named("A");
    NodeType[var_at(2, "A")] = TypeReal;
    NodeShape[var_at(2, "A")] = PairShape;
    EXPECT_EQ(passes(), 1);
    EXPECT_EQ(VarType[a], TypeInt);
    EXPECT_EQ(VarShape[a], ScalarShape);
    EXPECT_TRUE(Calls.empty());
}

TEST_F(TAnalysis, ALoopJoinsIntegerAndRealToRealThenComesToRest)
{
    // A statement that is a loop of its own is the only member of its
    // interval and a member of the enclosing one: examined twice in a
    // pass, the second time unchanged.
    const struct {
        const char* what;
        Workspace ws;
        int passes;
    } cases[] = {
        {"a loop of two statements", IntegerThenReal, 2},
        {"a statement that loops to itself", {{"MAIN", {"Z<-MAIN N", "I<-0", "L:I<-I+0.5", "->(I<N)/L", "Z<-I"}}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Calls.clear();
        load(c.ws);
        const int i = variable_named("I");
        NodeType[var_at(2, "I", 0)] = TypeReal;  // the target of I<-I+0.5
        const int use = var_at(2, "I", 1);
        EXPECT_EQ(passes(), c.passes);
        EXPECT_EQ(VarType[i], TypeReal);
        EXPECT_EQ(VarShape[i], ScalarShape);
        EXPECT_EQ(NodeType[use], TypeReal);
        // Z<-I is reached by the loop's definition alone: never re-walked.
        const std::vector<RewalkCall> want = {{{line_root(2), use, 2}, {use}}};
        EXPECT_EQ(Calls, want);
    }
}

TEST_F(TAnalysis, ShapeJoinsCompareByContent)
{
    // The two definitions are a scalar and a one-element vector: the use
    // joins to a one-element vector.  A use that already holds that shape
    // in a row of its own has not changed.
    const struct {
        const char* what;
        bool fresh_row_of_the_join;
        int passes;
        int var_shape;
    } cases[] = {
        {"a scalar use takes the joined shape", false, 2, OneElementShape},
        {"a fresh row of the same content is no change", true, 1, ScalarShape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Calls.clear();
        load(IntegerThenReal);
        NodeShape[var_at(2, "I", 0)] = OneElementShape;
        const int use = var_at(2, "I", 1);
        if (c.fresh_row_of_the_join) {
            NodeShape[use] = fresh_shape_row(1, 1, -1);
            ASSERT_NE(NodeShape[use], OneElementShape);
        }
        EXPECT_EQ(passes(), c.passes);
        EXPECT_EQ(VarShape[variable_named("I")], c.var_shape);
        EXPECT_EQ(Calls.size(), c.fresh_row_of_the_join ? 0u : 1u);
        if (!c.fresh_row_of_the_join) {
            EXPECT_EQ(NodeShape[use], OneElementShape);
        }
    }
}

TEST_F(TAnalysis, TwoUsesOfOneVariableShareTheirJoin)
{
    const Workspace ws = {{"MAIN", {"Z<-MAIN N", "I<-0", "L:I<-I+I", "->(I>N)/M", "J<-1", "->L", "M:Z<-I"}}};
    // Changed: both uses go to the one re-walk of their line.
    load(ws);
    NodeType[var_at(2, "I", 0)] = TypeReal;
    const int first = var_at(2, "I", 1), second = var_at(2, "I", 2);
    EXPECT_EQ(passes(), 2);
    ASSERT_EQ(Calls.size(), 2u);
    std::vector<int> both = Calls[0].pending;
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (std::vector<int>{first, second}));
    EXPECT_EQ(Calls[1].pending, std::vector<int>(Calls[0].pending.begin() + 1, Calls[0].pending.end()));
    EXPECT_EQ(NodeType[first], TypeReal);
    EXPECT_EQ(NodeType[second], TypeReal);
    // Unchanged: both are dropped.
    Calls.clear();
    load(ws);
    EXPECT_EQ(passes(), 1);
    EXPECT_TRUE(Calls.empty());
}

TEST_F(TAnalysis, ABareVariableStatementTakesItsJoinDirectly)
{
    // Line 2 is the bare use of I: it has nothing above it to re-walk and
    // takes the join itself; line 3's use is re-walked.
    load({{"MAIN", {"Z<-MAIN N", "I<-0", "L:I", "I<-I+0.5", "->(I>N)/M", "J<-1", "->L", "M:Z<-I"}}});
    NodeType[var_at(3, "I", 0)] = TypeReal;
    const int bare = line_root(2);
    const int use = var_at(3, "I", 1);
    ASSERT_EQ(NodeLink[bare], variable_named("I"));
    EXPECT_EQ(passes(), 2);
    EXPECT_EQ(NodeType[bare], TypeReal);
    const std::vector<RewalkCall> want = {{{line_root(3), use, 3}, {use}}};
    EXPECT_EQ(Calls, want);
}

TEST_F(TAnalysis, ASecondListSelectsAUseOfOneDefinition)
{
    // B<-A is reached by one definition of A and by the indexed assignment
    // A[1]<-N, which counts with the type of its indexing.
    load({{"MAIN", {"Z<-MAIN N", "A<-1 2 3", "L:A[1]<-N", "B<-A", "->(B[1]>N)/M", "J<-1", "->L", "M:Z<-B"}}});
    const int indexed = var_at(2, "A");
    NodeType[indexed] = NodeType[LineRoot[indexed]] = TypeReal;
    const int use = var_at(3, "A");
    const int r = NodeNext[use];
    ASSERT_EQ(UseDefA[r], 1);
    ASSERT_EQ(UseDefCountCol[r], 1);
    ASSERT_EQ(real_to_int(NCVTAIL[UseDefStart[r]]), indexed);
    EXPECT_EQ(passes(), 2);
    EXPECT_EQ(VarType[variable_named("A")], TypeReal);
    EXPECT_EQ(NodeType[use], TypeReal);
    const std::vector<RewalkCall> want = {{{line_root(3), use, 3}, {use}}};
    EXPECT_EQ(Calls, want);
}

TEST_F(TAnalysis, AUseWithoutDefinitionsTakesNoShapeJoin)
{
    // Data flow stops at such a use; made by hand here.  Its type comes
    // from the second list alone (the type of the application its one
    // node is an operand of), and its variable keeps its shape.
    load(IntegerThenReal);
    const int use = var_at(2, "I", 1);
    const int r = NodeNext[use];
    UseDefA[r] = 0;
    UseDefCountCol[r] = 1;
    UseDefStart[r] = put_reals({static_cast<double>(use)});
    NodeType[LineRoot[use]] = NodeType[use] = TypeReal;
    EXPECT_EQ(passes(), 1);
    EXPECT_EQ(VarType[variable_named("I")], TypeInt);
    EXPECT_EQ(VarShape[variable_named("I")], ScalarShape);
    EXPECT_TRUE(Calls.empty());
}

TEST_F(TAnalysis, StatementsZeroAndOneAreNeverExamined)
{
    // The uses of statement 3 filed under statement 1 instead.
    load(IntegerThenReal);
    NodeType[var_at(2, "I", 0)] = TypeReal;
    FlowTableBlock& f = Loaded.FlowTables;
    f.FlowTableE[1] = f.FlowTableE[3];
    f.FlowTableD[1] = f.FlowTableD[3];
    f.FlowTableD[3] = 0;
    EXPECT_EQ(passes(), 1);
    EXPECT_EQ(VarType[variable_named("I")], TypeInt);
    EXPECT_TRUE(Calls.empty());
}

TEST_F(TAnalysis, TheLastAllowedPassMayStillComeToRest)
{
    load(IntegerThenReal);
    NodeType[var_at(2, "I", 0)] = TypeReal;
    AnalysisPassLimit = 2;
    EXPECT_EQ(passes(), 2);
}

TEST_F(TAnalysis, AFunctionStillChangingInItsLastPassIsReported)
{
    const std::string report = "***** in function MAIN     lines \n"
                               "2 3\n"
                               "There possibly is a variable used both as boolean and integer to cause\n" +
                               framed("** TYPES OR SHAPES INSTABLE FOR TANALYSIS. PREMATURE EXIT.**");
    const struct {
        const char* what;
        int limit;
        bool refresh;
        std::size_t rewalks;
    } cases[] = {
        {"one pass allowed", 1, true, 1},
        {"a use the re-walk never refreshes changes in every pass", 8, false, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Calls.clear();
        load(IntegerThenReal);
        CurrentFnName = "MAIN    ";
        NodeType[var_at(2, "I", 0)] = TypeReal;
        AnalysisPassLimit = c.limit;
        RefreshUses = c.refresh;
        auto [status, out] = run_captured([] { tanalysis_passes(0); });
        EXPECT_EQ(status, ExitCompile);
        EXPECT_EQ(out, report);
        EXPECT_EQ(Calls.size(), c.rewalks);
    }
}

TEST_F(TAnalysis, AFunctionNotToAnalyseIsLeftAlone)
{
    load(IntegerThenReal);
    NodeType[var_at(2, "I", 0)] = TypeReal;
    FnToAnalyse.set(0, false);
    CurrentFnName = "OTHER";
    const int live_start = FnLiveSetStart[0];
    const double ncvtail_top = NcvtailTop;
    auto [status, out] = run_captured([] { TANALYSIS(0); });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(CurrentFnName, "OTHER");
    EXPECT_EQ(VarType[variable_named("I")], TypeInt);
    EXPECT_EQ(FnLiveSetStart[0], live_start);
    EXPECT_EQ(NcvtailTop, ncvtail_top);
    EXPECT_TRUE(Calls.empty());
}

TEST_F(TAnalysis, AtRestEveryStatementLineIsListedAndResultVariablesMade)
{
    // Line 2 is a bare branch (no expression); line 3 passes the vector
    // 2$A to a defined function, which gives it a variable of its own.
    load({{"MAIN", {"Z<-MAIN N", "A<-N", "->M", "M:Z<-(2$A) F A"}}, {"F", {"Z<-A F B", "Z<-A"}}});
    const int operand = app_at(3, Prim::Rotate);
    NodeShape[operand] = PairShape;
    FnToAnalyse.set(0, true);
    FnListCount[0] = 5;
    FixedLengthNodes = {line_root(1)};  // left from another function
    const int first = LSTVX + 1;
    auto [status, out] = run_captured([] { TANALYSIS(0); });
    ASSERT_EQ(status, -1) << out;
    EXPECT_EQ(CurrentFnName, "MAIN    ");
    EXPECT_EQ(FnListCount[0], 0);
    EXPECT_EQ(FnAnalysisValueA[0], first);
    EXPECT_EQ(FixedLengthNodes, std::vector<int>{operand});
    EXPECT_EQ(FnAnalysisValueB[0], LSTVX - first + 1);
    EXPECT_EQ(OpMark[NodeLink[operand]], first);
    // The live lists were made and filed on the way.
    EXPECT_EQ(Loaded.LiveSets.LiveSetsB.size(), static_cast<std::size_t>(Loaded.Tree.nodes()));
    EXPECT_GE(FnLiveSetStart[0], 0);
}

TEST(TAnalysisWalk, TheStatementWalkCarriesAJoinUpItsLine)
{
    ASSERT_TRUE(compile_and_give(IntegerThenReal, TypeInt, ScalarShape));
    NodeType[var_at(2, "I", 0)] = TypeReal;
    const int plus = app_at(2, Prim::Plus);
    RETRIEVE(2, 0);
    int made = 0;
    auto [status, out] = run_captured([&] { made = tanalysis_passes(0); });
    ASSERT_EQ(status, -1) << out;
    EXPECT_EQ(made, 2);
    EXPECT_EQ(NodeType[var_at(2, "I", 1)], TypeReal);
    EXPECT_EQ(NodeType[plus], TypeReal);
    EXPECT_EQ(NodeType[line_root(2)], TypeReal);
    EXPECT_EQ(VarType[variable_named("I")], TypeReal);
}

TEST(TAnalysisBlocks, MembersOfABlock)
{
    const std::vector<int> nodes = {5, 3, 4, -1, 1, 1, 2, 5, 0, -1};
    const struct {
        int cut;
        std::vector<int> members;
    } cases[] = {
        {0, {3, 4}},
        {4, {1, 2, 5, 0}},
        {3, {1, 1, 2, 5, 0}},
        {-4, {5, 3, 4}},   // all but the last three entries
        {-12, {}},         // more dropped than there are
        {7, {0}},
        {8, {}},
        {12, {}},          // past the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(block_members({c.cut}, nodes, 0), c.members) << "cut " << c.cut;
}

}  // namespace
