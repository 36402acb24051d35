// The lines of inner products (PFINNERP, CHECKDIMS) and the stop of the
// negated logical functions as g.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "codegen/consttext.h"
#include "codegen/exprstate.h"
#include "codegen/primitives/inner.h"
#include "codegen/primitives/scalar.h"
#include "exprlist_fixture.h"
#include "genstore_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

// Z<-A f:g B with the variables numbered as the worked examples name
// them: the first operand made is variable 18, the second 19, Z 20.
struct InnerFixture : testing::Test {
    int node = -1;

    // Fresh tables, and the next variable made is number 18 at the
    // earliest.
    void variables_from_18()
    {
        fresh_store_state();
        while (LSTVX < 17)
            make_variable(TypeInt, StoreScalar, ScalarShape);
    }

    int run(int f, int g) { return PFINNERP(request_in_hand(Naming).with_code(inner_product_code(f, g)), kav::Naming).GenReturn; }

    // Both operands in descriptors of open lengths and the given rank;
    // `left` and `right` are their variable numbers.
    void operands(int rank, int left, int right, int target, int target_rank)
    {
        const int open = rank == 1 ? make_shape(1, -1) : make_shape(rank, -1, {-1});
        const int target_shape = target_rank == 0 ? ScalarShape : make_shape(target_rank, -1, {-1});
        node = compile_node(TypeInt, target_shape, open, open);
        Naming.TARG = target;
        Naming.TargetTypes = TypeInt;
        left_operand(-1, left, TypeInt);
        right_operand(-1, right, TypeInt);
    }

    std::string length_message() const { return "  LEMSG(" + std::to_string(node) + ",3);"; }
};

TEST_F(InnerFixture, VectorsFoldFromTheRight)
{
    // Z<-A+:*B: B is variable 18, A 19 and Z 20.
    variables_from_18();
    const int b = make_variable(TypeInt, StoreVectorDescriptor, make_shape(1, -1));
    const int a = make_variable(TypeInt, StoreVectorDescriptor, make_shape(1, -1));
    const int z = make_variable(TypeInt, StoreScalar, ScalarShape);
    ASSERT_EQ(b, 18);
    ASSERT_EQ(z, 20);
    operands(1, a, b, z, 0);
    EXPECT_EQ(run(code(Prim::Plus), code(Prim::Times)), 20);
    EXPECT_EQ(code_lines(),
              (Lines{"/* PFINNERP generates the following code:   */", "lo1 = (  int  *) v19.valp;",
                     "ro1 = (  int  *) v18.valp;", "if (v18.reall!=v19.reall)", length_message(),
                     "if (0==v18.reall)", "   t= 0;", "else {v1= v18.reall-1;", "     t= lo1[v1]*ro1[v1];",
                     "  for (v1=v18.reall-2; v1>=0; v1--)", "  t=(lo1[v1]*ro1[v1])+t;}", "  v20=t;"}));
}

TEST_F(InnerFixture, TheFunctionTextsOfFAndG)
{
    const struct {
        Prim f, g;
        const char* identity;  // the line of an empty vector
        const char* first;     // the last pair
        const char* step;      // the loop body
    } rows[] = {
        {Prim::Times, Prim::Plus, "   t= 1;", "     t= lo1[v1]+ro1[v1];", "  t=(lo1[v1]+ro1[v1])*t;}"},
        {Prim::Or, Prim::And, "   t= 0;", "     t= lo1[v1]& ro1[v1];", "  t=(lo1[v1]& ro1[v1])| t;}"},
        {Prim::Minus, Prim::Maximum, "   t= 0;", "     t= max(lo1[v1],ro1[v1]);", "  t=(max(lo1[v1],ro1[v1]))-t;}"},
        // One opening of the call, whose suffix closes the pair.
        {Prim::Plus, Prim::Binomial, "   t= 0;", "     t= ebin(lo1[v1],ro1[v1]);", "  t=(ebin(lo1[v1],ro1[v1]))+t;}"},
        // The logarithm of B to the base A.
        {Prim::Plus, Prim::Log, "   t= 0;", "     t= log((double)ro1[v1])/log((double)lo1[v1]);",
         "  t=(log((double)ro1[v1])/log((double)lo1[v1]))+t;}"},
        // f of the logarithm: (pair) log t is the logarithm of t to the
        // base of the pair.
        {Prim::Log, Prim::Times, "   t= 0;", "     t= lo1[v1]*ro1[v1];",
         "  t=log((double)t)/log((double)(lo1[v1]*ro1[v1]));}"},
        // f written as a call opens and closes the step with its own
        // texts, whatever g's are: (pair) | t is imod(pair, t).
        {Prim::Residue, Prim::Plus, "   t= 0;", "     t= lo1[v1]+ro1[v1];", "  t=imod((lo1[v1]+ro1[v1]),t);}"},
        {Prim::Residue, Prim::Maximum, "   t= 0;", "     t= max(lo1[v1],ro1[v1]);",
         "  t=imod((max(lo1[v1],ro1[v1])),t);}"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(get_sym({code(r.f), code(r.g)}));
        variables_from_18();
        const int b = make_variable(TypeInt, StoreVectorDescriptor, make_shape(1, -1));
        const int a = make_variable(TypeInt, StoreVectorDescriptor, make_shape(1, -1));
        const int z = make_variable(TypeInt, StoreScalar, ScalarShape);
        operands(1, a, b, z, 0);
        run(code(r.f), code(r.g));
        const Lines got = code_lines();
        ASSERT_EQ(got.size(), 12u);
        EXPECT_EQ(got[6], r.identity);
        EXPECT_EQ(got[8], r.first);
        EXPECT_EQ(got[10], r.step);
    }
}

TEST_F(InnerFixture, AOneElementOperandHasNoLengthCheck)
{
    // A scalar left: the loop runs over B; a one-element right: over A.
    for (const bool scalar_left : {true, false}) {
        SCOPED_TRACE(scalar_left ? "scalar A" : "one-element B");
        variables_from_18();
        const int vec = make_variable(TypeInt, StoreVectorDescriptor, make_shape(1, -1));
        const int one = make_variable(TypeInt, StoreScalar, scalar_left ? ScalarShape : make_shape(1, 1));
        const int z = make_variable(TypeInt, StoreScalar, ScalarShape);
        // Shape 0 is the scalar, 1 the vector of one element.
        const int open = make_shape(1, -1);
        compile_node(TypeInt, ScalarShape, scalar_left ? 0 : open, scalar_left ? open : 1);
        Naming.TARG = z;
        Naming.TargetTypes = TypeInt;
        left_operand(-1, scalar_left ? one : vec, TypeInt);
        right_operand(-1, scalar_left ? vec : one, TypeInt);
        run(code(Prim::Plus), code(Prim::Times));
        const Lines got = code_lines();
        ASSERT_EQ(got.size(), 9u);
        EXPECT_EQ(got[2], "if (0==v18.reall)");
        EXPECT_EQ(got[4], "else {v1= v18.reall-1;");
        EXPECT_EQ(got[5], scalar_left ? "     t= v19*ro1[v1];" : "     t= lo1[v1]*v19;");
    }
}

TEST_F(InnerFixture, NegatedLogicalFunctionsAsGStop)
{
    for (const Prim g : {Prim::BoolFn14, Prim::BoolFn15}) {
        SCOPED_TRACE(code(g));
        const auto [status, out] = run_captured([&] {
            variables_from_18();
            const int b = make_variable(TypeBool, StoreVectorDescriptor, make_shape(1, -1));
            const int a = make_variable(TypeBool, StoreVectorDescriptor, make_shape(1, -1));
            const int z = make_variable(TypeBool, StoreScalar, ScalarShape);
            compile_node(TypeBool, ScalarShape);
            Naming.TARG = z;
            Naming.TargetTypes = TypeBool;
            left_operand(-1, a, TypeBool);
            right_operand(-1, b, TypeBool);
            run(code(Prim::Or), code(g));
        });
        EXPECT_EQ(status, 99);
        EXPECT_NE(out.find(walk_error("Boolean inner product of ~+, ~^. not yet supported.")), std::string::npos)
            << out;
    }
}

}  // namespace

namespace {

// Z<-A f:g B of two integer matrices of open shape in descriptors: A is
// variable 18, B 19, Z 20; `held` reads B transposed.
struct MatrixProduct : InnerFixture {
    Lines lines;

    void run_matrices(Prim f, Prim g, bool held = false, int target_type = TypeInt)
    {
        variables_from_18();
        const int a = make_variable(TypeInt, StoreArrayDescriptor, make_shape(2, -1, {-1}));
        const int b = make_variable(TypeInt, StoreArrayDescriptor, make_shape(2, -1, {-1}));
        const int z = make_variable(target_type, StoreArrayDescriptor, make_shape(2, -1, {-1}));
        ASSERT_EQ(a, 18);
        operands(2, a, b, z, 2);
        Naming.TargetTypes = target_type;
        Expr.Saved.RightHeldTransposed = held ? 1 : 0;
        EXPECT_EQ(run(code(f), code(g)), 24);
        lines = code_lines();
    }

    // The lines from the first one equal to `from`, `count` of them.
    Lines from(const std::string& first, std::size_t count) const
    {
        auto at = std::find(lines.begin(), lines.end(), first);
        if (static_cast<std::size_t>(lines.end() - at) < count)
            return Lines(at, lines.end());
        return Lines(at, at + static_cast<std::ptrdiff_t>(count));
    }
};

const char* const HeapLine = "INCHEAPPH(v20,inchp1, p1 = (   int  *) cad0 ); /* by INCHEAPP */";

TEST_F(MatrixProduct, PlusTimesIsOneMatrixProductCall)
{
    run_matrices(Prim::Plus, Prim::Times);
    EXPECT_EQ(from("  if (v19.dims[0]!=v18.dims[1])", 18),
              (Lines{"  if (v19.dims[0]!=v18.dims[1])", length_message(), "  v3 =v19.dims[0];",
                     "  for (v1=0; v1<1; v1++)", "  cad[2+v1]=  v18.dims[v1+0];", "  for (v1=0; v1<1; v1++)",
                     "  cad[3+v1]=  v19.dims[v1+1];", "  i=1;", "  for (u0=0; u0<1; u0++)", "  i=countmul(i,cad[2+u0]);",
                     "  n=1;", "  for (u0=0; u0<1; u0++)", "  n=countmul(n,cad[3+u0]);", "  r0=countmul(i,n);", "cad[1]=r0;", HeapLine,
                     "matmulI (i, v3, n, lo1, v3, ro1, n,  p1, n);", "  for (v1=0; v1<2; v1++)"}));
}

TEST_F(MatrixProduct, MinusTimesReducesEachPairFromTheRight)
{
    run_matrices(Prim::Minus, Prim::Times);
    EXPECT_EQ(from(HeapLine, 14),
              (Lines{HeapLine, "  for (u0=0; u0<i ; u0++)", "  {q0=u0*n;", "   q1=u0*v3;", "  for (u1=0; u1<n; u1++)",
                     "  {", "  if (0==v3)", "   t= 0;", "    else", "   {t = lo1[q1+v3-1]*ro1[u1+(v3-1)*n];",
                     "  for (u2=v3-2; u2>=0; u2--)", "  t = (lo1[q1+u2]*ro1[u1+u2*n])-t;}", "   p1[q0+u1] = t;}}",
                     "  for (v1=0; v1<2; v1++)"}));
}

TEST_F(MatrixProduct, ARightOperandHeldTransposedIsReadByItsRows)
{
    // B's last axis is the inner one, its first the result's last; no
    // matrix-product call, whose routines read B untransposed.
    run_matrices(Prim::Plus, Prim::Times, true);
    EXPECT_EQ(from("  if (v19.dims[1]!=v18.dims[1])", 7),
              (Lines{"  if (v19.dims[1]!=v18.dims[1])", length_message(), "  v3 =v19.dims[1];",
                     "  for (v1=0; v1<1; v1++)", "  cad[2+v1]=  v18.dims[v1+0];", "  for (v1=0; v1<1; v1++)",
                     "  cad[3+v1]=  v19.dims[v1+0];"}));
    EXPECT_EQ(from("  if (0==v3)", 6),
              (Lines{"  if (0==v3)", "   t= 0;", "    else", "   {t = lo1[q1+v3-1]*ro1[u1*v3+v3-1];",
                     "  for (u2=v3-2; u2>=0; u2--)", "  t = (lo1[q1+u2]*ro1[u1*v3+u2])+t;}"}));
}

TEST_F(MatrixProduct, ThePairTextsAreThoseOfPickpfcForTheIndexedElements)
{
    const struct {
        Prim g;
        const char* first;
    } rows[] = {
        {Prim::Divide, "   {t = (double)lo1[q1+v3-1]/(double)ro1[u1+(v3-1)*n];"},
        {Prim::Log, "   {t = log((double)ro1[u1+(v3-1)*n])/log((double)lo1[q1+v3-1]);"},
        {Prim::Binomial, "   {t = ebin(lo1[q1+v3-1],ro1[u1+(v3-1)*n]);"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(get_sym({code(r.g)}));
        run_matrices(Prim::Plus, r.g);
        EXPECT_EQ(from("    else", 2).back(), r.first);
    }
}

}  // namespace

namespace {

TEST_F(InnerFixture, AConstantRightOperandHeldTransposedGivesItsLeadingLengths)
{
    // A (variable 18, open) with a 4 by 3 constant read as its transpose:
    // the inner length is its last axis, the result's last axis its first.
    variables_from_18();
    const int a = make_variable(TypeInt, StoreArrayDescriptor, make_shape(2, -1, {-1}));
    const int z = make_variable(TypeInt, StoreArrayDescriptor, make_shape(2, -1, {-1}));
    const int b = make_number(1, TypeInt, 12, make_shape(2, 4, {3}));
    operands(2, a, -1, z, 2);
    right_operand(b, -1, TypeInt);
    Expr.Saved.RightHeldTransposed = 1;
    run(code(Prim::Plus), code(Prim::Times));
    const Lines got = code_lines();
    const auto at = std::find(got.begin(), got.end(), "  if (3!=v18.dims[1])");
    ASSERT_NE(at, got.end());
    const Lines want{"  if (3!=v18.dims[1])",         length_message(), "  v3 =3;", "  for (v1=0; v1<1; v1++)",
                     "  cad[2+v1]=  v18.dims[v1+0];", "   cad[2+1]=4;"};
    EXPECT_EQ(Lines(at, at + 6), want);
}

}  // namespace

namespace {

TEST_F(InnerFixture, TimesOfTwoBooleanScalarsIsOnlyAText)
{
    // Neither scalar is converted; times stays the pair's operator and no
    // logical generator writes a line of its own.
    variables_from_18();
    const int a = make_variable(TypeBool, StoreScalar, ScalarShape);
    const int b = make_variable(TypeBool, StoreScalar, ScalarShape);
    const int z = make_variable(TypeInt, StoreScalar, ScalarShape);
    compile_node(TypeInt, ScalarShape, 0, 0);
    Naming.TARG = z;
    Naming.TargetTypes = TypeInt;
    left_operand(-1, a, TypeBool);
    right_operand(-1, b, TypeBool);
    run(code(Prim::Plus), code(Prim::Times));
    EXPECT_EQ(code_lines(), (Lines{"/* PFINNERP generates the following code:   */", "if (0==1)", "   t= 0;",
                                   "else {v1= 1-1;", "     t= v18*v19;", "  for (v1=1-2; v1>=0; v1--)",
                                   "  t=(v18*v19)+t;}", "  v20=t;"}));
}

}  // namespace

namespace {

TEST_F(MatrixProduct, LogicalPairsAppendPackedRows)
{
    // i keeps the bit position from here on, q6 the row count; the rows
    // are n bits long.
    run_matrices(Prim::Or, Prim::And, false, TypeBool);
    EXPECT_EQ(from("  r0=countmul(i,n);", 13),
              (Lines{"  r0=countmul(i,n);", "  q6= i;", "  i= u0= 0;", "  r2=-1;", "cad[1]=r0;",
                     "INCHEAPPH(v20,inchp0, p0 = (   int  *) cad0 ); /* by INCHEAPP */",
                     "  for (v1=0; v1<(r0+31)>>5; v1++)", " p0[v1] = 0;", "  for (u0=0; u0<q6; u0++)", "  {q0=u0*n;",
                     "   q1=u0*v3;", " v2= 0; j= min(n, 32-i);", "  if (i!=0)"}));
    EXPECT_EQ(Naming.RightLenText, "n");
    // The rows' pairs take g's logical text "& ": the three stretches of a
    // row (its first part word, its whole words, its last part word) each
    // write the pair at the last inner index and in the step.
    const Lines all = code_lines();
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](const std::string& l) { return l.find("]& ro1[") != std::string::npos; }),
              6);
    // The pair of the last inner index and the step of f.
    EXPECT_EQ(from("     {if ( v3 == 0) t= 0;", 4),
              (Lines{"     {if ( v3 == 0) t= 0;", "      else {t= lo1[q1+v3-1]& ro1[v2+(v3-1)*n];",
                     "         for (u3=v3-2; u3>=0; u3--)", "           t= (lo1[q1+u3]& ro1[v2+u3*n])| t;}"}));
}

}  // namespace
