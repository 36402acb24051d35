// Nested lists: the index of an indexed assignment as the third operand,
// the parts of a ';' list, and a left operand compiled by a nested list
// with the fused value it hands over.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/typeshape/shapes.h"
#include "codegen/exprwalk.h"
#include "codegen_fixture.h"
#include "exprlist_fixture.h"

namespace {

using namespace kav;
using namespace kavtest;

// A an integer vector of three, K the constant 2, M a 2 by 3 matrix.
const Workspace Indexed = {
    {"MAIN",
     {"R<-MAIN A", "K<-2", "A[3]<-5", "A[K]<-5", "A[A]<-5", "A[A+1]<-5", "M<-2 3#A", "M[1;A]<-5", "Z<-(B<-A)*A",
      "R<-A"}},
};

class Nested : public testing::Test {
protected:
    kavtest::SeamedGenerators seams{kav::Gen::SFSHAPECK, kav::Gen::GENINDEXA};
    void SetUp() override
    {
        auto [status, out] = analysed(Indexed, "MAIN I", {1, 1, 3});
        ASSERT_EQ(status, -1) << out;
        a = variable_named("A"), k = variable_named("K"), b = variable_named("B");
    }
    static int index_of(int L) { return OpRight[NodeLink[OpLeft[NodeLink[line_root(L)]]]]; }
    static std::vector<int> fields(const OperandInfo& d) { return {d.Type, d.Rank, d.IsConstant, d.Number, d.Count}; }
    RecordedWalk recorded;
    int a = -1, k = -1, b = -1;
};

// Each reaches the indexed assignment with its index described.
TEST_F(Nested, IndexDescriptions)
{
    const int three = NodeValue[index_of(2)], two = NodeValue[index_of(3)];
    ASSERT_EQ(ConstValue[three], 3);
    ASSERT_EQ(ConstValue[two], 2);
    const struct {
        const char* what;
        int line;
        double third_const, third_var;
        std::vector<int> info;
    } cases[] = {
        {"a constant index", 2, double(three), double(NodeLink[index_of(2)]), {ConstType[three], 0, 1, three, 1}},
        {"a known variable: its constant", 3, double(two), double(k), {ConstType[two], 0, 1, two, 1}},
        {"an unknown variable: a list at the leaf", 4, -1, double(a), fields(CONVERT({-1, double(a), TypeInt}))},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        const auto [status, out] = walk_line(t.line);
        EXPECT_EQ(out, walk_error("TREELIST: Dyadic [ not yet implemented"));
        EXPECT_EQ(Expr.Saved.ThirdOpConst, t.third_const);
        EXPECT_EQ(Expr.Saved.ThirdOpVar, t.third_var);
        EXPECT_EQ(fields(Naming.ThirdOpInfo), t.info);
        EXPECT_EQ(Expr.Saved.LeftOpRef, (std::array<int, 3>{-1, a, TypeInt}));
        EXPECT_EQ(ConstValue[Expr.Saved.RightOpConst], 5);
        EXPECT_EQ(current_node(), line_root(t.line));
        EXPECT_TRUE(IndexListStack.empty());
    }
}

TEST_F(Nested, AnIndexExpressionReachesItsOperation)
{
    const auto [status, out] = walk_line(5);
    EXPECT_EQ(out, walk_error("TREELIST: Dyadic + not yet implemented"));
    EXPECT_TRUE(IndexListStack.empty());
}

// M[1;A]: the list over the ';' node returns the parts; A, compiled
// first, is packed, the 1 is the list's value.
TEST_F(Nested, AnIndexListFillsTheParts)
{
    const auto [status, out] = walk_line(7);
    EXPECT_EQ(out, walk_error("TREELIST: Dyadic [ not yet implemented"));
    EXPECT_EQ(Expr.Saved.IndexPart1, std::vector<double>{double(a)});
    EXPECT_EQ(Expr.Saved.IndexPart2, std::vector<double>{-1});
    EXPECT_EQ(ConstValue[static_cast<int>(Expr.Saved.ThirdOpConst)], 1);
    EXPECT_EQ(Segment.PackedIndexList, (std::vector<int>{1, -1, a}));
    EXPECT_TRUE(IndexListStack.empty());
}

// An index known to be empty selects no element, but the store is still
// generated: it checks that the value holds no element to spare.
TEST_F(Nested, AnEmptyIndexStillReachesTheStore)
{
    NodeShape[index_of(2)] = EmptyVectorShape;
    const auto [status, out] = walk_line(2);
    EXPECT_EQ(out, walk_error("TREELIST: Dyadic [ not yet implemented"));
    EXPECT_EQ(ConstValue[Expr.Saved.RightOpConst], 5);
}

// The nested list for B<-A leaves a fused value pending: the caller's
// left operand takes its text and stream operand; its own fields stay.
void pending_store(NamingState& n, const std::vector<int>& targets, const std::vector<double>& ref)
{
    record_store(n, targets, ref);
    Expr.Saved.PendingRightText = "lo10[v1]+1";
    Expr.Saved.StreamOpInfo = {TypeInt, 1, 0, 77, 3};
    Expr.Saved.StreamOpVar = 77;
}

TEST_F(Nested, ALeftListHandsItsPendingValueOver)
{
    ListStore = pending_store;
    GenLine = 8;
    start_statement_state();
    FuseScalars = 1;
    const int top = line_root(8);
    const auto [status, out] = run_captured([&] { TREELIST({top}, {first_node_of(top)}); });
    FuseScalars = 0;
    EXPECT_EQ(out, walk_error("TREELIST: Dyadic * not yet implemented"));
    EXPECT_EQ(HandedValues, (Refs{{b, {-1, double(a), TypeInt}}}));
    EXPECT_EQ(Expr.Saved.PendingLeftText, "lo10[v1]+1");
    EXPECT_EQ(Expr.Saved.LeftStreamOpVar, 77);
    EXPECT_EQ(Expr.Saved.LeftStreamOpInfo.Number, 77);
    EXPECT_EQ(Expr.Saved.PendingRightText, "  ");
    EXPECT_EQ(Expr.Saved.LeftFromList, 1);
    EXPECT_EQ(Expr.Saved.LeftOpVar, b);
    EXPECT_EQ(Naming.ExprLeftNodes, std::vector<int>{OpLeft[NodeLink[OpRight[NodeLink[top]]]]});
    EXPECT_TRUE(IndexListStack.empty());
}

// The count keeper of nested left lists: inside a fused stream of open
// length r0 holds the chain's count while a nested list computes a left
// operand with counts of its own.  A and B are integer vectors of open
// length (or, for the last row, of three elements).
TEST(CountKeeper, EachLevelKeepsItsChainsCountInARegisterOfItsOwn)
{
    const struct {
        const char* name;
        const char* line;
        std::vector<int> rparm;
        std::vector<std::string> kept;  // the lines that name the keeper's registers, in order
        int depth;                      // the registers the segment declares
    } rows[] = {
        {"one level: kept before the list, joined with the left count after it",
         "Z<-(A+1)*B+1",
         {1, 1, 0, 1, 0},
         {"  kc[0]=r0;", "  sw=r0; r0=kc[0];"},
         1},
        {"two levels: the inner list keeps the middle chain's count in the next register",
         "Z<-((A+1)*B+1)*A+2",
         {1, 1, 0, 1, 0},
         {"  kc[0]=r0;", "  kc[1]=r0;", "  sw=r0; r0=kc[1];", "  sw=r0; r0=kc[0];"},
         2},
        {"two lists on one level use the same register",
         "Z<-(A+1)-(B+2)-(A+3)",
         {1, 1, 0, 1, 0},
         {"  kc[0]=r0;", "  sw=r0; r0=kc[0];", "  kc[0]=r0;", "  sw=r0; r0=kc[0];"},
         1},
        {"a stream of known length keeps nothing", "Z<-(A+1)*B+1", {1, 1, 3, 1, 3}, {}, 0},
    };
    // A count register, or one of the work registers s0 to s6.
    const std::regex KeeperRegister(R"(kc\[|\bs[0-6]\b)");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Workspace ws = {{"MAIN", {"Z<-A MAIN B", row.line}}};
        auto [status, out] = analysed(ws, "MAIN II", row.rparm);
        ASSERT_EQ(status, -1) << out;
        // The formats the declarations give them.
        for (const char* v : {"A", "B", "Z"})
            VSTOFMT[variable_named(v)] = StoreVectorDescriptor;
        std::tie(status, out) = walk_line(1);
        ASSERT_EQ(status, -1) << out;
        std::vector<std::string> kept;
        for (const std::string& line : code_lines())
            if (std::regex_search(line, KeeperRegister))
                kept.push_back(line);
        EXPECT_EQ(kept, row.kept);
        EXPECT_EQ(Segment.KeptCountDepth, row.depth);
    }
}

}  // namespace
