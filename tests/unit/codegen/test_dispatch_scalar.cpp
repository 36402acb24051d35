// The path of the dyadic scalar functions: the target kept or a scratch
// buffer of the result's type, the conformability check that may end the
// list, the known empty array, and the widening of one packed-boolean
// operand of a comparison.
#include <gtest/gtest.h>

#include "analysis/typeshape/shapes.h"
#include "codegen/exprwalk.h"
#include "exprlist_fixture.h"
#include "generator_recorder.h"
#include "tables/primitives.h"

namespace {

using namespace kav;
using namespace kavtest;

// A an integer vector of three, B a boolean and X a real one.
const Workspace Scalars = {
    {"MAIN", {"R<-MAIN A", "B<-A>2", "X<-A%2", "A<A", "B^B", "A+A", "B=A", "R<-X"}},
};
constexpr int Compare = 3, And = 4, Sum = 5, Mixed = 6;

class DyadicScalar : public testing::Test {
protected:
    void SetUp() override
    {
        auto [status, out] = analysed(Scalars, "MAIN I", {1, 1, 3});
        ASSERT_EQ(status, -1) << out;
        a = variable_named("A"), b = variable_named("B"), x = variable_named("X");
        ASSERT_EQ(VarType[b], TypeBool);
        ASSERT_EQ(VarType[x], TypeReal);
        for (int v : {a, b, x})
            VSTOFMT[v] = StoreFixedArray;
    }
    // Line L's operation with target `targ` and its operands given, run
    // from the dyadic scalar path to its end.
    static std::pair<int, std::string> run_scalar(int L, int targ, const std::vector<double>& left,
                                                  const std::vector<double>& right, Result* result = nullptr,
                                                  Result* at_entry = nullptr)
    {
        ListWalk w = standing_at(operation_of(L), targ, right);
        ExprListSaved& e = Expr.Saved;
        e.LeftOpConst = static_cast<int>(left[0]);
        e.LeftOpVar = static_cast<int>(left[1]);
        Naming.LeftOpTypes = static_cast<int>(left[2]);
        e.LeftOpRef = {e.LeftOpConst, e.LeftOpVar, Naming.LeftOpTypes};
        Naming.LeftOpInfo = CONVERT({left[0], left[1], left[2]});
        Expr.Unsaved.KeepTemps = 0;
        if (at_entry)
            *at_entry = e.ListResult;
        return run_captured([&] {
            const Result r = w.run(WalkStep::DyadicScalar);
            if (result)
                *result = r;
        });
    }
    std::vector<double> var(int v) const { return {-1, double(v), double(VarType[v])}; }
    RecordedWalk recorded;
    RecordedGenerators generators;
    int a = -1, b = -1, x = -1;
};

// A logical or comparison result of another type than the program
// variable it is aimed at is built in the boolean buffer and stored into
// that variable; a scalar or one-element result, a buffer or temporary,
// a variable of the result's type and any arithmetic keep the target.
TEST_F(DyadicScalar, TheTargetOrTheBufferOfTheResultsType)
{
    using enum Gen;
    const std::vector<double> bool_buffer = {-1, 4, TypeBool};
    const struct {
        const char* what;
        int line;
        int targ;  // -1: A, -2: B, -3: X
        int shape;
        int kept;
        int targ_at_call;
        std::vector<Gen> routines;
        bool buffer_stored;
    } cases[] = {
        {"a comparison into an integer variable", Compare, -1, -1, 0, 4, {SFSHAPECK, PFCOMPB}, true},
        {"a comparison into a boolean variable", Compare, -2, -1, 1, -2, {SFSHAPECK, PFCOMPB}, false},
        {"a comparison into the integer buffer", Compare, 5, -1, 1, 5, {SFSHAPECK, PFCOMPB}, false},
        {"a comparison into a typed temporary", Compare, 17, -1, 1, 17, {SFSHAPECK, PFCOMPB}, false},
        {"a scalar comparison into an integer variable", Compare, -1, ScalarShape, 1, -1, {SFSHAPECK, PFCOMPB}, false},
        {"a one-element comparison", Compare, -1, OneElementShape, 1, -1, {SFSHAPECK, PFCOMPB}, false},
        {"and into an integer variable", And, -1, -1, 0, 4, {SFSHAPECK, PFLOGIC}, true},
        {"and into a real variable", And, -3, -1, 0, 4, {SFSHAPECK, PFLOGIC}, true},
        {"and into a boolean variable", And, -2, -1, 1, -2, {SFSHAPECK, PFLOGIC}, false},
        {"a sum into a boolean variable", Sum, -2, -1, 1, -2, {SFSHAPECK, PFSCALAR}, false},
        {"a sum into a real variable", Sum, -3, -1, 1, -3, {SFSHAPECK, PFSCALAR}, false},
    };
    const auto target = [&](int t) { return t == -1 ? a : t == -2 ? b : t == -3 ? x : t; };
    for (const auto& c : cases) {
        const int n = operation_of(c.line);
        const int kept_shape = NodeShape[n];
        if (c.shape >= 0)
            NodeShape[n] = c.shape;
        const int operand = c.line == Compare || c.line == Sum ? a : b;
        HandedValues.clear();
        GenCalls.clear();
        const auto [status, out] = run_scalar(c.line, target(c.targ), var(operand), var(operand));
        NodeShape[n] = kept_shape;
        EXPECT_EQ(status, -1) << c.what << out;
        EXPECT_EQ(Expr.Unsaved.TargetKept, c.kept) << c.what;
        ASSERT_EQ(RecordedGenerators::routines(), c.routines) << c.what;
        for (const GenCall& g : GenCalls) {
            EXPECT_EQ(g.targ, target(c.targ_at_call)) << c.what;
            EXPECT_EQ(g.saved_targ == target(c.targ), c.kept == 0) << c.what;
        }
        if (c.line != Sum) {
            EXPECT_EQ(GenCalls[1].request.Code, OpCode[NodeLink[n]]) << c.what;
        }
        const Refs stored = c.buffer_stored ? Refs{{target(c.targ), bool_buffer}} : Refs{};
        EXPECT_EQ(HandedValues, stored) << c.what;
        if (c.buffer_stored) {
            EXPECT_EQ(Naming.TARG, target(c.targ)) << c.what;
        }
    }
}

// A conformability check that answers the list done ends the list with
// its value as it stood: no generator and no store follow, also with the
// target set aside.  Its code is kept in GenReturn either way.
TEST_F(DyadicScalar, AZeroFromTheShapeCheckEndsTheList)
{
    const struct {
        GenResult answer;
        int targ;
        std::vector<Gen> routines;
    } cases[] = {
        {{.GenReturn = 0, .ListDone = true}, b, {Gen::SFSHAPECK}},
        {{.GenReturn = 1, .ListDone = true}, b, {Gen::SFSHAPECK}},
        {{.GenReturn = 0, .ListDone = true}, a, {Gen::SFSHAPECK}},
        {{.GenReturn = 1}, b, {Gen::SFSHAPECK, Gen::PFCOMPB}},
        {{}, b, {Gen::SFSHAPECK, Gen::PFCOMPB}},
    };
    for (const auto& c : cases) {
        RecordedGenerators::answer(Gen::SFSHAPECK, c.answer);
        HandedValues.clear();
        GenCalls.clear();
        Result r, at_entry;
        const auto [status, out] = run_scalar(Compare, c.targ, var(a), var(a), &r, &at_entry);
        EXPECT_EQ(status, -1) << out;
        EXPECT_EQ(RecordedGenerators::routines(), c.routines) << c.answer.GenReturn;
        if (c.routines.size() == 1) {
            EXPECT_EQ(r, at_entry) << c.answer.GenReturn;
        }
        EXPECT_EQ(HandedValues, Refs{}) << c.answer.GenReturn;
        EXPECT_EQ(Expr.Saved.GenReturn, c.answer.GenReturn);
    }
}

// A result known to have no elements needs no code past the check; a
// vector never counts as such, nor an array with all lengths nonzero.
TEST_F(DyadicScalar, AKnownEmptyArrayNeedsNoCode)
{
    const struct {
        std::vector<double> lengths;
        std::vector<Gen> routines;
    } cases[] = {
        {{3, 0}, {Gen::SFSHAPECK}},
        {{0, 3}, {Gen::SFSHAPECK}},
        {{2, 0, 4}, {Gen::SFSHAPECK}},
        {{2, 3}, {Gen::SFSHAPECK, Gen::PFSCALAR}},
        {{3}, {Gen::SFSHAPECK, Gen::PFSCALAR}},
    };
    const int n = operation_of(Sum);
    for (const auto& c : cases) {
        NodeShape[n] = sHAPE(c.lengths);
        GenCalls.clear();
        const auto [status, out] = run_scalar(Sum, a, var(a), var(a));
        EXPECT_EQ(status, -1) << c.lengths.size() << out;
        EXPECT_EQ(RecordedGenerators::routines(), c.routines) << c.lengths.size() << " " << c.lengths[0];
    }
    NodeShape[n] = OpenRank3Shape;  // a length open: generated
    GenCalls.clear();
    run_scalar(Sum, a, var(a), var(a));
    EXPECT_EQ(RecordedGenerators::routines(), (std::vector<Gen>{Gen::SFSHAPECK, Gen::PFSCALAR}));
}

// A comparison of operands of two types widens a packed-boolean array,
// the right one first, into the integer buffer, or into an integer array
// temporary when the other operand is held in that buffer; a one-element
// boolean, two booleans and two numeric types stay as they are.
TEST_F(DyadicScalar, APackedBooleanOperandOfAComparisonIsWidened)
{
    const std::vector<double> int_buffer = {-1, 5, TypeInt};
    const std::vector<double> one_bool = {FalseConst, -1, TypeBool};
    const int int_vector_temp = FirstTempVar;
    const std::vector<double> int_temp = {-1, double(int_vector_temp), TypeInt};
    const struct {
        const char* what;
        std::vector<double> left, right;
        Refs handed;
        std::vector<double> left_at_call, right_at_call;
    } cases[] = {
        {"right boolean", var(a), var(b), {{5, var(b)}}, var(a), int_buffer},
        {"left boolean", var(b), var(a), {{5, var(b)}}, int_buffer, var(a)},
        {"left boolean, right real", var(b), var(x), {{5, var(b)}}, int_buffer, var(x)},
        {"a one-element boolean on the right", var(a), one_bool, {}, var(a), one_bool},
        {"two booleans", var(b), var(b), {}, var(b), var(b)},
        {"integer and real", var(a), var(x), {}, var(a), var(x)},
        // The other operand in the integer buffer (B=-B): the copy goes to
        // the integer vector temporary instead of overwriting it.
        {"left boolean, right in the integer buffer", var(b), int_buffer, {{int_vector_temp, var(b)}}, int_temp,
         int_buffer},
        {"right boolean, left in the integer buffer", int_buffer, var(b), {{int_vector_temp, var(b)}}, int_buffer,
         int_temp},
    };
    for (const auto& c : cases) {
        HandedValues.clear();
        GenCalls.clear();
        const auto [status, out] = run_scalar(Mixed, b, c.left, c.right);
        EXPECT_EQ(status, -1) << c.what << out;
        EXPECT_EQ(HandedValues, c.handed) << c.what;
        ASSERT_EQ(RecordedGenerators::routines(), (std::vector<Gen>{Gen::SFSHAPECK, Gen::PFCOMPB})) << c.what;
        EXPECT_EQ(GenCalls[1].right_ref, c.right_at_call) << c.what;
        const std::array<int, 3>& l = Expr.Saved.LeftOpRef;
        EXPECT_EQ((std::vector<double>{double(l[0]), double(l[1]), double(l[2])}), c.left_at_call) << c.what;
        EXPECT_EQ(Naming.LeftOpTypes, int(c.left_at_call[2])) << c.what;
        EXPECT_EQ(Naming.RightOpTypes, int(c.right_at_call[2])) << c.what;
        EXPECT_EQ(Naming.LeftOpInfo.Type, int(c.left_at_call[2])) << c.what;
        EXPECT_EQ(Naming.RightOpInfo.Type, int(c.right_at_call[2])) << c.what;
    }
}

}  // namespace
