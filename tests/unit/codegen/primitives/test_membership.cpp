// The lines of membership A?B: the scalar target's comparison, search
// loop and packed search; the runtime call of two arrays; the word loops
// of a progression or a single operand (unsigned shifts); both operands
// packed, with a right of many elements counted at run time and a single
// packed right read as its bit; characters beside numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codegen/exprstate.h"
#include "codegen/primitives/membership.h"
#include "result_binding_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

const std::string Comment = "/*   PFMEMBSP generates the following code */";

struct MembershipFixture : testing::Test {
    void SetUp() override { fresh_binding_state(TypeBool); }

    // Z<-A?B into z, A and B a constant row or a variable each; the node
    // has z's shape, its operand nodes the given shapes.
    Lines member(int ac, int av, int at, int bc, int bv, int bt, int z, int left_shape = OpenVectorShape,
                 int right_shape = OpenVectorShape)
    {
        const int shape = is_scratch_buffer(z) ? OpenVectorShape : VarShape[z];
        compile_node(TypeBool, shape, left_shape, right_shape);
        Expr.Saved.ExprOpCodes = code(Prim::Member);
        hand_dyadic(ac, av, at, bc, bv, bt, z);
        PFMEMBSP(request_in_hand(Naming), kav::Naming);
        return code_lines();
    }
    int fixed(int type, int n) { return make_variable(type, StoreFixedArray, make_shape(1, n)); }
    int scalar(int type) { return make_variable(type, StoreScalar, ScalarShape); }
};

// The word loops' head: the count, the full words, the zeros of an empty
// right operand.
Lines loops_head(const std::string& count, const std::string& right_count, const std::string& store)
{
    return {"  r0 =" + count + ";", "  r1= r0>>5;", "  if (0==" + right_count + ")",
            "  for (v1=0; v1<(r0+31)>>5; v1++)", "     " + store + " 0;", "    else"};
}

// A scalar target: one comparison (tolerant with a real side), the search
// loop that stops at the first match, membsp0b over packed words with a
// single left held in a word read as its bit.
TEST_F(MembershipFixture, ScalarTargets)
{
    {
        const int z = scalar(TypeBool), a = scalar(TypeReal), b = scalar(TypeInt);
        EXPECT_EQ(member(-1, a, TypeReal, -1, b, TypeInt, z, ScalarShape, ScalarShape),
                  (Lines{Comment, "v18 = (v19==v20||fabs(v19-v20)-QDCT*max(fabs(v19),fabs(v20))<=0);"}));
    }
    SetUp();
    {
        const int z = scalar(TypeBool), a = scalar(TypeInt), b = fixed(TypeInt, 3);
        EXPECT_EQ(member(-1, a, TypeInt, -1, b, TypeInt, z, ScalarShape),
                  (Lines{Comment, "v18 = 0;", "  for (v1=0; v1<3; v1++)", "  if (v19==v20[v1])",
                         "  {v18 = 1;break;}"}));
    }
    SetUp();
    {
        const int z = scalar(TypeBool), b = fixed(TypeBool, 5);
        Naming.REGRNK[TypeBool] = 1;
        Naming.BufferLen[TypeBool] = 1;
        EXPECT_EQ(member(-1, FirstScratchVar + TypeBool, TypeBool, -1, b, TypeBool, z, OneElementShape),
                  (Lines{Comment, "v18 = 0;", "v18 =  membsp0b(((int)((unsigned)v4[0]>>31)), v19, 5);"}));
    }
}

// Two arrays go to the runtime's search of their types.
TEST_F(MembershipFixture, ArraysCallTheRuntime)
{
    const struct {
        int left, right;
        const char* call;
    } rows[] = {
        {TypeInt, TypeInt, "membspi(v18, v19, 5, v20, 3);"},
        {TypeReal, TypeReal, "membspd(v18, v19, 5, v20, 3);"},
        {TypeChar, TypeChar, "membspc(v18, v19, 5, v20, 3);"},
        {TypeInt, TypeReal, "membspn(v18, v19, 5, v20, 3);"},
        {TypeReal, TypeInt, "membspm(v18, v19, 5, v20, 3);"},
    };
    for (const auto& r : rows) {
        SetUp();
        const int z = fixed(TypeBool, 5), a = fixed(r.left, 5), b = fixed(r.right, 3);
        EXPECT_EQ(member(-1, a, r.left, -1, b, r.right, z), (Lines{Comment, r.call})) << r.call;
    }
}

// A progression left: its element at 32*v2+v1 in closed form, searched
// among the right elements at i; the words shift as unsigned values.
TEST_F(MembershipFixture, ProgressionLeftInWordLoops)
{
    const int z = fixed(TypeBool, 40), b = fixed(TypeInt, 3);
    const int a = make_progression(1, 1, TypeInt, 40);
    const Lines search{"     { n =0;", "      for (i=0; i<3; i++)", "        if ((1+(32*v2+v1))==v19[i])",
                       "          {n = 1; break;}"};
    EXPECT_EQ(member(a, -1, TypeInt, -1, b, TypeInt, z),
              joined({{Comment},
                      loops_head("40", "3", "v18[v1] = "),
                      {" {for (v2=0; v2<r1; v2++) {", "      t = 0;", "    for (v1=0; v1<32; v1++)"},
                      search,
                      {"      t = (unsigned)t<<1|n;}", "      v18[v2] = t;}", "  if (0 != (tl= r0&msk))",
                       "    { t = 0;", "    for (v1=0; v1<tl; v1++)"},
                      search,
                      {"        t = (unsigned)t<<1|n;}", "      v18[r1] = (unsigned)t<<(32-tl);}}"}}));
}

// A single real right beside integers: the tolerant test in the loops.
TEST_F(MembershipFixture, SingleRealRightIsTolerant)
{
    const int z = fixed(TypeBool, 5), a = fixed(TypeInt, 5), b = scalar(TypeReal);
    const Lines lines = logical_lines(member(-1, a, TypeInt, -1, b, TypeReal, z, OpenVectorShape, ScalarShape));
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "        if ((v19[32*v2+v1]==v20||fabs(v19[32*v2+v1]-v20)-QDCT*max(fabs(v19[32*v2+v1]),fabs("
                        "v20))<=0))"),
              lines.end());
}

// Both packed, the right of many elements: its words are counted from its
// count at run time; all ones, the copy or the complement of the left,
// the tail cut as an unsigned word.
TEST_F(MembershipFixture, PackedRightOfManyElements)
{
    const int z = fixed(TypeBool, 5), a = fixed(TypeBool, 5);
    const int b = descriptor(TypeBool, OpenVectorShape);
    const std::string k = "(v20.reall&msk)";
    EXPECT_EQ(logical_lines(member(-1, a, TypeBool, -1, b, TypeBool, z)),
              joined({{Comment, "ro0 = (  int  *) v20.valp;"},
                      loops_head("5", "v20.reall", "v18[v1] = "),
                      {"  {t= 0;n= 0;",
                       "r2= r0&msk;",
                       "  for (v1=0; v1<(v20.reall+31)>>5; v1++)",
                       "  if (0!= ro0[v1])",
                       "  { t= 1; break;}",
                       "  for (v1=0; v1<v20.reall>>5; v1++)",
                       "  if (0xffffffff != ro0[v1])",
                       "  {n= 1;break;}",
                       "  if (0== n && 0!= " + k + ")",
                       "    n= ro0[v1]!= ~(0xffffffff>>" + k + ");",
                       "  if (t&n) {",
                       "  for (v1=0; v1<(r0+31)>>5; v1++)",
                       "     v18[v1] =  0xffffffff;",
                       "  if (0!= r2)",
                       "    v18[r1] = (0xffffffff>>(32-r2))<<(32-r2);}",
                       "    else",
                       "  if (t== 1)",
                       "  for (v1=0; v1<(r0+31)>>5; v1++)",
                       " v18[v1] = v19[v1];",
                       "  else {",
                       "  for (v1=0; v1<(r0+31)>>5; v1++)",
                       "  v18[v1] = ~v19[v1];",
                       "  if (0!= r2)",
                       "    v18[r1] = ((unsigned)v18[r1]>>(32-r2))<<(32-r2);}}"}}));
}

// Both packed, the right a single element held in a word: its bit decides
// between the copy and the complement.
TEST_F(MembershipFixture, PackedRightOfOneElementInAWord)
{
    const int z = fixed(TypeBool, 5), a = fixed(TypeBool, 5);
    Naming.REGRNK[TypeBool] = 1;
    Naming.BufferLen[TypeBool] = 1;
    EXPECT_EQ(member(-1, a, TypeBool, -1, FirstScratchVar + TypeBool, TypeBool, z, OpenVectorShape, OneElementShape),
              joined({{Comment},
                      loops_head("5", "1", "v18[v1] = "),
                      {"r2= r0&msk;", "  if (((int)((unsigned)v4[0]>>31))== 1)", "  for (v1=0; v1<(r0+31)>>5; v1++)",
                       " v18[v1] = v19[v1];", "  else {", "  for (v1=0; v1<(r0+31)>>5; v1++)", "  v18[v1] = ~v19[v1];",
                       "  if (0!= r2)", "    v18[r1] = ((unsigned)v18[r1]>>(32-r2))<<(32-r2);}"}}));
}

// A character beside a number: zeros, no search and no comparison.
TEST_F(MembershipFixture, CharactersBesideNumbersFindNothing)
{
    {
        const int z = fixed(TypeBool, 5), a = fixed(TypeChar, 5), b = fixed(TypeInt, 3);
        EXPECT_EQ(member(-1, a, TypeChar, -1, b, TypeInt, z),
                  (Lines{Comment, "  r0 =5;", "  for (v1=0; v1<(r0+31)>>5; v1++)", "v18[v1] = 0;"}));
    }
    SetUp();
    {
        const int z = scalar(TypeBool), a = scalar(TypeInt), b = fixed(TypeChar, 3);
        EXPECT_EQ(member(-1, a, TypeInt, -1, b, TypeChar, z, ScalarShape), (Lines{Comment, "v18 = 0;"}));
    }
}

}  // namespace
