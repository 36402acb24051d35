// The analysis dump: the text of shapes, and of one small function after
// its lists for code generation and its result variables are made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/flow/function_store.h"
#include "analysis/typeshape/postwalk.h"
#include "frontend/analysis_dump.h"
#include "rewalk_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// The expected texts show the whole notation: the row number, then in brackets the rank and
// lengths, with ? for an open length and n12 for one that refers to node 12. A negative shape
// prints without rank or lengths, so -2 gives just p2.
TEST(AnalysisDump, ShapeText)
{
    initables();
    // The initialisers run in the order written, so each sHAPE or fresh_shape_row call takes the
    // next free row after initables: 14 for the first, then 15 to 18. Moving or inserting a case
    // that makes a row shifts the s-numbers of the cases after it.
    const struct {
        int shape;
        const char* text;
    } cases[] = {
        {NoShape, "-"},
        {-2, "p2"},
        {ScalarShape, "s0(r0)"},
        {OneElementShape, "s1(r1 1)"},
        {EmptyVectorShape, "s2(r1 0)"},
        {OpenVectorShape, "s3(r1 ?)"},
        {OpenMatrixShape, "s4(r2 ? ?)"},
        {OpenRank3Shape, "s5(r3 ? ? ?)"},
        {GeneralShape, "s6(r?)"},
        {UnitMatrixShape, "s9(r2 1 1)"},
        {sHAPE({2, 3, 4}), "s14(r3 2 3 4)"},
        {fresh_shape_row(1, node_reference(12), NoLength), "s15(r1 n12)"},
        {fresh_shape_row(node_reference(12), OpenLength, OpenLength), "s16(rn12)"},
        {fresh_shape_row(2, 3, node_reference(15)), "s17(r2 3 n15..)"},
        {fresh_shape_row(2, 3, JoinedOpenLengths), "s18(r2 3 ?)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shape_text(c.shape), c.text) << c.shape;
}

TEST(AnalysisDump, OneFunction)
{
    // Line 1 holds the nodes 5..7 (V, "<-", X), line 2 the nodes 8..13
    // (Z, "<-", 2, rotate, ravel, V); X, V and Z are the variables 18..20.
    ASSERT_TRUE(compile_and_give({{"MAIN", {"MAIN X", "V<-X", "Z<-2$,V"}}}, TypeInt, OpenVectorShape));
    const int rotate = OpRight[NodeLink[line_root(2)]];
    ASSERT_EQ(rotate, 11);
    const int matrix = sHAPE({2, 3});
    // Overwriting the shape by hand shows that the dump reads the node's own entry: n11 prints as
    // a 2 by 3 matrix while Z, v20, keeps its open vector shape.
    NodeShape[rotate] = matrix;
    // A row table and live lists as propagation and live analysis file them.
    store_row_table(0, {{}, {}, {11, 12}});
    // The counts stand one per statement, and the single 1 in position 2 is what prints node 7
    // under stmt 2.
    store_live_sets(0, LiveSetBlock{{7}, {0, 0, 1}});

    // These lists are global, so they are emptied first; an entry left by an earlier test would
    // show up in the dump beside node 12.
    FixedLengthNodes.clear();
    PostUpdateList.clear();
    CopyNeededVars.clear();
    PostNodeList.clear();
    RETRIEVE(1, 0);
    for (int line : {1, 2})
        POSTWALK(Loaded.Tree.LineRootNode[line], Loaded.Tree.LineLastNode[line]);
    RETRIEVE(2, 0);
    // LSTVX must be read before make_result_variables adds rows. The program's variables end at
    // 20, so this stores 21, the variable that the dump shows as the mark of node 12.
    FnAnalysisValueA[0] = LSTVX + 1;
    FnAnalysisValueB[0] = make_result_variables(0);

    // The row number depends on how many shapes the front end made before, so it is taken from the
    // variable and not written out.
    const std::string m = "s" + std::to_string(matrix) + "(r2 2 3)";
    EXPECT_EQ(analysis_dump(0), "function 0 MAIN\n"
                                "line 1 stmt 2: 0(V,X)\n"
                                "  n5 V I s3(r1 ?)\n"
                                "  n6 F I s3(r1 ?) mark -1\n"
                                "  n7 V I s3(r1 ?)\n"
                                "line 2 stmt 2: 0(Z,35({2},30(V)))\n"
                                "  n8 V I s3(r1 ?)\n"
                                "  n9 F I s3(r1 ?) mark -1\n"
                                "  n10 C I s0(r0)\n"
                                "  n11 F I " + m + " mark -1\n"
                                "  n12 F I s3(r1 ?) mark 21\n"
                                "  n13 V I s3(r1 ?)\n"
                                "variables\n"
                                "  v18 X I s3(r1 ?)\n"
                                "  v19 V I s3(r1 ?)\n"
                                "  v20 Z I s3(r1 ?)\n"
                                "  v21 v21 I s3(r1 ?)\n"
                                "FixedLengthNodes: 12\n"
                                "PostUpdateList: 12\n"
                                "CopyNeededVars: -\n"
                                "PostNodeList: -\n"
                                "row table: 3 rows; row 2: (11,12)\n"
                                "live lists: stmt 2: 7\n");
}

// Tells apart two states that both have nothing to list: tables that were not filed print none,
// while filed but empty ones print their own wording, with the row count for the row table.
TEST(AnalysisDump, NothingFiled)
{
    ASSERT_TRUE(compile_and_give({{"MAIN", {"MAIN X", "V<-X"}}}, TypeInt, OpenVectorShape));
    const std::string text = analysis_dump(0);
    EXPECT_NE(text.find("row table: none\nlive lists: none\n"), std::string::npos) << text;
    // One empty row per tree node, so the count in the text must equal FnTreeCount.
    store_row_table(0, std::vector<std::vector<int>>(FnTreeCount[0]));
    store_live_sets(0, LiveSetBlock{{}, std::vector<double>(FnStatementCount[0], 0)});
    const std::string rows = std::to_string(FnTreeCount[0]);
    EXPECT_NE(analysis_dump(0).find("row table: " + rows + " rows, nothing recorded\nlive lists: empty\n"),
              std::string::npos);
}

}  // namespace
