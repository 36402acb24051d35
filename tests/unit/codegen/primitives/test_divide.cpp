// The matrix divide A#.B as the composition it is: the inverse of B
// built through the PFINVERT slot into the real matrix temporary, then
// the inner product +.x of that temporary and A into the statement's
// target.  What the operation leaves for the rest of the statement is
// checked field by field, with the inverse described by B's own count.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codegen/exprstate.h"
#include "codegen/head.h"
#include "codegen/primitives/divide.h"
#include "codegen/primitives/inverse.h"
#include "generator_recorder.h"
#include "result_binding_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

void expect_info(const OperandInfo& got, const OperandInfo& want, const char* what)
{
    EXPECT_EQ(got.Type, want.Type) << what;
    EXPECT_EQ(got.Rank, want.Rank) << what;
    EXPECT_EQ(got.IsConstant, want.IsConstant) << what;
    EXPECT_EQ(got.Number, want.Number) << what;
    EXPECT_EQ(got.Count, want.Count) << what;
}

// After the divide: the target as at entry (also in SavedTARG), A as the
// right operand of the product, the real temporary as its left one with
// B's count, in the naming state and in the record's numbers and
// references alike.  During the inverse the target was the temporary.
TEST(DivideContext, AfterTheCall)
{
    const struct {
        const char* what;
        int a_type;
        bool b_fixed;      // B a fixed-size 2 by 2, else of open lengths
        int inverse_count; // B's count as the temporary's
        bool a_single;     // A a vector of one element
    } rows[] = {
        {"an integer vector by a fixed integer matrix", TypeInt, true, 4, false},
        {"a boolean vector by a matrix of open lengths", TypeBool, false, -1, false},
        {"a vector of one element by a fixed matrix: B's count, not A's", TypeInt, true, 4, true},
    };
    for (const auto& row : rows) {
        fresh_binding_state(TypeReal);
        make_array_temps();
        const int inverse = array_temp(RealMatrixTemp);
        const int a = row.a_single ? make_variable(row.a_type, StoreVectorDescriptor, OneElementShape)
                                   : descriptor(row.a_type, OpenVectorShape);
        const int b = row.b_fixed ? make_variable(TypeInt, StoreFixedArray, make_shape(2, 2, {2}))
                                  : descriptor(TypeInt, OpenMatrixShape);
        const int z = descriptor(TypeReal, OpenVectorShape);
        compile_node(TypeReal, OpenVectorShape, row.a_single ? OneElementShape : OpenVectorShape, OpenMatrixShape);
        Expr.Saved.ExprOpCodes = code(Prim::MatrixDivide);
        hand_dyadic(-1, a, row.a_type, -1, b, TypeInt, z);
        const OperandInfo a_info = Naming.LeftOpInfo;
        const OperandRef right_ref = Expr.Saved.RightOpRef;
        const std::array<int, 3> left_ref = Expr.Saved.LeftOpRef;
        ASSERT_EQ(Naming.RightOpInfo.Count, row.inverse_count) << row.what;

        RecordedGenerators recorded({Gen::PFINVERT});
        const CallOutcome out = outcome_of([] { PFDIVIDE(request_in_hand(Naming), kav::Naming); });
        ASSERT_FALSE(out.stopped) << row.what << out.output;

        ASSERT_EQ(GenCalls.size(), 1u) << row.what;
        EXPECT_EQ(GenCalls[0].routine, Gen::PFINVERT);
        EXPECT_EQ(GenCalls[0].targ, inverse) << row.what;
        EXPECT_EQ(GenCalls[0].request.TARG, inverse) << row.what;

        EXPECT_EQ(Naming.TARG, z) << row.what;
        EXPECT_EQ(SavedTARG, z) << row.what;
        // A boolean A is the product's to widen: it leaves A's integer
        // copy described.
        if (row.a_type == TypeBool) {
            EXPECT_EQ(Naming.RightOpInfo.Type, TypeInt) << row.what;
            EXPECT_EQ(Naming.RightOpTypes, TypeInt) << row.what;
            EXPECT_EQ(Naming.RightOpInfo.Count, a_info.Count) << row.what;
        } else {
            expect_info(Naming.RightOpInfo, a_info, row.what);
            EXPECT_EQ(Naming.RightOpTypes, row.a_type) << row.what;
            EXPECT_EQ(Expr.Saved.RightOpVar, a) << row.what;
        }
        EXPECT_EQ(Expr.Saved.RightOpConst, -1) << row.what;
        EXPECT_EQ(Naming.LeftOpTypes, TypeReal) << row.what;
        EXPECT_EQ(Expr.Saved.LeftOpConst, -1) << row.what;
        EXPECT_EQ(Expr.Saved.LeftOpVar, inverse) << row.what;
        expect_info(Naming.LeftOpInfo, {TypeReal, 2, 0, inverse, row.inverse_count}, row.what);
        // The record's references say what its numbers say: the
        // product's operands, A and the temporary, not the divide's.
        EXPECT_EQ(Expr.Saved.RightOpRef.VarNumber, a) << row.what;
        EXPECT_NE(Expr.Saved.RightOpRef.VarNumber, right_ref.VarNumber) << row.what;
        EXPECT_EQ(Expr.Saved.LeftOpRef, (std::array<int, 3>{-1, inverse, TypeReal})) << row.what;
        EXPECT_NE(Expr.Saved.LeftOpRef, left_ref) << row.what;

        // The comment, then the product's lines, which read the temporary.
        ASSERT_GE(out.lines.size(), 2u) << row.what;
        EXPECT_EQ(out.lines[0], "/*   PFDIVIDE generates the following code */") << row.what;
        EXPECT_EQ(out.lines[1], "/* PFINNERP generates the following code:   */") << row.what;
        const std::string temp = "v" + std::to_string(inverse) + ".valp";
        EXPECT_TRUE(std::any_of(out.lines.begin(), out.lines.end(),
                                [&](const std::string& l) { return l.find(temp) != std::string::npos; }))
            << row.what;
        // The whole inverse is read: its length is tested against A's.
        EXPECT_TRUE(std::any_of(out.lines.begin(), out.lines.end(),
                                [](const std::string& l) { return l.find("LEMSG(") != std::string::npos; }))
            << row.what << testing::PrintToString(out.lines);
    }
}

}  // namespace
