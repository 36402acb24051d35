// The lines of outer products: the rows of two packed booleans per form
// (OUTPLOGIC), the element loops of PFOUTERP's worked example, and the
// codes the parser never makes: nor and nand of booleans (the complement
// of or and and, built in the boolean temporary), and the stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/head.h"
#include "codegen/primitives/outer.h"
#include "codegen/primitives/reduce.h"
#include "result_binding_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

// Two packed boolean vectors of open length, L in lo0 (variable 18), R
// in ro0 (19), the result in p0: the worked example's texts.
void boolean_texts()
{
    fresh_store_state();
    NamingState& n = Naming;
    n.LeftOpInfo = {TypeBool, 1, 0, 18, -1};
    n.RightOpInfo = {TypeBool, 1, 0, 19, -1};
    n.LeftLenText = "v18.reall";
    n.RightLenText = "v19.reall";
    n.LeftArrayText = "lo0";
    n.RightArrayText = "ro0";
    n.LeftElemText = "lo0[v1]";
    n.RightElemText = "ro0[v1]";
    n.ResultName = "p0";
    n.ResultStoreText = "p0[v1] = ";
}

const Lines Cleared{"  for (v1=0; v1<(r0+31)>>5; v1++)", "p0[v1] = 0;", "r8=v19.reall;"};

Lines with_cleared(const Lines& rest)
{
    Lines all = Cleared;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

TEST(BooleanOuterProduct, AndFormWritesOnlyTheOneBits)
{
    boolean_texts();
    OUTPLOGIC(Naming, {code(Prim::And)});
    EXPECT_EQ(code_lines(), with_cleared({
                                "  for (u0=0; u0<v18.reall+31>>5; u0++)",
                                "  {t= lo0[u0];",
                                "  for (u1=0; u1<32; u1++)",
                                " {if (t < 0)",
                                "  {j= ((u0*32)+u1)*r8; i= j&msk; j>>=5;",
                                "   bitsmov0(p0, ro0, j, r8, i);}",
                                "   t=(unsigned)t<<1;}}",
                            }));
}

TEST(BooleanOuterProduct, GreaterOrEqualForm)
{
    boolean_texts();
    OUTPLOGIC(Naming, {code(Prim::GreaterEq)});
    EXPECT_EQ(code_lines(), with_cleared({
                                "  for (u0=0; u0<v18.reall>>5; u0++)",
                                "  {t= lo0[u0];",
                                "  for (u1=0; u1<32; u1++)",
                                " {j= ((u0*32)+u1)*r8; i= j&msk; j>>=5;",
                                "   if (t<0)  copybits1(p0, i, j, r8);",
                                "   else bitsmovc(p0, ro0, j, r8, i);",
                                "   t=(unsigned)t<<1;}}",
                                // No word of L is read past its last one.
                                "   t= (v18.reall&msk) ? lo0[u0] : 0;",
                                "  for (u1=0; u1<(v18.reall&msk); u1++)",
                                " {j= ((u0*32)+u1)*r8; i= j&msk; j>>=5;",
                                "  if (t<0) copybits1(p0, i, j, r8);",
                                "   else bitsmovc(p0, ro0, j, r8, i);",
                                "   t=(unsigned)t<<1;}",
                            }));
}

// The other forms: the body of a full word of L, then of its last word,
// around the same loop heads as greater-or-equal.
TEST(BooleanOuterProduct, OtherForms)
{
    const std::string row = "(p0, ro0, j, r8, i);";
    const std::string fill = "(p0, i, j, r8);";
    const struct {
        Prim f;
        Lines full, last;
    } rows[] = {
        {Prim::Less,
         {"   if (t>=0) bitsmov0" + row, "   t=(unsigned)t<<1;}}"},
         {"  if (t >= 0)", "   bitsmov0" + row, "   t=(unsigned)t<<1;}"}},
        {Prim::Greater,
         {"   if (t<0) bitsmovc" + row, "   t=(unsigned)t<<1;}}"},
         {"  if (t<0) bitsmovc" + row, "  t=(unsigned)t<<1;}"}},
        {Prim::Or,
         {"  if (t <  0)", "    copybits1" + fill, "  else bitsmov0" + row, "   t=(unsigned)t<<1;}}"},
         {"  if (t <  0)", "    copybits1" + fill, "   else bitsmov0" + row, "   t=(unsigned)t<<1;}"}},
        {Prim::LessEq,
         {"  if (t >= 0)", "    copybits1" + fill, "  else bitsmov0" + row, "   t=(unsigned)t<<1;}}"},
         {"  if (t >= 0)", "    copybits1" + fill, "   else bitsmov0" + row, "   t=(unsigned)t<<1;}"}},
        {Prim::NotEqual,
         {"  if (t <  0) {", "   bitsmovc" + row, " } else bitsmov0" + row, "   t=(unsigned)t<<1;}}"},
         {"  if (t <  0) {", "   bitsmovc" + row, " } else bitsmov0" + row, "   t=(unsigned)t<<1;}"}},
        {Prim::Equal,
         {"  if (t >= 0) {", "   bitsmovc" + row, " } else bitsmov0" + row, "   t=(unsigned)t<<1;}}"},
         {"  if (t >= 0) {", "   bitsmovc" + row, " } else bitsmov0" + row, "   t=(unsigned)t<<1;}"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(code(r.f));
        boolean_texts();
        OUTPLOGIC(Naming, {code(r.f)});
        Lines want = with_cleared({"  for (u0=0; u0<v18.reall>>5; u0++)", "  {t= lo0[u0];",
                                   "  for (u1=0; u1<32; u1++)", " {j= ((u0*32)+u1)*r8; i= j&msk; j>>=5;"});
        want.insert(want.end(), r.full.begin(), r.full.end());
        for (const char* l : {"   t= (v18.reall&msk) ? lo0[u0] : 0;", "  for (u1=0; u1<(v18.reall&msk); u1++)",
                              " {j= ((u0*32)+u1)*r8; i= j&msk; j>>=5;"})
            want.push_back(l);
        want.insert(want.end(), r.last.begin(), r.last.end());
        EXPECT_EQ(code_lines(), want);
    }
}

// Z<-A.:fB with A and B vectors of open length in descriptors 18 and 19
// of the given types, Z a vector variable (20) of the target type.
struct OuterFixture : testing::Test {
    int z = -1;
    int outer(int f, int type, int target_type)
    {
        fresh_binding_state(target_type);
        reset_labels();
        const int a = descriptor(type, OpenVectorShape);
        const int b = descriptor(type, OpenVectorShape);
        z = descriptor(target_type, OpenMatrixShape);
        make_array_temps();
        compile_node(target_type, OpenMatrixShape, OpenVectorShape, OpenVectorShape);
        Expr.Saved.ExprOpCodes = outer_product_code(f);
        Expr.Unsaved.KeepTemps = 0;
        set_left(-1, a, type);
        set_right(-1, b, type);
        Expr.Saved.RightOpRef = {-1, static_cast<double>(b), static_cast<double>(type)};
        Expr.Saved.LeftOpRef = {-1, a, type};
        Naming.TARG = z;
        Naming.TargetTypes = target_type;
        return PFOUTERP(request_in_hand(Naming), kav::Naming).GenReturn;
    }
};

TEST_F(OuterFixture, WorkedExampleOfTwoIntegerVectors)
{
    const int result = outer(code(Prim::Times), TypeInt, TypeInt);
    ASSERT_EQ(z, 20);
    EXPECT_EQ(code_lines(), (Lines{
                                "/*   PFOUTERP generates the following code */",
                                "lo1 = (  int  *) v18.valp;",
                                "ro1 = (  int  *) v19.valp;",
                                "  cad[2]=  v18.reall;",
                                "  cad[3]=  v19.reall;",
                                "  r0=countmul(v18.reall,v19.reall);",
                                // The count that UPDATEAZ gives the descriptor.
                                "cad[1]=r0;",
                                "INCHEAPPH(v20,inchp1, p1 = (   int  *) cad0 ); /* by INCHEAPP */",
                                "  for (v1=0; v1<v18.reall; v1++)",
                                "    for (v2=0; v2<v19.reall; v2++)",
                                // SETNAMES names the result pointer " p1".
                                "    p1[v1*v19.reall+v2] = lo1[v1]*ro1[v2];",
                                "  for (v1=0; v1<2; v1++)",
                                "  v20.dims[v1+0]=  cad[v1+2];",
                                "  v20.valp = cad0;",
                                "  v20.reall= cad[1];",
                            }));
    EXPECT_EQ(result, 24);
}

// nor and nand of two booleans: or and and into the second boolean
// temporary, whose shape is the target's while it stands in for it and
// its own again afterwards; the target is the complement of it.
TEST_F(OuterFixture, NegatedLogicalFunctionsComplementTheirPlainForm)
{
    for (Prim f : {Prim::BoolFn14, Prim::BoolFn15}) {
        SCOPED_TRACE(code(f));
        fresh_store_state();
        const int result = outer(code(f), TypeBool, TypeBool);
        EXPECT_EQ(result, 24);
        EXPECT_EQ(Naming.TARG, z);
        const int temp = FirstTempVar + 5;
        EXPECT_EQ(VarShape[temp], OpenMatrixShape);
        EXPECT_EQ(Expr.Saved.RightOpVar, temp);
        const Lines lines = code_lines();
        // The plain form's rows: or fills the rows of 1 bits, and copies R
        // for them only.  The result pointer is named " p0".
        const std::string plain = f == Prim::BoolFn14 ? "    copybits1( p0, i, j, r8);" : " {if (t < 0)";
        bool rows = false, complement = false;
        for (const std::string& l : lines) {
            rows = rows || l == plain;
            complement = complement || (rows && l == "/*  PFLOGIC Generates the following code for ~*/");
        }
        EXPECT_TRUE(rows);
        EXPECT_TRUE(complement);
    }
}

TEST_F(OuterFixture, CodesWithoutAnOuterProductStop)
{
    const struct {
        int f;
        int type;
        const char* message;
    } rows[] = {
        {code(Prim::BoolFn14), TypeInt, "Logical outer product not supported yet."},
        {code(Prim::BoolFn15), TypeReal, "Logical outer product not supported yet."},
        {11, TypeInt, "Logical outer product not supported yet."},
        {code(Prim::Reshape), TypeInt, "Illegal outer product."},
        {code(Prim::Reshape), TypeBool, "Illegal outer product."},
        {44, TypeInt, "Illegal outer product."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.f);
        const CallOutcome got = outcome_of([&] { outer(r.f, r.type, TypeInt); });
        EXPECT_TRUE(got.stopped);
        EXPECT_NE(got.output.find(std::string("\n") + r.message + "\n"), std::string::npos) << got.output;
    }
}

}  // namespace
