// The lines of vector reductions (PFREDUCT, RQMAXMIN), the stops of the
// codes that have no reduction, and the one comparison condition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/consttext.h"
#include "codegen/exprstate.h"
#include "codegen/services/compare_text.h"
#include "codegen/primitives/reduce.h"
#include "codegen/primitives/scalar.h"
#include "exprlist_fixture.h"
#include "genstore_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

// f/V of a fixed-size vector of `count` elements into the scalar Z; the
// variables are numbered 20 (Z) and 21 (V) as the worked examples name them.
struct ReduceFixture : testing::Test {
    // Builds one f/V statement in a fresh store, has reduction_of generate its lines and keeps the
    // returned context in State. The next call resets the store, so a test reads code_lines()
    // before it reduces again.
    void reduce(int f, int type, int count, int target_type)
    {
        fresh_store_state();
        int v = -1;
        // Scalars are made until one gets number 20, so Z is v20 and the argument made next is
        // v21. Making the two in the other order would change the names in the expected lines.
        do
            v = make_variable(target_type, StoreScalar, ScalarShape);
        while (v < 20);
        const int z = v;
        const int arg = make_variable(type, StoreFixedArray, make_shape(1, count));
        // The guard against an empty maximum or minimum quotes this name in its message.
        VarCName[arg] = make_name8("V");
        compile_node(target_type, ScalarShape);
        Expr.Saved.ExprOpCodes = derived_code(OperatorKind::ReduceLast, f);
        Naming.TARG = z;
        Naming.TargetTypes = target_type;
        right_operand(-1, arg, type);
        State = reduction_of(Naming, request_in_hand(Naming));
    }
    ReductionContext State;  // what the last reduce() left
};

TEST_F(ReduceFixture, WorkedExamplesAndTheRealMaximum)
{
    // The reduction runs from right to left: t starts at v21[9], then v1 goes from 8 down to 0 and
    // each new element becomes the left operand. The test for an empty argument is written even
    // though the length is a constant 10.
    reduce(code(Prim::Plus), TypeInt, 10, TypeInt);
    EXPECT_EQ(code_lines(), (Lines{"/*   REDUCT generates the following code */", "  if (10== 0)", "   t= 0;",
                                   "  else {t= v21[10-1];", "  for (v1=10-2; v1>=0; v1--)", "  t=v21[v1]+t;}",
                                   "  v20=t;"}));
    // Booleans are packed 32 to a word, so 40 elements take (31+40)>>5 = 2 words. The loop tests a
    // word at a time and leaves at the first nonzero one, since a single true element settles an
    // or.
    reduce(code(Prim::Or), TypeBool, 40, TypeBool);
    EXPECT_EQ(code_lines(), (Lines{"/*   REDUCT generates the following code */", "t= 0;", "r0 =40;", "if (r0==0)",
                                   "   t= 0;", "else {r1= (31+r0)>>5;", "  for (v1=0; v1<r1; v1++)",
                                   "  if (0!=v21[v1])", "  {t=1; break;}", "  }v20=t;"}));
    // An empty real vector gives the smallest real.
    reduce(code(Prim::Maximum), TypeReal, 10, TypeReal);
    const Lines got = code_lines();
    // Asserted first because the lines below are picked by index.
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[2], "   d= minn;");
    EXPECT_EQ(got[5], "  d=max(v21[v1],d);}");
}

TEST_F(ReduceFixture, AndTestsTheLastWordOnItsElements)
{
    // For 40 elements r1 is 2, so the loop covers word 0 and leaves v1 at 1 for the last word.
    // Shifting 40 left by 27 and back keeps its low five bits, tl = 8, the elements held in that
    // word. A count of 64 gives 0 there, and the last word is tested whole. A zero bit found in
    // the loop jumps to l2, past the last test, which would otherwise overwrite t.
    reduce(code(Prim::And), TypeBool, 40, TypeBool);
    const Lines got = code_lines();
    const Lines want{"t= 1;", "r0 =40;", "if (r0==0)", "   t= 1;", "else {r1= (31+r0)>>5;",
                     "  for (v1=0; v1<r1-1; v1++)", "  if (0!=~v21[v1])", "  {t=0; goto l2;}",
                     "  if (0 != (tl = (unsigned)r0<<27))", "    { tl>>=27;",
                     "  t= 0==~(v21[v1]|((alf<<tl)>>tl));}", "  else t= 0==~v21[v1];", "l2:;", "  }v20=t;"};
    EXPECT_EQ(Lines(got.begin() + 1, got.end()), want);
}

TEST_F(ReduceFixture, BooleanTimesMaxAndMinAreAndOrAnd)
{
    // On 0 and 1, times and minimum agree with and, and maximum agrees with or, so the word loops
    // serve them too. They differ for an empty argument: maximum and minimum write the run-time
    // guard there instead of the identity of or or and.
    const struct {
        Prim f;
        Prim as;
        const char* empty;  // the line of an empty argument
    } rows[] = {
        {Prim::Times, Prim::And, "   t= 1;"},
        {Prim::Maximum, Prim::Or, "{printf(\"change var V to floating point for empty maxmin. \\n\");"},
        {Prim::Minimum, Prim::And, "{printf(\"change var V to floating point for empty maxmin. \\n\");"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(get_sym({code(r.f)}));
        reduce(code(r.f), TypeBool, 40, TypeBool);
        // The saved code now names the function whose loop is used, while ReduceFnCode keeps the
        // one that was asked for.
        EXPECT_EQ(Expr.Saved.ExprOpCodes, derived_code(OperatorKind::ReduceLast, code(r.as)));
        EXPECT_EQ(State.ReduceFnCode, code(r.f));
        EXPECT_EQ(code_lines()[4], r.empty);
    }
}

TEST_F(ReduceFixture, CodesWithoutAReductionStop)
{
    const struct {
        Prim f;
        std::string message;
    } rows[] = {
        {Prim::BoolFn14, "~+/ and ~^./ not yet implemented."},
        {Prim::BoolFn15, "~+/ and ~^./ not yet implemented."},
        {Prim::Reshape, "Reduction on # not yet supported."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.message);
        // These codes end generation with status 99, so the call runs under capture and is judged
        // by its status and output.
        const auto [status, out] = run_captured([&] { reduce(code(r.f), TypeInt, 10, TypeInt); });
        EXPECT_EQ(status, 99);
        EXPECT_NE(out.find("\n" + r.message + "\n"), std::string::npos) << out;
    }
}

TEST_F(ReduceFixture, ABooleanTargetHeldInAnArrayStops)
{
    // Built by hand because reduce() makes a scalar target, and this stop needs a boolean one
    // stored as a fixed array.
    const auto [status, out] = run_captured([&] {
        fresh_store_state();
        const int z = make_variable(TypeBool, StoreFixedArray, make_shape(1, 1));
        const int arg = make_variable(TypeInt, StoreFixedArray, make_shape(1, 10));
        compile_node(TypeBool, ScalarShape);
        Expr.Saved.ExprOpCodes = derived_code(OperatorKind::ReduceLast, code(Prim::Equal));
        Naming.TARG = z;
        right_operand(-1, arg, TypeInt);
        PFREDUCT(request_in_hand(Naming), kav::Naming);
    });
    EXPECT_EQ(status, 99);
    EXPECT_NE(out.find("\nThe target type of the REDUCT is bool. & the length > 1. We need to pack them but the code is "
                       "not implemented yet.\n"),
              std::string::npos)
        << out;
}

TEST_F(ReduceFixture, NonBooleanOrAndAndAccumulate)
{
    // An integer argument has one element per word, so and takes the plain accumulating loop with
    // & and no early exit.
    reduce(code(Prim::And), TypeInt, 10, TypeInt);
    const Lines got = code_lines();
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[2], "   t= 1;");
    EXPECT_EQ(got[5], "  t=v21[v1]&t;}");
}

TEST_F(ReduceFixture, ComparisonStepsOfRealsAreTolerantIntoTheRealAccumulator)
{
    // The target is boolean, but the real argument makes the accumulator d. The first operand of
    // each step is the new element, the second the result so far.
    reduce(code(Prim::Equal), TypeReal, 10, TypeBool);
    const Lines got = code_lines();
    // The step is one statement, continued over rows by GEN.
    std::string all;
    // A row ending in a backslash is joined to the next without a line break, so the search sees
    // the whole statement.
    for (const std::string& l : got)
        all += l.empty() || l.back() != '\\' ? l + "\n" : l.substr(0, l.size() - 1);
    EXPECT_NE(all.find("  d=(v21[v1]==d||fabs(v21[v1]-d)-QDCT*max(fabs(v21[v1]),fabs(d))<=0);}\n"), std::string::npos) << all;
    EXPECT_NE(all.find("  v20=d;\n"), std::string::npos);
}

TEST(Rqmaxmin, IdentityOrTheRunTimeGuard)
{
    // The same "0" is passed in each row. It is stored as the identity for plus, and for maximum
    // when the accumulator is d; minimum into t gets the guard, which ends the generated program
    // with 99.
    const struct {
        int code;
        const char* acc;
        Lines lines;
    } rows[] = {
        {code(Prim::Plus), "t", {"   t= 0;"}},
        {code(Prim::Maximum), "d", {"   d= 0;"}},
        {code(Prim::Minimum), "t",
         {"{printf(\"change var AB to floating point for empty maxmin. \\n\");", " exit(99);}"}},
    };
    for (const auto& r : rows) {
        fresh_store_state();
        const int v = make_variable(TypeInt, StoreFixedArray, make_shape(1, 3));
        VarCName[v] = make_name8("AB");
        right_operand(-1, v, TypeInt);
        RQMAXMIN(Naming, {r.code}, "0", r.acc);
        EXPECT_EQ(code_lines(), r.lines);
    }
}

TEST(Rqmaxmin, AConstantArgumentNamesTheTarget)
{
    fresh_store_state();
    const int z = make_variable(TypeInt, StoreScalar, ScalarShape);
    VarCName[z] = make_name8("Z");
    Naming.TARG = z;
    // A constant argument has no variable, hence the -1, so the message has to take its name from
    // TARG.
    right_operand(make_number(0, TypeInt, 0, make_shape(1, 0)), -1, TypeInt);
    RQMAXMIN(Naming, {code(Prim::Maximum)}, "0", "t");
    EXPECT_EQ(code_lines()[0], "{printf(\"change var Z to floating point for empty maxmin. \\n\");");
}

TEST(Qmaxmin, MaxAndMinOnly)
{
    // One string is passed through all three calls: plus must leave it alone, and the other two
    // overwrite it. The smallest value suits an empty maximum because any element then replaces
    // it.
    std::string identity = "1";
    QMAXMIN({code(Prim::Plus)}, identity);
    EXPECT_EQ(identity, "1");
    QMAXMIN({code(Prim::Maximum)}, identity);
    EXPECT_EQ(identity, "minn");
    QMAXMIN({code(Prim::Minimum)}, identity);
    EXPECT_EQ(identity, "maxn");
}

TEST(ComparisonCondition, TolerantForRealsExactOtherwise)
{
    // The tolerant part fails for an infinite difference: only the exact
    // test can hold when a value is infinite.
    const std::string within = "fabs(a-b)-QDCT*max(fabs(a),fabs(b))<=0";
    const std::string eq = "(a==b||" + within + ")";
    const struct {
        Prim code;
        std::string tolerant, exact;
    } rows[] = {
        {Prim::Less, "(a<b)", "(a<b)"},
        {Prim::LessEq, "(a<=b||" + within + ")", "(a<=b)"},
        {Prim::GreaterEq, "(a>=b||" + within + ")", "(a>=b)"},
        {Prim::Greater, "(a>b)", "(a>b)"},
        {Prim::NotEqual, "(!" + eq + ")", "(a!=b)"},
        {Prim::Equal, eq, "(a==b)"},
    };
    for (const auto& r : rows) {
        const int c = code(r.code);
        SCOPED_TRACE(c);
        // One real operand is enough for the tolerant form. Strict less and greater have no
        // tolerant part, so their two texts are the same.
        EXPECT_EQ(comparison_condition(c, "a", "b", comparison_mode(c, TypeReal, TypeInt, false)), r.tolerant);
        EXPECT_EQ(comparison_condition(c, "a", "b", comparison_mode(c, TypeInt, TypeBool, false)), r.exact);
        // A comparison with the constant 0 is exact.
        EXPECT_EQ(comparison_condition(c, "a", "b", comparison_mode(c, TypeInt, TypeReal, true)), r.exact);
    }
}

}  // namespace
