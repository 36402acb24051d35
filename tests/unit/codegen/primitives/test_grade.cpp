// The lines of grade up and grade down: the guard and the one call of the
// runtime grade by direction, origin, type and count text; the widening
// of packed booleans; the grade of one element; the matrix stop; the
// line " 24" on standard output; and the call that the transpose makes
// through the PFGRADE slot to invert a permutation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/activation.h"
#include "base/command.h"
#include "codegen/exprstate.h"
#include "codegen/generators.h"
#include "codegen/head.h"
#include "codegen/primitives/grade.h"
#include "result_binding_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

const std::string Comment = "/*   --PFGRADE-- generates the following code */";

struct GradeFixture : testing::Test {
    void SetUp() override { fresh_binding_state(); }

    // Z<-<B (code 24) or Z<->B (23) in origin `origin`, B variable b of
    // type t, into z; what the call left, its standard output included.
    CallOutcome grade(int code_of_grade, int b, int t, int z, int origin)
    {
        ActivationSave keep_origin(IndexOrigin);
        IndexOrigin = origin;
        compile_node(TypeInt, VarShape[z]);
        Expr.Saved.ExprOpCodes = code_of_grade;
        set_right(-1, b, t);
        Expr.Saved.RightOpRef = {-1, static_cast<double>(b), static_cast<double>(t)};
        Naming.TARG = z;
        Naming.TargetTypes = TypeInt;
        return outcome_of([&] { PFGRADE(request_in_hand(Naming), kav::Naming); });
    }
    int fixed(int type, int n) { return make_variable(type, StoreFixedArray, make_shape(1, n)); }
};

// Five integers of known length: the guard on the count 5, the call with
// the count 5, the direction 1 up and -1 down, the origin as given.
TEST_F(GradeFixture, KnownLengthByDirectionAndOrigin)
{
    const struct {
        int grade_code;
        int origin;
        const char* call;
    } rows[] = {
        {code(Prim::GradeUp), 1, "   a_grade(v19, 1, v18, 1, 5, 1);"},
        {code(Prim::GradeDown), 1, "   a_grade(v19, 1, v18, 1, 5, -1);"},
        {code(Prim::GradeUp), 0, "   a_grade(v19, 1, v18, 0, 5, 1);"},
    };
    for (const auto& row : rows) {
        fresh_binding_state();
        const int z = fixed(TypeInt, 5);
        const int b = fixed(TypeInt, 5);
        const CallOutcome out = grade(row.grade_code, b, TypeInt, z, row.origin);
        EXPECT_FALSE(out.stopped) << out.output;
        EXPECT_EQ(out.output, " 24\n");
        EXPECT_EQ(out.lines, (Lines{Comment, "  if (5!= 0)", row.call})) << row.call;
    }
}

// The type digit of the call: 2 for reals, 3 for characters (which the
// runtime refuses at run time).
TEST_F(GradeFixture, TypeDigitOfTheKeys)
{
    for (const int t : {TypeReal, TypeChar}) {
        fresh_binding_state();
        const int z = fixed(TypeInt, 4);
        const int b = fixed(t, 4);
        const CallOutcome out = grade(code(Prim::GradeUp), b, t, z, 1);
        ASSERT_EQ(out.lines.size(), 3u);
        EXPECT_EQ(out.lines[2], "   a_grade(v19, " + std::to_string(t) + ", v18, 1, 4, 1);");
    }
}

// A vector of open length: its count text in the guard and in the call.
TEST_F(GradeFixture, OpenLengthReadsTheDescriptorCount)
{
    const int z = descriptor(TypeInt, OpenVectorShape);
    const int b = descriptor(TypeInt, OpenVectorShape);
    const CallOutcome out = grade(code(Prim::GradeDown), b, TypeInt, z, 0);
    ASSERT_GE(out.lines.size(), 2u);
    EXPECT_EQ(Lines(out.lines.end() - 2, out.lines.end()),
              (Lines{"  if (v19.reall!= 0)", "   a_grade(ro1, 1,  p1, 0, v19.reall, -1);"}));
}

// Packed booleans are stored as integers into the integer vector
// temporary, which the call then grades as type 1.
TEST_F(GradeFixture, BooleansAreGradedAsIntegers)
{
    make_array_temps();
    const int z = fixed(TypeInt, 5);
    const int b = fixed(TypeBool, 5);
    const CallOutcome out = grade(code(Prim::GradeUp), b, TypeBool, z, 1);
    ASSERT_FALSE(out.stopped) << out.output;
    const std::string F = "v" + std::to_string(FirstTempVar);
    EXPECT_EQ(out.lines.back(), "   a_grade(ro1, 1, v" + std::to_string(z) + ", 1, " + F + ".reall, 1);");
    EXPECT_EQ(Naming.RightOpInfo.Number, FirstTempVar);
    EXPECT_EQ(Naming.RightOpTypes, TypeInt);
}

// One element is the origin itself, into element 0 or the C scalar.
TEST_F(GradeFixture, OneElementIsTheOrigin)
{
    const struct {
        const char* what;
        int format;
        int shape;
        int origin;
        const char* line;
    } rows[] = {
        {"a scalar in origin 1", StoreScalar, ScalarShape, 1, "v18 = 1;"},
        {"a scalar in origin 0", StoreScalar, ScalarShape, 0, "v18 = 0;"},
        {"a vector of one element", StoreFixedArray, OneElementShape, 1, "v18[0] = 1;"},
    };
    for (const auto& row : rows) {
        fresh_binding_state();
        const int z = make_variable(TypeInt, row.format, row.format == StoreScalar ? ScalarShape : OneElementShape);
        const int b = make_variable(TypeInt, row.format, row.shape);
        const CallOutcome out = grade(code(Prim::GradeUp), b, TypeInt, z, row.origin);
        EXPECT_EQ(out.lines, (Lines{Comment, row.line})) << row.what;
    }
}

// A matrix: " 24" is written, then the stop.
TEST_F(GradeFixture, MatrixStops)
{
    const int z = descriptor(TypeInt, OpenMatrixShape);
    const int b = descriptor(TypeInt, OpenMatrixShape);
    const CallOutcome out = grade(code(Prim::GradeUp), b, TypeInt, z, 1);
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.output.substr(0, 4), " 24\n");
    EXPECT_NE(out.output.find("\nROP must be a vector to use grade\n"), std::string::npos) << out.output;
}

// The transpose inverts a permutation through the slot: code 24 into
// the integer vector temporary, the permutation an integer vector of open
// length.  The temporary's block is reserved for r0 elements, its
// pointer named, and graded up in the program's origin; TARG and the
// operand's description are as the caller left them.
TEST_F(GradeFixture, TheTransposeInvertsAPermutationThroughTheSlot)
{
    make_array_temps();
    const int perm = descriptor(TypeInt, OpenVectorShape);
    compile_node(TypeInt, OpenVectorShape);
    ActivationSave keep_origin(IndexOrigin);
    IndexOrigin = 1;
    Expr.Saved.ExprOpCodes = code(Prim::DyadicTranspose);
    set_right(-1, perm, TypeInt);
    Expr.Saved.RightOpRef = {-1, static_cast<double>(perm), TypeInt};
    Naming.TARG = FirstTempVar;
    const OperandInfo before = Naming.RightOpInfo;
    GenRequest request = request_in_hand(Naming).with_code(code(Prim::GradeUp)).into(FirstTempVar);
    const CallOutcome out = outcome_of([&] { generate(Gen::PFGRADE, request, Naming, -1); });
    ASSERT_FALSE(out.stopped) << out.output;
    EXPECT_EQ(out.output, " 24\n");
    const std::string F = "v" + std::to_string(FirstTempVar);
    const std::string P = "v" + std::to_string(perm);
    ASSERT_GE(out.lines.size(), 4u);
    EXPECT_EQ(Lines(out.lines.end() - 3, out.lines.end()),
              (Lines{"p1 = (  int  *) " + F + ".valp;", "  if (" + P + ".reall!= 0)",
                     "   a_grade(ro1, 1,  p1, 1, " + P + ".reall, 1);"}));
    EXPECT_EQ(Naming.TARG, FirstTempVar);
    EXPECT_EQ(Naming.RightOpInfo.Number, before.Number);
    EXPECT_EQ(Naming.RightOpInfo.Type, before.Type);
    EXPECT_EQ(Naming.RightOpTypes, TypeInt);
}

}  // namespace
