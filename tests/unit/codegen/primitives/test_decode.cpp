// The lines of decode A>.B: the whole weight loop of two matrices, and
// the cases that change it: single elements on either side, a scalar
// result, the rows and columns loops, the further lengths of rank-3
// operands, the lengths by residence (descriptor, buffer with its lengths
// known or not, constant), a real weight, and the boolean operands that
// are widened to integers or read as their bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "codegen/exprstate.h"
#include "codegen/primitives/decode.h"
#include "result_binding_fixture.h"
#include "takedrop_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

const std::string Comment = "/*   --PFDECODE-- generates the following code */";

// Compares whole lines, indentation included, so a change in leading blanks in the generated text
// makes it fail; any_holds below is the looser test on a part of a line.
bool has(const Lines& lines, const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

bool any_holds(const Lines& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Counts lines, not occurrences: a line that holds the part twice still adds one.
int count_holding(const Lines& lines, const std::string& part)
{
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

// Reads the node number and GenLine at the moment of the call, so it gives the right text only
// after decode has set up the node in hand. A value built before that would carry the numbers of
// an earlier state.
std::string length_stop() { return "  LEMSG(" + std::to_string(Naming.ExprNodes.front()) + "," + std::to_string(GenLine) + ");"; }

// The lines with "LEMSG" standing for the length stop of the node in hand.
Lines with_length_stop(Lines lines)
{
    for (std::string& line : lines)
        if (line == "LEMSG")
            line = length_stop();
    return lines;
}

// Runs one decode on a fresh state and hands back the generated rows. Variables are numbered in
// the order they are made, the first being v18, and the expected texts rely on that, so the order
// in which a test makes its operands and target matters.
struct DecodeFixture : testing::Test {
    void SetUp() override { fresh_binding_state(); }

    // Z<-A>.B: A the constant ac or variable av of type at, B likewise,
    // Z the variable (or buffer) z; the operand nodes have the shapes
    // given (an element text at [0] needs shape 0 or 1).
    Lines decode(int ac, int av, int at, int bc, int bv, int bt, int z, int a_shape = OpenVectorShape,
                 int b_shape = OpenVectorShape)
    {
        // A scratch buffer has its type in its number, FirstScratchVar plus the type; an ordinary
        // variable has it in VarType. The buffer also has no shape of its own to look up here, so
        // the node is given an open matrix.
        const int type = is_scratch_buffer(z) ? z - FirstScratchVar : VarType[z];
        compile_node(type, is_scratch_buffer(z) ? OpenMatrixShape : VarShape[z], a_shape, b_shape);
        Expr.Saved.ExprOpCodes = code(Prim::Decode);
        // The node must already be compiled and its code set: PFDECODE takes its request from what
        // Naming and Expr hold at that point, not from arguments of this helper.
        hand_dyadic(ac, av, at, bc, bv, bt, z);
        PFDECODE(request_in_hand(Naming), kav::Naming);
        return code_lines();
    }
    // The shape comes from make_shape as rank, leading length, then the further lengths:
    // make_shape(3, 3, {5, 4}) is 3 by 5 by 4.
    int fixed(int type, int shape) { return make_variable(type, StoreFixedArray, shape); }
    int scalar(int type) { return make_variable(type, StoreScalar, ScalarShape); }
};

// Two matrices of open lengths into a fixed-size 2 by 2: the right's
// lengths first, its second into cad[2] after the left's leading one,
// the conformance test, the checked count, then the loops.
TEST_F(DecodeFixture, MatrixOfRadixesByAMatrixOfDigits)
{
    const int a = descriptor(TypeInt, OpenMatrixShape);  // 18
    const int b = descriptor(TypeInt, OpenMatrixShape);  // 19
    const int z = fixed(TypeInt, make_shape(2, 2, {2}));  // 20
    const Lines lines = decode(-1, a, TypeInt, -1, b, TypeInt, z, OpenMatrixShape, OpenMatrixShape);
    // The value is built from the last digit row backwards. The last row is stored with weight 1,
    // then each step multiplies t by the radix one position further on and adds t times the digit
    // row. Radices 24 60 60 and digits 1 2 3 give 3, then 2*60+3=123, then 1*3600+123=3723; the
    // leading 24 is not read. A radix row of length 1 makes r1 zero, so the index stays at j and
    // the one radix serves all steps. Without the q0==0 branch the first store would read before
    // the start of the right operand.
    EXPECT_EQ(lines, (Lines{
                         Comment,
                         "lo1 = (  int  *) v18.valp;",
                         "ro1 = (  int  *) v19.valp;",
                         "   q0 = v19.dims[0];",
                         "   q1 = v19.dims[1];",
                         "   cad[3] = q1;",
                         "   q2 = v18.dims[0];",
                         "   cad[2] = q2;",
                         "   w0 = v18.dims[1];",
                         "   if ((w0 != q0) && (w0 != 1))",
                         length_stop(),
                         "   r0=countmul(q1,q2);",
                         "   cad[0] = 2;",
                         "   r1= w0!=1;",
                         "if (q0==0) for (v1=0; v1<r0; v1++)",
                         "    v20[v1] =  0;",
                         "else {v1= 0; j=0;",
                         "  for (v3 = 0; v3 < q2; v3++) {",
                         "     t = 1;  for (v2 = 0; v2 < q1; v2++)",
                         "     v20[v1+v2]= ro1[v19.reall-q1+v2];",
                         "      for (u0= q0-2; u0>=0; u0--) {",
                         "             t = (int)((unsigned)t*lo1[(u0+1)*r1+j]);",
                         "      for (v2 = 0; v2 < q1; v2++)",
                         "         v20[v1+v2]= (int)((unsigned)t*ro1[u0*q1+v2]+v20[v1+v2]);",
                         "      } /* end u0 loop */",
                         "    j += w0; v1 += q1;} /* end v3 loop */",
                         " } /* end else */",
                     }));
}

// Two vectors into a C scalar: no count, no rank, no block; the zero
// store stands alone under its test, and no row or column loop.
TEST_F(DecodeFixture, TwoVectorsIntoAScalar)
{
    const int a = descriptor(TypeInt, OpenVectorShape);
    const int b = descriptor(TypeInt, OpenVectorShape);
    const int z = scalar(TypeInt);
    const Lines lines = decode(-1, a, TypeInt, -1, b, TypeInt, z);
    // The first three rows, the comment and the two pointer loads, are skipped. With one row and
    // one column the offsets v1, v2 and j drop out of the subscripts. The products and sums go
    // through unsigned so that a large value wraps instead of being a signed overflow, which C
    // leaves undefined.
    EXPECT_EQ(Lines(lines.begin() + 3, lines.end()), (Lines{
                                                         "   q0 = v19.reall;",
                                                         "   w0 = v18.reall; q2= 1;",
                                                         "   if ((w0 != q0) && (w0 != 1))",
                                                         length_stop(),
                                                         "   r1= w0!=1;",
                                                         "if (q0==0)",
                                                         "    v20 =  0;",
                                                         "else {v1= 0; j=0;",
                                                         "     t = 1;",
                                                         "     v20 = ro1[v19.reall-1];",
                                                         "      for (u0= q0-2; u0>=0; u0--) {",
                                                         "             t = (int)((unsigned)t*lo1[(u0+1)*r1]);",
                                                         "         v20= (int)((unsigned)t*ro1[u0]+v20);",
                                                         "      } /* end u0 loop */",
                                                         " } /* end else */",
                                                     }));
}

// Two single elements into a C scalar: the comment and one store of the
// right element; the list's result is not touched.
TEST_F(DecodeFixture, TwoSingleElementsAreTheRightOne)
{
    const int a = scalar(TypeInt);
    const int b = scalar(TypeInt);
    const int z = scalar(TypeInt);
    // Seven distinct values are put in before the call, so that an overwritten entry or a changed
    // length shows in the comparison at the end.
    Expr.Saved.ListResult = {1, 2, 3, 4, 5, 6, 7};
    const Lines lines = decode(-1, a, TypeInt, -1, b, TypeInt, z, ScalarShape, ScalarShape);
    // The last digit has weight 1, and with one digit there is no further step, so the radix v18
    // does not appear in the store.
    EXPECT_EQ(lines, (Lines{Comment, "v20 = v19;"}));
    EXPECT_EQ(Expr.Saved.ListResult, (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
}

// The cases that change some lines, each with the lines it must have
// (in this order) and the texts it must not hold.
TEST_F(DecodeFixture, LinesByOperands)
{
    // Each row makes its own operands in a function, because they must be created after the state
    // has been reset for that row. The never texts are matched as parts of lines, the must lines
    // as whole lines, so "   q0 =" with its blanks does not clash with the wanted "q0= w0;".
    const struct {
        const char* what;
        std::function<Lines(DecodeFixture&)> run;
        Lines must;
        std::vector<std::string> never;
    } rows[] = {
        {"one right element stands for every digit: no test",
         [](DecodeFixture& f) {
             // With a single digit there is no right length to compare, so q0 is taken from the
             // radix count: radices 10 10 10 and digit 2 give 222. The operand is made before the
             // call since the expected text names v18.
             const int a = descriptor(TypeInt, OpenVectorShape);
             const int b = f.scalar(TypeInt);
             return f.decode(-1, a, TypeInt, -1, b, TypeInt, f.scalar(TypeInt), OpenVectorShape, ScalarShape);
         },
         {"   w0 = v18.reall; q2= 1;", "q0= w0;", "   r1= w0!=1;"},
         {"if ((w0", "   q0 ="}},
        {"one left element: w0 and q2 are 1, no test and no row switch",
         [](DecodeFixture& f) {
             // With w0 equal to 1 the length test could not fire, and the row switch r1 would be
             // zero, so neither is generated. Radix 2 with digits 1 0 1 gives 5. A C scalar target
             // has no lengths to set, hence no cad line.
             const int a = f.scalar(TypeInt);
             const int b = descriptor(TypeInt, OpenVectorShape);
             return f.decode(-1, a, TypeInt, -1, b, TypeInt, f.scalar(TypeInt), ScalarShape, OpenVectorShape);
         },
         {"   q0 = v19.reall;", "   w0= q2 = 1;", "if (q0==0)"},
         {"if ((w0", "r1=", "cad["}},
        {"rows of radices by a vector: the count is q2, no column loop",
         [](DecodeFixture& f) {
             // A 2 by 3 left and 3 digits give 2 results, one per radix row, so the result index
             // moves on by 1. The length test is still generated although both lengths are known
             // to be 3.
             return f.decode(-1, f.fixed(TypeInt, make_shape(2, 2, {3})), TypeInt, -1,
                             f.fixed(TypeInt, make_shape(1, 3)), TypeInt, f.fixed(TypeInt, make_shape(1, 2)),
                             OpenMatrixShape, OpenVectorShape);
         },
         {"   q2 = 2;", "   cad[2] = q2;", "   w0 = 3;", "   if ((w0 != q0) && (w0 != 1))", "LEMSG",
          "   r0 = q2;", "   cad[0] = 1;", "    j += w0; v1 += 1;} /* end v3 loop */"},
         {"(v2 = 0", "countmul"}},
        {"a rank-3 right beside rows: its third length into cad[4]",
         [](DecodeFixture& f) {
             // The right is 3 by 5 by 4 and its trailing axes are run together: q1 becomes 5*4=20
             // columns. cad[3] must take q1 before that product, or the result's second length
             // would be 20 instead of 5. The order of the must lines checks this.
             return f.decode(-1, f.fixed(TypeInt, make_shape(2, 2, {3})), TypeInt, -1,
                             f.fixed(TypeInt, make_shape(3, 3, {5, 4})), TypeInt,
                             f.fixed(TypeInt, make_shape(3, 2, {5, 4})), OpenMatrixShape, OpenMatrixShape);
         },
         {"   q0 = 3;", "   q1 = 5;", "   cad[3] = q1;", "cad[4]= 4               ;",
          "  q1=countmul(q1,4               );", "   q2 = 2;"},
         {}},
        {"a rank-3 left: its second length into cad[3]",
         [](DecodeFixture& f) {
             // The last axis holds the radices, so w0 is 3 and the leading axes 2 and 6 become
             // q2=12 rows. cad[2] is set while q2 is still 2.
             return f.decode(-1, f.fixed(TypeInt, make_shape(3, 2, {6, 3})), TypeInt, -1,
                             f.fixed(TypeInt, make_shape(1, 3)), TypeInt, f.fixed(TypeInt, make_shape(2, 2, {6})),
                             OpenMatrixShape, OpenVectorShape);
         },
         {"   q2 = 2;", "   cad[2] = q2;", "   w0 = 3;", "cad[3]= 6               ;",
          "  q2=countmul(q2,6               );"},
         {}},
        {"a scalar left: the right's trailing axes from cad[2] on",
         [](DecodeFixture& f) {
             // A scalar adds no axis to the result, so the right's trailing lengths 2 and 4 start
             // at cad[2] instead of cad[3]. The count is 8*1.
             return f.decode(-1, f.scalar(TypeInt), TypeInt, -1, f.fixed(TypeInt, make_shape(3, 3, {2, 4})), TypeInt,
                             f.fixed(TypeInt, make_shape(2, 2, {4})), ScalarShape, OpenMatrixShape);
         },
         {"   q0 = 3;", "   q1 = 2;", "   cad[2] = q1;", "cad[3]= 4               ;",
          "  q1=countmul(q1,4               );", "   w0= q2 = 1;", "   r0=countmul(q1,q2);"},
         {}},
        {"one left element of rank 3: its leading lengths are 1",
         [](DecodeFixture& f) {
             // One element is treated as a single radix, yet its two leading axes still belong to
             // the result: rank 2 with lengths 1 and 1, unlike the scalar left above.
             return f.decode(-1, f.fixed(TypeInt, make_shape(3, 1, {1, 1})), TypeInt, -1,
                             f.fixed(TypeInt, make_shape(1, 4)), TypeInt, f.fixed(TypeInt, make_shape(2, 1, {1})),
                             OpenMatrixShape, OpenVectorShape);
         },
         {"   q0 = 4;", "   w0= q2 = 1;", "   cad[2]= 1;", "   cad[3]= 1;", "   r0 = q2;", "   cad[0] = 2;"},
         {"countmul", "r1="}},
        {"the left in the integer buffer, its lengths known",
         [](DecodeFixture& f) {
             // The recorded lengths must agree with the count: 2 by 3 is the 6 in BufferLen. Being
             // known, they are written as numbers into the text.
             const int t = TypeInt;
             Naming.REGRNK[t] = 2;
             Naming.BufferLen[t] = 6;
             Expr.Saved.BufferFirstLength[t] = 2;
             Expr.Saved.BufferMoreLengths[t] = put_reals({3});
             return f.decode(-1, FirstScratchVar + t, t, -1, f.fixed(TypeInt, make_shape(1, 3)), TypeInt,
                             f.fixed(TypeInt, make_shape(1, 2)), OpenMatrixShape, OpenVectorShape);
         },
         {"   q2 = 2;", "   cad[2] = q2;", "   w0 = 3;"},
         {}},
        {"the left in the integer buffer, its count known but not its lengths",
         [](DecodeFixture& f) {
             // -1 marks a length as unknown. The lengths are then read at run time from the
             // buffer's own slots, cad[22] and cad[23], and the marker must not reach the text as
             // if it were a length, which the never entry checks.
             const int t = TypeInt;
             Naming.REGRNK[t] = 2;
             Naming.BufferLen[t] = 6;
             Expr.Saved.BufferFirstLength[t] = -1;
             Expr.Saved.BufferMoreLengths[t] = -1;
             return f.decode(-1, FirstScratchVar + t, t, -1, f.fixed(TypeInt, make_shape(1, 3)), TypeInt,
                             f.fixed(TypeInt, make_shape(1, 2)), OpenMatrixShape, OpenVectorShape);
         },
         {"   q2 = cad[22];", "   cad[2] = q2;", "   w0 = cad[23];"},
         {"   q2 = -1;"}},
        {"the left in the integer buffer, of rank 3 and open count",
         [](DecodeFixture& f) {
             // With three lengths in cad[22] to cad[24], the radix row length is the last one,
             // cad[24]; the middle one, written cad[1+22], is multiplied into q2.
             const int t = TypeInt;
             Naming.REGRNK[t] = 3;
             Naming.BufferLen[t] = -1;
             return f.decode(-1, FirstScratchVar + t, t, -1, f.fixed(TypeInt, make_shape(1, 3)), TypeInt,
                             descriptor(TypeInt, OpenMatrixShape), OpenMatrixShape, OpenVectorShape);
         },
         {"   q2 = cad[22];", "   cad[2] = q2;", "   w0 = cad[24];", "cad[3]= cad[1+22]       ;",
          "  q2=countmul(q2,cad[1+22]       );"},
         {}},
        {"the right in the real buffer, its lengths known",
         [](DecodeFixture& f) {
             const int t = TypeReal;
             Naming.REGRNK[t] = 2;
             Naming.BufferLen[t] = 6;
             Expr.Saved.BufferFirstLength[t] = 3;
             Expr.Saved.BufferMoreLengths[t] = put_reals({2});
             // Made as locals in this order because the expected lines name v18 and v19; C++ does
             // not fix the order in which call arguments are evaluated. The weight is kept in d, a
             // plain product without the unsigned casts of the integer case. The known count 6
             // replaces the run-time count, so the last digit row starts at 6-2=4.
             const int a = f.fixed(TypeInt, make_shape(1, 3));  // 18
             const int z = f.fixed(TypeReal, make_shape(1, 2));  // 19
             return f.decode(-1, a, TypeInt, -1, FirstScratchVar + t, t, z, OpenVectorShape, OpenMatrixShape);
         },
         {"   q0 = 3;", "   q1 = 2;", "   cad[2] = q1;", "     d = 1;  for (v2 = 0; v2 < q1; v2++)",
          "     v19[v1+v2]= v6[6-q1+v2];", "             d *= v18[(u0+1)*r1];"},
         {}},
        {"the right in the real buffer, its count open",
         [](DecodeFixture& f) {
             // The real buffer's lengths start at cad[32], ten slots after those of the integer
             // buffer, which start at cad[22].
             const int t = TypeReal;
             Naming.REGRNK[t] = 2;
             Naming.BufferLen[t] = -1;
             return f.decode(-1, f.fixed(TypeInt, make_shape(1, 3)), TypeInt, -1, FirstScratchVar + t, t,
                             descriptor(TypeReal, OpenVectorShape), OpenVectorShape, OpenMatrixShape);
         },
         {"   q0 = cad[32];", "   q1 = cad[33];", "   cad[2] = q1;"},
         {}},
    };
    for (const auto& row : rows) {
        // Resets the variable numbering, so that v18 is again the first variable made in each row.
        fresh_binding_state();
        const Lines lines = row.run(*this);
        // The must lines are a selection: other lines may stand between them, but their order
        // counts. The length stop is filled in here, after the run, when the node in hand is that
        // of this row.
        EXPECT_TRUE(in_order(lines, with_length_stop(row.must))) << row.what << "\n" << testing::PrintToString(lines);
        for (const std::string& part : row.never)
            EXPECT_FALSE(any_holds(lines, part)) << row.what << ": " << part;
    }
}

// A boolean operand of more than one element is widened to integers, each
// on its own; the loops then read the integer copy.  One boolean element
// beside integers is read as its bit.
TEST_F(DecodeFixture, BooleanOperands)
{
    const struct {
        const char* what;
        int left_type, right_type;
        bool right_single;
        // The number of generated lines that call boolcvi, one for each operand that is widened.
        int conversions;
    } rows[] = {
        {"a boolean left, an integer right", TypeBool, TypeInt, false, 1},
        {"an integer left, a boolean right", TypeInt, TypeBool, false, 1},
        {"both boolean", TypeBool, TypeBool, false, 2},
        {"one boolean digit beside integer radices", TypeInt, TypeBool, true, 0},
    };
    for (const auto& row : rows) {
        fresh_binding_state();
        // The integer copies need a place to be stored, so the array temporaries are made before
        // decode runs. They are variables too, which is why the expected lines below build the
        // target's name from z instead of a fixed number.
        make_array_temps();
        const int a = descriptor(row.left_type, OpenVectorShape);
        // The single bit is held in a descriptor, not as a C scalar, so it is still packed in a
        // word and has to be extracted.
        const int b = row.right_single ? make_variable(row.right_type, StoreVectorDescriptor, OneElementShape)
                                       : descriptor(row.right_type, OpenVectorShape);
        const int z = scalar(TypeInt);
        const Lines lines = decode(-1, a, row.left_type, -1, b, row.right_type, z, OpenVectorShape,
                                   row.right_single ? OneElementShape : OpenVectorShape);
        EXPECT_EQ(count_holding(lines, "boolcvi("), row.conversions) << row.what;
        // The weight loop reads no packed word as a number.
        const auto loop = std::find(lines.begin(), lines.end(), "else {v1= 0; j=0;");
        // Stops here if the loop's opening line is not found; otherwise the scan below would have
        // no lines to look at and would pass.
        ASSERT_NE(loop, lines.end()) << row.what;
        // The scan starts at the loop because the packed pointers lo0 and ro0 may be used before
        // it, where the widening reads them.
        for (auto l = loop; l != lines.end(); ++l) {
            // The single digit is left packed and read through ro0 inside the loop, so the ban
            // does not apply to it.
            if (row.right_single)
                continue;
            EXPECT_EQ(l->find("lo0"), std::string::npos) << row.what << ": " << *l;
            EXPECT_EQ(l->find("ro0"), std::string::npos) << row.what << ": " << *l;
        }
        if (row.right_single) {
            // The first element is the top bit of the word. Shifting it as unsigned brings in
            // zeros, so 0x80000000 gives 1; a signed shift would usually give -1.
            const std::string bit = "((int)((unsigned)ro0[0]>>31))";
            EXPECT_TRUE(has(lines, "     v" + std::to_string(z) + " = " + bit + ";")) << testing::PrintToString(lines);
            const std::string Z = "v" + std::to_string(z);
            // The same bit is used again at each step: radices 2 2 2 with bit 1 give 1, then
            // 2+1=3, then 4+3=7.
            EXPECT_TRUE(has(lines, "         " + Z + "= (int)((unsigned)t*" + bit + "+" + Z + ");"));
        }
    }
}

}  // namespace
