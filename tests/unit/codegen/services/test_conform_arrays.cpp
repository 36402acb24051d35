// SFSHAPECK on two arrays of equal rank 2 or more: the axis lengths known
// at compile time compared, the open ones tested at run time axis by axis,
// the result's axes set, and the shape of a value left in a scratch
// buffer recorded.
#include <gtest/gtest.h>

#include "conform_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// Makes an open integer matrix descriptor the target and returns its variable number. The rows
// build their expected lines from that number, so they hold whichever number the descriptor is
// given.
int matrix_target() { return Naming.TARG = descriptor(TypeInt, OpenMatrixShape); }
// Axes count from 0, as in the generated code: for a 2 x 3 matrix dims[0] holds 2 and dims[1]
// holds 3.
std::string dims(int var, int m) { return v(var) + ".dims[" + std::to_string(m) + "]"; }
// The tail's copy of the left operand's lengths into the target's dims.
std::vector<std::string> copied_dims(int T, int L, int rank)
{
    // The emitted loop has no braces, so the copy has to be the very next line. For rank 2 it runs
    // with v1 = 0 and 1, for rank 3 also with 2. The two blanks after the equals sign belong to
    // the text that is compared.
    return {"  for (v1=0; v1<" + std::to_string(rank) + "; v1++)", "  " + v(T) + ".dims[v1+0]=  " + v(L) + ".dims[v1+0];"};
}
// Takes a by value and appends b to that copy, so a caller's lists stay as they were. The order is
// kept, which matters because an emitted test governs the line that follows it.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
using Lines = std::vector<std::string>;

// The first function of a row prepares operands and target and returns the expected lines, result
// code and message; a second one, where present, checks the compile-time state afterwards. With
// the lengths known on both sides the compiler compares them itself, so no row here expects an
// emitted test of an axis.
TEST(SfshapeckArrays, KnownLengths)
{
    run_conform_rows({
        {"2 x 3 beside 2 x 4: the further lengths differ",
         [] {
             // Lines already emitted stay when a later axis fails. Both counts and axis 0, which
             // is 2 on either side, are out before 3 against 4 on axis 1 ends the check with code
             // 24.
             left_descriptor(mat(2, 3));
             const int R = right_descriptor(mat(2, 4));
             const int T = matrix_target();
             return ConformWant{{"  r0=6;", "  r0=" + v(R) + ".reall;", "  " + dims(T, 0) + "=2;"}, 24, "LENGTH ERROR"};
         }},
        {"3 x 3 beside 4 x 3: the first lengths differ",
         [] {
             // The first lengths are compared right after the left count 3 * 3 = 9 is loaded. So 3
             // against 4 stops the check before the right count is read or an axis of the target
             // is set.
             left_descriptor(mat(3, 3));
             right_descriptor(mat(4, 3));
             matrix_target();
             return ConformWant{{"  r0=9;"}, 24, "LENGTH ERROR"};
         }},
        {"two 2 x 3 matrices into a descriptor: axes set, no test",
         [] {
             // The target's lengths are written twice: as the literals 2 and 3 while the axes are
             // walked, then by the tail's loop from the left descriptor. The heap block comes
             // last.
             const int L = left_descriptor(mat(2, 3));
             const int R = right_descriptor(mat(2, 3));
             const int T = matrix_target();
             return ConformWant{Lines{"  r0=6;", "  r0=" + v(R) + ".reall;", "  " + dims(T, 0) + "=2;",
                                      "  " + dims(T, 1) + "=3;"} +
                                copied_dims(T, L, 2) + Lines{heap(T)}};
         }},
        {"two 2 x 3 matrices into the integer buffer: its shape recorded",
         [] {
             // Axis m of the integer buffer lives in cad[22+m], so the further length 3 goes to
             // cad[23]. No line sets cad[22] or the count slot cad[21]: the first length 2 and the
             // count 2 * 3 = 6 are kept in the compiler's own records, which the second function
             // reads.
             left_descriptor(mat(2, 3));
             right_descriptor(mat(2, 3));
             Naming.TARG = FirstScratchVar + TypeInt;
             return ConformWant{{"  r0=6;", "  cad[23]=3;"}, 21};
         },
         [] {
             EXPECT_EQ(Naming.REGRNK[TypeInt], 2);
             EXPECT_EQ(Expr.Saved.BufferFirstLength[TypeInt], 2);
             EXPECT_EQ(Naming.BufferLen[TypeInt], 6);
         }},
        {"400 x 500 grows the integer buffer",
         [] {
             // The count is 400 * 500 = 200000. Being known, it enters the capacity test as a
             // literal, and the test comes out before the line that sets the axis.
             left_descriptor(mat(400, 500));
             right_descriptor(mat(400, 500));
             Naming.TARG = FirstScratchVar + TypeInt;
             return ConformWant{{"  r0=200000;", "  if (200000 > ivbfcap) a_sgrow(1, 200000);", "  cad[23]=500;"}, 21};
         }},
    });
}

// An emitted axis test has no braces, so the line from lemsg() must follow it directly; a line put
// between them would become the guarded statement instead. Each axis is set first and tested next.
TEST(SfshapeckArrays, OpenLengths)
{
    run_conform_rows({
        {"an open left matrix beside a known 2 x 3: the left axes tested against 2 and 3",
         [] {
             // The known side supplies only the literals of the tests. The target still takes its
             // lengths from the left descriptor.
             const int L = left_descriptor(OpenMatrixShape);
             const int R = right_descriptor(mat(2, 3));
             const int T = matrix_target();
             return ConformWant{Lines{"r0= " + v(L) + ".reall;", "  r0=" + v(R) + ".reall;",
                                      "  " + dims(T, 0) + "=" + dims(L, 0) + ";", "if (" + dims(L, 0) + " !=2)", lemsg(),
                                      "  " + dims(T, 1) + "=" + dims(L, 1) + ";", "if (" + dims(L, 1) + " !=3)", lemsg()} +
                                copied_dims(T, L, 2) + Lines{heap(T)}};
         }},
        {"both open: the left axes tested against the right's",
         [] {
             const int L = left_descriptor(OpenMatrixShape);
             const int R = right_descriptor(OpenMatrixShape);
             const int T = matrix_target();
             return ConformWant{
                 Lines{"r0= " + v(L) + ".reall;", "  r0=" + v(R) + ".reall;", "  " + dims(T, 0) + "=" + dims(L, 0) + ";",
                       "if (" + dims(L, 0) + " != " + dims(R, 0) + ")", lemsg(), "  " + dims(T, 1) + "=" + dims(L, 1) + ";",
                       "if (" + dims(L, 1) + " != " + dims(R, 1) + ")", lemsg()} +
                 copied_dims(T, L, 2) + Lines{heap(T)}};
         }},
        {"both open, the right operand the target: its axes tested, nothing set",
         [] {
             // Setting the target's axes here would overwrite the right operand's lengths before
             // they could be compared. The tests also name the right operand first, the reverse of
             // the row above, and neither the right count nor a heap block is emitted.
             const int L = left_descriptor(OpenMatrixShape);
             const int R = right_descriptor(OpenMatrixShape);
             Naming.TARG = R;
             return ConformWant{{"r0= " + v(L) + ".reall;", "if (" + dims(R, 0) + " != " + dims(L, 0) + ")", lemsg(),
                                 "if (" + dims(R, 1) + " != " + dims(L, 1) + ")", lemsg()}};
         }},
        {"rank 3, open: axes 1 and 2 in ascending order",
         [] {
             const int open3 = make_shape(3, -1);
             const int L = left_descriptor(open3);
             const int R = right_descriptor(open3);
             const int T = Naming.TARG = descriptor(TypeInt, open3);
             Lines want{"r0= " + v(L) + ".reall;", "  r0=" + v(R) + ".reall;"};
             // Builds one group for each of a = 0, 1 and 2, the assignment before its test, in the
             // order the generated lines must have.
             for (int a = 0; a < 3; ++a)
                 want = want + Lines{"  " + dims(T, a) + "=" + dims(L, a) + ";",
                                     "if (" + dims(L, a) + " != " + dims(R, a) + ")", lemsg()};
             return ConformWant{want + copied_dims(T, L, 3) + Lines{heap(T)}};
         }},
        {"operand nodes of one element: axes set, none tested",
         [] {
             // The shapes of the operand nodes decide here, not those of the variables: both
             // descriptors are open matrices, yet a left node of one element removes both axis
             // tests.
             operand_node_shapes(OneElementShape, OpenMatrixShape);
             const int L = left_descriptor(OpenMatrixShape);
             const int R = right_descriptor(OpenMatrixShape);
             const int T = matrix_target();
             return ConformWant{Lines{"r0= " + v(L) + ".reall;", "  r0=" + v(R) + ".reall;",
                                      "  " + dims(T, 0) + "=" + dims(L, 0) + ";", "  " + dims(T, 1) + "=" + dims(L, 1) + ";"} +
                                copied_dims(T, L, 2) + Lines{heap(T)}};
         }},
        {"a constant 2 x 3 on the left: the right tested against it, dims from the constant",
         [] {
             // A constant's lengths enter the code as literals. The target's axes therefore appear
             // twice as literals: indented by two blanks while the axes are walked, then by four
             // blanks in place of the copy loop.
             left_constant(6, mat(2, 3));
             const int R = right_descriptor(OpenMatrixShape);
             const int T = matrix_target();
             return ConformWant{{"  r0=6;", "  r0=" + v(R) + ".reall;", "  " + dims(T, 0) + "=2;", "if (" + dims(R, 0) + " !=2)",
                                 lemsg(), "  " + dims(T, 1) + "=3;", "if (" + dims(R, 1) + " !=3)", lemsg(),
                                 "    " + dims(T, 0) + "=2;", "    " + dims(T, 1) + "=3;", heap(T)}};
         }},
        {"a fixed-size target: tests only",
         [] {
             const int L = left_descriptor(OpenMatrixShape);
             const int R = right_descriptor(OpenMatrixShape);
             // A fixed-size target gets no axis lines, no copy loop and no heap block, and the
             // right count is not loaded either. What remains is the left count and the left axes
             // against the right's.
             Naming.TARG = make_variable(TypeInt, StoreFixedArray, mat(2, 3));
             return ConformWant{{"r0= " + v(L) + ".reall;", "if (" + dims(L, 0) + " != " + dims(R, 0) + ")", lemsg(),
                                 "if (" + dims(L, 1) + " != " + dims(R, 1) + ")", lemsg()}};
         }},
    });
}

TEST(SfshapeckArrays, BufferTargets)
{
    run_conform_rows({
        {"first lengths open, further known: the buffer's count slot and its test",
         [] {
             // An open length times 3 is an open count, so cad[21] takes it from r0 at run time
             // and the growth test follows. Axis 1 is 3 on both sides, so it is set but not
             // tested.
             const int L = left_descriptor(make_shape(2, -1, {3}));
             const int R = right_descriptor(make_shape(2, -1, {3}));
             Naming.TARG = FirstScratchVar + TypeInt;
             return ConformWant{{"r0= " + v(L) + ".reall;", "  r0=" + v(R) + ".reall;", "  cad[22]=" + dims(L, 0) + ";",
                                 "if (" + dims(L, 0) + " != " + dims(R, 0) + ")", lemsg(), "  cad[23]=3;", "  cad[21]=r0;",
                                 growth(kav::TypeInt)},
                                21};
         },
         [] {
             // Here -1 marks what is open. BufferMoreLengths holds a position in NCVTAIL and not a
             // length, so the 3 has to be read through that table.
             EXPECT_EQ(Naming.REGRNK[TypeInt], 2);
             EXPECT_EQ(Naming.BufferLen[TypeInt], -1);
             EXPECT_EQ(Expr.Saved.BufferFirstLength[TypeInt], -1);
             EXPECT_EQ(NCVTAIL[static_cast<int>(Expr.Saved.BufferMoreLengths[TypeInt])], 3);
         }},
        {"both open into the real buffer: count and lengths in its slots",
         [] {
             const int L = left_descriptor(OpenMatrixShape);
             const int R = right_descriptor(OpenMatrixShape);
             // In the real buffer cad[31] is the count and the axes start at cad[32]. The closing
             // loop, with v1 = 0 and 1, writes slots 32 and 33 again with the same left lengths.
             Naming.TARG = FirstScratchVar + TypeReal;
             return ConformWant{{"r0= " + v(L) + ".reall;", "  r0=" + v(R) + ".reall;", "  cad[32]=" + dims(L, 0) + ";",
                                 "if (" + dims(L, 0) + " != " + dims(R, 0) + ")", lemsg(), "  cad[33]=" + dims(L, 1) + ";",
                                 "if (" + dims(L, 1) + " != " + dims(R, 1) + ")", lemsg(), "  cad[31]=r0;",
                                 growth(kav::TypeReal), "  for (v1=0; v1<2; v1++)", "  cad[32+v1]=  " + v(L) + ".dims[v1+0];"},
                                22};
         },
         [] {
             EXPECT_EQ(Naming.REGRNK[TypeReal], 2);
             EXPECT_EQ(Naming.BufferLen[TypeReal], -1);
         }},
        // The buffer's lengths are known to the compiler alone, so its axis
        // is never read at run time: the right operand is tested against it.
        {"the left operand in the integer buffer, known 2 x 3, beside an open matrix",
         [] {
             // The buffer's shape is entered by hand, and its parts must agree: first length 2,
             // further length 3, rank 2, and count 2 * 3 = 6.
             Expr.Saved.BufferFirstLength[TypeInt] = 2;
             Expr.Saved.BufferMoreLengths[TypeInt] = put_reals({3});
             set_left(-1, in_buffer(TypeInt, 2, 6), TypeInt);
             const int R = right_descriptor(OpenMatrixShape);
             const int T = matrix_target();
             // The last two assignments pad the length to eight characters, one digit and seven
             // blanks. The comparison is exact, so the blanks must stay.
             return ConformWant{{"  r0=6;", "  r0=" + v(R) + ".reall;", "  " + dims(T, 0) + "=2;", "if (" + dims(R, 0) + " !=2)",
                                 lemsg(), "  " + dims(T, 1) + "=3;", "if (" + dims(R, 1) + " !=3)", lemsg(),
                                 "  " + dims(T, 0) + "=2       ;", "  " + dims(T, 1) + "=3       ;", heap(T)}};
         }},
    });
}

}  // namespace
