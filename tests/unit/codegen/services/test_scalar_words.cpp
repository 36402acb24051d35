// PFSCALAR on boolean operands: the hand-over of times, maximum and
// minimum of two booleans to the logical functions, the word loops of
// packed operands (a packed result gathered word by word), and a
// one-element boolean held in a word read as its bit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/exprstate.h"
#include "codegen/primitives/scalar.h"
#include "generator_recorder.h"
#include "genstore_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;
constexpr int B = TypeBool, I = TypeInt;
constexpr int Open = 3;  // a vector of open length

struct WordFixture : testing::Test {
    int a = -1, b = -1, z = -1;
    // A dyadic node on two descriptor vectors of open length.
    void node(Prim c, int left, int right, int target)
    {
        fresh_store_state();
        a = make_variable(left, StoreVectorDescriptor, Open);
        b = make_variable(right, StoreVectorDescriptor, Open);
        z = make_variable(target, StoreVectorDescriptor, Open);
        compile_node(target, Open);
        Expr.Saved.ExprOpCodes = code(c);
        Expr.Unsaved.KeepTemps = 0;
        Naming.TARG = z;
        left_operand(-1, a, left);
        right_operand(-1, b, right);
        Expr.Saved.LeftOpVar = a;
        Expr.Saved.RightOpVar = b;
        // No one-element vector at run time here.
        Naming.LeftOpInfo.Rank = 2;
    }
    // The lines after the three pointer lines.
    static Lines body()
    {
        const Lines got = code_lines();
        return got.size() < 3 ? got : Lines(got.begin() + 3, got.end());
    }
};

TEST_F(WordFixture, TimesMaximumAndMinimumOfTwoBooleansAreOrAndAnd)
{
    const struct {
        Prim code;
        Prim logical;
    } rows[] = {{Prim::Times, Prim::And}, {Prim::Maximum, Prim::Or}, {Prim::Minimum, Prim::And}};
    for (const auto& r : rows) {
        SCOPED_TRACE(code(r.code));
        RecordedGenerators gens({Gen::PFLOGIC});
        node(r.code, B, B, B);
        PFSCALAR(request_in_hand(Naming), kav::Naming);
        ASSERT_EQ(gens.routines(), std::vector<Gen>{Gen::PFLOGIC});
        EXPECT_EQ(GenCalls[0].request.Code, code(r.logical));
        EXPECT_EQ(GenCalls[0].lines, CodeLineCount) << "nothing after the hand-over";
    }
}

TEST_F(WordFixture, InsideAFusedStreamTheBooleansKeepThePlainText)
{
    RecordedGenerators gens({Gen::PFLOGIC});
    node(Prim::Maximum, B, B, B);
    // Streams hold single booleans only.
    Naming.LeftOpInfo.Count = Naming.RightOpInfo.Count = 1;
    const int n = Naming.ExprNodes.front();
    StreamHeadNodes = {n};
    FuseScalars = 1;
    PFSCALAR(request_in_hand(Naming), kav::Naming);
    EXPECT_TRUE(GenCalls.empty());
    EXPECT_EQ(Expr.Saved.PendingRightText.substr(0, 4), "max(");
    StreamHeadNodes.clear();
    FuseScalars = 0;
}

// The frame of the word loop around the bit loops: the full words, then
// the bits of a partial last word.
Lines word_frame(const std::string& comment, const Lines& loads, const Lines& bits32, const Lines& tail_bits)
{
    Lines want{"   v1 =0;" + comment, "   for (u1 =0; u1<r0>>5; u1++)"};
    want.insert(want.end(), loads.begin(), loads.end());
    want.insert(want.end(), bits32.begin(), bits32.end());
    want.push_back("  if ((r0&msk)!=0)");
    want.insert(want.end(), loads.begin(), loads.end());
    want.insert(want.end(), tail_bits.begin(), tail_bits.end());
    return want;
}

Lines countb(const std::string& count, const std::string& one, const std::string& zero)
{
    return {"    for (v2=0; v2<" + count + "; v2++) {", "      if ( t < 0)", "     " + one, "      else",
            "     " + zero, "      v1++;", "      t=(unsigned)t<<1;}}"};
}

TEST_F(WordFixture, PackedOperandsAreWalkedWordByWord)
{
    // Left integer, right packed: the constant bit on the right.
    node(Prim::Plus, I, B, I);
    PFSCALAR(request_in_hand(Naming), kav::Naming);
    EXPECT_EQ(body(), word_frame(" /* code for + */", {"  {t=ro0[u1];"},
                                 countb("32", " p1[v1] = lo1[v1]+1;", " p1[v1] = lo1[v1]+0;"),
                                 countb("(r0&msk)", " p1[v1] = lo1[v1]+1;", " p1[v1] = lo1[v1]+0;")));

    // Left packed, right integer, a call: max(bit, element).
    node(Prim::Maximum, B, I, I);
    PFSCALAR(request_in_hand(Naming), kav::Naming);
    EXPECT_EQ(body(), word_frame(" /* code for ~. */", {"  {t=lo0[u1];"},
                                 countb("32", " p1[v1] = max(1,ro1[v1]);", " p1[v1] = max(0,ro1[v1]);"),
                                 countb("(r0&msk)", " p1[v1] = max(1,ro1[v1]);", " p1[v1] = max(0,ro1[v1]);")));

    // Both packed: the two words, and COUNT2B.
    node(Prim::Minus, B, B, I);
    PFSCALAR(request_in_hand(Naming), kav::Naming);
    const Lines got = body();
    ASSERT_EQ(got.size(), 19u);
    EXPECT_EQ(Lines(got.begin() + 2, got.begin() + 6),
              (Lines{"  {t=lo0[u1];", "   n=ro0[u1];", "   for (v2=0; v2<32; v2++) {", "     if ( t < 0)"}));
    EXPECT_EQ(got[6], "       if (n<0)  p1[v1] = 1-1; else  p1[v1] = 1-0;");
    EXPECT_EQ(got[13], "   for (v2=0; v2<(r0&msk); v2++) {");
}

// The residue of two booleans is boolean: its packed target takes one word
// per 32 elements, gathered in w0, never one int per element.
TEST_F(WordFixture, TheResidueOfTwoBooleansIsGatheredIntoWords)
{
    node(Prim::Residue, B, B, B);
    PFSCALAR(request_in_hand(Naming), kav::Naming);
    const Lines got = body();
    ASSERT_EQ(got.size(), 25u);
    EXPECT_EQ(Lines(got.begin(), got.begin() + 4),
              (Lines{"   v1 =0; /* code for | */", "   for (u1 =0; u1<r0>>5; u1++)", "  {w0=0; t=lo0[u1];",
                     "   n=ro0[u1];"}));
    EXPECT_EQ(got[6], "       if (n<0) {if ((imod(1,1))!=0) w0|= lfb>>v2;}");
    EXPECT_EQ(got[11], "     t=(unsigned)t<<1; n=(unsigned)n<<1;}");
    EXPECT_EQ(got[12], "    p0[v1] =  w0; v1++;}");
    EXPECT_EQ(got[13], "  if ((r0&msk)!=0)");
    EXPECT_EQ(got[14], "  {w0=0; t=lo0[u1];");
    EXPECT_EQ(got.back(), "    p0[v1] =  w0; v1++;}");
}

TEST_F(WordFixture, MonadicMagnitudeAndFactorialWriteWholeWords)
{
    const struct {
        Prim code;
        Lines want;
    } rows[] = {
        {Prim::Magnitude, {" /* code for | */", "  for (v1=0; v1<r0+31>>5; v1++)", "   p0[v1] = ro0[v1];"}},
        {Prim::Factorial,
         {" /* code for ! */", "  for (v1=0; v1<r0>>5; v1++)", "   p0[v1] =  0xffffffff;", "  if ((v2=r0&msk)!=0)",
          "   p0[v1] = ((unsigned) 0xffffffff>>(32-v2))<<(32-v2);"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(code(r.code));
        node(r.code, B, B, B);
        Expr.Unsaved.KeepTemps = 1;
        PFSCALAR(request_in_hand(Naming), kav::Naming);
        const Lines got = code_lines();
        ASSERT_GE(got.size(), r.want.size());
        EXPECT_EQ(Lines(got.end() - static_cast<long>(r.want.size()), got.end()), r.want);
    }
}

// A one-element boolean beside an integer vector: the ordinary loop, with
// the bit of a word read as its value; a scalar or a constant holds the
// value itself.
TEST_F(WordFixture, AOneElementBooleanInAWordIsReadAsItsBit)
{
    const struct {
        const char* what;
        int format;  // of the left variable; -1 the boolean scratch buffer
        const char* left;
    } rows[] = {
        {"scratch buffer", -1, "((int)((unsigned)v@[0] >>31))"},
        {"fixed array", StoreFixedArray, "((int)((unsigned)v@[v1]>>31))"},
        {"scalar variable", StoreScalar, "v@"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        fresh_store_state();
        node(Prim::Plus, B, I, I);
        compile_node(I, Open, /*left_shape=*/1);
        int v = FirstScratchVar + TypeBool;
        if (r.format < 0) {
            Naming.REGRNK[TypeBool] = 1;
            Naming.BufferLen[TypeBool] = 1;
        } else {
            v = make_variable(B, r.format, r.format == StoreScalar ? ScalarShape : make_shape(1, 1));
        }
        left_operand(-1, v, B);
        Expr.Saved.LeftOpVar = v;
        ASSERT_EQ(Naming.LeftOpInfo.Count, 1);
        PFSCALAR(request_in_hand(Naming), kav::Naming);
        std::string want = r.left;
        if (const size_t at = want.find('@'); at != std::string::npos)
            want.replace(at, 1, std::to_string(v));
        const Lines got = code_lines();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back(), "     p1[v1] = " + want + "+ro1[v1];");
    }
}

}  // namespace
