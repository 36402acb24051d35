// The lines of inner products (PFINNERP, CHECKDIMS) and the stop of the
// negated logical functions as g.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/consttext.h"
#include "codegen/exprstate.h"
#include "codegen/primitives/inner.h"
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

    std::vector<int> run(int f, int g) { return PFINNERP({inner_product_code(f, g)}); }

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
    EXPECT_EQ(run(code(Prim::Plus), code(Prim::Times)), (std::vector<int>{20}));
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
