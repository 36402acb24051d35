// The one-line emitters of the conformability check: the count of an
// operand into r0 (GENR0), the count test (GEN0C), one result axis (TGEN)
// and one axis test (TGENC), as exact lines.
#include <gtest/gtest.h>

#include "conform_fixture.h"
#include "lines_table_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// The last argument is the count, and -1 means open. A count of 0 is a known one and gives
// "r0=0;", so the emitter must test for a negative count and not for zero. An open count is read
// from the variable in the third argument: a descriptor's reall field or a buffer's slot.
TEST(ConformEmitters, Genr0)
{
    expect_lines({
        {"a known count", [] { GENR0(TypeInt, 1, 3, 10); }, {"  r0=10;"}},
        {"a known count of 0", [] { GENR0(TypeInt, 0, 23, 0); }, {"  r0=0;"}},
        {"a known count wins over the variable", [] { GENR0(TypeReal, 0, 23, 5); }, {"  r0=5;"}},
        {"an open descriptor", [] { GENR0(TypeInt, 0, 23, -1); }, {"r0= v23.reall;"}},
        {"the integer buffer", [] { GENR0(TypeInt, 0, 5, -1); }, {"r0= cad[21];"}},
        {"the character buffer", [] { GENR0(TypeChar, 0, 7, -1); }, {"r0= cad[41];"}},
        {"the boolean buffer", [] { GENR0(TypeBool, 0, 4, -1); }, {"r0= cad[11];"}},
    });
}

// The clause that lets a count of 1 pass follows the left operand's rank,
// whichever operand info describes.
TEST(ConformEmitters, Gen0c)
{
    // A row's function does two jobs: it runs the emitter and returns the line to expect. That
    // lets the expected text name a variable created inside the same function.
    struct Row {
        const char* name;
        int left_rank;
        std::function<std::string()> call;  // returns the expected line
    };
    // With a left rank of 0 or 1 the clause is present, with 2 it is absent. The last row shows
    // that the left rank alone decides: the operand described there is a vector, yet its line has
    // no clause.
    const std::vector<Row> rows = {
        {"a descriptor beside a vector", 1,
         [] {
             const int r = descriptor(TypeInt, OpenVectorShape);
             GEN0C(Naming, CountOfVariable, operand(-1, r, TypeInt));
             return "  if (r0!=" + v(r) + ".reall && r0!=1)";
         }},
        {"a descriptor beside a matrix: no clause", 2,
         [] {
             const int r = descriptor(TypeInt, OpenMatrixShape);
             // For arrays of rank 2 a count of 1 gets no exception, so the line ends after the
             // comparison.
             GEN0C(Naming, CountOfVariable, operand(-1, r, TypeInt));
             return "  if (r0!=" + v(r) + ".reall)";
         }},
        {"beside a scalar", 0,
         [] {
             const int r = descriptor(TypeInt, OpenVectorShape);
             GEN0C(Naming, CountOfVariable, operand(-1, r, TypeInt));
             return "  if (r0!=" + v(r) + ".reall && r0!=1)";
         }},
        {"a numeric constant of 3", 1,
         [] {
             GEN0C(Naming, CountOfConstant, operand(make_number(1, TypeInt, 3, vec(3)), -1, TypeInt));
             return std::string("  if (r0!=3 && r0!=1)");
         }},
        {"a character constant of 5: its StrLength", 1,
         [] {
             GEN0C(Naming, CountOfConstant, operand(make_character('a', 5, vec(5)), -1, TypeChar));
             return std::string("  if (r0!=5 && r0!=1)");
         }},
        {"the integer buffer", 1,
         [] {
             GEN0C(Naming, CountOfBuffer, operand(-1, in_buffer(TypeInt, 1, -1), TypeInt));
             return std::string("  if (r0!=cad[21] && r0!=1)");
         }},
        {"the character buffer", 1,
         [] {
             GEN0C(Naming, CountOfBuffer, operand(-1, in_buffer(TypeChar, 1, -1), TypeChar));
             return std::string("  if (r0!=cad[41] && r0!=1)");
         }},
        {"a fixed-size 3 x 4 array: its size after a blank", 1,
         [] {
             // The size is computed at compile time, 3 * 4 = 12, and appears as a literal. The
             // blank before it is absent for constants, so it must be kept.
             const int r = make_variable(TypeInt, StoreFixedArray, mat(3, 4));
             GEN0C(Naming, CountOfVariable, operand(-1, r, TypeInt));
             return std::string("  if (r0!= 12 && r0!=1)");
         }},
        {"a fixed-size vector of 7", 2,
         [] {
             const int r = make_variable(TypeReal, StoreFixedArray, vec(7));
             GEN0C(Naming, CountOfVariable, operand(-1, r, TypeReal));
             return std::string("  if (r0!= 7)");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The state is cleared first, so that the single line compared below is the one this row
        // emits. The left rank has to be set after that and before the call.
        fresh_store_state();
        Naming.LeftOpInfo.Rank = row.left_rank;
        // The call must come before code_lines() is read, because it is what emits the line.
        const std::string want = row.call();
        EXPECT_EQ(code_lines(), std::vector<std::string>{want});
    }
}

// TGEN takes no table: the numbers stand for themselves.
TEST(ConformEmitters, Tgen)
{
    // The arguments are the axis, a flag for a known length, a flag for a buffer as target, the
    // target, and the length or source variable. Axis m of a buffer lies m places after its first
    // axis slot: for the character buffer, variable 7, that is cad[42], so axis 2 is cad[44] and
    // axis 6 is cad[48]. The source has no flag of its own; 5 is recognised as a buffer and 23 as
    // a descriptor by number. Reals are rounded: 5.99999999999999 counts as 6, where cutting it
    // off would give 5, the integer buffer.
    expect_lines({
        {"a known length into a descriptor", [] { TGEN(0, 1, 0, 25, 3); }, {"  v25.dims[0]=3;"}},
        {"a known length into a buffer", [] { TGEN(2, 1, 1, 7, 9); }, {"  cad[44]=9;"}},
        {"from a descriptor into a descriptor, axis by axis",
         [] {
             // Both calls go into one list of lines, so the row also fixes that each call emits
             // exactly one line, in the order of the calls.
             TGEN(0, 0, 0, 25, 23);
             TGEN(1, 0, 0, 25, 23);
         },
         {"  v25.dims[0]=v23.dims[0];", "  v25.dims[1]=v23.dims[1];"}},
        {"from a descriptor into the integer buffer",
         [] {
             TGEN(0, 0, 1, 5, 23);
             TGEN(1, 0, 1, 5, 23);
         },
         {"  cad[22]=v23.dims[0];", "  cad[23]=v23.dims[1];"}},
        {"between two buffers, the same axis", [] { TGEN(1, 0, 1, 6, 5); }, {"  cad[33]=cad[23];"}},
        {"from the boolean buffer into a descriptor", [] { TGEN(2, 0, 0, 25, 4); }, {"  v25.dims[2]=cad[14];"}},
        {"axis 6 of the character buffer", [] { TGEN(6, 1, 1, 7, 2); }, {"  cad[48]=2;"}},
        {"reals taken as whole numbers", [] { TGEN(1, 0, 0.99999999999999, 5.99999999999999, 23.0000000001); },
         {"  cad[33]=v23.dims[1];"}},
    });
}

// The arguments follow the pattern of TGEN, but the first operand is looked up, since its storage
// decides whether a field or a literal is emitted. The rows therefore create real variables for
// the operands that are not buffers.
TEST(ConformEmitters, Tgenc)
{
    struct Row {
        const char* name;
        std::function<std::vector<std::string>()> call;
    };
    const std::vector<Row> rows = {
        {"two descriptors, axis by axis",
         [] {
             const int a = descriptor(TypeInt, OpenMatrixShape), b = descriptor(TypeInt, OpenMatrixShape);
             // The same axis is used on both sides, so axis 1 of a is only ever compared with axis
             // 1 of b.
             TGENC(0, 0, 0, a, b);
             TGENC(1, 0, 0, a, b);
             return std::vector<std::string>{"if (" + v(a) + ".dims[0] != " + v(b) + ".dims[0])",
                                             "if (" + v(a) + ".dims[1] != " + v(b) + ".dims[1])"};
         }},
        {"a buffer against a descriptor",
         [] {
             const int b = descriptor(TypeInt, OpenMatrixShape);
             TGENC(0, 0, 1, 5, b);
             return std::vector<std::string>{"if (cad[22] != " + v(b) + ".dims[0])"};
         }},
        {"a descriptor against a known length: no blank after !=",
         [] {
             const int a = descriptor(TypeInt, OpenMatrixShape);
             // With the second argument 1 the last one is a length and not a variable: 3 is
             // written as it is. The missing blank after the operator differs from the buffer row
             // below, and both spellings are compared exactly.
             TGENC(0, 1, 0, a, 3);
             TGENC(1, 1, 0, a, 4);
             return std::vector<std::string>{"if (" + v(a) + ".dims[0] !=3)", "if (" + v(a) + ".dims[1] !=4)"};
         }},
        {"a buffer against a known length: a blank after !=",
         [] {
             TGENC(1, 1, 1, 5, 4);
             return std::vector<std::string>{"if (cad[23] != 4)"};
         }},
        {"a descriptor against a buffer",
         [] {
             const int a = descriptor(TypeInt, OpenMatrixShape);
             // The second operand is recognised as a buffer by its number 5 alone; the third
             // argument speaks for the first operand only.
             TGENC(1, 0, 0, a, 5);
             return std::vector<std::string>{"if (" + v(a) + ".dims[1] != cad[23])"};
         }},
        {"two buffers, the same axis",
         [] {
             TGENC(2, 0, 1, 5, 6);
             return std::vector<std::string>{"if (cad[24] != cad[34])"};
         }},
        {"axis 0 of the boolean buffer",
         [] {
             const int b = descriptor(TypeBool, OpenMatrixShape);
             TGENC(0, 0, 1, 4, b);
             return std::vector<std::string>{"if (cad[12] != " + v(b) + ".dims[0])"};
         }},
        {"a fixed-size 3 x 4 first operand: its lengths from the shape table",
         [] {
             const int a = make_variable(TypeInt, StoreFixedArray, mat(3, 4)), b = descriptor(TypeInt, OpenMatrixShape);
             // The first operand has fixed lengths, so axis 0 gives the literal 3 and axis 1 the
             // literal 4, though the flag for a known length is 0.
             TGENC(0, 0, 0, a, b);
             TGENC(1, 0, 0, a, b);
             return std::vector<std::string>{"if (3 != " + v(b) + ".dims[0])", "if (4 != " + v(b) + ".dims[1])"};
         }},
        {"a fixed-size 2 x 3 x 5 first operand, axis 2, against a buffer",
         [] {
             // Rank 3 with first length 2 and further lengths 3 and 5, so axis 2 is the second of
             // the further lengths, 5. On the buffer's side axis 2 of variable 6 is cad[32+2] =
             // cad[34].
             const int a = make_variable(TypeInt, StoreFixedArray, make_shape(3, 2, {3, 5}));
             TGENC(2, 0, 0, a, 6);
             return std::vector<std::string>{"if (5 != cad[34])"};
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_store_state();
        // Runs the emitter and collects the expected lines in one step, so it has to precede the
        // reading of code_lines().
        const std::vector<std::string> want = row.call();
        EXPECT_EQ(code_lines(), want);
    }
}

}  // namespace
