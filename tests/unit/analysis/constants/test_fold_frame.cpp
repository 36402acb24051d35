// The frame of the evaluator: the operand fetch, the result stores with
// their predefined rows and typing, TYPECVCK, the dispatch's stops, the
// array evaluator's entry and the length error stop.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "analysis/constants/fold_context.h"
#include "base/activation.h"
#include "fold_fixture.h"
#include "tables/static_tables.h"

using namespace kav;
using namespace kavtest;

namespace {

// ---- the operand fetch ------------------------------------------------------

struct FetchCase {
    const char* name;
    MakeOperand make;
    bool fetched;
    int rank = 0;
    int count = 0;
    std::vector<double> values = {};
    std::string chars = {};
    std::vector<int> shape = {};
};

const FetchCase FetchCases[] = {
    {"progression_expanded", P(3, 2, 5), true, 1, 5, {3, 5, 7, 9, 11}, "", {5}},
    {"list_from_the_tail", NV({4, 8, 15}), true, 1, 3, {4, 8, 15}, "", {3}},
    {"scalar_reads_as_length_one", N({7}), true, 0, 1, {7}, "", {1}},
    {"one_element_vector", NV({7}), true, 1, 1, {7}, "", {1}},
    {"empty_numeric_vector", Row(EmptyConst), true, 1, 0, {}, "", {0}},
    {"matrix_lengths", NA({2, 3}, {1, 2, 3, 4, 5, 6}), true, 2, 6, {1, 2, 3, 4, 5, 6}, "", {2, 3}},
    {"unit_matrix_shape_9", [] { return Operand{1, num_array({1, 1}, {5})}; }, true, 2, 1, {5}, "", {1, 1}},
    {"empty_matrix", NA({0, 3}, {}), true, 2, 0, {}, "", {0, 3}},
    {"character_vector", S("ABC"), true, 1, 3, {}, "ABC", {3}},
    {"empty_character_vector", [] { return Operand{0, EmptyStrConst}; }, true, 1, 0, {}, "", {0}},
    // One character held for four: every element is there to read.
    {"repeated_character_expanded", [] { return Operand{0, str_repeated('x', 4)}; }, true, 1, 4, {}, "xxxx", {4}},
    {"count_not_the_shape_declined", NA({2, 3}, {1, 2, 3, 4, 5}), false},
    {"scalar_of_two_elements_declined", [] {
         int c = num_vector({1, 2});
         ConstShape[c] = ScalarShape;
         return Operand{1, c};
     }, false},
    {"limit_held", P(0, 1, MaxFoldElements), true, 1, MaxFoldElements},
    {"above_limit_declined", P(0, 1, MaxFoldElements + 1), false},
    {"count_beyond_int_declined", [] {
         int c = progression(0, 1, 5);
         ConstLength[c] = 4e9;
         return Operand{1, c};
     }, false},
};

class Fetch : public testing::TestWithParam<FetchCase> {};

TEST_P(Fetch, ReadsTheOperand)
{
    const FetchCase& t = GetParam();
    fresh_tables();
    const Operand o = t.make();
    FoldOperand op;
    std::vector<double> values;
    std::vector<char> chars;
    std::vector<int> shape;
    ASSERT_EQ(fetch_operand(o.flag, o.row, op, values, chars, shape), t.fetched);
    if (!t.fetched)
        return;
    EXPECT_EQ(op.rank, t.rank);
    EXPECT_EQ(op.count, t.count);
    EXPECT_EQ(op.single, t.count == 1);
    if (t.count <= 16) {
        EXPECT_EQ(values, t.values);
        EXPECT_EQ(std::string(chars.begin(), chars.end()), t.chars);
        EXPECT_EQ(shape, t.shape);
    } else {
        EXPECT_EQ(values.size(), static_cast<size_t>(t.count));
        EXPECT_EQ(values.back(), t.count - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(FoldFrame, Fetch, testing::ValuesIn(FetchCases), CaseName());

TEST(FoldFrame, LeftLengthAndFirstZero)
{
    fresh_tables();
    // The left operand is checked through a comparison that folds.
    struct Case {
        MakeOperand left;
        int length;
        int first_zero;
    };
    const Case cases[] = {
        {NV({0, 1, 2, 3, 4, 5}), 6, 1},
        {N({0}), 1, 1},
        {NA({2, 3}, {4, 0, 0, 0, 0, 0}), 2, 0},
        {Row(EmptyConst), 0, 0},
        {S("A"), 1, 0},
    };
    for (const Case& c : cases) {
        FoldContext ctx;
        const Operand l = c.left();
        ASSERT_TRUE(fetch_operand(l.flag, l.row, ctx.left, ctx.FoldLeftValues, ctx.FoldLeftCharValues, ctx.FoldLeftShape));
        EXPECT_EQ(ctx.FoldLeftShape[0], c.length);
        // COMPUTE2 sets FoldLeftFirstZero this way; an empty or character
        // left operand never reads an element.
        EXPECT_EQ(ctx.left.numeric && !ctx.FoldLeftValues.empty() && ctx.FoldLeftValues[0] == 0, c.first_zero == 1);
    }
}

// ---- the numeric store of COMPUTE2 -----------------------------------------

constexpr int NewRow = -100;

struct StoreCase {
    const char* name;
    std::vector<double> values;
    std::vector<double> lengths;  // the result's shape (none: scalar)
    int type;                     // the type the evaluator set
    int row;                      // a predefined row, NewRow or NoFoldRow
    int stored_type = 0;
};

const StoreCase NumericStoreCases[] = {
    {"scalar_zero_is_row_0", {0}, {}, TypeInt, FalseConst},
    {"one_element_zero_is_row_5", {0}, {1}, TypeInt, 5},
    {"unit_matrix_zero_keeps_its_rank", {0}, {1, 1}, TypeInt, NewRow, TypeInt},
    {"scalar_one_is_row_1", {1}, {}, TypeInt, TrueConst},
    {"scalar_two_is_row_3", {2}, {}, TypeInt, 3},
    {"scalar_minus_one_is_row_4", {-1}, {}, TypeInt, MinusOneConst},
    {"one_element_two_keeps_its_row", {2}, {1}, TypeInt, NewRow, TypeInt},
    {"half_stays_real", {0.5}, {}, TypeReal, NewRow, TypeReal},
    {"bits_typed_boolean", {1, 0, 1}, {3}, TypeBool, NewRow, TypeBool},
    {"near_one_typed_boolean", {1 + 1e-14, 0}, {2}, TypeBool, NewRow, TypeBool},
    {"two_is_no_bit", {1, 0, 2}, {3}, TypeBool, NewRow, TypeInt},
    {"fraction_makes_integer_real", {1, 0.5}, {2}, TypeInt, NewRow, TypeReal},
    {"empty_vector_is_row_2", {}, {0}, TypeInt, EmptyConst},
    {"empty_matrix_keeps_its_row", {}, {0, 3}, TypeInt, NewRow, TypeInt},
    {"infinite_element_declined", {1, 1.0 / 0.0}, {2}, TypeReal, NoFoldRow},
    {"nan_element_declined", {std::nan("")}, {}, TypeReal, NoFoldRow},
};

class NumericStore : public testing::TestWithParam<StoreCase> {};

TEST_P(NumericStore, NormalisesAndTypes)
{
    const StoreCase& t = GetParam();
    fresh_tables();
    FoldContext ctx;
    ctx.fn = code(Prim::Plus);
    ctx.FoldValues = t.values;
    ctx.FoldResultShape = std::vector<int>(t.lengths.begin(), t.lengths.end());
    if (t.lengths.empty())
        ctx.FoldResultShape = {1};
    const int shape = shape_of(t.lengths);
    const int before = ConstCount;
    const FoldAnswer a = store_numeric(ctx, t.type, shape);
    EXPECT_EQ(a[0], 1);
    if (t.row != NewRow) {
        EXPECT_EQ(a[1], t.row);
        EXPECT_EQ(ConstCount, before) << "no row is made for a predefined or declined result";
        return;
    }
    ASSERT_EQ(a[1], before + 1);
    const NumContents c = num_contents(a[1]);
    EXPECT_EQ(c.type, t.stored_type);
    EXPECT_EQ(c.values, t.values);
    EXPECT_EQ(c.lengths, std::vector<int>(t.lengths.begin(), t.lengths.end()));
    EXPECT_FALSE(c.progression);
}

INSTANTIATE_TEST_SUITE_P(FoldFrame, NumericStore, testing::ValuesIn(NumericStoreCases), CaseName());

TEST(FoldFrame, ReshapeAndProgressionsKeepTheirType)
{
    fresh_tables();
    FoldContext ctx;
    ctx.FoldValues = {0, 2};
    ctx.FoldResultShape = {2};
    ctx.fn = code(Prim::Reshape);
    EXPECT_EQ(ConstType[store_numeric(ctx, TypeBool, shape_of({2}))[1]], TypeBool)
        << "reshape keeps the type that the evaluator set";
    ctx.fn = code(Prim::Times);
    EXPECT_EQ(ConstType[store_numeric(ctx, TypeBool, shape_of({2}))[1]], TypeInt);
    ctx.fn = code(Prim::Times);
    const FoldAnswer p = store_progression(ctx, TypeBool, shape_of({4}), 4, 0, 1);
    EXPECT_EQ(num_contents(p[1]).values, (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(ConstType[p[1]], TypeBool) << "a boolean progression is returned unchanged";
    EXPECT_TRUE(ConstIsProgression[p[1]]);
    const int before = ConstCount;
    EXPECT_EQ(store_progression(ctx, TypeReal, shape_of({2}), 2, 1e308, 1e308)[1], NoFoldRow);
    EXPECT_EQ(ConstCount, before);
}

TEST(FoldFrame, NoMinusZeroIsStored)
{
    fresh_tables();
    FoldContext ctx;
    ctx.FoldValues = {-0.0, 3};
    ctx.FoldResultShape = {2};
    const FoldAnswer a = store_numeric(ctx, TypeInt, shape_of({2}));
    EXPECT_FALSE(std::signbit(ConstValue[a[1]]));
}

// ---- the character store of COMPUTE2 ----------------------------------------

struct CharStoreCase {
    const char* name;
    std::string chars;
    std::vector<double> lengths;
    int row;
};

const CharStoreCase CharStoreCases[] = {
    {"scalar_blank_is_row_0", " ", {}, 0},
    {"scalar_A_is_row_1", "A", {}, 1},
    {"scalar_zero_digit_is_row_3", "0", {}, 3},
    {"scalar_one_digit_is_row_4", "1", {}, 4},
    {"one_element_blank_is_row_5", " ", {1}, 5},
    {"one_element_A_keeps_its_row", "A", {1}, NewRow},
    {"unit_matrix_blank_keeps_its_rank", " ", {1, 1}, NewRow},
    {"empty_vector_is_row_2", "", {0}, EmptyStrConst},
    {"empty_matrix_keeps_its_row", "", {2, 0}, NewRow},
    {"two_characters_in_the_pool", "AB", {2}, NewRow},
};

class CharStore : public testing::TestWithParam<CharStoreCase> {};

TEST_P(CharStore, NormalisesToPredefinedRows)
{
    const CharStoreCase& t = GetParam();
    fresh_tables();
    FoldContext ctx;
    ctx.FoldCharResult.assign(t.chars.begin(), t.chars.end());
    ctx.FoldResultShape = t.lengths.empty() ? std::vector<int>{1} : std::vector<int>(t.lengths.begin(), t.lengths.end());
    const int before = StrConstCount;
    const FoldAnswer a = store_character(ctx, shape_of(t.lengths));
    EXPECT_EQ(a[0], 0);
    if (t.row != NewRow) {
        EXPECT_EQ(a[1], t.row);
        EXPECT_EQ(StrConstCount, before);
        return;
    }
    ASSERT_EQ(a[1], before + 1);
    EXPECT_EQ(str_contents(a[1]), t.chars);
    EXPECT_EQ(lengths_of(StrShape[a[1]]), std::vector<int>(t.lengths.begin(), t.lengths.end()));
    EXPECT_FALSE(StrFlag[a[1]]);
    EXPECT_EQ(StrFirstChar[a[1]], t.chars.empty() ? ' ' : t.chars[0]);
}

INSTANTIATE_TEST_SUITE_P(FoldFrame, CharStore, testing::ValuesIn(CharStoreCases), CaseName());

// ---- the stores of COMPUTE1 ---------------------------------------------------

TEST(FoldFrame, MonadicStoreKeepsOneElementRows)
{
    fresh_tables();
    Fold1Context ctx;
    ctx.Fold1ResultValues = {0};
    FoldAnswer a = store_numeric1(ctx, TypeBool, OneElementShape);
    ASSERT_GT(a[1], 20) << "a one-element 0 keeps its new row";
    EXPECT_EQ(num_contents(a[1]).values, std::vector<double>{0});
    EXPECT_EQ(ConstType[a[1]], TypeBool);

    ctx.Fold1ResultValues = {1 + 1e-14, 0};
    a = store_numeric1(ctx, TypeBool, shape_of({2}));
    EXPECT_EQ(ConstType[a[1]], TypeInt) << "the monadic boolean test is exact";

    ctx.Fold1ResultValues = {};
    ctx.split = {1, 1, code(Prim::Times)};
    EXPECT_EQ(store_numeric1(ctx, TypeInt, EmptyVectorShape), (FoldAnswer{1, TrueConst}));
}

TEST(FoldFrame, MonadicCharacterStore)
{
    fresh_tables();
    Fold1Context ctx;
    ctx.Fold1ResultShape = {0};
    EXPECT_EQ(store_character1(ctx), (FoldAnswer{0, EmptyStrConst}));
    ctx.Fold1ResultShape = {2, 0};
    FoldAnswer a = store_character1(ctx);
    ASSERT_GT(a[1], 5);
    EXPECT_EQ(StrFirstChar[a[1]], ' ') << "an empty result's first character is a blank";
    EXPECT_EQ(StrLength[a[1]], 0);
    ctx.Fold1ResultShape = {1};
    ctx.Fold1CharResult = {'A'};
    a = store_character1(ctx);
    EXPECT_GT(a[1], 5) << "no predefined row for one character";
    EXPECT_EQ(str_contents(a[1]), "A");
}

// ---- TYPECVCK ---------------------------------------------------------------

struct RetypeCase {
    const char* name;
    std::function<int()> make;
    int type;
};

const RetypeCase RetypeCases[] = {
    {"int_max_stays", [] { return num_scalar(2147483647, TypeInt); }, TypeInt},
    {"beyond_int_max_real", [] { return num_scalar(2147483648.0, TypeInt); }, TypeReal},
    {"int_min_real", [] { return num_scalar(-2147483648.0, TypeInt); }, TypeReal},
    {"within_tolerance_stays", [] { return num_scalar(2147483647.0001, TypeInt); }, TypeInt},
    {"fraction_real", [] { return num_vector({1, 0.5}, TypeInt); }, TypeReal},
    {"near_integral_stays", [] { return num_scalar(3.00000000000001, TypeInt); }, TypeInt},
    {"later_element_beyond", [] { return num_vector({1, 2, 3e9}, TypeInt); }, TypeReal},
    {"progression_last_beyond", [] { return progression(2147483640, 4, 3); }, TypeReal},
    {"progression_last_at_max", [] { return progression(2147483639, 4, 3); }, TypeInt},
    {"boolean_never_changed", [] { return num_scalar(0.5, TypeBool); }, TypeBool},
    {"real_never_changed", [] { return num_scalar(2, TypeReal); }, TypeReal},
};

class Retype : public testing::TestWithParam<RetypeCase> {};

TEST_P(Retype, IntegerRowsBecomeRealOutsideTheIntRange)
{
    fresh_tables();
    const int r = GetParam().make();
    TYPECVCK(r);
    EXPECT_EQ(ConstType[r], GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(FoldFrame, Retype, testing::ValuesIn(RetypeCases), CaseName());

// ---- the dispatch ---------------------------------------------------------------

TEST(FoldFrame, CodeOutsideTheDyadicListStops)
{
    for (int fn : {code(Prim::FunctionText), 145, code(Prim::Assign)}) {
        fresh_tables();
        const int l = num_scalar(3);
        const int r = num_scalar(4);
        auto [status, out] = run_captured([&] { COMPUTE2(fn, {1, 1, l, r}); });
        EXPECT_EQ(status, ExitCompile) << fn;
        EXPECT_EQ(out, framed(ErrorMessages2(3))) << fn;
        EXPECT_EQ(ErrorMessages2(3).size(), 49u);
    }
}

TEST(FoldFrame, CodeOutsideTheMonadicListPrintsAndGoesOn)
{
    fresh_tables();
    const int r = num_vector({1, 2});
    FoldAnswer a{};
    auto [status, out] = run_captured([&] { a = COMPUTE1(code(Prim::Plus), {1, r}); });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out, ErrorMessages2(4) + "\n");
    EXPECT_EQ(a[1], NoFoldRow);
}

TEST(FoldFrame, RollAndDealAreNeverFolded)
{
    fresh_tables();
    const int six = num_scalar(6);
    const int before = ConstCount;
    EXPECT_EQ(COMPUTE1(code(Prim::Roll), {1, six})[1], NoFoldRow);
    EXPECT_EQ(COMPUTE2(code(Prim::Deal), {1, 1, TrueConst, six})[1], NoFoldRow);
    EXPECT_EQ(ConstCount, before);
}

// ---- the array evaluator's entry -----------------------------------------------

// The codes the array evaluator does not implement are left to the
// generated program: a plain notice, no stop, and no fold.
TEST(FoldFrame, CodesTheArrayEvaluatorDoesNotImplementAreLeftToRunTime)
{
    const std::string notice = "primitive function for const not implemented.\n";
    for (int c : {6, 9, 41, 67, 71, 85, 87, 94, 98, 100}) {
        fresh_tables();
        FoldContext ctx;
        bool left = false;
        auto [status, out] = run_captured([&] {
            try {
                cntval(ctx, 1, c);
            } catch (const NotEvaluated&) {
                left = true;
            }
        });
        EXPECT_TRUE(left) << c;
        EXPECT_EQ(out, notice) << c;
    }
    for (int c : {6, 41, 67, 85, 94}) {
        fresh_tables();
        const int l = num_vector({1, 0});
        const int r = num_vector({5, 6});
        FoldAnswer answer{};
        auto [status, out] = run_captured([&] { answer = COMPUTE2(c, {1, 1, l, r}); });
        EXPECT_EQ(answer[1], NoFoldRow) << c;
        EXPECT_EQ(out, notice) << c;
    }
}

TEST(FoldFrame, RankCombinations)
{
    struct Case {
        int left, right;
        bool k0, k1, k2, k3, other;
    };
    const Case cases[] = {
        {2, 0, false, true, false, false, false},
        {2, 2, false, false, false, true, false},
        {1, 1, true, false, false, false, true},
        {1, 2, false, false, true, false, false},
        {3, 1, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        FoldContext ctx;
        ctx.LeftConstRank = c.left;
        ctx.RightConstRank = c.right;
        EXPECT_EQ(cntexp(ctx, 0), c.k0);
        EXPECT_EQ(cntexp(ctx, 1), c.k1);
        EXPECT_EQ(cntexp(ctx, 2), c.k2);
        EXPECT_EQ(cntexp(ctx, 3), c.k3);
        EXPECT_EQ(cntexp(ctx, 7), c.other);
    }
}

TEST(FoldFrame, CntvalRecordsTheRanksOfTheShapeVectors)
{
    fresh_tables();
    FoldContext ctx;
    ctx.FoldLeftShape = {1};  // a scalar counts as a vector
    ctx.FoldOperandShape = {2, 3};
    run_captured([&] { cntval(ctx, 1, code(Prim::Take)); });  // the ranks come before take's own checks
    EXPECT_EQ(ctx.LeftConstRank, 1);
    EXPECT_EQ(ctx.RightConstRank, 2);
}

// ---- the length error stop ------------------------------------------------------

// A function FOO whose stored tree block holds the statement roots 10 and
// 20 on rows 1 and 2; node 12 hangs below 11 below 20.
void function_with_tree()
{
    fresh_tables();
    const int f = iNCX('F');
    const int g = iNCX('G');
    GlobalNames[g] = make_name8("FOO");
    GlobalKind[g] = GlobalKindCode::Function;
    GlobalObject[g] = f;
    FunctionNameIndex.assign(f + 1, g);
    while (NodeCount < 20)
        iNCX('N');
    LineRoot[12] = 11;
    LineRoot[11] = 20;
    LineRoot[20] = -1;
    FnTreeStart[f] = put_ints({-1, 10, 20});
    FnTreeCount[f] = 3;
}

TEST(FoldFrame, LengthErrorClimbsToTheStatement)
{
    function_with_tree();
    FoldNode = 12;
    FoldAt = {};
    auto [status, out] = run_captured([] { fold_length_error(); });
    EXPECT_EQ(status, ExitCompile);
    EXPECT_EQ(out, " length error at 12 line 2. (in FOO line 2)\n");
}

TEST(FoldFrame, LengthErrorAtTheWalkedLine)
{
    function_with_tree();
    FoldNode = 11;
    {
        ActivationSave keep(FoldAt);
        FoldAt = {0, 7};
        auto [status, out] = run_captured([] { fold_length_error(); });
        EXPECT_EQ(status, ExitCompile);
        EXPECT_EQ(out, " length error at 11 line 7. (in FOO line 7)\n");
    }
    EXPECT_EQ(FoldAt.fn, -1) << "the walk's location is its own";
}

}  // namespace
