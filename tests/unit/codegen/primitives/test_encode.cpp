// The lines of encode A<.B: the digit loop by the ranks and counts of its
// operands (a vector or a matrix of radixes, one element of B or many),
// the real form, the lengths of constant matrices, and the residue that
// a one-element A becomes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codegen/exprstate.h"
#include "codegen/primitives/encode.h"
#include "generator_recorder.h"
#include "result_binding_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

const std::string Comment = "/*   PFENCODE generates the following code */";

// A constant vector of n equal radixes r (not a progression: its table
// is named).
int radix_vector(double r, int n)
{
    const int c = make_number(r, TypeInt, n, make_shape(1, n));
    ConstStep[c] = put_reals(std::vector<double>(n - 1, r));
    return c;
}

std::string c(int row) { return "c" + std::to_string(row); }

struct EncodeFixture : testing::Test {
    void SetUp() override { fresh_binding_state(); }

    // Z<-A<.B into the fixed-size array z (so that the bookkeeping writes
    // no line of its own): A constant row a or variable, B likewise.
    void encode(int ac, int av, int at, int bc, int bv, int bt, int z)
    {
        compile_node(VarType[z], VarShape[z]);
        Expr.Saved.ExprOpCodes = code(Prim::Encode);
        set_left(ac, av, at);
        set_right(bc, bv, bt);
        Expr.Saved.LeftOpRef = {ac, av, at};
        Expr.Saved.RightOpRef = {static_cast<double>(bc), static_cast<double>(bv), static_cast<double>(bt)};
        Naming.TARG = z;
        Naming.TargetTypes = VarType[z];
        PFENCODE(request_in_hand(Naming), kav::Naming);
    }
    int fixed(int type, int shape) { return make_variable(type, StoreFixedArray, shape); }
    int scalar(int type) { return make_variable(type, StoreScalar, ScalarShape); }
};

// The lines from the clearing loop on.
Lines digit_block()
{
    const Lines all = code_lines();
    for (size_t k = 0; k < all.size(); ++k)
        if (all[k] == "  for (v1=0; v1<r0; v1++)")
            return Lines(all.begin() + static_cast<long>(k), all.end());
    return {};
}

// 10 10 10 of a scalar: no element loop, the index v1, the digits from
// the last radix back.
TEST_F(EncodeFixture, VectorOfRadixesOfAScalar)
{
    const int z = fixed(TypeInt, make_shape(1, 3));
    const int b = scalar(TypeInt);
    const int a = radix_vector(10, 3);
    encode(a, -1, TypeInt, -1, b, TypeInt, z);
    const std::string L = c(a) + "[v1]";
    EXPECT_EQ(code_lines(), (Lines{
                                Comment,
                                "  cad[2]=3;",
                                "  r0=countmul(3,1);",
                                "  for (v1=0; v1<r0; v1++)",
                                "  v18[v1] = 0;",
                                "j= 3;",
                                "   t=v19;",
                                "  for (v1=j-1; v1>=0; v1--)",
                                "   {v18[v1]= imod(" + L + ",t);",
                                "    if (" + L + "== 0) break;",
                                "   t= (t-v18[v1])/" + L + ";}",
                            }));
}

// A vector of open length by a vector: B's element at v2, the element
// loop opened with a brace and closed after the digit loop's; the count
// and the radix count from the descriptor.
TEST_F(EncodeFixture, VectorOfOpenLengthByAVector)
{
    const int z = fixed(TypeInt, make_shape(2, 3, {4}));
    const int a = descriptor(TypeInt, OpenVectorShape);
    const int b = fixed(TypeInt, make_shape(1, 4));
    encode(-1, a, TypeInt, -1, b, TypeInt, z);
    const Lines lines = code_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  r0=countmul(v19.reall,4);"), lines.end());
    EXPECT_EQ(digit_block(), (Lines{
                                 "  for (v1=0; v1<r0; v1++)",
                                 "  v18[v1] = 0;",
                                 "j= v19.reall;",
                                 "for (v2=0; v2<4; v2++) {",
                                 "   t=v20[v2];",
                                 "  for (v1=j-1; v1>=0; v1--)",
                                 "   {v18[v1*4+v2]= imod(lo1[v1],t);",
                                 "    if (lo1[v1]== 0) break;",
                                 "   t= (t-v18[v1*4+v2])/lo1[v1];}}",
                             }));
}

// A matrix of radixes: j its first length, n the product of the others
// (each text padded to 16), the column loop u0, the radix A[v1; u0].
TEST_F(EncodeFixture, MatrixOfRadixesByAVector)
{
    const int z = fixed(TypeInt, make_shape(3, 2, {3, 4}));
    const int a = fixed(TypeInt, make_shape(2, 2, {3}));
    const int b = fixed(TypeInt, make_shape(1, 4));
    encode(-1, a, TypeInt, -1, b, TypeInt, z);
    EXPECT_EQ(digit_block(), (Lines{
                                 "  for (v1=0; v1<r0; v1++)",
                                 "  v18[v1] = 0;",
                                 "j= 2               ;",
                                 "n = 1;",
                                 "n *= 3               ;",
                                 "  for (u0=0; u0<n; u0++)",
                                 "for (v2=0; v2<4; v2++) {",
                                 "   t=v20[v2];",
                                 "  for (v1=j-1; v1>=0; v1--)",
                                 "   {v18[(u0+n*v1)*4+v2]= imod(v19[v1*n+u0],t);",
                                 "    if (v19[v1*n+u0]== 0) break;",
                                 "   t= (t-v18[(u0+n*v1)*4+v2])/v19[v1*n+u0];}}",
                             }));
}

// A matrix of radixes by one element: the column loop holds the whole
// digit loop in braces.
TEST_F(EncodeFixture, MatrixOfRadixesByAScalar)
{
    const int z = fixed(TypeInt, make_shape(2, 2, {3}));
    const int a = fixed(TypeInt, make_shape(2, 2, {3}));
    const int b = scalar(TypeInt);
    encode(-1, a, TypeInt, -1, b, TypeInt, z);
    const Lines block = digit_block();
    ASSERT_EQ(block.size(), 11u);
    EXPECT_EQ(Lines(block.begin() + 5, block.end()), (Lines{
                                                         "  for (u0=0; u0<n; u0++)",
                                                         "   {t=v20;",
                                                         "  for (v1=j-1; v1>=0; v1--)",
                                                         "   {v18[(u0+n*v1)]= imod(v19[v1*n+u0],t);",
                                                         "    if (v19[v1*n+u0]== 0) break;",
                                                         "   t= (t-v18[(u0+n*v1)])/v19[v1*n+u0];}}",
                                                     }));
}

// A real B: the value in d, each digit by the tolerant gmod.
TEST_F(EncodeFixture, RealValueKeepsItsFraction)
{
    const int z = fixed(TypeReal, make_shape(1, 2));
    const int b = scalar(TypeReal);
    const int a = radix_vector(10, 2);
    encode(a, -1, TypeInt, -1, b, TypeReal, z);
    const std::string L = c(a) + "[v1]";
    EXPECT_EQ(digit_block(), (Lines{
                                 "  for (v1=0; v1<r0; v1++)",
                                 "  v18[v1] = 0;",
                                 "j= 2;",
                                 "   d=v19;",
                                 "  for (v1=j-1; v1>=0; v1--)",
                                 "   {v18[v1]= gmod(" + L + ",d);",
                                 "    if (" + L + "== 0) break;",
                                 "   d= (d-v18[v1])/" + L + ";}",
                             }));
}

// Constant matrices on both sides: their lengths from their own shapes,
// the left's into the result's axes 0 and 1, the right's into 2 and 3.
TEST_F(EncodeFixture, ConstantMatricesPlaceTheirLengths)
{
    const int z = fixed(TypeInt, make_shape(4, 2, {3, 5, 7}));
    const int a = make_number(10, TypeInt, 6, make_shape(2, 2, {3}));
    ConstStep[a] = put_reals({10, 10, 10, 10, 10});
    const int b = make_number(1, TypeInt, 35, make_shape(2, 5, {7}));
    ConstStep[b] = put_reals(std::vector<double>(34, 1));
    encode(a, -1, TypeInt, b, -1, TypeInt, z);
    const Lines lines = code_lines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(Lines(lines.begin() + 1, lines.begin() + 6), (Lines{
                                                               "    cad[2+0]=2;",
                                                               "    cad[2+1]=3;",
                                                               "    cad[4+0]=5;",
                                                               "    cad[4+1]=7;",
                                                               "  r0=countmul(6,35);",
                                                           }));
}

// One element of A is the residue: the comment, then the conformability
// check and the scalar generator on code 61, nothing of encode's own.
TEST_F(EncodeFixture, OneElementRadixIsTheResidue)
{
    const struct {
        const char* what;
        std::function<void(EncodeFixture&)> run;
    } rows[] = {
        {"a scalar radix by a vector",
         [](EncodeFixture& f) {
             f.encode(make_number(10, TypeInt), -1, TypeInt, -1, descriptor(TypeInt, OpenVectorShape), TypeInt,
                      descriptor(TypeInt, OpenVectorShape));
         }},
        {"a one-element radix vector by a scalar",
         [](EncodeFixture& f) {
             f.encode(make_number(10, TypeInt, 1, OneElementShape), -1, TypeInt, -1, f.scalar(TypeInt), TypeInt,
                      f.fixed(TypeInt, OneElementShape));
         }},
    };
    for (const auto& row : rows) {
        fresh_binding_state();
        RecordedGenerators recorded({Gen::SFSHAPECK, Gen::PFSCALAR});
        row.run(*this);
        EXPECT_EQ(code_lines(), Lines{Comment}) << row.what;
        EXPECT_EQ(RecordedGenerators::routines(), (std::vector<Gen>{Gen::SFSHAPECK, Gen::PFSCALAR})) << row.what;
        ASSERT_EQ(GenCalls.size(), 2u);
        EXPECT_EQ(GenCalls[0].codes, code(Prim::Residue)) << row.what;
        EXPECT_EQ(GenCalls[1].request.Code, code(Prim::Residue)) << row.what;
    }
}

// A one-element radix vector beside more than one element of B keeps
// its axis: the general road, shape 1 by the count of B.
TEST_F(EncodeFixture, OneElementRadixVectorByAVectorIsGeneral)
{
    const int z = fixed(TypeInt, make_shape(2, 1, {3}));
    const int a = make_number(10, TypeInt, 1, OneElementShape);
    const int b = fixed(TypeInt, make_shape(1, 3));
    encode(a, -1, TypeInt, -1, b, TypeInt, z);
    const Lines block = digit_block();
    ASSERT_GE(block.size(), 4u);
    EXPECT_EQ(block[2], "j= 1;");
    EXPECT_EQ(block[3], "for (v2=0; v2<3; v2++) {");
}

}  // namespace
