// The lines of the matrix inverse: the order text and the squareness
// test by the residence of the matrix (a constant, a fixed-size array, the
// real scratch buffer with its count known or open, a descriptor), the
// conversion of integers, the reciprocal of one element, the stops, and
// the call that the matrix divide makes through the PFINVERT slot.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codegen/exprstate.h"
#include "codegen/generators.h"
#include "codegen/head.h"
#include "codegen/primitives/inverse.h"
#include "result_binding_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

constexpr int RealBuffer = FirstScratchVar + TypeReal;
const std::string NotSquare = "ROP must be a square matrix for inversion.";

// The run-time length stop of the node in hand.
std::string length_stop() { return "  LEMSG(" + std::to_string(Naming.ExprNodes.front()) + "," + std::to_string(GenLine) + ");"; }
const std::string LengthStop = "LEMSG";  // stands for length_stop() in a row

struct InverseFixture : testing::Test {
    void SetUp() override { fresh_binding_state(TypeReal); }

    // Z<-#.B, B the constant bc or the variable bv of type t, into z.
    CallOutcome invert(int bc, int bv, int t, int z)
    {
        compile_node(TypeReal, z >= FirstScalarTempVar ? VarShape[z] : OpenMatrixShape);
        Expr.Saved.ExprOpCodes = code(Prim::MatrixInverse);
        set_right(bc, bv, t);
        Expr.Saved.RightOpRef = {static_cast<double>(bc), static_cast<double>(bv), static_cast<double>(t)};
        Naming.TARG = z;
        Naming.TargetTypes = TypeReal;
        return outcome_of([&] { PFINVERT(request_in_hand(Naming), kav::Naming); });
    }
    // The real buffer holding a 3 by 3 matrix, its count known or open.
    void buffer_matrix(double count)
    {
        const int t = TypeReal;
        Naming.REGRNK[t] = 2;
        Naming.BufferLen[t] = count;
        Expr.Saved.BufferFirstLength[t] = count >= 0 ? 3 : -1;
        Expr.Saved.BufferMoreLengths[t] = count >= 0 ? put_reals({3}) : -1;
    }
};

// The order by residence, and the run-time test where the lengths are
// open: the last lines of each call.
TEST_F(InverseFixture, OrderByResidence)
{
    const struct {
        const char* what;
        std::function<std::pair<int, int>()> operand;  // constant, variable
        Lines tail;
    } rows[] = {
        {"a real constant of shape 3 3",
         [] {
             const int c = make_number(1, TypeReal, 9, make_shape(2, 3, {3}));
             ConstStep[c] = put_reals({0, 0, 0, 1, 0, 0, 0, 1});
             return std::pair{c, -1};
         },
         {"mat_inverse(c<the constant>, v18, 3);"}},
        {"a fixed-size real matrix 2 by 2",
         [] { return std::pair{-1, make_variable(TypeReal, StoreFixedArray, make_shape(2, 2, {2}))}; },
         {"mat_inverse(v19, v18, 2);"}},
        {"the real buffer, count known", [] { return std::pair{-1, RealBuffer}; }, {"mat_inverse(v6, v18, 3);"}},
        {"the real buffer, count open",
         [] { return std::pair{-1, RealBuffer}; },
         {"  if (cad[32]!=cad[33])", LengthStop, "mat_inverse(v6, v18, cad[32]);"}},
        {"a descriptor",
         [] { return std::pair{-1, descriptor(TypeReal, OpenMatrixShape)}; },
         {"  if (v19.dims[0]!=v19.dims[1])", LengthStop, "mat_inverse(ro2, v18, v19.dims[0]);"}},
    };
    for (const auto& row : rows) {
        fresh_binding_state(TypeReal);
        const int z = make_variable(TypeReal, StoreFixedArray, make_shape(2, 3, {3}));
        const std::string what = row.what;
        if (what.starts_with("the real buffer"))
            buffer_matrix(what.ends_with("known") ? 9 : -1);
        const auto [bc, bv] = row.operand();
        const CallOutcome out = invert(bc, bv, TypeReal, z);
        ASSERT_FALSE(out.stopped) << row.what << out.output;
        Lines tail = row.tail;
        for (std::string& line : tail) {
            if (line == LengthStop)
                line = length_stop();
            if (line.starts_with("mat_inverse(c"))
                line = "mat_inverse(c" + std::to_string(bc) + ", v18, 3);";
        }
        ASSERT_GE(out.lines.size(), tail.size()) << row.what;
        EXPECT_EQ(Lines(out.lines.end() - static_cast<long>(tail.size()), out.lines.end()), tail) << row.what;
    }
}

// Lengths that differ where they are known, and any rank but 2 (one
// element aside), stop before anything is converted.
TEST_F(InverseFixture, NotSquareStops)
{
    const struct {
        const char* what;
        int type;
        int shape_rank;
    } rows[] = {
        {"a real 2 by 3 constant", TypeReal, 2},
        {"an integer 2 by 3 constant", TypeInt, 2},
        {"a real vector", TypeReal, 1},
    };
    for (const auto& row : rows) {
        fresh_binding_state(TypeReal);
        make_array_temps();
        const int shape = row.shape_rank == 2 ? make_shape(2, 2, {3}) : make_shape(1, 6);
        const int c = make_number(1, row.type, 6, shape);
        ConstStep[c] = put_reals({2, 3, 4, 5, 6});
        const int z = descriptor(TypeReal, OpenMatrixShape);
        const CallOutcome out = invert(c, -1, row.type, z);
        EXPECT_TRUE(out.stopped) << row.what;
        EXPECT_NE(out.output.find("\n" + NotSquare + "\n"), std::string::npos) << row.what << out.output;
        for (const std::string& line : out.lines)
            EXPECT_EQ(line.find("mat_inverse"), std::string::npos) << row.what;
    }
}

// One element: its reciprocal through the inverse of order 1.
TEST_F(InverseFixture, OneElementIsItsReciprocal)
{
    const int z = make_variable(TypeReal, StoreScalar, ScalarShape);
    const int b = make_variable(TypeInt, StoreScalar, ScalarShape);
    const CallOutcome out = invert(-1, b, TypeInt, z);
    ASSERT_FALSE(out.stopped) << out.output;
    EXPECT_EQ(out.lines.back(), "  d=v19; mat_inverse(&d, &d, 1); v18 = d;");
}

// The matrix divide has B inverted into the real matrix
// temporary: an integer B is converted into that temporary, which is then
// also the target; the call inverts it in place, and the list's result
// stays as it was.
TEST_F(InverseFixture, TheDivideInvertsIntoTheRealMatrixTemporary)
{
    make_array_temps();
    const int target = array_temp(RealMatrixTemp);
    const int b = descriptor(TypeInt, OpenMatrixShape);
    Expr.Saved.ListResult = {1, 2, 3, 4, 5, 6, 7};
    compile_node(TypeReal, OpenMatrixShape);
    Expr.Saved.ExprOpCodes = code(Prim::MatrixDivide);
    set_right(-1, b, TypeInt);
    Expr.Saved.RightOpRef = {-1, static_cast<double>(b), TypeInt};
    Naming.TARG = target;
    const GenRequest request = request_in_hand(Naming).into(target);
    InverseWork work;
    const CallOutcome out = outcome_of([&] { invert_with(request, Naming, work); });
    ASSERT_FALSE(out.stopped) << out.output;
    const std::string F = "v" + std::to_string(target);
    ASSERT_GE(out.lines.size(), 3u);
    EXPECT_EQ(Lines(out.lines.end() - 3, out.lines.end()),
              (Lines{"  if (" + F + ".dims[0]!=" + F + ".dims[1])",
                     length_stop(),
                     "mat_inverse(ro2,  p2, " + F + ".dims[0]);"}));
    EXPECT_EQ(work.TempVar, target);
    EXPECT_EQ(Expr.Saved.ListResult, (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
}

}  // namespace
