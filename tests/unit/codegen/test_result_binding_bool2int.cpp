// BOOL2INT: which boolean operands get an integer copy, where the copy
// goes (never into the target), and what the operand descriptors read
// afterwards.
#include <gtest/gtest.h>

#include "result_binding_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// A statement with the six array temporaries and an integer target.
void fresh_bool_state()
{
    // The target is set after the reset and is a variable apart from the temporaries, so a copy
    // may use FirstTempVar unless a test points TARG elsewhere.
    fresh_binding_state();
    make_array_temps();
    Naming.TARG = descriptor(TypeInt, OpenVectorShape);
}

int bool_vector(int n) { return descriptor(TypeBool, make_shape(1, n)); }
// Two rows of three, which is where a count of 6 in the expectations comes from.
int bool_matrix() { return descriptor(TypeBool, make_shape(2, 2, {3})); }

// Whether some line stores into variable v (names it as v<v>).
bool names_variable(const std::vector<std::string>& lines, int v)
{
    // The match is by name, with a check that no digit follows: looking for v7 in "v70=v7" passes
    // over the hit in v70 and goes on to the second one. The cast is there because isdigit is
    // undefined for negative char values.
    const std::string name = "v" + std::to_string(v);
    for (const std::string& line : lines)
        for (std::size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + 1))
            if (at + name.size() == line.size() || !std::isdigit(static_cast<unsigned char>(line[at + name.size()])))
                return true;
    return false;
}

// A converted operand must read as an integer variable, not a constant. Here place is the variable
// number that holds the copy, and count is the number of elements over all dimensions.
void expect_copy(const OperandInfo& info, int place, int rank, int count)
{
    EXPECT_EQ(info.Type, TypeInt);
    EXPECT_EQ(info.Rank, rank);
    EXPECT_EQ(info.IsConstant, 0);
    EXPECT_EQ(info.Number, place);
    EXPECT_EQ(info.Count, count);
}

TEST(Bool2int, OneElementOperandIsLeftAsItIs)
{
    // These three requests share the one-element exemption; request I, tested at the end, does
    // not.
    for (char request : {'R', 'O', 'P'}) {
        SCOPED_TRACE(request);
        fresh_bool_state();
        const int v = bool_vector(1);
        // In set_right and set_left the first argument is a constant and the second a variable,
        // with -1 for the one that does not apply.
        set_right(-1, v, TypeBool);
        const OperandInfo before = Naming.RightOpInfo;
        BOOL2INT(kav::Naming, request);
        EXPECT_TRUE(code_lines().empty());
        EXPECT_EQ(Naming.RightOpInfo.Type, before.Type);
        EXPECT_EQ(Naming.RightOpTypes, TypeBool);
    }
}

TEST(Bool2int, RightVectorGoesToTheVectorTemporary)
{
    fresh_bool_state();
    const int v = bool_vector(5);
    set_right(-1, v, TypeBool);
    BOOL2INT(kav::Naming, 'R');
    expect_copy(Naming.RightOpInfo, FirstTempVar, 1, 5);
    EXPECT_EQ(Naming.RightOpTypes, TypeInt);
    EXPECT_EQ(Expr.Saved.RightOpVar, v);  // still names the boolean operand
    EXPECT_TRUE(names_variable(code_lines(), FirstTempVar));
}

TEST(Bool2int, LeftMatrixGoesToTheMatrixTemporary)
{
    fresh_bool_state();
    set_right(-1, descriptor(TypeInt, make_shape(1, 4)), TypeInt);
    set_left(-1, bool_matrix(), TypeBool);
    BOOL2INT(kav::Naming, 'L');
    // A rank 2 operand goes to the second temporary, one past the vector's, and its count is 2 * 3
    // = 6.
    expect_copy(Naming.LeftOpInfo, FirstTempVar + 1, 2, 6);
    EXPECT_EQ(Naming.LeftOpTypes, TypeInt);
    EXPECT_TRUE(names_variable(code_lines(), FirstTempVar + 1));
}

TEST(Bool2int, BooleanPairConstantBecomesItsIntegerTwin)
{
    fresh_bool_state();
    set_right(-1, descriptor(TypeInt, make_shape(1, 4)), TypeInt);
    set_left(BoolPairConst, -1, TypeBool);
    // No copy is needed for this constant: the operand is pointed at another constant of the same
    // rank and length. Unlike the variable case, the saved operand number changes too, so Saved
    // and the descriptor both name IntPairConst.
    BOOL2INT(kav::Naming, 'L');
    EXPECT_EQ(Naming.LeftOpInfo.Type, TypeInt);
    EXPECT_EQ(Naming.LeftOpInfo.Rank, 1);
    EXPECT_EQ(Naming.LeftOpInfo.IsConstant, 1);
    EXPECT_EQ(Naming.LeftOpInfo.Number, IntPairConst);
    EXPECT_EQ(Naming.LeftOpInfo.Count, 2);
    EXPECT_EQ(Expr.Saved.LeftOpConst, IntPairConst);
    EXPECT_EQ(Naming.LeftOpTypes, TypeInt);
    EXPECT_FALSE(names_variable(code_lines(), FirstTempVar));
}

TEST(Bool2int, BothVectorsLeftIntoTheIntegerBuffer)
{
    fresh_bool_state();
    set_left(-1, bool_vector(4), TypeBool);
    set_right(-1, bool_vector(4), TypeBool);
    BOOL2INT(kav::Naming, 'B');
    // Two vectors cannot share the vector temporary. The right one takes it and the left one goes
    // to the integer buffer, which is free because the target is a descriptor.
    expect_copy(Naming.LeftOpInfo, FirstScratchVar + TypeInt, 1, 4);
    expect_copy(Naming.RightOpInfo, FirstTempVar, 1, 4);
}

TEST(Bool2int, BothWithAnIntegerRightConvertsOnlyTheLeft)
{
    fresh_bool_state();
    set_left(-1, bool_vector(4), TypeBool);
    set_right(-1, descriptor(TypeInt, make_shape(1, 4)), TypeInt);
    BOOL2INT(kav::Naming, 'B');
    // With no right copy to compete for it, the left vector gets the vector temporary and the
    // integer buffer stays unused.
    expect_copy(Naming.LeftOpInfo, FirstTempVar, 1, 4);
    EXPECT_EQ(Naming.RightOpInfo.Type, TypeInt);
    EXPECT_EQ(Naming.RightOpInfo.IsConstant, 0);
    EXPECT_NE(Naming.RightOpInfo.Number, FirstTempVar);
}

// With the integer buffer as the target, the left copy takes an array
// temporary that the right copy does not use.
TEST(Bool2int, BothIntoTheIntegerBufferKeepsTheTargetFree)
{
    struct Row {
        const char* name;
        bool right_matrix;
        int left_offset;  // the left copy's place from FirstTempVar
        int right_offset;
    };
    // The right copy picks its temporary by rank and the left one takes the other. A right vector
    // holds offset 0, so the left vector moves to the matrix temporary at offset 1; a right matrix
    // holds offset 1, which leaves offset 0 for the left.
    for (const Row& row : {Row{"right vector", false, 1, 0}, Row{"right matrix", true, 0, 1}}) {
        SCOPED_TRACE(row.name);
        fresh_bool_state();
        Naming.TARG = FirstScratchVar + TypeInt;
        set_left(-1, bool_vector(4), TypeBool);
        const int right = row.right_matrix ? bool_matrix() : bool_vector(4);
        set_right(-1, right, TypeBool);
        const CallOutcome got = outcome_of([] { BOOL2INT(kav::Naming, 'B'); });
        EXPECT_FALSE(got.stopped) << got.output;
        EXPECT_EQ(Naming.LeftOpInfo.Number, FirstTempVar + row.left_offset);
        EXPECT_EQ(Naming.RightOpInfo.Number, FirstTempVar + row.right_offset);
    }
}

TEST(Bool2int, ACopyNeverGoesIntoItsTarget)
{
    fresh_bool_state();
    // This is the temporary that a right vector gets in the earlier test, so the usual choice
    // would overwrite the target. The test fixes that another place is chosen, not which one.
    Naming.TARG = FirstTempVar;
    set_right(-1, bool_vector(5), TypeBool);
    const CallOutcome got = outcome_of([] { BOOL2INT(kav::Naming, 'R'); });
    EXPECT_FALSE(got.stopped) << got.output;
    EXPECT_NE(Naming.RightOpInfo.Number, FirstTempVar);
    EXPECT_EQ(Naming.RightOpInfo.Type, TypeInt);
}

TEST(Bool2int, ScanTakesTheShapeOfTheCopy)
{
    fresh_bool_state();
    Expr.Saved.ExprOpCodes = derived_code(OperatorKind::ScanLast, code(Prim::Plus));
    set_right(-1, bool_vector(6), TypeBool);
    const CallOutcome got = outcome_of([] { BOOL2INT(kav::Naming, 'P'); });
    EXPECT_FALSE(got.stopped) << got.output;
    // The size is unsigned, so with fewer than two lines the index below would wrap round; the
    // assertion ends the test first.
    ASSERT_GE(got.lines.size(), 2u);
    // Besides making the copy, request P sets up the scan's result: its count of 6 goes to r0, and
    // then the target gets an integer heap block.
    EXPECT_EQ(got.lines[got.lines.size() - 2], "  r0=6;");
    EXPECT_EQ(got.lines.back(),
              "INCHEAPP3(v" + std::to_string(Naming.TARG) + ",inchp1); /* by INCHEAPP */");
}

TEST(Bool2int, IndexOperandIsConvertedEvenWithOneElement)
{
    fresh_bool_state();
    const int v = bool_vector(1);
    // The index operand is set up by hand, and the saved numbers and the descriptor have to name
    // the same variable.
    Expr.Saved.ThirdOpVar = v;
    Expr.Saved.ThirdOpConst = -1;
    Naming.ThirdOpInfo = operand(-1, v, TypeBool);
    BOOL2INT(kav::Naming, 'I');
    // A count of 1 would leave a right operand boolean under request R, but here the copy is still
    // made.
    expect_copy(Naming.ThirdOpInfo, FirstTempVar, 1, 1);
    EXPECT_TRUE(names_variable(code_lines(), FirstTempVar));
}

}  // namespace
