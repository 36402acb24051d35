// The application rules of the statement walk: the right-operand step,
// the completion of a dyadic application and its result, on hand-made
// applications and on parsed workspaces, in both walk modes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/typeshape/apprules.h"
#include "analysis/typeshape/primrules.h"
#include "rewalk_fixture.h"
#include "tables/static_tables.h"

using namespace kav;
using namespace kavtest;

namespace {

// Kept away from the small negative numbers, because symbolic shapes are themselves negative:
// iNCX('P') counts down from -2.
constexpr int None = -99;  // no push, no shape expected

using Build = std::function<int()>;

// A left node of -1 makes the application monadic. The overload below takes a plain code, which
// derived functions such as a plus reduction need because they have no Prim of their own.
int app(Prim p, int left, int right) { return apply_node(code(p), left, right); }
int app(int c, int left, int right) { return apply_node(c, left, right); }
int op(int shape, int type = TypeInt) { return operand(shape, type); }
int vec(std::vector<double> lengths, int type = TypeInt) { return operand(lengths_row(lengths), type); }
// Builds a constant node rather than a plain operand, so its value is known during the walk; the
// result type of power depends on that.
int count(double v, int type = TypeInt) { return const_node(num_const({v}, type)); }

// Runs the walk's steps for the application X as the walk runs them: the
// context set for X, the right-operand step, then the result (monadic) or
// the completion (dyadic).
ResultStep walk_application(int X, int mode)
{
    // Tw is global and keeps the previous application's state, so it is cleared before the context
    // for X is set.
    Tw = ShapeWalkContext{};
    set_walk_context(X);
    // Comes before the result rules because it may replace the right operand's shape in Tw, and
    // the later steps then work on the replaced one.
    right_operand_step();
    return Tw.TwLeftNode < 0 ? application_result(mode) : complete_application(mode);
}

// Turns the step into text so that a failed comparison prints a readable word.
std::string step_name(ResultStep s) { return s == ResultStep::Finished ? "finished" : "compared"; }

// A shape as expected: a shape number, or (number None) the content of
// the row, as row_of gives it.
struct Shape {
    // With the default number the row decides; any other number is compared directly and the row
    // is ignored.
    int number = None;
    std::vector<double> row = {};
};
Shape rowed(std::vector<double> r) { return {None, std::move(r)}; }

void expect_shape(int s, const Shape& want)
{
    if (want.number != None) {
        EXPECT_EQ(s, want.number);
        return;
    }
    // A negative shape has no row to read, so the helper returns here. The ASSERT leaves only this
    // function; the calling test goes on.
    ASSERT_GE(s, 0);
    EXPECT_EQ(row_of(s), want.row);
}

// The row reads rank 1, first length 5, no further lengths.
const Shape Vector5 = rowed({1, 5, NoLength});

// ---- the right-operand step -------------------------------------------------

TEST(RightOperandStep, TheTypeRuleOfTheRightOperand)
{
    const struct {
        const char* what;
        Prim code;
        int type;
        int pushed;  // the type pushed onto the operand, None when none
        int stop;    // the message row of the stop, 0 when none
    } cases[] = {
        {"iota of a real count is pushed to integer", Prim::Iota, TypeReal, TypeInt, 0},
        {"iota of a boolean is accepted", Prim::Iota, TypeBool, None, 0},
        {"not of an integer is pushed to boolean", Prim::Not, TypeInt, TypeBool, 0},
        {"a general operand of a scalar function is pushed to real", Prim::Negate, TypeGeneral, TypeReal, 0},
        {"characters are any type's for reverse", Prim::Reverse, TypeChar, None, 0},
        {"a general operand of monadic drop is pushed to character", Prim::MonadicDrop, TypeGeneral, TypeChar, 0},
        {"monadic drop of characters", Prim::MonadicDrop, TypeChar, None, 0},
        {"monadic drop of numbers", Prim::MonadicDrop, TypeInt, None, 32},
        {"iota of characters", Prim::Iota, TypeChar, None, 32},
        {"floor of characters", Prim::Floor, TypeChar, None, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        // Both lists are emptied for every case, so the membership checks at the end see only what
        // this case added.
        IntReqList.clear();
        BoolReqList.clear();
        const int right = op(ScalarShape, c.type);
        const int X = app(c.code, -1, right);
        // The step is run by itself, not through walk_application, so that nothing done by the
        // result rules can appear among the pushes.
        Tw = ShapeWalkContext{};
        set_walk_context(X);
        // The recorder takes the place of the real push while the scope lives, and notes each
        // request. Its answer decides whether a push succeeds; set to 0, it refuses.
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        auto [status, out] = run_captured([] { right_operand_step(); });
        if (c.stop != 0) {
            EXPECT_EQ(status, 99);
            // The whole output is compared, so the stop must print its framed message and nothing
            // else.
            EXPECT_EQ(out, framed(ErrorMessages(c.stop)));
            continue;
        }
        EXPECT_EQ(status, -1) << out;
        if (c.pushed == None)
            EXPECT_TRUE(rec.pushes.empty());
        else
            EXPECT_EQ(rec.pushes, (std::vector<RecordedPush>{{'T', right, c.pushed, -1}}));
        // The operand is listed as required boolean or integer whenever
        // its limit is one of them, also when it was accepted at once.
        const int limit = PrimTypeRules[code(c.code)][0];
        EXPECT_EQ(contains(BoolReqList, right), limit == TypeBool);
        EXPECT_EQ(contains(IntReqList, right), limit == TypeInt);
    }
}

TEST(RightOperandStep, ARefusedTypePushIsATypeError)
{
    fresh_tables();
    const int X = app(Prim::Iota, -1, op(ScalarShape, TypeReal));
    Tw = ShapeWalkContext{};
    set_walk_context(X);
    RecordingPushes rec;
    // The type itself could be pushed, as real to integer is for iota; the refusal alone leads to
    // message 45.
    rec.answer = 0;
    RequirementPushScope scope(rec);
    auto [status, out] = run_captured([] { right_operand_step(); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed(ErrorMessages(45)));
}

TEST(RightOperandStep, TheRankClassFollowsTheTypeRule)
{
    // Iota's count is a scalar (class S); a derived code has no class, so
    // a plus reduction of a matrix pushes nothing.
    const struct {
        // The rank limits differ by function: grade accepts a matrix but has rank 3 pushed to a
        // vector, and iota accepts a one-element shape but has an open vector pushed to a scalar.
        const char* what;
        int code;
        int shape;
        int pushed;
    } cases[] = {
        {"a vector count for iota", code(Prim::Iota), OpenVectorShape, ScalarShape},
        {"a one-element count for iota", code(Prim::Iota), OneElementShape, None},
        {"a matrix for grade", code(Prim::GradeUp), OpenMatrixShape, None},
        {"rank 3 for grade", code(Prim::GradeDown), OpenRank3Shape, OpenVectorShape},
        {"a symbolic shape for monadic take", code(Prim::MonadicTake), -2, OpenVectorShape},
        {"a matrix for a plus reduction", derived_code(OperatorKind::ReduceLast, code(Prim::Plus)), OpenMatrixShape,
         None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        // The -2 in the table asks for a symbolic shape; it is taken from iNCX('P') so that the
        // row is really allocated after the tables were renewed.
        const int shape = c.shape == -2 ? iNCX('P') : c.shape;
        const int right = op(shape);
        const int X = app(c.code, -1, right);
        Tw = ShapeWalkContext{};
        set_walk_context(X);
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        right_operand_step();
        if (c.pushed == None) {
            EXPECT_TRUE(rec.pushes.empty());
            // Without a push the context keeps the operand's own shape; with one it carries the
            // pushed shape, which the rules that follow then use.
            EXPECT_EQ(Tw.TwRightShape, shape);
        } else {
            EXPECT_EQ(rec.pushes, (std::vector<RecordedPush>{{'S', right, c.pushed, -1}}));
            EXPECT_EQ(Tw.TwRightShape, c.pushed);
        }
    }
}

TEST(RightOperandStep, MatrixFunctionsRefuseRankAboveTwo)
{
    fresh_tables();
    // Lengths 2 3 4 give rank 3, one above the limit; the right-operand step stops before any
    // result rule is reached.
    const int X = app(Prim::MatrixInverse, -1, vec({2, 3, 4}));
    Tw = ShapeWalkContext{};
    set_walk_context(X);
    RecordingPushes rec;
    RequirementPushScope scope(rec);
    auto [status, out] = run_captured([] { right_operand_step(); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed("DOMINO REQUIRE AUGUMENT RANK <=2."));
}

// ---- the left operand's type rule --------------------------------------------

TEST(CompleteApplication, TheLeftTypeRule)
{
    const struct {
        const char* what;
        Prim code;
        int left_type;
        int pushed;  // onto the left operand
    } cases[] = {
        {"a real selector of the circle function is pushed to integer", Prim::Circle, TypeReal, TypeInt},
        {"an integer selector of the circle function", Prim::Circle, TypeInt, None},
        {"an integer mask of compress is pushed to boolean", Prim::Compress, TypeInt, TypeBool},
        {"a real count of take is pushed to integer", Prim::Take, TypeReal, TypeInt},
        {"a boolean count of take", Prim::Take, TypeBool, None},
        {"any left operand of membership", Prim::Member, TypeChar, None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        IntReqList.clear();
        BoolReqList.clear();
        // The left operand is a vector of open length and the right one has length 5, so only the
        // left type varies between the cases.
        const int left = op(OpenVectorShape, c.left_type);
        const int X = app(c.code, left, vec({5}));
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        walk_application(X, 0);
        // The full walk may also push shapes, which do not matter here; only the type pushes are
        // kept.
        std::vector<RecordedPush> types;
        for (const RecordedPush& p : rec.pushes)
            if (p.kind == 'T')
                types.push_back(p);
        if (c.pushed == None)
            EXPECT_TRUE(types.empty());
        else
            EXPECT_EQ(types, (std::vector<RecordedPush>{{'T', left, c.pushed, -1}}));
        // Rule 9 stands in the table for the circle function's selector. It is no type to compare
        // with, so it is translated to integer for the check.
        const int rule = PrimTypeRules[code(c.code)][1];
        const int listed = rule == 9 ? TypeInt : rule;  // the circle's selector is listed integer
        // Under rule 9 the selector is listed only if it was pushed: a real one is, an integer one
        // is not. Under the other rules the left operand is listed whenever its limit is boolean
        // or integer, even if nothing was pushed, as for a boolean count of take.
        EXPECT_EQ(contains(BoolReqList, left), listed == TypeBool && (rule != 9 || c.pushed != None));
        EXPECT_EQ(contains(IntReqList, left), listed == TypeInt && (rule != 9 || c.pushed != None));
    }
}

TEST(CompleteApplication, LeftTypeStops)
{
    const struct {
        const char* what;
        Prim code;
        int left_type;
        // The character cases stop with message 32 although the push would succeed, so their
        // refusal comes from the types alone. In the other two the push fails, and the circle
        // function has its own message, 51, instead of 45.
        int answer;  // of the type push
        int row;
    } cases[] = {
        {"a character count of take", Prim::Take, TypeChar, 1, 32},
        {"a character shape vector of reshape", Prim::Reshape, TypeChar, 1, 32},
        {"a real mask the push cannot make boolean", Prim::Compress, TypeReal, 0, 45},
        {"a real selector the push cannot make integral", Prim::Circle, TypeReal, 0, 51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        const int X = app(c.code, op(OneElementShape, c.left_type), vec({5}));
        RecordingPushes rec;
        rec.answer = c.answer;
        RequirementPushScope scope(rec);
        auto [status, out] = run_captured([&] { walk_application(X, 0); });
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, framed(ErrorMessages(c.row)));
    }
}

TEST(CompleteApplication, ReshapeByTheEmptyCharacterVector)
{
    // An empty character shape vector: typed like the right operand and a
    // scalar, in both modes, without the result rules.
    for (int mode : {0, 1}) {
        fresh_tables();
        const int X = app(Prim::Reshape, op(EmptyVectorShape, TypeChar), vec({6}, TypeReal));
        // A shape the rule would not give, so finding a scalar afterwards proves that the node was
        // written, in the rewalk mode as well.
        NodeShape[X] = OpenMatrixShape;
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        EXPECT_EQ(step_name(walk_application(X, mode)), "finished");
        EXPECT_EQ(NodeType[X], TypeReal);
        EXPECT_EQ(NodeShape[X], ScalarShape);
        EXPECT_TRUE(rec.pushes.empty());
    }
}

// ---- catenation and lamination ----------------------------------------------

TEST(Catenation, TheTypeJoin)
{
    // The column `before` matters only for the change flag: the join depends on the operands, and
    // the flag tells whether the joined type differs from what the node already held.
    const struct {
        const char* what;
        int left;
        int right;
        int before;  // the node's type before the walk
        int type;
        // Only a general operand is pushed. Beside characters it becomes character; beside numbers
        // it becomes real, even when the other side is boolean.
        int pushed;  // 'L' or 'R': the general operand pushed to `type`; 0 none
        int changed;
    } cases[] = {
        {"integers with reals give reals", TypeInt, TypeReal, TypeInt, TypeReal, 0, 1},
        {"booleans with integers, already integer", TypeBool, TypeInt, TypeInt, TypeInt, 0, 0},
        {"characters with a general operand", TypeChar, TypeGeneral, TypeInt, TypeChar, 'R', 1},
        {"a general operand with reals", TypeGeneral, TypeReal, TypeReal, TypeReal, 'L', 0},
        {"a general operand with booleans", TypeGeneral, TypeBool, TypeBool, TypeReal, 'L', 1},
        {"equal types leave the change flag alone", TypeChar, TypeChar, TypeInt, TypeChar, 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        const int left = vec({2}, c.left);
        const int right = vec({3}, c.right);
        const int X = app(Prim::Catenate, left, right);
        NodeType[X] = c.before;
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        Tw = ShapeWalkContext{};
        set_walk_context(X);
        // Neither 0 nor 1, so an untouched flag can be told from one that was set or cleared.
        // Since walk_application clears Tw, the steps are written out here.
        Tw.TwTypeChanged = 7;
        right_operand_step();
        complete_application(0);
        EXPECT_EQ(NodeType[X], c.type);
        EXPECT_EQ(Tw.TwTypeChanged, c.changed);
        if (c.pushed == 0)
            EXPECT_TRUE(rec.pushes.empty());
        else
            EXPECT_EQ(rec.pushes, (std::vector<RecordedPush>{{'T', c.pushed == 'L' ? left : right, c.type, -1}}));
        // The lengths add up, 2 + 3 = 5, whatever types were joined.
        expect_shape(NodeShape[X], Vector5);
    }
}

TEST(Catenation, CharactersWithNumbersStop)
{
    // The first two cases fail on the types although pushes are accepted; the last two fail
    // because the push is refused. All four end in message 35.
    const struct {
        const char* what;
        int left;
        int right;
        int answer;
    } cases[] = {
        {"characters with integers", TypeChar, TypeInt, 1},
        {"reals with characters", TypeReal, TypeChar, 1},
        {"a general operand the push cannot make character", TypeGeneral, TypeChar, 0},
        {"a general operand the push cannot make real", TypeInt, TypeGeneral, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        // Equal lengths, so that the shapes give no cause to stop and only the types can.
        const int X = app(Prim::Laminate0, vec({2}, c.left), vec({2}, c.right));
        RecordingPushes rec;
        rec.answer = c.answer;
        RequirementPushScope scope(rec);
        auto [status, out] = run_captured([&] { walk_application(X, 0); });
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, framed(ErrorMessages(35)));
    }
}

TEST(Catenation, TheShapeIsComparedInTheRewalk)
{
    // 2 3 catenated give a vector of 5; a lamination's answer is whatever
    // its rule gives, the same in both modes.
    for (Prim p : {Prim::Catenate, Prim::Laminate0}) {
        SCOPED_TRACE(code(p));
        std::vector<double> answers[2];
        for (int mode : {0, 1}) {
            fresh_tables();
            // Catenation gets lengths 2 and 3, lamination 2 and 2, which suits its operands of
            // equal shape.
            const int X = app(p, vec({2}), vec({p == Prim::Catenate ? 3.0 : 2.0}));
            // A known starting shape shows the difference between the modes: mode 0 overwrites it,
            // while mode 1 leaves it and puts the answer in RuleShapeResult for the caller to
            // compare.
            NodeShape[X] = GeneralShape;
            EXPECT_EQ(step_name(walk_application(X, mode)), mode == 0 ? "finished" : "compared");
            if (mode == 0) {
                answers[0] = row_of(NodeShape[X]);
            } else {
                EXPECT_EQ(NodeShape[X], GeneralShape);
                // Must hold before element 0 is read, so the test ends here if the rule gave no
                // answer.
                ASSERT_EQ(Tw.RuleShapeResult.size(), 1u);
                answers[1] = row_of(Tw.RuleShapeResult[0]);
            }
        }
        if (p == Prim::Catenate) {
            EXPECT_EQ(answers[0], Vector5.row);
        }
        // Row contents are compared, not row numbers, because each mode builds its tables afresh.
        EXPECT_EQ(answers[1], answers[0]);
    }
}

TEST(Catenation, NoShapeStopsInBothModes)
{
    for (int mode : {0, 1}) {
        fresh_tables();
        // Joining along the first axis would need a vector of length 3 beside a 2 by 3 matrix; 4
        // does not conform.
        const int X = app(Prim::CatenateFirst, vec({2, 3}), vec({4}));
        auto [status, out] = run_captured([&] { walk_application(X, mode); });
        EXPECT_EQ(status, 99);
        // Two texts are expected: message 41 printed plainly, followed by the framed message of
        // the stop itself.
        EXPECT_EQ(out, ErrorMessages(41) + "\n" + framed("ERROR IN CATENATE DURING SHAPE ANALYSIS."));
    }
}

// ---- the result type --------------------------------------------------------

TEST(ApplicationResult, TheResultType)
{
    // The code of a derived function combines the operator with the code of its operand; the cases
    // below capture it by value.
    const int plus_reduce = derived_code(OperatorKind::ReduceLast, code(Prim::Plus));
    const struct {
        const char* what;
        // A function, not a finished node: the nodes have to be made after fresh_tables() in the
        // loop, or they would belong to tables already replaced.
        std::function<int()> build;
        int type;
        // Only the first two cases expect 1; the joins, reductions, power, indexing and format
        // leave the flag at 0, so it is not a general record of the type.
        int changed;  // TwTypeChanged afterwards (it starts at 0)
    } cases[] = {
        {"negation of a boolean is integer, taken from the right operand",
         [] { return app(Prim::Negate, -1, op(ScalarShape, TypeBool)); }, TypeInt, 1},
        {"reverse of characters", [] { return app(Prim::Reverse, -1, vec({4}, TypeChar)); }, TypeChar, 1},
        {"plus of integer and real", [] { return app(Prim::Plus, op(ScalarShape), op(ScalarShape, TypeReal)); },
         TypeReal, 0},
        {"plus of booleans", [] { return app(Prim::Plus, op(ScalarShape, TypeBool), op(ScalarShape, TypeBool)); },
         TypeInt, 0},
        {"the plus reduction of a boolean vector",
         [=] { return app(plus_reduce, -1, op(OpenVectorShape, TypeBool)); }, TypeInt, 0},
        {"the plus reduction of the empty boolean vector",
         [=] { return app(plus_reduce, -1, op(EmptyVectorShape, TypeBool)); }, TypeBool, 0},
        {"the times reduction of booleans",
         [] { return app(derived_code(OperatorKind::ReduceLast, code(Prim::Times)), -1, op(OpenVectorShape, TypeBool)); },
         TypeBool, 0},
        {"the max reduction of booleans along the first axis",
         [] {
             return app(derived_code(OperatorKind::ReduceFirst, code(Prim::Maximum)), -1, op(OpenMatrixShape, TypeBool));
         },
         TypeBool, 0},
        {"the min reduction of booleans",
         [] { return app(derived_code(OperatorKind::ReduceLast, code(Prim::Minimum)), -1, op(OpenVectorShape, TypeBool)); },
         TypeBool, 0},
        {"the residue reduction of booleans",
         [] { return app(derived_code(OperatorKind::ReduceLast, code(Prim::Residue)), -1, op(OpenVectorShape, TypeBool)); },
         TypeBool, 0},
        {"power by the constant 2", [] { return app(Prim::Power, op(ScalarShape), count(2)); }, TypeInt, 0},
        {"power by the constant -1", [] { return app(Prim::Power, op(ScalarShape), count(-1)); }, TypeReal, 0},
        {"power by a real constant", [] { return app(Prim::Power, op(ScalarShape), count(0.5, TypeReal)); }, TypeReal,
         0},
        {"power by a variable", [] { return app(Prim::Power, op(ScalarShape), op(ScalarShape)); }, TypeReal, 0},
        {"indexing takes the array's type",
         [] { return app(Prim::Index, vec({5}, TypeChar), op(ScalarShape)); }, TypeChar, 0},
        {"format is character", [] { return app(Prim::Format, -1, vec({3})); }, TypeChar, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        const int X = c.build();
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        // Mode 0 writes the type and shape straight into the node, so the type can be read from
        // NodeType afterwards.
        auto [status, out] = run_captured([&] { walk_application(X, 0); });
        ASSERT_EQ(status, -1) << out;
        EXPECT_EQ(NodeType[X], c.type);
        EXPECT_EQ(Tw.TwTypeChanged, c.changed);
    }
}

TEST(ApplicationResult, ScalarFunctionJoinStops)
{
    // The result rules alone, as a walk reaches them: a dyadic scalar
    // function without its left operand, and a character operand of one.
    const struct {
        const char* what;
        std::function<int()> build;
        // Message 5 belongs to the missing left operand and message 32 to an operand of the wrong
        // type.
        int row;
    } cases[] = {
        {"plus without a left operand", [] { return app(Prim::Plus, -1, op(ScalarShape)); }, 5},
        {"a character left operand of times",
         [] { return app(Prim::Times, op(ScalarShape, TypeChar), op(ScalarShape)); }, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        const int X = c.build();
        Tw = ShapeWalkContext{};
        set_walk_context(X);
        // Called without the operand steps, which have type rules of their own and could stop
        // first.
        auto [status, out] = run_captured([] { application_result(0); });
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, framed(ErrorMessages(c.row)));
    }
}

TEST(ApplicationResult, AKnownConstantIsLeftAsItIs)
{
    for (int mode : {0, 1}) {
        fresh_tables();
        // By the rules, iota of 5 would be an integer vector. The node is instead given a known
        // value with a boolean one-element type and shape, so finding those unchanged shows that
        // the rules were passed over.
        const int X = app(Prim::Iota, -1, count(5));
        NodeValue[X] = TrueConst;
        set_node(X, TypeBool, OneElementShape);
        EXPECT_EQ(step_name(walk_application(X, mode)), "finished");
        EXPECT_EQ(NodeType[X], TypeBool);
        EXPECT_EQ(NodeShape[X], OneElementShape);
    }
}

TEST(ApplicationResult, TheFunctionText)
{
    for (int mode : {0, 1}) {
        fresh_tables();
        const int X = app(Prim::FunctionText, -1, vec({4}, TypeChar));
        // Starts as a vector so that the matrix found below must have been written by the rule, in
        // both modes.
        NodeShape[X] = OpenVectorShape;
        Tw = ShapeWalkContext{};
        set_walk_context(X);
        // Starts at the value the test does not expect, so "finished" can only come from the call.
        ResultStep step = ResultStep::Compared;
        auto [status, out] = run_captured([&] {
            right_operand_step();
            step = application_result(mode);
        });
        ASSERT_EQ(status, -1) << out;
        // This function prints a line with its node number while it is analysed; the run is
        // captured and the text compared exactly.
        EXPECT_EQ(out, "[]CR node # " + std::to_string(X) + "\n");
        EXPECT_EQ(step_name(step), "finished");
        EXPECT_EQ(NodeType[X], TypeChar);
        EXPECT_EQ(NodeShape[X], OpenMatrixShape);
        EXPECT_EQ(Tw.TwOperatorKind, 0);
    }
}

}  // namespace
