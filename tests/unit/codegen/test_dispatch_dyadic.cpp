// The dispatch of dyadic primitives: the routine each code reaches, the
// preparation before it and the step after it, the axis forms of
// catenate, and the flags cleared after the inner product and compress.
#include <gtest/gtest.h>

#include "analysis/typeshape/shapes.h"
#include "codegen/exprwalk.h"
#include "exprlist_fixture.h"
#include "generator_recorder.h"
#include "tables/primitives.h"

namespace {

using namespace kav;
using namespace kavtest;

// A an integer vector of open length: Z is held in a descriptor, so the
// result bookkeeping before a generator emits lines.
const Workspace Sum = {{"MAIN", {"R<-MAIN A", "Z<-A+A", "R<-Z"}}};

class DyadicDispatch : public testing::Test {
protected:
    void SetUp() override
    {
        auto [status, out] = analysed(Sum, "MAIN I", {1, 1, -1});
        ASSERT_EQ(status, -1) << out;
        z = variable_named("Z"), a = variable_named("A");
        op = NodeLink[OpRight[NodeLink[line_root(1)]]];
        ASSERT_EQ(OpCode[op], Prim::Plus);
        VSTOFMT[a] = VSTOFMT[z] = StoreVectorDescriptor;
    }
    // Z<-A f A with f's code replaced by c.
    std::pair<int, std::string> walk_code(int c)
    {
        OpCode[op] = c;
        GenCalls.clear();
        lines_at_start = CodeLineCount;
        return walk_line(1);
    }
    RecordedWalk recorded;
    RecordedGenerators generators;
    int z = -1, a = -1, op = -1, lines_at_start = 0;
};

constexpr int InnerPlusTimes = inner_product_code(code(Prim::Plus), code(Prim::Times));
constexpr int OuterTimes = outer_product_code(code(Prim::Times));

// One row per code: the routines reached in order, the code the first of
// them sees (which its request names, with the target Z), and whether the
// shape of the result was set up before it.
TEST_F(DyadicDispatch, EachCodeReachesItsRoutine)
{
    using enum Gen;
    const struct {
        int code;
        std::vector<Gen> routines;
        int seen_code;
        bool bookkeeping_first;
    } cases[] = {
        {1, {GENINDEXV}, 1, false},
        {9, {PFMEMBSP}, 9, false},  // membership binds its result itself
        {65, {SFSHAPECK, PFSCALAR}, 65, false},  // conformed as any dyadic scalar function
        {66, {PFCATENA}, 66, false},
        {27, {PFDEAL}, 27, false},
        {45, {SFSHAPECK, PFSCALAR}, 45, false},
        {53, {SFSHAPECK, PFSCALAR}, 53, false},
        {InnerPlusTimes, {PFINNERP}, InnerPlusTimes, false},
        {OuterTimes, {PFOUTERP}, OuterTimes, false},
        {900, {PFOUTERP}, 900, false},
        {901, {PFINNERP}, 901, false},
        {5, {PFCOMPRE}, 5, false},
        {6, {PFCOMPRE}, 6, false},
        {7, {PFEXPAND}, 7, false},
        {8, {PFEXPAND}, 8, false},
        {3, {PFTAKE}, 3, false},
        {4, {PFDROP}, 4, false},
        {10, {PFDECODE}, 10, false},
        {11, {PFENCODE}, 11, false},
        {29, {GENRESHP}, 29, false},
        {31, {PFCATENA}, 31, false},
        {33, {GENIDXOF}, 33, true},
        {35, {PFROTATE}, 35, false},
        {39, {PFROTATE}, 39, false},
        {37, {PFTRANSP}, 37, false},
        {43, {PFDIVIDE}, 43, false},
        {82, {PFLAMI}, 82, false},
        {88, {PFLAMI}, 88, false},
        {94, {PFROTATE}, 94, false},
        {98, {PFROTATE}, 98, false},
    };
    for (const auto& c : cases) {
        const auto [status, out] = walk_code(c.code);
        EXPECT_EQ(status, -1) << c.code << out;
        EXPECT_EQ(RecordedGenerators::routines(), c.routines) << c.code;
        if (GenCalls.empty())
            continue;
        const GenCall& first = GenCalls.front();
        EXPECT_EQ(first.codes, c.seen_code) << c.code;
        EXPECT_EQ(first.request.Code, c.seen_code) << c.code;
        EXPECT_EQ(first.request.TARG, z) << c.code;
        EXPECT_EQ(first.targ, z) << c.code;
        EXPECT_EQ(first.lines > lines_at_start, c.bookkeeping_first) << c.code;
    }
}

// A[I] of a vector: the index is the right operand.  The circle is
// prepared as '+' is: the conformability check, then its value is built
// in the target.
TEST_F(DyadicDispatch, IndexingAndCircleTakeTheirPreparation)
{
    auto [status, out] = walk_code(1);
    EXPECT_EQ(status, -1) << out;
    EXPECT_EQ(Naming.ThirdOpInfo.Number, a);
    EXPECT_EQ(Expr.Saved.ThirdOpConst, Expr.Saved.RightOpConst);
    ASSERT_EQ(GenCalls.size(), 1u);
    EXPECT_EQ(GenCalls[0].request.LeftOpInfo.Type, TypeInt);  // the indexed array's description
    EXPECT_EQ(GenCalls[0].request.LeftOpInfo.Rank, 1);
    EXPECT_EQ(GenCalls[0].request.LeftOpInfo.Number, a);

    for (const int c : {code(Prim::Circle), code(Prim::Plus)}) {
        std::tie(status, out) = walk_code(c);
        EXPECT_EQ(status, -1) << c << out;
        ASSERT_EQ(GenCalls.size(), 2u) << c;
        EXPECT_EQ(GenCalls[0].routine, Gen::SFSHAPECK) << c;
        EXPECT_EQ(GenCalls[1].routine, Gen::PFSCALAR) << c;
        EXPECT_EQ(GenCalls[1].target_kept, 1) << c;
        EXPECT_EQ(GenCalls[1].targ, z) << c;
        EXPECT_EQ(HandedValues, Refs{}) << c;  // no store from a scratch buffer follows
    }
}

// The ';' node has no code of its own.
TEST_F(DyadicDispatch, TheIndexSeparatorEndsTheOperation)
{
    ListWalk w(line_root(1), first_node_of(line_root(1)));
    Expr.Saved.ExprOpCodes = code(Prim::IndexSep);
    EXPECT_EQ(w.dyadic_dispatch(), WalkStep::EndOfOperation);
    EXPECT_TRUE(GenCalls.empty());
}

// Codes no row takes stop with their spelling; so does a code whose
// routine's slot is empty (its seam).
TEST_F(DyadicDispatch, CodesWithoutARoutineStop)
{
    constexpr auto None = static_cast<Gen>(GenCount);
    const struct {
        int code;
        Gen emptied;
        std::string text;
    } cases[] = {
        {code(Prim::CompressAxis1), None, "TREELIST: Dyadic / not yet implemented"},
        {code(Prim::DyadicFormat), None, "TREELIST: Dyadic |. not yet implemented"},
        {code(Prim::ExpandAxis5), None, "TREELIST: Dyadic \\ not yet implemented"},
        {code(Prim::CatenateAxis1), None, "CATENATE RESTRICTED TO FIRST OR LAST DIMENSION."},  // axis 2 of vectors
        {code(Prim::Take), Gen::PFTAKE, "TREELIST: Dyadic ^. not yet implemented"},
        {code(Prim::Less), Gen::SFSHAPECK, "TREELIST: Dyadic < not yet implemented"},
    };
    for (const auto& c : cases) {
        GeneratorSlotGuard slots;
        if (c.emptied != None)
            slots.set(c.emptied, nullptr);
        const auto [status, out] = walk_code(c.code);
        EXPECT_EQ(status, 99) << c.code;
        EXPECT_EQ(out, walk_error(c.text)) << c.code;
        EXPECT_TRUE(GenCalls.empty()) << c.code;
    }
}

// The inner product leaves no transposed operand behind, compress no
// loop flag; another routine's flags stay as it left them.
TEST_F(DyadicDispatch, FlagsAreClearedAfterTheirGenerators)
{
    const auto set_both = [] {
        Expr.Saved.RightHeldTransposed = 1;
        Naming.CompressOperands = 1;
    };
    for (Gen g : {Gen::PFINNERP, Gen::PFCOMPRE, Gen::PFOUTERP})
        RecordedGenerators::effect(g, set_both);
    const struct {
        int code;
        int transposed, compress;
    } cases[] = {
        {InnerPlusTimes, 0, 1},
        {code(Prim::Compress), 1, 0},
        {code(Prim::CompressFirst), 1, 0},
        {OuterTimes, 1, 1},
    };
    for (const auto& c : cases) {
        Expr.Saved.RightHeldTransposed = 0;
        Naming.CompressOperands = 0;
        const auto [status, out] = walk_code(c.code);
        EXPECT_EQ(status, -1) << c.code << out;
        EXPECT_EQ(Expr.Saved.RightHeldTransposed, c.transposed) << c.code;
        EXPECT_EQ(Naming.CompressOperands, c.compress) << c.code;
    }
}

// Catenation along an axis is compiled, as the plain catenate, only along
// the last axis of the larger operand.  A of rank 3, M of rank 2.
const Workspace Catenations = {
    {"MAIN",
     {"R<-MAIN A", "M<-2 3#5", "Z<-A,[2]A", "Z<-A,[3]A", "Y<-M,[2]A", "Y<-M,[3]A", "X<-M,[2]M", "X<-M,[1]M",
      "R<-X"}},
};

TEST(CatenateAxis, OnlyTheLastAxisOfTheLargerRank)
{
    auto [status, out] = analysed(Catenations, "MAIN I", {1, 3, 2, 3, 4});
    ASSERT_EQ(status, -1) << out;
    RecordedWalk recorded;
    RecordedGenerators generators;
    const std::string refused = walk_error("CATENATE RESTRICTED TO FIRST OR LAST DIMENSION.");
    const struct {
        const char* what;
        int line;
        int seen_code;  // -1: refused
    } cases[] = {
        {"ranks 3 and 3 along 2", 2, -1}, {"ranks 3 and 3 along 3", 3, 31}, {"ranks 2 and 3 along 2", 4, -1},
        {"ranks 2 and 3 along 3", 5, 31}, {"ranks 2 and 2 along 2", 6, 31}, {"ranks 2 and 2 along 1", 7, 66},
    };
    for (const auto& c : cases) {
        GenCalls.clear();
        std::tie(status, out) = walk_line(c.line);
        if (c.seen_code < 0) {
            EXPECT_EQ(out, refused) << c.what;
            EXPECT_TRUE(GenCalls.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(status, -1) << c.what << out;
        EXPECT_EQ(RecordedGenerators::routines(), std::vector<Gen>{Gen::PFCATENA}) << c.what;
        if (!GenCalls.empty()) {
            EXPECT_EQ(GenCalls[0].codes, c.seen_code) << c.what;
        }
    }
}

}  // namespace
