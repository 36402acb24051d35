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

// Being neither a shape number nor a type in these tables, -99 can stand for "nothing expected" in
// both kinds of column. It is distinct from -1, which marks a missing left operand, and from the
// -2 that a later table uses for a symbolic shape.
constexpr int None = -99;  // no push, no shape expected

using Build = std::function<int()>;

// A left operand of -1 builds a monadic application, and the walk helpers recognise the monadic
// case by that negative number. This overload takes a plain primitive; the one below takes a raw
// code, which derived codes such as a plus reduction need.
int app(Prim p, int left, int right) { return apply_node(code(p), left, right); }
int app(int c, int left, int right) { return apply_node(c, left, right); }
// An operand with a type and a shape but no known value, so a rule that wants a value must fall
// back: iota of op(ScalarShape) gives an open vector, while iota of count(5) gives a vector of 5.
int op(int shape, int type = TypeInt) { return operand(shape, type); }
// One length per axis: vec({5}) is a vector of five and vec({3, 4}) a 3 by 4 matrix. The lengths
// become a row in the current shape table, so call it only after fresh_tables, inside the case
// that uses it.
int vec(std::vector<double> lengths, int type = TypeInt) { return operand(lengths_row(lengths), type); }
// A constant with a single value that the rules can read, which take, drop, iota, deal and power
// need to settle a length or a type.
int count(double v, int type = TypeInt) { return const_node(num_const({v}, type)); }

// Runs the walk's steps for the application X as the walk runs them: the
// context set for X, the right-operand step, then the result (monadic) or
// the completion (dyadic).
ResultStep walk_application(int X, int mode)
{
    // Tw is shared by all the steps and outlives a call. Starting from an empty context keeps the
    // RuleShapeResult and TwTypeChanged of an earlier application out of the checks that follow
    // this one.
    Tw = ShapeWalkContext{};
    set_walk_context(X);
    // This has to come before the result rules: it may push a new type or shape onto the right
    // operand, and Tw.TwRightShape then holds the pushed shape instead of the one the operand came
    // with.
    right_operand_step();
    return Tw.TwLeftNode < 0 ? application_result(mode) : complete_application(mode);
}

// Comparing names instead of enum values makes a failing expectation print "finished" or
// "compared".
std::string step_name(ResultStep s) { return s == ResultStep::Finished ? "finished" : "compared"; }

// A shape as expected: a shape number, or (number None) the content of
// the row, as row_of gives it.
struct Shape {
    // Left at None, this sends expect_shape to the row's contents. Numbers are used for predefined
    // rows such as PairShape; contents for rows made during a case, whose numbers depend on how
    // many rows came before.
    int number = None;
    std::vector<double> row = {};
};
Shape rowed(std::vector<double> r) { return {None, std::move(r)}; }

// Compares either the number or the contents, never both. The fatal check in here leaves only this
// helper, so the calling test goes on after it.
void expect_shape(int s, const Shape& want)
{
    if (want.number != None) {
        EXPECT_EQ(s, want.number);
        return;
    }
    // Symbolic shapes have negative numbers, so the sign is checked before the number is used to
    // read a row.
    ASSERT_GE(s, 0);
    EXPECT_EQ(row_of(s), want.row);
}

// A row reads rank first, then lengths: 1 axis of length 5, with the last column unused. A 2 by 3
// matrix is {2, 2, 3}. There are only two length columns, so a rank 4 array shows as 4 followed by
// two lengths.
const Shape Vector5 = rowed({1, 5, NoLength});

// ---- the right-operand step -------------------------------------------------

TEST(RightOperandStep, TheTypeRuleOfTheRightOperand)
{
    // Being pushed and being listed are independent. A boolean count of iota needs no push but
    // still enters the integer list, while a general operand of negate is pushed to real and
    // enters neither list.
    const struct {
        const char* what;
        Prim code;
        int type;
        int pushed;  // the type pushed onto the operand, None when none
        int listed;  // the requirement list the operand is in (boolean or integer), None
        int stop;    // the message row of the stop, 0 when none
    } cases[] = {
        {"iota of a real count is pushed to integer", Prim::Iota, TypeReal, TypeInt, TypeInt, 0},
        {"iota of a boolean is accepted", Prim::Iota, TypeBool, None, TypeInt, 0},
        {"not of an integer is pushed to boolean", Prim::Not, TypeInt, TypeBool, TypeBool, 0},
        {"a general operand of a scalar function is pushed to real", Prim::Negate, TypeGeneral, TypeReal, None, 0},
        {"characters are any type's for reverse", Prim::Reverse, TypeChar, None, None, 0},
        {"a general operand of monadic drop is pushed to character", Prim::MonadicDrop, TypeGeneral, TypeChar, None,
         0},
        {"monadic drop of characters", Prim::MonadicDrop, TypeChar, None, None, 0},
        {"monadic drop of numbers", Prim::MonadicDrop, TypeInt, None, None, 32},
        {"iota of characters", Prim::Iota, TypeChar, None, None, 32},
        {"floor of characters", Prim::Floor, TypeChar, None, None, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        // Emptied for every case, so that an entry left by the one before cannot satisfy the
        // contains checks below.
        IntReqList.clear();
        BoolReqList.clear();
        const int right = op(ScalarShape, c.type);
        const int X = app(c.code, -1, right);
        Tw = ShapeWalkContext{};
        set_walk_context(X);
        // Stands in for the real pushes: it records each request as kind, node, wanted type or
        // shape and -1, and replies with its answer field, 0 meaning refused. The scope is
        // declared after the recorder, so it is destroyed first and never refers to a dead one.
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        // A status of -1 says that the step returned; 99 is the exit status of a stop, whose
        // message is then in the captured output.
        auto [status, out] = run_captured([] { right_operand_step(); });
        if (c.stop != 0) {
            EXPECT_EQ(status, 99);
            EXPECT_EQ(out, framed(ErrorMessages(c.stop)));
            // After a stop only the message counts; the pushes and lists of a case that did not
            // finish are not compared.
            continue;
        }
        EXPECT_EQ(status, -1) << out;
        if (c.pushed == None)
            EXPECT_TRUE(rec.pushes.empty());
        else
            EXPECT_EQ(rec.pushes, (std::vector<RecordedPush>{{'T', right, c.pushed, -1}}));
        // Listed also when it was accepted at once.
        EXPECT_EQ(contains(BoolReqList, right), c.listed == TypeBool);
        EXPECT_EQ(contains(IntReqList, right), c.listed == TypeInt);
    }
}

// A refused push must end the compile with message row 45. This differs from row 32 in the table
// above, where the operand's type is rejected outright: a real count could have become integer,
// characters could not.
TEST(RightOperandStep, ARefusedTypePushIsATypeError)
{
    fresh_tables();
    const int X = app(Prim::Iota, -1, op(ScalarShape, TypeReal));
    Tw = ShapeWalkContext{};
    set_walk_context(X);
    RecordingPushes rec;
    // Makes the recorder refuse every push, so the real count cannot be turned into an integer.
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
        const char* what;
        int code;
        // -2 asks for a symbolic shape. Its number exists only once iNCX has been called on the
        // current tables, so the table cannot hold it directly.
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
        // Resolved after fresh_tables, since the symbolic shape belongs to the tables of this
        // case.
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
            // Without a push the context keeps the operand's own shape. So a one-element count
            // passes as iota's scalar and is still known as one element afterwards.
            EXPECT_EQ(Tw.TwRightShape, shape);
        } else {
            EXPECT_EQ(rec.pushes, (std::vector<RecordedPush>{{'S', right, c.pushed, -1}}));
            // After a push the context must carry the new shape. A rank 3 operand of grade, for
            // instance, goes on as an open vector and not as rank 3.
            EXPECT_EQ(Tw.TwRightShape, c.pushed);
        }
    }
}

TEST(RightOperandStep, MatrixFunctionsRefuseRankAboveTwo)
{
    // A 2 by 3 by 4 operand has three axes, one more than matrix inverse accepts. The stop comes
    // from the right-operand step itself, before any result rule runs.
    fresh_tables();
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
        // Neither this nor the list below follows from the other: an integer selector of circle is
        // left alone entirely, whereas a boolean count of take is listed as integer although
        // nothing is pushed.
        int pushed;  // onto the left operand
        int listed;  // the requirement list the operand is in (boolean or integer), None
    } cases[] = {
        {"a real selector of the circle function is pushed to integer", Prim::Circle, TypeReal, TypeInt, TypeInt},
        {"an integer selector of the circle function", Prim::Circle, TypeInt, None, None},
        {"an integer mask of compress is pushed to boolean", Prim::Compress, TypeInt, TypeBool, TypeBool},
        {"a real count of take is pushed to integer", Prim::Take, TypeReal, TypeInt, TypeInt},
        {"a boolean count of take", Prim::Take, TypeBool, None, TypeInt},
        {"any left operand of membership", Prim::Member, TypeChar, None, None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        IntReqList.clear();
        BoolReqList.clear();
        const int left = op(OpenVectorShape, c.left_type);
        const int X = app(c.code, left, vec({5}));
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        walk_application(X, 0);
        // The whole application is walked here, so the rank rules may add shape pushes of kind
        // 'S'. Only the type pushes are kept, because the shapes are not what this table is about.
        std::vector<RecordedPush> types;
        for (const RecordedPush& p : rec.pushes)
            if (p.kind == 'T')
                types.push_back(p);
        if (c.pushed == None)
            EXPECT_TRUE(types.empty());
        else
            EXPECT_EQ(types, (std::vector<RecordedPush>{{'T', left, c.pushed, -1}}));
        EXPECT_EQ(contains(BoolReqList, left), c.listed == TypeBool);
        EXPECT_EQ(contains(IntReqList, left), c.listed == TypeInt);
    }
}

TEST(CompleteApplication, LeftTypeStops)
{
    const struct {
        const char* what;
        Prim code;
        int left_type;
        // With 1 the push would have succeeded, so those stops must come from the type rule
        // itself. With 0 the type could have been converted and only the refusal stops the walk,
        // with row 45 or, for circle, row 51.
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
        // A shape that differs from the expected scalar, so that the check below proves the result
        // was written, in the rewalk too.
        NodeShape[X] = OpenMatrixShape;
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        EXPECT_EQ(step_name(walk_application(X, mode)), "finished");
        EXPECT_EQ(NodeType[X], TypeReal);
        EXPECT_EQ(NodeShape[X], ScalarShape);
        // No push at all: the empty character vector is neither converted nor rejected, although a
        // character shape vector of one element stops with row 32.
        EXPECT_TRUE(rec.pushes.empty());
    }
}

// ---- catenation and lamination ----------------------------------------------

TEST(Catenation, TheTypeJoin)
{
    const struct {
        const char* what;
        int left;
        int right;
        // Decides the change flag. Booleans with integers join to integer: a node that already was
        // integer gives flag 0. Integers with reals join to real: a node that was integer gives 1.
        int before;  // the node's type before the walk
        int type;
        int pushed;  // 'L' or 'R': the general operand pushed to `type`; 0 none
        // 1 or 0 says whether the join differed from the type held before. 7 is the starting
        // value, left standing when both operands have the same type, even though the node's type
        // is still written.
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
        // A value the rule never stores itself, which shows whether the flag was touched. The
        // steps are called by hand below because walk_application would clear Tw and lose it.
        Tw.TwTypeChanged = 7;
        right_operand_step();
        complete_application(0);
        EXPECT_EQ(NodeType[X], c.type);
        EXPECT_EQ(Tw.TwTypeChanged, c.changed);
        if (c.pushed == 0)
            EXPECT_TRUE(rec.pushes.empty());
        else
            EXPECT_EQ(rec.pushes, (std::vector<RecordedPush>{{'T', c.pushed == 'L' ? left : right, c.type, -1}}));
        // The operands have 2 and 3 elements, so every type combination must also give a vector of
        // 5; the type push must not disturb the shape.
        expect_shape(NodeShape[X], Vector5);
    }
}

TEST(Catenation, CharactersWithNumbersStop)
{
    const struct {
        const char* what;
        int left;
        int right;
        // Decides whether the stop is caused by the push. Characters with numbers stop even when
        // pushes would pass; a general operand stops only because its conversion is refused. Both
        // end in the same message row.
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
        // Lamination shares the type join with catenation, so it is used here to cover the second
        // code. Equal lengths keep the shape rule from having a reason of its own to stop.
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
            // Catenation may join different lengths, while lamination puts two arrays side by side
            // and needs equal ones, hence 3 for the first and 2 for the second.
            const int X = app(p, vec({2}), vec({p == Prim::Catenate ? 3.0 : 2.0}));
            // Neither rule answers with the general shape, so it shows in mode 1 that the node was
            // left alone, and in mode 0 that it was written.
            NodeShape[X] = GeneralShape;
            EXPECT_EQ(step_name(walk_application(X, mode)), mode == 0 ? "finished" : "compared");
            if (mode == 0) {
                // The contents are kept, not the number: the tables are rebuilt for the second
                // mode, so a row number from the first pass means nothing there.
                answers[0] = row_of(NodeShape[X]);
            } else {
                EXPECT_EQ(NodeShape[X], GeneralShape);
                // In the rewalk the answer goes into the context for the change check to compare
                // with the shape the node still holds. Exactly one answer is expected, and the
                // size is checked before it is read.
                ASSERT_EQ(Tw.RuleShapeResult.size(), 1u);
                answers[1] = row_of(Tw.RuleShapeResult[0]);
            }
        }
        if (p == Prim::Catenate) {
            EXPECT_EQ(answers[0], Vector5.row);
        }
        EXPECT_EQ(answers[1], answers[0]);
    }
}

TEST(Catenation, NoShapeStopsInBothModes)
{
    for (int mode : {0, 1}) {
        fresh_tables();
        // Joined along the first axis, a vector becomes one more row and would need 3 elements to
        // match the 2 by 3 matrix. With 4 there is no result shape.
        const int X = app(Prim::CatenateFirst, vec({2, 3}), vec({4}));
        auto [status, out] = run_captured([&] { walk_application(X, mode); });
        EXPECT_EQ(status, 99);
        // Two texts are printed: message row 41 on a line of its own, then the framed stop naming
        // catenation. The order matters to the comparison.
        EXPECT_EQ(out, ErrorMessages(41) + "\n" + framed("ERROR IN CATENATE DURING SHAPE ANALYSIS."));
    }
}

// ---- the result type --------------------------------------------------------

TEST(ApplicationResult, TheResultType)
{
    // Plus over booleans counts them, so 1 1 1 gives 3 and the result must be integer. Over an
    // empty vector nothing is added, the result is 0, and the type stays boolean. The lambdas
    // below copy this code, since they run later, inside the loop.
    const int plus_reduce = derived_code(OperatorKind::ReduceLast, code(Prim::Plus));
    const struct {
        const char* what;
        // A function rather than a node number, because the nodes must be made after fresh_tables
        // has prepared the tables for the case.
        std::function<int()> build;
        // Power shows why a value matters: an integer to the constant 2 is integer, but 2 to the
        // power -1 is 0.5, so a negative exponent gives real. An exponent of unknown value could
        // be negative and therefore also gives real.
        int type;
        // It is 1 in the two cases that take their type from the right operand alone, negation and
        // reverse, and 0 in the others, so it also tells which path settled the type.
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
             // The larger of zeros and ones is itself 0 or 1, so the reduction can stay boolean.
             // Reducing along the first axis must follow the same type rule as along the last.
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
        auto [status, out] = run_captured([&] { walk_application(X, 0); });
        // A fatal check in the test body ends the whole test, so the cases after a failing one are
        // not run.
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
        auto [status, out] = run_captured([] { application_result(0); });
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, framed(ErrorMessages(c.row)));
    }
}

TEST(ApplicationResult, AKnownConstantIsLeftAsItIs)
{
    for (int mode : {0, 1}) {
        fresh_tables();
        const int X = app(Prim::Iota, -1, count(5));
        NodeValue[X] = TrueConst;
        // Iota of 5 would give an integer vector of five elements. Storing a boolean of one
        // element instead makes any rewriting of the node visible.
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
        // Differs from the open matrix expected below, so the check proves that the shape is
        // written in both modes.
        NodeShape[X] = OpenVectorShape;
        Tw = ShapeWalkContext{};
        set_walk_context(X);
        // Starts as the answer that is not expected, so "finished" can only come from the call. It
        // lives outside the lambda because run_captured hands back just the status and the output.
        ResultStep step = ResultStep::Compared;
        auto [status, out] = run_captured([&] {
            right_operand_step();
            step = application_result(mode);
        });
        ASSERT_EQ(status, -1) << out;
        // The walk prints the number of the node; it is taken from X because the number depends on
        // what was built before it.
        EXPECT_EQ(out, "[]CR node # " + std::to_string(X) + "\n");
        EXPECT_EQ(step_name(step), "finished");
        EXPECT_EQ(NodeType[X], TypeChar);
        EXPECT_EQ(NodeShape[X], OpenMatrixShape);
        EXPECT_EQ(Tw.TwOperatorKind, 0);
    }
}

}  // namespace

namespace {

// ---- the result shape ---------------------------------------------------------

// How a rule settles X's shape: direct writes it in both modes; compared
// writes it in mode 0 and in mode 1 hands the answer to the change check.
enum class Settle { Direct, Compared };

Shape num(int s) { return {s}; }

// One expectation serves both modes; settle tells where the answer must be found in the rewalk.
// The expected output defaults to empty, so a case without one also checks that the rule prints
// nothing.
struct ShapeCase {
    const char* what;
    // Called once for each mode on fresh tables, so it must build all its operands itself and
    // cannot rely on nodes or rows from another case.
    Build build;
    Settle settle;
    Shape shape;
    std::string out = "";
};

// Each case in both modes, X holding the general shape before.
void run_shape_cases(const std::vector<ShapeCase>& cases)
{
    for (const ShapeCase& c : cases)
        for (int mode : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (mode == 0 ? ", mode 0" : ", mode 1"));
            fresh_tables();
            const int X = c.build();
            // Marks the node before the walk. In the rewalk of a compared rule it must still be
            // there afterwards; in all other cases the expected shape must have replaced it.
            NodeShape[X] = GeneralShape;
            RecordingPushes rec;
            RequirementPushScope scope(rec);
            ResultStep step = ResultStep::Finished;
            auto [status, out] = run_captured([&] { step = walk_application(X, mode); });
            ASSERT_EQ(status, -1) << out;
            EXPECT_EQ(out, c.out);
            // In mode 0 both kinds of rule write the node, so they are checked alike; the kinds
            // part ways only in mode 1.
            if (mode == 0 || c.settle == Settle::Direct) {
                EXPECT_EQ(step_name(step), "finished");
                expect_shape(NodeShape[X], c.shape);
            } else {
                EXPECT_EQ(step_name(step), "compared");
                EXPECT_EQ(NodeShape[X], GeneralShape);
                // Guards the read of the first element below. Only that element is compared, so a
                // rule may hand over more than one row.
                ASSERT_FALSE(Tw.RuleShapeResult.empty());
                expect_shape(Tw.RuleShapeResult[0], c.shape);
            }
        }
}

// The index list of `parts` parts, a ';' chain of scalar operands.
int index_list(int parts)
{
    // The chain grows to the left: index_list(3) makes two separators, s;(s;s), the right part of
    // each being the list so far. With one part there is no separator and the plain scalar is
    // returned.
    int list = op(ScalarShape);
    for (int i = 1; i < parts; ++i)
        list = apply_node(code(Prim::IndexSep), op(ScalarShape), list, OpenVectorShape);
    return list;
}

int constant_vector(std::vector<double> values, int type = TypeInt)
{
    // As the values are known, a rule can turn them into lengths: reshape by 2 3 yields a 2 by 3
    // matrix.
    return const_node(num_const(values, type, true));
}

TEST(ResultShape, LikeTheRightOperand)
{
    // The right operand usually gives the shape, but a scalar or one-element right operand yields
    // to a vector on the left, and a known length 5 on the left fills in an open length on the
    // right. A one-element right wins over a scalar left. Index-of never yields: its result
    // follows what is looked up.
    run_shape_cases({
        {"a scalar function of a vector", [] { return app(Prim::Minus, op(ScalarShape), vec({5})); }, Settle::Direct,
         Vector5},
        {"a scalar right operand takes the vector left operand's shape",
         [] { return app(Prim::Times, vec({5}), op(ScalarShape)); }, Settle::Direct, Vector5},
        {"a scalar left with a one-element right gives one element",
         [] { return app(Prim::Times, op(ScalarShape), op(OneElementShape)); }, Settle::Direct, num(OneElementShape)},
        {"a one-element right under a vector left",
         [] { return app(Prim::Minus, vec({5}), op(OneElementShape)); }, Settle::Direct, Vector5},
        {"index-of keeps a one-element right operand's shape",
         [] { return app(Prim::IndexOf, vec({5}), op(OneElementShape)); }, Settle::Direct, num(OneElementShape)},
        {"a known left length refines an open right",
         [] { return app(Prim::Plus, vec({5}), op(OpenVectorShape)); }, Settle::Direct, Vector5},
        {"monadic of a scalar", [] { return app(Prim::Negate, -1, op(ScalarShape)); }, Settle::Direct,
         num(ScalarShape)},
        {"a plus scan of a scalar",
         [] { return app(derived_code(OperatorKind::ScanLast, code(Prim::Plus)), -1, op(ScalarShape)); },
         Settle::Direct, num(ScalarShape)},
        {"a max scan of a vector",
         [] { return app(derived_code(OperatorKind::ScanFirst, code(Prim::Maximum)), -1, vec({5})); },
         Settle::Direct, Vector5},
        {"a matrix indexed with its first index elided",
         [] {
             // Builds X[;s]: the left part is the variable that stands for an omitted index, the
             // right part a scalar. The scalar removes the axis of length 4 and the omitted index
             // keeps all of the axis of length 3, so three elements remain.
             const int list =
                 apply_node(code(Prim::IndexSep), var_node(ElidedIndexVar), op(ScalarShape), OpenVectorShape);
             return app(Prim::Index, vec({3, 4}), list);
         },
         Settle::Direct, num(TripleShape)},
        {"a matrix indexed by two given indices",
         [] { return app(Prim::Index, vec({3, 4}), index_list(2)); }, Settle::Direct, num(OpenVectorShape)},
    });
}

TEST(ResultShape, ByTheResultLetter)
{
    // Each shape can be worked out from its operands. Dividing a 3 by 4 by a 3 by 2 gives the
    // columns of the right by those of the left, 2 by 4. The inner product of 2 by 3 and 3 by 4
    // drops the shared 3. A reduction drops one axis of a 3 by 4: the last leaves 3, the first
    // leaves 4.
    run_shape_cases({
        {"L: membership has its left operand's shape", [] { return app(Prim::Member, vec({5}), op(OpenMatrixShape)); },
         Settle::Direct, Vector5},
        {"S: monadic take is a scalar", [] { return app(Prim::MonadicTake, -1, vec({5})); }, Settle::Direct,
         num(ScalarShape)},
        {"S: monadic drop is a scalar", [] { return app(Prim::MonadicDrop, -1, vec({4}, TypeChar)); },
         Settle::Direct, num(ScalarShape)},
        {"Y: format of a scalar", [] { return app(Prim::Format, -1, op(ScalarShape)); }, Settle::Direct,
         num(OpenVectorShape)},
        {"Y: format of a matrix", [] { return app(Prim::Format, -1, vec({3, 4})); }, Settle::Direct,
         num(OpenMatrixShape)},
        {"Y: format of rank 3", [] { return app(Prim::Format, -1, op(OpenRank3Shape)); }, Settle::Direct,
         num(OpenRank3Shape)},
        {"Y: dyadic format announces its left check",
         [] { return app(Prim::DyadicFormat, op(PairShape), op(OpenMatrixShape)); }, Settle::Direct,
         num(OpenMatrixShape), "LEFT SHAPE CHECK OF +. NOT YET IMPLEMENTED\n"},
        {"D: a 3 by 4 divided by a 3 by 2", [] { return app(Prim::MatrixDivide, vec({3, 4}), vec({3, 2})); },
         Settle::Direct, rowed({2, 2, 4})},
        {"G: transpose of a 2 by 3", [] { return app(Prim::Transpose, -1, vec({2, 3})); }, Settle::Compared,
         rowed({2, 3, 2})},
        {"O: outer product of a 2- and a 3-vector",
         [] { return app(outer_product_code(code(Prim::Times)), vec({2}), vec({3})); }, Settle::Compared,
         rowed({2, 2, 3})},
        {"I: inner product of a 2 by 3 and a 3 by 4",
         [] { return app(inner_product_code(code(Prim::Plus), code(Prim::Times)), vec({2, 3}), vec({3, 4})); },
         Settle::Compared, rowed({2, 2, 4})},
        {"a plus reduction of a 3 by 4",
         [] { return app(derived_code(OperatorKind::ReduceLast, code(Prim::Plus)), -1, vec({3, 4})); },
         Settle::Compared, num(TripleShape)},
        {"a plus reduction along the first axis of a 3 by 4",
         [] { return app(derived_code(OperatorKind::ReduceFirst, code(Prim::Plus)), -1, vec({3, 4})); },
         Settle::Compared, rowed({1, 4, NoLength})},
        {"a reduction of rank 3, whose rule stores the shape itself",
         [] { return app(derived_code(OperatorKind::ReduceLast, code(Prim::Maximum)), -1, vec({2, 3, 4})); },
         Settle::Compared, rowed({2, 2, 3})},
    });
}

TEST(ResultShape, TheFFamily)
{
    // The lengths come from the constant left operand: take 2 leaves 2 of the five elements, drop
    // 2 leaves 5 - 2 = 3. Both answers are predefined rows, so they are compared by number; the
    // reshape needs a row of its own and is compared by contents.
    run_shape_cases({
        {"take 2 of a 5-vector", [] { return app(Prim::Take, count(2), vec({5})); }, Settle::Compared,
         num(PairShape)},
        {"drop 2 of a 5-vector", [] { return app(Prim::Drop, count(2), vec({5})); }, Settle::Compared,
         num(TripleShape)},
        {"reshape by 2 3", [] { return app(Prim::Reshape, constant_vector({2, 3}), vec({6})); }, Settle::Compared,
         rowed({2, 2, 3})},
        // The compressed axis' length is left open, even for a constant mask.
        {"compress by 1 0 1", [] { return app(Prim::Compress, constant_vector({1, 0, 1}, TypeBool), vec({3})); },
         Settle::Compared, num(OpenVectorShape)},
    });
}

TEST(ResultShape, VectorResults)
{
    // Relies on the row for open rank 5 standing directly after the one for open rank 4 in the
    // predefined rows. A change to their order would make the cases that use this sum test another
    // shape.
    const int rank5 = OpenRank4Shape + 1;
    // Lengths 0 to 3 have predefined rows, so iota 3 answers with TripleShape, while iota 5 needs
    // a row of its own. A count that is unknown, negative or fractional leaves the length open.
    // Grade of a 5 by 2 matrix orders its rows and so has 5 elements; ravel of a 2 by 3 has 2
    // times 3, that is 6.
    run_shape_cases({
        {"grade of one element", [] { return app(Prim::GradeUp, -1, op(OneElementShape)); }, Settle::Direct,
         num(OneElementShape)},
        {"grade of an open vector", [] { return app(Prim::GradeUp, -1, op(OpenVectorShape)); }, Settle::Direct,
         num(OpenVectorShape)},
        {"grade of a 6-vector", [] { return app(Prim::GradeDown, -1, vec({6})); }, Settle::Direct,
         rowed({1, 6, NoLength})},
        {"grade of a matrix of five rows", [] { return app(Prim::GradeDown, -1, vec({5, 2})); }, Settle::Direct,
         Vector5},
        {"shape of a scalar", [] { return app(Prim::Shape, -1, op(ScalarShape)); }, Settle::Compared,
         num(EmptyVectorShape)},
        {"shape of an open matrix", [] { return app(Prim::Shape, -1, op(OpenMatrixShape)); }, Settle::Compared,
         num(PairShape)},
        {"shape of rank 3", [] { return app(Prim::Shape, -1, op(OpenRank3Shape)); }, Settle::Compared,
         num(TripleShape)},
        {"shape of the general shape", [] { return app(Prim::Shape, -1, op(GeneralShape)); }, Settle::Compared,
         num(OpenVectorShape)},
        {"shape of a 9-vector", [] { return app(Prim::Shape, -1, vec({9})); }, Settle::Compared,
         num(OneElementShape)},
        {"shape of a 2 by 3", [] { return app(Prim::Shape, -1, vec({2, 3})); }, Settle::Compared, num(PairShape)},
        {"shape of rank 5", [=] { return app(Prim::Shape, -1, op(rank5)); }, Settle::Compared, Vector5},
        {"ravel of a 2 by 3", [] { return app(Prim::Ravel, -1, vec({2, 3})); }, Settle::Compared,
         rowed({1, 6, NoLength})},
        {"iota 0", [] { return app(Prim::Iota, -1, count(0)); }, Settle::Compared, num(EmptyVectorShape)},
        {"iota 1", [] { return app(Prim::Iota, -1, count(1)); }, Settle::Compared, num(OneElementShape)},
        {"iota 2", [] { return app(Prim::Iota, -1, count(2)); }, Settle::Compared, num(PairShape)},
        {"iota 3", [] { return app(Prim::Iota, -1, count(3)); }, Settle::Compared, num(TripleShape)},
        {"iota 5", [] { return app(Prim::Iota, -1, count(5)); }, Settle::Compared, Vector5},
        {"iota of a variable", [] { return app(Prim::Iota, -1, op(ScalarShape)); }, Settle::Compared,
         num(OpenVectorShape)},
        {"iota of -1", [] { return app(Prim::Iota, -1, count(-1)); }, Settle::Compared, num(OpenVectorShape)},
        {"iota of 2.5", [] { return app(Prim::Iota, -1, count(2.5, TypeReal)); }, Settle::Compared,
         num(OpenVectorShape)},
        {"deal of 3 counts its left operand", [] { return app(Prim::Deal, count(3), count(10)); }, Settle::Compared,
         num(TripleShape)},
        {"deal of -2", [] { return app(Prim::Deal, count(-2), count(10)); }, Settle::Compared,
         num(OpenVectorShape)},
    });
}

}  // namespace

namespace {

TEST(ResultShape, MatrixDivisionHandsItsShapeToTheWalk)
{
    for (int mode : {0, 1}) {
        fresh_tables();
        const int X = app(Prim::MatrixDivide, vec({3, 4}), vec({3, 2}));
        walk_application(X, mode);
        // Unlike the other direct rules checked for it, this one writes the node and also puts the
        // same row number into the context, in both modes.
        EXPECT_EQ(Tw.RuleShapeResult, std::vector<int>{NodeShape[X]});
    }
}

TEST(ResultShape, TheShapeOfARankAboveThreeIsANewRowForTheWalk)
{
    // Mode 0 hands a new row to the walk; a predefined answer is not handed.
    for (int operand_shape : {OpenRank4Shape + 1, OpenMatrixShape}) {
        fresh_tables();
        const int X = app(Prim::Shape, -1, op(operand_shape));
        // Counted after the application is built, so a difference afterwards can only be a row
        // made by the rule.
        const int rows = ShapeCount;
        walk_application(X, 0);
        if (operand_shape == OpenMatrixShape) {
            EXPECT_TRUE(Tw.RuleShapeResult.empty());
            EXPECT_EQ(ShapeCount, rows);
        } else {
            EXPECT_EQ(Tw.RuleShapeResult, std::vector<int>{NodeShape[X]});
            // Rank 5 needs a vector of length 5, which has no predefined row, so exactly one is
            // made. For the matrix the answer is PairShape and the count stays put.
            EXPECT_EQ(ShapeCount, rows + 1);
        }
    }
}

TEST(ResultShape, TheShapeInTheRewalkKeepsAVectorOfTheRightLength)
{
    // The node holds a vector as long as the operand has axes: unchanged,
    // and no row is made for it.
    const struct {
        const char* what;
        // Run inside the case, because lengths_row adds its row to the tables that fresh_tables
        // has just set up.
        std::function<int()> held;
        int operand;
        // True only when the held shape has rank 1 and a known length equal to the operand's rank.
        // A 1 by 2 held for two axes fails on rank although it has two elements, and an open
        // vector fails because its length is not known.
        bool unchanged;
        // Read only where the held shape is not kept; otherwise the test asks for the held row
        // number itself.
        Shape answer;
    } cases[] = {
        {"two axes, a pair held", [] { return PairShape; }, OpenMatrixShape, true, num(PairShape)},
        {"five axes, a fresh 5-vector held", [] { return lengths_row({5}); }, OpenRank4Shape + 1, true, Vector5},
        {"five axes, an open vector held", [] { return OpenVectorShape; }, OpenRank4Shape + 1, false, Vector5},
        {"two axes, a triple held", [] { return TripleShape; }, OpenMatrixShape, false, num(PairShape)},
        {"open rank, an open vector held", [] { return OpenVectorShape; }, GeneralShape, false,
         num(OpenVectorShape)},
        {"two axes, a 1 by 2 held", [] { return lengths_row({1, 2}); }, OpenMatrixShape, false, num(PairShape)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tables();
        const int X = app(Prim::Shape, -1, op(c.operand));
        const int held = c.held();
        NodeShape[X] = held;
        // Taken after held() has run, so a row made for the held vector is not mistaken for one
        // made by the rule.
        const int rows = ShapeCount;
        EXPECT_EQ(step_name(walk_application(X, 1)), "compared");
        EXPECT_EQ(NodeShape[X], held);
        ASSERT_EQ(Tw.RuleShapeResult.size(), 1u);
        if (c.unchanged) {
            // The same number is required, not just equal contents: a new row with the same
            // lengths would look like a change when row numbers are compared.
            EXPECT_EQ(Tw.RuleShapeResult[0], held);
            EXPECT_EQ(ShapeCount, rows);
        } else {
            expect_shape(Tw.RuleShapeResult[0], c.answer);
        }
    }
}

TEST(ResultShape, TheShapeOfASymbolicShape)
{
    // A vector as long as the parameter's rank: its stand-in node is made
    // once, a variable node linked to the symbolic shape.
    fresh_tables();
    // The result is a negative number, which is why the parameter's entry is found under -s below.
    const int s = iNCX('P');
    const int X = app(Prim::Shape, -1, op(s));
    walk_application(X, 0);
    const int q = ParmShapeA[-s];
    // A fatal check, since q is used as an index right after and anything below the first program
    // node would read an unrelated entry.
    ASSERT_GE(q, FirstProgramNode);
    EXPECT_EQ(NodeKind[q], NodeKindCode::Var);
    EXPECT_EQ(NodeLink[q], s);
    const std::vector<double> by_stand_in{1, static_cast<double>(node_reference(q)), NoLength};
    EXPECT_EQ(row_of(NodeShape[X]), by_stand_in);
    EXPECT_EQ(Tw.RuleShapeResult, std::vector<int>{NodeShape[X]});
    const int again = app(Prim::Shape, -1, op(s));
    EXPECT_EQ(step_name(walk_application(again, 1)), "compared");
    EXPECT_EQ(ParmShapeA[-s], q);
    EXPECT_EQ(row_of(Tw.RuleShapeResult.at(0)), by_stand_in);
}

// A stand-in whose first push passes without changing the node and whose
// second one is refused.
class RefuseSecondPush : public RecordingPushes {
public:
    // Accepted pushes leave the node as it was, so the operand is still a matrix when the second
    // check looks at it.
    RefuseSecondPush() { apply = false; }
    int SBACKPUSH(int node, int shape) override
    {
        // Recording comes first, so the size already includes the current push: 1 for the first,
        // which passes, and 2 for the second, which is refused. Type pushes go into the same list,
        // so this works only where none comes before the shape pushes.
        RecordingPushes::SBACKPUSH(node, shape);
        return pushes.size() == 1 ? 1 : 0;
    }
};

TEST(ApplicationRules, Stops)
{
    const struct {
        const char* what;
        Build build;
        // With 0 the refused push itself causes the stop. With 1 pushes pass, and the stop must
        // come from a rule that finds the shape or the number of indices unacceptable.
        int answer;  // of the pushes
        // False lets a push report success without effect. Grade of rank 3 depends on this: the
        // push to a vector passes, the operand still has rank 3, and the rule's own check must
        // stop the walk.
        bool apply;  // a passing push changes the node
        std::string out;
    } cases[] = {
        {"grade of rank 3 the vector push leaves as it was", [] { return app(Prim::GradeUp, -1, op(OpenRank3Shape)); },
         1, false, framed("GRADE UP or DOWN takes only vector or matrix.")},
        {"grade of a symbolic shape", [] { return app(Prim::GradeDown, -1, op(iNCX('P'))); }, 1, false,
         framed("GRADE UP or DOWN takes only vector or matrix.")},
        {"format of rank 4", [] { return app(Prim::Format, -1, op(OpenRank4Shape)); }, 1, true,
         framed("GENERAL +. NOT IMPLEMENTED")},
        {"format of open rank", [] { return app(Prim::Format, -1, op(GeneralShape)); }, 1, true,
         framed("GENERAL +. NOT IMPLEMENTED")},
        {"format of a symbolic shape", [] { return app(Prim::Format, -1, op(iNCX('P'))); }, 1, true,
         framed("GENERAL +. NOT IMPLEMENTED")},
        {"shape of an operand without shape", [] { return app(Prim::Shape, -1, op(NoShape)); }, 1, true,
         framed(ErrorMessages(48))},
        {"a vector count of deal the push refuses", [] { return app(Prim::Deal, op(OpenVectorShape), count(10)); },
         0, true, framed(ErrorMessages(46))},
        {"a vector count of iota the push refuses", [] { return app(Prim::Iota, -1, op(OpenVectorShape)); }, 0, true,
         framed(ErrorMessages(46))},
        {"counts of take the push refuses", [] { return app(Prim::Take, op(OpenMatrixShape), vec({5})); }, 0, true,
         framed(ErrorMessages(48))},
        {"two indices for a vector", [] { return app(Prim::Index, vec({5}), index_list(2)); }, 1, true,
         framed(ErrorMessages(49))},
        {"eight indices", [] { return app(Prim::Index, op(GeneralShape), index_list(8)); }, 1, true,
         framed("COMPILER RESTRICTS RANK OF DATA TO <=7. RK=8")},
        {"two rotation amounts for a vector", [] { return app(Prim::Rotate, op(PairShape), vec({5})); }, 1, true,
         framed("RANK ERROR IN ROTATE")},
        {"a monadic code used dyadically", [] { return app(Prim::Reverse, op(OpenVectorShape), op(OpenVectorShape)); },
         1, true, framed("COMPILER ERROR IN SHAPE HANDLING.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The rewalk has to refuse the same applications with the same text, so neither mode may
        // skip a check.
        for (int mode : {0, 1}) {
            fresh_tables();
            const int X = c.build();
            RecordingPushes rec;
            rec.answer = c.answer;
            rec.apply = c.apply;
            RequirementPushScope scope(rec);
            auto [status, out] = run_captured([&] { walk_application(X, mode); });
            EXPECT_EQ(status, 99);
            EXPECT_EQ(out, c.out);
        }
    }
}

TEST(ApplicationRules, TheFFamilysLeftOperandMustBecomeAVector)
{
    // Reshape's letter V asks for a vector and leaves a matrix; the check
    // of the F family asks again and is refused.
    fresh_tables();
    const int left = op(OpenMatrixShape);
    const int X = app(Prim::Reshape, left, vec({6}));
    RefuseSecondPush rec;
    RequirementPushScope scope(rec);
    auto [status, out] = run_captured([&] { walk_application(X, 0); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed(ErrorMessages(47)));
    // Both requests are the same push onto the same node. Seeing two entries proves that the stop
    // came from the second check and not from the first.
    EXPECT_EQ(rec.pushes, (std::vector<RecordedPush>{{'S', left, OpenVectorShape, -1}, {'S', left, OpenVectorShape, -1}}));
}

TEST(ApplicationRules, TheCatenationLetterDoesNotReachTheResultRules)
{
    fresh_tables();
    const int X = app(Prim::Catenate, vec({2}), vec({3}));
    // Catenation is normally settled in complete_application. Calling the result rules directly
    // goes around that step, and they must stop instead of inventing a shape for a letter they do
    // not handle.
    Tw = ShapeWalkContext{};
    set_walk_context(X);
    auto [status, out] = run_captured([] { application_result(0); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed("COMPILER ERROR"));
}

// ---- on parsed workspaces ----------------------------------------------------

const Workspace Indexing = {{"MAIN", {"MAIN X", "A<-+/X", "B<-X+X", "C<-X[;2]", "D<-X[1;2;3;4]", "E<-X[1;2;3]"}}};

TEST(ParsedApplications, APlusReductionRecordsItsAssignedVariable)
{
    // In propagation, unless it reduces the empty vector; the plus of two
    // operands records in both modes.
    const struct {
        const char* what;
        int line;
        int code;
        int mode;
        int shape;  // of X
        bool recorded;
    } cases[] = {
        {"plus reduction, mode 0", 1, derived_code(OperatorKind::ReduceLast, code(Prim::Plus)), 0, OpenVectorShape,
         true},
        {"plus reduction, mode 1", 1, derived_code(OperatorKind::ReduceLast, code(Prim::Plus)), 1, OpenVectorShape,
         false},
        {"plus reduction of the empty vector", 1, derived_code(OperatorKind::ReduceLast, code(Prim::Plus)), 0,
         EmptyVectorShape, false},
        {"plus, mode 0", 2, code(Prim::Plus), 0, OpenVectorShape, true},
        {"plus, mode 1", 2, code(Prim::Plus), 1, OpenVectorShape, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(compile_and_give(Indexing, TypeInt, c.shape));
        // Emptied after compiling, so that the list holds nothing but what this one walk records.
        AssignedVarList.clear();
        walk_application(app_at(c.line, c.code), c.mode);
        const int target = variable_named(c.line == 1 ? "A" : "B");
        EXPECT_EQ(AssignedVarList, c.recorded ? std::vector<int>{target} : std::vector<int>{});
    }
}

TEST(ParsedApplications, IndexingByItsParts)
{
    // X[;2] of a 3 by 4 matrix is a vector of 3.  Four indices make an
    // array of open rank a rank-4 array of open lengths, handed to the
    // walk; three indices for a known matrix are an indexing error.
    ASSERT_TRUE(compile_and_give(Indexing, TypeInt, GeneralShape));
    const int matrix = lengths_row({3, 4});
    set_node(var_at(3, "X"), TypeInt, matrix);
    // The elided index stands for an open vector of indices; the index
    // list is walked first.
    const int list = app_at(3, Prim::IndexSep);
    // The left part of the separator in X[;2] is the omitted index. It gets its type and shape by
    // hand, as the test walks single applications and not the whole statement.
    set_node(OpLeft[NodeLink[list]], TypeInt, OpenVectorShape);
    walk_application(list, 0);
    const int elided = app_at(3, Prim::Index);
    walk_application(elided, 0);
    // The index 2 removes the second axis and the omitted one keeps the three rows, so the answer
    // is the predefined row for three elements.
    EXPECT_EQ(NodeShape[elided], TripleShape);

    const int four = app_at(4, Prim::Index);
    walk_application(four, 0);
    // The shape is read from the array operand and not from the indexing: four indices show that X
    // must have four axes, so its general shape is narrowed. Every length stays open, since
    // indices say nothing about extents.
    const int rank4 = NodeShape[var_at(4, "X")];
    EXPECT_EQ(row_of(rank4), (std::vector<double>{4, OpenLength, OpenLength}));
    EXPECT_EQ(Tw.RuleShapeResult, std::vector<int>{rank4});

    // With two known axes there is nothing left to narrow, so three indices contradict the shape
    // and the walk stops with row 49.
    set_node(var_at(5, "X"), TypeInt, matrix);
    auto [status, out] = run_captured([] { walk_application(app_at(5, Prim::Index), 0); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed(ErrorMessages(49)));
}

TEST(ParsedApplications, ReshapeByTheEmptyCharacterVector)
{
    // The empty character vector as shape vector gives a scalar of the
    // right operand's type.
    // (The parser refuses a character literal there; a variable can hold one.)
    const Workspace ws = {{"MAIN", {"MAIN X", "E<-''", "A<-E#X"}}};
    ASSERT_TRUE(compile_and_give(ws, TypeReal, OpenVectorShape));
    const int empty = app_at(2, Prim::Reshape);
    set_node(OpLeft[NodeLink[empty]], TypeChar, EmptyVectorShape);
    walk_application(empty, 0);
    // The type comes from X, which was given as real; the character type of the shape vector must
    // not reach the result.
    EXPECT_EQ(NodeType[empty], TypeReal);
    EXPECT_EQ(NodeShape[empty], ScalarShape);
}

}  // namespace
