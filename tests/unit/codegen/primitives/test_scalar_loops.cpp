// Long statements split by GENLONG, and the loop forms of PFSCALAR: the
// plain loop, the divide guard (of a scalar target too), the fused stream
// written at its tail, and the widening of a one-element vector of open
// length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/flow/function_store.h"
#include "codegen/exprstate.h"
#include "codegen/primitives/scalar.h"
#include "genstore_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

// Resets the shared store before the call, so the lines returned come from this one statement and
// a test may call it repeatedly.
Lines genlong(const std::string& text)
{
    fresh_store_state();
    GENLONG(text);
    return code_lines();
}

TEST(Genlong, TheTwoExamples)
{
    // The whole statement has 76 characters, but the part after "=" has 63 and fits on a line. So
    // the break falls right after "=" and no parenthesis is used.
    EXPECT_EQ(genlong("    v24[v1] = (v21[v1]+v22[v1])*(v21[v1]-v22[v1])+(v21[v1]*v22[v1])-v23[v1];"),
              (Lines{"    v24[v1] =", " (v21[v1]+v22[v1])*(v21[v1]-v22[v1])+(v21[v1]*v22[v1])-v23[v1];"}));
    // Here 85 characters follow "=", too many for one line, so the cut goes after a parenthesis
    // instead. The "(" before the second v21[v1]-v22[v1] stands at position 71, which gives a
    // first line of 72 characters and leaves 26 for the second.
    EXPECT_EQ(genlong("    v24[v1] = ((v21[v1]+v22[v1])*(v21[v1]-v22[v1]))+((v21[v1]*v22[v1])-(v21[v1]-v22[v1]))*v23[v1];"),
              (Lines{"    v24[v1] = ((v21[v1]+v22[v1])*(v21[v1]-v22[v1]))+((v21[v1]*v22[v1])-(",
                     "v21[v1]-v22[v1]))*v23[v1];"}));
}

TEST(Genlong, TheBoundariesOfOneLine)
{
    const std::string head = "    p1[v1] =";
    // The rest after "=": 72 characters stay one line.
    const std::string rest72 = " " + std::string(70, 'a') + ";";
    // The space, 70 letters and the semicolon make 72. The statement as a whole has 84 characters,
    // so it is still split, after "=".
    EXPECT_EQ(genlong(head + rest72), (Lines{head, rest72}));
    // 73 are cut after the last parenthesis at position 71 or less; the
    // line it ends is then 72 characters long.
    const std::string long_text = head + " " + std::string(58, 'b') + "(" + std::string(13, 'c') + ";";
    // The 12 characters of head, a space and 58 letters put the parenthesis at 71, the last
    // position where a cut may follow. The test stops here if that arithmetic is changed, since
    // the expected pieces below depend on it.
    ASSERT_EQ(long_text.find('('), 71u);
    EXPECT_EQ(genlong(long_text), (Lines{long_text.substr(0, 72), long_text.substr(72)}));
    // After that cut, a remainder of exactly 73 characters is cut once
    // more; one of 72 is written whole.
    const std::string cut72 = long_text.substr(0, 72);
    // 40 letters, the parenthesis and 32 letters make 73. The cut after position 40 gives pieces
    // of 41 and 32 characters.
    const std::string r73 = std::string(40, 'd') + "(" + std::string(32, 'e');
    EXPECT_EQ(genlong(cut72 + r73), (Lines{cut72, r73.substr(0, 41), r73.substr(41)}));
    // Dropping the last letter keeps the parenthesis at 40, so the length alone decides that this
    // remainder is not cut.
    const std::string r72 = r73.substr(0, 72);
    EXPECT_EQ(genlong(cut72 + r72), (Lines{cut72, r72}));
}

TEST(Genlong, NoParenthesisToCutAfterGoesThroughGen)
{
    // GEN's first line is 71 letters and the backslash, 72 characters in all; the other 29 letters
    // and the semicolon follow.
    const std::string text = "    p1[v1] = (" + std::string(100, 'x') + ";";
    // Cut after the "(" at 13; the rest, 101 characters with none, is
    // continued by GEN with a backslash.
    EXPECT_EQ(genlong(text), (Lines{"    p1[v1] = (", std::string(71, 'x') + "\\", std::string(29, 'x') + ";"}));
}

// ---- PFSCALAR ----------------------------------------------------------

struct LoopFixture : testing::Test {
    int a = -1, b = -1, z = -1;
    // Prepares the state for one PFSCALAR call: two operands and a target, all vectors of open
    // length and of the same type. An operand constant of -1 means that the variable a or b is
    // used in its place.
    void node(Prim c, int type, double left_const = -1, double right_const = -1)
    {
        fresh_store_state();
        const int open = 3;  // a vector of open length
        a = make_variable(type, StoreVectorDescriptor, open);
        b = make_variable(type, StoreVectorDescriptor, open);
        z = make_variable(type, StoreVectorDescriptor, open);
        compile_node(type, open);
        Expr.Saved.ExprOpCodes = code(c);
        Expr.Unsaved.KeepTemps = 0;
        Naming.TARG = z;
        left_operand(left_const, left_const < 0 ? a : -1, type);
        right_operand(right_const, right_const < 0 ? b : -1, type);
        Expr.Saved.LeftOpVar = a;
        Expr.Saved.RightOpVar = b;
        // No one-element vector at run time in these cases.
        Naming.LeftOpInfo.Rank = left_const < 0 ? 2 : 0;
    }
};

TEST_F(LoopFixture, APlainLoop)
{
    node(Prim::Minus, TypeInt);
    PFSCALAR(request_in_hand(Naming), kav::Naming);
    EXPECT_EQ(code_lines(), (Lines{
                                "p1 = (  int  *) v" + std::to_string(z) + ".valp;",
                                "lo1 = (  int  *) v" + std::to_string(a) + ".valp;",
                                "ro1 = (  int  *) v" + std::to_string(b) + ".valp;",
                                "  for (v1 =0; v1<r0; v1++) /* code for - */",
                                "     p1[v1] = lo1[v1]-ro1[v1];",
                            }));
}

// In the generated code 0 divided by 0 must give 1, so a test for it precedes the quotient unless
// the divisor is known not to be zero.
TEST_F(LoopFixture, DivideGuardsZeroByZeroUnlessANonzeroConstantDivides)
{
    const struct {
        const char* what;
        double value;  // of the right constant, -1 a variable
        bool guard;
    } rows[] = {{"a variable", -1, true}, {"the constant 2", 2, false}, {"the constant 0", 0, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        fresh_store_state();
        // k merely records whether the divisor is a constant. node() starts a fresh state, so the
        // number is made again after it and set over the variable operand.
        const double k = r.value < 0 ? -1 : make_number(r.value, TypeReal);
        node(Prim::Divide, TypeReal, -1, -1);
        if (k >= 0)
            right_operand(make_number(r.value, TypeReal), -1, TypeReal);
        PFSCALAR(request_in_hand(Naming), kav::Naming);
        const Lines got = code_lines();
        ASSERT_GE(got.size(), 2u);
        const std::string right = k >= 0 ? Naming.RightElemText : "ro2[v1]";
        // Compares the end of the output, past the pointer lines: the loop head and the
        // assignment, with the guard between them when there is one.
        Lines tail(got.end() - (r.guard ? 3 : 2), got.end());
        Lines want{"  for (v1 =0; v1<r0; v1++) /* code for % */"};
        if (r.guard)
            want.push_back(" if (lo2[v1]==0 && 0==" + right + ")  p2[v1] =  1; else");
        // With a guard this assignment is the branch of its trailing "else", so the two lines have
        // to stay adjacent.
        want.push_back("    p2[v1] = lo2[v1]/" + right + ";");
        EXPECT_EQ(tail, want);
    }
}

// A scalar target has no loop, but 0%0 is 1 all the same.
TEST_F(LoopFixture, AScalarQuotientIsGuardedAsWell)
{
    fresh_store_state();
    a = make_variable(TypeInt, StoreScalar, ScalarShape);
    z = make_variable(TypeReal, StoreScalar, ScalarShape);
    compile_node(TypeReal, ScalarShape);
    Expr.Saved.ExprOpCodes = code(Prim::Divide);
    Expr.Unsaved.KeepTemps = 0;
    Naming.TARG = z;
    // Both operands are the same integer variable while the target is real. Each is therefore cast
    // to double, in the guard and in the quotient, which keeps C from dividing as integers.
    left_operand(-1, a, TypeInt);
    right_operand(-1, a, TypeInt);
    PFSCALAR(request_in_hand(Naming), kav::Naming);
    const std::string A = "v" + std::to_string(a), Z = "v" + std::to_string(z);
    EXPECT_EQ(code_lines(), (Lines{
                                " if ((double)" + A + "==0 && 0==(double)" + A + ") " + Z + " =  1; else /* code for % */",
                                "   " + Z + " = (double)" + A + "/(double)" + A + ";",
                            }));
}

TEST_F(LoopFixture, AFusedStreamIsWrittenAtItsTail)
{
    // Z<-A+B*A-B: "-" heads the stream, "*" is in the middle, "+" ends it.
    node(Prim::Minus, TypeInt);
    const int head = Naming.ExprNodes.front();
    StreamHeadNodes = {head};
    Loaded.Streams.StreamNodeList = {head};
    FuseScalars = 1;
    PFSCALAR(request_in_hand(Naming), kav::Naming);
    // No loop is written yet; the element expression waits here for the next node. Its parentheses
    // are needed because the following "*" would otherwise bind to lo1[v1] alone.
    EXPECT_EQ(Expr.Saved.PendingRightText, "(lo1[v1]-ro1[v1])");
    const int count = CodeLineCount;

    Loaded.Streams.StreamNodeList.push_back(compile_node(TypeInt, 3));
    Expr.Saved.ExprOpCodes = code(Prim::Times);
    Naming.StreamBreak = 0;
    PFSCALAR(request_in_hand(Naming), kav::Naming);
    EXPECT_EQ(CodeLineCount, count + 1) << "only B's pointer line";
    EXPECT_EQ(Expr.Saved.PendingRightText, "lo10[v1]*(lo1[v1]-ro1[v1])");

    const int tail = compile_node(TypeInt, 3);
    StreamTailNodes = {tail};
    Loaded.Streams.StreamNodeList.push_back(tail);
    Expr.Saved.ExprOpCodes = code(Prim::Plus);
    // A nonzero value, so that the check for 0 below shows that the tail has reset it.
    Expr.Saved.StreamOpVar = 7;
    PFSCALAR(request_in_hand(Naming), kav::Naming);
    EXPECT_EQ(FuseScalars, 0);
    EXPECT_EQ(Expr.Saved.StreamOpVar, 0);
    const Lines got = code_lines();
    EXPECT_EQ(Lines(got.end() - 2, got.end()),
              (Lines{"  for (v1 =0; v1<r0; v1++) /* code for + */", "     p1[v1] = lo11[v1]+lo10[v1]*(lo1[v1]-ro1[v1]);"}));
    // These lists are not members of the fixture and outlive the test, so they are emptied for the
    // tests that follow.
    StreamHeadNodes.clear();
    StreamTailNodes.clear();
    Loaded.Streams.StreamNodeList.clear();
}

TEST_F(LoopFixture, AnOperandOfOpenLengthIsWidenedWhenItHoldsOneElement)
{
    node(Prim::Plus, TypeReal);
    // Replaces the rank 2 that node() sets to keep the widening out of the other cases.
    Naming.LeftOpInfo.Rank = 1;
    PFSCALAR(request_in_hand(Naming), kav::Naming);
    const std::string va = "v" + std::to_string(a);
    const std::string vb = "v" + std::to_string(b);
    const Lines got = code_lines();
    // Skips the three pointer lines. In each widening the element is saved in d before the pointer
    // moves to the heap, since it could not be read through that pointer afterwards; then r0
    // copies are stored. The test on r0 leaves out a result that itself has one element.
    EXPECT_EQ(Lines(got.begin() + 3, got.end()),
              (Lines{"  if (" + va + ".reall==1 && r0!=1) {",
                     "    d = lo2[0]; inchp2 lo2 = (double *) &heap[r15];",
                     "  for (v1=0; v1<r0; v1++)",
                     "    lo2[v1] = d;}",
                     "  if (" + vb + ".reall==1 && r0!=1) {",
                     "    d = ro2[0]; inchp2 ro2 = (double *) &heap[r15];",
                     "  for (v1=0; v1<r0; v1++)",
                     "    ro2[v1] = d;}",
                     "  for (v1 =0; v1<r0; v1++) /* code for + */",
                     "     p2[v1] = lo2[v1]+ro2[v1];"}));
}

TEST_F(LoopFixture, AnEmptyOperandWritesNothing)
{
    node(Prim::Plus, TypeInt);
    // A count of zero known at compile time suppresses the pointer lines as well as the loop.
    Naming.RightOpInfo.Count = 0;
    PFSCALAR(request_in_hand(Naming), kav::Naming);
    EXPECT_EQ(CodeLineCount, 0);
}

}  // namespace
