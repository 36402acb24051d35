// The C texts of the scalar functions: the returned text and the pieces
// around it, by code, mode and operand types; the circle's selectors; the
// warnings and the stops.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/command.h"
#include "codegen/exprstate.h"
#include "codegen/primitives/scalar.h"
#include "generator_recorder.h"
#include "genstore_fixture.h"
#include "scan_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

// NaN stands for "no value given", in the right-constant column and in the step of circle_left().
// NaN is unequal even to itself, so it has to be tested with std::isnan, and every ordinary
// number, 0 included, stays usable as a value.
constexpr double None = std::numeric_limits<double>::quiet_NaN();
constexpr int B = TypeBool, I = TypeInt, E = TypeReal;

// Numbers of the variables operands() made last. Each call overwrites them, so a test that names a
// variable or points an operand at one has to do so after operands().
int LeftVar = -1, RightVar = -1;

// The whole output of a stop: the message between the fixed first line and the line giving the
// stop's place. Every stop tested below ends at the same place.
std::string walk_error_text(const std::string& text)
{
    return "Error generating code in one function -- do more things -- \n" + text +
           "\none KAV line is missing. (stop at mox287, line 40).\n";
}

// The operands of the node: a variable each, or a constant right operand
// of one element with the given value.
void operands(int left, int right, int target, double right_const = None)
{
    // The state is renewed before the variables are made, so the numbers kept in LeftVar and
    // RightVar belong to the state PICKPFC will read.
    fresh_store_state();
    LeftVar = make_variable(left, StoreVectorDescriptor, 3);
    RightVar = make_variable(right, StoreVectorDescriptor, 3);
    // The values are type, rank, constant flag, number and element count: here an integer, boolean
    // or real vector variable of 3 elements.
    Naming.LeftOpInfo = {left, 1, 0, LeftVar, 3};
    Naming.RightOpInfo = {right, 1, 0, RightVar, 3};
    // The constant replaces only the operand's description; RightVar is still made. With 0.5 the
    // right operand becomes a rank 0 constant of one element, which is what lets the power rows
    // pick a square root.
    if (!std::isnan(right_const))
        Naming.RightOpInfo = {right, 0, 1, make_number(right_const, right), 1};
    Naming.LeftOpTypes = left;
    Naming.RightOpTypes = right;
    Naming.TargetTypes = target;
    // Markers that show where each operand's text ends up. PICKPFC edits these two texts in place
    // ("L" becomes "max(L"), so they must be set afresh before a call whose texts are compared.
    Naming.LeftElemText = "L";
    Naming.RightElemText = "R";
    // 0 stands for a dyadic function here; the test of unsupported functions sets 1 for its
    // monadic row.
    Expr.Unsaved.KeepTemps = 0;
}

// Everything one call leaves behind, in the order the expected values are written. The defaulted
// comparison covers all seven texts, so a stray piece fails a row as surely as a wrong operator
// does.
struct Pieces {
    std::string text, left, right, suffix, close, call_close, prefix;
    bool operator==(const Pieces&) const = default;
};
// GoogleTest finds this function by its name and argument type and uses it to print both sides of
// a failed comparison.
void PrintTo(const Pieces& p, std::ostream* os)
{
    *os << "{" << p.text << " | " << p.left << " | " << p.right << " | " << p.suffix << " | " << p.close << " | "
        << p.call_close << " | " << p.prefix << "}";
}

// Runs PICKPFC on the operands set up beforehand and gathers its two kinds of result: the operand
// texts it rewrote in Naming, and the pieces it returned. Naming is read only after the call,
// since before it the texts are still the plain markers.
Pieces pick(int mode, Prim c)
{
    const OperatorTexts t = PICKPFC(Naming, mode, {code(c)});
    Pieces p;
    p.text = t.OpText;
    p.left = Naming.LeftElemText;
    p.right = Naming.RightElemText;
    p.suffix = t.OpSuffixText;
    p.close = t.OpCloseText;
    p.call_close = t.OpCallCloseText;
    p.prefix = t.OpPrefixText;
    return p;
}

// Modes 1 and 2 are reduction and scan. In mode 2 the left text becomes the accumulator, t for an
// integer target and d for a real one. Read as left, text, right, suffix, the row "maximum mode 0"
// gives max(L,R); and "divide real by integer" gives L/(double)R; with the cast on the integer
// side only.
TEST(Pickpfc, TextsByCodeModeAndTypes)
{
    const struct Row {
        const char* what;
        int mode;
        Prim code;
        int left, right, target;
        double right_const;
        Pieces want;
    } rows[] = {
        {"plus", 0, Prim::Plus, I, I, I, None, {"+", "L", "R", ";", "", "", ""}},
        {"negate", 0, Prim::Negate, I, I, I, None, {"-", "L", "R", ";", "", "", ""}},
        {"signum blanks the left", 0, Prim::Signum, I, I, I, None, {"sig(", " ", "R", ");", ")", ")", ""}},
        {"reciprocal of an integer", 0, Prim::Reciprocal, I, I, E, None, {"/", "1", "(double)R", ";", "", "", ""}},
        {"reciprocal of a real", 0, Prim::Reciprocal, I, E, E, None, {"/", "1", "R", ";", "", "", ""}},
        {"divide of integers", 0, Prim::Divide, I, I, E, None, {"/", "(double)L", "(double)R", ";", "", "", ""}},
        {"divide real by integer", 0, Prim::Divide, E, I, E, None, {"/", "L", "(double)R", ";", "", "", ""}},
        {"ceiling", 0, Prim::Ceiling, I, E, I, None, {"ceil((-QDCT)+", "L", "R", ");", ")", ")", ""}},
        {"floor", 0, Prim::Floor, I, E, I, None, {"floor(QDCT+", "L", "R", ");", ")", ")", ""}},
        {"maximum mode 0", 0, Prim::Maximum, I, I, I, None, {",", "max(L", "R", ");", ")", ")", "max("}},
        {"minimum mode 1", 1, Prim::Minimum, I, I, I, None, {",", "L", "min(R", ");", ")", ")", ""}},
        {"maximum mode 1, one right element", 1, Prim::Maximum, I, I, I, 4, {",", "L", "R", ");", ")", ")", ""}},
        {"maximum mode 2, integer target", 2, Prim::Maximum, I, I, I, None, {",", "max(t", "R", ");", ")", ")", "max("}},
        {"maximum mode 2, real target", 2, Prim::Maximum, E, E, E, None, {",", "max(d", "R", ");", ")", ")", "max("}},
        {"maximum mode 3", 3, Prim::Maximum, I, I, I, None, {",", "L", "R", ");", ")", ")", "max("}},
        {"residue of integers", 0, Prim::Residue, I, I, I, None, {",", "imod(L", "R", ");", ")", ")", "imod("}},
        {"residue with a real", 0, Prim::Residue, I, E, E, None, {",", "gmod(L", "R", ");", ")", ")", "gmod("}},
        {"exponential", 0, Prim::Exponential, I, E, E, None, {"exp(", "L", "R", ");", ")", ")", ""}},
        {"natural logarithm", 0, Prim::Ln, I, E, E, None, {"log(", "L", "R", ");", ")", ")", ""}},
        {"logarithm swaps the sides", 0, Prim::Log, I, E, E, None,
         {"/", "log((double)R)", "log((double)L)", ";", "", "", ""}},
        {"magnitude", 0, Prim::Magnitude, I, I, I, None, {"fabs(", "L", "R", ");", ")", ")", ""}},
        {"pi times", 0, Prim::PiTimes, I, E, E, None, {"*", "pi", "R", ";", "", "", ""}},
        {"power 0.5: square root of the left", 0, Prim::Power, I, E, E, 0.5, {"sqrt((double)", "", "L", ");", ")", ")", ""}},
        {"power 2: the left times itself", 0, Prim::Power, I, I, I, 2, {"*", "L", "L", ";", "", "", ""}},
        {"power 3 of integers", 0, Prim::Power, I, I, E, 3,
         {",", "pow((double)L", "(double)R", ");", ")", ")", "pow((double)"}},
        {"power of booleans: no casts", 0, Prim::Power, B, B, E, None, {",", "pow(L", "R", ");", ")", ")", "pow("}},
        {"power mode 1", 1, Prim::Power, I, I, E, None, {",", "L", "pow((double)R", ");", ")", ")", "pow("}},
        {"power mode 2", 2, Prim::Power, E, E, E, None, {",", "pow(d", "(double)R", ");", ")", ")", "pow("}},
        {"binomial of integers", 0, Prim::Binomial, I, I, E, None, {",", "ebin(L", "R", ");", ")", ")", "ebin("}},
        {"or", 0, Prim::Or, B, B, B, None, {"|", "L", "R", ";", "", "", ""}},
        {"not equal", 0, Prim::NotEqual, I, I, B, None, {"!=", "L", "R", ";", "", "", ""}},
        {"less or equal", 3, Prim::LessEq, I, I, B, None, {"<=", "L", "R", ";", "", "", ""}},
        {"scan mode sets the accumulator", 2, Prim::Plus, I, I, I, None, {"+", "t", "R", ";", "", "", ""}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Set up again for each row, because the call before has changed the operand texts:
        // without this a row after a maximum would start from "max(L".
        operands(r.left, r.right, r.target, r.right_const);
        EXPECT_EQ(pick(r.mode, r.code), r.want);
    }
}

// A comparison names no accumulator: its caller names its own.
TEST(Pickpfc, ReduceAccTextFollowsTheTargetForScalarCodesOnly)
{
    // Both operands stay integer for all three calls and only the target changes, so the move from
    // d to t can come only from the target. The operand texts are not reset between calls, as only
    // ReduceAccText is looked at.
    operands(I, I, E);
    EXPECT_EQ(PICKPFC(Naming, 0, {code(Prim::Less)}).ReduceAccText, "");
    EXPECT_EQ(PICKPFC(Naming, 0, {code(Prim::Plus)}).ReduceAccText, "d");
    Naming.TargetTypes = I;
    EXPECT_EQ(PICKPFC(Naming, 1, {code(Prim::Times)}).ReduceAccText, "t");
}

// The pieces of a call do not reach the next call's texts.
TEST(Pickpfc, EveryCallResetsThePieces)
{
    operands(I, I, I);
    ASSERT_EQ(PICKPFC(Naming, 0, {code(Prim::Maximum)}).OpPrefixText, "max(");
    // The left text is still "max(L" because it lives in Naming, which nothing has reset since the
    // first call. The returned pieces do start afresh: the prefix is empty again and the suffix is
    // ";" rather than ");".
    EXPECT_EQ(pick(0, Prim::Plus), (Pieces{"+", "max(L", "R", ";", "", "", ""}));
}

// The (int) cast appears only when fusing is on and the node is in neither list, neither a tail of
// the stream nor stored. Each of the last three rows changes just one of these conditions and
// loses the cast.
TEST(Pickpfc, CeilingInsideAFusedStreamIsCastOnlyWhilePending)
{
    const int node = 40;
    const struct {
        const char* what;
        int fuse;
        std::vector<int> tails, stored;
        const char* want;
    } rows[] = {
        {"pending inside the stream", 1, {}, {}, "(int)ceil((-QDCT)+"},
        {"outside a stream", 0, {}, {}, "ceil((-QDCT)+"},
        {"the stream's last node", 1, {node}, {}, "ceil((-QDCT)+"},
        {"a stored node", 1, {}, {node}, "ceil((-QDCT)+"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        operands(I, E, I);
        // The same number goes into the node in hand and into the lists of the last two rows,
        // since it is by node number that the two are matched.
        Naming.ExprNodes = {node};
        FuseScalars = r.fuse;
        StreamTailNodes = r.tails;
        Stream.StoredStreamNodes = r.stored;
        EXPECT_EQ(PICKPFC(Naming, 0, {code(Prim::Ceiling)}).OpText, r.want);
    }
    // These are globals shared with the other tests. Left on, fusing would add the cast to other
    // ceiling texts and keep the boolean product from being handed on.
    FuseScalars = 0;
    StreamTailNodes.clear();
    Stream.StoredStreamNodes.clear();
}

// The origin goes into the text as a digit when the code is generated: origin 1 gives 1+randomn(
// and origin 0 gives 0+randomn(.
TEST(Pickpfc, RollNamesTheIndexOrigin)
{
    for (int origin : {0, 1}) {
        operands(I, I, I);
        IndexOrigin = origin;
        EXPECT_EQ(pick(0, Prim::Roll), (Pieces{std::to_string(origin) + "+randomn(", "L", "R", ");", ")", ")", ""}));
    }
    IndexOrigin = 0;
}

// The circle's left operand: the constant of the given values, a
// progression when a step is given.
void circle_left(const std::vector<double>& values, double step = None)
{
    // Called first, since it would otherwise overwrite the left operand set below. The variable it
    // makes in LeftVar remains, and CircleStops uses it.
    operands(I, E, E);
    const int n = static_cast<int>(values.size());
    int k;
    if (!std::isnan(step)) {
        k = make_progression(values.front(), step, E, n);
    } else {
        k = make_number(values.front(), E, n, n == 1 ? 0 : make_shape(1, n));
        // The first value is held by the constant itself and the others in a list reached through
        // ConstStep. For 3 -1 5 the constant holds 3 and the list -1 5.
        if (n > 1)
            ConstStep[k] = put_reals(std::vector<double>(values.begin() + 1, values.end()));
    }
    Naming.LeftOpInfo = {E, n == 1 ? 0 : 1, 1, k, n};
    // The left operand is recorded in two places, here as constant row, variable and type, with -1
    // for the one that does not apply. Both records must describe the same operand.
    Expr.Saved.LeftOpRef = {k, -1, E};
}

// The element at CircleLeftIndex, counted from 0, chooses the function. The progression starting
// at 1 with step 1 has 1+1*1=2 at index 1, so cosine; the listed 3 -1 5 has 5 at index 2, so
// hyperbolic sine.
TEST(Pickpfc, CircleSelectors)
{
    const struct {
        const char* what;
        std::vector<double> values;
        double step;
        int index;
        Pieces want;
    } rows[] = {
        {"2 cosine", {2}, None, 0, {"cos(", " ", "R", ");", ")", ")", ""}},
        {"0 square root of 1 minus the square", {0}, None, 0, {"sqrt(1-pow(", " ", "R", ",2));", ",2))", "", ""}},
        {"4", {4}, None, 0, {"sqrt(pow(", " ", "R", ",2)+1);", ",2)+1)", "", ""}},
        {"-4", {-4}, None, 0, {"sqrt(pow(", " ", "R", ",2)-1);", ",2)-1)", "", ""}},
        {"-7 inverse hyperbolic tangent", {-7}, None, 0, {"atanh(", " ", "R", ");", ")", ")", ""}},
        {"1 + 5e-14 is within the tolerance of 1", {1 + 5e-14}, None, 0, {"sin(", " ", "R", ");", ")", ")", ""}},
        {"progression 1 2, element 1", {1, 2}, 1, 1, {"cos(", " ", "R", ");", ")", ")", ""}},
        {"listed 3 -1 5, element 2", {3, -1, 5}, None, 2, {"sinh(", " ", "R", ");", ")", ")", ""}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        circle_left(r.values, r.step);
        Expr.Unsaved.CircleLeftIndex = r.index;
        EXPECT_EQ(pick(0, Prim::Circle), r.want);
    }
}

const std::string TrigStop = "Left arg of trignometric function restircted to a constant.";

// A selector must be a constant whose value is known now. The tolerance that accepts 1+5e-14 as 1
// does not stretch to taking 1e-300 as 0, and two values allow only the indexes 0 and 1.
TEST(Pickpfc, CircleStops)
{
    const struct {
        const char* what;
        std::vector<double> values;
        int index;
        bool variable;
    } rows[] = {
        {"2.5 selects nothing", {2.5}, 0, false},
        {"a tiny selector is not 0", {1e-300}, 0, false},
        {"8 selects nothing", {8}, 0, false},
        {"a variable left operand", {2}, 0, true},
        {"past the constant's last element", {1, 2}, 2, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        circle_left(r.values);
        Expr.Unsaved.CircleLeftIndex = r.index;
        // Both records of the operand are switched to the variable. The value 2 would select
        // cosine as a constant, so the stop in this row comes from the operand being a variable.
        if (r.variable) {
            Naming.LeftOpInfo.IsConstant = 0;
            Expr.Saved.LeftOpRef = {-1, LeftVar, E};
        }
        const auto [status, out] = run_captured([] { PICKPFC(Naming, 0, {code(Prim::Circle)}); });
        EXPECT_EQ(status, ExitCompile);
        EXPECT_EQ(out, walk_error_text(TrigStop));
    }
}

// The wording follows the mode, with 1 for reduction and 2 for scan; otherwise KeepTemps decides
// between monadic and dyadic.
TEST(Pickpfc, UnsupportedFunctionsStopWithTheirMode)
{
    const struct {
        const char* what;
        int mode;
        Prim code;
        int monadic;
        int left, right;
        std::string message;
    } rows[] = {
        {"dyadic code 14", 0, Prim::BoolFn14, 0, B, B, "dyadic    not yet supported."},
        {"monadic code 25", 3, Prim::Not, 1, B, B, "monadic ~ not yet supported."},
        {"reduction", 1, Prim::Drop, 0, I, I, "Reduction on !. not yet supported."},
        {"scan", 2, Prim::Drop, 0, I, I, "Scan on !. not yet supported."},
        {"binomial of a real constant", 0, Prim::Binomial, 0, I, E,
         "The constant operand to A::B must be of integer type."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        operands(r.left, r.right, I, r.code == Prim::Binomial ? 2.5 : None);
        // Set after operands(), which puts it back to 0.
        Expr.Unsaved.KeepTemps = r.monadic;
        const auto [status, out] = run_captured([&] { PICKPFC(Naming, r.mode, {code(r.code)}); });
        EXPECT_EQ(status, ExitCompile);
        EXPECT_EQ(out, walk_error_text(r.message));
    }
}

// Times of two booleans is their and, which the logical functions'
// generator writes word by word; inside a fused stream the operands are
// single bits and the plain product stands.
TEST(Pickpfc, TimesOfTwoBooleansIsHandedToTheLogicalFunctions)
{
    // Calls to PFLOGIC are recorded in GenCalls, so the test can see whether the product was
    // handed over and with which code.
    RecordedGenerators gens({Gen::PFLOGIC});
    operands(B, B, B);
    EXPECT_EQ(pick(0, Prim::Times), (Pieces{"&", "L", "R", ";", "", "", ""}));
    ASSERT_EQ(gens.routines(), std::vector<Gen>{Gen::PFLOGIC});
    // The request carries the code of And, not the Times that was asked for, in step with the "&"
    // in the returned text.
    EXPECT_EQ(GenCalls[0].request.Code, code(Prim::And));

    // Emptied so that the checks below see only calls made from here on.
    GenCalls.clear();
    operands(B, B, B);
    FuseScalars = 1;
    EXPECT_EQ(pick(0, Prim::Times).text, "*");
    EXPECT_TRUE(GenCalls.empty());
    FuseScalars = 0;

    // One integer operand is enough to keep the plain product, even with fusing off.
    operands(B, I, I);
    EXPECT_EQ(pick(0, Prim::Times).text, "*");
    EXPECT_TRUE(GenCalls.empty());
}

// The integrality warning names the variable with its blanks.
std::string warning(const char* name) { return std::string("Warnig: value of ") + name + " in line 3 must be integral.\n\n"; }

// The target chooses ifac or efac, and a real operand adds the floor with its second closing
// parenthesis. An integer target and a real operand bring one warning each, so real into integer
// gives two and integer into real none.
TEST(Pickpfc, FactorialWarningsAndTexts)
{
    const struct {
        const char* what;
        int right, target;
        int warnings;
        Pieces want;
    } rows[] = {
        {"integer into integer", I, I, 1, {"ifac(", "L", "R", ");", ")", "", ""}},
        {"real into integer", E, I, 2, {"ifac((int) floor(", "L", "R", "));", "))", "", ""}},
        {"real into real", E, E, 1, {"efac((int) floor(", "L", "R", "));", "))", "", ""}},
        {"integer into real", I, E, 0, {"efac(", "L", "R", ");", ")", "", ""}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        operands(I, r.right, r.target);
        VarCName[RightVar] = make_name8("X");
        Pieces got;
        const auto [status, out] = run_captured([&] { got = pick(0, Prim::Factorial); });
        // A status of -1 means the call returned instead of stopping: the warnings are printed and
        // the texts are still produced.
        EXPECT_EQ(status, -1);
        std::string want;
        for (int k = 0; k < r.warnings; ++k)
            want += warning("X       ");
        EXPECT_EQ(out, want);
        EXPECT_EQ(got, r.want);
    }
}

TEST(Pickpfc, BinomialOfRealsWarnsForVariablesAndFloorsBoth)
{
    operands(E, E, E);
    VarCName[LeftVar] = make_name8("LEFT");
    VarCName[RightVar] = make_name8("RIGHT");
    Pieces got;
    const auto [status, out] = run_captured([&] { got = pick(0, Prim::Binomial); });
    EXPECT_EQ(status, -1);
    // The right operand is reported before the left, and the output is compared as one string, so
    // the order counts.
    EXPECT_EQ(out, warning("RIGHT   ") + warning("LEFT    "));
    EXPECT_EQ(got, (Pieces{",", "ebin((int) floor(L)", "(int) floor(R)", ");", ")", ")", "ebin("}));
}

TEST(Pickpfc, AConstantOperandIsNotWarnedAbout)
{
    // As a variable, a real operand with an integer target draws two warnings; the constant 4 in
    // the same place draws none.
    operands(I, E, I, 4.0);
    const auto [status, out] = run_captured([] { PICKPFC(Naming, 0, {code(Prim::Factorial)}); });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out, "");
}

}  // namespace
