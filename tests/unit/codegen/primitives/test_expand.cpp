// The lines of expand L\X and L\.X: the worked example (a matrix along its
// last axis, lengths in descriptors), the first axis, rank 3, the packed
// bit loop, the three forms of the tail loop, the vector forms with their
// length test, the mask of one element held as a value, and the C scalar
// targets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/exprstate.h"
#include "codegen/primitives/expand.h"
#include "result_binding_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

const std::string Comment = "/*  EXPAND GENERATES FOLLOWIND CODE   */";

std::string length_stop() { return "  LEMSG(" + std::to_string(Naming.ExprNodes.front()) + ",3);"; }

bool holds(const Lines& lines, const std::string& text)
{
    for (const std::string& l : lines)
        if (l == text)
            return true;
    return false;
}

// Whether `part` stands in `lines` as consecutive lines.
bool holds_run(const Lines& lines, const Lines& part)
{
    for (std::size_t i = 0; i + part.size() <= lines.size(); ++i)
        if (Lines(lines.begin() + i, lines.begin() + i + part.size()) == part)
            return true;
    return false;
}

struct ExpandFixture : testing::Test {
    void SetUp() override { fresh_binding_state(); }

    int expand(int lv, int lt, int rv, int rt, int z, bool first = false, int node_shape = OpenVectorShape)
    {
        compile_node(rt, node_shape);
        Expr.Saved.ExprOpCodes = code(first ? Prim::ExpandFirst : Prim::Expand);
        hand_dyadic(-1, lv, lt, -1, rv, rt, z);
        return PFEXPAND(request_in_hand(Naming), kav::Naming).GenReturn;
    }
};

// The example: an integer matrix along its last axis.  The count is the
// mask's, the 1 bits must count the columns, the result's columns are the
// mask's count and its rows X's (their product checked); each bit fills
// or copies one column under the u0 loop over the rows, the full words
// first, then the partial last word.
TEST_F(ExpandFixture, WorkedExampleAlongTheLastAxisOfAMatrix)
{
    const int z = descriptor(TypeInt, OpenMatrixShape);
    const int l = descriptor(TypeBool, OpenVectorShape);
    const int x = descriptor(TypeInt, OpenMatrixShape);
    ASSERT_EQ(z, 18);
    const int result = expand(l, TypeBool, x, TypeInt, z, false, OpenMatrixShape);
    const Lines lines = code_lines();
    const Lines head{
        Comment,
        "lo0 = (  int  *) v19.valp;",
        "ro1 = (  int  *) v20.valp;",
        "  r0 =v19.reall;",
        "  n = no_of_ones(r0,lo0);",
        "if (n!=v20.dims[1])",
        length_stop(),
        "cad[3]=r0;",
        "cad[2]=v20.dims[0];",
        "  r0=countmul(r0,cad[2]);",
    };
    const Lines walk{
        "  n = i= u0 = 0;",
        "  r1= v19.reall>>5;",
        "  for (v2=0; v2<r1; v2++)",
        "         { t = lo0[v2]; v3= v2<<5;",
        "    for (v1=0; v1<32; v1++) {",
        "      if ( t >= 0)",
        "  for (u0=0; u0<v20.dims[0]; u0++)",
        "      p1[i+u0*cad[3] ]=0;",
        "      else {",
        "  for (u0=0; u0<v20.dims[0]; u0++)",
        "       p1[i+u0*cad[3] ]=ro1[n+u0*v20.dims[1]];",
        "      n++; } ++i;",
        "      t=(unsigned)t<<1; } }",
        "  if (0!=(tl=(unsigned)v19.reall<<27))",
        "  { tl>>=27;",
        "    t = lo0[v2];",
        "    for (v1=0; v1<tl; v1++) {",
        "      if ( t >= 0)",
        "  for (u0=0; u0<v20.dims[0]; u0++)",
        "      p1[i+u0*cad[3] ]=0;",
        "      else {",
        "  for (u0=0; u0<v20.dims[0]; u0++)",
        "       p1[i+u0*cad[3] ]=ro1[n+u0*v20.dims[1]];",
        "      n++; }",
        "      i++;",
        "      t=(unsigned)t<<1; }",
        "  }",
    };
    ASSERT_GE(lines.size(), head.size());
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + head.size()), head);
    EXPECT_TRUE(holds_run(lines, walk));
    EXPECT_TRUE(holds(lines, "INCHEAPPH(v18,inchp1, p1 = (   int  *) cad0 ); /* by INCHEAPP */"));
    EXPECT_TRUE(holds(lines, "  v18.valp = cad0;"));
    EXPECT_EQ(result, 24);
}

// Along the first axis the mask counts X's rows; a slice is a row, the
// slice offsets move by its length.
TEST_F(ExpandFixture, FirstAxisOfAMatrix)
{
    const int z = descriptor(TypeReal, OpenMatrixShape);
    const int l = descriptor(TypeBool, OpenVectorShape);
    const int x = descriptor(TypeReal, OpenMatrixShape);
    expand(l, TypeBool, x, TypeReal, z, true, OpenMatrixShape);
    const Lines lines = code_lines();
    EXPECT_TRUE(holds_run(lines, {"if (n!=v20.dims[0])", length_stop(), "cad[2]=r0;", "cad[3]=v20.dims[1];",
                                  "  r0=countmul(r0,cad[3]);"}));
    EXPECT_TRUE(holds_run(lines, {"  for (u0=0; u0<v20.dims[1]; u0++)", "       p2[i+u0]=ro2[n+u0];",
                                  "      n+=v20.dims[1]; }", "      i += v20.dims[1];",
                                  "      t=(unsigned)t<<1; } }"}));
    // The tail's own form.
    EXPECT_TRUE(holds_run(lines, {"      n+=v20.dims[1];}", "      i+=v20.dims[1];", "      t=(unsigned)t<<1; }", "  }"}));
}

// Rank 3: the u0 loop runs over the product of the other lengths, r8.
TEST_F(ExpandFixture, RankThreeAlongBothAxes)
{
    const int rank3 = OpenRank3Shape;
    const struct {
        bool first;
        Lines product;
        const char* copy;
    } rows[] = {
        {false, {"r8=1;", "r8= r8*v20.dims[0];", "r8= r8*v20.dims[1];"}, "       p1[i+u0*cad[4] ]=ro1[n+u0*v20.dims[2]];"},
        {true, {"  r8= v20.dims[1];", "r8= r8*v20.dims[2];"}, "       p1[i+u0]=ro1[n+u0];"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first ? "first axis" : "last axis");
        fresh_binding_state();
        const int z = descriptor(TypeInt, rank3);
        const int l = descriptor(TypeBool, OpenVectorShape);
        const int x = descriptor(TypeInt, rank3);
        expand(l, TypeBool, x, TypeInt, z, row.first, rank3);
        const Lines lines = code_lines();
        EXPECT_TRUE(holds_run(lines, row.product));
        EXPECT_TRUE(holds(lines, "  for (u0=0; u0<r8; u0++)"));
        EXPECT_TRUE(holds(lines, row.copy));
    }
}

// A packed vector result: zeroed, then each 1 bit of the mask or-s the
// next bit of X in, the partial word walked with the others (no tail).
TEST_F(ExpandFixture, PackedVectorIsWrittenBitByBit)
{
    const int z = descriptor(TypeBool, OpenVectorShape);
    const int l = descriptor(TypeBool, OpenVectorShape);
    const int x = descriptor(TypeBool, OpenVectorShape);
    expand(l, TypeBool, x, TypeBool, z);
    const Lines lines = code_lines();
    EXPECT_TRUE(holds_run(lines, {"r1= (31+r0)>>5;", "  for (v1=0; v1<r1; v1++)", " p0[v1] =  0;"}));
    EXPECT_TRUE(holds_run(lines, {
                                     "  n = i= u0 = 0;",
                                     "  r1= (v19.reall+31)>>5;",
                                     "  for (v2=0; v2<r1; v2++)",
                                     "         { t = lo0[v2]; v3= v2<<5;",
                                     "    for (v1=0; v1<32; v1++) {",
                                     "       if (t==0) break;",
                                     "       else if ( t< 0) {",
                                     "  {w0= v3+v1+u0*cad[2];",
                                     "   q0= w0>>5;",
                                     "    j = n+u0;",
                                     "   if (((unsigned)ro0[j>>5]<<(j&0x0000001f))&lfb)",
                                     " p0[q0]=  p0[q0]|(0x80000000>>(w0&0x0000001f));}",
                                     "     n++;}",
                                     "     t=(unsigned)t<<1;}}",
                                 }));
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("tl"), std::string::npos) << line;
}

// A packed matrix along its first axis: a row of bits per mask bit.
TEST_F(ExpandFixture, PackedMatrixAlongTheFirstAxis)
{
    const int z = descriptor(TypeBool, OpenMatrixShape);
    const int l = descriptor(TypeBool, OpenVectorShape);
    const int x = descriptor(TypeBool, OpenMatrixShape);
    expand(l, TypeBool, x, TypeBool, z, true, OpenMatrixShape);
    const Lines lines = code_lines();
    EXPECT_TRUE(holds_run(lines, {"  for (u0=0; u0<v20.dims[1]; u0++)", "  {w0= (v3+v1)*v20.dims[1]+u0;",
                                  "   q0= w0>>5;", "    j = n*v20.dims[1]+u0;"}));
}

// A vector: the 1 bits must count X (or X holds one element), the tail
// stores at the word's first position plus the bit.  Codes 7 and 8 give
// the same lines.
TEST_F(ExpandFixture, VectorLinesAndTheTailOfAVector)
{
    Lines both[2];
    for (int first = 0; first < 2; ++first) {
        fresh_binding_state();
        const int z = descriptor(TypeChar, OpenVectorShape);
        const int l = descriptor(TypeBool, OpenVectorShape);
        const int x = descriptor(TypeChar, OpenVectorShape);
        expand(l, TypeBool, x, TypeChar, z, first == 1);
        both[first] = code_lines();
    }
    EXPECT_EQ(both[0], both[1]);
    const Lines& lines = both[0];
    EXPECT_TRUE(holds_run(lines, {"if (n!=v20.reall && v20.reall!=1)", length_stop()}));
    EXPECT_TRUE(holds(lines, "  if (v20.reall==1 && r0!=1) {"));
    EXPECT_TRUE(holds_run(lines, {"      if ( t >= 0)", "      p3[i+u0]=' ';", "      else {", "       p3[i+u0]=ro3[n];",
                                  "      n++; } ++i; t=(unsigned)t<<1; } }"}));
    EXPECT_TRUE(holds_run(lines, {"    t = lo0[v2];", "r2=r1<<5;", "    for (v1=0; v1<tl; v1++) {",
                                  "      if ( t >= 0)", "      p3[r2+v1]=' ';", "      else {", "       p3[r2+v1]=ro3[n];",
                                  "      n++; }", "      t=(unsigned)t<<1; }", "  }"}));
}

// X of one element: no length test, its value at every 1 bit; a mask of
// one element held as a C scalar is stored as one packed word first.
TEST_F(ExpandFixture, OneElementOperands)
{
    const int z = descriptor(TypeInt, OpenVectorShape);
    const int l = make_variable(TypeBool, StoreScalar, ScalarShape);
    const int x = make_variable(TypeInt, StoreScalar, ScalarShape);
    make_array_temps();
    const int packed = array_temp(BoolVectorTemp);
    expand(l, TypeBool, x, TypeInt, z);
    const Lines lines = code_lines();
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("if (n!="), std::string::npos) << line;
    EXPECT_TRUE(holds(lines, "       p1[i+u0]=v20;"));
    EXPECT_TRUE(holds(lines, "  r0 =v" + std::to_string(packed) + ".reall;"));
    EXPECT_TRUE(holds(lines, "  n = no_of_ones(r0,lo0);"));
}

// A C scalar target: X's element for a 1 bit, the fill for a 0 bit; any
// other count is the length error.
TEST_F(ExpandFixture, ScalarTargetTakesTheElementOrTheFill)
{
    const struct {
        const char* what;
        int type;
        bool scalars;
        const char* test;
        const char* store;
    } rows[] = {
        {"scalars", TypeInt, true, nullptr, "v18 = (v19 ? v20 : 0);"},
        {"characters of open length", TypeChar, false,
         "  if (v19.reall!=1 || (((int)((unsigned)lo0[0]>>31))!=v20.reall && v20.reall!=1))",
         "v18 = (((int)((unsigned)lo0[0]>>31)) ? ro3[0] : ' ');"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fresh_binding_state();
        const int z = make_variable(row.type, StoreScalar, ScalarShape);
        const int l = row.scalars ? make_variable(TypeBool, StoreScalar, ScalarShape) : descriptor(TypeBool, OpenVectorShape);
        const int x = row.scalars ? make_variable(row.type, StoreScalar, ScalarShape) : descriptor(row.type, OpenVectorShape);
        const int result = expand(l, TypeBool, x, row.type, z);
        const Lines lines = logical_lines(code_lines());
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.back(), row.store);
        if (row.test != nullptr) {
            EXPECT_EQ(lines[lines.size() - 3], row.test);
            EXPECT_EQ(lines[lines.size() - 2], length_stop());
        } else {
            for (const std::string& line : lines)
                EXPECT_EQ(line.find("LEMSG"), std::string::npos) << line;
        }
        EXPECT_EQ(result, -1);
    }
}

}  // namespace
