// The lines of compress L/R: the word walk over a mask and a vector held
// in descriptors (with its length test, its widening of one-element
// sides and the jump past the walk for an empty mask), the one-element
// mask, the loop that takes over a pending comparison, the bit copy of a
// packed R, the check and packing of a mask of numbers, the C scalar
// targets, and the stop for a matrix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/exprstate.h"
#include "codegen/genstate.h"
#include "codegen/primitives/compress.h"
#include "result_binding_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

const std::string Comment = "/*   PFCOMPRE generates the following code */";

std::string length_stop() { return "  LEMSG(" + std::to_string(Naming.ExprNodes.front()) + ",3);"; }
std::string domain_stop() { return "  DOMSG(" + std::to_string(Naming.ExprNodes.front()) + ",3);"; }

bool holds(const Lines& lines, const std::string& text)
{
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

struct CompressFixture : testing::Test {
    void SetUp() override { fresh_binding_state(); }
    // The comparison hand-over lives outside the store: left as found.
    void TearDown() override
    {
        LoopLenText.clear();
        Statement = StatementState{};
    }

    // Z<-L/R (or L/.R for `first`), the node of the result's shape.
    int compress(int lc, int lv, int lt, int rc, int rv, int rt, int z, bool first = false)
    {
        compile_node(rt, OpenVectorShape);
        Expr.Saved.ExprOpCodes = code(first ? Prim::CompressFirst : Prim::Compress);
        hand_dyadic(lc, lv, lt, rc, rv, rt, z);
        return PFCOMPRE(request_in_hand(Naming), kav::Naming).GenReturn;
    }
};

// The walk of the worked example: L and R integer vectors of open length
// in descriptors, Z a descriptor.  The length test lets a count of 1 on
// either side through, in one line; a mask of one bit is then widened
// to R's count (its last word's bits after it cleared) and an R of one
// element to the mask's; the jump of an empty mask comes after the
// reservation; the word is shifted as unsigned.
TEST_F(CompressFixture, WorkedExampleWalksTheWordsOfTheMask)
{
    const int z = descriptor(TypeInt, OpenVectorShape);
    const int l = descriptor(TypeBool, OpenVectorShape);
    const int r = descriptor(TypeInt, OpenVectorShape);
    ASSERT_EQ(z, 18);
    const int result = compress(-1, l, TypeBool, -1, r, TypeInt, z);
    EXPECT_EQ(logical_lines(code_lines()), (Lines{
                                               Comment,
                                               "lo0 = (  int  *) v19.valp;",
                                               "ro1 = (  int  *) v20.valp;",
                                               "r0=v19.reall;",
                                               "  if (r0!=v20.reall && r0!=1 && v20.reall!=1)",
                                               length_stop(),
                                               "  if (r0==1 && v20.reall!=1) {",
                                               "    t = lo0[0] < 0 ? -1 : 0; r0 = v20.reall; inchp0 lo0 = (int *) &heap[r15];",
                                               "  for (v1=0; v1<((r0+31)>>5); v1++)",
                                               "    lo0[v1] = t;",
                                               "  if ((tl=r0&msk)!=0)",
                                               "    lo0[v1-1] = (int)(((unsigned)lo0[v1-1]>>(32-tl))<<(32-tl));}",
                                               "  r2= r0;",
                                               "  if (v20.reall==1 && r0!=1) {",
                                               "    t = ro1[0]; inchp1 ro1 = (  int  *) &heap[r15];",
                                               "  for (v1=0; v1<r0; v1++)",
                                               "    ro1[v1] = t;}",
                                               "  n = no_of_ones(r0,lo0);",
                                               "  r0 = n;",
                                               "cad[1]=r0;",
                                               "INCHEAPPH(v18,inchp1, p1 = (   int  *) cad0 ); /* by INCHEAPP */",
                                               "  if (r0==0) goto l2;",
                                               "  i= 0; r1= (31+r2)>>5;",
                                               "  for (v2=0; v2<r1; v2++) {t= lo0[v2];",
                                               "    for (v1=0; v1<32; v1++) {",
                                               "      if ( t == 0) break;",
                                               "      else if ( t < 0) {",
                                               "       p1[i]= ro1[32*v2+v1];",
                                               "      i++;} t=(unsigned)t<<1; } }",
                                               "l2:;",
                                               "  v18.valp = cad0;",
                                               "  v18.reall= cad[1];",
                                           }));
    EXPECT_EQ(result, 24);
}

// Known counts need no widening: a fixed-size mask of 37 beside R of
// one element (no length test, R's value at every position), and the
// same mask beside a fixed-size R of 37 (the test of two counts).
TEST_F(CompressFixture, KnownCountsNeedNoWidening)
{
    const int z = descriptor(TypeInt, OpenVectorShape);
    const int l = make_variable(TypeBool, StoreFixedArray, make_shape(1, 37));
    const int s = make_variable(TypeInt, StoreScalar, ScalarShape);
    compress(-1, l, TypeBool, -1, s, TypeInt, z);
    Lines lines = code_lines();
    EXPECT_FALSE(holds(lines, "if (r0!="));
    EXPECT_FALSE(holds(lines, "r0==1"));
    EXPECT_TRUE(holds(lines, "       p1[i]= v20;"));
    EXPECT_TRUE(holds(lines, "  i= 0; r1= (31+37)>>5;"));

    fresh_binding_state();
    const int z2 = descriptor(TypeInt, OpenVectorShape);
    const int l2 = make_variable(TypeBool, StoreFixedArray, make_shape(1, 37));
    const int r2 = make_variable(TypeInt, StoreFixedArray, make_shape(1, 37));
    compress(-1, l2, TypeBool, -1, r2, TypeInt, z2);
    lines = code_lines();
    EXPECT_TRUE(holds(lines, "  if (r0!=37 && r0!=1 && 37!=1)"));
    EXPECT_FALSE(holds(lines, "r0==1"));
    EXPECT_TRUE(holds(lines, "       p1[i]= v20[32*v2+v1];"));
}

// A constant progression is read at the position, whatever its step.
TEST_F(CompressFixture, ProgressionElementsAtThePosition)
{
    const struct {
        double start, step;
        const char* copy;
    } rows[] = {
        {10, 10, "       p1[i]= (10+(32*v2+v1)*10);"},
        {5, 0, "       p1[i]= 5;"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.copy);
        fresh_binding_state();
        const int z = descriptor(TypeInt, OpenVectorShape);
        const int l = descriptor(TypeBool, OpenVectorShape);
        const int k = make_progression(row.start, row.step, TypeInt, 4);
        compress(-1, l, TypeBool, k, -1, TypeInt, z);
        const Lines lines = code_lines();
        EXPECT_TRUE(holds(lines, "  if (r0!=4 && r0!=1 && 4!=1)"));
        EXPECT_TRUE(holds(lines, row.copy));
    }
}

// One element of L: the empty result or R, no length test; the empty one
// shaped from R along the axis of the code, in the target's own block.
TEST_F(CompressFixture, OneElementMaskChoosesAllOrNothing)
{
    const int z = descriptor(TypeInt, OpenVectorShape);
    const int l = make_variable(TypeBool, StoreScalar, ScalarShape);
    const int r = descriptor(TypeInt, OpenVectorShape);
    compress(-1, l, TypeBool, -1, r, TypeInt, z);
    const Lines lines = code_lines();
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 9), (Lines{
                                                           Comment,
                                                           "ro1 = (  int  *) v20.valp;",
                                                           "if (v19==0) {",
                                                           "  cad0 = v18.valp;",
                                                           "/* UPDATEAZ generates the following code: */",
                                                           "  r0=0;",
                                                           "  cad[1]= 0;",
                                                           "  v18.valp = cad0;",
                                                           "  v18.reall= cad[1];",
                                                       }));
    EXPECT_EQ(lines[9], "   } else {");
    EXPECT_EQ(lines.back(), "  }");
    EXPECT_FALSE(holds(lines, "LEMSG"));
    EXPECT_FALSE(holds(lines, "no_of_ones"));
}

// Into a scratch buffer the two branches leave values of counts the
// compiler cannot tell apart: the count is set after them, and read from
// its slot from then on.
TEST_F(CompressFixture, OneElementMaskIntoAScratchBufferSetsTheCount)
{
    const int l = make_variable(TypeBool, StoreScalar, ScalarShape);
    const int r = make_variable(TypeInt, StoreFixedArray, TripleShape);
    compress(-1, l, TypeBool, -1, r, TypeInt, FirstScratchVar + TypeInt);
    const Lines lines = code_lines();
    EXPECT_EQ(lines.back(), "  cad[21]= (v18==0) ? 0 : 3;");
    EXPECT_EQ(Naming.BufferLen[TypeInt], -1);
    EXPECT_EQ(Naming.REGRNK[TypeInt], 1);
}

// Codes 5 and 6 on a vector and a mask of more than one element: the
// same lines.
TEST_F(CompressFixture, BothAxesOfAVectorGiveTheSameLines)
{
    Lines both[2];
    for (int first = 0; first < 2; ++first) {
        fresh_binding_state();
        const int z = descriptor(TypeReal, OpenVectorShape);
        const int l = descriptor(TypeBool, OpenVectorShape);
        const int r = descriptor(TypeReal, OpenVectorShape);
        compress(-1, l, TypeBool, -1, r, TypeReal, z, first == 1);
        both[first] = code_lines();
    }
    EXPECT_EQ(both[0], both[1]);
}

// A pending comparison is the condition of one loop over its r0
// positions: no count of 1 bits, no label, the count bound after.  R
// of a known count needs no widening.
TEST_F(CompressFixture, FusedComparisonIsOneLoop)
{
    const int z = descriptor(TypeInt, OpenVectorShape);
    const int a = descriptor(TypeInt, make_shape(1, 6));
    Naming.PendingCompare = {1};
    Statement.PendingCompareText = "lo1[v1]> 0";
    LoopLenText = "r0";
    // The comparison's own (unused) target: the boolean buffer of six.
    Naming.BufferLen[TypeBool] = 6;
    compress(-1, FirstScratchVar + TypeBool, TypeBool, -1, a, TypeInt, z);
    const Lines lines = code_lines();
    EXPECT_EQ(lines, (Lines{
                         Comment,
                         "ro10 = (  int  *) v19.valp;",
                         "r0=r0;",
                         "  if (r0!=v19.reall && r0!=1 && v19.reall!=1)",
                         length_stop(),
                         "cad[1]=r0;",
                         "INCHEAPPH(v18,inchp1, p1 = (   int  *) cad0 ); /* by INCHEAPP */",
                         "i= 0;",
                         "  for (v1=0; v1<r0; v1++)",
                         "  if (lo1[v1]> 0) { p1[i]= ro10[v1]; i++;}",
                         "cad[1]= i;",
                         "  v18.valp = cad0;",
                         "  v18.reall= cad[1];",
                     }));
    EXPECT_EQ(Naming.PendingCompare.front(), 0);
    EXPECT_EQ(Naming.CompressOperands, 0);
}

// A comparison of open count may count 1 at run time: its one position
// is tested once and chooses all of R or nothing.
TEST_F(CompressFixture, FusedComparisonOfOneElementChoosesAllOrNothing)
{
    const int z = descriptor(TypeInt, OpenVectorShape);
    const int r = descriptor(TypeInt, OpenVectorShape);
    Naming.PendingCompare = {1};
    Statement.PendingCompareText = "lo1[v1]> 0";
    LoopLenText = "r0";
    Naming.BufferLen[TypeBool] = -1;
    compress(-1, FirstScratchVar + TypeBool, TypeBool, -1, r, TypeInt, z);
    const Lines lines = logical_lines(code_lines());
    EXPECT_TRUE(holds(lines, "  j= 0;"));
    EXPECT_TRUE(holds(lines, "  if (r0==1 && v19.reall!=1) {v1=0; r0= (lo1[v1]> 0) ? v19.reall : 0; j= 1;}"));
    EXPECT_TRUE(holds(lines, "  if (j || (lo1[v1]> 0)) { p1[i]= ro10[v1]; i++;}"));
}

// A packed R is copied bit by bit into a zeroed result; one held as a
// C scalar is tested as its value.
TEST_F(CompressFixture, PackedRightOperandIsCopiedBitByBit)
{
    const int z = descriptor(TypeBool, OpenVectorShape);
    const int l = descriptor(TypeBool, OpenVectorShape);
    const int r = descriptor(TypeBool, OpenVectorShape);
    compress(-1, l, TypeBool, -1, r, TypeBool, z);
    Lines lines = code_lines();
    const Lines copy{
        "r1= (31+r0)>>5;",
        "  for (v1=0; v1<r1; v1++)",
        " p0[v1] =  0;",
    };
    const Lines bits{
        "      else if ( t < 0) {",
        "  {w0= 32*v2+v1; q0= i;",
        "   q1= q0&0x0000001f;",
        "   w1= w0&0x0000001f; q0>>=5;",
        "   if (((unsigned)ro0[w0>>5]<<w1)&lfb)",
        "       p0[q0]=  p0[q0]|(0x80000000>>q1);}",
        "      i++;} t=(unsigned)t<<1; } }",
    };
    auto at = [&](const Lines& part) {
        for (std::size_t i = 0; i + part.size() <= lines.size(); ++i)
            if (Lines(lines.begin() + i, lines.begin() + i + part.size()) == part)
                return true;
        return false;
    };
    EXPECT_TRUE(at(copy));
    EXPECT_TRUE(at(bits));

    fresh_binding_state();
    const int z2 = descriptor(TypeBool, OpenVectorShape);
    const int l2 = descriptor(TypeBool, OpenVectorShape);
    const int s = make_variable(TypeBool, StoreScalar, ScalarShape);
    compress(-1, l2, TypeBool, -1, s, TypeBool, z2);
    lines = code_lines();
    EXPECT_TRUE(holds(lines, "  {w0= 0; q0= i;"));
    EXPECT_TRUE(holds(lines, "   if (v20)"));
}

// A mask of numbers: every element checked to be 0 or 1 (reals: 1 within
// the tolerance), then packed into the boolean array temporary, which the
// walk reads.
TEST_F(CompressFixture, MaskOfNumbersIsCheckedAndPacked)
{
    const struct {
        int type;
        Lines check;  // one statement, continued over rows by GEN
    } rows[] = {
        {TypeInt, {"    if (lo1[v1]!=0 && lo1[v1]!=1)"}},
        {TypeReal,
         {"    if (lo2[v1]!=0 && (!(lo2[v1]==1||fabs(lo2[v1]-1)-QDCT*max(fabs(lo2[\\", "v1]),fabs(1))<=0)))"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.check.front());
        fresh_binding_state();
        const int z = descriptor(TypeInt, OpenVectorShape);
        const int l = descriptor(row.type, OpenVectorShape);
        const int r = descriptor(TypeInt, OpenVectorShape);
        make_array_temps();
        const int packed = array_temp(BoolVectorTemp);
        compress(-1, l, row.type, -1, r, TypeInt, z);
        const Lines lines = code_lines();
        const size_t n = row.check.size();
        ASSERT_GE(lines.size(), 5 + n);
        EXPECT_EQ(lines[3], "  for (v1=0; v1<v19.reall; v1++)");
        EXPECT_EQ(Lines(lines.begin() + 4, lines.begin() + 4 + static_cast<long>(n)), row.check);
        EXPECT_EQ(lines[4 + n], domain_stop());
        EXPECT_TRUE(holds(lines, "  n = no_of_ones(r0,lo0);"));
        EXPECT_TRUE(holds(lines, "lo0 = (  int  *) v" + std::to_string(packed) + ".valp;"));
        EXPECT_EQ(Naming.LeftOpInfo.Number, packed);
    }
}

// A one-element integer mask is checked and used as its value.
TEST_F(CompressFixture, OneElementIntegerMaskIsCheckedAsItsValue)
{
    const int z = descriptor(TypeInt, OpenVectorShape);
    const int l = make_variable(TypeInt, StoreScalar, ScalarShape);
    const int r = descriptor(TypeInt, OpenVectorShape);
    compress(-1, l, TypeInt, -1, r, TypeInt, z);
    const Lines lines = code_lines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[2], "    if (v19!=0 && v19!=1)");
    EXPECT_EQ(lines[3], domain_stop());
    EXPECT_EQ(lines[4], "if (v19==0) {");
}

// A C scalar target takes R's element when L is one 1 bit and R one
// element; L is never written.
TEST_F(CompressFixture, ScalarTargetTakesTheElementOfAOneBitMask)
{
    const struct {
        const char* what;
        bool mask_scalar;
        bool right_scalar;
        const char* test;
        const char* store;
    } rows[] = {
        {"scalars", true, true, "  if (1!=1 || v19==0)", "v18 = v20;"},
        {"a mask of open length, R of open length", false, false,
         "  if (v19.reall!=1 || ((int)((unsigned)lo0[0]>>31))==0 || v20.reall!=1)", "v18 = ro1[0];"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fresh_binding_state();
        const int z = make_variable(TypeInt, StoreScalar, ScalarShape);
        const int l = row.mask_scalar ? make_variable(TypeBool, StoreScalar, ScalarShape)
                                      : descriptor(TypeBool, OpenVectorShape);
        const int r = row.right_scalar ? make_variable(TypeInt, StoreScalar, ScalarShape)
                                       : descriptor(TypeInt, OpenVectorShape);
        const int result = compress(-1, l, TypeBool, -1, r, TypeInt, z);
        const Lines lines = code_lines();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[lines.size() - 3], row.test);
        EXPECT_EQ(lines[lines.size() - 2], length_stop());
        EXPECT_EQ(lines.back(), row.store);
        EXPECT_FALSE(holds(lines, "INCHEAPP"));
        EXPECT_EQ(result, -1);
    }
}

// A mask of more than one element beside a matrix: the stop line alone.
TEST_F(CompressFixture, MatrixWithALongerMaskStops)
{
    const int z = descriptor(TypeInt, OpenMatrixShape);
    const int l = descriptor(TypeBool, OpenVectorShape);
    const int r = descriptor(TypeInt, OpenMatrixShape);
    const CallOutcome got = outcome_of([&] { compress(-1, l, TypeBool, -1, r, TypeInt, z); });
    EXPECT_TRUE(got.stopped);
    EXPECT_EQ(got.output, "one KAV line is missing. (stop at mox271, line 38).\n");
}

}  // namespace
