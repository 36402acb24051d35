// The data-flow phase over a small call graph: link nodes, the non-local
// lists a callee leaves for its callers, and the name test of belong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/flow/dataflow.h"
#include "analysis/typeshape/callprep.h"
#include "base/command.h"
#include "driver/compile.h"
#include "frontend/names.h"
#include "frontend/scan.h"
#include "scan_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// Scans the workspace from MAIN and runs the phase; its output.
std::pair<int, std::string> analyse(const std::vector<std::pair<std::string, std::vector<std::string>>>& fns)
{
    fresh_tables();
    for (const auto& [name, lines] : fns)
        add_workspace_function(name, lines);
    return run_captured([] { compile_steps("MAIN", {1}, CompileStep::AnalyseDataflow); });
}

int variable(const char* name)
{
    auto [kind, v] = gET(name);
    EXPECT_EQ(kind, NameKind::Variable);
    return v;
}

std::vector<int> pool(int start, int count)
{
    if (count <= 0)
        return {};
    return std::vector<int>(IntPool.begin() + start, IntPool.begin() + start + count);
}

TEST(Dataflow, ACallerDefinitionBecomesALinkNodeOfTheCallee)
{
    auto [status, out] = analyse({{"MAIN", {"MAIN", "G<-1", "SUB"}}, {"SUB", {"SUB", "T<-G"}}});
    ASSERT_EQ(status, -1) << out;
    const int g = variable("G");
    const int sub = 1;
    ASSERT_EQ(FnLinkDefCount[sub], 1);
    const int link = FnLinkDefFirst[sub];
    EXPECT_EQ(NodeKind[link], NodeKindCode::Var);
    EXPECT_EQ(NodeLink[link], g);
    // The source is MAIN's assignment of G.
    ASSERT_EQ(FnLinkDefSrcCount[sub][0], 1);
    const int source = IntPool[FnLinkSrcStart[sub][0]];
    EXPECT_EQ(NodeLink[source], g);
    EXPECT_NE(source, link);
    EXPECT_EQ(FnLinkUseCount[sub], 0);
    EXPECT_EQ(FnLinkUseFirst[sub], -1);
    EXPECT_TRUE(FnToAnalyse[0] && FnToAnalyse[1]);
    // The callee's trace comes before its caller's.
    EXPECT_LT(out.find("INITBITV---[1]"), out.find("INITBITV---[0]"));
}

TEST(Dataflow, ACalleeLeavesItsNonlocalDefinitionsForItsCallers)
{
    auto [status, out] = analyse({{"MAIN", {"MAIN", "SUB", "B<-G"}}, {"SUB", {"SUB;T", "T<-1", "G<-T"}}});
    ASSERT_EQ(status, -1) << out;
    const int g = variable("G");
    const int sub = 1;
    // T is SUB's own; only G reaches SUB's exit as a non-local definition.
    const std::vector<int> defs = pool(FnNonlocalVarStart[sub], FnNonlocalDefCount[sub]);
    ASSERT_EQ(defs.size(), 1u);
    EXPECT_EQ(NodeLink[defs[0]], g);
    EXPECT_EQ(FnNonlocalUseCount[sub], 0);
}

TEST(Dataflow, IndexedAssignmentsOfTheCallerBecomeUseLinks)
{
    auto [status, out] =
        analyse({{"MAIN", {"MAIN", "G<-1 2", "G[1]<-0", "SUB"}}, {"SUB", {"SUB", "T<-G"}}});
    ASSERT_EQ(status, -1) << out;
    const int sub = 1;
    ASSERT_EQ(FnLinkUseCount[sub], 1);
    const int link = FnLinkUseFirst[sub];
    const int root = LineRoot[link];
    EXPECT_EQ(NodeKind[root], NodeKindCode::Apply);
    const int entry = NodeLink[root];
    EXPECT_EQ(OpLeft[entry], link);
    EXPECT_EQ(OpCode[entry], 1);
    EXPECT_EQ(OpClass[entry], OpClassCode::Link);
    // The indexed sources follow the plain ones.
    EXPECT_EQ(FnLinkUseSrcCount[sub][0], 1);
    EXPECT_EQ(FnLinkDefSrcCount[sub][0], 1);
    const int use_source = IntPool[FnLinkSrcStart[sub][0] + FnLinkDefSrcCount[sub][0]];
    EXPECT_EQ(NodeLink[use_source], variable("G"));
}

// The phase takes its function as an argument and hands the caller's
// working state back, for COMPILE as for constant flow's nested calls.
TEST(Dataflow, ThePhaseKeepsItsCallersState)
{
    fresh_tables();
    add_workspace_function("MAIN", {"MAIN", "G<-1", "SUB"});
    add_workspace_function("SUB", {"SUB", "T<-G"});
    Flow = DataflowState{};
    Flow.FlowFnIndex = 5;
    Flow.FlowFnName = "CALLER";
    auto [status, out] = run_captured([] {
        compile_steps("MAIN", {1}, CompileStep::AnnounceDataflow);
        DATAFLOW(0, {ElidedIndexNode, -1});
    });
    ASSERT_EQ(status, -1) << out;
    EXPECT_EQ(Flow.FlowFnIndex, 5);
    EXPECT_EQ(Flow.FlowFnName, "CALLER");
    EXPECT_TRUE(FnToAnalyse[0]);
    EXPECT_TRUE(FnToAnalyse[1]);
}

TEST(Dataflow, BelongAlsoMatchesRowsOfTheSameName)
{
    fresh_tables();
    const int a = iNCX('V'), b = iNCX('V'), a2 = iNCX('V');
    VarCName[a] = make_name8("A");
    VarCName[b] = make_name8("B");
    VarCName[a2] = make_name8("A");
    EXPECT_EQ(belong({a, b, a}, {a2}), (std::vector<int>{a, a}));
    EXPECT_EQ(belong({a, b}, {b}), (std::vector<int>{b}));
    EXPECT_TRUE(belong({a, b}, {}).empty());
}

}  // namespace

namespace {

TEST(ConsFlow, SingleAssignmentStateAndReadMarks)
{
    auto [status, out] = analyse({{"MAIN", {"MAIN", "B<-5", "C<-7", "Y<-X<-3", "A<-1", "A<-2", "V<-B+A+C", "U<-C+B"}}});
    ASSERT_EQ(status, -1) << out;
    const int a = variable("A"), b = variable("B"), c = variable("C"), u = variable("U"), v = variable("V"),
              x = variable("X"), y = variable("Y");
    EXPECT_EQ(VSINASM[a], -1);
    for (int once : {b, c, u, v, x, y})
        EXPECT_EQ(VSINASM[once], 1);
    // The read mark at a first assignment: the variable just assigned, or
    // the latest variable read while all were single.
    EXPECT_EQ(VarCopyB[x], -1);
    EXPECT_EQ(VarCopyB[y], x);
    EXPECT_EQ(VarCopyB[v], a);  // C, then A (assigned twice), then B no more
    EXPECT_EQ(VarCopyB[u], c);  // B on the right is read first
    const int assign = VarCopyA[y];
    ASSERT_EQ(NodeKind[assign], NodeKindCode::Apply);
    EXPECT_EQ(OpCode[NodeLink[assign]], 0);
    EXPECT_EQ(NodeLink[OpLeft[NodeLink[assign]]], y);
    ASSERT_GE(VarValue[b], 0);
    EXPECT_EQ(ConstValue[VarValue[b]], 5.0);
    ASSERT_GE(VarValue[a], 0);  // the value of the first assignment stays
    EXPECT_EQ(ConstValue[VarValue[a]], 1.0);
    EXPECT_FALSE(FnConsFlowFlag[0]);  // MAIN assigns globals
}

TEST(ConsFlow, AssignmentsThatAreNeitherVariablesNorIndexingStop)
{
    auto [status, out] = analyse({{"MAIN", {"MAIN", "A<-1 2", "(A+1)<-3"}}});
    EXPECT_EQ(status, 99);
    EXPECT_NE(out.find("33 INDEXED VARIABLE ASSIGNMENT EXPECTED"), std::string::npos) << out;
}

}  // namespace

namespace {

// The UseDefTable row of the exposed use of variable v in flow node s of
// the function last reloaded in mode 2.
int chain_row(int v, int s)
{
    const FlowTableBlock& t = Loaded.FlowTables;
    for (int i = 0; i < t.FlowTableD[s]; ++i) {
        const int n = t.FlowTableA[t.FlowTableE[s] + i];
        if (NodeLink[n] == v)
            return NodeNext[n];
    }
    return -1;
}

TEST(Dataflow, UsesAreChainedToTheAssignmentsThatReachThem)
{
    // Block 2 branches; blocks 3 and 4 assign A; block 5 uses it and B,
    // and assigns C before using it in the same block.
    auto [status, out] = analyse({{"MAIN", {"MAIN", "->(1=1)/L", "A<-1", "->M", "L:A<-2", "M:C<-1", "B<-A+C"}}});
    ASSERT_EQ(status, -1) << out;
    const int a = variable("A"), c = variable("C");
    RETRIEVE(2, 0);
    const int s = Loaded.Tree.StmtLineMap[5];  // the block of the last line
    const int row = chain_row(a, s);
    ASSERT_GE(row, 0);
    const std::vector<int> defs = ncvtail_ints(UseDefB[row], UseDefA[row]);
    ASSERT_EQ(defs.size(), 2u);
    for (int d : defs)
        EXPECT_EQ(NodeLink[d], a);
    EXPECT_NE(defs[0], defs[1]);
    EXPECT_EQ(chain_row(c, s), -1);  // assigned earlier in its block: not exposed
}

}  // namespace

namespace {

TEST(Dataflow, LinkNodesTakeTheJoinOfTheirIncomingDefinitions)
{
    auto [status, out] = analyse(
        {{"MAIN", {"MAIN", "->(1=1)/L", "G<-1", "->M", "L:G<-1.5", "M:SUB"}}, {"SUB", {"SUB", "T<-G"}}});
    ASSERT_EQ(status, -1) << out;
    const int g = variable("G");
    const int sub = 1;
    ASSERT_EQ(FnLinkDefCount[sub], 1);
    ASSERT_EQ(FnLinkDefSrcCount[sub][0], 2);  // both assignments reach the call
    const int s1 = IntPool[FnLinkSrcStart[sub][0]], s2 = IntPool[FnLinkSrcStart[sub][0] + 1];
    NodeType[s1] = 1;
    NodeShape[s1] = 0;
    NodeType[s2] = 2;
    NodeShape[s2] = 0;
    DEFNPREP(0, sub);
    EXPECT_EQ(VarType[g], 2);
    EXPECT_EQ(VarShape[g], 0);
    const int link = FnLinkDefFirst[sub];
    EXPECT_EQ(NodeType[link], 2);
    EXPECT_EQ(NodeShape[link], 0);
}

}  // namespace
