// The store routine: (source place, format, type, count; target place,
// format, type) to the lines it emits, its compile-time stops, and the
// state it leaves for the rest of the expression list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/genstore.h"
#include "genstore_fixture.h"
#include "scan_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// Each test builds a source with make_source and a target with make_target, passes both to
// GENSTORE, and compares either the emitted lines or the state left in Naming and Expr with fixed
// expectations. All of this lives in globals, so a test that stores several unrelated pairs has to
// call fresh_store_state() before each one; SetUp does it only once per test. Some tests leave the
// reset out on purpose, to see that a second store overwrites what the first one recorded.
class Genstore : public testing::Test {
protected:
    void SetUp() override { fresh_store_state(); }
    // FuseScalars is a global, so it is put back to 0 here; otherwise a test that sets it would
    // change the lines expected by the tests after it.
    void TearDown() override { FuseScalars = 0; }
};

// The lines with {S} the source's variable number, {K} its constant
// number and {T} the target's.
std::vector<std::string> expand(const std::vector<std::string>& lines, const std::vector<double>& ref, int target)
{
    std::vector<std::string> out;
    // The line is taken by copy because the placeholders are replaced in place, while the table it
    // comes from is const.
    for (std::string line : lines) {
        // A source reference is a vector of doubles with the constant's number at index 0 and the
        // variable's number at index 1, hence the casts. The inner loop replaces a key until none
        // is left, since a line can name the source twice: with source 12, "v{S}.valp,
        // v{S}.reall<<2" becomes "v12.valp, v12.reall<<2". It ends because the digits put in
        // cannot contain a key.
        for (const auto& [key, value] :
             {std::pair<std::string, int>{"{S}", static_cast<int>(ref[1])}, {"{K}", static_cast<int>(ref[0])},
              {"{T}", target}})
            for (size_t at; (at = line.find(key)) != std::string::npos;)
                line.replace(at, key.size(), std::to_string(value));
        out.push_back(line);
    }
    return out;
}

// The type codes also number the scratch buffers: booleans 0, integers 1, reals 2, characters 3.
// In the rows a buffer of type t is variable v(4+t), its count is cad[11+10*t] and its lengths
// start in the slot after that. For reals this gives v6, cad[31] and cad[32].
constexpr int Int = TypeInt, Real = TypeReal, Bool = TypeBool, Char = TypeChar;
// The format decides how the emitted C reaches the elements. A fixed-size array is indexed by its
// own name, a vector descriptor through valp with its count in reall, an array descriptor has dims
// as well, and a scalar is the bare variable.
constexpr int Fixed = StoreFixedArray, Vec = StoreVectorDescriptor, Arr = StoreArrayDescriptor, Scalar = StoreScalar;
// These three places cover nearly the whole table. The rows for equal characters and for
// progressions write Place::SameChars and Place::Progression in full.
constexpr Place C = Place::Constant, V = Place::Variable, B = Place::Buffer;
// This line is the statement controlled by the if line emitted just before it. The two have to
// stay adjacent and in this order, or the check would guard some other statement.
const std::string Lemsg = "  LEMSG(12,3);";

// One store and its expected output. The name is used only as the trace that tells which row
// failed.
struct Row {
    const char* name;
    // An operand lists place, format, type and count, then the rank where it matters. A count of
    // -1 means that the count is known only at run time. Constants and buffers have no storage
    // format and write 0 there. The count given for a buffer target is not compared with the
    // source: 30 reals go into a buffer declared with 0 and no length check appears.
    Operand source, target;
    // The lines are compared exactly, leading blanks and order included, so a change in the
    // spacing of the emitted text fails the row. An empty list means that the store must emit
    // nothing.
    std::vector<std::string> lines;
};

// The rows fix an order as well as a text: run-time check or growth line, lengths, count, heap
// request, target pointer, then the copy. Matching types with a count of 12 or more, or an open
// one, use memcpy, with the shift turning elements into bytes: 20<<2 is 80 bytes of integers,
// 30<<3 is 240 bytes of reals. Small counts and mixed types use a loop. Booleans are packed 32 to
// a word from the high bit down, so 33 of them need (31+33)>>5 = 2 words.
const Row Rows[] = {
    // Plain copies.
    {"5 integers into a fixed-size array: a one-digit count loops",
     {C, 0, Int, 5},
     {V, Fixed, Int, 5},
     {"  for (v1=0; v1<5; v1++)", "  v{T}[v1] = c{K}[v1];"}},
    {"20 integers into a fixed-size array: memcpy",
     {C, 0, Int, 20},
     {V, Fixed, Int, 20},
     {"   memcpy((char *) v{T}, (char *) c{K}, 20<<2);"}},
    {"descriptor into descriptor of its type: count, heap, memcpy",
     {V, Vec, Int, -1},
     {V, Vec, Int, -1},
     {"   r0=v{S}.reall;", "INCHEAPP3(v{T},inchp1); /* by INCHEAPP */", "   memcpy(v{T}.valp, v{S}.valp, v{S}.reall<<2);"}},
    {"real descriptor: the shift is 3",
     {V, Vec, Real, -1},
     {V, Vec, Real, -1},
     {"   r0=v{S}.reall;", "INCHEAPP3(v{T},inchp2); /* by INCHEAPP */", "   memcpy(v{T}.valp, v{S}.valp, v{S}.reall<<3);"}},
    {"integer descriptor into real descriptor: both pointers, a loop",
     {V, Vec, Int, -1},
     {V, Vec, Real, -1},
     {" ro1= (  int  *) v{S}.valp;", "   r0=v{S}.reall;", "INCHEAPP3(v{T},inchp2); /* by INCHEAPP */",
      " p2 = (double *) v{T}.valp;", "  for (v1=0; v1<v{S}.reall; v1++)", "   p2[v1] =  ro1[v1];"}},
    {"integers into reals, fixed size",
     {V, Fixed, Int, 12},
     {V, Fixed, Real, 12},
     {"  for (v1=0; v1<12; v1++)", "  v{T}[v1] = v{S}[v1];"}},
    {"characters: no shift",
     {C, 0, Char, 12},
     {V, Fixed, Char, 12},
     {"   memcpy(v{T}, (char *) h{K}, 12 );"}},
    {"characters all alike: the literal in a loop",
     {Place::SameChars, 0, Char, 12},
     {V, Fixed, Char, 12},
     {"  for (v1=0; v1<12; v1++)", "  v{T}[v1] = 'a';"}},
    {"scalar into scalar", {V, Scalar, Int, 1}, {V, Scalar, Int, 1}, {"  v{T} = v{S};"}},
    {"one-element constant into a scalar", {C, 0, Int, 1}, {V, Scalar, Real, 1}, {"  v{T} = 1;"}},
    {"one-element character into a scalar", {C, 0, Char, 1}, {V, Scalar, Char, 1}, {"  v{T} = 'a';"}},
    {"constant into an array descriptor: its lengths, then the copy",
     {C, 0, Int, 6, 2},
     {V, Arr, Int, -1, 2},
     {"    v{T}.dims[0]=2;", "    v{T}.dims[1]=3;", "   r0=6;", "INCHEAPP3(v{T},inchp1); /* by INCHEAPP */",
      " p1 = (  int  *) v{T}.valp;", "  for (v1=0; v1<6; v1++)", "   p1[v1] = c{K}[v1];"}},
    {"array descriptor into array descriptor: the dims at run time",
     {V, Arr, Int, -1, 2},
     {V, Arr, Int, -1, 2},
     {"  for (v1=0; v1<2; v1++)", "  v{T}.dims[v1+0]=  v{S}.dims[v1+0];", "   r0=v{S}.reall;",
      "INCHEAPP3(v{T},inchp1); /* by INCHEAPP */", "   memcpy(v{T}.valp, v{S}.valp, v{S}.reall<<2);"}},
    {"fixed-size matrix into an array descriptor: its fixed lengths",
     {V, Fixed, Real, 8, 2},
     {V, Arr, Real, -1, 2},
     {"  v{T}.dims[0]=2       ;", "  v{T}.dims[1]=4       ;", "   r0=8;", "INCHEAPP3(v{T},inchp2); /* by INCHEAPP */",
      " p2 = (double *) v{T}.valp;", "  for (v1=0; v1<8; v1++)", "   p2[v1] = v{S}[v1];"}},
    {"empty constant into a descriptor: count and heap only",
     {C, 0, Int, 0},
     {V, Vec, Int, -1},
     {"   r0=0;", "INCHEAPP3(v{T},inchp1); /* by INCHEAPP */"}},
    {"empty into an empty fixed-size array: nothing", {C, 0, Int, 0}, {V, Fixed, Int, 0}, {}},

    // Length checks.
    {"count known at run time into a fixed-size array: checked first",
     {V, Vec, Int, -1},
     {V, Fixed, Int, 5},
     {"  if (v{S}.reall!=5)", Lemsg, "   memcpy((char *) v{T}, v{S}.valp, v{S}.reall<<2);"}},
    {"buffer of open count into a fixed-size matrix",
     {B, 0, Real, -1},
     {V, Fixed, Real, 12, 2},
     {"  if (cad[31]!=12)", Lemsg, "   memcpy((char *) v{T}, (char *) v6, cad[31]<<3);"}},

    // Scratch-buffer targets.
    {"descriptor into a buffer: growth past the capacity, count line, memcpy",
     {V, Vec, Int, -1},
     {B, 0, Int, 0},
     {"  if (v{S}.reall > ivbfcap) a_sgrow(1, v{S}.reall);", "cad[21]= v{S}.reall;",
      "   memcpy((char *) v5, v{S}.valp, v{S}.reall<<2);"}},
    {"known count into a buffer: no check",
     {C, 0, Real, 30},
     {B, 0, Real, 0},
     {"cad[31]= 30;", "   memcpy((char *) v6, (char *) c{K}, 30<<3);"}},
    {"array descriptor into a buffer: the buffer's lengths",
     {V, Arr, Char, -1, 2},
     {B, 0, Char, 0},
     {"  if (v{S}.reall > cvbfcap) a_sgrow(3, v{S}.reall);", "cad[41]= v{S}.reall;", "  for (v1=0; v1<2; v1++)",
      "  cad[42+v1]=  v{S}.dims[v1+0];", "   memcpy(v7, v{S}.valp, v{S}.reall );"}},
    {"constant matrix into a buffer: lengths from the constant tables",
     {C, 0, Int, 6, 2},
     {B, 0, Int, 0},
     {"cad[21]= 6;", "    cad[22+0]=2;", "    cad[22+1]=3;", "  for (v1=0; v1<6; v1++)", "  v5[v1] = c{K}[v1];"}},
    {"boolean descriptor into the boolean buffer: bits as capacity",
     {V, Vec, Bool, -1},
     {B, 0, Bool, 0},
     {" ro0= (  int  *) v{S}.valp;", "  if (v{S}.reall > bvbfcap) a_sgrow(0, v{S}.reall);", "cad[11]= v{S}.reall;",
      "r1=(31+v{S}.reall)>>5;", "  for (v1=0; v1<r1; v1++)", "  v4[v1] =  ro0[v1];"}},

    // Packed booleans.
    {"40 booleans into integers: unpacked",
     {C, 0, Bool, 40},
     {V, Fixed, Int, 40},
     {"r1= 40>>5;", "v1=0;", "boolcvi(v{T}, c{K}, 0, 40);"}},
    {"boolean descriptor into integer descriptor: boolcvi on the pointers",
     {V, Vec, Bool, -1},
     {V, Vec, Int, -1},
     {" ro0= (  int  *) v{S}.valp;", "   r0=v{S}.reall;", "INCHEAPP3(v{T},inchp1); /* by INCHEAPP */",
      " p1 = (  int  *) v{T}.valp;", "r1= v{S}.reall>>5;", "v1=0;", "boolcvi( p1,  ro0, 0, v{S}.reall);"}},
    {"booleans into reals: boolcvd",
     {V, Fixed, Bool, 40},
     {V, Fixed, Real, 40},
     {"r1= 40>>5;", "v1=0;", "boolcvd(v{T}, v{S}, 0, 40);"}},
    {"40 booleans into 40 booleans: the word loop",
     {C, 0, Bool, 40},
     {V, Fixed, Bool, 40},
     {"r1=(31+40)>>5;", "  for (v1=0; v1<r1; v1++)", "  v{T}[v1] = c{K}[v1];"}},
    {"33 booleans: two words",
     {V, Fixed, Bool, 33},
     {V, Fixed, Bool, 33},
     {"r1=(31+33)>>5;", "  for (v1=0; v1<r1; v1++)", "  v{T}[v1] = v{S}[v1];"}},
    {"integer scalar into the boolean buffer: the single word",
     {V, Scalar, Int, 1},
     {B, 0, Bool, 0},
     {"cad[11]= 1;", "  for (v1=0; v1<0; v1++)", "  cad[12+v1]= 1;", "  if (v{S}!= 0) v4[0]= lf1; else v4[0]= 0;"}},
    {"one-element boolean constant into booleans: the single word",
     {C, 0, Bool, 1},
     {V, Vec, Bool, -1},
     {"   r0=1;", "INCHEAPP3(v{T},inchp0); /* by INCHEAPP */", " p0 = (  int  *) v{T}.valp;",
      "  if (1!= 0)  p0[0]= lf1; else  p0[0]= 0;"}},
    {"a real scalar into a boolean scalar: C converts", {V, Scalar, Real, 1}, {V, Scalar, Bool, 1}, {"  v{T} = v{S};"}},
    {"one boolean held packed into booleans: its first bit",
     {B, 0, Bool, 1},
     {V, Vec, Bool, -1},
     {"   r0=1;", "INCHEAPP3(v{T},inchp0); /* by INCHEAPP */", " p0 = (  int  *) v{T}.valp;",
      "  if (((unsigned int) v4[0] >> 31)!= 0)  p0[0]= lf1; else  p0[0]= 0;"}},
    {"one boolean held packed into integers: unpacked",
     {B, 0, Bool, 1},
     {V, Vec, Int, -1},
     {"   r0=1;", "INCHEAPP3(v{T},inchp1); /* by INCHEAPP */", " p1 = (  int  *) v{T}.valp;", "r1= 1>>5;", "v1=0;",
      "boolcvi( p1, v4, 0, 1);"}},
    {"integers into booleans: words cleared, a bit per element",
     {V, Fixed, Int, 5},
     {V, Fixed, Bool, 5},
     {"r1=(31+5)>>5;", "  for (v1=0; v1<r1; v1++)", "  v{T}[v1] = 0;", "  for (v1=0; v1<5; v1++)",
      "  if (v{S}[v1]!= 0) v{T}[v1>>5] |= lfb >> (v1&31);"}},
    {"real descriptor into a boolean descriptor: packed through the pointers",
     {V, Vec, Real, -1},
     {V, Vec, Bool, -1},
     {" ro2= (double *) v{S}.valp;", "   r0=v{S}.reall;", "INCHEAPP3(v{T},inchp0); /* by INCHEAPP */",
      " p0 = (  int  *) v{T}.valp;", "r1=(31+v{S}.reall)>>5;", "  for (v1=0; v1<r1; v1++)", "   p0[v1] = 0;",
      "  for (v1=0; v1<v{S}.reall; v1++)", "  if ( ro2[v1]!= 0)  p0[v1>>5] |= lfb >> (v1&31);"}},

    // Progressions.
    {"real progression 0.5 1 1.5",
     {Place::Progression, 0, Real, 3},
     {V, Fixed, Real, 3},
     {"  for (v1=0; v1<3; v1++)", "  v{T}[v1] = 0.5+0.5*v1;"}},

    // A scalar target takes element 0, checked unless the count is 1.
    {"fixed-size array into a scalar", {V, Fixed, Int, 5}, {V, Scalar, Int, 1}, {"  if (5!=1)", Lemsg, "  v{T} = v{S}[0];"}},
    {"descriptor into a scalar: through its pointer",
     {V, Vec, Real, -1},
     {V, Scalar, Real, 1},
     {" ro2= (double *) v{S}.valp;", "  if (v{S}.reall!=1)", Lemsg, "  v{T} =  ro2[0];"}},
    {"constant vector into a scalar", {C, 0, Int, 3}, {V, Scalar, Int, 1}, {"  if (3!=1)", Lemsg, "  v{T} = c{K}[0];"}},
    {"buffer of one element into a scalar", {B, 0, Int, 1}, {V, Scalar, Int, 1}, {"  v{T} = v5[0];"}},
    {"buffer of open count into a scalar",
     {B, 0, Char, -1},
     {V, Scalar, Char, 1},
     {"  if (cad[41]!=1)", Lemsg, "  v{T} = v7[0];"}},
    {"packed booleans into a scalar: the first bit",
     {V, Fixed, Bool, 40},
     {V, Scalar, Int, 1},
     {"  if (40!=1)", Lemsg, "  v{T} = ((unsigned int) v{S}[0] >> 31);"}},

    // Reals into integers are rounded within 1e-13 first.
    {"real scalar into an integer scalar", {V, Scalar, Real, 1}, {V, Scalar, Int, 1}, {"  v{T} = rtoi(v{S});"}},
    {"reals into integers: the loop",
     {V, Fixed, Real, 5},
     {V, Fixed, Int, 5},
     {"  for (v1=0; v1<5; v1++)", "  v{T}[v1] = rtoi(v{S}[v1]);"}},
    {"real descriptor into an integer descriptor",
     {V, Vec, Real, -1},
     {V, Vec, Int, -1},
     {" ro2= (double *) v{S}.valp;", "   r0=v{S}.reall;", "INCHEAPP3(v{T},inchp1); /* by INCHEAPP */",
      " p1 = (  int  *) v{T}.valp;", "  for (v1=0; v1<v{S}.reall; v1++)", "   p1[v1] = rtoi( ro2[v1]);"}},
    {"real buffer into an integer buffer",
     {B, 0, Real, 3},
     {B, 0, Int, 0},
     {"cad[21]= 3;", "  for (v1=0; v1<3; v1++)", "  v5[v1] = rtoi(v6[v1]);"}},
};

TEST_F(Genstore, Lines)
{
    for (const Row& row : Rows) {
        SCOPED_TRACE(row.name);
        // The reset makes code_lines() hold the output of this row alone, and it has to come
        // before the operands are built, because they are part of the state it clears.
        fresh_store_state();
        // The second argument supplies the value that ends up in the emitted text: 1 is why the
        // one-element constant row expects "v{T} = 1;", and 0.5 gives the progression row its
        // "0.5+0.5*v1".
        const std::vector<double> ref = make_source(row.source, row.source.place == Place::Progression ? 0.5 : 1);
        const int target = make_target(row.target);
        GENSTORE(kav::Naming, {target}, ref);
        // The variable and constant numbers are known only now, so the placeholders are filled in
        // after the store, from the same reference and target that GENSTORE received.
        EXPECT_EQ(code_lines(), expand(row.lines, ref, target));
        // The plan has to name the target even for the row that emits no lines, which sets an
        // empty store apart from a store into itself.
        EXPECT_EQ(Expr.Saved.PlannedTARG, std::vector<int>{target});
    }
}

TEST_F(Genstore, StoredIntoItselfEmitsNothing)
{
    // A descriptor, a scalar and a scratch buffer each take part, since these three kinds of
    // target otherwise lead to different lines.
    for (const Operand& o : {Operand{V, Vec, Int, -1}, Operand{V, Scalar, Real, 1}, Operand{B, 0, Int, 4}}) {
        fresh_store_state();
        const std::vector<double> ref = make_source(o);
        // The 7 is a marker in the rank slot of the integer buffer. An ordinary store of a vector
        // into that buffer would set the slot to 1, so the third operand shows that the buffer's
        // record is left alone too. It is written after make_source so that building the source
        // cannot overwrite it.
        Naming.REGRNK[1] = 7;
        // The source's own variable number is passed as the target, which is what makes this a
        // store into itself.
        GENSTORE(kav::Naming, {static_cast<int>(ref[1])}, ref);
        EXPECT_TRUE(code_lines().empty());
        EXPECT_EQ(Expr.Saved.PlannedTARG, std::vector<int>{-1});  // not even the plan changes
        EXPECT_EQ(Naming.REGRNK[1], 7);
    }
}

TEST_F(Genstore, BufferTargetRecordsTheValue)
{
    // The 4 and 9 stand for fixed lengths left by an earlier value in the real buffer. The new
    // value has lengths known only at run time, so both must become -1; if they stayed, later code
    // would take the old lengths for those of the new value.
    Expr.Saved.BufferFirstLength[2] = 4;
    Expr.Saved.BufferMoreLengths[2] = 9;
    const std::vector<double> ref = make_source({V, Arr, Real, -1, 2});
    GENSTORE(kav::Naming, {FirstScratchVar + TypeReal}, ref);
    EXPECT_EQ(Naming.REGRNK[2], 2);
    EXPECT_EQ(Naming.BufferLen[2], -1);
    EXPECT_EQ(Expr.Saved.BufferFirstLength[2], -1);
    EXPECT_EQ(Expr.Saved.BufferMoreLengths[2], -1);
    // A buffer has no rank of its own, so the target rank is that of the source, here 2.
    EXPECT_EQ(Naming.TargetRank, 2);
    EXPECT_FALSE(Naming.TargetIsScalar);
    // GENM picks the block of cad slots for a buffer from ttyp, so the type has to match the
    // buffer that was filled.
    EXPECT_EQ(Expr.Unsaved.ttyp, TypeReal);

    // A constant of 7 into the buffer: its count at compile time.
    GENSTORE(kav::Naming, {FirstScratchVar + TypeReal}, make_source({C, 0, Real, 7}));
    // There is no reset between the two stores, so the rank has to go from 2 down to 1 and the
    // count from -1 to 7. A store that only filled unset entries would fail here.
    EXPECT_EQ(Naming.REGRNK[2], 1);
    EXPECT_EQ(Naming.BufferLen[2], 7);
}

TEST_F(Genstore, TargetRankAndScalarFlag)
{
    // The four stores share one state, so each value checked has to be set anew by its own store:
    // RRANK goes from 2 to 0, and TargetIsScalar from true back to false.
    GENSTORE(kav::Naming, {make_target({V, Arr, Int, -1, 2})}, make_source({V, Fixed, Int, 6, 2}));
    EXPECT_EQ(Naming.RRANK, 2);
    GENSTORE(kav::Naming, {make_target({V, Vec, Int, -1})}, make_source({V, Scalar, Int, 1}));
    // RRANK follows the source, not the target: a scalar gives 0 although it is stored into a
    // vector descriptor.
    EXPECT_EQ(Naming.RRANK, 0);
    GENSTORE(kav::Naming, {make_target({V, Scalar, Int, 1})}, make_source({C, 0, Int, 1}));
    EXPECT_TRUE(Naming.TargetIsScalar);
    EXPECT_EQ(Naming.TargetRank, 0);
    GENSTORE(kav::Naming, {make_target({V, Fixed, Int, 6, 2})}, make_source({C, 0, Int, 6}));
    EXPECT_FALSE(Naming.TargetIsScalar);
    // TargetRank comes from the declared target when it is not a buffer: six elements of a vector
    // stored into a matrix of six still give 2.
    EXPECT_EQ(Naming.TargetRank, 2);
    EXPECT_EQ(Expr.Unsaved.ResultInBuffer, 0);
}

// Stops at compile time.
TEST_F(Genstore, Stops)
{
    // The length stops need both counts at compile time, such as 8 against 10. With an open source
    // count the same mismatch becomes a run-time check, and a scalar target gets a run-time check
    // even for a known count, as the rows with "if (5!=1)" show.
    const struct {
        const char* name;
        Operand source, target;
        const char* message;
    } cases[] = {
        {"8 elements into a fixed-size array of 10", {C, 0, Int, 8}, {V, Fixed, Int, 10}, "LENGTH ERROR IN ASSIGNMENT."},
        {"a fixed-size matrix of 12 into one of 8", {V, Fixed, Real, 12, 2}, {V, Fixed, Real, 8, 2},
         "LENGTH ERROR IN ASSIGNMENT."},
        {"empty into a fixed-size array of 3", {C, 0, Int, 0}, {V, Fixed, Int, 3}, "LENGTH ERROR IN ASSIGNMENT."},
        {"a source of format 4", {V, StoreUnsupported, Int, 5}, {V, Fixed, Int, 5}, "VSTOFMT=4"},
        {"a target of format 4", {V, Fixed, Int, 5}, {V, StoreUnsupported, Int, 5}, "VSTOFMT=4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_store_state();
        const std::vector<double> ref = make_source(c.source);
        const int target = make_target(c.target);
        const auto [status, out] = run_captured([&] { GENSTORE(kav::Naming, {target}, ref); });
        EXPECT_EQ(status, 99);
        // rfind with position 0 can match only at the start, so this tests that the output begins
        // with the heading.
        EXPECT_EQ(out.rfind("Error generating code in one function -- do more things -- \n", 0), 0u) << out;
        // The newlines on both sides require the message to be a whole line, not part of a longer
        // one.
        EXPECT_NE(out.find(std::string("\n") + c.message + "\n"), std::string::npos) << out;
        // The stop has to come before the first line is emitted, so that no half-written store is
        // left behind.
        EXPECT_TRUE(code_lines().empty());
    }
}

// Target 0 is a one-element result with no target yet (+B, or the scan of
// one element): the value goes into a typed temporary of the node's type
// and shape, which becomes the target, never into variable 0.
TEST_F(Genstore, NoTargetYetTakesATypedTemporary)
{
    const struct {
        const char* what;
        int node_type, node_shape;
        Operand source;
        // The temporary is chosen by type, counted from FirstScalarTempVar with the type code:
        // booleans, code 0, take the first one and integers, code 1, the next.
        int temp;  // the variable the value lands in
        const char* line;
    } rows[] = {
        {"a boolean scalar", Bool, ScalarShape, {V, Scalar, Bool, 1}, FirstScalarTempVar, "  v{T} = v{S};"},
        {"an integer of a one-element vector", Int, OneElementShape, {V, Fixed, Int, 1}, FirstScalarTempVar + 1,
         "  v{T} = v{S}[0];"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        fresh_store_state();
        // The node has to be in place before the call, because the type and shape of the temporary
        // are taken from it.
        Naming.ExprNodes = {compile_node(r.node_type, r.node_shape)};
        const std::vector<double> ref = make_source(r.source);
        GENSTORE(kav::Naming, {0}, ref);
        EXPECT_EQ(Naming.TARG, r.temp);
        // The temporary keeps the difference between a scalar and a vector of one element: its
        // shape is 0 for the first and 1 for the second, although TargetIsScalar is true for both.
        EXPECT_EQ(VarShape[r.temp], r.node_shape == ScalarShape ? 0 : 1);
        EXPECT_EQ(Expr.Saved.PlannedTARG, std::vector<int>{r.temp});
        EXPECT_TRUE(Naming.TargetIsScalar);
        EXPECT_EQ(code_lines(), expand({r.line}, ref, r.temp));
    }
}

// A buffer filled to its capacity is no error.
// A known count beyond a buffer's initial capacity grows the buffer before
// the store, as an open count does; the capacity itself needs no line.
TEST_F(Genstore, KnownCountBeyondTheInitialCapacityGrowsTheBuffer)
{
    const struct {
        // The counts 163841 are one more than the 163840 that BufferCapacityIsInclusive stores
        // without growth. Booleans have the same limit counted in elements, not in words.
        Operand source;
        const char* growth;
    } rows[] = {
        {{C, 0, Int, 163841}, "  if (163841 > ivbfcap) a_sgrow(1, 163841);"},
        {{C, 0, Real, 1000000}, "  if (1000000 > evbfcap) a_sgrow(2, 1000000);"},
        {{C, 0, Bool, 163841}, "  if (163841 > bvbfcap) a_sgrow(0, 163841);"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.growth);
        fresh_store_state();
        GENSTORE(kav::Naming, {FirstScratchVar + r.source.type}, make_source(r.source));
        // front() on an empty vector is undefined, so the test has to end here if nothing was
        // emitted.
        ASSERT_FALSE(code_lines().empty());
        // Only the first line matters: the growth has to come before the count line and the copy,
        // which would otherwise write past the buffer.
        EXPECT_EQ(code_lines().front(), r.growth);
    }
}

TEST_F(Genstore, BufferCapacityIsInclusive)
{
    GENSTORE(kav::Naming, {FirstScratchVar + TypeBool}, make_source({C, 0, Bool, 163840}));
    GENSTORE(kav::Naming, {FirstScratchVar + TypeChar}, make_source({C, 0, Char, 163840}));
    // The lines of both stores add up, as there is no reset between them. The booleans give four
    // (count, word count, loop, assignment) and the characters two (count, memcpy), so a single
    // growth line would make the total 7.
    EXPECT_EQ(code_lines().size(), 6u);
}

// The quad takes any value, through the printing generator: the lines are
// the printing's alone, nothing is stored.
TEST_F(Genstore, QuadOutputPrintsTheValue)
{
    const std::vector<double> ref = make_source({V, Vec, Int, -1});
    GENSTORE(kav::Naming, {QuadOutputVar}, ref);
    // A vector of up to 20 elements is printed on one line. A longer one breaks after each
    // twentieth element, when v1%20 is 19, so the first break follows element 19. No line contains
    // {T}, which is why the target passed to expand is 0.
    EXPECT_EQ(code_lines(), expand({"/*   OUTPUT generates the following code */", "  p1 = (  int  *)v{S}.valp;",
                                    "if(v{S}.reall<21) for(v1=0;v1<v{S}.reall;v1++){printf(\"%d \",*p1);++p1;}",
                                    "  else for (v1=0;v1<v{S}.reall;v1++)",
                                    "    {printf(\"%d \",*p1); ++p1; if ((v1%20)==19) printf(\"\\n\");}",
                                    " putchar('\\n');"},
                                   ref, 0));
}

// An argument for a scalar or fixed-size parameter that the called
// function never uses is not stored; one it uses is stored as usual.
TEST_F(Genstore, UnusedParameterIsNotStored)
{
    // The skipping applies only while an argument of a call is being stored, so this flag has to
    // be set before the first store.
    Expr.Unsaved.StoringCallArgument = 1;
    const int unused = make_target({V, Scalar, Int, 1});
    const int used = make_target({V, Fixed, Int, 5});
    // Only the second parameter is listed as used by the called function; the first is left out,
    // and that alone makes its store disappear.
    DeclaredVars = {used};
    GENSTORE(kav::Naming, {unused}, make_source({C, 0, Int, 1}));
    EXPECT_TRUE(code_lines().empty());
    const std::vector<double> ref = make_source({C, 0, Int, 5});
    GENSTORE(kav::Naming, {used}, ref);
    EXPECT_EQ(code_lines(), expand({"  for (v1=0; v1<5; v1++)", "  v{T}[v1] = c{K}[v1];"}, ref, used));
    // The list is a global and is emptied by hand so that it does not carry over into later tests.
    DeclaredVars.clear();
}

TEST(GenstoreTexts, Progressions)
{
    // This test does not use the Genstore fixture, so it has to reset the state itself.
    fresh_store_state();
    const struct {
        // The text is start+step*v1 with v1 counting from 0, so 3 and 2 give 3+2*v1, which is 7
        // for v1=2. A negative start is put in parentheses, a negative step takes the place of the
        // plus sign, and a step of 0 is still written out.
        double start, step;
        int type;
        const char* text;
    } cases[] = {
        {0.5, 0.5, Real, "0.5+0.5*v1"}, {3, 2, Int, "3+2*v1"},         {10, -1, Int, "10-1*v1"},
        {-3, 2, Int, "(-3)+2*v1"},      {1, 0.25, Real, "1+0.25*v1"},  {0.1, -0.1, Real, "0.1-0.1*v1"},
        {5, 0, Int, "5+0*v1"},
    };
    // The element count of 4 does not show in the text; it belongs to the loop around it.
    for (const auto& c : cases)
        EXPECT_EQ(progression_text(make_progression(c.start, c.step, c.type, 4)), c.text);
}

}  // namespace
