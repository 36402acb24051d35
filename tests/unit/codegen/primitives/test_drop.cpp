// The lines of drop L!.X: the vector drop's count line, skip and copy
// loops, the moves of packed booleans, of one element and into a scalar,
// the conversion of a packed left vector, the array drop's extents,
// strides and nest (also for packed booleans and rank 7), and the stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "codegen/exprstate.h"
#include "codegen/primitives/drop.h"
#include "codegen/result_shape.h"
#include "takedrop_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

// The exact first line drop emits. Only the test that compares the complete output needs it; the
// others look for selected lines.
const std::string Comment = "/*   PFDROP generates the following code */";


// True when one line contains the part as a substring. A part cannot match across two lines, and
// empty output gives false, so a check that something is absent needs another check beside it
// showing that lines were emitted.
bool holds(const Lines& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Gives each test fresh tables and a short way to run PFDROP on one statement. Variable numbers
// restart with the tables, which is why expected lines can name v18, v19 and v20 outright: they
// are the first three variables a test makes, in that order. A test that runs several cases must
// refresh the tables itself between them.
struct DropFixture : testing::Test {
    void SetUp() override { fresh_binding_state(); }

    // Each operand is given as a constant (lc, rc) or as a variable (lv, rv), with -1 in the place
    // not used, followed by its type. In these tests the returned number is 24 for the descriptor
    // targets whose result is checked and -1 for the fixed-size one.
    int drop(int lc, int lv, int lt, int rc, int rv, int rt, int z, int node_shape)
    {
        return apply(PFDROP, Prim::Drop, lc, lv, lt, rc, rv, rt, z, node_shape);
    }
    // The returned constant goes in as lc, with lv as -1.
    int counts(const std::vector<double>& values) { return count_constant(values); }
};

// An integer vector of open length, a count in a scalar, a descriptor
// target: the count line, the skip of an empty result, the two copy
// loops, the label and the binding.
TEST_F(DropFixture, VectorDropOfACountInAVariable)
{
    // The order of creation fixes the names in the text below: z is v18, n is v19 and x is v20.
    const int z = descriptor(TypeInt, OpenVectorShape);
    const int n = make_variable(TypeInt, StoreScalar, ScalarShape);
    const int x = descriptor(TypeInt, OpenVectorShape);
    const int result = drop(-1, n, TypeInt, -1, x, TypeInt, z, OpenVectorShape);
    // The whole output is compared, so an extra or a moved line fails too. With 5 elements, n = 2
    // gives r0 = 3 and copies elements 2 to 4; n = -2 also gives 3 but copies elements 0 to 2,
    // since a negative count drops from the end. With n = 7 the difference is -2, r0 becomes 0 and
    // the copy is skipped.
    EXPECT_EQ(code_lines(), (Lines{
                                Comment,
                                "ro1 = (  int  *) v20.valp;",
                                " n= v19; r0=v20.reall-abs(n); if (r0<0) r0= 0;",
                                "cad[1]=r0;",
                                "INCHEAPPH(v18,inchp1, p1 = (   int  *) cad0 ); /* by INCHEAPP */",
                                "if (r0 == 0)",
                                "  goto l2;",
                                "if  (n <0)",
                                "  for (v1=0; v1<r0; v1++)",
                                " p1[v1] = ro1[v1];",
                                "  else",
                                "  for (v1=0; v1<r0; v1++)",
                                " p1[v1] = ro1[n+v1];",
                                "l2:;",
                                "  v18.valp = cad0;",
                                "  v18.reall= cad[1];",
                            }));
    EXPECT_EQ(result, 24);
    // The skip of an empty result and its label name the one label.
    const Lines lines = code_lines();
    EXPECT_EQ(lines[6], "  goto l2;");
    EXPECT_EQ(lines[13], "l2:;");
}

// The moves by target and operand, after the count line.
TEST_F(DropFixture, MovesByTargetAndOperand)
{
    // A scalar target takes element max(0,n): a positive n skips n elements, while a negative one
    // drops from the end and leaves element 0 first. For packed bits the word is that index
    // shifted right by 5, so bit 37 is read from word 1. Shapes are given as functions because
    // make_shape has to run after the tables are refreshed for the row.
    const struct {
        const char* what;
        int type, target_format;
        int (*target_shape)();  // made after the tables are fresh
        int right_format;
        int (*right_shape)();
        // Consecutive lines expected from the move. The last of them also locates the group in the
        // output.
        Lines lines;
        bool skip;
    } rows[] = {
        {"packed bits: one bitsmove", TypeBool, StoreVectorDescriptor, [] { return OpenVectorShape; }, StoreVectorDescriptor,
         [] { return OpenVectorShape; }, {"  bitsmove( p0,ro0, r0, n);", "l2:;"}, true},
        {"packed bits into a fixed-size array: bitsmove, no skip", TypeBool, StoreFixedArray, [] { return make_shape(1, 32); },
         StoreFixedArray, [] { return make_shape(1, 33); }, {"  bitsmove(v18,v20, r0, n);"}, false},
        {"integers into a fixed-size array: the loops, no skip", TypeInt, StoreFixedArray, [] { return TripleShape; },
         StoreFixedArray, [] { return make_shape(1, 4); },
         {"if  (n <0)", "  for (v1=0; v1<r0; v1++)", "v18[v1] = v20[v1];", "  else", "  for (v1=0; v1<r0; v1++)",
          "v18[v1] = v20[n+v1];"},
         false},
        {"one integer", TypeInt, StoreVectorDescriptor, [] { return OpenVectorShape; }, StoreScalar,
         [] { return OneElementShape; },
         {"   p1[0]= v20;", "l2:;"}, true},
        {"one bit: to the top of the word", TypeBool, StoreVectorDescriptor, [] { return OpenVectorShape; }, StoreScalar,
         [] { return OneElementShape; }, {"   p0[0]= (unsigned)v20<<31;", "l2:;"}, true},
        {"into a scalar: element max(0,n)", TypeInt, StoreScalar, [] { return ScalarShape; },
         StoreVectorDescriptor, [] { return OpenVectorShape; }, {"v18 = ro1[max(0,n)];", "l2:;"}, true},
        {"bits into a scalar: the bit max(0,n)", TypeBool, StoreScalar, [] { return ScalarShape; },
         StoreVectorDescriptor, [] { return OpenVectorShape; }, {"v18 = (int)(((unsigned)ro0[max(0,n)>>5]<<(max(0,n)&msk))>>31);", "l2:;"}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Without this the variables of the next row would not be v18, v19 and v20 again, and the
        // literal names in the rows would not match.
        fresh_binding_state();
        const int shape = row.target_shape();
        const int z = make_variable(row.type, row.target_format, shape);
        const int n = make_variable(TypeInt, StoreScalar, ScalarShape);
        const int x = make_variable(row.type, row.right_format, row.right_shape());
        drop(-1, n, TypeInt, -1, x, row.type, z, shape);
        const Lines lines = code_lines();
        // Only the fixed-size array targets go without the test for an empty result; scalar
        // targets keep it.
        EXPECT_EQ(holds(lines, "if (r0 == 0)"), row.skip);
        ASSERT_GE(lines.size(), row.lines.size());
        // Finds the first line equal to the row's last one, then compares the group ending there.
        // For two expected lines ending in the label, that is the label and the line just before
        // it, so nothing may come between them.
        const auto end = std::find(lines.begin(), lines.end(), row.lines.back());
        ASSERT_NE(end, lines.end());
        EXPECT_EQ(Lines(end + 1 - static_cast<long>(row.lines.size()), end + 1), row.lines);
    }
}

// A left vector of open length against a vector: tested, then read at 0.
TEST_F(DropFixture, LeftVectorOfOpenLengthIsTestedAtRunTime)
{
    const int z = descriptor(TypeInt, OpenVectorShape);
    const int l = descriptor(TypeInt, OpenVectorShape);
    const int x = descriptor(TypeInt, OpenVectorShape);
    drop(-1, l, TypeInt, -1, x, TypeInt, z, OpenVectorShape);
    // The node number goes into the expected LEMSG call, so it is taken from the naming state
    // instead of being written as a literal.
    const std::string node = std::to_string(Naming.ExprNodes.front());
    EXPECT_TRUE(in_order(code_lines(), {"if (v19.reall!= 1)", "  LEMSG(" + node + ",3);",
                                        " n= lo1[0]; r0=v20.reall-abs(n); if (r0<0) r0= 0;"}));
}

// A packed left vector is converted to integers in the integer vector
// temporary, and its counts are read from there.
TEST_F(DropFixture, PackedLeftVectorIsConvertedToIntegers)
{
    // The temporaries must exist before the drop, because the converted counts are stored in one
    // of them. The expected names are built from x and FirstTempVar, so the test does not rely on
    // the numbers left over for the operands.
    make_array_temps();
    const int z = descriptor(TypeInt, OpenMatrixShape);
    const int l = descriptor(TypeBool, PairShape);
    const int x = descriptor(TypeInt, OpenMatrixShape);
    drop(-1, l, TypeBool, -1, x, TypeInt, z, OpenMatrixShape);
    const Lines lines = code_lines();
    EXPECT_TRUE(holds(lines, "boolcvi("));
    EXPECT_TRUE(holds(lines, "v" + std::to_string(FirstTempVar) + ".valp"));
    EXPECT_TRUE(in_order(lines, {"cad[3]= max(0, v" + std::to_string(x) + ".dims[1]-abs(lo1[1]));",
                                 "cad[2]= max(0,v" + std::to_string(x) + ".dims[0]-abs(lo1[0]));"}));
    // The operand description must follow the conversion: whatever reads it next has to see
    // integers in the temporary, not the packed bits of l.
    EXPECT_EQ(Naming.LeftOpInfo.Type, TypeInt);
    EXPECT_EQ(Naming.LeftOpInfo.Number, FirstTempVar);
}

// The worked example: a rank-2 integer X and the counts lo1 of a
// descriptor, into a descriptor.
TEST_F(DropFixture, MatrixDropOfCountsInADescriptor)
{
    const int z = descriptor(TypeInt, OpenMatrixShape);
    const int l = descriptor(TypeInt, PairShape);
    const int x = descriptor(TypeInt, OpenMatrixShape);
    // The expected lines spell out v20, so the test ends here if the numbering differs.
    ASSERT_EQ(x, 20);
    const int result = drop(-1, l, TypeInt, -1, x, TypeInt, z, OpenMatrixShape);
    // Extents are computed from the last axis back, because the target stride tdl[0] is the
    // product of the extents to its right. Take a 3 by 4 X and counts 1 and -1: cad[3] = 3, tdl[0]
    // = 3, cad[2] = 2 and r0 = 6. With dl[0] as 4, row u0 = 0 starts at w0 = 4 and q0 = 0, so
    // ro1[4] to ro1[6] go to p1[0] to p1[2]. The negative second count keeps the leading columns.
    EXPECT_TRUE(in_order(code_lines(), {
                                           "  r0=t=1;",
                                           "cad[3]= max(0, v20.dims[1]-abs(lo1[1]));",
                                           "  t=tdl[0] = t*cad[3];",
                                           "cad[2]= max(0,v20.dims[0]-abs(lo1[0]));",
                                           "  r0=r0*cad[2];",
                                           "  r0=r0*cad[3];",
                                           "cad[1]=r0;",
                                           "  for (u0=0; u0<cad[2]; u0++)",
                                           " {if (0>lo1[0])",
                                           "  w0 = dl[0]*u0;",
                                           "   else",
                                           "  w0 = dl[0]*(lo1[0]+u0);",
                                           "  q0 = tdl[0]*u0;",
                                           "  for (u1=0; u1<cad[3]; u1++)",
                                           "  if (0>lo1[1])",
                                           "   p1[q0+u1] = ro1[w0+u1];",
                                           "   else",
                                           "   p1[q0+u1]=ro1[w0+(u1+lo1[1])];}",
                                           "  v18.valp = cad0;",
                                       }));
    EXPECT_EQ(result, 24);
}

// Constant counts are numbers (a progression's included); rank 7 gives
// six row blocks and six braces; a packed matrix one bitsmov1 a row.
TEST_F(DropFixture, ConstantCountsRankSevenAndPackedRows)
{
    {
        const int z = descriptor(TypeInt, OpenMatrixShape);
        const int x = descriptor(TypeInt, OpenMatrixShape);
        // Starting at 1 with step -2, the two counts are 1 and -1. As a constant it takes no
        // variable number, so x is v19 here.
        const int l = make_progression(1, -2, TypeInt, 2);
        drop(l, -1, TypeInt, -1, x, TypeInt, z, OpenMatrixShape);
        EXPECT_TRUE(in_order(code_lines(), {"cad[3]= max(0, v19.dims[1]-abs((-1)));", "cad[2]= max(0,v19.dims[0]-abs(1));",
                                            " {if (0>1)", "  w0 = dl[0]*(1+u0);", "  if (0>(-1))"}));
    }
    {
        fresh_binding_state();
        const int z = descriptor(TypeInt, OpenRank7Shape);
        const int x = descriptor(TypeInt, OpenRank7Shape);
        // The extent of axis k is in cad[2+k], so the last of seven axes is in cad[8] and the
        // strides run from tdl[5] down to tdl[0]. A count of 0 takes the branch for counts that
        // are not negative and starts at index 0.
        drop(counts({1, 0, -1, 0, 1, 0, -1}), -1, TypeInt, -1, x, TypeInt, z, OpenRank7Shape);
        const Lines lines = code_lines();
        // Searching backwards from position 0 matches only at the start of the line. The first six
        // axes each open a brace; the innermost axis tests its sign without one.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind(" {if (0>", 0) == 0; }), 6);
        EXPECT_TRUE(in_order(lines, {"  t=tdl[5] = t*cad[8];", "  t=tdl[0] = t*cad[3];",
                                     "   p1[q0+q1+q2+q3+q4+q5+u6]=ro1[w0+w1+w2+w3+w4+w5+(u6+(-1))];}}}}}}"}));
        // The source text stops at the row offsets, since the last index depends on the sign of
        // the last count. The target text is the same for both signs and so includes u6.
        EXPECT_EQ(SourceIndexText, "w0+w1+w2+w3+w4+w5");
        EXPECT_EQ(TargetIndexText, "q0+q1+q2+q3+q4+q5+u6");
    }
    {
        fresh_binding_state();
        const int z = descriptor(TypeBool, OpenMatrixShape);
        const int x = descriptor(TypeBool, OpenMatrixShape);
        drop(counts({1, -1}), -1, TypeInt, -1, x, TypeBool, z, OpenMatrixShape);
        const Lines lines = code_lines();
        // The target words are cleared before the rows are moved: 40 bits need (40+31)>>5 = 2
        // words. Each row then gets its source word sw and bit si from w0, plus the last count
        // unless that is negative. In C, + binds tighter than >> and &, so w0+(-1)>>5 shifts the
        // sum.
        EXPECT_TRUE(in_order(lines, {
                                        "cad[1]=r0;",
                                        "  qw= qi= 0;",
                                        "  for (v1=0; v1<(r0+31)>>5; v1++)",
                                        " p0[v1] = 0;",
                                        "  for (u0=0; u0<cad[2]; u0++)",
                                        "  q0 = tdl[0]*u0;",
                                        "  if (0>(-1))",
                                        "    {sw= w0>>5; si= w0&msk;}",
                                        "  else {sw= w0+(-1)>>5;",
                                        "     si= w0+(-1)&msk;}",
                                        "  bitsmov1( p0, ro0, sw, si, cad[3]);",
                                        "  }",
                                    }));
        // A row is moved as one run of cad[3] bits, so no loop over the columns may appear.
        EXPECT_FALSE(holds(lines, "for (u1="));
    }
}

// A fixed-size target: no skip, no label, no binding.
TEST_F(DropFixture, FixedSizeMatrixTargetIsWrittenInPlace)
{
    // The shapes agree with the counts: dropping one row and one column from 3 by 4 leaves 2 by 3.
    // The extent 4 is known, so it appears as a number where a descriptor would give dims[1].
    const int z = make_variable(TypeInt, StoreFixedArray, make_shape(2, 2, {3}));
    const int x = make_variable(TypeInt, StoreFixedArray, make_shape(2, 3, {4}));
    const int result = drop(counts({1, -1}), -1, TypeInt, -1, x, TypeInt, z, VarShape[z]);
    const Lines lines = code_lines();
    EXPECT_TRUE(in_order(lines, {"cad[3]= max(0, 4-abs((-1)));", "  v18[q0+u1] = v19[w0+u1];"}));
    EXPECT_FALSE(holds(lines, "valp = cad0"));
    EXPECT_FALSE(holds(lines, "INCHEAPP"));
    EXPECT_EQ(result, -1);
}

// A left vector of open length on a matrix: its length is tested at run
// time against the two axes.
TEST_F(DropFixture, OpenCountsOnAMatrixAreTestedAtRunTime)
{
    const int z = descriptor(TypeInt, OpenMatrixShape);
    const int l = descriptor(TypeInt, OpenVectorShape);
    const int x = descriptor(TypeInt, OpenMatrixShape);
    // The number of counts is not known when the code is generated, so drop must go on and emit a
    // test, unlike a constant of the wrong length, which stops it.
    const CallOutcome got = outcome_of([&] { drop(-1, l, TypeInt, -1, x, TypeInt, z, OpenMatrixShape); });
    EXPECT_FALSE(got.stopped) << got.output;
    EXPECT_TRUE(holds(code_lines(), "if (v" + std::to_string(l) + ".reall!= 2)"));
}

// Counts whose type or number is already known to be wrong must stop the generator with a message,
// not produce C code that fails later.
TEST_F(DropFixture, CountsThatDoNotFitStop)
{
    const struct {
        const char* what;
        const char* message;
        // The lambdas capture nothing, so the fixture is passed in to reach drop and counts.
        std::function<void(DropFixture&)> run;
    } rows[] = {
        {"a real count", "Left argument of drop must be integer.",
         [](DropFixture& f) {
             const int z = descriptor(TypeReal, OpenVectorShape);
             const int x = descriptor(TypeReal, OpenVectorShape);
             f.drop(make_number(1.5, TypeReal), -1, TypeReal, -1, x, TypeReal, z, OpenVectorShape);
         }},
        {"a character count", "Left argument of drop must be integer.",
         [](DropFixture& f) {
             const int z = descriptor(TypeInt, OpenVectorShape);
             const int x = descriptor(TypeInt, OpenVectorShape);
             f.drop(make_character('a'), -1, TypeChar, -1, x, TypeInt, z, OpenVectorShape);
         }},
        {"a scalar count on a matrix", "RANK ERROR IN DROP",
         [](DropFixture& f) {
             // One count does not stand for both axes: a matrix needs two.
             const int z = descriptor(TypeInt, OpenMatrixShape);
             const int x = descriptor(TypeInt, OpenMatrixShape);
             f.drop(make_number(1, TypeInt), -1, TypeInt, -1, x, TypeInt, z, OpenMatrixShape);
         }},
        {"two constant counts on a vector", "RANK ERROR IN DROP",
         [](DropFixture& f) {
             const int z = descriptor(TypeInt, OpenVectorShape);
             const int x = descriptor(TypeInt, OpenVectorShape);
             f.drop(f.counts({1, 2}), -1, TypeInt, -1, x, TypeInt, z, OpenVectorShape);
         }},
        {"two counts on a scalar", "RANK ERROR IN DROP",
         [](DropFixture& f) {
             // A scalar X is not extended to the number of counts, even with a matrix as target.
             const int z = descriptor(TypeInt, OpenMatrixShape);
             const int x = make_variable(TypeInt, StoreScalar, ScalarShape);
             f.drop(f.counts({1, 2}), -1, TypeInt, -1, x, TypeInt, z, OpenMatrixShape);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The previous row stopped partway through a drop, so each row starts again from fresh
        // tables.
        fresh_binding_state();
        const CallOutcome got = outcome_of([&] { row.run(*this); });
        EXPECT_TRUE(got.stopped);
        // The newlines on both sides require the message to be a whole line of the output, so a
        // longer message that merely contains it does not pass.
        EXPECT_NE(got.output.find(std::string("\n") + row.message + "\n"), std::string::npos) << got.output;
    }
}

}  // namespace
