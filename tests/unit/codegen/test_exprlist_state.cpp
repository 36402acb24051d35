// The small routines of the expression-list state: partial saves, the
// scratch-buffer state across lists, the release of temporaries, operand
// types, the index parts, and the save around a nested list.
#include <gtest/gtest.h>

#include "codegen/exprwalk.h"
#include "codegen/temps.h"
#include "exprlist_fixture.h"
#include "segment_fixture.h"

namespace {

using namespace kav;
using namespace kavtest;

// The initialisers fill Type, Rank, IsConstant, Number and Count in that order: an integer scalar
// of one element. The third field decides whether Number is a variable or a constant row, so
// variable_info(9) and constant_info(9) differ in that flag alone.
OperandInfo variable_info(int v) { return {TypeInt, 0, 0, v, 1}; }
OperandInfo constant_info(int c) { return {TypeInt, 0, 1, c, 1}; }

// Collects the variable numbers in ascending order, so an expected list has to be written in that
// order too: {9, 12}, not {12, 9}.
std::vector<int> temps_in_use()
{
    std::vector<int> out;
    for (int j = 0; j < ScalarTempCount; ++j)
        if (Temps.TempInUse[j])
            out.push_back(FirstScalarTempVar + j);
    return out;
}

// Every case starts with v9 and v12 both in use and both holding a shape, and then checks which of
// them PURGE leaves that way.
TEST(ExprState, PurgeReleasesTheOperandsTemporaries)
{
    const struct {
        const char* what;
        // With 1 a temporary named by the left operand survives the purge; one named by the right
        // operand is released with either value.
        int keep;
        OperandInfo left, right;
        // "Left" here means still in use after the purge, not the left operand. The constants case
        // names rows 9 and 12 or other variables on purpose: a number equal to a temporary's must
        // not release it when it is no variable's.
        std::vector<int> left_in_use;
    } cases[] = {
        {"monadic -X, X in v9", 1, OperandInfo{}, variable_info(9), {12}},
        {"dyadic A+B, A in v9, B in v12", 0, variable_info(9), variable_info(12), {}},
        {"KeepTemps 1 keeps the left one", 1, variable_info(9), variable_info(12), {9}},
        {"constants, program variables, buffers", 0, constant_info(9), variable_info(18), {9, 12}},
        {"a scratch buffer", 0, variable_info(5), constant_info(12), {9, 12}},
    };
    for (const auto& c : cases) {
        fresh_codegen_tables();
        // The tables are indexed from the first scalar temporary, so a variable number has
        // FirstScalarTempVar taken off before it is used.
        Temps.TempInUse.set(9 - FirstScalarTempVar);
        Temps.TempInUse.set(12 - FirstScalarTempVar);
        Temps.TempHoldsShape[9 - FirstScalarTempVar] = 1;
        Temps.TempHoldsShape[12 - FirstScalarTempVar] = 1;
        Expr.Unsaved.KeepTemps = c.keep;
        Naming.LeftOpInfo = c.left;
        Naming.RightOpInfo = c.right;
        PURGE();
        EXPECT_EQ(temps_in_use(), c.left_in_use) << c.what;
        // The shape mark has to go together with the in-use mark: a released temporary reads 0
        // here and a kept one still 1.
        for (int v : {9, 12})
            EXPECT_EQ(Temps.TempHoldsShape[v - FirstScalarTempVar], contains(c.left_in_use, v) ? 1 : 0) << c.what;
    }
}

// Each save is its caller's: a nested save and restore in between leaves
// the outer one intact, and a save may be restored twice.
TEST(ExprState, StoretmpSavesNest)
{
    fresh_codegen_tables();
    // Stamps the fields with k, so a later check tells which call a value came from. The operand
    // infos carry 20 + k: Number 21 means set(1), 22 means set(2).
    auto set = [](int k) {
        Naming.RightOpInfo = Naming.LeftOpInfo = Naming.ThirdOpInfo = variable_info(20 + k);
        Expr.Saved.LeftOpVar = Expr.Saved.LeftOpConst = Expr.Saved.RightOpVar = Expr.Saved.RightOpConst = k;
        Naming.TARG = Naming.LeftOpTypes = Naming.RightOpTypes = k;
        Expr.Saved.ThirdOpConst = k;
        Expr.Saved.ThirdOpVar = k;
        Expr.Saved.IndexPart2 = {double(k)};
        Expr.Saved.IndexPart1 = {double(k)};
        Naming.ExprNodes = Naming.ExprLeftNodes = {k};
    };
    set(1);
    const storetmp outer(storetmp::SearchFields);
    set(2);
    {
        const storetmp inner(storetmp::SearchFields);
        set(3);
        // The inner save was taken after set(2), so it brings back 2 and not the outer save's 1.
        inner.restore();
        EXPECT_EQ(Expr.Saved.LeftOpVar, 2);
    }
    set(4);
    outer.restore();
    EXPECT_EQ(Naming.RightOpInfo.Number, 21);
    EXPECT_EQ(Naming.LeftOpInfo.Number, 21);
    EXPECT_EQ(Naming.ThirdOpInfo.Number, 21);
    EXPECT_EQ((std::vector<int>{Expr.Saved.LeftOpVar, Expr.Saved.LeftOpConst, Expr.Saved.RightOpVar,
                                Expr.Saved.RightOpConst, Naming.LeftOpTypes, Naming.RightOpTypes}),
              std::vector<int>(6, 1));
    EXPECT_EQ(Expr.Saved.ThirdOpConst, 1);
    EXPECT_EQ(Expr.Saved.IndexPart2, std::vector<double>{1});
    EXPECT_EQ(Naming.ExprNodes, std::vector<int>{1});
    EXPECT_EQ(Naming.ExprLeftNodes, std::vector<int>{1});
    // Not among the fields: TARG, ThirdOpVar, IndexPart1.
    EXPECT_EQ(Naming.TARG, 4);
    EXPECT_EQ(Expr.Saved.ThirdOpVar, 4);
    EXPECT_EQ(Expr.Saved.IndexPart1, std::vector<double>{4});
    set(5);
    // The first restore did not use the save up: after set(5) it still brings back the 1 it was
    // taken with.
    outer.restore();
    EXPECT_EQ(Expr.Saved.RightOpConst, 1);

    set(1);
    // Two partial saves are taken of the same state. Restoring the first returns the left operand
    // and TARG to set(1) and leaves the right operand at set(2), hence 22; the second then returns
    // the right operand's info.
    const storetmp index_target(storetmp::IndexTarget);
    const storetmp right_info(storetmp::RightInfo);
    set(2);
    index_target.restore();
    EXPECT_EQ(Naming.LeftOpInfo.Number, 21);
    EXPECT_EQ(Expr.Saved.LeftOpVar, 1);
    EXPECT_EQ(Naming.TARG, 1);
    EXPECT_EQ(Naming.RightOpInfo.Number, 22);
    EXPECT_EQ(Expr.Saved.RightOpVar, 2);
    right_info.restore();
    EXPECT_EQ(Naming.RightOpInfo.Number, 21);
    EXPECT_EQ(Naming.LeftOpInfo.Number, 21);
    EXPECT_EQ(Naming.TARG, 1);
}

TEST(ExprState, TheBufferStateTravelsWithAValue)
{
    fresh_codegen_tables();
    // These four arrays have one entry per element type, and the scratch buffers v4 to v7 follow
    // the same order: boolean, integer, real, character.
    Naming.REGRNK = {-1, 1, 2, -1};
    Naming.BufferLen = {-1, 5, 12, -1};
    Expr.Saved.BufferFirstLength = {-1, 5, 3, -1};
    Expr.Saved.BufferMoreLengths = {-1, -1, 7, -1};
    using Four = std::array<double, 4>;
    // The answer lists the entry's REGRNK, BufferLen, BufferFirstLength and BufferMoreLengths.
    EXPECT_EQ(ADDBVL({-1, 6, TypeReal}), (Four{2, 12, 3, 7}));  // v6 holds reals: entry 2
    EXPECT_EQ(ADDBVL({-1, 5, TypeInt}), (Four{1, 5, 5, -1}));
    EXPECT_EQ(ADDBVL({3, -1, TypeInt}), (Four{-1, -1, -1, -1}));
    // A constant number in the first place wins: v6 has a described buffer, yet the answer is four
    // times -1. A variable that is no buffer, such as v20 below, gets the same.
    EXPECT_EQ(ADDBVL({3, 6, TypeReal}), (Four{-1, -1, -1, -1}));
    EXPECT_EQ(ADDBVL({-1, 20, TypeReal}), (Four{-1, -1, -1, -1}));

    // The reverse of ADDBVL: the first three values name the operand and the last four go into its
    // type's entry. Entry 2 must stay as it was.
    QRESTOREBV({-1, 7, TypeChar, 1, 4, 4, -1});
    EXPECT_EQ(ADDBVL({-1, 7, TypeChar}), (Four{1, 4, 4, -1}));
    EXPECT_EQ(ADDBVL({-1, 6, TypeReal}), (Four{2, 12, 3, 7}));
    // None of these names a scratch buffer: the first is a constant despite its v4, v8 comes just
    // after the last buffer, and v20 is an ordinary variable. Their type is boolean, so a wrongly
    // accepted record would put its 9s into entry 0.
    for (const std::vector<double>& d : {std::vector<double>{2, 4, TypeBool, 9, 9, 9, 9},
                                         std::vector<double>{-1, 8, TypeBool, 9, 9, 9, 9},
                                         std::vector<double>{-1, 20, TypeBool, 9, 9, 9, 9}}) {
        QRESTOREBV(d);
        EXPECT_EQ(ADDBVL({-1, 4, TypeBool}), (Four{-1, -1, -1, -1}));
    }
}

TEST(ExprState, QidtTypesOperands)
{
    fresh_codegen_tables();
    variables_up_to(20);
    VarType[19] = TypeReal;
    VarType[20] = TypeChar;
    EXPECT_EQ(QIDT({-1}, {20}), std::vector<int>{TypeChar});
    EXPECT_EQ(QIDT({-1, -1}, {19, 20}), (std::vector<int>{TypeReal, TypeChar}));
    EXPECT_EQ(QIDT({3}, {20}), std::vector<int>{ConstType[3]});
    // Variable 20 is of character type, so boolean and real can only come from the constant rows 0
    // and 16.
    EXPECT_EQ(QIDT({0, 16}, {20, 20}), (std::vector<int>{TypeBool, TypeReal}));
}

// A list that computes a ';' list packs its parts; the caller unpacks
// them.
TEST(ExprState, IndexPartsArePackedAndUnpacked)
{
    fresh_codegen_tables();
    Segment.PackedIndexList = {0};
    // Both parts start non-empty, so the checks show that unpacking {0} clears them.
    Expr.Saved.IndexPart1 = Expr.Saved.IndexPart2 = {1};
    UNPACKIDX();
    EXPECT_TRUE(Expr.Saved.IndexPart1.empty());
    EXPECT_TRUE(Expr.Saved.IndexPart2.empty());

    const int leaf = make_var_node(-1, 0);
    ListWalk w(leaf, leaf);
    Expr.Saved.IndexPart1 = {20, 21, -1};
    Expr.Saved.IndexPart2 = {-1, -1, 5};
    // With {0} on the stack the step leaves the packed list alone, although both parts are filled;
    // with {1, 0} it packs them.
    IndexListStack = {0};
    w.run(WalkStep::ListBuilt);
    EXPECT_EQ(Segment.PackedIndexList, std::vector<int>{0});
    IndexListStack = {1, 0};
    w.run(WalkStep::ListBuilt);
    // The leading 3 is the length of IndexPart2, whose values come next; the rest is IndexPart1.
    // Unpacking needs that count to find the border between the two.
    EXPECT_EQ(Segment.PackedIndexList, (std::vector<int>{3, -1, -1, 5, 20, 21, -1}));
    // Emptied first, so that the values checked below must come from the packed list.
    Expr.Saved.IndexPart1.clear();
    Expr.Saved.IndexPart2.clear();
    UNPACKIDX();
    EXPECT_EQ(Expr.Saved.IndexPart2, (std::vector<double>{-1, -1, 5}));
    EXPECT_EQ(Expr.Saved.IndexPart1, (std::vector<double>{20, 21, -1}));
    IndexListStack.clear();
}

// Around a nested list the caller keeps its saved fields; the unsaved
// ones hold what the nested list left.
TEST(ExprState, ANestedListKeepsTheCallersSavedFields)
{
    fresh_codegen_tables();
    variables_up_to(20);
    const int leaf = make_var_node(20, 0);
    Naming.ExprNodes = {7};
    Naming.TARG = 30;
    Naming.REGRNK = {1, 1, 1, 1};
    Expr.Saved.RightOpConst = 4;
    Expr.Saved.PendingRightText = "v1";
    Expr.Saved.ListResult = {4, -1, 1, -1, -1, -1, -1};
    // Set to 0 because a list sets both to 1 on entry: the 1s at the end show that the save does
    // not cover them.
    Expr.Unsaved.KeepTemps = 0;
    Expr.Unsaved.TargetKept = 0;
    std::vector<double> nested;
    {
        // Restores when it goes out of scope, so TARG is the nested list's 0 inside the braces and
        // the caller's 30 after them.
        const ListActivationSave keep;
        nested = TREELIST({leaf}, {leaf});
        EXPECT_EQ(Naming.TARG, 0);
    }
    EXPECT_EQ(nested, (std::vector<double>{-1, 20, -1, -1, -1, -1, -1}));
    EXPECT_EQ(Naming.ExprNodes, std::vector<int>{7});
    EXPECT_EQ(Naming.TARG, 30);
    EXPECT_EQ(Naming.REGRNK, (std::array<double, 4>{1, 1, 1, 1}));
    EXPECT_EQ(Expr.Saved.RightOpConst, 4);
    EXPECT_EQ(Expr.Saved.PendingRightText, "v1");
    EXPECT_EQ(Expr.Saved.ListResult, (std::vector<double>{4, -1, 1, -1, -1, -1, -1}));
    EXPECT_EQ(Expr.Unsaved.KeepTemps, 1);
    EXPECT_EQ(Expr.Unsaved.TargetKept, 1);
}

// A walk that a nested list interrupts works on the caller's record
// again afterwards: its next step stores the value the caller described
// into the caller's target, not what the nested list left there.
TEST(ExprState, AWalkResumesOnTheCallersRecordAfterANestedList)
{
    fresh_codegen_tables();
    variables_up_to(20);
    const RecordedWalk recorded;
    const int leaf = make_var_node(20, 0);
    ListWalk outer(leaf, leaf);
    // Set after the constructor, which writes entry values into the shared state.
    Naming.TARG = 19;
    Expr.Saved.RightOpRef = {4, -1, TypeInt};
    {
        const ListActivationSave keep;
        ListWalk nested(leaf, leaf);
        EXPECT_EQ(nested.run(), (std::vector<double>{-1, 20, -1, -1, -1, -1, -1}));
        EXPECT_EQ(Naming.TARG, 0);
    }
    outer.run(WalkStep::StoreRightOpRef);
    EXPECT_EQ(HandedValues, (Refs{{19, {4, -1, TypeInt}}}));
}

// The entry values that differ from a plain zero or -1.
TEST(ExprState, EntryValues)
{
    fresh_codegen_tables();
    const int leaf = make_var_node(-1, 0);
    // Both fields are given other values first, so the checks see what the constructor wrote; the
    // walk is never run.
    Expr.Saved.PendingLeftText.clear();
    Expr.Unsaved.KeepTemps = 0;
    ListWalk w(leaf, leaf);
    EXPECT_EQ(Expr.Saved.PendingRightText, "  ");
    EXPECT_EQ(Expr.Saved.PendingLeftText, "  ");
    EXPECT_EQ(Expr.Saved.FirstOpPending, 1);
    EXPECT_EQ(Expr.Unsaved.KeepTemps, 1);
    EXPECT_EQ(Expr.Unsaved.TargetKept, 1);
    EXPECT_EQ(w.ParentStoreNeeded, 1);
    EXPECT_EQ(Naming.REGRNK, (std::array<double, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(Expr.Saved.ListResult, std::vector<double>(7, -1));
}

}  // namespace
