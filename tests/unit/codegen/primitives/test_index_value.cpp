// The lines of the indexed value: the worked example of a matrix indexed
// by two vectors, the forms of one element, of a vector, of packed
// booleans and of arrays, the result strides, the targets that skip the
// bookkeeping, the stops, and the hand-over of the boolean reverse.
// Source line 3; origin 1 unless a case says other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/command.h"
#include "codegen/exprstate.h"
#include "codegen/primitives/index_value.h"
#include "codegen/services/indexing.h"
#include "result_binding_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

const std::string Comment = "/* INDEXV generates the following code */";

std::string node() { return std::to_string(Naming.ExprNodes.front()); }
std::string report() { return "  IDMSG(" + node() + ",3);"; }

struct IndexValueFixture : testing::Test {
    void SetUp() override
    {
        fresh_binding_state();
        IndexOrigin = 1;
    }
    void TearDown() override { IndexOrigin = 0; }

    IndexValueState loops;  // the loop state the indexing leaves

    // Z<-A[...] with A (constant row ac or variable av) of type t, the
    // node of the result's type and shape, the index of axis 0 (constant
    // ic or variable iv) and the parts of the further axes.
    GenResult index(int ac, int av, int t, int z, int node_shape, int ic, int iv, int it,
                    std::vector<double> vars = {}, std::vector<double> consts = {}, int code = 1)
    {
        compile_node(t, node_shape);
        Expr.Saved.ExprOpCodes = code;
        hand_dyadic(ac, av, t, ic, iv, it, z);
        Expr.Saved.ThirdOpConst = ic;
        Expr.Saved.ThirdOpVar = iv;
        Naming.ThirdOpInfo = operand(ic, iv, it);
        Expr.Saved.IndexPart1 = vars;
        Expr.Saved.IndexPart2 = consts;
        return index_value_lines(request_in_hand(Naming), kav::Naming, loops);
    }
};

// A[I;J] of an integer matrix in a descriptor by two vector variables.
TEST_F(IndexValueFixture, WorkedExampleMatrixByTwoVectors)
{
    const int z = descriptor(TypeInt, OpenMatrixShape);
    const int a = descriptor(TypeInt, OpenMatrixShape);
    const int i = descriptor(TypeInt, OpenVectorShape);
    const int j = descriptor(TypeInt, OpenVectorShape);
    ASSERT_EQ(std::vector<int>({z, a, i, j}), std::vector<int>({18, 19, 20, 21}));
    const GenResult got = index(-1, a, TypeInt, z, OpenMatrixShape, -1, i, TypeInt, {double(j)}, {-1});
    EXPECT_EQ(code_lines(), (Lines{
                                Comment,
                                "lo1 = (  int  *) v19.valp;",
                                "   dl[1]= t = 1;",
                                "  for (u0=0; u0<1; u0++)",
                                "   t= dl[0-u0]= t*v19.dims[1-u0];",
                                "id0 = (int *) v20.valp;",
                                "  cad[2]= v20.reall       ;",
                                "id1 = (int *) v21.valp;",
                                "  cad[3]= v21.reall       ;",
                                "  tdl[0] =v21.reall       ;",
                                "  r0=countmul(tdl[0],v20.reall       );",
                                "cad[1]=r0;",
                                "INCHEAPPH(v18,inchp1, p1 = (   int  *) cad0 ); /* by INCHEAPP */",
                                "if (r0==0) goto l2;",
                                "  for (u0=0; u0<v20.reall       ; u0++)",
                                "  {",
                                "  if (id0[u0]-1       <0 || v19.dims[0]<=id0[u0]-1       )",
                                report(),
                                "  w0= dl[0]*(id0[u0]-1       );",
                                "  q0 = tdl[0]*u0;",
                                "  for (u1=0; u1<v21.reall       ; u1++)",
                                "  {",
                                "  if (id1[u1]-1       <0 || v19.dims[1]<=id1[u1]-1       )",
                                report(),
                                "   p1[q0+u1] = lo1[w0+dl[1]*(id1[u1]-1       )];}}",
                                "l2:;",
                                "  for (v1=0; v1<2; v1++)",
                                "  v18.dims[v1+0]=  cad[v1+2];",
                                "  v18.valp = cad0;",
                                "  v18.reall= cad[1];",
                            }));
    EXPECT_EQ(got.TARG, z);
    EXPECT_EQ(loops.IndexLoopCount, 2);
    EXPECT_EQ(loops.SourceOffsetText, "w0+dl[1]*(id1[u1]-1       )");
    EXPECT_EQ(loops.ResultOffsetText, "q0+u1");
}

// V[I] of ten integers in a fixed-size array by a C scalar variable:
// both bounds of the 16-character row, then the element.
TEST_F(IndexValueFixture, VectorBySingleVariable)
{
    const int z = make_variable(TypeInt, StoreScalar, ScalarShape);
    const int a = make_variable(TypeInt, StoreFixedArray, make_shape(1, 10));
    const int i = make_variable(TypeInt, StoreScalar, ScalarShape);
    index(-1, a, TypeInt, z, ScalarShape, -1, i, TypeInt);
    EXPECT_EQ(code_lines(), (Lines{
                                Comment,
                                "  if ((v20-1)         <0 || 10<=(v20-1)         )",
                                report(),
                                "v18 = v19[(v20-1)         ];",
                            }));
}

// V[I] by a vector variable into a vector: the count, the bookkeeping,
// the exit over the loop, one guard an element.
TEST_F(IndexValueFixture, VectorByVector)
{
    const int z = descriptor(TypeInt, OpenVectorShape);
    const int a = descriptor(TypeInt, OpenVectorShape);
    const int i = descriptor(TypeInt, OpenVectorShape);
    index(-1, a, TypeInt, z, OpenVectorShape, -1, i, TypeInt);
    EXPECT_EQ(code_lines(), (Lines{
                                Comment,
                                "lo1 = (  int  *) v19.valp;",
                                "id0 = (int *) v20.valp;",
                                "  cad[2]= v20.reall       ;",
                                "  r0=v20.reall       ;",
                                "cad[1]=r0;",
                                "INCHEAPPH(v18,inchp1, p1 = (   int  *) cad0 ); /* by INCHEAPP */",
                                "if (r0==0) goto l2;",
                                "  for (u0=0; u0<v20.reall       ; u0++)",
                                "  {",
                                "  if (id0[u0]-1       <0 || v19.reall<=id0[u0]-1       )",
                                report(),
                                " p1[u0]=lo1[id0[u0]-1       ];}",
                                "l2:;",
                                "  v18.valp = cad0;",
                                "  v18.reall= cad[1];",
                            }));
}

// A fixed-size target has its block: no count line, no exit, no label,
// no binding.
TEST_F(IndexValueFixture, FixedSizeTargetSkipsTheBookkeeping)
{
    const int z = make_variable(TypeInt, StoreFixedArray, TripleShape);
    const int a = descriptor(TypeInt, OpenVectorShape);
    const int i = make_variable(TypeInt, StoreFixedArray, TripleShape);
    index(-1, a, TypeInt, z, TripleShape, -1, i, TypeInt);
    EXPECT_EQ(code_lines(), (Lines{
                                Comment,
                                "lo1 = (  int  *) v19.valp;",
                                "  cad[2]= 3               ;",
                                "  for (u0=0; u0<3               ; u0++)",
                                "  {",
                                "  if (v20[u0]-1       <0 || v19.reall<=v20[u0]-1       )",
                                report(),
                                "v18[u0]=lo1[v20[u0]-1       ];}",
                            }));
}

// Packed bits by a vector into packed bits: the words cleared first, the
// bit read after the guard, set into the cleared result; two braces.
TEST_F(IndexValueFixture, BooleanVectorIntoBooleans)
{
    const int z = descriptor(TypeBool, OpenVectorShape);
    const int a = descriptor(TypeBool, OpenVectorShape);
    const int i = descriptor(TypeInt, OpenVectorShape);
    index(-1, a, TypeBool, z, OpenVectorShape, -1, i, TypeInt);
    EXPECT_EQ(code_lines(), (Lines{
                                Comment,
                                "lo0 = (  int  *) v19.valp;",
                                "id0 = (int *) v20.valp;",
                                "  cad[2]= v20.reall       ;",
                                "  r0=v20.reall       ;",
                                "cad[1]=r0;",
                                "INCHEAPPH(v18,inchp0, p0 = (   int  *) cad0 ); /* by INCHEAPP */",
                                "if (r0==0) goto l2;",
                                "r1=(r0+31)>>5;",
                                "  for (v1=0; v1<r1; v1++)",
                                " p0[v1] = 0;",
                                "  for (u0=0; u0<v20.reall       ; u0++)",
                                "  {r1=id0[u0]-1       ;",
                                "  if (id0[u0]-1       <0 || v19.reall<=id0[u0]-1       )",
                                report(),
                                "  t = lo0[r1>>5];",
                                "  t = (unsigned)t<<(r1&msk);",
                                "  if (t<0)",
                                "  {j= (u0)>>5;",
                                "   p0[j] =  p0[j]|(lfb>>((u0)&msk));}}",
                                "l2:;",
                                "  v18.valp = cad0;",
                                "  v18.reall= cad[1];",
                            }));
}

// One bit of packed booleans: both bounds on r1, then the bit.
TEST_F(IndexValueFixture, SingleBit)
{
    const int z = make_variable(TypeBool, StoreScalar, ScalarShape);
    const int a = descriptor(TypeBool, OpenVectorShape);
    index(-1, a, TypeBool, z, ScalarShape, make_number(4, TypeInt), -1, TypeInt);
    EXPECT_EQ(code_lines(), (Lines{
                                Comment,
                                "lo0 = (  int  *) v19.valp;",
                                "  r1=(4-1)           ;",
                                "  if (r1<0 || v19.reall<=r1)",
                                report(),
                                "  t = lo0[r1>>5];",
                                "  t = (unsigned)t<<(r1&msk);",
                                "  if (t<0) v18 =  1;",
                                "  else v18 =  0;",
                            }));
}

// A one-element A in origin 0, indexed by a variable of open count: the
// restriction on its count, the index error on its first element.
TEST_F(IndexValueFixture, OneElementVectorByAVariable)
{
    IndexOrigin = 0;
    const int z = descriptor(TypeInt, OpenVectorShape);
    const int a = make_variable(TypeInt, StoreScalar, OneElementShape);
    const int i = descriptor(TypeInt, OpenVectorShape);
    Naming.LeftOpInfo.Count = 1;
    index(-1, a, TypeInt, z, OpenVectorShape, -1, i, TypeInt);
    const Lines lines = code_lines();
    const Lines checks{
        Comment,
        "id0 = (int *) v20.valp;",
        "  if (1!=  v20.reall)",
        "{printf(\"Restriction: no multi-index into 1 ele-vector at line 3.\\n\");",
        "  exit(99);}",
        " if (0!=((int *)v20.valp)[0])",
        report(),
    };
    ASSERT_GE(lines.size(), checks.size());
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(checks.size())), checks);
}

// A constant index into one element: the origin stores with no check;
// any other stops the compilation, as does a constant of two elements.
TEST_F(IndexValueFixture, OneElementVectorByAConstant)
{
    const int z = make_variable(TypeInt, StoreScalar, ScalarShape);
    const int a = make_variable(TypeInt, StoreScalar, OneElementShape);
    index(-1, a, TypeInt, z, ScalarShape, make_number(1, TypeInt), -1, TypeInt);
    EXPECT_EQ(code_lines(), (Lines{Comment, "  v18 = v19;"}));
    const struct {
        const char* what;
        std::function<int()> index;
        const char* message;
    } rows[] = {
        {"2 in origin 1", [] { return make_number(2, TypeInt); }, "Index error into one element vector at line 3."},
        {"1 2", [] { return make_progression(1, 1, TypeInt, 2); },
         "Compier restriction: no multi-index into one element vector."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        const int z2 = make_variable(TypeInt, StoreScalar, ScalarShape);
        const int a2 = make_variable(TypeInt, StoreScalar, OneElementShape);
        const CallOutcome got = outcome_of([&] { index(-1, a2, TypeInt, z2, ScalarShape, r.index(), -1, TypeInt); });
        EXPECT_TRUE(got.stopped);
        EXPECT_NE(got.output.find(std::string("\n") + r.message + "\n"), std::string::npos) << got.output;
    }
}

// A scalar A: first (99) stores it; any other code stops.
TEST_F(IndexValueFixture, ScalarSource)
{
    const int z = make_variable(TypeInt, StoreScalar, ScalarShape);
    const int a = make_variable(TypeInt, StoreScalar, ScalarShape);
    index(-1, a, TypeInt, z, ScalarShape, TrueConst, -1, TypeInt, {}, {}, code(Prim::MonadicTake));
    EXPECT_EQ(code_lines(), (Lines{Comment, "  v18 = v19;"}));
    SetUp();
    const int z2 = make_variable(TypeInt, StoreScalar, ScalarShape);
    const int a2 = make_variable(TypeInt, StoreScalar, ScalarShape);
    const CallOutcome got = outcome_of([&] { index(-1, a2, TypeInt, z2, ScalarShape, TrueConst, -1, TypeInt); });
    EXPECT_TRUE(got.stopped);
    EXPECT_EQ(got.output, "one KAV line is missing. (stop at mox271, line 38).\n");
}

// A one-element result aimed at a vector descriptor is built in a typed
// temporary and stored into the target.
TEST_F(IndexValueFixture, OneElementResultIsRetargeted)
{
    const int z = descriptor(TypeInt, OpenVectorShape);
    const int a = descriptor(TypeInt, OpenVectorShape);
    const GenResult got = index(-1, a, TypeInt, z, ScalarShape, make_number(2, TypeInt), -1, TypeInt);
    const Lines lines = code_lines();
    ASSERT_GE(lines.size(), 5u);
    const std::string temp = lines[4].substr(0, lines[4].find(' '));
    EXPECT_EQ(lines[4], temp + " = lo1[(2-1)           ];");
    EXPECT_NE(temp, var_name(z));
    EXPECT_EQ(lines.back(), "   p1[v1] = " + temp + ";");
    EXPECT_EQ(got.TARG, z);
}

// The strides of the result by the flags of its non-scalar indices, each
// loop's result offset by its own position, and the elided forms.
TEST_F(IndexValueFixture, ResultStridesAndOffsets)
{
    const auto three_vectors = [] {
        const int i = descriptor(TypeInt, OpenVectorShape);
        return std::vector<double>{double(i), double(i)};
    };
    struct Row {
        const char* what;
        std::function<void(int, int)> run;  // z, a
        Lines want;                          // lines that must appear, in order
    };
    const Row rows[] = {
        {"A[I;J;K]: t=1, tdl[1] from K's count, tdl[0] from J's, r0 from I's",
         [&](int z, int a) {
             const std::vector<double> v = three_vectors();
             index(-1, a, TypeInt, z, OpenRank3Shape, -1, int(v[0]), TypeInt, v, {-1, -1});
         },
         {"  t=1;", "  t= tdl[1]=countmul(t,v20.reall       );", "  t= tdl[0]=countmul(t,v20.reall       );",
          "  r0=countmul(tdl[0],v20.reall       );", "  q0 = tdl[0]*u0;", "  q1 = tdl[1]*u1;",
          "   p1[q0+q1+u2] = lo1[w0+w1+dl[2]*(id2[u2]-1       )];}}}"}},
        {"A[I;J;,K]: a one-element vector last counts 1", [&](int z, int a) {
             const int i = descriptor(TypeInt, OpenVectorShape);
             index(-1, a, TypeInt, z, OpenRank3Shape, -1, i, TypeInt, {double(i), -1},
                   {-1, double(make_number(2, TypeInt, 1, OneElementShape))});
         },
         {"  cad[4]= 1;", "  n += dl[2]*(2-1)           ;", "  t=1;", "  t= tdl[1] = t;",
          "  t= tdl[0]=countmul(t,v20.reall       );", "  r0=countmul(tdl[0],v20.reall       );", "  q0 = tdl[0]*u0;",
          "   p1[q0+u1] = lo1[n+w0+dl[1]*(id1[u1]-1       )];}}"}},
        {"A[,2;I;J]: loop 0 is result position 1", [&](int z, int a) {
             const int i = descriptor(TypeInt, OpenVectorShape);
             index(-1, a, TypeInt, z, OpenRank3Shape, make_number(2, TypeInt, 1, OneElementShape), -1, TypeInt,
                   {double(i), double(i)}, {-1, -1});
         },
         {"  cad[2]= 1;", "  n=0;", "  n += dl[0]*(2-1)           ;", "  t=1;",
          "  t= tdl[1]=countmul(t,v20.reall       );", "  t= tdl[0]=countmul(t,v20.reall       );", "  r0= tdl[0];",
          "  w0= dl[1]*(id0[u0]-1       );", "  q0 = tdl[1]*u0;",
          "   p1[q0+u1] = lo1[n+w0+dl[2]*(id1[u1]-1       )];}}"}},
        {"A[;J;]: the elided outer and last axes", [&](int z, int a) {
             const int i = descriptor(TypeInt, OpenVectorShape);
             index(-1, a, TypeInt, z, OpenRank3Shape, -1, 0, TypeInt, {double(i), 0}, {-1, -1});
         },
         {"  cad[2]= v19.dims[0]     ;", "  cad[4]= v19.dims[2]     ;", "  t= tdl[1]=countmul(t,v19.dims[2]     );",
          "  t= tdl[0]=countmul(t,v20.reall       );", "  r0=countmul(tdl[0],v19.dims[0]     );",
          "  for (u0=0; u0<v19.dims[0]     ; u0++)", " {w0 = dl[0]*u0;", "  q0 = tdl[0]*u0;",
          "   p1[q0+q1+u2] = lo1[w0+w1+dl[2]*u2];}}"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        const int z = descriptor(TypeInt, OpenRank3Shape);
        const int a = descriptor(TypeInt, OpenRank3Shape);
        r.run(z, a);
        const Lines lines = code_lines();
        size_t at = 0;
        for (const std::string& w : r.want) {
            while (at < lines.size() && lines[at] != w)
                ++at;
            EXPECT_LT(at, lines.size()) << "missing in order: " << w;
        }
    }
}

// A constant array of one value is read without a subscript.
TEST_F(IndexValueFixture, ConstantOfOneValue)
{
    const int z = descriptor(TypeInt, OpenMatrixShape);
    const int c = make_number(5, TypeInt, 6, make_shape(2, 2, {3}));
    ConstIsProgression.set(c);
    ConstStep[c] = 0;
    const int i = descriptor(TypeInt, OpenVectorShape);
    index(c, -1, TypeInt, z, OpenMatrixShape, -1, i, TypeInt, {double(i)}, {-1});
    const Lines lines = code_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "   p1[q0+u1] = 5;}}"), lines.end());
}

// The boolean reverse's hand-over: a packed matrix, the elided first
// axis and the integer index vector of run-time count on the last, in
// FirstTempVar.  The target's words are cleared first, every element of
// the index is checked once, and the bits are set into the cleared words.
TEST_F(IndexValueFixture, BooleanReverseHandOver)
{
    make_array_temps();
    const int z = descriptor(TypeBool, OpenMatrixShape);
    const int a = descriptor(TypeBool, OpenMatrixShape);
    compile_node(TypeBool, OpenMatrixShape);
    Expr.Saved.ExprOpCodes = code(Prim::Reverse);
    Naming.TARG = z;
    Naming.TargetTypes = TypeBool;
    Naming.LeftOpTypes = TypeBool;
    Expr.Saved.RightOpVar = 0;
    Naming.ThirdOpInfo = {TypeInt, -1, 0, 0, -1};
    Expr.Saved.ThirdOpVar = 0;
    Expr.Saved.ThirdOpConst = -1;
    Expr.Saved.IndexPart1 = {double(FirstTempVar)};
    Expr.Saved.IndexPart2 = {-1};
    GenRequest r{};
    r.Code = code(Prim::Reverse);
    r.TARG = z;
    r.LeftOpInfo = operand(-1, a, TypeBool);
    GENINDEXV(r, kav::Naming);
    const std::string T = var_name(FirstTempVar), A = var_name(a);
    const Lines lines = code_lines();
    const Lines want{
        "id1 = (int *) " + T + ".valp;",
        "  tdl[0] =" + index_row(T + ".reall") + ";",
        "  r0=countmul(tdl[0]," + index_row(A + ".dims[0]") + ");",
        "if (r0==0) goto l2;",
        "  for (v1=0; v1<(r0+31)>>5; v1++)",
        "     p0[v1] = 0;",
        " {w0 = dl[0]*u0;",
        "  {r1=w0+dl[1]*(id1[u1]-1       );",
        "  if (id1[u1]-1       <0 || " + A + ".dims[1]<=id1[u1]-1       )",
        "  t = (unsigned)t<<(r1&msk);",
        "   p0[j] =  p0[j]|(lfb>>((q0+u1)&msk));}}}",
        "l2:;",
    };
    size_t at = 0;
    for (const std::string& w : want) {
        while (at < lines.size() && lines[at] != w)
            ++at;
        EXPECT_LT(at, lines.size()) << "missing in order: " << w;
    }
}

}  // namespace
