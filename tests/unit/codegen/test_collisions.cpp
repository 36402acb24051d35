// CHANGETARG, CKCOLLISION and CHECKLOP: where a result that its target
// cannot take goes, which operands that are the target get copied, and the
// left operand of a rotate made integer.
#include <gtest/gtest.h>

#include <array>
#include <tuple>

#include "codegen/collisions.h"
#include "codegen/exprlist.h"
#include "codegen/temps.h"
#include "result_binding_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// ---- CHANGETARG -----------------------------------------------------

// A statement whose node has the result type and shape, aimed at target
// variable Z; the six array temporaries exist.
struct Aimed {
    // Number of the target variable as made, kept here because CHANGETARG may put another number
    // into Naming.TARG.
    int Z;
};

// Each call starts from fresh state, so variable and shape numbers from an earlier call do not
// carry over. The clash and small-result flags are left to the caller, which sets them by hand
// before CHANGETARG.
Aimed aim(int result_type, int result_shape, int target_type, int target_format, int target_shape)
{
    fresh_binding_state(result_type);
    make_array_temps();
    NodeShape[Naming.ExprNodes[0]] = result_shape;
    // Plus stands for an ordinary operation. The reshape test overwrites this code, because a
    // reshape has its own rule for keeping the target.
    Expr.Saved.ExprOpCodes = code(Prim::Plus);
    const int z = make_variable(target_type, target_format, target_shape);
    Naming.TARG = z;
    // Starting at -1 lets a test tell a recorded target from none: a kept reshape must still show
    // -1 after the call.
    ReplacedTARG = -1;
    return {z};
}

struct ClashRow {
    const char* name;
    int result_type;
    int target_type;
    // A function rather than a number, because the rows are set up before aim() starts each case
    // with fresh state. The shape has to be made after that.
    std::function<int()> target_shape;
    int temp;        // offset from FirstTempVar; -1: the target stays
    bool gets_shape; // the temporary takes the target's shape number
};

TEST(Changetarg, TypeClashGoesToTheTemporaryOfTheResultsType)
{
    // The offsets pair up by result type: 0 and 1 for characters, 2 and 3 for reals, 4 and 5 for
    // booleans. The even one serves a vector target, the odd one a target of higher or open rank,
    // so a boolean aimed at an integer matrix expects FirstTempVar + 5. One-element targets keep Z
    // whatever their rank, down to the 1 x 1 matrix.
    const std::vector<ClashRow> rows = {
        {"boolean vector into an integer vector", TypeBool, TypeInt, [] { return make_shape(1, 5); }, 4, false},
        {"boolean into an integer matrix", TypeBool, TypeInt, [] { return make_shape(2, 2, {3}); }, 5, true},
        {"real vector into an integer vector", TypeReal, TypeInt, [] { return make_shape(1, 5); }, 2, false},
        {"real into an integer matrix", TypeReal, TypeInt, [] { return make_shape(2, 2, {3}); }, 3, true},
        {"real into a rank-3 boolean array", TypeReal, TypeBool, [] { return make_shape(3, 2, {3, 4}); }, 3, true},
        {"character into a real vector", TypeChar, TypeReal, [] { return OpenVectorShape; }, 0, false},
        {"character into a real matrix", TypeChar, TypeReal, [] { return OpenMatrixShape; }, 1, true},
        {"boolean into a variable of open rank: the matrix temporary", TypeBool, TypeInt,
         [] { return GeneralShape; }, 5, true},
        {"boolean into an integer scalar: kept", TypeBool, TypeInt, [] { return ScalarShape; }, -1, false},
        {"boolean into a one-element integer vector: kept", TypeBool, TypeInt, [] { return OneElementShape; }, -1,
         false},
        {"real into a 1 x 1 integer matrix: kept", TypeReal, TypeInt, [] { return UnitMatrixShape; }, -1, false},
    };
    for (const ClashRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Z starts without a shape, since the row's shape can be made only once aim() has run; it
        // is filled in two lines further on.
        const Aimed a = aim(row.result_type, OpenVectorShape, row.target_type, StoreArrayDescriptor, NoShape);
        const int s = row.target_shape();
        VarShape[a.Z] = s;
        // Snapshot of the six temporaries' shapes just before the call, so that the loop at the
        // end can tell a changed shape from an untouched one.
        const std::vector<int> temp_shapes(VarShape.begin() + FirstTempVar, VarShape.begin() + FirstTempVar + 6);
        Expr.Saved.TargetTypeClash = 1;
        CHANGETARG(kav::Naming);
        // Z is recorded even in the rows where it stays the target; compare the kept reshapes,
        // which leave ReplacedTARG at -1.
        EXPECT_EQ(ReplacedTARG, a.Z);
        if (row.temp < 0) {
            EXPECT_EQ(Naming.TARG, a.Z);
            // Keeping Z withdraws the clash, so the flag drops to 0 and no later store from a
            // temporary is announced.
            EXPECT_EQ(Expr.Saved.TargetTypeClash, 0);
        } else {
            EXPECT_EQ(Naming.TARG, FirstTempVar + row.temp);
            EXPECT_EQ(Expr.Saved.TargetTypeClash, 1);  // the end of the operation stores it into Z
        }
        // All six are checked, not just the chosen one: at most one may change, and only for a
        // matrix temporary. With temp 5 and gets_shape set, k = 5 must hold s and k = 0 to 4 their
        // old shapes; with temp 4 all six stay as they were.
        for (int k = 0; k < 6; ++k) {
            const bool reshaped = row.gets_shape && k == row.temp;
            EXPECT_EQ(VarShape[FirstTempVar + k], reshaped ? s : temp_shapes[k]) << "temporary " << k;
        }
    }
}

// A one-element result aimed at a descriptor goes to a typed temporary
// of its type (v9 the first integer one, v10 the first real one).
TEST(Changetarg, SmallResultGoesToATypedTemporary)
{
    for (const auto& [type, temp] : {std::pair{TypeInt, 9}, std::pair{TypeReal, 10}}) {
        SCOPED_TRACE(type);
        // Result and target have the same type here, so the clash flag set below is artificial. If
        // it were looked at first, the result would land in an array temporary instead of v9 or
        // v10.
        const Aimed a = aim(type, ScalarShape, type, StoreVectorDescriptor, OpenVectorShape);
        Expr.Unsaved.SmallResultInDescriptor = 1;
        Expr.Saved.TargetTypeClash = 1;  // the small result decides
        CHANGETARG(kav::Naming);
        EXPECT_EQ(Naming.TARG, temp);
        EXPECT_EQ(ReplacedTARG, a.Z);
        // The in-use bits count from FirstScalarTempVar, not from v0, hence the subtraction before
        // indexing.
        EXPECT_TRUE(Temps.TempInUse[temp - FirstScalarTempVar]);
        EXPECT_EQ(VarShape[temp], ScalarShape);
        // The flag survives when the result is moved to a temporary, whereas a reshape that keeps
        // its target clears it.
        EXPECT_EQ(Expr.Unsaved.SmallResultInDescriptor, 1);
    }
}

TEST(Changetarg, SmallResultWithoutAFreeTemporaryGetsANewVariable)
{
    aim(TypeInt, OneElementShape, TypeInt, StoreVectorDescriptor, OpenVectorShape);
    // Marking every typed temporary as taken leaves none free for the integer result, which forces
    // the path that makes a new variable.
    for (int j = 0; j < ScalarTempCount; ++j)
        Temps.TempInUse.set(j);
    Expr.Unsaved.SmallResultInDescriptor = 1;
    // Read after aim() has made its variables, Z included, so that LSTVX + 1 is the number the
    // next new variable gets.
    const int next = LSTVX + 1;
    // Run through outcome_of because making the variable prints a notice, which is checked below,
    // and to show that running out of temporaries does not stop the generator.
    const CallOutcome got = outcome_of([] { CHANGETARG(kav::Naming); });
    EXPECT_FALSE(got.stopped) << got.output;
    EXPECT_EQ(Naming.TARG, next);
    EXPECT_NE(got.output.find("increase LSTVX: " + std::to_string(next)), std::string::npos) << got.output;
}

// Z<-2 2#B: a reshape of one boolean element, or of an operand that has
// no variable, keeps Z and clears both flags.
TEST(Changetarg, ReshapeKeepsItsTarget)
{
    struct Row {
        const char* name;
        // The initializers below fill this in the order type, rank, constant flag, number, element
        // count. {TypeBool, 0, 0, 30, 1} is thus a single boolean element held in variable 30, and
        // a number of -1 means there is no variable.
        OperandInfo right;
        bool kept;
    };
    // Two separate reasons keep Z: the operand is boolean with a count of 1, constant or not, or
    // its number is -1. The last two rows each break one half of the first reason, by type and by
    // count, while still having a variable.
    const std::vector<Row> rows = {
        {"one boolean element", {TypeBool, 0, 0, 30, 1}, true},
        {"one boolean constant", {TypeBool, 0, 1, 3, 1}, true},
        {"an operand without a variable", {TypeInt, 1, 0, -1, -1}, true},
        {"one integer element", {TypeInt, 0, 0, 30, 1}, false},
        {"a boolean vector", {TypeBool, 1, 0, 30, 4}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row runs twice, once with the small-result flag and once with the type clash,
        // because either flag alone would otherwise send the result to a temporary.
        for (const bool small : {true, false}) {
            const Aimed a = aim(TypeBool, small ? ScalarShape : make_shape(2, 2, {2}), TypeInt,
                                StoreArrayDescriptor, OpenMatrixShape);
            // Replaces the Plus that aim() stored, so this must come after the call to aim().
            Expr.Saved.ExprOpCodes = code(Prim::Reshape);
            Naming.RightOpInfo = row.right;
            Expr.Unsaved.SmallResultInDescriptor = small ? 1 : 0;
            Expr.Saved.TargetTypeClash = small ? 0 : 1;
            CHANGETARG(kav::Naming);
            // For a row that is not kept, the test asks only that the target changed; which
            // temporary was picked is covered by the tests above.
            EXPECT_EQ(Naming.TARG == a.Z, row.kept) << "small " << small;
            // A kept reshape leaves the -1 from aim(), so no replaced target is on record for it.
            EXPECT_EQ(ReplacedTARG, row.kept ? -1 : a.Z);
            if (row.kept) {
                EXPECT_EQ(Expr.Unsaved.SmallResultInDescriptor, 0);
                EXPECT_EQ(Expr.Saved.TargetTypeClash, 0);
            }
        }
    }
}

// ---- CKCOLLISION ----------------------------------------------------

// The copies asked for, side and variable; the recorder points the
// copied side's texts at a copy as the copy routine does.
std::vector<std::pair<int, int>> Copies;
// Side 0 is the right operand, any other value the left. A call for side 0 turns the right texts
// into "copy0" and "copy0[v1]" and leaves the left ones alone, so a left text reading "copy0" must
// have been set by CKCOLLISION itself.
void record_copy(int side, int var)
{
    Copies.emplace_back(side, var);
    const std::string array = "copy" + std::to_string(side);
    (side == 0 ? Naming.RightArrayText : Naming.LeftArrayText) = array;
    (side == 0 ? Naming.RightElemText : Naming.LeftElemText) = array + "[v1]";
}
struct RecordedCopies {
    // Redirects the copy hook to the recorder for as long as the object lives. Copies is shared,
    // so it is emptied here, and two of these objects should not be alive at once.
    RecordedCopies()
    {
        Copies.clear();
        OperandCopy = record_copy;
    }
    // Putting the real routine back in the destructor covers early exits from a test too; a later
    // test that expects emitted copy code depends on it.
    ~RecordedCopies() { OperandCopy = TEMPCOPY; }
};

// An operand: Z (the target), another variable, or a constant.
enum class Side { None, Z, Other, Constant };

struct CollisionRow {
    const char* name;
    int op;
    Side right;
    int right_rank;
    Side left;
    std::function<int()> count;  // the left constant (a take's count); -1 none
    int result_rank;
    // Expected values of RightIsTarget and LeftIsTarget. They can be 1 without any copy, as when a
    // vector is read in place.
    int right_is, left_is;
    std::vector<std::pair<int, int>> copies;  // side, then 1 for Z, 2 for the other variable
    // Set where both operands are Z and one copy serves both: the left side must then read the
    // right side's copy, because Z itself is about to be overwritten.
    bool left_reads_right_copy = false;
};

// Placeholder for rows whose left side is not a constant; the loop calls count() only for constant
// left sides, so this -1 is not used as a constant number.
int no_count() { return -1; }
std::function<int()> count_of(double value, int length = 1)
{
    // Captures by value because the closure outlives the parameters. The constant is made when the
    // loop calls it, after the state has been reset.
    return [=] { return make_number(value, TypeInt, length, length == 1 ? ScalarShape : make_shape(1, length)); };
}

TEST(Ckcollision, WhichOperandsAreCopied)
{
    const int rotate = code(Prim::Rotate), take = code(Prim::Take), index_of = code(Prim::IndexOf);
    const int cat = code(Prim::Catenate), cat_first = code(Prim::CatenateFirst);
    // A take reads Z in place only for a vector with a known, nonnegative constant count. For
    // catenation, what matters is whether old elements move: appending to a vector or along the
    // first axis leaves them at their row-order offsets, but growing a 2 x 2 matrix to 2 x 3 moves
    // the element at offset 2 to offset 3, so the left operand is copied.
    const std::vector<CollisionRow> rows = {
        {"Z<-1$Z: the right operand copied", rotate, Side::Z, 1, Side::Constant, count_of(1), 1, 1, 0, {{0, 1}}},
        {"Z<-$Z, monadic: the right operand copied", code(Prim::Reverse), Side::Z, 1, Side::None, no_count, 1, 1,
         0, {{0, 1}}},
        {"Z<-,Z: nothing copied, nor the left side looked at", code(Prim::Ravel), Side::Z, 2, Side::Z, no_count, 1,
         1, 0, {}},
        {"Z<-3^.Z of a vector: read in place", take, Side::Z, 1, Side::Constant, count_of(3), 1, 1, 0, {}},
        {"Z<-0^.Z: read in place", take, Side::Z, 1, Side::Constant, count_of(0), 1, 1, 0, {}},
        {"Z<--3^.Z: the fill comes first, copied", take, Side::Z, 1, Side::Constant, count_of(-3), 1, 1, 0,
         {{0, 1}}},
        {"take by a count not known: copied", take, Side::Z, 1, Side::Constant, [] { return OpenScalarConst; }, 1,
         1, 0, {{0, 1}}},
        {"take by a count whose second value is negative: copied", take, Side::Z, 1, Side::Constant,
         [] {
             // Builds the two-element count 2 -1: make_number gives the first value, and put_reals
             // stores the rest, with its result kept in ConstStep. It shows that a nonnegative
             // first value is not enough to read in place.
             const int c = make_number(2, TypeInt, 2, make_shape(1, 2));
             ConstStep[c] = put_reals({-1});
             return c;
         },
         1, 1, 0, {{0, 1}}},
        {"take by a variable count: copied", take, Side::Z, 1, Side::Other, no_count, 1, 1, 0, {{0, 1}}},
        {"take of a matrix: copied", take, Side::Z, 2, Side::Constant,
         [] {
             // The count 2 1 has no negative value, so the copy expected in this row comes from
             // the rank of the operand, not from the sign of the count.
             const int c = make_number(2, TypeInt, 2, make_shape(1, 2));
             ConstStep[c] = put_reals({1});
             return c;
         },
         2, 1, 0, {{0, 1}}},
        {"Z<-Z^.Z: one copy, which the left side reads", take, Side::Z, 1, Side::Z, no_count, 1, 1, 1, {{0, 1}},
         true},
        {"Z<-V!Z: the right operand read in place", index_of, Side::Z, 1, Side::Other, no_count, 1, 1, 0, {}},
        {"Z<-Z!V: the left operand copied", index_of, Side::Other, 1, Side::Z, no_count, 1, 0, 1, {{1, 1}}},
        {"Z<-Z!Z: the left operand copied, the right read in place", index_of, Side::Z, 1, Side::Z, no_count, 1, 1,
         1, {{1, 1}}},
        {"Z<-Z,B into a vector: read in place", cat, Side::Other, 1, Side::Z, no_count, 1, 0, 1, {}},
        {"Z<-Z,3 into a vector: read in place", cat, Side::Constant, 0, Side::Z, no_count, 1, 0, 1, {}},
        {"Z<-Z,.B: read in place", cat_first, Side::Other, 2, Side::Z, no_count, 2, 0, 1, {}},
        {"Z<-Z,B into a matrix: the left operand copied", cat, Side::Other, 2, Side::Z, no_count, 2, 0, 1, {{1, 1}}},
        {"Z<-Z+Z: one copy, which the left side reads", code(Prim::Plus), Side::Z, 1, Side::Z, no_count, 1, 1, 1,
         {{0, 1}}, true},
        {"Z<-Z,Z into a matrix: one copy", cat, Side::Z, 2, Side::Z, no_count, 2, 1, 1, {{0, 1}}, true},
        {"Z<-A+B: nothing", code(Prim::Plus), Side::Other, 1, Side::Other, no_count, 1, 0, 0, {}},
    };
    for (const CollisionRow& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_binding_state();
        // Made anew for each row, so the list of copies starts empty every time.
        RecordedCopies recorded;
        Expr.Saved.ExprOpCodes = row.op;
        NodeShape[Naming.ExprNodes[0]] = row.result_rank == 1 ? OpenVectorShape : OpenMatrixShape;
        const int z = descriptor(TypeInt, row.result_rank == 1 ? OpenVectorShape : OpenMatrixShape);
        const int other = descriptor(TypeInt, OpenVectorShape);
        Naming.TARG = z;
        // Turns a row's symbolic side into a variable number, which is known only after the
        // variables above are made. Constants and absent sides give -1.
        auto variable = [&](Side s) { return s == Side::Z ? z : s == Side::Other ? other : -1; };
        if (row.right == Side::Constant)
            set_right(make_number(3, TypeInt), -1, TypeInt);
        else
            set_right(-1, variable(row.right), TypeInt);
        // The rank is set by hand because the variable's own shape does not supply it: the other
        // variable is a vector even in rows that need a matrix operand.
        Naming.RightOpInfo.Rank = row.right_rank;
        // The value 1 is how these tests present an operation without a left operand.
        Expr.Unsaved.KeepTemps = row.left == Side::None ? 1 : 0;
        if (row.left == Side::Constant)
            set_left(row.count(), -1, TypeInt);
        else if (row.left != Side::None)
            set_left(-1, variable(row.left), TypeInt);
        Naming.RightArrayText = "right";
        Naming.RightElemText = "right[v1]";
        Naming.LeftArrayText = "left";
        Naming.LeftElemText = "left[v1]";
        Expr.Saved.RightIsTarget = Expr.Saved.LeftIsTarget = 1;  // left from an earlier operation

        const CallOutcome got = outcome_of([] { CKCOLLISION(); });
        EXPECT_FALSE(got.stopped) << got.output;
        EXPECT_TRUE(got.lines.empty());
        // Both flags were preset to 1, so an expected 0 proves that the call resets them. In the
        // Z<-,Z row the left side does name Z, yet its flag must end at 0.
        EXPECT_EQ(Expr.Saved.RightIsTarget, row.right_is);
        EXPECT_EQ(Expr.Saved.LeftIsTarget, row.left_is);
        std::vector<std::pair<int, int>> want;
        for (const auto& [side, which] : row.copies)
            want.emplace_back(side, which == 1 ? z : other);
        EXPECT_EQ(Copies, want);
        if (row.left_reads_right_copy) {
            EXPECT_EQ(Naming.LeftElemText, "copy0[v1]");
            EXPECT_EQ(Naming.LeftArrayText, "copy0");
        }
    }
}

// A constant operand is never the target, whatever variable number is
// left in its field; a monadic operation has no left side.
TEST(Ckcollision, ConstantsAndMonadicLeftSidesAreNeverTheTarget)
{
    for (const bool monadic : {false, true}) {
        SCOPED_TRACE(monadic);
        fresh_binding_state();
        RecordedCopies recorded;
        Expr.Saved.ExprOpCodes = code(Prim::Rotate);
        const int z = descriptor(TypeInt, OpenMatrixShape);
        Naming.TARG = z;
        set_right(make_number(3, TypeInt), -1, TypeInt);
        // Planted after set_right, so that the helper cannot overwrite the leftover number. The
        // constant given to set_right has to win over it.
        Expr.Saved.RightOpVar = z;
        Expr.Unsaved.KeepTemps = monadic ? 1 : 0;
        set_left(monadic ? -1 : make_number(1, TypeInt), -1, TypeInt);
        Expr.Saved.LeftOpVar = z;
        CKCOLLISION();
        EXPECT_EQ(Expr.Saved.RightIsTarget, 0);
        EXPECT_EQ(Expr.Saved.LeftIsTarget, 0);
        EXPECT_TRUE(Copies.empty());
    }
}

// With the copy routine itself: a collision emits the copy, no collision
// emits nothing.
TEST(Ckcollision, CopyRoutineIsCalledOnlyOnACollision)
{
    // No recorder is installed here, so the hook still leads to TEMPCOPY and a copy shows up as
    // emitted lines.
    fresh_binding_state();
    Expr.Saved.ExprOpCodes = code(Prim::Rotate);
    const int z = descriptor(TypeInt, OpenVectorShape);
    Naming.TARG = z;
    set_right(-1, z, TypeInt);
    Expr.Unsaved.KeepTemps = 0;
    set_left(make_number(1, TypeInt), -1, TypeInt);
    CallOutcome got = outcome_of([] { CKCOLLISION(); });
    EXPECT_FALSE(got.stopped) << got.output;
    EXPECT_TRUE(copies_operand(got.lines));

    fresh_binding_state();
    // Ravel needs no copy even though its operand is the target, so the output must be empty
    // although Z is named on the right.
    Expr.Saved.ExprOpCodes = code(Prim::Ravel);
    Naming.TARG = z;
    set_right(-1, z, TypeInt);
    got = outcome_of([] { CKCOLLISION(); });
    EXPECT_FALSE(got.stopped) << got.output;
    EXPECT_TRUE(got.lines.empty());
}

// ---- a scalar result apart from its operand ---------------------------

struct ApartRow {
    const char* name;
    int target_format;
    // None and Constant sides still get Z's number in their variable field, which makes them the
    // stale cases.
    Side left, right;
    bool apart;
};

// A C scalar target that is an operand gets a temporary of the result's
// type; a constant or monadic side naming Z in a stale field, an operand
// that is not Z and an array target (CKCOLLISION's case) do not.
TEST(ScalarApart, WhichScalarTargetsTheResultIsBuiltApartFrom)
{
    const std::vector<ApartRow> rows = {
        {"Z<-Z?V", StoreScalar, Side::Z, Side::Other, true},
        {"Z<-V>.Z", StoreScalar, Side::Other, Side::Z, true},
        {"Z<-Z>.Z", StoreScalar, Side::Z, Side::Z, true},
        {"Z<-A?B", StoreScalar, Side::Other, Side::Other, false},
        {"Z<-3?B, Z left in the constant's variable field", StoreScalar, Side::Constant, Side::Other, false},
        {"Z<-f B, Z left in the monadic left field", StoreScalar, Side::None, Side::Other, false},
        {"Z<-Z?V into a fixed-size array", StoreFixedArray, Side::Z, Side::Other, false},
    };
    for (const ApartRow& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_binding_state(TypeBool);
        // Format and shape have to agree: a scalar target gets the scalar shape, the fixed-size
        // array a vector shape made for it.
        const int z = make_variable(TypeInt, row.target_format, row.target_format == StoreScalar ? ScalarShape
                                                                                               : make_shape(1, 5));
        const int other = make_variable(TypeInt, StoreScalar, ScalarShape);
        // Unlike the lookup in the collision test, this gives Z for None and Constant instead of
        // -1, so those sides carry a leftover number that must be ignored.
        auto variable = [&](Side s) { return s == Side::Other ? other : z; };
        set_right(-1, variable(row.right), TypeInt);
        Expr.Unsaved.KeepTemps = row.left == Side::None ? 1 : 0;
        set_left(row.left == Side::Constant ? make_number(3, TypeInt) : -1, variable(row.left), TypeInt);
        Naming.TARG = z;

        // The returned pair links the two halves: this call redirects Naming.TARG to the
        // temporary, and store_apart_result later needs the original target to copy back. When
        // nothing is redirected, target is still Z and temp is -1.
        const ScalarApart a = apart_from_scalar_operand(Naming);
        EXPECT_EQ(a.target, z);
        if (!row.apart) {
            EXPECT_EQ(a.temp, -1);
            EXPECT_EQ(Naming.TARG, z);
            continue;
        }
        // A fatal check, because the lines below use a.temp as an index and -1 would read outside
        // the tables.
        ASSERT_GE(a.temp, FirstScalarTempVar);
        EXPECT_NE(a.temp, z);
        EXPECT_EQ(Naming.TARG, a.temp);
        EXPECT_EQ(VSTOFMT[a.temp], StoreScalar);
        EXPECT_NE(VarType[a.temp], TypeReal);  // the boolean result's own type, or integers for it

        // The store half emits one C assignment and points Naming.TARG back at Z. With Z as v30
        // and temporary v8 the line would be "  v30 = v8;".
        const CallOutcome got = outcome_of([&] { store_apart_result(Naming, a); });
        EXPECT_FALSE(got.stopped) << got.output;
        ASSERT_EQ(got.lines.size(), 1u);
        EXPECT_EQ(got.lines[0], "  v" + std::to_string(z) + " = v" + std::to_string(a.temp) + ";");
        EXPECT_EQ(Naming.TARG, z);
    }
}

// ---- CHECKLOP -------------------------------------------------------

struct StoreCall {
    std::vector<int> targets;
    std::vector<double> ref;
    // Lets EXPECT_EQ compare whole lists of calls, so a wrong target, a wrong source or an extra
    // call each fail the test.
    bool operator==(const StoreCall&) const = default;
};
std::vector<StoreCall> Stores;
// Notes the call and generates nothing, so the test sees what CHECKLOP asks for apart from the
// code a real store would emit.
void record_store(NamingState&, const std::vector<int>& targets, const std::vector<double>& ref) { Stores.push_back({targets, ref}); }
struct RecordedStores {
    RecordedStores()
    {
        Stores.clear();
        ListStore = record_store;
    }
    // Restores the real store routine, for the same reason as with the copy recorder above.
    ~RecordedStores() { ListStore = GENSTORE; }
};

struct LeftRow {
    const char* name;
    int type;
    int rank;
    int count;
    bool constant;
    int temp;  // offset from FirstTempVar; -1 left as it is
};

TEST(Checklop, LeftOperandOfARotateMadeInteger)
{
    // The integer copy goes to offset 0 for a vector and offset 1 for any higher rank, whatever
    // the source type. An open length, given as -1, is still converted; a count of 1 is left
    // alone, even for a one-element real vector.
    const std::vector<LeftRow> rows = {
        {"boolean vector B", TypeBool, 1, 4, false, 0},
        {"boolean vector of open length", TypeBool, 1, -1, false, 0},
        {"boolean matrix", TypeBool, 2, 6, false, 1},
        {"boolean rank-3 array", TypeBool, 3, 24, false, 1},
        {"boolean constant vector", TypeBool, 1, 3, true, 0},
        {"real vector", TypeReal, 1, 4, false, 0},
        {"integer vector: unchanged", TypeInt, 1, 4, false, -1},
        {"integer matrix: unchanged", TypeInt, 2, 6, false, -1},
        {"single boolean element: unchanged", TypeBool, 0, 1, false, -1},
        {"one-element real vector: unchanged", TypeReal, 1, 1, true, -1},
    };
    for (const LeftRow& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_binding_state();
        make_array_temps();
        RecordedStores recorded;
        const int number = row.constant ? make_number(1, row.type, row.count) : descriptor(row.type, OpenVectorShape);
        // The reference is a triple of constant number, variable number and type, with -1 in
        // whichever of the first two does not apply. Variable 30 of booleans would read -1, 30,
        // TypeBool.
        const std::array<int, 3> ref = row.constant ? std::array{number, -1, row.type} : std::array{-1, number, row.type};
        Expr.Saved.LeftOpRef = ref;
        Naming.LeftOpInfo = {row.type, row.rank, row.constant ? 1 : 0, number, row.count};
        CHECKLOP(kav::Naming);
        if (row.temp < 0) {
            EXPECT_TRUE(Stores.empty());
            EXPECT_EQ(Expr.Saved.LeftOpRef, ref);
            EXPECT_EQ(Naming.LeftOpInfo.Number, number);
            continue;
        }
        const int t = FirstTempVar + row.temp;
        // Exactly one store is expected, and its source is the triple as it stood before the call;
        // CHECKLOP must pass it on before replacing it with the temporary.
        EXPECT_EQ(Stores, (std::vector<StoreCall>{{{t}, {double(ref[0]), double(ref[1]), double(ref[2])}}}));
        EXPECT_EQ(Expr.Saved.LeftOpRef, (std::array{-1, t, int(TypeInt)}));
        const OperandInfo& now = Naming.LeftOpInfo;
        EXPECT_EQ(now.Type, TypeInt);
        EXPECT_EQ(now.Rank, row.rank);
        // A constant left operand turns into a variable as well, since the rotate now reads the
        // temporary.
        EXPECT_EQ(now.IsConstant, 0);
        EXPECT_EQ(now.Number, t);
        // The count is carried over unchanged, so an operand of open length still shows -1
        // afterwards.
        EXPECT_EQ(now.Count, row.count);
    }
}

}  // namespace
