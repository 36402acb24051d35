// The lines of laminate (PFLAMI) by the place of the new axis, the
// element type and the singletons.  Each row makes the operands
// (descriptor variables 18 and 19 unless it says otherwise) and the
// target, and names the blocks of lines the generator must write, each
// contiguous, in order; the bookkeeping lines around them are its own
// tests'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/primitives/laminate.h"
#include "join_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;
using namespace kavtest::join;

namespace {

// Compiles one join as a laminate and hands the outcome back, so that Stops can look at the stop
// flag and the output itself. The tests of generated lines go through check_rows instead.
CallOutcome laminate(const Join& c) { return compile_join(c, PFLAMI); }

// Relies on the laminate codes being consecutive from Laminate0. The position is the number of
// result axes in front of the new one: lam(0) is code 82, lam(1) is 83 and lam(2) is 84.
int lam(int position) { return code(Prim::Laminate0) + position; }

// Binds the fixture's row check to PFLAMI, so the tests below pass only their rows.
void check_rows(const std::vector<JoinRow>& rows) { join::check_rows(rows, PFLAMI); }

// Rank 1 and length 2, the fixed shape that two laminated scalars fill. Stops uses it too, as the
// vector result that a longer right operand cannot fit.
const Shape Pair{1, 2};

// Two vectors of open length, the new axis first (code 82) and last (83).
TEST(Laminate, TwoVectors)
{
    // With vectors of 3, code 82 gives lengths 2 3 and puts the left in p1[0] to p1[2] and the
    // right in p1[3] to p1[5]. Code 83 gives lengths 3 2, so n=3 and j=1, and the pass v1=1 writes
    // p1[2] and p1[3]. Empty vectors make n 0, which is why j is guarded. In the packed run of
    // ones, r8=40 fills two words and then cuts the second to 0xff000000; the test on r2 keeps a
    // full last word from being shifted by 32.
    check_rows({
        {"code 82: the halves one after the other",
         {.op = lam(0), .shape = OpenMatrix, .left = {TypeInt, OpenVector}, .right = {TypeInt, OpenVector}},
         {{"/***** PFLAMI *****/"},
          {"  if (v18.reall!=v19.reall)", "LEMSG", "  r8 = v18.reall;", "  cad[2]=  2;", "  cad[3]= r8;", "  r0 = cad[1]= 2*r8;"},
          {"  for (v1=0; v1<r8; v1++)", "   p1[v1] = lo1[v1];", "  for (v1=0; v1<r8; v1++)", "   p1[r8+v1]= ro1[v1];"}}},
        {"code 83: the cells interleaved, j never divided by 0",
         {.op = lam(1), .shape = OpenMatrix, .left = {TypeInt, OpenVector}, .right = {TypeInt, OpenVector}},
         {{"  r8 = v18.reall;", "  cad[2]= r8;", "  cad[3]=  2;", "  r0 = cad[1]= 2*r8;"},
          {"n= 1;", "n= n*cad[2];", "j= n ? v18.reall/n : 0;", "  for (v1=0; v1<n; v1++)", "  {r1= j*v1;", "   r2= 2*r1;",
           "  for (u0=0; u0<j; u0++)", " p1[r2+u0]= lo1[r1+u0];", "   r2= r2+j;", "  for (u0=0; u0<j; u0++)",
           " p1[r2+u0]= ro1[r1+u0];}"}}},
        {"a scalar on the left: no check, r8 the vector's count",
         {.op = lam(0), .shape = OpenMatrix, .left = {TypeInt, Scalar, StoreScalar}, .right = {TypeInt, OpenVector}},
         {{"  r8 = v19.reall;", "  cad[2]=  2;"}, {"  for (v1=0; v1<r8; v1++)", "   p1[v1] = v18;"}}},
        {"a scalar on the right, cells",
         {.op = lam(1), .shape = OpenMatrix, .left = {TypeInt, OpenVector}, .right = {TypeInt, Scalar, StoreScalar}},
         {{"  r8 = v18.reall;"}, {"j= n ? v18.reall/n : 0;"}, {" p1[r2+u0]= v19;}"}}},
        {"packed, code 82: bitsmov1 at the cursor, a singleton half a run of ones",
         {.op = lam(0), .type = TypeBool, .shape = OpenMatrix, .left = {TypeBool, OpenVector},
          .right = {TypeBool, Scalar, StoreScalar}},
         {{"  for (s1=0; s1<1; s1++) {", "qw=0; qi=0;", "bitsmov1( p0, lo0, 0, 0, r8);", "if (v19!= 0) {",
           "   copybits1( p0, r8&msk, r8>>5, r8);", "}", "   }"}}},
        {"packed, code 82, a singleton first",
         {.op = lam(0), .type = TypeBool, .shape = OpenMatrix, .left = {TypeBool, Scalar, StoreScalar},
          .right = {TypeBool, OpenVector}},
         {{"  for (s1=0; s1<1; s1++) {", "if (v18!= 0) {", "  for (v1=0; v1<r8+31>>5; v1++)", " p0[v1] =  0xffffffff;",
           "if ((r2=r8&msk)!= 0)", "    p0[r8>>5] = (0xffffffff>>32-r2)<<32-r2;}", "qw= r8>>5; qi= r8&msk;",
           "bitsmov1( p0, ro0, 0, 0, r8);", "   }"}}},
        {"packed, code 83: each cell's bits at the cursor",
         {.op = lam(1), .type = TypeBool, .shape = OpenMatrix, .left = {TypeBool, OpenVector}, .right = {TypeBool, OpenVector}},
         {{"qw=0; qi=0;", "n= 1;", "n= n*cad[2];", "j= n ? v18.reall/n : 0;", "  for (v1=0; v1<n; v1++)", "  {r1= j*v1;",
           "   bitsmov1( p0, lo0, r1>>5, r1&msk, j);", "   bitsmov1( p0, ro0, r1>>5, r1&msk, j);}"}}},
        {"packed, code 83, a singleton on the left: ones from the cursor",
         {.op = lam(1), .type = TypeBool, .shape = OpenMatrix, .left = {TypeBool, Scalar, StoreScalar},
          .right = {TypeBool, OpenVector}},
         {{"j= n ? v19.reall/n : 0;", "  for (v1=0; v1<n; v1++)", "  {r1= j*v1;",
           "   if (v18!= 0) copybits1( p0, qi, qw, j); r2= qi+j; qw+= r2>>5; qi= r2&msk;",
           "   bitsmov1( p0, ro0, r1>>5, r1&msk, j);}"}}},
    });
}

// Two scalars make a vector of two; packed, the two top bits of a cleared
// word.
TEST(Laminate, TwoScalars)
{
    // The count is known, so the stores need no loop. In the packed row the word must be cleared
    // first, because each bit is stored only when its scalar is nonzero. The right bit is ORed in
    // to keep the left one: 0 and 1 give 0x40000000.
    check_rows({
        {"integers",
         {.op = lam(0), .shape = Pair, .left = {TypeInt, Scalar, StoreScalar}, .right = {TypeInt, Scalar, StoreScalar}},
         {{"  r0 = cad[1]= 1+1;"}, {"   p1[0] = v18;", "   p1[1]= v19;"}}},
        {"booleans",
         {.op = lam(0), .type = TypeBool, .shape = Pair, .left = {TypeBool, Scalar, StoreScalar},
          .right = {TypeBool, Scalar, StoreScalar}},
         {{"  r0 = cad[1]= 1+1;"},
          {" p0[0]=0;", "if (v18!= 0)", "    p0[0]= lfb;", "if (v19!= 0)", "    p0[0]=  p0[0]|0x40000000;"}}},
    });
}

// Matrices: the new axis in front, between, after; every axis checked.
TEST(Laminate, Matrices)
{
    // Each axis has its own comparison, since equal element counts are not enough: a 2 by 3 and a
    // 3 by 2 matrix both hold 6.
    const Lines checks{"  if (v18.dims[0]!=v19.dims[0])", "LEMSG", "  if (v18.dims[1]!=v19.dims[1])", "LEMSG"};
    // The new length 2 lands in cad[2+position] and the matrix's own lengths take the other slots
    // in order. n multiplies the lengths in front of the new axis, and j is the size of one cell.
    // For 2 by 3 operands, code 83 gives lengths 2 2 3 with n=2 and j=3, while code 84 gives 2 3 2
    // with n=6 and j=1.
    check_rows({
        {"code 82", {.op = lam(0), .shape = open_array(3), .left = {TypeInt, OpenMatrix}, .right = {TypeInt, OpenMatrix}},
         {checks, {"  cad[2]= 2;", "r8= v18.reall;", "  cad[3]= v19.dims[0];", "  cad[4]= v19.dims[1];", "  r0 = cad[1]= 2*r8;"}}},
        {"code 83", {.op = lam(1), .shape = open_array(3), .left = {TypeInt, OpenMatrix}, .right = {TypeInt, OpenMatrix}},
         {checks, {"  cad[3]= 2;", "r8= v18.reall;", "  cad[2]= v19.dims[0];", "  cad[4]= v19.dims[1];", "  r0 = cad[1]= 2*r8;"},
          {"n= 1;", "n= n*cad[2];", "j= n ? v18.reall/n : 0;"}}},
        {"code 84", {.op = lam(2), .shape = open_array(3), .left = {TypeInt, OpenMatrix}, .right = {TypeInt, OpenMatrix}},
         {checks, {"  cad[4]= 2;", "r8= v18.reall;", "  cad[2]= v19.dims[0];", "  cad[3]= v19.dims[1];"},
          {"n= 1;", "n= n*cad[2];", "n= n*cad[3];", "j= n ? v18.reall/n : 0;"}}},
        {"a scalar then a matrix, code 83: the matrix's lengths, no check",
         {.op = lam(1), .shape = open_array(3), .left = {TypeInt, Scalar, StoreScalar}, .right = {TypeInt, OpenMatrix}},
         {{"  cad[3]= 2;", "r8= v19.reall;", "  cad[2]= v19.dims[0];", "  cad[4]= v19.dims[1];"}}},
    });
}

// The compile-time stops: a new axis beyond the operands' rank + 1 and,
// for a vector result, a right operand of more than one element.
TEST(Laminate, Stops)
{
    // Vectors allow positions 0 and 1, both compiled in TwoVectors, so lam(2) is the first one out
    // of range. In the second row the left is a valid scalar, which leaves the open right operand
    // as the only cause of the stop.
    const struct {
        const char* message;
        Join c;
    } rows[] = {
        {"New axis in laminate larger than 1+ old-rank", {.op = lam(2), .shape = OpenMatrix, .left = {TypeInt, OpenVector}, .right = {TypeInt, OpenVector}}},
        {"LENGTH ERROR IN PFLAMI.", {.op = lam(0), .shape = Pair, .left = {TypeInt, Scalar, StoreScalar}, .right = {TypeInt, OpenVector}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        // The stop comes back as a value, so the loop can go on to the next row.
        const CallOutcome got = laminate(row.c);
        EXPECT_TRUE(got.stopped);
        // The newlines on both sides require the message to be a whole line of the output, not
        // part of a longer one.
        EXPECT_NE(got.output.find(std::string("\n") + row.message + "\n"), std::string::npos) << got.output;
    }
}

}  // namespace
