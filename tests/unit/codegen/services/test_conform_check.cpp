// SFSHAPECK on singletons and vectors: the lines, result code, buffer
// state and flags by the operands' kind and the target's kind (scratch
// buffer, plain scalar, fixed-size array, descriptor), with lengths known
// or open at compile time.
#include <gtest/gtest.h>

#include "conform_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

int scalar_constant() { return make_number(2, TypeInt); }
// A constant goes into the first argument and a variable into the second; -1 fills the place that
// is not used.
void left_scalar() { set_left(scalar_constant(), -1, TypeInt); }
void right_scalar() { set_right(scalar_constant(), -1, TypeInt); }
// Like the two helpers below, sets the target and also returns its number, for rows that name the
// target in their expected lines.
int vector_target() { return Naming.TARG = descriptor(TypeInt, OpenVectorShape); }
int matrix_target() { return Naming.TARG = descriptor(TypeInt, OpenMatrixShape); }
// The scratch buffers are consecutive variables ordered by type, the integer one being 5. The
// result code for a buffer target follows the same order: 20 for boolean, 21 for integer, 22 for
// real.
int buffer_target(int type) { return Naming.TARG = FirstScratchVar + type; }

// Calls SFSHAPECK directly, outside the row tables, with a target of 0. The call is expected to
// give up before it does anything else.
TEST(Sfshapeck, NoTargetYet)
{
    fresh_conform_state();
    left_descriptor(vec(3));
    right_descriptor(vec(4));
    Naming.TARG = 0;
    // Set to 1 beforehand, so that finding it still 1 shows that the call returned without
    // touching the flags.
    Expr.Saved.RightIsTarget = 1;
    GenResult answer;
    const CallOutcome got = outcome_of([&] { answer = SFSHAPECK(request_in_hand(Naming), kav::Naming); });
    EXPECT_EQ(answer.GenReturn, 24);
    // Lengths 3 and 4 would also end in code 24, but only after the line that loads 3 into r0, as
    // a row of TwoVectors shows. The empty list tells the two failures apart.
    EXPECT_TRUE(got.lines.empty());
    EXPECT_EQ(Expr.Saved.RightIsTarget, 1);
    EXPECT_FALSE(answer.BothSingletons);
}

// With one element on each side the larger of the two ranks decides. Rank 1 keeps the target and
// loads a count of 1; rank 0 into a buffer and rank 2 into a matrix descriptor replace the target
// by a typed temporary and emit nothing.
TEST(Sfshapeck, TwoSingletons)
{
    run_conform_rows({
        {"two scalars into a plain scalar: nothing",
         [] {
             left_scalar();
             right_scalar();
             // A plain scalar already fits the result, so neither a count nor a temporary is
             // needed.
             Naming.TARG = make_variable(TypeInt, StoreScalar, ScalarShape);
             return ConformWant{};
         },
         [] { EXPECT_TRUE(LastConform.BothSingletons); }},
        {"a scalar and a one-element vector into a vector descriptor",
         [] {
             left_scalar();
             set_right(make_number(1, TypeInt, 1, OneElementShape), -1, TypeInt);
             // The larger rank is 1, so the descriptor stays the target and gets its heap block.
             // This count line has its blank before the equals sign, unlike the other lines that
             // load r0.
             const int T = vector_target();
             return ConformWant{{"  r0 =1;", heap(T)}};
         },
         [] { EXPECT_TRUE(LastConform.BothSingletons); }},
        {"into the integer buffer, larger rank 1: r0 and its count slot",
         [] {
             // Ranks 1 and 0 give 1, so the buffer is kept as variable 5. Its count slot is
             // written at run time although the count is known to be 1.
             set_left(make_number(1, TypeInt, 1, OneElementShape), -1, TypeInt);
             right_scalar();
             buffer_target(TypeInt);
             return ConformWant{{"  r0 =1;", "  cad[21]= 1;"}, 21};
         },
         [] {
             EXPECT_EQ(Naming.TARG, 5);
             EXPECT_EQ(Naming.REGRNK[TypeInt], 1);
         }},
        {"two scalars into the integer buffer: a typed temporary",
         [] {
             left_scalar();
             right_scalar();
             // At rank 0 the target moves from the buffer, variable 5, to the temporary 9. The
             // result code stays 21, the one for the integer buffer.
             buffer_target(TypeInt);
             return ConformWant{{}, 21};
         },
         [] {
             EXPECT_EQ(Naming.TARG, 9);
             EXPECT_EQ(Naming.REGRNK[TypeInt], 0);
         }},
        {"two 1 x 1 matrices into a matrix descriptor: a typed temporary",
         [] {
             set_left(make_number(1, TypeInt, 1, mat(1, 1)), -1, TypeInt);
             set_right(make_number(1, TypeInt, 1, mat(1, 1)), -1, TypeInt);
             // No heap block is expected, because the descriptor is no longer the target when the
             // call returns.
             matrix_target();
             return ConformWant{};
         },
         [] { EXPECT_EQ(Naming.TARG, 9); }},
        {"a real node: a real temporary",
         [] {
             // The node, both operands and the target are all made real here. The temporary is
             // then 10, one above the integer one.
             NodeType[Naming.ExprNodes.front()] = TypeReal;
             set_left(make_number(1, TypeReal, 1, mat(1, 1)), -1, TypeReal);
             set_right(make_number(1, TypeReal, 1, mat(1, 1)), -1, TypeReal);
             Naming.TARG = descriptor(TypeReal, OpenMatrixShape);
             return ConformWant{};
         },
         [] { EXPECT_EQ(Naming.TARG, 10); }},
        {"two 1 x 1 matrices into a rank-3 descriptor",
         [] {
             set_left(make_number(1, TypeInt, 1, mat(1, 1)), -1, TypeInt);
             set_right(make_number(1, TypeInt, 1, mat(1, 1)), -1, TypeInt);
             // The operands have rank 2 and the target rank 3. The check fails before a line is
             // emitted.
             Naming.TARG = descriptor(TypeInt, make_shape(3, -1));
             return ConformWant{{}, 24, "RANK ERROR"};
         }},
        {"into a fixed-size array",
         [] {
             left_scalar();
             right_scalar();
             // A single element cannot be given to a fixed-size array through this path; it ends
             // in code 24 with its own message and no lines.
             Naming.TARG = make_variable(TypeInt, StoreFixedArray, vec(3));
             return ConformWant{{}, 24, "INTERNAL COMPILER ERROR IN TARG=1 FOR SINGLETON DATA."};
         }},
    });
}

// The operand with more than one element supplies the count and the shape, whichever side it is
// on. No count test is emitted, since the single element is used for every element of the other.
TEST(Sfshapeck, OneSingleton)
{
    run_conform_rows({
        {"a scalar and a constant vector of 5 into a descriptor",
         [] {
             left_scalar();
             right_constant(5, vec(5));
             const int T = vector_target();
             return ConformWant{{"  r0=5;", heap(T)}};
         },
         [] { EXPECT_FALSE(LastConform.BothSingletons); }},
        {"the vector on the left",
         [] {
             left_descriptor(vec(5));
             right_scalar();
             const int T = vector_target();
             return ConformWant{{"  r0=5;", heap(T)}};
         }},
        {"a vector of 5 into the real buffer: its count recorded",
         [] {
             // The count 5 is known, so it goes into BufferLen and BufferFirstLength and no line
             // writes the count slot cad[31].
             left_scalar();
             right_constant(5, vec(5));
             buffer_target(TypeReal);
             return ConformWant{{"  r0=5;"}, 22};
         },
         [] {
             EXPECT_EQ(Naming.BufferLen[TypeReal], 5);
             EXPECT_EQ(Expr.Saved.BufferFirstLength[TypeReal], 5);
             EXPECT_EQ(Naming.REGRNK[TypeReal], 1);
         }},
        {"163840 booleans fill the boolean buffer",
         [] {
             // Upper edge of the boolean buffer: exactly 163840 elements still fit, so no growth
             // test is expected.
             left_scalar();
             right_constant(163840, vec(163840), TypeBool);
             buffer_target(TypeBool);
             return ConformWant{{"  r0=163840;"}, 20};
         }},
        {"163841 booleans grow the boolean buffer",
         [] {
             // One element past the edge brings the growth test, with the count as a literal.
             // Together with the row above it pins the comparison as greater than, not greater or
             // equal.
             left_scalar();
             right_constant(163841, vec(163841), TypeBool);
             buffer_target(TypeBool);
             return ConformWant{{"  r0=163841;", "  if (163841 > bvbfcap) a_sgrow(0, 163841);"}, 20};
         }},
        {"an open vector in the integer buffer into the real buffer: the count slot and its test",
         [] {
             // The count is read from the integer buffer's slot cad[21] and passed through r0 into
             // the real buffer's slot cad[31]. Since it is open, the growth test has to be made at
             // run time.
             left_scalar();
             set_right(-1, in_buffer(TypeInt, 1, -1), TypeInt);
             buffer_target(TypeReal);
             return ConformWant{{"  r0=cad[21];", "  cad[31]=r0;", growth(kav::TypeReal)}, 22};
         },
         [] {
             EXPECT_EQ(Naming.REGRNK[TypeReal], 1);
             EXPECT_EQ(Naming.BufferLen[TypeReal], -1);
         }},
        {"an open descriptor into a descriptor",
         [] {
             left_scalar();
             const int R = right_descriptor(OpenVectorShape);
             const int T = vector_target();
             return ConformWant{{"  r0=" + v(R) + ".reall;", heap(T)}};
         }},
        {"the right operand is the target: its count only",
         [] {
             left_scalar();
             const int R = right_descriptor(OpenVectorShape);
             // The target is the operand itself, so its storage already has the right size and no
             // heap block is expected; r0 is still loaded for the code that follows.
             Naming.TARG = R;
             return ConformWant{{"  r0=" + v(R) + ".reall;"}};
         },
         [] {
             EXPECT_EQ(Expr.Saved.RightIsTarget, 1);
             EXPECT_EQ(Expr.Saved.LeftIsTarget, 0);
         }},
        {"the left operand is the target in a fused stream: nothing",
         [] {
             // FuseScalars is on and StreamTailNodes is not filled in, so this is a middle node.
             // Even the count is left out, unlike in the row above.
             FuseScalars = 1;
             const int L = left_descriptor(OpenVectorShape);
             right_scalar();
             Naming.TARG = L;
             return ConformWant{};
         },
         [] { EXPECT_EQ(Expr.Saved.LeftIsTarget, 1); }},
        {"a constant 2 x 3 matrix into a matrix descriptor: its dims from the constant",
         [] {
             left_scalar();
             right_constant(6, mat(2, 3));
             const int T = matrix_target();
             // The constant's lengths are written one by one as literals, indented by four blanks,
             // instead of by a copy loop.
             return ConformWant{{"  r0=6;", "    " + v(T) + ".dims[0]=2;", "    " + v(T) + ".dims[1]=3;", heap(T)}};
         }},
        {"a constant 2 x 3 matrix into the integer buffer: count and lengths in its slots, the count kept",
         [] {
             left_scalar();
             right_constant(6, mat(2, 3));
             buffer_target(TypeInt);
             // The slots are written although everything is known, and the index stays an
             // unreduced sum: cad[22+1] is cad[23], the slot of axis 1. BufferLen must remain 6
             // and not fall back to -1.
             return ConformWant{{"  r0=6;", "  cad[21]=r0;", "    cad[22+0]=2;", "    cad[22+1]=3;"}, 21};
         },
         [] {
             EXPECT_EQ(Naming.REGRNK[TypeInt], 2);
             EXPECT_EQ(Naming.BufferLen[TypeInt], 6);
         }},
        {"an open matrix into a matrix descriptor: its dims copied",
         [] {
             const int L = left_descriptor(OpenMatrixShape);
             right_scalar();
             const int T = matrix_target();
             // The shape comes from the left descriptor because the right operand is the scalar.
             // The loop copies axes 0 and 1, and the heap block follows it.
             return ConformWant{{"  r0=" + v(L) + ".reall;", "  for (v1=0; v1<2; v1++)",
                                 "  " + v(T) + ".dims[v1+0]=  " + v(L) + ".dims[v1+0];", heap(T)}};
         }},
        {"a fixed-size 2 x 3 matrix into the integer buffer: its lengths recorded",
         [] {
             const int L = make_variable(TypeInt, StoreFixedArray, mat(2, 3));
             set_left(-1, L, TypeInt);
             right_scalar();
             buffer_target(TypeInt);
             // Unlike the constant above, a fixed-size variable writes no slot of the buffer. Its
             // lengths 2 and 3 go to the compiler's records, the 3 through NCVTAIL, with the count
             // 2 * 3 = 6.
             return ConformWant{{"  r0=6;"}, 21};
         },
         [] {
             EXPECT_EQ(Naming.REGRNK[TypeInt], 2);
             EXPECT_EQ(Expr.Saved.BufferFirstLength[TypeInt], 2);
             EXPECT_EQ(NCVTAIL[static_cast<int>(Expr.Saved.BufferMoreLengths[TypeInt])], 3);
             EXPECT_EQ(Naming.BufferLen[TypeInt], 6);
         }},
        {"a fixed-size 400 x 500 matrix grows the integer buffer",
         [] {
             const int L = make_variable(TypeInt, StoreFixedArray, mat(400, 500));
             set_left(-1, L, TypeInt);
             right_scalar();
             buffer_target(TypeInt);
             // The growth test comes before r0 is loaded here, the reverse of the boolean row. It
             // uses the literal 200000, so it does not depend on r0.
             return ConformWant{{"  if (200000 > ivbfcap) a_sgrow(1, 200000);", "  r0=200000;"}, 21};
         }},
        {"the stream's pending value at a middle node: no line",
         [] {
             FuseScalars = 1;
             left_scalar();
             // The pending value is handed over through StreamOpVar and not as the right operand.
             // No count line is expected, so r0 must already hold the stream's count.
             Expr.Saved.StreamOpVar = right_descriptor(OpenVectorShape);
             vector_target();
             return ConformWant{};
         }},
        // r0 holds the stream's count, which exceeds the stand-in's when
        // the stand-in had one element and another operand more.
        {"the stream's pending value at its last node: the heap block, r0 kept",
         [] {
             FuseScalars = 1;
             // Naming the current node as a tail node makes it the last of its stream, and only
             // there is the result's storage obtained.
             StreamTailNodes = {Naming.ExprNodes.front()};
             left_scalar();
             Expr.Saved.StreamOpVar = right_descriptor(OpenVectorShape);
             const int T = vector_target();
             return ConformWant{{heap(T)}};
         }},
    });
}

// The count test of two vectors: r0 holds the left count; a side of one
// element stands for every element of the other.
std::vector<std::string> count_test(const std::string& C)
{
    // C is the text of the other count. With r0 = 1 and C = 5, r0 becomes 5. With r0 = 5 and C = 1
    // nothing happens and r0 stays 5. With r0 = 3 and C = 5 the line from lemsg() is reached. The
    // brace opened in the first line keeps the else with the inner if, and the last line closes
    // it.
    return {"  if (r0!=" + C + ") {if (r0==1) r0= " + C + ";", "  else if (" + C + "!=1)", lemsg(), "}"};
}
// Works on a copy of a, so joining the parts of an expected list changes neither of them.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Two known lengths are compared by the compiler; as soon as one is open, the count test is
// emitted. Afterwards r0 holds the result's count, so whatever uses r0 has to come after the test.
TEST(Sfshapeck, TwoVectors)
{
    run_conform_rows({
        {"known lengths 3 and 4",
         [] {
             left_descriptor(vec(3));
             right_descriptor(vec(4));
             vector_target();
             // The left count is emitted before the lengths are compared, so its line is there
             // although the check fails.
             return ConformWant{{"  r0=3;"}, 24, "LENGTH ERROR"};
         }},
        {"known lengths 3 and 3 into a descriptor: no test",
         [] {
             left_descriptor(vec(3));
             right_descriptor(vec(3));
             const int T = vector_target();
             return ConformWant{{"  r0=3;", heap(T)}};
         }},
        {"known lengths 3 and 3 into the integer buffer",
         [] {
             left_descriptor(vec(3));
             right_descriptor(vec(3));
             // A known count below the capacity needs neither a slot nor a growth test; the
             // compiler's record of 3 is enough.
             buffer_target(TypeInt);
             return ConformWant{{"  r0=3;"}, 21};
         },
         [] {
             EXPECT_EQ(Naming.BufferLen[TypeInt], 3);
             EXPECT_EQ(Naming.REGRNK[TypeInt], 1);
         }},
        {"known lengths 3 and 3 into a fixed-size vector",
         [] {
             left_descriptor(vec(3));
             right_descriptor(vec(3));
             // A fixed-size target has its storage already, so the count is the only line.
             Naming.TARG = make_variable(TypeInt, StoreFixedArray, vec(3));
             return ConformWant{{"  r0=3;"}};
         }},
        {"two open descriptors: the count test, then the heap block",
         [] {
             // The left count goes into r0 and is tested against the right one. The heap block
             // comes last because the test may still raise r0 from 1 to the right count.
             const int L = left_descriptor(OpenVectorShape);
             const int R = right_descriptor(OpenVectorShape);
             const int T = vector_target();
             return ConformWant{std::vector<std::string>{"r0= " + v(L) + ".reall;"} + count_test(v(R) + ".reall") +
                                std::vector<std::string>{heap(T)}};
         }},
        {"beside the stream's pending value: the left count tested against r0",
         [] {
             // The roles are turned round: r0 already holds the pending value's count, so the left
             // count is the one named in the test and no line loads r0.
             FuseScalars = 1;
             StreamTailNodes = {Naming.ExprNodes.front()};
             const int L = left_descriptor(OpenVectorShape);
             Expr.Saved.StreamOpVar = right_descriptor(OpenVectorShape);
             const int T = vector_target();
             return ConformWant{count_test(v(L) + ".reall") + std::vector<std::string>{heap(T)}};
         }},
        {"the left operand in the integer buffer",
         [] {
             // The buffer's count is open, so it is read from its slot cad[21] where a descriptor
             // would give its reall field.
             set_left(-1, in_buffer(TypeInt, 1, -1), TypeInt);
             const int R = right_descriptor(OpenVectorShape);
             const int T = vector_target();
             return ConformWant{std::vector<std::string>{"r0= cad[21];"} + count_test(v(R) + ".reall") +
                                std::vector<std::string>{heap(T)}};
         }},
        {"beside a constant of 3, into the integer buffer: its length is known",
         [] {
             // A test that passes leaves 3 in r0 in either case: the left count was 3, or it was 1
             // and was raised. So the length can be recorded as 3 and cad[21] is not set.
             const int L = left_descriptor(OpenVectorShape);
             right_constant(3, vec(3));
             buffer_target(TypeInt);
             return ConformWant{std::vector<std::string>{"r0= " + v(L) + ".reall;"} + count_test("3"), 21};
         },
         [] {
             EXPECT_EQ(Naming.BufferLen[TypeInt], 3);
             EXPECT_EQ(Naming.REGRNK[TypeInt], 1);
         }},
        {"beside the open integer buffer, into the real buffer: its count slot and test",
         [] {
             // The slot cad[31] must be filled after the test: with a left count of 1, r0 takes
             // the value of cad[21] only there.
             const int L = left_descriptor(OpenVectorShape);
             set_right(-1, in_buffer(TypeInt, 1, -1), TypeInt);
             buffer_target(TypeReal);
             return ConformWant{std::vector<std::string>{"r0= " + v(L) + ".reall;"} + count_test("cad[21]") +
                                    std::vector<std::string>{"  cad[31]=r0;", growth(kav::TypeReal)},
                                22};
         },
         [] {
             EXPECT_EQ(Naming.BufferLen[TypeReal], -1);
             EXPECT_EQ(Naming.REGRNK[TypeReal], 1);
         }},
        {"beside the real buffer of a known count 5, into the boolean buffer: the count, its slot unset",
         [] {
             // A known count of a buffer is used as the literal 5 and not read from its slot. The
             // record passes to the boolean buffer, and the real buffer keeps its own.
             const int L = left_descriptor(OpenVectorShape);
             set_right(-1, in_buffer(TypeReal, 1, 5), TypeReal);
             buffer_target(TypeBool);
             return ConformWant{std::vector<std::string>{"r0= " + v(L) + ".reall;"} + count_test("5"), 20};
         },
         [] {
             EXPECT_EQ(Naming.BufferLen[TypeBool], 5);
             EXPECT_EQ(Naming.BufferLen[TypeReal], 5);
         }},
        {"beside a fixed-size vector of 12",
         [] {
             const int L = left_descriptor(OpenVectorShape);
             set_right(-1, make_variable(TypeInt, StoreFixedArray, vec(12)), TypeInt);
             const int T = vector_target();
             return ConformWant{std::vector<std::string>{"r0= " + v(L) + ".reall;"} + count_test("12") +
                                std::vector<std::string>{heap(T)}};
         }},
        {"an operand node of one element: no test",
         [] {
             // Both variables are open vectors, but the right node is known to have one element.
             // The left count then stands as it is, and no test is needed.
             operand_node_shapes(OpenVectorShape, OneElementShape);
             const int L = left_descriptor(OpenVectorShape);
             right_descriptor(OpenVectorShape);
             const int T = vector_target();
             return ConformWant{{"r0= " + v(L) + ".reall;", heap(T)}};
         }},
        {"the right operand is the target: no heap block",
         [] {
             const int L = left_descriptor(OpenVectorShape);
             const int R = right_descriptor(OpenVectorShape);
             // The test stays, because the lengths may still differ; only the heap block is
             // dropped.
             Naming.TARG = R;
             return ConformWant{std::vector<std::string>{"r0= " + v(L) + ".reall;"} + count_test(v(R) + ".reall")};
         },
         [] { EXPECT_EQ(Expr.Saved.RightIsTarget, 1); }},
        {"a middle node of a fused stream: no heap block",
         [] {
             // No tail node is named, so storage for the result is left to a later node of the
             // stream.
             FuseScalars = 1;
             const int L = left_descriptor(OpenVectorShape);
             const int R = right_descriptor(OpenVectorShape);
             vector_target();
             return ConformWant{std::vector<std::string>{"r0= " + v(L) + ".reall;"} + count_test(v(R) + ".reall")};
         }},
        {"a known length of 200000 grows the integer buffer",
         [] {
             // The growth test uses the known 200000 and not r0, so it can come before the count
             // test.
             left_descriptor(vec(200000));
             const int R = right_descriptor(OpenVectorShape);
             buffer_target(TypeInt);
             return ConformWant{std::vector<std::string>{"  r0=200000;", "  if (200000 > ivbfcap) a_sgrow(1, 200000);"} +
                                   count_test(v(R) + ".reall"), 21};
         }},
        {"a matrix and a vector",
         [] {
             // Both operands have 6 elements, so the counts would agree. Rank 2 against rank 1 is
             // what fails, after the left count is out.
             left_descriptor(mat(2, 3));
             right_descriptor(vec(6));
             matrix_target();
             return ConformWant{{"  r0=6;"}, 24, "RANK ERROR"};
         }},
    });
}

}  // namespace
