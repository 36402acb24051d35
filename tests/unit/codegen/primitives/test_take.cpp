// The lines of take L^.X: the element loops of constant counts, the
// runtime calls of counts from a variable, the run-time test of a left
// vector of open length, the scalar target, the packed-boolean word
// sequences, the array take's strides and offsets with its runtime call
// and loop nests (also for packed booleans), and the stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/primitives/take.h"
#include "codegen/result_shape.h"
#include "takedrop_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

// The first line a take writes. The first test looks for it, and the later tests start at the line
// they are about.
const std::string Comment = "/*   PFTAKE generates the following code */";

// Z<-L^.X: L and X each a constant row or a variable, Z a variable or a
// scratch buffer; the node has the result's shape.
struct TakeFixture : testing::Test {
    // The expected texts name variables by number (v18, v19, v20), handed out in the order the
    // variables are made. They hold because each test starts from fresh tables, and a test that
    // loops over rows resets the tables again for each row.
    void SetUp() override { fresh_binding_state(); }

    // Each operand is a constant row or a variable, and the other of its two numbers is -1: (lc,
    // -1) is a constant L, (-1, lv) a variable L, and the same goes for rc and rv. The number
    // returned is what the tests compare as the result, 24 for the first test's descriptor target
    // and -1 for a scalar or fixed-size one.
    int take(int lc, int lv, int lt, int rc, int rv, int rt, int z, int node_shape)
    {
        return apply(PFTAKE, Prim::Take, lc, lv, lt, rc, rv, rt, z, node_shape);
    }
    // A constant of several counts, its values after the first in NCVTAIL.
    int counts(const std::vector<double>& values) { return count_constant(values); }
    // Runs the take inside outcome_of, so a stop comes back as a flag with the printed text and
    // the test can go on. The take's own result number is dropped.
    CallOutcome stop_of(int lc, int lv, int lt, int rc, int rv, int rt, int z, int node_shape)
    {
        return outcome_of([&] { take(lc, lv, lt, rc, rv, rt, z, node_shape); });
    }
};

// With v19.reall at 5, r1 is min(3,5) = 3: the copy loop writes places 0 to 2 and the fill loop
// starts at its end and writes nothing. With a length of 2, r1 is 2 and place 2 gets the blank.
// X's shape row says 5, yet the bound is read from the descriptor at run time.
TEST_F(TakeFixture, ThreeOfFiveCharactersCopiesThenFillsWithBlanks)
{
    // The target is made before X here, so Z is v18 and X is v19. Swapping these two lines would
    // change the numbers in the expected texts.
    const int z = descriptor(TypeChar, OpenVectorShape);
    const int x = descriptor(TypeChar, make_shape(1, 5));
    const int result = take(make_number(3, TypeInt), -1, TypeInt, -1, x, TypeChar, z, make_shape(1, 3));
    EXPECT_TRUE(in_order(code_lines(), {
                                           Comment,
                                           "ro3 = (char   *) v19.valp;",
                                           "r0= 3;",
                                           "  r1= min(3,v19.reall);",
                                           "  for (v1=0; v1<r1; v1++)",
                                           "   p3[v1] = ro3[v1];",
                                           "  for (v1=max(0,r1); v1<3; v1++)",
                                           "    p3[v1] = ' ';",
                                           "  v18.valp = cad0;",
                                       }));
    // The sign of a constant count is known while the lines are written, so no line may test it at
    // run time.
    for (const std::string& l : code_lines())
        EXPECT_EQ(l.find("if (0<="), std::string::npos) << l;
    EXPECT_EQ(result, 24);
}

// _7 of five: only the negative part, with n = 7 and the element at
// m - n + v1 in both of its copy loops.
TEST_F(TakeFixture, MinusSevenOfFiveWritesOnlyTheNegativePart)
{
    const int z = descriptor(TypeInt, OpenVectorShape);
    const int x = descriptor(TypeInt, OpenVectorShape);
    take(make_number(-7, TypeInt), -1, TypeInt, -1, x, TypeInt, z, make_shape(1, 7));
    const Lines lines = code_lines();
    // For five elements the fill runs to min(7,7-5) = 2 and writes places 0 and 1, then the copy
    // runs from 2 to 6 and reads ro1[5-7+v1], that is elements 0 to 4. For nine elements 7-9 is
    // negative: nothing is filled, max(0,-2) starts the copy at 0, and it reads elements 2 to 8.
    EXPECT_TRUE(in_order(lines, {
                                    "r0= 7;",
                                    "  r1= min(7,v19.reall);",
                                    "  for (v1=0; v1<min(7,7-v19.reall); v1++)",
                                    "    p1[v1] = 0;",
                                    "  for (v1=max(0,7-v19.reall); v1<7; v1++)",
                                    "   p1[v1] = ro1[v19.reall-7+v1];",
                                }));
    for (const std::string& l : lines)
        EXPECT_EQ(l.find("for (v1=r1;"), std::string::npos) << l;
}

// A count from a variable: one call of take<t> by the type pair.
TEST_F(TakeFixture, CountFromAVariableCallsTheRuntimeTakeOfItsTypes)
{
    // The pointer names follow the types on each side: p1, p2 and p3 for an integer, real or
    // character target, ro1, ro2 and ro3 for the source. The mixed pair, integers taken into
    // reals, has a name of its own, takem. Each call gets the absolute count r0 and also the
    // signed count v18.
    const struct {
        int target, source;
        const char* call;
    } rows[] = {
        {TypeInt, TypeInt, "takei( p1, ro1, r0, v19.reall, v18);"},
        {TypeReal, TypeReal, "taked( p2, ro2, r0, v19.reall, v18);"},
        {TypeReal, TypeInt, "takem( p2, ro1, r0, v19.reall, v18);"},
        {TypeChar, TypeChar, "takec( p3, ro3, r0, v19.reall, v18);"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        fresh_binding_state();
        // The count is made first, so it is v18 in the expected call, X is v19 and the target is
        // v20.
        const int n = make_variable(TypeInt, StoreScalar, ScalarShape);
        const int x = descriptor(row.source, OpenVectorShape);
        const int z = descriptor(row.target, OpenVectorShape);
        take(-1, n, TypeInt, -1, x, row.source, z, OpenVectorShape);
        // The absolute count must be in r0 before cad[1] receives it, and both lines come before
        // the call that uses r0.
        EXPECT_TRUE(in_order(code_lines(), {"  r0=abs(v18);", "cad[1]=r0;", row.call}));
    }
}

// Any other pair of types has no runtime take: the stop line alone.
TEST_F(TakeFixture, AnotherTypePairStopsWithTheStopLine)
{
    const int n = make_variable(TypeInt, StoreScalar, ScalarShape);
    const int x = descriptor(TypeReal, OpenVectorShape);
    const int z = descriptor(TypeInt, OpenVectorShape);
    const CallOutcome got = stop_of(-1, n, TypeInt, -1, x, TypeReal, z, OpenVectorShape);
    EXPECT_TRUE(got.stopped);
    // The whole output is compared, so any further text would fail the test. The table of stops
    // further down looks for its message as one line within a longer output.
    EXPECT_EQ(got.output, "one KAV line is missing. (stop at mox271, line 38).\n");
}

// A left vector of open length against a vector: its length is tested,
// and its first element is the count.
TEST_F(TakeFixture, LeftVectorOfOpenLengthIsTestedAtRunTime)
{
    const int l = descriptor(TypeInt, OpenVectorShape);
    const int x = descriptor(TypeInt, OpenVectorShape);
    const int z = descriptor(TypeInt, OpenVectorShape);
    take(-1, l, TypeInt, -1, x, TypeInt, z, OpenVectorShape);
    // LEMSG is given the number of the expression node, so the expected text takes it from the
    // tables after the take has run instead of fixing it as a literal.
    const std::string node = std::to_string(Naming.ExprNodes.front());
    // The length test comes before the first use of lo1[0], because an empty left vector has no
    // such element. The call then gets lo1[0] as its signed count, where a scalar count would be
    // passed as v18.
    EXPECT_TRUE(in_order(code_lines(), {
                                           " if (v18.reall != 1)",
                                           "  LEMSG(" + node + ",3);",
                                           "  r0=abs(lo1[0]);",
                                           "takei( p1, ro1, r0, v19.reall, lo1[0]);",
                                       }));
}

// A count from a variable on X of one element: the loops of both signs,
// X's element read at 0.
TEST_F(TakeFixture, CountFromAVariableOnOneElementTakesBothSignsOfLoops)
{
    const int n = make_variable(TypeInt, StoreScalar, ScalarShape);
    const int x = make_variable(TypeInt, StoreScalar, ScalarShape);
    const int z = descriptor(TypeInt, OpenVectorShape);
    take(-1, n, TypeInt, -1, x, TypeInt, z, OpenVectorShape);
    const Lines lines = code_lines();
    // For a count of 3, r1 is min(3,1) = 1 and X goes to place 0; the other two places are filled.
    // For -3, r0 is 3, the fill covers places 0 and 1, and the copy loop runs from 2 to 2. A count
    // of 0 goes to the first branch with r0 and r1 both 0, so nothing is written.
    EXPECT_TRUE(in_order(lines, {
                                    "  r1= min(r0,1);",
                                    "if (0<=v18) {",
                                    "  for (v1=0; v1<r1; v1++)",
                                    "   p1[v1] = v19;",
                                    "} else {",
                                    "  for (v1=0; v1<min(r0,r0-1); v1++)",
                                    "  for (v1=max(0,r0-1); v1<r0; v1++)",
                                    "   p1[v1] = v19;",
                                    "}",
                                }));
    // The loops stand in place of the runtime call, not beside it.
    for (const std::string& l : lines)
        EXPECT_EQ(l.find("takei"), std::string::npos) << l;
}

// A plain scalar target takes one element: no count, no block.
TEST_F(TakeFixture, ScalarTargetTakesOneElement)
{
    // The lines of each row are the last ones written. An open length gets an emptiness test
    // first, because element 0 or reall-1 does not exist in an empty vector; the zero or blank is
    // stored instead. A known length needs no test, and a one-element X gives the same line for
    // either sign.
    const struct {
        const char* what;
        double count;
        int type, format, shape;
        Lines lines;
    } rows[] = {
        {"_1 of integers of open length: the last, unless empty",
         -1,
         TypeInt,
         StoreVectorDescriptor,
         OpenVectorShape,
         {"if (0==v19.reall) v18 =  0 ; else {", "v18 = ro1[v19.reall-1];", "}"}},
        {"1 of integers of open length: the first",
         1,
         TypeInt,
         StoreVectorDescriptor,
         OpenVectorShape,
         {"if (0==v19.reall) v18 =  0 ; else {", "v18 = ro1[0];", "}"}},
        {"1 of characters: a blank when empty",
         1,
         TypeChar,
         StoreVectorDescriptor,
         OpenVectorShape,
         {"if (0==v19.reall) v18 = ' '; else {", "v18 = ro3[0];", "}"}},
        {"_1 of packed bits: the last bit, no word read when empty",
         -1,
         TypeBool,
         StoreVectorDescriptor,
         OpenVectorShape,
         {"if (0==v19.reall) v18 =  0 ; else {", "t= ro0[(v19.reall-1)>>5];", "tl= (v19.reall-1)&msk;",
          "  if ( ((unsigned)t<<tl)>>31)", "v18 =  1;", "    else", "v18 =  0;", "}"}},
        {"1 of packed bits: the sign of word 0",
         1,
         TypeBool,
         StoreVectorDescriptor,
         OpenVectorShape,
         {"if (0==v19.reall) v18 =  0 ; else {", "  if (ro0[0]<0)", "v18 =  1;", "    else", "v18 =  0;", "}"}},
        {"three in a fixed-size array: no test", -1, TypeInt, StoreFixedArray, TripleShape, {"v18 = v19[3-1];"}},
        {"one element: itself", -1, TypeInt, StoreScalar, ScalarShape, {"v18 = v19;"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fresh_binding_state();
        const int z = make_variable(row.type, StoreScalar, ScalarShape);
        const int x = make_variable(row.type, row.format, row.shape);
        const int result = take(make_number(row.count, TypeInt), -1, TypeInt, -1, x, row.type, z, ScalarShape);
        Lines lines = code_lines();
        // This check must come before the next line, which steps back from the end by the number
        // of expected lines and would otherwise pass the beginning.
        ASSERT_GE(lines.size(), row.lines.size());
        // The tail is compared exactly, so a line too many after the closing brace fails as well
        // as a missing one.
        EXPECT_EQ(Lines(lines.end() - static_cast<long>(row.lines.size()), lines.end()), row.lines);
        for (const std::string& l : lines)
            EXPECT_EQ(l.find("INCHEAPP"), std::string::npos) << l;
        EXPECT_EQ(result, -1);
    }
}

// A left vector of open length on a matrix: its length is tested at run
// time against the two axes, and the counts are read from it.
TEST_F(TakeFixture, OpenCountsOnAMatrixAreTestedAtRunTime)
{
    const int l = descriptor(TypeInt, OpenVectorShape);
    const int x = descriptor(TypeInt, OpenMatrixShape);
    const int z = descriptor(TypeInt, OpenMatrixShape);
    // No stop is expected. The take is run through stop_of so that, if one does happen, its
    // message appears in the failure text.
    const CallOutcome got = stop_of(-1, l, TypeInt, -1, x, TypeInt, z, OpenMatrixShape);
    EXPECT_FALSE(got.stopped) << got.output;
    const Lines lines = code_lines();
    // The two counts end up in cad[2] and cad[3] as absolute values, the places from which the
    // array lines read the lengths of the result. The length test comes first, since the loop
    // reads lo1[0] and lo1[1].
    EXPECT_TRUE(in_order(lines, {" if (v" + std::to_string(l) + ".reall != 2)", "  {cad[2+v1] = abs(lo1[v1]);"}));
}

// The compile-time stops, each with its message.
TEST_F(TakeFixture, CountsThatDoNotFitStop)
{
    const struct {
        const char* what;
        const char* message;
        // Each case is a function, not a set of ready numbers, because its constants and variables
        // must be made after the loop has reset the tables. Made while the table is built, they
        // would be lost at the reset.
        std::function<CallOutcome(TakeFixture&)> run;
    } rows[] = {
        {"a scalar count on a matrix", "LENGTH ERROR IN TAKE",
         [](TakeFixture& f) {
             const int x = descriptor(TypeInt, OpenMatrixShape);
             const int z = descriptor(TypeInt, OpenMatrixShape);
             // A matrix needs one count for each of its two axes, so a single count is one too few
             // and the three counts of the next case are one too many.
             return f.stop_of(make_number(2, TypeInt), -1, TypeInt, -1, x, TypeInt, z, OpenMatrixShape);
         }},
        {"three counts on a matrix", "LENGTH ERROR IN TAKE",
         [](TakeFixture& f) {
             const int x = descriptor(TypeInt, OpenMatrixShape);
             const int z = descriptor(TypeInt, OpenMatrixShape);
             return f.stop_of(f.counts({1, 2, 3}), -1, TypeInt, -1, x, TypeInt, z, OpenMatrixShape);
         }},
        {"two constant counts on a vector", "LENGTH ERROR IN TAKE",
         [](TakeFixture& f) {
             const int x = descriptor(TypeInt, OpenVectorShape);
             const int z = descriptor(TypeInt, OpenVectorShape);
             return f.stop_of(f.counts({1, 2}), -1, TypeInt, -1, x, TypeInt, z, OpenVectorShape);
         }},
        {"constant counts whose product passes an int", "LENGTH ERROR IN TAKE",
         [](TakeFixture& f) {
             const int x = descriptor(TypeInt, OpenMatrixShape);
             const int z = descriptor(TypeInt, OpenMatrixShape);
             // The product is 4294967296, above the largest 32-bit int, 2147483647. Each count
             // fits by itself, so the check has to be on the product.
             return f.stop_of(f.counts({65536, 65536}), -1, TypeInt, -1, x, TypeInt, z, OpenMatrixShape);
         }},
        {"a count from a variable into a fixed-size array", "STOFMT ERROR",
         [](TakeFixture& f) {
             const int n = make_variable(TypeInt, StoreScalar, ScalarShape);
             const int x = descriptor(TypeInt, OpenVectorShape);
             const int z = make_variable(TypeInt, StoreFixedArray, TripleShape);
             // The array's size is settled when the lines are written, while the count is known
             // only at run time.
             return f.stop_of(-1, n, TypeInt, -1, x, TypeInt, z, TripleShape);
         }},
        {"a scalar X, a left vector of open length, a vector target", "RANK ERROR",
         [](TakeFixture& f) {
             const int l = descriptor(TypeInt, OpenVectorShape);
             const int x = make_variable(TypeInt, StoreScalar, ScalarShape);
             const int z = descriptor(TypeInt, OpenVectorShape);
             // The same kind of left vector is accepted when X is a vector, where its length is
             // tested at run time. With a scalar X the take stops at compile time instead.
             return f.stop_of(-1, l, TypeInt, -1, x, TypeInt, z, OpenVectorShape);
         }},
        {"two counts from a variable into a rank-3 target", "RANK ERROR",
         [](TakeFixture& f) {
             const int l = make_variable(TypeInt, StoreFixedArray, PairShape);
             const int x = make_variable(TypeInt, StoreScalar, ScalarShape);
             const int z = descriptor(TypeInt, OpenRank3Shape);
             // Two counts give a result of rank 2, which cannot go into a target of rank 3.
             return f.stop_of(-1, l, TypeInt, -1, x, TypeInt, z, OpenRank3Shape);
         }},
        {"a target of storage format 4", "VSTOFMT=4",
         [](TakeFixture& f) {
             const int x = descriptor(TypeInt, OpenVectorShape);
             const int z = make_variable(TypeInt, 4, OpenVectorShape);
             return f.stop_of(make_number(2, TypeInt), -1, TypeInt, -1, x, TypeInt, z, OpenVectorShape);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fresh_binding_state();
        const CallOutcome got = row.run(*this);
        EXPECT_TRUE(got.stopped);
        // The line breaks on both sides make the message match a whole line of the output, so a
        // longer message that contains it does not pass.
        EXPECT_NE(got.output.find(std::string("\n") + row.message + "\n"), std::string::npos) << got.output;
    }
}

// ---- packed booleans ------------------------------------------------------

// The word sequences of a packed take, after "r1=(r0+31)>>5;".
TEST_F(TakeFixture, PackedCountsCopyWordsOrMoveBits)
{
    // For 40 bits r1 is 71>>5 = 2 words. From an X of 50 bits both words are copied, s0 is 10 and
    // tl is 8, so shifting word 1 right and left by 24 keeps its top 8 bits and clears the rest.
    // From 20 bits r2 is 1, word 1 is set to 0 and s0 is negative, so no trimming is needed. The
    // test tl!=0 avoids a shift by 32, which C leaves undefined, and the index r1-1 when r0 is 0.
    const Lines positive = {
        "r2= min(r1,(v18.reall+31)>>5);",
        "s0= v18.reall-r0;",
        "  for (v1=0; v1<r2; v1++)",
        " p0[v1] = ro0[v1];",
        "for (v1=max(0,r2); v1<r1; v1++)",
        " p0[v1] = 0;",
        "if (s0 > 0) if ((tl=r0&msk)!=0)  {",
        "  wa =(unsigned)ro0[r1-1]>>(32-tl);",
        " p0[r1-1]= wa <<(32-tl);}",
    };
    // For -40 of 50 bits s0 is 10 and l0 is 0, so 40 bits are moved from bit 10 on. For -40 of 8
    // bits s0 is -32 and l0 is 32: one word is cleared, the target starts at word 1, bit 0, and 8
    // bits are moved from bit 0 of X. In l0+s0>>5 the sum is taken first, as C binds + tighter
    // than >>.
    const Lines negative = {
        "r2= min(r1,(v18.reall+31)>>5);",
        "s0= v18.reall-r0;",
        "  if (s0<0) {l0= -s0;",
        "  for (v1=0; v1<min(r1,(31-s0)>>5); v1++)",
        " p0[v1] = 0;}",
        "  else l0= 0; m0= r0;",
        "  qw= l0>>5; qi= l0&msk;",
        "  sw= l0+s0>>5; si= l0+s0&msk;",
        "  bitsmov1( p0, ro0, sw, si, m0-l0);",
        "",
    };
    // The expected lines read r0 and hold no count of their own, so -40 and -5 share one list
    // although -5 needs a single word (36>>5 = 1).
    for (double count : {40.0, -40.0, -5.0}) {
        SCOPED_TRACE(count);
        fresh_binding_state();
        const int x = descriptor(TypeBool, OpenVectorShape);
        const int z = descriptor(TypeBool, OpenVectorShape);
        // The shape of the result holds a length, so it takes the absolute value while the count
        // keeps its sign.
        take(make_number(count, TypeInt), -1, TypeInt, -1, x, TypeBool, z, make_shape(1, std::fabs(count)));
        const Lines lines = code_lines();
        const auto r1 = std::find(lines.begin(), lines.end(), "r1=(r0+31)>>5;");
        ASSERT_NE(r1, lines.end());
        const Lines& want = count > 0 ? positive : negative;
        // The extra 1 stands for the r1 line itself, where the distance starts. The comparison
        // after it is of adjoining lines, with no others allowed between them.
        ASSERT_GE(lines.end() - r1, static_cast<long>(want.size()) + 1);
        EXPECT_EQ(Lines(r1 + 1, r1 + 1 + static_cast<long>(want.size())), want);
    }
}

// A count from a variable: both parts under the test of its sign.
TEST_F(TakeFixture, PackedCountFromAVariableTestsItsSign)
{
    const int n = make_variable(TypeInt, StoreScalar, ScalarShape);
    const int x = descriptor(TypeBool, OpenVectorShape);
    const int z = descriptor(TypeBool, OpenVectorShape);
    take(-1, n, TypeInt, -1, x, TypeBool, z, OpenVectorShape);
    // A count of 0 takes the first branch. There r1 is 0, so no word is copied or cleared, and tl
    // is 0, so no last word is trimmed.
    EXPECT_TRUE(in_order(code_lines(), {"if (0<=v18) {", "if (s0 > 0) if ((tl=r0&msk)!=0)  {", "  } else {",
                                        "  bitsmov1( p0, ro0, sw, si, m0-l0);", " }"}));
}

// X of one bit: the words cleared, then its bit at the first or the last
// position, nothing for a take of 0; the constant 0 sets nothing.
TEST_F(TakeFixture, PackedOneElementSetsOneBit)
{
    // For a count of -40, tl is 8 and the bit goes to p0[1] as 1u<<24, the eighth from the top,
    // which is place 39. For -32, tl is 0 and the last place is the lowest bit of the word, hence
    // the plain 1. A positive count sets the highest bit of word 0.
    const Lines bit_lines = {
        "if (v18<0)", "if ((tl=r0&0x0000001f)==0)", " p0[r1-1]=1;", "    else", " p0[r1-1]=1u<<(32-tl);",
        "    else",    " p0[0]=1u<<31;}",
    };
    const struct {
        const char* what;
        int constant;  // -1: a scalar variable
        const char* test;
    } rows[] = {
        {"a scalar variable", -1, "if (r0>0 && v19!=0) {"},
        {"the constant 1", TrueConst, "if (r0>0) {"},
        {"the constant 0", FalseConst, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fresh_binding_state();
        const int n = make_variable(TypeInt, StoreScalar, ScalarShape);
        // With a constant X no variable is made for it, so the target is v19 in those rows and v20
        // in the first. That is why the last check builds the target's name from z.
        const int x = row.constant < 0 ? make_variable(TypeBool, StoreScalar, ScalarShape) : -1;
        const int z = descriptor(TypeBool, OpenVectorShape);
        take(-1, n, TypeInt, row.constant, x, TypeBool, z, OpenVectorShape);
        Lines want = {"r1=(r0+31)>>5;", "  for (v1=0; v1<r1; v1++)", " p0[v1] = 0;"};
        if (row.test != nullptr) {
            want.push_back(row.test);
            want.insert(want.end(), bit_lines.begin(), bit_lines.end());
        }
        const Lines lines = code_lines();
        const auto r1 = std::find(lines.begin(), lines.end(), "r1=(r0+31)>>5;");
        // This also catches a missing r1 line: the search then gives the end, the distance is 0,
        // and the check stops before the range is formed.
        ASSERT_GE(lines.end() - r1, static_cast<long>(want.size()));
        EXPECT_EQ(Lines(r1, r1 + static_cast<long>(want.size())), want);
        if (row.test == nullptr) {
            // The line right after the clearing must be the one that sets the target's pointer,
            // which shows that nothing was written between them to set a bit.
            EXPECT_EQ(r1[static_cast<long>(want.size())], "  v" + std::to_string(z) + ".valp = cad0;");
        }
    }
}

// Constant counts into a fixed-size packed target also set r0: the
// clearing and the word loops read it.
TEST_F(TakeFixture, FixedSizePackedTargetGetsItsCount)
{
    const int x = descriptor(TypeBool, OpenVectorShape);
    const int z = make_variable(TypeBool, StoreFixedArray, make_shape(1, 40));
    const int result = take(make_number(40, TypeInt), -1, TypeInt, -1, x, TypeBool, z, VarShape[z]);
    // The target is an array of its own, so its words are written as v19[v1], not through p0. The
    // order matters: r1 is worked out from r0, and 40 bits give 2 words.
    EXPECT_TRUE(in_order(code_lines(), {"r0= 40;", "r1=(r0+31)>>5;", "  for (v1=0; v1<r2; v1++)",
                                        "v19[v1] = ro0[v1];"}));
    EXPECT_EQ(result, -1);
}

// ---- arrays ------------------------------------------------------------------

// Counts from a variable on a rank-3 array into a descriptor: the count
// loop, the strides from cad[4] and cad[3], the offsets, and the nests
// under the test of each count's sign.
TEST_F(TakeFixture, RankThreeFromAVariableGetsStridesOffsetsAndTestedNests)
{
    const int l = make_variable(TypeInt, StoreFixedArray, TripleShape);
    const int x = descriptor(TypeInt, OpenRank3Shape);
    const int z = descriptor(TypeInt, OpenRank3Shape);
    Naming.TargetRank = 3;
    take(-1, l, TypeInt, -1, x, TypeInt, z, OpenRank3Shape);
    const Lines lines = code_lines();
    // With counts 2 3 4, r0 ends as 24 and the strides are built from the last axis back: tdl[2] =
    // 1, tdl[1] = 4, tdl[0] = 4*3 = 12. Element i j k of the result then lies at 12i+4j+k. Each
    // offset s is X's length less the count, so it is negative when the take is longer than X. The
    // strides need the cad values from the count loop, which must come first.
    EXPECT_TRUE(in_order(lines, {
                                    "  r0=1;",
                                    "  for (v1=0; v1<3; v1++)",
                                    "  {cad[2+v1] = abs(v18[v1]);",
                                    "   r0=countmul(r0,cad[2+v1]);",
                                    "  }",
                                    "  tdl[2] = t = 1;",
                                    " t= tdl[1] = t*cad[4];",
                                    " t= tdl[0] = t*cad[3];",
                                    " s0= v19.dims[0]-cad[2];",
                                    " s1= v19.dims[1]-cad[3];",
                                    " s2= v19.dims[2]-cad[4];",
                                    "if (v18[0]>=0) {",
                                    "if (v18[1]>=0) {",
                                    "if (v18[2]>=0) {",
                                    " p1[q0+q1+u2]= ro1[w0+w1+u2];",
                                }));
    // The index texts are shared and keep their value after the take. The target's rows and planes
    // are in q0 and q1, the last axis is the loop variable itself, and the source has its own w0
    // and w1 because its strides differ.
    EXPECT_EQ(TargetIndexText, "q0+q1+u2");
    EXPECT_EQ(SourceIndexText, "w0+w1+u2");
    // The runtime call is for matrices; a rank-3 take is written out as nests.
    for (const std::string& s : lines)
        EXPECT_EQ(s.find("tak2"), std::string::npos) << s;
}

// A matrix of open size, counts from a variable: one call of tak2<t>.
TEST_F(TakeFixture, MatrixFromAVariableCallsTheRuntimeMatrixTake)
{
    const int l = make_variable(TypeInt, StoreFixedArray, PairShape);
    const int x = descriptor(TypeInt, OpenMatrixShape);
    const int z = descriptor(TypeInt, OpenMatrixShape);
    Naming.TargetRank = 2;
    take(-1, l, TypeInt, -1, x, TypeInt, z, OpenMatrixShape);
    const Lines lines = code_lines();
    // The signed counts go to the call as v18, so the sign of each axis is settled there and no
    // sign test is written here. The strides and offsets are set before the call because it
    // receives tdl, s0 and s1.
    EXPECT_TRUE(in_order(lines, {"  tdl[1] = t = 1;", " t= tdl[0] = t*cad[3];", " s0= v19.dims[0]-cad[2];",
                                 " s1= v19.dims[1]-cad[3];",
                                 "tak2i( p1,v18,ro1,v19.dims[0],v19.dims[1],s0,s1,cad,tdl,dl);"}));
    // The bounds of a copy loop are written with min, so its absence shows that no nest was
    // written next to the call.
    for (const std::string& s : lines)
        EXPECT_EQ(s.find("min("), std::string::npos) << s;
}

// Constant counts into a fixed-size target: numbers in the strides and
// offsets; the further length |_4| stands in NCVTAIL for a descriptor.
TEST_F(TakeFixture, ConstantCountsGiveNumbersAndPositiveLengths)
{
    {
        const int x = make_variable(TypeInt, StoreFixedArray, make_shape(2, 2, {3}));
        const int z = make_variable(TypeInt, StoreFixedArray, make_shape(2, 2, {3}));
        const int result = take(counts({-2, 3}), -1, TypeInt, -1, x, TypeInt, z, VarShape[z]);
        // The count of elements is the product of the absolute values, 2*3 = 6, and the offset of
        // the negative count is also taken from its absolute value: 2-2, not 2+2.
        EXPECT_TRUE(in_order(code_lines(), {"r0= 6;", " t= tdl[0] = t*3;", " s0= 2-2;", " s1= 3-3;"}));
        EXPECT_EQ(result, -1);
    }
    fresh_binding_state();
    const int x = descriptor(TypeInt, OpenMatrixShape);
    const int z = descriptor(TypeInt, OpenMatrixShape);
    take(counts({3, -4}), -1, TypeInt, -1, x, TypeInt, z, make_shape(2, 3, {4}));
    // A descriptor also needs its lengths at run time, so the absolute counts are stored in cad[2]
    // and cad[3] and the total, 12, in cad[1].
    EXPECT_TRUE(in_order(code_lines(), {"r0= 12;", "  cad[2] =3;", "  cad[3] =4;", "  cad[1] =r0 =12;"}));
}

// The nest of counts 2 and _5 on a matrix: a copy loop over the rows,
// inside it the fill columns of the negative count and then its copied
// columns; after it the fill rows.  Constant counts, then the same
// tested at run time.
TEST_F(TakeFixture, RankTwoNestOfTwoAndMinusFive)
{
    const int z = descriptor(TypeInt, OpenMatrixShape);
    const int x = descriptor(TypeInt, OpenMatrixShape);
    take(counts({2, -5}), -1, TypeInt, -1, x, TypeInt, z, make_shape(2, 2, {5}));
    const Lines lines = code_lines();
    // For an X of 1 by 4, s1 is 4-5 = -1. Row 0 gets one fill column, then columns 1 to 4 read
    // source columns 0 to 3 through u1+s1. Row 1 lies past X, so the last nest fills all five of
    // its columns. The rows have a positive count and start at X's row 0, so w0 carries no s0.
    EXPECT_TRUE(in_order(lines, {
                                    "  for (u0=0; u0<min(v19.dims[0], cad[2]); u0++)",
                                    "  { q0= tdl[0]*u0;",
                                    "    w0= dl[0]*u0;",
                                    "  for (u1=0; u1<min(5,5-v19.dims[1]); u1++)",
                                    " p1[q0+u1]= 0 ;",
                                    "  for (u1=max(0,cad[3]-v19.dims[1]); u1<cad[3]; u1++)",
                                    " p1[q0+u1]= ro1[w0+u1+s1];",
                                    "  }",
                                    "  for (u0=max(0,v19.dims[0]); u0<cad[2]; u0++)",
                                    "  { q0= tdl[0]*u0;",
                                    "  for (u1=0; u1<cad[3]; u1++)",
                                    " p1[q0+u1]= 0 ;",
                                    "  }",
                                }));

    fresh_binding_state();
    const int l = make_variable(TypeInt, StoreFixedArray, PairShape);
    const int z2 = descriptor(TypeInt, OpenMatrixShape);
    // The shape is 1 by 1 but the storage is a scalar, so the copied element is written as v20
    // with no index, and X's lengths appear as the number 1 in the bounds.
    const int one = make_variable(TypeInt, StoreScalar, make_shape(2, 1, {1}));
    Naming.TargetRank = 2;
    // A 1 by 1 matrix: the nests, not the runtime call.
    take(-1, l, TypeInt, -1, one, TypeInt, z2, OpenMatrixShape);
    // For a column count of 3 the element goes to column 0 and columns 1 and 2 are filled; for -3,
    // columns 0 and 1 are filled and column 2 gets the element. The column test sits inside the
    // row loop, so it is repeated in each branch of the row test.
    EXPECT_TRUE(in_order(code_lines(), {
                                           "if (v18[0]>=0) {",
                                           "  for (u0=0; u0<min(1, cad[2]); u0++)",
                                           "if (v18[1]>=0) {",
                                           "  for (u1=0; u1<min(1, cad[3]); u1++)",
                                           " p1[q0+u1]= v20;",
                                           "  for (u1=max(0,1); u1<cad[3]; u1++)",
                                           "  } else {",
                                           "  for (u1=0; u1<min(cad[3],cad[3]-1); u1++)",
                                           "  for (u1=max(0,cad[3]-1); u1<cad[3]; u1++)",
                                           " p1[q0+u1]= v20;}",
                                           "  } else {",
                                           "  }}",
                                       }));
}

// GENT: the lower bound as given, or max(0, upper - lower) for the
// copied rows of a negative count.
TEST_F(TakeFixture, GentWritesItsBounds)
{
    // Each header stands alone, not in the loop of the one before it:
    // a segment's lines are followed as C, and u1 is held by its loop.
    TakeState take;
    // At 1 the third argument is used as the lower bound. At 0 it is taken as a length and
    // subtracted from the upper one: for a length of 4 and an upper bound of 5 the loop runs from
    // 1. Either way max keeps the start from going below 0.
    take.TakeLowerAsIs = 1;
    GENT(take, 1, "v19.dims[1]", "cad[3]");
    start_segment_lines();
    GENT(take, 0, "cad[22]", "7");
    start_segment_lines();
    take.TakeLowerAsIs = 0;
    GENT(take, 1, "cad[23]", "cad[3]");
    start_segment_lines();
    take.TakeLowerAsIs = 1;
    // GENt takes both bounds in one text, "l2m2", and splits it into l2 and m2. It writes them as
    // they are, with no max, as in the row loops of the packed nests.
    GENt(2, "l2m2");
    // The lines of all four segments are compared together, so starting a new segment neither
    // removes earlier lines nor adds any.
    EXPECT_EQ(code_lines(), (Lines{
                                "  for (u1=max(0,v19.dims[1]); u1<cad[3]; u1++)",
                                "  for (u0=max(0,cad[22]); u0<7; u0++)",
                                "  for (u1=max(0,cad[3]-cad[23]); u1<cad[3]; u1++)",
                                "  for (u2=l2; u2<m2; u2++)",
                            }));
}

// A packed result: the copy bounds per axis, the cursor, the clearing,
// and the nest with one bitsmov1 a row; rank 2, then rank 3.
TEST_F(TakeFixture, PackedArraysMoveOneRowAtATime)
{
    const int z = descriptor(TypeBool, OpenMatrixShape);
    const int x = descriptor(TypeBool, OpenMatrixShape);
    take(counts({2, -40}), -1, TypeInt, -1, x, TypeBool, z, make_shape(2, 2, {40}));
    // For an X of 1 by 8, s0 is -1 and m0 becomes 1, so one row is moved; s1 is -32, so l1 is 32
    // and the last 8 bits of that row are moved from source bit s1+l1 = 0. The clearing comes
    // before the nest because the moves touch just the copied part. Rows are not aligned to words:
    // with a stride of 40, row 1 starts at word 1, bit 8.
    EXPECT_TRUE(in_order(code_lines(), {
                                           " s1= v19.dims[1]-cad[3];",
                                           " l0= 0;",
                                           " m0= cad[2];",
                                           " l1= 0;",
                                           " m1= cad[3];",
                                           "if (2<0) {if (s0<0) l0= -s0;}",
                                           "   else {if (s0<0) m0= v19.dims[0]; s0= 0;}",
                                           "if ((-40)<0) {if (s1<0) l1= -s1;}",
                                           "   else {if (s1<0) m1= v19.dims[1]; s1= 0;}",
                                           "    qw= qi= 0;",
                                           "  for (v1=0; v1<(r0+31)>>5; v1++)",
                                           "  for (u0=l0; u0<m0; u0++)",
                                           "  { q0= tdl[0]*u0;",
                                           "    w0= dl[0]*(u0+s0);",
                                           "    qw= q0+l1>> 5;",
                                           "    qi= q0+l1& msk;",
                                           "    sw= w0+s1+l1>> 5;",
                                           "    si= w0+s1+l1& msk;",
                                           "  bitsmov1( p0, ro0, sw, si, (m1-l1));",
                                           "  }",
                                       }));
    // The column is missing from the index because a row is moved as one run of bits, not one
    // element at a time.
    EXPECT_EQ(TargetIndexText, "q0");

    fresh_binding_state();
    const int x3 = descriptor(TypeBool, OpenRank3Shape);
    const int z3 = descriptor(TypeBool, OpenRank3Shape);
    take(counts({1, -2, 33}), -1, TypeInt, -1, x3, TypeBool, z3, make_shape(3, 1, {2, 33}));
    // The loops cover all axes but the last, whose bits from l2 to m2 go in one bitsmov1. The
    // offset s1 is inside the stride product for the middle axis, while s2 is added directly, as
    // the last axis has stride 1.
    EXPECT_TRUE(in_order(code_lines(), {
                                           "  for (u0=l0; u0<m0; u0++)",
                                           "  for (u1=l1; u1<m1; u1++)",
                                           "  { q1= tdl[1]*u1;",
                                           "    w1= dl[1]*(u1+s1);",
                                           "    qw= q0+q1+l2>> 5;",
                                           "    sw= w0+w1+s2+l2>> 5;",
                                           "  bitsmov1( p0, ro0, sw, si, (m2-l2));",
                                           "  }",
                                           "  }",
                                       }));
}

// A scalar X with counts of mixed signs sits at its corner.
TEST_F(TakeFixture, ScalarWithMixedCountsSitsAtItsCorner)
{
    const int z = descriptor(TypeInt, OpenMatrixShape);
    const int x = make_variable(TypeInt, StoreScalar, ScalarShape);
    take(counts({2, -3}), -1, TypeInt, -1, x, TypeInt, z, make_shape(2, 2, {3}));
    // The first count is positive and the second negative, so X sits in the first row and last
    // column: 0*3+2 = 2, the value of r1. The whole result is cleared first and X is stored over
    // one of the zeros, but not when r0 is 0, since an empty result has no place for it.
    EXPECT_TRUE(in_order(code_lines(), {"r0= 6;", "  for (v1=0; v1<r0; v1++)", " p1[v1] = 0;", "  r1=2;",
                                        "  if (r0>0)  p1[r1] = v19;"}));
}

}  // namespace
