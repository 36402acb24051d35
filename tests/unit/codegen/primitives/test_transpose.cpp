// The lines of transpose: the rank-3 nest of the monadic form, the
// braces of rank 7, the result's lengths and strides from each kind of
// operand, the packed-bit insertions, the diagonal forms, the check of a
// run-time permutation around the grade's slot, the reading and checking
// of constant left arguments, the vector road, and the stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/typeshape/shapes.h"
#include "base/command.h"
#include "codegen/exprstate.h"
#include "codegen/head.h"
#include "codegen/primitives/transpose.h"
#include "generator_recorder.h"
#include "result_binding_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

const std::string Monadic = "/*   MONADIC TRANSPOSE generates the following code */";
const std::string Dyadic = "/*   DYADIC TRANSPOSE generates the following code */";
const std::string LengthError = "LENGTH ERROR IN TRANSPOSE";
const std::string Refused = "Only 1 1 .. 1&.A and 1 1 2&.A are supported now";

// The lines of a block opened for Z = v18 of open count.
const Lines OpenIntBlock{"cad[1]=r0;", "INCHEAPPH(v18,inchp1, p1 = (   int  *) cad0 ); /* by INCHEAPP */"};

// Whether `want` appears in `lines` in this order, each line whole.
bool in_order(const Lines& lines, const Lines& want)
{
    size_t k = 0;
    for (const std::string& l : lines)
        if (k < want.size() && l == want[k])
            ++k;
    return k == want.size();
}

// Z<-&.A or Z<-L&.A: Z is v18, A v19 (both made by the test first), the
// array temporaries after them; source line 3, origin 1 unless a test
// says otherwise.
struct TransposeFixture : testing::Test {
    void SetUp() override
    {
        fresh_binding_state();
        GenLine = 3;
        IndexOrigin = 1;
    }
    void TearDown() override { IndexOrigin = 0; }

    // The node has the result's shape; the right operand is A, the left
    // L (constant row lc or variable lv) for the dyadic form.
    void in_hand(int code, int node_shape, int rc, int rv, int rt, int lc = -1, int lv = -1, int lt = TypeInt)
    {
        compile_node(rt, node_shape);
        make_array_temps();
        Expr.Saved.ExprOpCodes = code;
        set_right(rc, rv, rt);
        Expr.Saved.RightOpRef = {static_cast<double>(rc), static_cast<double>(rv), static_cast<double>(rt)};
        if (code == Prim::DyadicTranspose) {
            set_left(lc, lv, lt);
            Expr.Saved.LeftOpRef = {lc, lv, lt};
        }
        Naming.TARG = 18;
        Naming.TargetTypes = VarType[18];
    }
    CallOutcome run() { return outcome_of([] { PFTRANSP(request_in_hand(Naming), kav::Naming); }); }
    // A left constant of integers.
    int left_constant(const std::vector<double>& values)
    {
        const int c = make_number(values[0], TypeInt, static_cast<double>(values.size()),
                                  make_shape(1, static_cast<double>(values.size())));
        if (values.size() > 1)
            ConstStep[c] = put_reals(std::vector<double>(values.begin() + 1, values.end()));
        return c;
    }
};

// ---- the nest -------------------------------------------------------------

// The rank-3 example: TransposePerm 2 1 0, one level per axis, the last
// adding its counter times dl[0].
TEST_F(TransposeFixture, MonadicRank3WorkedExample)
{
    ASSERT_EQ(descriptor(TypeInt, OpenRank3Shape), 18);
    ASSERT_EQ(descriptor(TypeInt, OpenRank3Shape), 19);
    in_hand(code(Prim::Transpose), OpenRank3Shape, -1, 19, TypeInt);
    const CallOutcome got = run();
    ASSERT_FALSE(got.stopped) << got.output;
    EXPECT_EQ(got.lines, joined({{Monadic, "ro1 = (  int  *) v19.valp;",
                                  // the operand's strides
                                  "   dl[2]= t = 1;", "  for (u0=0; u0<2; u0++)", "   t= dl[1-u0]= t*v19.dims[2-u0];",
                                  // the result's lengths, then its strides
                                  "cad[2]= v19.dims[2];", "cad[3]= v19.dims[1];", "cad[4]= v19.dims[0];",
                                  "  tdl[2]= t = 1;", "  for (u0=0; u0<2; u0++)", "   t= tdl[1-u0]= t*cad[2+2-u0];",
                                  "r0= v19.reall;"},
                                 OpenIntBlock,
                                 {"  for (u0=0; u0<cad[2]; u0++)", "{w0= u0*tdl[0];", " q0= u0*dl[2];",
                                  "  for (u1=0; u1<cad[3]; u1++)", "{w1= u1*tdl[1];", " q1= u1*dl[1];",
                                  "  for (u2=0; u2<cad[4]; u2++)", "    p1[w0+w1+u2]= ro1[q0+q1+u2*dl[0]];}}",
                                  // the binding
                                  "  for (v1=0; v1<3; v1++)", "  v18.dims[v1+0]=  cad[v1+2];", "  v18.valp = cad0;",
                                  "  v18.reall= cad[1];"}}));
}

// Rank 7: counters u0..u6, offsets w0..w5 and q0..q5, six braces.
TEST_F(TransposeFixture, Rank7UsesSevenCountersAndClosesSixBlocks)
{
    descriptor(TypeReal, OpenRank7Shape);
    descriptor(TypeReal, OpenRank7Shape);
    in_hand(code(Prim::Transpose), OpenRank7Shape, -1, 19, TypeReal);
    const CallOutcome got = run();
    ASSERT_FALSE(got.stopped) << got.output;
    EXPECT_TRUE(in_order(got.lines, {"  for (u0=0; u0<cad[2]; u0++)", " q0= u0*dl[6];", "{w5= u5*tdl[5];",
                                     " q5= u5*dl[1];", "  for (u6=0; u6<cad[8]; u6++)",
                                     "    p2[w0+w1+w2+w3+w4+w5+u6]= ro2[q0+q1+q2+q3+q4+q5+u6*dl[0]];}}}}}}"}));
}

// 2 1&.M and &.M give the same nest; 1 2 3&.A is not taken for a copy.
TEST_F(TransposeFixture, ConstantPermutationsGiveTheNest)
{
    descriptor(TypeInt, OpenMatrixShape);
    descriptor(TypeInt, OpenMatrixShape);
    in_hand(code(Prim::Transpose), OpenMatrixShape, -1, 19, TypeInt);
    Lines monadic = run().lines;
    fresh_binding_state();
    descriptor(TypeInt, OpenMatrixShape);
    descriptor(TypeInt, OpenMatrixShape);
    in_hand(code(Prim::DyadicTranspose), OpenMatrixShape, -1, 19, TypeInt, left_constant({2, 1}));
    Lines dyadic = run().lines;
    ASSERT_FALSE(monadic.empty());
    ASSERT_FALSE(dyadic.empty());
    EXPECT_EQ(monadic.front(), Monadic);
    EXPECT_EQ(dyadic.front(), Dyadic);
    monadic.erase(monadic.begin());
    dyadic.erase(dyadic.begin());
    EXPECT_EQ(dyadic, monadic);
    EXPECT_TRUE(in_order(dyadic, {" q0= u0*dl[1];", "    p1[w0+u1]= ro1[q0+u1*dl[0]];}"}));

    fresh_binding_state();
    descriptor(TypeInt, OpenRank3Shape);
    descriptor(TypeInt, OpenRank3Shape);
    in_hand(code(Prim::DyadicTranspose), OpenRank3Shape, -1, 19, TypeInt, left_constant({1, 2, 3}));
    EXPECT_TRUE(in_order(run().lines, {"cad[2]= v19.dims[0];", " q0= u0*dl[0];", " q1= u1*dl[1];",
                                       "    p1[w0+w1+u2]= ro1[q0+q1+u2*dl[2]];}}"}));
}

// Constant left values are read from the constant tables (a progression
// included), each a whole number from the origin to origin + rank - 1;
// distinct ones give the permutation by their grade.
TEST_F(TransposeFixture, ConstantLeftValuesAreReadAndChecked)
{
    struct Row {
        const char* what;
        int origin;
        std::vector<double> values;  // empty: the progression below
        double start, step;
        Lines want;                  // in order; empty when it stops
        std::string stop;
    };
    const Row rows[] = {
        {"(!2): the progression 1 2 is the identity", 1, {}, 1, 1, {" q0= u0*dl[0];", "ro1[q0+u1*dl[1]]"}, ""},
        {"(3-!2): the progression 2 1 exchanges the axes", 1, {}, 2, -1, {" q0= u0*dl[1];", "ro1[q0+u1*dl[0]]"}, ""},
        {"1 0 in origin 0", 0, {1, 0}, 0, 0, {" q0= u0*dl[1];", "ro1[q0+u1*dl[0]]"}, ""},
        {"the progression 1 1 is the full diagonal", 1, {}, 1, 0, {"r8= min(v19.dims[0],v19.dims[1]);"}, ""},
        {"5 9 names no axis", 1, {5, 9}, 0, 0, {}, LengthError},
        {"0 1 in origin 1 names no axis", 1, {0, 1}, 0, 0, {}, LengthError},
        {"1.5 2 is not a whole number", 1, {1.5, 2}, 0, 0, {}, LengthError},
        {"2 2 in origin 1 repeats the second axis", 1, {2, 2}, 0, 0, {}, Refused},
        {"1 1 in origin 0 repeats the second axis", 0, {1, 1}, 0, 0, {}, Refused},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fresh_binding_state();
        IndexOrigin = row.origin;
        descriptor(TypeInt, OpenMatrixShape);
        descriptor(TypeInt, OpenMatrixShape);
        int c;
        if (row.values.empty()) {
            c = make_progression(row.start, row.step, TypeInt, 2);
            // A progression's ConstStep is its step, not a pool index: a
            // value there must not be read.
            NCVTAIL[static_cast<size_t>(std::abs(row.step))] = 1;
        } else {
            c = left_constant(row.values);
        }
        in_hand(code(Prim::DyadicTranspose), OpenMatrixShape, -1, 19, TypeInt, c);
        const CallOutcome got = outcome_of([] { PFTRANSP(request_in_hand(Naming), kav::Naming); });
        if (!row.stop.empty()) {
            EXPECT_TRUE(got.stopped);
            EXPECT_NE(got.output.find("\n" + row.stop + "\n"), std::string::npos) << got.output;
            continue;
        }
        ASSERT_FALSE(got.stopped) << got.output;
        Lines partial;
        for (const std::string& l : got.lines)
            for (const std::string& w : row.want)
                if (l.find(w) != std::string::npos)
                    partial.push_back(w);
        EXPECT_TRUE(in_order(partial, row.want)) << testing::PrintToString(got.lines);
    }
}

// ---- lengths and strides of the result ---------------------------------------

TEST_F(TransposeFixture, ResultLengthsByWhereTheOperandKeepsThem)
{
    struct Row {
        const char* what;
        int kind;  // 0 descriptor, 1 fixed-size 2 3 4, 2 integer buffer of open lengths,
                   // 3 integer buffer of lengths 2 3 4 recorded, 4 a constant 2 3 4
        int rank;
        std::vector<int> perm;  // empty: run time, through lo1
        int origin;
        Lines want;
    };
    const Row rows[] = {
        {"descriptor, 2 0 1", 0, 3, {2, 0, 1}, 1,
         {"cad[2]= v18.dims[2];", "cad[3]= v18.dims[0];", "cad[4]= v18.dims[1];"}},
        {"descriptor, run time, origin 0", 0, 2, {}, 0,
         {"cad[2]= v18.dims[lo1[0]-0];", "cad[3]= v18.dims[lo1[1]-0];"}},
        {"fixed-size 2 3 4, 2 0 1: the lengths", 1, 3, {2, 0, 1}, 1, {"cad[2]= 4;", "cad[3]= 2;", "cad[4]= 3;"}},
        {"fixed-size 2 3 4, run time: vdl indexed through lo1", 1, 3, {}, 1,
         {"vdl[0]= 2;", "vdl[1]= 3;", "vdl[2]= 4;", "cad[2]= vdl[lo1[0]-1];", "cad[3]= vdl[lo1[1]-1];",
          "cad[4]= vdl[lo1[2]-1];"}},
        {"integer buffer of open lengths, run time", 2, 2, {}, 1,
         {"cad[2]= cad[lo1[0]-1+22];", "cad[3]= cad[lo1[1]-1+22];"}},
        {"integer buffer of open lengths, 1 0", 2, 2, {1, 0}, 1, {"cad[2]= cad[1+22];", "cad[3]= cad[0+22];"}},
        {"integer buffer of recorded lengths: never its slots", 3, 3, {2, 0, 1}, 1,
         {"cad[2]= 4;", "cad[3]= 2;", "cad[4]= 3;"}},
        {"a constant 2 3 4", 4, 3, {1, 2, 0}, 1, {"cad[2]= 3;", "cad[3]= 4;", "cad[4]= 2;"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fresh_binding_state();
        IndexOrigin = row.origin;
        const int known = make_shape(3, 2, {3, 4});
        OperandInfo info{TypeInt, row.rank, 0, -1, -1};
        switch (row.kind) {
        case 0: info.Number = descriptor(TypeInt, row.rank == 2 ? OpenMatrixShape : OpenRank3Shape); break;
        case 1:
            info.Number = make_variable(TypeInt, StoreFixedArray, known);
            info.Count = 24;
            break;
        case 2:
            info.Number = FirstScratchVar + TypeInt;
            Naming.BufferLen[TypeInt] = -1;
            Naming.REGRNK[TypeInt] = row.rank;
            break;
        case 3:
            info.Number = FirstScratchVar + TypeInt;
            info.Count = 24;
            Naming.BufferLen[TypeInt] = 24;
            Naming.REGRNK[TypeInt] = 3;
            Expr.Saved.BufferFirstLength[TypeInt] = 2;
            Expr.Saved.BufferMoreLengths[TypeInt] = ShapeMoreLengths[known];
            break;
        default:
            info.IsConstant = 1;
            info.Number = make_number(1, TypeInt, 24, known);
            info.Count = 24;
            break;
        }
        Naming.RightOpInfo = info;
        Naming.LeftArrayText = "lo1";
        TransposeWork work;
        work.PermIsConstant = !row.perm.empty();
        work.TransposePerm = row.perm;
        GETDIMPC(Naming, work);
        EXPECT_EQ(code_lines(), row.want);
    }
}

// tdl[r-1] = 1, then each stride the product of the lengths after it.
TEST_F(TransposeFixture, ResultStrides)
{
    for (int r : {2, 3}) {
        SCOPED_TRACE(r);
        fresh_binding_state();
        Naming.RightOpInfo.Rank = r;
        Naming.RRANK = r;
        GETDIMSP(Naming);
        const std::string A = std::to_string(r - 2), B = std::to_string(r - 1);
        EXPECT_EQ(code_lines(), (Lines{"  tdl[" + B + "]= t = 1;", "  for (u0=0; u0<" + B + "; u0++)",
                                       "   t= tdl[" + A + "-u0]= t*cad[2+" + B + "-u0];"}));
    }
}

// ---- packed bits --------------------------------------------------------------

// The source word shifted as unsigned brings the wanted bit to bit 31;
// BINSERT0 also closes the RRANK - 1 blocks of the nest.
TEST_F(TransposeFixture, BitInsertions)
{
    Naming.RightOpInfo = {TypeBool, 2, 0, 19, -1};
    Naming.RightArrayText = "ro0";
    Naming.ResultName = "p0";
    BINSERT(Naming, "v2+u0", "u1+u0");
    EXPECT_EQ(code_lines(), (Lines{" {r1= u1+u0; t= ((unsigned)ro0[r1>>5]<<(r1&msk))>>31;", "  if (t) {i= v2+u0>>5;",
                                   "  p0[i]= p0[i]|(lfb>>(v2+u0&msk));}}"}));
    for (int rank : {2, 3}) {
        SCOPED_TRACE(rank);
        fresh_binding_state();
        Naming.RightOpInfo = {TypeBool, rank, 0, 19, -1};
        Naming.RightArrayText = "ro0";
        Naming.ResultName = "p0";
        Naming.RRANK = rank;
        BINSERT0(Naming, "w0+u1", "q0+u1*dl[0]");
        EXPECT_EQ(code_lines(), (Lines{" {r1= q0+u1*dl[0]; t =((unsigned)ro0[r1>>5]<<(r1&msk))>>31;",
                                       "  if (t) {i= w0+u1>>5;",
                                       "  p0[i] = p0[i]|(lfb>>(w0+u1&msk));" + std::string(rank + 1, '}')}));
    }
}

// A packed operand: the result cleared before the nest, one insertion
// per element.
TEST_F(TransposeFixture, PackedOperandIsClearedFirst)
{
    descriptor(TypeBool, OpenMatrixShape);
    descriptor(TypeBool, OpenMatrixShape);
    in_hand(code(Prim::Transpose), OpenMatrixShape, -1, 19, TypeBool);
    const CallOutcome got = run();
    EXPECT_TRUE(in_order(got.lines, {"INCHEAPPH(v18,inchp0, p0 = (   int  *) cad0 ); /* by INCHEAPP */",
                                     "  for (v1=0; v1<(r0+31)>>5; v1++)", " p0[v1] = 0;",
                                     "  for (u0=0; u0<cad[2]; u0++)",
                                     " {r1= q0+u1*dl[0]; t =((unsigned)ro0[r1>>5]<<(r1&msk))>>31;",
                                     "  if (t) {i= w0+u1>>5;", "   p0[i] =  p0[i]|(lfb>>(w0+u1&msk));}}}"}))
        << testing::PrintToString(got.lines);
}

// ---- diagonals ----------------------------------------------------------------

// 1 1&.M of open lengths: n and r8 set from the dims, one loop of r0.
TEST_F(TransposeFixture, FullDiagonalOfOpenLengths)
{
    descriptor(TypeInt, OpenVectorShape);
    descriptor(TypeInt, OpenMatrixShape);
    in_hand(code(Prim::DyadicTranspose), OpenVectorShape, -1, 19, TypeInt, left_constant({1, 1}));
    const CallOutcome got = run();
    ASSERT_FALSE(got.stopped) << got.output;
    EXPECT_EQ(got.lines, joined({{Dyadic, "ro1 = (  int  *) v19.valp;", "n= v19.dims[1];",
                                  "r8= min(v19.dims[0],v19.dims[1]);", "r0=r8;"},
                                 OpenIntBlock,
                                 {"  for (v1=0; v1<r0; v1++)", " p1[v1] = ro1[v1*n+v1];", "  v18.valp = cad0;",
                                  "  v18.reall= cad[1];"}}));
}

// 1 1 1&.A of open lengths: one more length line, the offset from dl.
TEST_F(TransposeFixture, FullDiagonalOfRank3)
{
    descriptor(TypeInt, OpenVectorShape);
    descriptor(TypeInt, OpenRank3Shape);
    in_hand(code(Prim::DyadicTranspose), OpenVectorShape, -1, 19, TypeInt, left_constant({1, 1, 1}));
    const CallOutcome got = run();
    EXPECT_TRUE(in_order(got.lines, {"   t= dl[1-u0]= t*v19.dims[2-u0];", "n= v19.dims[1];",
                                     "r8= min(v19.dims[0],v19.dims[1]);", "r8= min(r8, v19.dims[2]);", "r0=r8;",
                                     " p1[v1] = ro1[v1*dl[0]+v1*dl[1]+v1];"}))
        << testing::PrintToString(got.lines);
}

// 1 1 2&.A of the known lengths 4 5 6: no length line, the lengths
// written in.
TEST_F(TransposeFixture, RowDiagonalOfKnownLengths)
{
    descriptor(TypeInt, OpenMatrixShape);
    make_variable(TypeInt, StoreFixedArray, make_shape(3, 4, {5, 6}));
    in_hand(code(Prim::DyadicTranspose), OpenMatrixShape, -1, 19, TypeInt, left_constant({1, 1, 2}));
    const CallOutcome got = run();
    ASSERT_FALSE(got.stopped) << got.output;
    EXPECT_EQ(got.lines,
              joined({{Dyadic, "   dl[2]= t = 1;", "   t= dl[1]= t*6;", "   t= dl[0]= t*5;", "cad[2]= 4;", "cad[3]= 6;",
                       "r0=4*6;"},
                      OpenIntBlock,
                      {"  for (v1=0; v1<4; v1++)", "  { u1= (v1*5+v1)*6;", "   v2= v1*6;", "  for (u0=0; u0<6; u0++)",
                       " p1[v2+u0]=v19[u1+u0];}", "  for (v1=0; v1<2; v1++)", "  v18.dims[v1+0]=  cad[v1+2];",
                       "  v18.valp = cad0;", "  v18.reall= cad[1];"}}));
}

// An operand in the real buffer v6 of open lengths: its lengths from
// cad[32] on.
TEST_F(TransposeFixture, DiagonalsOfTheRealBuffer)
{
    const struct {
        std::vector<double> left;
        int node_shape;
        Lines want;
    } rows[] = {
        {{1, 1, 1}, OpenVectorShape, {"n= cad[33];", "r8= min(cad[32],cad[33]);", "r8= min(r8,cad[34]);", "r0=r8;"}},
        {{1, 1, 2}, OpenMatrixShape,
         {"n= cad[33];", "r8= min(cad[32],cad[33]);", "j= cad[34];", "cad[2]= r8;", "cad[3]= j;", "r0=r8*j;"}},
    };
    for (const auto& row : rows) {
        fresh_binding_state();
        descriptor(TypeReal, row.node_shape);
        Naming.BufferLen[TypeReal] = -1;
        Naming.REGRNK[TypeReal] = 3;
        in_hand(code(Prim::DyadicTranspose), row.node_shape, -1, FirstScratchVar + TypeReal, TypeReal,
                left_constant(row.left));
        ASSERT_EQ(Naming.RightOpInfo.Rank, 3);
        const CallOutcome got = run();
        ASSERT_FALSE(got.stopped) << got.output;
        EXPECT_TRUE(in_order(got.lines, row.want)) << testing::PrintToString(got.lines);
    }
}

// A packed 1 1 2 form closes the block of its u1 line after the insertion.
TEST_F(TransposeFixture, PackedRowDiagonal)
{
    descriptor(TypeBool, OpenMatrixShape);
    descriptor(TypeBool, OpenRank3Shape);
    in_hand(code(Prim::DyadicTranspose), OpenMatrixShape, -1, 19, TypeBool, left_constant({1, 1, 2}));
    const CallOutcome got = run();
    EXPECT_TRUE(in_order(got.lines, {" p0[v1] = 0;", "  { u1= (v1*n+v1)*j;", "  for (u0=0; u0<j; u0++)",
                                     " {r1= u1+u0; t= ((unsigned)ro0[r1>>5]<<(r1&msk))>>31;", "  if (t) {i= v2+u0>>5;",
                                     "   p0[i]=  p0[i]|(lfb>>(v2+u0&msk));}}", "    }"}))
        << testing::PrintToString(got.lines);
}

// A diagonal held as a C scalar has one element, the operand's first;
// its count is checked when the lengths are open.
TEST_F(TransposeFixture, DiagonalOfOneElementIntoACScalar)
{
    const struct {
        const char* what;
        int type;
        bool fixed;
        Lines tail;
    } rows[] = {
        {"integers 1x3", TypeInt, true, {"r0=1;", "v18 = v19[0];"}},
        {"packed booleans 1x3", TypeBool, true, {"r0=1;", "v18 = ((int)((unsigned)v19[0]>>31));"}},
        {"integers of open lengths", TypeInt, false, {"r0=r8;", "  if (r0!=1)", "  LEMSG({N},3);", "v18 = ro1[0];"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fresh_binding_state();
        make_variable(row.type, StoreScalar, OneElementShape);
        if (row.fixed)
            make_variable(row.type, StoreFixedArray, make_shape(2, 1, {3}));
        else
            descriptor(row.type, OpenMatrixShape);
        in_hand(code(Prim::DyadicTranspose), OneElementShape, -1, 19, row.type, left_constant({1, 1}));
        const CallOutcome got = run();
        ASSERT_FALSE(got.stopped) << got.output;
        ASSERT_GE(got.lines.size(), row.tail.size());
        Lines tail(got.lines.end() - static_cast<long>(row.tail.size()), got.lines.end());
        // {N}: the node in hand, which the length stop names.
        Lines want = row.tail;
        for (std::string& l : want)
            if (const size_t at = l.find("{N}"); at != std::string::npos)
                l.replace(at, 3, std::to_string(Naming.ExprNodes.front()));
        EXPECT_EQ(tail, want);
    }
}

// ---- a permutation known at run time -----------------------------------------

// L is graded into the first integer array temporary through the
// grade's slot; its sorted values must read 1, 2, .. before the nest
// reads the axes through lo1.  The operands are the transpose's again
// after the grade.
TEST_F(TransposeFixture, RunTimePermutationIsGradedAndChecked)
{
    const struct {
        const char* what;
        int left_type;
        Lines check;
    } rows[] = {
        {"integers", TypeInt, {"  if (lo1[p1[u0]-1]!=u0+1)"}},
        {"reals, compared tolerantly", TypeReal,
         // one line, cut after 71 columns
         {"  if (!(lo2[p1[u0]-1]==(u0+1)||fabs(lo2[p1[u0]-1]-(u0+1))-QDCT*max(fabs\\",
          "(lo2[p1[u0]-1]),fabs((u0+1)))<=0))"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fresh_binding_state();
        descriptor(TypeInt, OpenMatrixShape);
        descriptor(TypeInt, OpenMatrixShape);
        const int L = make_variable(row.left_type, StoreVectorDescriptor, PairShape);
        RecordedGenerators recorded({Gen::PFGRADE});
        // The grade names its operand, the left argument, as its right one.
        const std::string left_array = row.left_type == TypeReal ? "lo2" : "lo1";
        recorded.effect(Gen::PFGRADE, [left_array] {
            Naming.RightArrayText = left_array;
            Naming.TARG = 0;
            Naming.RightOpInfo = {};
            Naming.RightOpTypes = -1;
        });
        in_hand(code(Prim::DyadicTranspose), OpenMatrixShape, -1, 19, TypeInt, -1, L, row.left_type);
        const OperandInfo right = Naming.RightOpInfo;
        const CallOutcome got = run();
        ASSERT_FALSE(got.stopped) << got.output;
        const std::string note = "/* In line 3 A&.B, non-const A is assumed to be a permutation. */";
        EXPECT_EQ(got.output, note + "\n");
        ASSERT_EQ(GenCalls.size(), 1u);
        const GenCall& grade = GenCalls.front();
        EXPECT_EQ(grade.request.Code, 24);
        EXPECT_EQ(grade.request.TARG, FirstTempVar);
        EXPECT_EQ(grade.targ, FirstTempVar);
        EXPECT_EQ(grade.request.RightOpInfo.Number, L);
        EXPECT_EQ(grade.right_ref, (std::vector<double>{-1, static_cast<double>(L), static_cast<double>(row.left_type)}));
        const std::string block = "INCHEAPP3(v" + std::to_string(FirstTempVar) + ",inchp1); /* by INCHEAPP */";
        EXPECT_TRUE(in_order(got.lines, joined({{Dyadic, note, "r0= 2;", block, "  for (u0=0; u0<2; u0++)"},
                                                row.check,
                                                {"  DOMSG(" + std::to_string(Naming.ExprNodes.front()) + ",3);",
                                                 "lo1= p1;", "cad[2]= v19.dims[lo1[0]-1];",
                                                 " q0= u0*dl[lo1[0]-1];", "    p1[w0+u1]= ro1[q0+u1*dl[lo1[1]-1]];}"}})))
            << testing::PrintToString(got.lines);
        // The grade's calls of the lines do not stand between them.
        EXPECT_EQ(got.lines[static_cast<size_t>(grade.lines)], "  for (u0=0; u0<2; u0++)");
        EXPECT_EQ(Naming.TARG, 18);
        EXPECT_EQ(Naming.RightOpInfo.Number, right.Number);
        EXPECT_EQ(Expr.Saved.RightOpVar, 19);
        EXPECT_EQ(Expr.Saved.LeftOpVar, L);
    }
}

// A packed L is graded from its integer copy in the temporary after the
// grade's own.
TEST_F(TransposeFixture, PackedRunTimePermutationIsGradedAsIntegers)
{
    descriptor(TypeInt, OpenMatrixShape);
    descriptor(TypeInt, OpenMatrixShape);
    const int L = make_variable(TypeBool, StoreVectorDescriptor, PairShape);
    RecordedGenerators recorded({Gen::PFGRADE});
    in_hand(code(Prim::DyadicTranspose), OpenMatrixShape, -1, 19, TypeInt, -1, L, TypeBool);
    const CallOutcome got = run();
    ASSERT_FALSE(got.stopped) << got.output;
    ASSERT_EQ(GenCalls.size(), 1u);
    const GenCall& grade = GenCalls.front();
    EXPECT_EQ(grade.request.RightOpInfo.Type, TypeInt);
    EXPECT_EQ(grade.request.RightOpInfo.Number, FirstTempVar + 1);
    EXPECT_EQ(grade.right_ref, (std::vector<double>{-1, static_cast<double>(FirstTempVar + 1), TypeInt}));
    EXPECT_EQ(grade.targ, FirstTempVar);
}

// ---- vectors --------------------------------------------------------------------

// L&.V: a constant L is checked at compile time; a variable one at run
// time, as the language compares it.
TEST_F(TransposeFixture, VectorRoad)
{
    const struct {
        const char* what;
        int type, format, shape;
        Lines check;
    } rows[] = {
        {"an integer", TypeInt, StoreScalar, ScalarShape, {"  if (v20!=1)"}},
        {"a real, tolerantly", TypeReal, StoreScalar, ScalarShape,
         {"  if (!(v20==1||fabs(v20-1)-QDCT*max(fabs(v20),fabs(1))<=0))"}},
        {"one bit in a word", TypeBool, StoreFixedArray, OneElementShape,
         {"  if (((int)((unsigned)v20[0]>>31))!=1)"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fresh_binding_state();
        descriptor(TypeInt, OpenVectorShape);
        descriptor(TypeInt, OpenVectorShape);
        const int L = make_variable(row.type, row.format, row.shape);
        ASSERT_EQ(L, 20);
        in_hand(code(Prim::DyadicTranspose), OpenVectorShape, -1, 19, TypeInt, -1, L, row.type);
        const CallOutcome got = run();
        ASSERT_FALSE(got.stopped) << got.output;
        EXPECT_TRUE(in_order(got.lines, joined({row.check, {"  LEMSG(" + std::to_string(Naming.ExprNodes.front()) + ",3);"}})))
            << testing::PrintToString(got.lines);
        // V stored whole into Z.
        EXPECT_EQ(got.lines.back(), "   memcpy(v18.valp, v19.valp, v19.reall<<2);");
    }
}

// ---- stops --------------------------------------------------------------------

TEST_F(TransposeFixture, Stops)
{
    const struct {
        const char* what;
        int node_shape, right_shape;
        std::vector<double> left;  // empty: a variable of open length
        std::string message;
    } rows[] = {
        {"a scalar right argument", ScalarShape, ScalarShape, {1}, LengthError},
        {"three values for a matrix", OpenMatrixShape, OpenMatrixShape, {1, 2, 1}, LengthError},
        {"a left argument of open length", OpenMatrixShape, OpenMatrixShape, {}, LengthError},
        {"1 1&.V", OpenVectorShape, OpenVectorShape, {1, 1}, LengthError},
        {"0&.V in origin 1", OpenVectorShape, OpenVectorShape, {0}, LengthError},
        {"1 2 2&.A", OpenMatrixShape, OpenRank3Shape, {1, 2, 2}, Refused},
        {"2 1 2&.A", OpenMatrixShape, OpenRank3Shape, {2, 1, 2}, Refused},
        {"1 1 2 2&.A of rank 4", OpenMatrixShape, OpenRank4Shape, {1, 1, 2, 2}, Refused},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fresh_binding_state();
        descriptor(TypeInt, row.node_shape);
        const int a = row.right_shape == ScalarShape ? make_variable(TypeInt, StoreScalar, ScalarShape)
                                                     : descriptor(TypeInt, row.right_shape);
        if (row.left.empty()) {
            const int L = descriptor(TypeInt, OpenVectorShape);
            in_hand(code(Prim::DyadicTranspose), row.node_shape, -1, a, TypeInt, -1, L);
        } else {
            in_hand(code(Prim::DyadicTranspose), row.node_shape, -1, a, TypeInt, left_constant(row.left));
        }
        const CallOutcome got = run();
        EXPECT_TRUE(got.stopped);
        EXPECT_NE(got.output.find("\n" + row.message + "\n"), std::string::npos) << got.output;
    }
}

}  // namespace
