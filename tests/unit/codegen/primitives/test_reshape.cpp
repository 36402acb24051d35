// The lines of reshape L#R: the worked example (2 3 of a vector of open
// length into a descriptor), the forms the fill takes by target and
// operand, the lengths a progression puts into NCVTAIL, the run-time
// shapes with their checks, the element a C scalar takes, and the stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/exprstate.h"
#include "codegen/primitives/reshape.h"
#include "result_binding_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

// The run-time domain error of the node in hand, on source line 3.
std::string domain_stop() { return "  DOMSG(" + std::to_string(Naming.ExprNodes.front()) + ",3);"; }

const std::string Comment = "/*   RESHAPE generates the following code */";

// Z<-L#R: L and R each a constant row or a variable, Z a variable or a
// scratch buffer; the node has the result's shape.
struct ReshapeFixture : testing::Test {
    void SetUp() override { fresh_binding_state(); }

    int reshape(int lc, int lv, int lt, int rc, int rv, int rt, int z, int node_shape)
    {
        compile_node(rt, node_shape);
        Expr.Saved.ExprOpCodes = code(Prim::Reshape);
        hand_dyadic(lc, lv, lt, rc, rv, rt, z);
        return GENRESHP(request_in_hand(Naming), kav::Naming).GenReturn;
    }
    // The integer vector 2 3, its 3 in NCVTAIL: no progression.
    int two_by_three()
    {
        const int c = make_number(2, TypeInt, 2, PairShape);
        ConstStep[c] = put_reals({3});
        return c;
    }
};

// The copy, the fill of an empty R and the repetition of R of open
// length (v19.reall), into p1.
const Lines CopyAndCycle{
    "if  (r0<=v19.reall)",
    "  for (v1=0; v1<r0; v1++)",
    " p1[v1] = ro1[v1];",
    " else if (v19.reall==0)",
    "  for (v1=0; v1<r0; v1++)",
    " p1[v1] = 0;",
    " else",
    " {r1=0;",
    "  while  (r0>v19.reall) {",
    "  for (v1=0; v1<v19.reall; v1++)",
    "   p1[r1+v1]=ro1[v1];",
    "  r0=r0-v19.reall;",
    "  r1=r1+v19.reall;}",
    "  if (r0 != 0)",
    "  for (v1=0; v1<r0; v1++)",
    "   p1[r1+v1]=ro1[v1];}",
};

TEST_F(ReshapeFixture, WorkedExampleTwoByThreeOfAVectorOfOpenLength)
{
    const int z = descriptor(TypeInt, make_shape(2, 2, {3}));
    const int r = descriptor(TypeInt, OpenVectorShape);
    ASSERT_EQ(z, 18);
    ASSERT_EQ(r, 19);
    const int result = reshape(two_by_three(), -1, TypeInt, -1, r, TypeInt, z, VarShape[z]);
    EXPECT_EQ(code_lines(), joined({{
                                        Comment,
                                        "ro1 = (  int  *) v19.valp;",
                                        // UPDATEAD of the description 2, 6, 2 and the index of 3.
                                        "  cad[2] =2;",
                                        "  cad[3] =3;",
                                        "  cad[1] =r0 =6;",
                                        "INCHEAPPH(v18,inchp1, p1 = (   int  *) cad0 ); /* by INCHEAPP */",
                                    },
                                    CopyAndCycle,
                                    {
                                        "  v18.dims[0] =2;",
                                        "  v18.dims[1] =3;",
                                        "  r0=6;",
                                        "  v18.valp = cad0;",
                                        "  v18.reall= cad[1];",
                                    }}));
    EXPECT_EQ(result, 24);
}

// A scalar target takes element 0 of R as a value: one line, no block.
TEST_F(ReshapeFixture, ScalarTargetTakesTheFirstElement)
{
    const struct {
        const char* what;
        int type;
        int format;
        int shape;
        const char* line;
    } rows[] = {
        {"three integers in a fixed-size array", TypeInt, StoreFixedArray, TripleShape, "v18 = v19[0];"},
        {"integers of open length: the fill when empty", TypeInt, StoreVectorDescriptor, OpenVectorShape,
         "v18 = (v19.reall? ro1[0] : 0);"},
        {"characters of open length: the blank", TypeChar, StoreVectorDescriptor, OpenVectorShape,
         "v18 = (v19.reall? ro3[0] : ' ');"},
        {"packed bits of open length: the top bit of word 0", TypeBool, StoreVectorDescriptor, OpenVectorShape,
         "v18 = (v19.reall? ((int)((unsigned)ro0[0]>>31)) : 0);"},
        {"one bit in a fixed-size array", TypeBool, StoreFixedArray, OneElementShape,
         "v18 = ((int)((unsigned)v19[0]>>31));"},
        {"a real scalar", TypeReal, StoreScalar, ScalarShape, "v18 = v19;"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fresh_binding_state();
        const int z = make_variable(row.type, StoreScalar, ScalarShape);
        const int r = make_variable(row.type, row.format, row.shape);
        const int result = reshape(two_by_three(), -1, TypeInt, -1, r, row.type, z, ScalarShape);
        const Lines lines = code_lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), Comment);
        EXPECT_EQ(lines.back(), row.line);
        for (const std::string& l : lines)
            EXPECT_EQ(l.find("INCHEAPP"), std::string::npos) << l;
        EXPECT_EQ(result, -1);
    }
}

TEST_F(ReshapeFixture, EmptyRightConstantIntoAScalarGivesTheFill)
{
    const int z = make_variable(TypeInt, StoreScalar, ScalarShape);
    reshape(two_by_three(), -1, TypeInt, EmptyConst, -1, TypeInt, z, ScalarShape);
    EXPECT_EQ(code_lines().back(), "v18 = 0;");
}

// One element of R fills the result without a test or a repetition.
TEST_F(ReshapeFixture, OneElementRightIntoADescriptor)
{
    const int z = descriptor(TypeInt, OpenVectorShape);
    const int r = descriptor(TypeInt, OneElementShape);
    const int n = make_variable(TypeInt, StoreScalar, ScalarShape);
    reshape(-1, n, TypeInt, -1, r, TypeInt, z, OpenVectorShape);
    EXPECT_EQ(code_lines(), (Lines{
                                Comment,
                                "ro1 = (  int  *) v19.valp;",
                                "  r0=v20;",
                                "  if (r0<0)",
                                domain_stop(),
                                "cad[1]=r0;",
                                "INCHEAPPH(v18,inchp1, p1 = (   int  *) cad0 ); /* by INCHEAPP */",
                                "  for (v1=0; v1<r0; v1++)",
                                " p1[v1] = ro1[0];",
                                "  v18.valp = cad0;",
                                "  v18.reall= cad[1];",
                            }));
}

// A fixed-size target of the constant shape 4: its count line, the copy,
// and the repetition only when R may hold fewer than 4; nothing bound.
TEST_F(ReshapeFixture, FixedSizeTargetRepeatsOnlyAShorterRight)
{
    const struct {
        int count;
        Lines lines;
    } rows[] = {
        {10, {"  r0=4;", "  for (v1=0; v1<r0; v1++)", "v18[v1] = v19[v1];"}},
        {3,
         {"  r0=4;", "if  (r0<=3)", "  for (v1=0; v1<r0; v1++)", "v18[v1] = v19[v1];", " else if (3==0)",
          "  for (v1=0; v1<r0; v1++)", "v18[v1] = 0;", " else", " {r1=0;", "  while  (r0>3) {",
          "  for (v1=0; v1<3; v1++)", "  v18[r1+v1]=v19[v1];", "  r0=r0-3;", "  r1=r1+3;}", "  if (r0 != 0)",
          "  for (v1=0; v1<r0; v1++)", "  v18[r1+v1]=v19[v1];}"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        fresh_binding_state();
        const int z = make_variable(TypeInt, StoreFixedArray, make_shape(1, 4));
        const int r = make_variable(TypeInt, StoreFixedArray, make_shape(1, row.count));
        const int four = make_number(4, TypeInt);
        const int result = reshape(four, -1, TypeInt, -1, r, TypeInt, z, VarShape[z]);
        EXPECT_EQ(code_lines(), joined({{Comment}, row.lines}));
        EXPECT_EQ(result, -1);
    }
}

// R known to be empty: only the fill, a blank for characters.
TEST_F(ReshapeFixture, KnownEmptyRightGetsOnlyTheFill)
{
    const int z = make_variable(TypeChar, StoreFixedArray, make_shape(1, 4));
    const int empty = make_character(' ', 0, EmptyVectorShape);
    reshape(make_number(4, TypeInt), -1, TypeInt, empty, -1, TypeChar, z, VarShape[z]);
    EXPECT_EQ(code_lines(), (Lines{Comment, "  r0=4;", "  for (v1=0; v1<r0; v1++)", "v18[v1] = ' ';"}));
}

// The word fill of a packed result from one bit: r0 becomes the word
// count, the last word keeps only the bits of the result.
const Lines WordCount{"  n=r0; r0 +=31; r0 >>= 5;"};
const Lines OnesFill{
    "  for (v1=0; v1<r0; v1++)", " p0[v1] = 0xffffffff;", "  if ((tl=n&0x0000001f)!= 0)", "    {wa= p0[r0-1];",
    "     v1--; wa>>=32-tl; wa<<=32-tl;",
};

TEST_F(ReshapeFixture, WordFillFromOneBit)
{
    const Lines bind{"  v18.valp = cad0;", "  v18.reall= cad[1];"};
    const struct {
        const char* what;
        int constant;  // -1: the variable v20
        Lines fill;
    } rows[] = {
        {"the constant 1", TrueConst, joined({WordCount, OnesFill, {"    p0[v1] = wa;}"}})},
        {"the constant 0", FalseConst, joined({WordCount, {"  for (v1=0; v1<r0; v1++)", " p0[v1] = 0;"}})},
        {"a boolean variable of one element", -1,
         joined({WordCount,
                 {"  if (((int)((unsigned)ro0[0]>>31))==0)", "  for (v1=0; v1<r0; v1++)",
                  " p0[v1] = ((int)((unsigned)ro0[0]>>31));", "  else {"},
                 OnesFill,
                 {"    p0[v1] = wa;}}"}})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fresh_binding_state();
        const int z = descriptor(TypeBool, OpenVectorShape);
        const int n = make_variable(TypeInt, StoreScalar, ScalarShape);
        const int b = descriptor(TypeBool, OneElementShape);
        ASSERT_EQ(b, 20);
        reshape(-1, n, TypeInt, row.constant, row.constant < 0 ? b : -1, TypeBool, z, OpenVectorShape);
        Lines want{Comment, "  r0=v19;", "  if (r0<0)", domain_stop(), "cad[1]=r0;",
                   "INCHEAPPH(v18,inchp0, p0 = (   int  *) cad0 ); /* by INCHEAPP */"};
        if (row.constant < 0)
            want.insert(want.begin() + 1, "ro0 = (  int  *) v20.valp;");
        EXPECT_EQ(code_lines(), joined({want, row.fill, bind}));
    }
}

TEST_F(ReshapeFixture, PackedBitsOfSeveralElementsWrap)
{
    const int z = descriptor(TypeBool, OpenVectorShape);
    const int b = descriptor(TypeBool, OpenVectorShape);
    reshape(make_number(40, TypeInt), -1, TypeInt, -1, b, TypeBool, z, make_shape(1, 40));
    const Lines lines = code_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  wrapmove( p0, ro0, r0, v19.reall);"), lines.end());
}

// Integers that the analysis made a packed result: each nonzero element
// sets its bit, R read again from its start at each multiple of its count.
TEST_F(ReshapeFixture, NumbersIntoAPackedResultSetBits)
{
    const int z = descriptor(TypeBool, OpenVectorShape);
    const int r = descriptor(TypeInt, OpenVectorShape);
    reshape(make_number(40, TypeInt), -1, TypeInt, -1, r, TypeInt, z, make_shape(1, 40));
    EXPECT_EQ(code_lines(), (Lines{
                                Comment,
                                "ro1 = (  int  *) v19.valp;",
                                "  cad[1] =r0 =40;",
                                "INCHEAPPH(v18,inchp0, p0 = (   int  *) cad0 ); /* by INCHEAPP */",
                                "  for (v1=0; v1<(r0+31)>>5; v1++)",
                                " p0[v1] = 0;",
                                "  if (v19.reall!=0)",
                                "  for (v1=0; v1<r0; v1++)",
                                "  if (ro1[v1%v19.reall])  p0[v1>>5] |= lfb>>(v1&31);",
                                "  r0=40;",
                                "  v18.valp = cad0;",
                                "  v18.reall= cad[1];",
                            }));
}

// 2 3 4 as a progression (start 2, step 1): its values 3 and 4 go into two
// new NCVTAIL entries, which the scratch buffer's state then names.
TEST_F(ReshapeFixture, ProgressionShapePutsItsLengthsIntoNcvtail)
{
    const int shape = make_progression(2, 1, TypeInt, 3);
    const int r = descriptor(TypeInt, OpenVectorShape);
    const int buffer = FirstScratchVar + TypeInt;
    const int result = reshape(shape, -1, TypeInt, -1, r, TypeInt, buffer, make_shape(3, 2, {3, 4}));
    const int more = real_to_int(Expr.Saved.BufferMoreLengths[TypeInt]);
    ASSERT_GE(more, 2);
    EXPECT_EQ(NCVTAIL[more], 3);
    EXPECT_EQ(NCVTAIL[more + 1], 4);
    EXPECT_EQ(Expr.Saved.BufferFirstLength[TypeInt], 2);
    EXPECT_EQ(Naming.BufferLen[TypeInt], 24);
    EXPECT_EQ(Naming.REGRNK[TypeInt], 3);
    const Lines lines = code_lines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(Lines(lines.begin() + 2, lines.begin() + 6),
              (Lines{"  cad[2] =2;", "  cad[3] =3;", "  cad[4] =4;", "  cad[1] =r0 =24;"}));
    EXPECT_EQ(result, 20 + TypeInt);
}

// L of no elements: a scalar, one element, into a target that is no C
// scalar.
TEST_F(ReshapeFixture, EmptyLeftConstantGivesOneElement)
{
    const int z = descriptor(TypeInt, OpenVectorShape);
    const int r = descriptor(TypeInt, OpenVectorShape);
    reshape(EmptyConst, -1, TypeBool, -1, r, TypeInt, z, ScalarShape);
    const Lines lines = code_lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "  cad[1] =r0 =1;");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "if  (r0<=v19.reall)"), lines.end());
}

// A run-time L of two lengths into an array descriptor: each length
// checked, their product checked against int overflow.
TEST_F(ReshapeFixture, RunTimeShapeOfAnArray)
{
    const int z = descriptor(TypeInt, OpenMatrixShape);
    const int r = descriptor(TypeInt, OpenVectorShape);
    const int l = make_variable(TypeInt, StoreFixedArray, PairShape);
    reshape(-1, l, TypeInt, -1, r, TypeInt, z, OpenMatrixShape);
    EXPECT_EQ(code_lines(), joined({{
                                        Comment,
                                        "ro1 = (  int  *) v19.valp;",
                                        "  r0=1;",
                                        "  for (v1=0; v1<2; v1++)",
                                        "  {cad[2+v1] =v20[v1];",
                                        "  if (cad[2+v1]<0)",
                                        domain_stop(),
                                        "   r0=countmul(r0,cad[2+v1]);",
                                        "  }",
                                        "cad[1]=r0;",
                                        "INCHEAPPH(v18,inchp1, p1 = (   int  *) cad0 ); /* by INCHEAPP */",
                                    },
                                    CopyAndCycle,
                                    {
                                        "  for (v1=0; v1<2; v1++)",
                                        "  v18.dims[v1+0]=  cad[v1+2];",
                                        "  v18.valp = cad0;",
                                        "  v18.reall= cad[1];",
                                    }}));
}

// Packed lengths are converted to integers before they are read: the
// lengths then come from the copy's elements, not from words of bits.
TEST_F(ReshapeFixture, RunTimeBooleanShapeIsReadAsIntegers)
{
    const int z = descriptor(TypeInt, OpenMatrixShape);
    const int r = descriptor(TypeInt, OpenVectorShape);
    const int l = descriptor(TypeBool, PairShape);
    make_array_temps();
    reshape(-1, l, TypeBool, -1, r, TypeInt, z, OpenMatrixShape);
    const Lines lines = code_lines();
    bool converted = false, read = false;
    for (const std::string& line : lines) {
        converted = converted || line.starts_with("boolcvi(");
        read = read || (converted && line == "  {cad[2+v1] =lo1[v1];");
    }
    EXPECT_TRUE(converted);
    EXPECT_TRUE(read);
}

TEST_F(ReshapeFixture, RunTimeShapeStops)
{
    const struct {
        const char* what;
        int format;
        int left_shape;
        const char* message;
    } rows[] = {
        {"three lengths for a rank-2 target", StoreArrayDescriptor, TripleShape, "RANK ERROR"},
        {"lengths of open count", StoreArrayDescriptor, OpenVectorShape, "RANK ERROR"},
        {"two lengths for a vector target", StoreVectorDescriptor, PairShape, "RANK ERROR"},
        {"a fixed-size target", StoreFixedArray, TripleShape, "STOFMT ERROR"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fresh_binding_state();
        const int shape = row.format == StoreVectorDescriptor ? OpenVectorShape : OpenMatrixShape;
        const int z = make_variable(TypeInt, row.format, shape);
        const int r = descriptor(TypeInt, OpenVectorShape);
        const int l = make_variable(TypeInt, StoreFixedArray, row.left_shape);
        const CallOutcome got = outcome_of([&] { reshape(-1, l, TypeInt, -1, r, TypeInt, z, shape); });
        EXPECT_TRUE(got.stopped);
        EXPECT_NE(got.output.find(std::string("\n") + row.message + "\n"), std::string::npos) << got.output;
    }
}

}  // namespace
