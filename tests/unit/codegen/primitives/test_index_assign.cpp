// The lines of the indexed assignment: the worked shape of a rank-3 store
// by a vector, a scalar and a vector, the store that opens no loop, the
// elided axis, the stride block of several loops, the vector stores (one
// element, a loop, packed bits word by word or bit by bit), the checks,
// the stops, and the bit-store emitters on their own.
// Source line 3; origin 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/command.h"
#include "codegen/exprstate.h"
#include "codegen/primitives/index_assign.h"
#include "codegen/primitives/index_value.h"
#include "codegen/services/indexing.h"
#include "result_binding_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

const std::string Comment = "/* INDEXA generates the following code */";

std::string node() { return std::to_string(Naming.ExprNodes.front()); }
std::string index_report() { return "  IDMSG(" + node() + ",3);"; }
std::string length_report() { return "  LEMSG(" + node() + ",3);"; }

// B = v19 of open count spread when it holds one element, then its count
// checked against r0.
Lines spread_and_count_check()
{
    return {"  if (v19.reall==1 && r0!=1) {", "    t = ro1[0]; inchp1 ro1 = (  int  *) &heap[r15];",
            "  for (v1=0; v1<r0; v1++)", "    ro1[v1] = t;}", "  if (r0!=v19.reall && v19.reall!=1)",
            length_report()};
}

Lines joined(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The lines after the first that begins with `head`.
Lines from(const Lines& lines, const std::string& head)
{
    for (size_t k = 0; k < lines.size(); ++k)
        if (lines[k].rfind(head, 0) == 0)
            return Lines(lines.begin() + static_cast<long>(k), lines.end());
    return {};
}

struct IndexAssignFixture : testing::Test {
    void SetUp() override
    {
        fresh_binding_state();
        IndexOrigin = 1;
        work = IndexAssignWork{};
    }
    void TearDown() override { IndexOrigin = 0; }

    IndexAssignWork work;  // the working values of the store in hand

    // A[...]<-B with A the variable a, B (constant bc or variable bv) of
    // type bt, the index of axis 0 (constant ic or variable iv) and the
    // parts of the further axes, gathered from the last axis back.
    void assign(int a, int bc, int bv, int bt, int ic, int iv, int it, std::vector<double> vars = {},
                std::vector<double> consts = {})
    {
        compile_node(VarType[a], ScalarShape);
        Expr.Saved.ExprOpCodes = code(Prim::Index);
        hand_dyadic(-1, a, VarType[a], bc, bv, bt, a);
        Expr.Saved.ThirdOpConst = ic;
        Expr.Saved.ThirdOpVar = iv;
        Naming.ThirdOpInfo = operand(ic, iv, it);
        Expr.Saved.IndexPart1 = vars;
        Expr.Saved.IndexPart2 = consts;
        index_assign_lines(request_in_hand(Naming).into(a), kav::Naming, work);
    }
};

// A[I;5;K]<-B, A an integer array of rank 3, I and K vectors, B a vector:
// n from the scalar axis, tdl[0] the count of K, r0 checked against B's
// count (a B of open count that holds one element spread first), the
// outer level's block, the store at q0+u1 closed by one brace.
TEST_F(IndexAssignFixture, WorkedShapeRankThree)
{
    const int a = descriptor(TypeInt, make_shape(3, -1, {-1, -1}));
    const int b = descriptor(TypeInt, OpenVectorShape);
    const int i = descriptor(TypeInt, OpenVectorShape);
    const int k = descriptor(TypeInt, OpenVectorShape);
    const int five = make_number(5, TypeInt);
    assign(a, -1, b, TypeInt, -1, i, TypeInt, {double(k), -1}, {-1, double(five)});
    EXPECT_EQ(from(code_lines(), "  n=0;"), joined({{
        "  n=0;",
        "  if ((5-1)           <0 || v18.dims[1]<=(5-1)           )",
        index_report(),
        "  n += dl[1]*(5-1)           ;",
        "  tdl[0] =v21.reall       ;",
        "  r0=countmul(tdl[0],v20.reall       );"},
        spread_and_count_check(), {
        "  for (u0=0; u0<v20.reall       ; u0++)",
        "  {",
        "  if (id0[u0]-1       <0 || v18.dims[0]<=id0[u0]-1       )",
        index_report(),
        "  w0= dl[0]*(id0[u0]-1       );",
        "  q0 = tdl[0]*u0;",
        "  for (u1=0; u1<v21.reall       ; u1++)",
        "  {",
        "  if (id1[u1]-1       <0 || v18.dims[2]<=id1[u1]-1       )",
        index_report(),
        "   p1[n+w0+dl[2]*(id1[u1]-1       )] = ro1[q0+u1];}}",
    }}));
}

// M[2;3]<-X: two scalar axes, no loop: the n lines, each checked, then
// one store at n with no brace.
TEST_F(IndexAssignFixture, NoLoopOnAMatrix)
{
    const int a = descriptor(TypeInt, OpenMatrixShape);
    const int x = make_variable(TypeInt, StoreScalar, ScalarShape);
    const int two = make_number(2, TypeInt), three = make_number(3, TypeInt);
    assign(a, -1, x, TypeInt, two, -1, TypeInt, {-1}, {double(three)});
    EXPECT_EQ(from(code_lines(), "  n=0;"), (Lines{
        "  n=0;",
        "  if ((2-1)           <0 || v18.dims[0]<=(2-1)           )",
        index_report(),
        "  n += dl[0]*(2-1)           ;",
        "  if ((3-1)           <0 || v18.dims[1]<=(3-1)           )",
        index_report(),
        "  n += dl[1]*(3-1)           ;",
        " p1[n]=v19;",
    }));
    EXPECT_EQ(work.IndexNoLoopFlag, 1);
}

// M[;J]<-0: the elided outer level in its own form, r0 the rows times J.
TEST_F(IndexAssignFixture, ElidedFirstAxis)
{
    const int a = descriptor(TypeInt, OpenMatrixShape);
    const int j = descriptor(TypeInt, OpenVectorShape);
    assign(a, FalseConst, -1, TypeInt, -1, 0, TypeInt, {double(j)}, {-1});
    const Lines got = from(code_lines(), "  tdl[0]");
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[0], "  tdl[0] =v19.reall       ;");
    EXPECT_EQ(got[1], "  r0=countmul(tdl[0],v18.dims[0]     );");
    EXPECT_EQ(got[3], "  {w0 = dl[0]*u0;");
    EXPECT_EQ(got.back(), "   p1[w0+dl[1]*(id1[u1]-1       )] = 0;}}");
}

// Vector stores: one element, a loop of one value, a loop of a vector.
TEST_F(IndexAssignFixture, VectorStores)
{
    const int a = descriptor(TypeInt, OpenVectorShape);
    const int x = make_variable(TypeInt, StoreScalar, ScalarShape);
    const int three = make_number(3, TypeInt);
    assign(a, -1, x, TypeInt, three, -1, TypeInt);
    EXPECT_EQ(from(code_lines(), "  if ("), (Lines{
        "  if ((3-1)           <0 || v18.reall<=(3-1)           )",
        index_report(),
        " p1[(3-1)           ]=v19;",
    }));
    SetUp();
    const int a2 = descriptor(TypeInt, OpenVectorShape);
    const int b2 = descriptor(TypeInt, OpenVectorShape);
    const int i2 = make_variable(TypeInt, StoreFixedArray, TripleShape);
    assign(a2, -1, b2, TypeInt, -1, i2, TypeInt);
    EXPECT_EQ(from(code_lines(), "  r0="), joined({{"  r0=3               ;"}, spread_and_count_check(), {
        "  for (u0=0; u0<3               ; u0++)",
        "  {",
        "  if (v20[u0]-1       <0 || v18.reall<=v20[u0]-1       )",
        index_report(),
        " p1[v20[u0]-1       ]=ro1[u0];}",
    }}));
}

// A packed vector A at one element: the word lines around GETS; B the
// constant 1 (then a blank row, not written to the file), 0, or a
// variable.
TEST_F(IndexAssignFixture, PackedSingleElement)
{
    struct Row {
        int bc;
        bool variable;
        Lines update;
    };
    const std::vector<Row> rows = {
        {TrueConst, false, {"  wb=1u<<(31-i); wa|=  wb;", ""}},
        {FalseConst, false, {"  wb=1u<<(31-i); wa&=(~wb);"}},
        {-1, true, {"if (v19==0) {", "  wb=1u<<(31-i); wa&=(~wb);", "} else {", "  wb=1u<<(31-i); wa|=  wb;", "  }"}},
    };
    for (const Row& r : rows) {
        SetUp();
        const int a = descriptor(TypeBool, OpenVectorShape);
        const int x = r.variable ? make_variable(TypeBool, StoreScalar, ScalarShape) : -1;
        const int three = make_number(3, TypeInt);
        assign(a, r.bc, x, TypeBool, three, -1, TypeInt);
        Lines want = {"n=(3-1)           ;", "i= n&0x0000001f;", "n>>=5;", "wa= p0[n];"};
        want.insert(want.end(), r.update.begin(), r.update.end());
        want.push_back(" p0[n]=wa;");
        EXPECT_EQ(from(code_lines(), "n="), want) << r.bc;
    }
}

// A[I]<-B, both packed: the guard after the first BOOL1GA line, the bit of
// B moved up as unsigned, one brace.
TEST_F(IndexAssignFixture, PackedVectorByPackedValue)
{
    const int a = descriptor(TypeBool, OpenVectorShape);
    const int b = descriptor(TypeBool, OpenVectorShape);
    const int i = descriptor(TypeInt, OpenVectorShape);
    assign(a, -1, b, TypeBool, -1, i, TypeInt);
    EXPECT_EQ(from(code_lines(), "  {r1="), (Lines{
        "  {r1=id0[u0]-1       ; i=r1>>5; t= ro0[(u0)>>5];",
        "  if (id0[u0]-1       <0 || v18.reall<=id0[u0]-1       )",
        index_report(),
        "   t = (unsigned)t<<((u0)&msk);",
        "   if (t<0)  p0[i] =  p0[i]|(lfb>>(r1&msk));",
        "   else  p0[i] =  p0[i]&(~(lfb>>(r1&msk)));}",
    }));
}

// BOOL1A in two loops with a variable B: the guard between the offset and
// the word, the test "!=0", three blanks and two braces; with no loop and
// B the constant 1 no brace and only the set line; B 0 the clear line
// without "else ".  A row of blanks is kept as an empty row and not
// written to the file.
TEST_F(IndexAssignFixture, BitStoreOfOneValue)
{
    const int x = make_variable(TypeBool, StoreScalar, ScalarShape);
    set_right(-1, x, TypeBool);
    SETNAMES(Naming, 2, 4);
    Naming.ResultName = " p0";
    work.IndexValue.SourceOffsetText = "w0+u1";
    work.IndexValue.IndexLoopCount = 2;
    work.IndexNoLoopFlag = 0;
    BOOL1A(Naming, work);
    EXPECT_EQ(code_lines(), (Lines{
        "  {r1=w0+u1; t=  p0[i=r1>>5];",
        "  if (v18!=0)",
        "   p0[i] =  p0[i]|(lfb>>(r1&msk));",
        "  else  p0[i] =  p0[i]&(~(lfb>>(r1&msk)));",
        "   }}",
    }));
    SetUp();
    set_right(TrueConst, -1, TypeBool);
    Naming.ResultName = " p0";
    work.IndexValue.SourceOffsetText = "n";
    work.IndexValue.IndexLoopCount = 0;
    work.IndexNoLoopFlag = 1;
    BOOL1A(Naming, work);
    EXPECT_EQ(code_lines(), (Lines{"  r1=n; t=  p0[i=r1>>5];", "   p0[i] =  p0[i]|(lfb>>(r1&msk));", ""}));
    SetUp();
    set_right(FalseConst, -1, TypeBool);
    Naming.ResultName = " p0";
    work.IndexValue.SourceOffsetText = "n";
    work.IndexNoLoopFlag = 1;
    BOOL1A(Naming, work);
    EXPECT_EQ(code_lines()[1], "   p0[i] =  p0[i]&(~(lfb>>(r1&msk)));");
}

// The stops: a scalar A, and a boolean constant B that is neither 0 nor 1.
TEST_F(IndexAssignFixture, Stops)
{
    const int s = make_variable(TypeInt, StoreScalar, ScalarShape);
    CallOutcome got = outcome_of([&] { assign(s, TrueConst, -1, TypeInt, TrueConst, -1, TypeInt); });
    EXPECT_TRUE(got.stopped);
    EXPECT_NE(got.output.find("INDEXING INTO SCALAR"), std::string::npos);
    SetUp();
    const int two = make_number(1, TypeBool);
    set_right(two, -1, TypeBool);
    work.IndexNoLoopFlag = 1;
    got = outcome_of([this] { BOOL1A(Naming, work); });
    EXPECT_TRUE(got.stopped);
    EXPECT_NE(got.output.find("ROP in correct in boolean index assignment."), std::string::npos);
}

}  // namespace
