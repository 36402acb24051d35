// A sibling call's operands lent to the shared state: lend_operands makes
// the naming state and the expression-list record say what the callee's
// request says, and put_back returns every field it changed.
#include <gtest/gtest.h>

#include "codegen/exprstate.h"
#include "codegen/generators.h"
#include "codegen/naming.h"

namespace {

using kav::Expr;
using kav::GenRequest;
using kav::Naming;
using kav::OperandInfo;

class LentOperandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Naming = kav::NamingState{};
        Expr = kav::ExprListState{};
    }
    void TearDown() override
    {
        Naming = kav::NamingState{};
        Expr = kav::ExprListState{};
    }
};

// Every field the lending touches, as one comparable row.
struct Shared {
    int TARG, TargetTypes, LeftOpTypes, RightOpTypes;
    int LeftType, LeftRank, LeftConstant, LeftNumber, LeftCount;
    int RightType, RightRank, RightConstant, RightNumber, RightCount;
    int LeftOpConst, LeftOpVar, RightOpConst, RightOpVar;
    int LeftRef0, LeftRef1, LeftRef2;
    double RightRef0, RightRef1, RightRef2;
    bool operator==(const Shared&) const = default;
};

Shared shared()
{
    const kav::ExprListSaved& e = Expr.Saved;
    const OperandInfo& L = Naming.LeftOpInfo;
    const OperandInfo& R = Naming.RightOpInfo;
    return {Naming.TARG,  Naming.TargetTypes, Naming.LeftOpTypes, Naming.RightOpTypes, L.Type,
            L.Rank,       L.IsConstant,       L.Number,           L.Count,             R.Type,
            R.Rank,       R.IsConstant,       R.Number,           R.Count,             e.LeftOpConst,
            e.LeftOpVar,  e.RightOpConst,     e.RightOpVar,       e.LeftOpRef[0],      e.LeftOpRef[1],
            e.LeftOpRef[2], e.RightOpRef.ConstNumber, e.RightOpRef.VarNumber, e.RightOpRef.ElemType};
}

// The dispatch's state for L op R: L the constant row 12 (integer
// vector), R variable 40 (real matrix), the target variable 41.
void dyadic_in_hand()
{
    kav::ExprListSaved& e = Expr.Saved;
    Naming.TARG = 41;
    Naming.TargetTypes = 2;
    Naming.LeftOpTypes = 1;
    Naming.RightOpTypes = 2;
    Naming.LeftOpInfo = {1, 1, 1, 12, 5};
    Naming.RightOpInfo = {2, 2, 0, 40, 6};
    e.LeftOpConst = 12;
    e.LeftOpVar = -1;
    e.LeftOpRef = {12, -1, 1};
    e.RightOpConst = -1;
    e.RightOpVar = 40;
    e.RightOpRef = {-1, 40, 2};
}

TEST_F(LentOperandsTest, TheSharedStateSaysWhatTheRequestSaysUntilPutBack)
{
    dyadic_in_hand();
    const Shared before = shared();
    // The operands exchanged, the right one then replaced by a boolean
    // temporary 9, into the typed temporary 8.
    GenRequest callee = kav::request_in_hand(Naming).swapped().into(8);
    callee.RightOpRef = {-1, 9, 0};
    callee.RightOpInfo = {0, 2, 0, 9, 6};

    const kav::LentOperands kept = kav::lend_operands(callee, Naming);
    const Shared lent = shared();
    const Shared expected{8,  before.TargetTypes, 2,  0,  2,  2, 0, 40, 6, 0, 2, 0, 9, 6,
                          -1, 40,                 -1, 9,  -1, 40, 2, -1, 9, 0};
    EXPECT_EQ(lent, expected);

    // The callee's TRANSFAD sets the target's type; the put_back
    // returns it with the rest.
    Naming.TargetTypes = 0;
    kept.put_back(Naming);
    EXPECT_EQ(shared(), before);
}

TEST_F(LentOperandsTest, TheRequestInHandLentChangesNothing)
{
    dyadic_in_hand();
    const Shared before = shared();
    kav::lend_operands(kav::request_in_hand(Naming), Naming);
    EXPECT_EQ(shared(), before);
}

}  // namespace
