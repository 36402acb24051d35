// The lines of reductions along an axis (CHECKDIM0, CHECKDIM0B) and of the
// constant lengths they write (CSTMVC).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/primitives/reduce.h"
#include "codegen/primitives/scalar.h"
#include "genstore_fixture.h"
#include "conform_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

// Joins groups of expected lines in order, so that tests can share the blocks below and spell out
// what differs.
Lines concat(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// f/M or f/.M of an argument into the target, numbered 25 (the argument)
// and 26 (the target) as the worked examples name them; the next label
// is 7.
struct AxisFixture : testing::Test {
    // A fresh statement whose variables are numbered from 25 on.
    void fresh()
    {
        fresh_store_state();
        // The first label handed out is then l7, the empty-axis branch, and the second l8, the end
        // of the reduction.
        NextLabel = 6;
        int v = -1;
        // Stops once number 24 is taken, so the next variable made is v25. Tests make the argument
        // before the target to get v25 and v26.
        do
            v = make_variable(TypeInt, StoreScalar, ScalarShape);
        while (v < 24);
    }
    // Makes the target and opens the statement's node. Descriptor formats go through descriptor(),
    // others through make_variable. With an argument variable, call it after that variable is
    // made, or the numbers swap.
    void target(int type, int format, int shape)
    {
        Naming.TARG = format == StoreArrayDescriptor || format == StoreVectorDescriptor ? descriptor(type, shape)
                                                                                      : make_variable(type, format, shape);
        Naming.TargetTypes = type;
        if (format == StoreFixedArray)
            VarAllocSize[Naming.TARG] = ShapeFirstLength[shape];  // the vectors of these cases
        // The node has the open vector shape whatever shape the target variable was given.
        compile_node(type, OpenVectorShape);
    }
    // A descriptor argument of open lengths and the given rank.
    void reduce(OperatorKind kind, Prim f, int type, int target_type, int target_format = StoreVectorDescriptor,
                int rank = 2)
    {
        // Starts from a fresh store each time, so one test can call it for several rows without
        // lines or labels carrying over.
        fresh();
        // A length of -1 is open: rank 3 gives -1 for the first length and two more for the rest.
        // The lengths are therefore read from v25.dims at run time.
        const int m = descriptor(type, rank == 2 ? OpenMatrixShape : make_shape(rank, -1, std::vector<double>(rank - 1, -1)));
        target(target_type, target_format, target_format == StoreFixedArray ? make_shape(1, 3) : OpenVectorShape);
        Expr.Saved.ExprOpCodes = derived_code(kind, code(f));
        set_right(-1, m, type);
        State = reduction_of(Naming, request_in_hand(Naming));
    }
    ReductionContext State;  // what the last reduce() left
};

// The heading and the typed pointer to the argument's elements, which an integer argument reaches
// through ro1.
const Lines Head{"/*   REDUCT generates the following code */", "ro1 = (  int  *) v25.valp;"};
// Copies both lengths of the matrix into cad from cad[2] on, then starts the product of the kept
// lengths. A matrix keeps one length, so that loop runs once.
const Lines Copy{"  for (v1=0; v1<2; v1++)", "  cad[2+v1]=  v25.dims[v1+0];", "  r0 =1;", "  for (u0=0; u0<1; u0++)"};
// Ties the result block to the target last: its address is cad0 and its element count is the one
// stored earlier in cad[1].
const Lines Bind{"  v26.valp = cad0;", "  v26.reall= cad[1];"};
// The goto keeps the normal path out of the identity loop, which is entered through l7 when the
// reduced axis has length 0. Both paths meet at l8, so the target is bound either way.
const Lines Identity0{"  goto l8;", "l7:;", "  for (v1=0; v1<r0; v1++)", "    p1[v1] = 0;", "l8:;"};

TEST_F(AxisFixture, PlusAlongTheLastAxis)
{
    // For a 2 x 3 matrix v3 is 3 and r0 is 2. Row u0 = 1 has q1 = 3, starts with t = ro1[5] and
    // then takes ro1[4] and ro1[3]. The jump to l7 must come before this loop, because with v3 = 0
    // the starting element would lie in front of the row.
    reduce(OperatorKind::ReduceLast, Prim::Plus, TypeInt, TypeInt);
    EXPECT_EQ(code_lines(),
              concat({Head,
                      {"  v3 =v25.dims[1];"},
                      Copy,
                      {"  r0=countmul(r0,cad[2+u0]);", "cad[1]=r0;", "INCHEAPPH(v26,inchp1, p1 = (   int  *) cad0 ); /* by INCHEAPP */",
                       "if (v25.dims[1]==0) goto l7;", "  for (u0=0; u0<r0; u0++)", "  {q1=u0*v3;", " t= ro1[q1+v3-1];",
                       "  for (u2=v3-2; u2>=0; u2--)", "  t = ro1[q1+u2]+t;", "   p1[u0] = t;}"},
                      Identity0,
                      Bind}));
    // The context records the choices behind the lines above: the axis, the text of its length,
    // the accumulator and the two labels.
    EXPECT_EQ(State.FirstAxisFlag, 0);
    EXPECT_EQ(State.AxisLenText, "v25.dims[1]");
    EXPECT_EQ(State.AccVarName, "t");
    EXPECT_EQ(State.TargetFixedFlag, 0);
    EXPECT_EQ(State.EmptyAxisLabel, 7);
    EXPECT_EQ(State.ReduceEndLabel, 8);
}

TEST_F(AxisFixture, PlusAlongTheFirstAxis)
{
    // For a 2 x 3 matrix v3 is 2 and r0 is 3. Column u0 = 1 starts at ro1[3*2-3+1] = ro1[4] and
    // then takes ro1[1], a step of r0 between elements. The kept length is the second one, so it
    // is read from cad[3] and moved down to cad[2], where the result's lengths begin.
    reduce(OperatorKind::ReduceFirst, Prim::Plus, TypeInt, TypeInt);
    EXPECT_EQ(code_lines(),
              concat({Head,
                      {"  v3 =v25.dims[0];"},
                      Copy,
                      {" {r0=countmul(r0,cad[3+u0]);", "  cad[2+u0]=cad[3+u0];}", "cad[1]=r0;",
                       "INCHEAPPH(v26,inchp1, p1 = (   int  *) cad0 ); /* by INCHEAPP */",
                       "if (v25.dims[0]==0) goto l7;", "  for (u0=0; u0<r0; u0++)", "  {t= ro1[r0*v3-r0+u0];",
                       "   for (u2=v3-2; u2>=0; u2--)", "  t = ro1[r0*u2+u0]+t;", "   p1[u0] = t;}"},
                      Identity0,
                      Bind}));
    EXPECT_EQ(State.FirstAxisFlag, 1);
}

// The lines that differ from plus of an integer matrix along the last axis.
TEST_F(AxisFixture, AccumulatorAndStepByFunctionAndTypes)
{
    // The target type picks the store pointer, p1 for integers and p2 for reals. The cast in the
    // divide row matters where both operands would otherwise be integers, as 1/2 would give 0.
    // Maximum of integers has no identity to store, so its empty branch holds the guard.
    const struct {
        const char* name;
        OperatorKind kind;
        Prim f;
        int type, target_type;
        Lines lines;  // from the element loop's first line to the identity store
    } rows[] = {
        // An integer argument into a real target runs in d.
        {"divide into a real", OperatorKind::ReduceLast, Prim::Divide, TypeInt, TypeReal,
         {"  {q1=u0*v3;", " d= ro1[q1+v3-1];", "  for (u2=v3-2; u2>=0; u2--)", "  d = (double)ro1[q1+u2]/d;",
          "   p2[u0] = d;}", "  goto l8;", "l7:;", "  for (v1=0; v1<r0; v1++)", "    p2[v1] = 1;"}},
        // The call's head stays in front of the element; max of reals
        // over an empty axis is the smallest real.
        {"max of reals", OperatorKind::ReduceFirst, Prim::Maximum, TypeReal, TypeReal,
         {"  {d= ro2[r0*v3-r0+u0];", "   for (u2=v3-2; u2>=0; u2--)", "  d = max(ro2[r0*u2+u0],d);",
          "   p2[u0] = d;}", "  goto l8;", "l7:;", "  for (v1=0; v1<r0; v1++)", "    p2[v1] = minn;"}},
        {"max of integers stops on an empty axis", OperatorKind::ReduceLast, Prim::Maximum, TypeInt, TypeInt,
         {"  {q1=u0*v3;", " t= ro1[q1+v3-1];", "  for (u2=v3-2; u2>=0; u2--)", "  t = max(ro1[q1+u2],t);",
          "   p1[u0] = t;}", "  goto l8;", "l7:;", "  for (v1=0; v1<r0; v1++)",
          "{printf(\"change var M to floating point for empty maxmin. \\n\");", " exit(99);}"}},
        // Or and and of integers 0 and 1 take the element loops.
        {"and of integers", OperatorKind::ReduceLast, Prim::And, TypeInt, TypeInt,
         {"  {q1=u0*v3;", " t= ro1[q1+v3-1];", "  for (u2=v3-2; u2>=0; u2--)", "  t = ro1[q1+u2]&t;",
          "   p1[u0] = t;}", "  goto l8;", "l7:;", "  for (v1=0; v1<r0; v1++)", "    p1[v1] = 1;"}},
        {"or of integers", OperatorKind::ReduceFirst, Prim::Or, TypeInt, TypeInt,
         {"  {t= ro1[r0*v3-r0+u0];", "   for (u2=v3-2; u2>=0; u2--)", "  t = ro1[r0*u2+u0]|t;", "   p1[u0] = t;}",
          "  goto l8;", "l7:;", "  for (v1=0; v1<r0; v1++)", "    p1[v1] = 0;"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Spelled out instead of calling reduce() because the argument must be named M before
        // generation: the guard line quotes it.
        fresh();
        const int m = descriptor(r.type, OpenMatrixShape);
        VarCName[m] = make_name8("M");
        target(r.target_type, StoreVectorDescriptor, OpenVectorShape);
        Expr.Saved.ExprOpCodes = derived_code(r.kind, code(r.f));
        set_right(-1, m, r.type);
        PFREDUCT(request_in_hand(Naming), kav::Naming);
        const Lines got = code_lines();
        std::size_t from = 0;
        // Finds the element loop by its r0 bound; the earlier loop over the kept lengths has a
        // constant bound and does not match. If it is missing, from ends at the size and the
        // assertion below fails before any slice is taken.
        while (from < got.size() && got[from] != "  for (u0=0; u0<r0; u0++)")
            ++from;
        ASSERT_LT(from + r.lines.size(), got.size());
        EXPECT_EQ(Lines(got.begin() + static_cast<long>(from) + 1,
                        got.begin() + static_cast<long>(from + 1 + r.lines.size())),
                  r.lines);
    }
}

TEST_F(AxisFixture, RankThreeKeepsTwoLengths)
{
    // With lengths 2, 3, 4 the axis length v3 is 2 and r0 grows from 1 to 3 to 12. The shift runs
    // upward, so cad[3] is read into cad[2] before cad[4] overwrites it; running downward would
    // lose a length.
    reduce(OperatorKind::ReduceFirst, Prim::Plus, TypeInt, TypeInt, StoreArrayDescriptor, 3);
    const Lines got = code_lines();
    const Lines want{"  v3 =v25.dims[0];", "  for (v1=0; v1<3; v1++)", "  cad[2+v1]=  v25.dims[v1+0];", "  r0 =1;",
                     "  for (u0=0; u0<2; u0++)", " {r0=countmul(r0,cad[3+u0]);", "  cad[2+u0]=cad[3+u0];}"};
    // The offset of 2 stands for the two lines of Head.
    ASSERT_GE(got.size(), 2 + want.size());
    EXPECT_EQ(Lines(got.begin() + 2, got.begin() + 2 + static_cast<long>(want.size())), want);
}

// A fixed-size target: no result block and no binding, but the jump past
// an empty axis and the identity through its own store text.
TEST_F(AxisFixture, FixedSizeTargetGetsTheEmptyAxisBranchOnly)
{
    // The target already has its storage, so results go straight into v26[u0]. Its known length 3
    // replaces the product in r0, which bounds both the element loop and the identity loop. The
    // identity of times is 1.
    reduce(OperatorKind::ReduceLast, Prim::Times, TypeInt, TypeInt, StoreFixedArray);
    const Lines got = code_lines();
    const Lines want{"  r0=countmul(r0,cad[2+u0]);", "  r0 =3;", "if (v25.dims[1]==0) goto l7;", "  for (u0=0; u0<r0; u0++)", "  {q1=u0*v3;",
                     " t= ro1[q1+v3-1];", "  for (u2=v3-2; u2>=0; u2--)", "  t = ro1[q1+u2]*t;", "  v26[u0] = t;}",
                     "  goto l8;", "l7:;", "  for (v1=0; v1<r0; v1++)", "   v26[v1] = 1;", "l8:;"};
    ASSERT_GE(got.size(), want.size());
    // Matched from the end, which also shows that nothing follows l8, so no binding is written.
    EXPECT_EQ(Lines(got.end() - static_cast<long>(want.size()), got.end()), want);
    EXPECT_EQ(State.TargetFixedFlag, 1);
}

// A constant 2 x 3 argument: its lengths are written, not copied.
TEST_F(AxisFixture, ConstantLengths)
{
    // Along the last axis v3 is 3, and the kept 2 is all that has to be written. Along the first
    // axis v3 is 2, and both lengths are needed, because the shift loop reads the 3 from cad[3].
    const struct {
        OperatorKind kind;
        Lines lines;
    } rows[] = {
        {OperatorKind::ReduceLast, {"  v3 =3;", "   cad[2]=2;", "  r0 =1;", "  for (u0=0; u0<1; u0++)", "  r0=countmul(r0,cad[2+u0]);"}},
        {OperatorKind::ReduceFirst,
         {"  v3 =2;", "   cad[2]=2;", "   cad[2+1]=3;", "  r0 =1;", "  for (u0=0; u0<1; u0++)", " {r0=countmul(r0,cad[3+u0]);"}},
    };
    for (const auto& r : rows) {
        fresh();
        target(TypeInt, StoreVectorDescriptor, OpenVectorShape);
        Expr.Saved.ExprOpCodes = derived_code(r.kind, code(Prim::Plus));
        right_constant(6, mat(2, 3));
        PFREDUCT(request_in_hand(Naming), kav::Naming);
        const Lines got = code_lines();
        ASSERT_GE(got.size(), 1 + r.lines.size());
        // Only the heading is skipped: for a constant the axis length comes directly after it,
        // with no ro1 line between.
        EXPECT_EQ(Lines(got.begin() + 1, got.begin() + 1 + static_cast<long>(r.lines.size())), r.lines);
    }
}

// Or and and of packed booleans: one call each, into cleared words.
TEST_F(AxisFixture, PackedOrAndAnd)
{
    // Function and axis together select the routine: aplbit3 and aplbit1 for and, aplbit2 and
    // aplbit0 for or, with the first axis named first in each pair. The clearing loop rounds up to
    // whole words, so r0 = 40 clears (40+31)>>5 = 2 of them. The fixed target is cleared under its
    // own name, and p0 is set to it before the call.
    const struct {
        OperatorKind kind;
        Prim f;
        int format;
        Lines lines;  // after the result block
    } rows[] = {
        {OperatorKind::ReduceFirst, Prim::And, StoreVectorDescriptor,
         {"  for (v1=0; v1<(r0+31)>>5; v1++)", "   p0[v1] =  0;", "  aplbit3(r0, v3,  p0, ro0);"}},
        {OperatorKind::ReduceLast, Prim::And, StoreVectorDescriptor,
         {"  for (v1=0; v1<(r0+31)>>5; v1++)", "   p0[v1] =  0;", "  aplbit1(r0, v3,  p0, ro0);"}},
        {OperatorKind::ReduceFirst, Prim::Or, StoreVectorDescriptor,
         {"  for (v1=0; v1<(r0+31)>>5; v1++)", "   p0[v1] =  0;", "  aplbit2(r0, v3,  p0, ro0);"}},
        {OperatorKind::ReduceLast, Prim::Or, StoreVectorDescriptor,
         {"  for (v1=0; v1<(r0+31)>>5; v1++)", "   p0[v1] =  0;", "  aplbit0(p0, u0, r0,v3,ro0);"}},
        // A fixed-size target is reached through p0.
        {OperatorKind::ReduceLast, Prim::Or, StoreFixedArray,
         {"  for (v1=0; v1<(r0+31)>>5; v1++)", "  v26[v1] =  0;", "  p0= (int *)v26;", "  aplbit0(p0, u0, r0,v3,ro0);"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(get_sym({code(r.f)}) + std::to_string(static_cast<int>(r.kind)) + " " + std::to_string(r.format));
        reduce(r.kind, r.f, TypeBool, TypeBool, r.format);
        const Lines got = code_lines();
        // A fixed target has no descriptor to bind, so the routine call is its last line.
        const Lines tail = r.format == StoreFixedArray ? Lines{} : Bind;
        const Lines want = concat({r.lines, tail});
        ASSERT_GE(got.size(), want.size());
        EXPECT_EQ(Lines(got.end() - static_cast<long>(want.size()), got.end()), want);
    }
}

// Plus of a packed boolean: breductv along the last axis; along the first
// (reached when the argument is not converted) the counting loop.
TEST_F(AxisFixture, PackedPlus)
{
    // Here a single breductv call replaces the element loop. The empty-axis jump still stands in
    // front of it and skips it.
    reduce(OperatorKind::ReduceLast, Prim::Plus, TypeBool, TypeInt);
    Lines got = code_lines();
    Lines want = concat({{"if (v25.dims[1]==0) goto l7;", "breductv( p1, ro0, r0, v25.dims[1]);"}, Identity0, Bind});
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(Lines(got.end() - static_cast<long>(want.size()), got.end()), want);

    // The second half needs its own fresh statement, as the first has used up the labels and left
    // its lines in the store.
    fresh();
    const int m = descriptor(TypeBool, OpenMatrixShape);
    target(TypeInt, StoreVectorDescriptor, OpenVectorShape);
    Expr.Saved.ExprOpCodes = derived_code(OperatorKind::ReduceFirst, code(Prim::Plus));
    set_right(-1, m, TypeBool);
    SETNAMES(Naming, 1, 1);
    // CHECKDIM0 is called directly, bypassing PFREDUCT, so the function code, identity and
    // operator texts it works from are filled in by hand.
    ReductionContext rc;
    rc.Code = Expr.Saved.ExprOpCodes;
    rc.OperandFnCodes = {code(Prim::Plus)};
    rc.IdentityText = "0";
    rc.OpTexts.OpText = "+";
    rc.OpTexts.OpSuffixText = ";";
    CHECKDIM0(Naming, rc);
    got = code_lines();
    // An element number is split into a word, r1>>5, and a bit within it: with v3 = 2 and r0 = 40,
    // column 3 starts at 80-40+3 = 43, in word 1. The first element is shifted to the top and down
    // by 31, giving t as 0 or 1; after that t is counted up once for each set bit.
    want = concat({{"if (v25.dims[0]==0) goto l7;", "  for (u0=0; u0<r0; u0++)",
                    "  {r1=r0*v3-r0+u0; t= ((unsigned)ro0[r1>>5]<<(r1&msk))>>31;", "   for (u2=v3-2; u2>=0; u2--)",
                    "  {j=ro0[(r1=r0*u2+u0)>>5];", "   if (((unsigned)j<<(r1&msk))&lfb)", "       t++;}",
                    "   p1[u0] = t;}"},
                   Identity0,
                   Bind});
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(Lines(got.end() - static_cast<long>(want.size()), got.end()), want);
}

// =/M of an integer matrix into packed bits, 32 to a word, then the
// partial last word.
const Lines EqualWords{"r1= r0>>5;",
                       "  for (v1=0; v1<r1; v1++)",
                       "  {j = 0; v2= v1*32;",
                       "  for (u0=0; u0<32; u0++)",
                       "  {q1= (v2+u0)*v3;",
                       " t= ro1[q1+v3-1];",
                       "  for (u2=v3-2; u2>=0; u2--)",
                       "  t = ro1[q1+u2]==t;",
                       "  if (t!= 0) j|= lfb>>u0;}",
                       " p0[v1] =  j;}",
                       " if ((r2=r0&msk)!= 0)",
                       "   {j = 0; v2= v1*32;",
                       "  for (u0=0; u0<r2; u0++)",
                       "  {q1= (v2+u0)*v3;",
                       "    t = ro1[q1+v3-1];",
                       "  for (u2=v3-2; u2>=0; u2--)",
                       "  t = ro1[q1+u2]==t;",
                       "  if (t!= 0) j|= lfb>>u0;}",
                       " p0[v1] =  j;}",
                       "  goto l8;",
                       "l7:;",
                       "  all1s( p0, r0);",
                       "l8:;"};

TEST_F(AxisFixture, EqualIntoPackedBits)
{
    // With r0 = 70, r1 is 2 full words and 6 results remain. After the word loop v1 is 2, so v2 =
    // 64 is the first row of the partial word. When v3 is 1 the comparison loop never runs and the
    // element itself becomes the bit; since t!=0 would turn a 5 into 1, such values are stopped
    // beforehand. An empty axis gives all ones, the identity of equal.
    reduce(OperatorKind::ReduceLast, Prim::Equal, TypeInt, TypeBool);
    EXPECT_EQ(code_lines(),
              concat({Head,
                      {"  v3 =v25.dims[1];"},
                      Copy,
                      {"  r0=countmul(r0,cad[2+u0]);", "cad[1]=r0;", "INCHEAPPH(v26,inchp0, p0 = (   int  *) cad0 ); /* by INCHEAPP */",
                       // Along an axis of length 1 each element is a result bit:
                       // it must be 0 or 1.
                       "  if (v3==1)", "  for (u0=0; u0<r0; u0++)", "  if (ro1[u0]!=0 && ro1[u0]!=1)", "  DOMSG(6,3);",
                       "if (v25.dims[1]==0) goto l7;"},
                      EqualWords,
                      Bind}));
    EXPECT_EQ(State.AccVarName, "t");
}

TEST_F(AxisFixture, EqualIntoPackedBitsAlongTheFirstAxis)
{
    reduce(OperatorKind::ReduceFirst, Prim::Equal, TypeInt, TypeBool);
    // Derives the first-axis lines from the last-axis ones: in both the full and the partial word,
    // the four lines that walk a row become three that walk a column, with v2+u0 as its number.
    Lines want = EqualWords;
    const Lines first{"  {t= ro1[r0*v3-r0+v2+u0];", "   for (u2=v3-2; u2>=0; u2--)", "  t = ro1[r0*u2+v2+u0]==t;"};
    want.erase(want.begin() + 13, want.begin() + 17);
    want.insert(want.begin() + 13, first.begin(), first.end());
    want.erase(want.begin() + 4, want.begin() + 8);
    want.insert(want.begin() + 4, first.begin(), first.end());
    want = concat({want, Bind});
    const Lines got = code_lines();
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(Lines(got.end() - static_cast<long>(want.size()), got.end()), want);
}

// Reals compare within the tolerance, in d; "<" stays exact; an identity
// of 0 clears every word of an empty axis.
TEST_F(AxisFixture, ComparisonsOfRealsIntoPackedBits)
{
    // The new element stands on the left and the accumulator d on the right, both inside the
    // tolerance and in the exact test.
    const std::string eq = "(ro2[q1+u2]==d||fabs(ro2[q1+u2]-d)-QDCT*max(fabs(ro2[q1+u2]),fabs(d))<=0)";
    // The identity decides how an empty axis is filled: 1 for equal calls all1s, 0 for less clears
    // word by word. In that loop's bound + binds tighter than >>, so r0 = 40 gives 71>>5 = 2 words
    // without parentheses.
    const struct {
        Prim f;
        std::string step;
        Lines empty;
    } rows[] = {
        {Prim::Equal, "  d = " + eq + ";", {"  all1s( p0, r0);"}},
        {Prim::Less, "  d = ro2[q1+u2]<d;", {"  for (v1=0; v1<r0+31>>5; v1++)", "   p0[v1] = 0;"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(get_sym({code(r.f)}));
        reduce(OperatorKind::ReduceLast, r.f, TypeReal, TypeBool);
        const Lines got = code_lines();
        // The argument's type decides here: a real argument runs in d although the target holds
        // bits.
        EXPECT_EQ(State.AccVarName, "d");
        // Continued rows are joined first, as the tolerant step can be longer than one row. The
        // searches below include line breaks at both ends, so each must match a whole statement.
        std::string all;
        for (const std::string& l : got)
            all += l.empty() || l.back() != '\\' ? l + "\n" : l.substr(0, l.size() - 1);
        EXPECT_NE(all.find("\n" + r.step + "\n"), std::string::npos) << all;
        EXPECT_NE(all.find("\n d= ro2[q1+v3-1];\n"), std::string::npos) << all;
        EXPECT_NE(all.find("\n  if (d!= 0) j|= lfb>>u0;}\n"), std::string::npos) << all;
        Lines want = concat({{"  goto l8;", "l7:;"}, r.empty, {"l8:;"}, Bind});
        ASSERT_GE(got.size(), want.size());
        EXPECT_EQ(Lines(got.end() - static_cast<long>(want.size()), got.end()), want);
    }
}

TEST(Cstmvc, LengthsOfARankFourConstant)
{
    // The constant is 2 x 3 x 4 x 5. Side 0 leaves out the last length and writes 2, 3, 4 from
    // cad[2] on. Side 1 leaves out the first and writes 3, 4, 5 after the left operand's lengths:
    // LRANK 3 starts at cad[2+2]. With LRANK 0 the offset stays at 0 instead of becoming -1.
    const struct {
        int side;
        int lrank;
        Lines lines;
    } rows[] = {
        {0, -1, {"   cad[2]=2;", "   cad[2+1]=3;", "   cad[2+2]=4;"}},
        // After the left operand's LRANK - 1 lengths.
        {1, 2, {"   cad[2+1]=3;", "   cad[2+2]=4;", "   cad[2+3]=5;"}},
        {1, 3, {"   cad[2+2]=3;", "   cad[2+3]=4;", "   cad[2+4]=5;"}},
        {1, 0, {"   cad[2+0]=3;", "   cad[2+1]=4;", "   cad[2+2]=5;"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.side) + " " + std::to_string(r.lrank));
        fresh_store_state();
        const int c = make_number(1, TypeInt, 120, make_shape(4, 2, {3, 4, 5}));
        // Set after the reset and before the call, since CSTMVC takes the left rank from the
        // naming state and not from an argument.
        Naming.LRANK = r.lrank;
        CSTMVC(Naming, r.side, c);
        EXPECT_EQ(code_lines(), r.lines);
    }
}

TEST(Cstmvc, AMatrixAndAVectorOnSideZero)
{
    fresh_store_state();
    // A 2 x 3 matrix drops its last length and leaves one line.
    CSTMVC(Naming, 0, make_number(1, TypeInt, 6, make_shape(2, 2, {3})));
    EXPECT_EQ(code_lines(), Lines{"   cad[2]=2;"});
    fresh_store_state();
    // A vector's single length is written, not dropped as the last one, so cad[2] still gets a
    // value.
    CSTMVC(Naming, 0, make_number(1, TypeInt, 7, make_shape(1, 7)));
    EXPECT_EQ(code_lines(), Lines{"   cad[2]=7;"});
}

}  // namespace
