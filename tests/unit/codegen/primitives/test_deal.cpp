// The lines of deal L?.R: the run-time domain test and its message, the
// reservation, the rejection draw with its numbered label and the shuffle,
// in origins 0, 1, 2 and -1; a single packed operand read as its bit; the
// compile-time refusals of operands that are not one boolean or integer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/activation.h"
#include "base/command.h"
#include "codegen/driver.h"
#include "codegen/exprstate.h"
#include "codegen/genstate.h"
#include "codegen/primitives/deal.h"
#include "result_binding_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

struct DealFixture : testing::Test {
    void SetUp() override
    {
        fresh_binding_state();
        Segment.GenFnCName = "MAIN     ";
        Backslash = '\\';
    }
    // Z<-L?.R into the integer vector descriptor z.
    CallOutcome deal(int lc, int lv, int lt, int rc, int rv, int rt)
    {
        const int z = descriptor(TypeInt, OpenVectorShape);
        compile_node(TypeInt, OpenVectorShape, ScalarShape, ScalarShape);
        Expr.Saved.ExprOpCodes = code(Prim::Deal);
        hand_dyadic(lc, lv, lt, rc, rv, rt, z);
        CallOutcome o = outcome_of([] { PFDEAL(request_in_hand(Naming), kav::Naming); });
        o.lines = logical_lines(o.lines);
        return o;
    }
    int scalar(int type) { return make_variable(type, StoreScalar, ScalarShape); }
};

// L and R integer scalars v18 and v19 into v20: the lines with the draw
// and the first index of the shuffle of the origin.
Lines deal_lines(const std::string& draw, const std::string& first)
{
    return {"p1 = (  int  *) v20.valp;",
            "if (v18<0||v19<1||v18>v19)",
            "   {printf(\"domain error in deal fn line 3 in MAIN     \\n\");",
            "    exit(99);}",
            "if (v18<(v19>>4)) r0= v18; else r0= v19;",
            "cad[1]=r0;",
            "INCHEAPPH(v20,inchp1, p1 = (   int  *) cad0 ); /* by INCHEAPP */",
            "if (r0==0) goto l2;",
            "if (v18<(v19>>4))",
            "   for (v1=0; v1<v18; v1++)  {",
            "linner2: i= randomn(v19)" + draw + ";",
            "  for (u0=0; u0<v1; u0++)",
            "     if (i ==  p1[u0]) goto linner2;",
            "    p1[v1] =  i;}",
            "else { i= " + first + ";",
            "  for (v1=0; v1<v19; v1++)",
            "  { p1[v1] =  i; i--;}",
            "  for (v1=0; v1<v19; v1++)",
            "  {j= v1+randomn(v19-v1);",
            "   t=  p1[v1] ;  p1[v1] =  p1[j];  p1[j]= t;}}",
            "l2:;",
            "cad[1]=v18;",
            "  v20.valp = cad0;",
            "  v20.reall= cad[1];"};
}

// The draws lie from IO to R-1+IO in every origin: randomn's 0 .. R-1 plus
// the origin, the shuffle down from R-1+IO.
TEST_F(DealFixture, LinesInEachOrigin)
{
    const struct {
        int origin;
        const char* draw;
        const char* first;
    } rows[] = {
        {0, "", "v19-1"},
        {1, "+1", "v19"},
        {2, "+2", "v19+1"},
        {-1, "+-1", "v19+-2"},
    };
    for (const auto& r : rows) {
        SetUp();
        ActivationSave keep(IndexOrigin);
        IndexOrigin = r.origin;
        const int L = scalar(TypeInt), R = scalar(TypeInt);
        const CallOutcome o = deal(-1, L, TypeInt, -1, R, TypeInt);
        EXPECT_FALSE(o.stopped) << o.output;
        EXPECT_EQ(o.lines, deal_lines(r.draw, r.first)) << "origin " << r.origin;
    }
}

// A second deal takes the next label, in its jump and in its rejection
// loop's label.
TEST_F(DealFixture, EachDealHasItsOwnLabel)
{
    ActivationSave keep(IndexOrigin);
    IndexOrigin = 1;
    const int L = scalar(TypeInt), R = scalar(TypeInt);
    deal(-1, L, TypeInt, -1, R, TypeInt);
    const CallOutcome o = deal(-1, L, TypeInt, -1, R, TypeInt);
    const auto has = [&](const std::string& line) {
        return std::find(o.lines.begin(), o.lines.end(), line) != o.lines.end();
    };
    EXPECT_TRUE(has("linner3: i= randomn(v19)+1;"));
    EXPECT_TRUE(has("     if (i ==  p1[u0]) goto linner3;"));
    EXPECT_TRUE(has("l3:;"));
}

// A single boolean held in its word (the boolean buffer) is read as its bit.
TEST_F(DealFixture, SinglePackedOperandIsItsBit)
{
    Naming.REGRNK[TypeBool] = 0;
    Naming.BufferLen[TypeBool] = 1;
    const int R = scalar(TypeInt);
    const CallOutcome o = deal(-1, FirstScratchVar + TypeBool, TypeBool, -1, R, TypeInt);
    ASSERT_GE(o.lines.size(), 2u) << o.output;
    const std::string L = "((int)((unsigned)v4[0]>>31))";
    EXPECT_EQ(o.lines[1], "if (" + L + "<0||v18<1||" + L + ">v18)");
}

// A target of fixed size has room for L elements only: the deal is built
// in the integer buffer, where the shuffle's R fit, and stored from there;
// with the buffer held by an enclosing operation, in the integer vector
// temporary.  The node's known count, L, does not size the place.
TEST_F(DealFixture, FixedSizeTargetsTakeTheDealFromTheBuffer)
{
    for (const bool held : {false, true}) {
        SetUp();
        make_array_temps();
        if (held)
            HeldBufferLists[TypeInt] = 1;
        const int L = scalar(TypeInt), R = scalar(TypeInt);
        const int z = make_variable(TypeInt, StoreFixedArray, make_shape(1, 3));
        compile_node(TypeInt, make_shape(1, 3), ScalarShape, ScalarShape);
        Expr.Saved.ExprOpCodes = code(Prim::Deal);
        hand_dyadic(-1, L, TypeInt, -1, R, TypeInt, z);
        const CallOutcome o = outcome_of([] { PFDEAL(request_in_hand(Naming), kav::Naming); });
        HeldBufferLists[TypeInt] = 0;
        ASSERT_FALSE(o.stopped) << o.output;
        const std::string place = held ? " p1" : "v5";
        const auto has = [&](const std::string& line) {
            return std::find(o.lines.begin(), o.lines.end(), line) != o.lines.end();
        };
        EXPECT_TRUE(has("  {" + place + "[v1] =  i; i--;}")) << held;
        EXPECT_FALSE(has("  {v" + std::to_string(z) + "[v1] =  i; i--;}")) << held;
        // The place is sized by r0, not by the node's count 3.
        EXPECT_TRUE(has("cad[1]=r0;")) << held;
        EXPECT_FALSE(has("  cad[1] =r0 =3;")) << held;
        const std::string last = o.lines.back();
        EXPECT_NE(last.find("v" + std::to_string(z)), std::string::npos) << last;
    }
}

// Each operand must be one boolean or integer element.
TEST_F(DealFixture, RefusedOperands)
{
    const std::string rank = "RANK ERROR IN DEAL FUNCTION.";
    const std::string domain = "DOMAIN ERROR IN DEAL FUNCTION.";
    const struct {
        const char* name;
        int left_type, left_format, left_count;
        int right_type, right_format, right_count;
        std::string message;
    } rows[] = {
        {"three on the right", TypeInt, StoreScalar, 1, TypeInt, StoreFixedArray, 3, rank},
        {"an open count on the left", TypeInt, StoreVectorDescriptor, -1, TypeInt, StoreScalar, 1, rank},
        {"a real right", TypeInt, StoreScalar, 1, TypeReal, StoreScalar, 1, domain},
        {"a character left", TypeChar, StoreScalar, 1, TypeInt, StoreScalar, 1, domain},
    };
    for (const auto& r : rows) {
        SetUp();
        const auto var = [](int type, int format, int count) {
            return make_variable(type, format,
                                 format == StoreScalar ? ScalarShape : count < 0 ? OpenVectorShape : make_shape(1, count));
        };
        const int L = var(r.left_type, r.left_format, r.left_count);
        const int R = var(r.right_type, r.right_format, r.right_count);
        const CallOutcome o = deal(-1, L, r.left_type, -1, R, r.right_type);
        EXPECT_TRUE(o.stopped) << r.name;
        EXPECT_EQ(o.output, "Error generating code in one function -- do more things -- \n" + r.message +
                                "\none KAV line is missing. (stop at mox287, line 40).\n")
            << r.name;
        EXPECT_TRUE(o.lines.empty()) << r.name;
    }
}

}  // namespace
