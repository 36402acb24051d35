// The structural primitives that COMPUTE2 folds itself: reshape,
// membership, decode, encode, bracket indexing and the index list ';'.
// Every value is worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/constants/fold_context.h"
#include "base/activation.h"
#include "base/command.h"
#include "fold_fixture.h"
#include "tables/static_tables.h"

using namespace kav;
using namespace kavtest;

namespace {

// Folds pairs of constant operands through COMPUTE2 and compares the answer, a flag and a row
// number, with values worked out beforehand. Most cases sit in tables that go through run, which
// sets up fresh tables, places the fold in a function and only then builds the operands, because
// an operand is a row number in those tables. A case expects a given predefined row, a row with
// given contents, a decline or a stop with its text. The remaining tests call COMPUTE2 directly
// and read the global tables, to see what is shared, what is recorded and when no row is made.
constexpr int fn(Prim p) { return code(p); }

// left and right are functions that build an operand, not operands: the case tables are
// initialised at program start, while row numbers mean something only after fresh_tables has run
// for that case.
struct Case {
    const char* name;
    int fn;
    MakeOperand left, right;
    Expect want;
    // Given where the answer depends on it. From 10 20 30, the indices 3 1 at origin 1 and 2 0 at
    // origin 0 both select 30 10.
    int origin = 0;
};

// These stand above ReshapeCases because objects in one source file are initialised from top to
// bottom, and that table passes them to stop. The left operands 2.5 and "AB" both end in this
// message.
const std::string NotNumeric = framed(ErrorMessages(32));
// Expected for a negative length, as in 2 -1; a fraction such as 2.5 gives the message above
// instead.
const std::string NotIntegral = framed(ErrorMessages(40));

// Flag 0 goes with a character row; the direct COMPUTE2 calls below pass 1 with their numeric
// rows.
MakeOperand empty_str() { return [] { return Operand{0, EmptyStrConst}; }; }

// A numeric list that keeps its progression form, of these lengths.
Expect shared(int type, std::vector<int> lengths, std::vector<double> values, bool progression)
{
    Expect e = num(type, std::move(lengths), std::move(values));
    // Set apart from the values because a progression and a stored list can hold the same numbers:
    // 1 to 16 reshaped to 2 2 2 2 must still be a progression, not sixteen stored elements.
    e.progression = progression;
    return e;
}

// The function FOO, walked at its line 4, for the length error stop.
void fold_inside_foo()
{
    // f stands for the function and g for its name. The two are linked both ways, GlobalObject
    // from g to f and FunctionNameIndex from f to g, so that FOO can be found from the f in
    // FoldAt.
    const int f = iNCX('F');
    const int g = iNCX('G');
    GlobalNames[g] = make_name8("FOO");
    GlobalObject[g] = f;
    // Sized f + 1 so that f itself is a valid index; the lower entries get g as well.
    FunctionNameIndex.assign(f + 1, g);
    FoldAt = {f, 4};
    FoldNode = 9;
}
// The 9 is FoldNode and both 4s are the line in FoldAt, so this text and fold_inside_foo must be
// changed together.
const std::string LengthError = " length error at 9 line 4. (in FOO line 4)\n";

// Runs one case from a clean state. The order matters: tables first, then the position, then the
// operands, then the fold that reads them all.
void run(const Case& t)
{
    SCOPED_TRACE(t.name);
    fresh_tables();
    // The saves come before the assignments below, so that they hold the values from before this
    // case and not the case's own.
    ActivationSave keep_origin(IndexOrigin);
    ActivationSave keep_at(FoldAt);
    ActivationSave keep_node(FoldNode);
    IndexOrigin = t.origin;
    fold_inside_foo();
    // Separate statements fix the order in which rows are made, left before right; C++ would leave
    // it open if both were built as arguments of one function call.
    const Operand l = t.left();
    const Operand r = t.right();
    // The call is handed over unexecuted, so expect_fold makes it and can also deal with a case
    // that should stop or decline.
    expect_fold([&] { return COMPUTE2(t.fn, {l.flag, r.flag, l.row, r.row}); }, t.want);
}

// Elements are taken in order and start again at the first: 5 from 1 2 gives 1 2 1 2 1. Here
// row(...) demands one particular predefined row, while num and str describe contents, so the
// predefined scalar 0 answers EmptyConst but a newly made 0 answers an empty row of its own. Rank
// 4 folds only when the count is unchanged: 2 2 2 2 takes 16 elements as they are, but is declined
// for 3.
const Case ReshapeCases[] = {
    {"predefined_0_is_empty", fn(Prim::Reshape), Row(FalseConst), NV({1, 2, 3}), row(EmptyConst)},
    {"predefined_one_element_0_is_empty", fn(Prim::Reshape), Row(ZeroVectorConst), NV({1, 2}), row(EmptyConst)},
    {"predefined_0_of_characters", fn(Prim::Reshape), Row(FalseConst), S("AB"), row(EmptyStrConst)},
    {"another_scalar_0_makes_an_empty_row", fn(Prim::Reshape), N({0}), NV({1, 2}), num(TypeInt, {0}, {})},
    {"1_takes_the_first_element", fn(Prim::Reshape), Row(TrueConst), NV({4, 5, 6}), num(TypeInt, {1}, {4})},
    {"1_of_characters", fn(Prim::Reshape), Row(TrueConst), S("xyz"), str({1}, "x")},
    {"empty_vector_gives_a_scalar", fn(Prim::Reshape), Row(EmptyConst), NV({4, 5, 6}), num(TypeInt, {}, {4})},
    {"empty_vector_of_characters_gives_a_scalar", fn(Prim::Reshape), Row(EmptyConst), S("AB"), str({}, "A")},
    {"empty_vector_of_no_characters_gives_a_blank", fn(Prim::Reshape), Row(EmptyConst), empty_str(), str({}, " ")},
    {"one_value_is_a_progression", fn(Prim::Reshape), N({5}), N({7}), prog(TypeInt, {7, 7, 7, 7, 7})},
    {"one_character_is_repeated", fn(Prim::Reshape), NV({2, 3}), S("x"), str({2, 3}, "xxxxxx")},
    {"same_count_keeps_the_elements", fn(Prim::Reshape), NV({2, 3}), NV({1, 2, 3, 4, 5, 6}),
     num(TypeInt, {2, 3}, {1, 2, 3, 4, 5, 6})},
    {"same_count_keeps_a_progression", fn(Prim::Reshape), NV({2, 2, 2, 2}), P(1, 1, 16),
     shared(TypeInt, {2, 2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, true)},
    {"elements_repeated", fn(Prim::Reshape), N({5}), NV({1, 2}), num(TypeInt, {5}, {1, 2, 1, 2, 1})},
    {"elements_cut", fn(Prim::Reshape), N({2}), NV({1, 2, 3}), num(TypeInt, {2}, {1, 2})},
    {"matrix_repeats_from_the_start", fn(Prim::Reshape), NV({2, 2}), NV({1, 2, 3}), num(TypeInt, {2, 2}, {1, 2, 3, 1})},
    {"characters_repeated", fn(Prim::Reshape), NV({2, 3}), S("ab"), str({2, 3}, "ababab")},
    {"booleans_stay_boolean", fn(Prim::Reshape), N({4}), NV({1, 0}), num(TypeBool, {4}, {1, 0, 1, 0})},
    {"reals_stay_real", fn(Prim::Reshape), N({3}), NV({0.5, 1}), num(TypeReal, {3}, {0.5, 1, 0.5})},
    {"empty_right_fills_zeros", fn(Prim::Reshape), N({3}), Row(EmptyConst), num(TypeBool, {3}, {0, 0, 0})},
    {"empty_right_fills_blanks", fn(Prim::Reshape), N({2}), empty_str(), str({2}, "  ")},
    {"rank_4_with_a_new_count_stops", fn(Prim::Reshape), NV({2, 2, 2, 2}), NV({1, 2, 3}),
     declined("general # is not for const\n")},
    {"real_left_stops", fn(Prim::Reshape), N({2.5}), NV({1, 2}), stop(NotNumeric)},
    {"character_left_stops", fn(Prim::Reshape), S("AB"), NV({1, 2}), stop(NotNumeric)},
    {"negative_left_stops", fn(Prim::Reshape), NV({2, -1}), NV({1, 2}), stop(NotIntegral)},
    {"matrix_left_declined", fn(Prim::Reshape), NA({2, 2}, {1, 2, 1, 1}), NV({1, 2}), declined()},
};

TEST(FoldReshape, Table)
{
    for (const Case& t : ReshapeCases)
        run(t);
}

// The answers that are the right operand's own row.
TEST(FoldReshape, KeepsTheOperandRow)
{
    fresh_tables();
    // A one-element vector already has the shape that a left 1 asks for, so its own row comes
    // back.
    const int vector = num_vector({7});
    EXPECT_EQ(COMPUTE2(fn(Prim::Reshape), {1, 1, TrueConst, vector}), (FoldAnswer{1, vector}));
    // An empty left asks for a scalar, and the right operand is one already.
    const int scalar = num_scalar(9);
    EXPECT_EQ(COMPUTE2(fn(Prim::Reshape), {1, 1, EmptyConst, scalar}), (FoldAnswer{1, scalar}));
}

// Compares ConstStep of the result and the source: for stored elements, equal values mean that
// both rows use the same elements. 2 3 and 3 2 both need six, so only the shape differs.
TEST(FoldReshape, SameCountSharesTheStoredElements)
{
    fresh_tables();
    const int six = num_vector({1, 2, 3, 4, 5, 6});
    for (const std::vector<double>& lengths : {std::vector<double>{2, 3}, std::vector<double>{3, 2}}) {
        const FoldAnswer a = COMPUTE2(fn(Prim::Reshape), {1, 1, num_vector(lengths), six});
        EXPECT_EQ(ConstStep[a[1]], ConstStep[six]);
    }
    // Read before the operands are built, so the check below also requires that the scalars 5 and
    // 7 store nothing, not just their result.
    const int tail = static_cast<int>(NcvtailTop);
    COMPUTE2(fn(Prim::Reshape), {1, 1, num_scalar(5), num_scalar(7)});
    EXPECT_EQ(static_cast<int>(NcvtailTop), tail) << "a progression stores nothing";
}

// The answer has the shape of the left operand, with 1 where the element occurs on the right: 1 5
// 2 7 in 2 1 gives 1 0 1 0. A scalar answer must be the predefined TrueConst or FalseConst.
// Numbers and characters never match in these cases, yet they fold to zeros and are not declined.
const Case MembershipCases[] = {
    {"scalar_found_is_1", fn(Prim::Member), N({3}), NV({1, 2, 3}), row(TrueConst)},
    {"vector", fn(Prim::Member), NV({1, 5, 2, 7}), NV({2, 1}), num(TypeBool, {4}, {1, 0, 1, 0})},
    {"keeps_the_left_matrix_shape", fn(Prim::Member), NA({2, 2}, {1, 5, 2, 7}), NV({2, 1}),
     num(TypeBool, {2, 2}, {1, 0, 1, 0})},
    // Reals within 1e-13 of the larger magnitude are equal, as the
    // program's search finds them: 1e-14 and 5e-14 off 1 are, 1e-12 is not.
    {"tolerant_comparison", fn(Prim::Member), NV({1, 1.00000000000001, 1.000000000001, 0.3}), NV({1 - 5e-14, 0.1 + 0.2}),
     num(TypeBool, {4}, {1, 1, 0, 1})},
    // 0.3?(0.1+0.2): 0.30000000000000004 is 5.6e-17 from 0.3.
    {"point_three_in_a_tenth_and_a_fifth", fn(Prim::Member), N({0.3}), N({0.1 + 0.2}), row(TrueConst)},
    {"characters", fn(Prim::Member), S("ABCA"), S("AC"), num(TypeBool, {4}, {1, 0, 1, 1})},
    {"numbers_in_characters", fn(Prim::Member), NV({1, 2}), S("AB"), num(TypeBool, {2}, {0, 0})},
    {"characters_in_numbers", fn(Prim::Member), S("AB"), NV({1, 2}), num(TypeBool, {2}, {0, 0})},
    {"empty_left", fn(Prim::Member), Row(EmptyConst), NV({1, 2}), row(EmptyConst)},
    {"nothing_to_find_in", fn(Prim::Member), N({4}), Row(EmptyConst), row(FalseConst)},
};

TEST(FoldMembership, Table)
{
    for (const Case& t : MembershipCases)
        run(t);
}

// Decode multiplies the running total by the next radix and adds the next digit: 1 2 3 in 24 60 60
// is (1 x 60 + 2) x 60 + 3 = 3723, so the first radix has no effect. Encode works from the last
// radix backwards: 123 in 0 10 leaves 3 and carries 12, which radix 0 takes whole. With -2 -2, 5
// leaves -1 and carries -3, which leaves -1 again.
const Case DecodeEncodeCases[] = {
    {"decode_binary", fn(Prim::Decode), NV({2, 2, 2}), NV({1, 0, 1}), num(TypeInt, {}, {5})},
    {"decode_one_radix_for_all", fn(Prim::Decode), N({10}), NV({1, 2, 3}), num(TypeInt, {}, {123})},
    // 5 x 4 + 5 x 2 + 5: a scalar serves every radix.
    {"decode_of_a_scalar", fn(Prim::Decode), NV({2, 2, 2}), N({5}), num(TypeInt, {}, {35})},
    // The columns 1 2 3 and 2 30 15 in hours, minutes and seconds.
    {"decode_the_columns", fn(Prim::Decode), NV({24, 60, 60}), NA({3, 2}, {1, 2, 2, 30, 3, 15}),
     num(TypeInt, {2}, {3723, 9015})},
    {"decode_real_radix", fn(Prim::Decode), N({0.5}), NV({1, 1, 1}), num(TypeReal, {}, {1.75})},
    {"decode_of_nothing_is_0", fn(Prim::Decode), Row(EmptyConst), Row(EmptyConst), row(FalseConst)},
    {"decode_lengths_differ", fn(Prim::Decode), NV({2, 2}), NV({1, 0, 1}), stop(LengthError)},
    {"decode_matrix_left_declined", fn(Prim::Decode), NA({2, 2}, {2, 2, 2, 2}), NV({1, 0}), declined()},
    {"decode_characters_declined", fn(Prim::Decode), NV({2, 2}), S("AB"), declined()},
    {"encode_binary", fn(Prim::Encode), NV({2, 2, 2}), N({5}), num(TypeInt, {3}, {1, 0, 1})},
    {"encode_zero_radix_takes_the_rest", fn(Prim::Encode), NV({0, 10}), N({123}), num(TypeInt, {2}, {12, 3})},
    {"encode_radix_axis_first", fn(Prim::Encode), NV({2, 2}), NV({1, 2, 3}), num(TypeInt, {2, 3}, {0, 1, 1, 1, 0, 1})},
    // -5 is 3 modulo 8.
    {"encode_negative_value", fn(Prim::Encode), NV({2, 2, 2}), N({-5}), num(TypeInt, {3}, {0, 1, 1})},
    {"encode_negative_radix", fn(Prim::Encode), NV({-2, -2}), N({5}), num(TypeInt, {2}, {-1, -1})},
    // The result has the shape of A followed by the shape of B.
    {"encode_scalar_radix", fn(Prim::Encode), N({10}), NV({17, 25}), num(TypeInt, {2}, {7, 5})},
    // Digits of a fraction are the generated program's (gmod's tolerance).
    {"encode_of_a_fraction_declined", fn(Prim::Encode), NV({10, 10}), N({12.7}), declined()},
    {"encode_fractional_radix_declined", fn(Prim::Encode), NV({1.5, 1}), N({4}), declined()},
    {"encode_matrix_right_declined", fn(Prim::Encode), NV({2, 2}), NA({2, 2}, {0, 1, 2, 3}), declined()},
    {"encode_characters_declined", fn(Prim::Encode), S("AB"), N({5}), declined()},
};

TEST(FoldDecodeEncode, Table)
{
    for (const Case& t : DecodeEncodeCases)
        run(t);
}

// The result takes its shape from the index and its type from the whole indexed row: 1 0 out of 1
// 0 2 stays integer. An index out of range is declined, not stopped. A list made by ';' folds to a
// marker row that tells only how many parts are arrays: none, one or two. Indexing by such a
// marker is declined.
const Case IndexCases[] = {
    {"origin_1", fn(Prim::Index), NV({10, 20, 30}), NV({3, 1}), num(TypeInt, {2}, {30, 10}), 1},
    {"origin_0", fn(Prim::Index), NV({10, 20, 30}), NV({2, 0}), num(TypeInt, {2}, {30, 10}), 0},
    {"scalar_index_gives_a_scalar", fn(Prim::Index), NV({10, 20, 30}), N({2}), num(TypeInt, {}, {20}), 1},
    {"index_of_a_scalar", fn(Prim::Index), N({7}), N({0}), num(TypeInt, {}, {7}), 0},
    {"selected_bits_are_boolean", fn(Prim::Index), NV({1, 0, 1}), NV({1, 3}), num(TypeBool, {2}, {1, 1}), 1},
    {"integer_row_stays_integer", fn(Prim::Index), NV({1, 0, 2}), NV({1, 2}), num(TypeInt, {2}, {1, 0}), 1},
    {"one_element_0_is_predefined", fn(Prim::Index), NV({0, 5}), NV({0}), row(ZeroVectorConst), 0},
    {"empty_index", fn(Prim::Index), NV({10, 20}), Row(EmptyConst), row(EmptyConst)},
    {"empty_index_of_characters", fn(Prim::Index), S("ABC"), Row(EmptyConst), row(EmptyStrConst)},
    {"empty_matrix_index_keeps_its_shape", fn(Prim::Index), NV({10, 20}), NA({0, 3}, {}), num(TypeInt, {0, 3}, {})},
    {"empty_matrix_index_of_characters_keeps_its_shape", fn(Prim::Index), S("ABC"), NA({0, 3}, {}), str({0, 3}, "")},
    {"characters_indexed_not_folded", fn(Prim::Index), S("ABC"), N({1}), declined(), 1},
    {"matrix_declined", fn(Prim::Index), NA({2, 3}, {1, 2, 3, 4, 5, 6}), N({4}), declined()},
    {"past_the_end_declined", fn(Prim::Index), NV({10, 20, 30}), N({4}), declined(), 1},
    {"before_the_origin_declined", fn(Prim::Index), NV({10, 20, 30}), N({0}), declined(), 1},
    {"real_index_declined", fn(Prim::Index), NV({10, 20}), N({1.5}), declined()},
    {"character_index_declined", fn(Prim::Index), NV({10, 20}), S("A"), declined()},
    {"index_of_several_parts_declined", fn(Prim::Index), NV({10, 20}), Row(ElidedIndexConst), declined()},
    {"characters_by_several_parts_declined", fn(Prim::Index), S("AB"), Row(OpenScalarConst), declined()},
    {"list_of_scalars", fn(Prim::IndexSep), N({1}), N({2}), row(OpenScalarConst)},
    {"list_with_one_array", fn(Prim::IndexSep), N({1}), NV({1, 2}), row(ElidedIndexConst)},
    {"list_of_two_arrays", fn(Prim::IndexSep), NV({1, 2}), NV({3, 4}), row(OpenMatrixConst)},
    {"list_with_a_placeholder", fn(Prim::IndexSep), Row(ElidedIndexConst), N({1}), row(ElidedIndexConst)},
    {"list_with_characters", fn(Prim::IndexSep), S("AB"), N({1}), row(ElidedIndexConst)},
};

TEST(FoldIndexing, Table)
{
    for (const Case& t : IndexCases)
        run(t);
}

// Despite its name, SemicolonCount receives a node here: the LineRoot entry of the FoldNode at
// which the list was folded.
TEST(FoldIndexing, IndexListRecordsTheParentOfTheFoldNode)
{
    fresh_tables();
    EXPECT_EQ(SemicolonCount, 0);
    ActivationSave keep(FoldNode);
    const std::vector<int> nodes = iNCX3(2);
    // Makes the first node the parent of the second, which becomes the FoldNode.
    LineRoot[nodes[1]] = nodes[0];
    FoldNode = nodes[1];
    COMPUTE2(fn(Prim::IndexSep), {1, 1, TrueConst, FalseConst});
    EXPECT_EQ(SemicolonCount, nodes[0]);
    // Setting up the tables again must clear the record, or a later program would start with a
    // node of this one.
    initables();
    EXPECT_EQ(SemicolonCount, 0);
}

// ---- the size limit -----------------------------------------------------

struct LimitCase {
    const char* name;
    int fn;
    MakeOperand left, right;
    double elements;  // 0: not folded
};

// The limit is 65536 elements, as 256 x 256 shows, and encode counts the product of both lengths:
// 2 x 32768 just fits. 65536 x 65536 is 2 to the 32nd, which would wrap to 0 in 32 bits and look
// small. 1000000 x 1000 fits in 32 bits and must be refused by the limit itself.
const LimitCase LimitCases[] = {
    {"reshape_at_the_limit", fn(Prim::Reshape), N({MaxFoldElements}), N({7}), MaxFoldElements},
    {"reshape_built_at_the_limit", fn(Prim::Reshape), NV({256, 256}), NV({1, 2}), MaxFoldElements},
    {"reshape_over_the_limit", fn(Prim::Reshape), N({MaxFoldElements + 1}), N({7}), 0},
    {"reshape_count_beyond_32_bits", fn(Prim::Reshape), NV({65536, 65536}), NV({1, 2}), 0},
    {"reshape_of_a_million_rows", fn(Prim::Reshape), NV({1000000, 1000}), NV({1, 2}), 0},
    {"encode_at_the_limit", fn(Prim::Encode), P(2, 0, 2), P(0, 1, MaxFoldElements / 2), MaxFoldElements},
    {"encode_over_the_limit", fn(Prim::Encode), P(2, 0, 2), P(0, 1, MaxFoldElements / 2 + 1), 0},
    {"encode_count_beyond_32_bits", fn(Prim::Encode), P(2, 0, MaxFoldElements), P(0, 1, MaxFoldElements), 0},
};

TEST(FoldSizeLimit, Table)
{
    for (const LimitCase& t : LimitCases) {
        SCOPED_TRACE(t.name);
        fresh_tables();
        const Operand l = t.left();
        const Operand r = t.right();
        // Counted after both operands are made, so that any further row comes from the fold.
        const int consts = ConstCount;
        const FoldAnswer a = COMPUTE2(t.fn, {l.flag, r.flag, l.row, r.row});
        if (t.elements == 0) {
            EXPECT_EQ(a[1], NoFoldRow);
            EXPECT_EQ(ConstCount, consts) << "no row is made";
        } else {
            // An assertion, not an expectation, because the row is used as an index next. A number
            // above the old count also proves that the row is new.
            ASSERT_GT(a[1], consts);
            // ConstLength is the count over all axes, 65536 for the 256 by 256 result.
            EXPECT_EQ(ConstLength[a[1]], t.elements);
        }
    }
}

}  // namespace
