// The axis-length and count lines of a result: GENM, GENMC, GENM1 and
// GEN0 as exact lines, and MODLTHS on the length record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codegen/result_shape.h"
#include "genstore_fixture.h"
#include "lines_table_fixture.h"
#include "scan_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

// Holds a call that must end the generator, and the complete line of text it must print on the way
// out.
struct StopRow {
    const char* name;
    std::function<void()> call;
    const char* message;
};

// Each row starts from a fresh state and must end with status 99. The newlines around the message
// mean it has to stand on a line of its own, and the last check demands that no code line was
// produced before the stop.
void expect_stops(const std::vector<StopRow>& rows)
{
    for (const StopRow& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_store_state();
        const auto [status, out] = run_captured(row.call);
        EXPECT_EQ(status, 99);
        EXPECT_NE(out.find(std::string("\n") + row.message + "\n"), std::string::npos) << out;
        EXPECT_TRUE(code_lines().empty());
    }
}

// Scratch buffer b holding a value of the given lengths.
void hold_in_buffer(int b, const std::vector<double>& lengths, double count)
{
    // The rank comes from the number of lengths, while the count is given separately. That lets a
    // row pair known lengths {2, 3} with an open count of -1, a case the generators treat
    // differently from a count of 6.
    Naming.REGRNK[b] = static_cast<double>(lengths.size());
    Naming.BufferLen[b] = count;
    // For {2, 3, 4} the first length is 2, and put_reals stores {3, 4} and returns their index. A
    // buffer of rank 1 or 0 has no further lengths and gets -1 for that index.
    Expr.Saved.BufferFirstLength[b] = lengths.empty() ? -1 : lengths[0];
    Expr.Saved.BufferMoreLengths[b] =
        lengths.size() < 2 ? -1 : put_reals(std::vector<double>(lengths.begin() + 1, lengths.end()));
}

int fixed_array(int type, double first, const std::vector<double>& more = {})
{
    // The first length counts as one axis, so the rank is 1 plus the size of the list:
    // fixed_array(TypeInt, 4, {10}) is a 4 x 10 matrix of rank 2.
    return make_variable(type, StoreFixedArray, make_shape(1.0 + static_cast<double>(more.size()), first, more));
}

// In these rows the arguments of GENM are the destination kind, an offset into the destination,
// the number of axes, the source, and the source's first axis. Source 0 is cad and a negative
// source is a constant. The blanks in the expected text are part of the comparison.
TEST(ResultLines, GenmLines)
{
    expect_lines({
        {"cad from cad: two blanks after the '='", [] { GENM(0, 0, 2, 0, 0); },
         {"  for (v1=0; v1<2; v1++)", "  cad[2+v1]=  cad[v1+2];"}},
        {"a parameter's dims from lshp: no blank after the '='",
         [] {
             // Destination kind 2 writes into the dims of the variable named here, which is where
             // the v33 in the expected line comes from.
             DimsTargetVar = 33;
             GENM(2, 0, 3, 2, 0);
         },
         {"  for (v1=0; v1<3; v1++)", "  v33.dims[v1+0]=lshp[v1+1];"}},
        {"a constant's length into cad[3]", [] { GENM(0, 1, 1, -make_number(1, TypeInt, 5, make_shape(1, 5)), 0); },
         {"  cad[3]=  5;"}},
        {"a fixed 4 x 10 matrix: one line per axis, padded to 8",
         [] { GENM(0, 0, 2, fixed_array(TypeInt, 4, {10}), 0); },
         {"  cad[2+0]=4       ;", "  cad[2+1]=10      ;"}},
        {"a 1 x 1 matrix held as a C scalar: lengths of 1, no dims to read",
         [] { GENM(0, 1, 2, make_variable(TypeReal, StoreScalar, make_shape(2, 1, {1})), 0); },
         {"  cad[3+0]=1       ;", "  cad[3+1]=1       ;"}},
        {"a count of 0: the loop that never runs, also from a constant",
         [] { GENM(0, 0, 0, -make_number(1, TypeInt, 5, make_shape(1, 5)), 0); },
         {"  for (v1=0; v1<0; v1++)", "  cad[2+v1]= 1;"}},
        {"rshp ignores the offset", [] { GENM(4, 3, 2, 0, 1); },
         {"  for (v1=0; v1<2; v1++)", "rshp[1+v1]=  cad[v1+3];"}},
        {"a constant into lshp", [] { GENM(3, 2, 1, -make_number(1, TypeInt, 9, make_shape(1, 9)), 0); },
         {"lshp[1]=  9;"}},
        {"a descriptor from its second axis",
         [] {
             // Starting from source axis 1 shifts the index that is read, dims[v1+1], while the
             // destination still starts at cad[2].
             GENM(0, 0, 2, make_variable(TypeReal, StoreArrayDescriptor, 4), 1);
         },
         {"  for (v1=0; v1<2; v1++)", "  cad[2+v1]=  " + var_name(FirstProgramVar) + ".dims[v1+1];"}},
        // A vector descriptor has no dims to read.
        {"a vector descriptor: its count",
         [] {
             DimsTargetVar = 33;
             GENM(2, 0, 1, make_variable(TypeBool, StoreVectorDescriptor, 3), 0);
         },
         {"  for (v1=0; v1<1; v1++)", "  v33.dims[v1+0]=  " + var_name(FirstProgramVar) + ".reall;"}},
    });
}

TEST(ResultLines, GenmFromBuffers)
{
    expect_lines({
        {"fixed lengths from axis 1: the printed axis is the copy's own",
         [] {
             // Axes 1 and 2 of the 2 x 3 x 4 value have lengths 3 and 4. The destination index
             // counts 0 and 1 for the copy, and does not repeat the source's 1 and 2.
             hold_in_buffer(TypeInt, {2, 3, 4}, 24);
             GENM(0, 0, 2, FirstScratchVar + TypeInt, 1);
         },
         {"  cad[2+0]=3       ;", "  cad[2+1]=4       ;"}},
        {"a nine-digit length is written whole",
         [] {
             // Shorter lengths are padded to eight characters. This one has nine digits, so it
             // must run past the field and not be cut, since a lost digit would give a wrong
             // length.
             hold_in_buffer(TypeReal, {123456789}, 123456789);
             GENM(0, 0, 1, FirstScratchVar + TypeReal, 0);
         },
         {"  cad[2+0]=123456789;"}},
        {"a count 6 while the lengths are in cad: the buffer's slots",
         [] {
             // The recorded lengths 2 and 3 must not be used as literals here. The real buffer's
             // lengths start at cad[32], and starting from axis 1 gives cad[33+v1].
             hold_in_buffer(TypeReal, {2, 3}, 6);
             Segment.BufferDimsInCad = 1;
             GENM(0, 0, 2, FirstScratchVar + TypeReal, 1);
         },
         {"  for (v1=0; v1<2; v1++)", "  cad[2+v1]=  cad[33+v1];"}},
        {"an open count: the buffer's slots whatever its rank",
         [] {
             // The count of -1 outweighs the recorded lengths 2 and 3: they are read at run time
             // from cad[12] on, the boolean buffer's slots.
             hold_in_buffer(TypeBool, {2, 3}, -1);
             GENM(0, 0, 2, FirstScratchVar + TypeBool, 0);
         },
         {"  for (v1=0; v1<2; v1++)", "  cad[2+v1]=  cad[12+v1];"}},
        {"more axes asked than the buffer has: its slots",
         [] {
             // One length is recorded but two axes are asked for, so literals could not cover the
             // second one, and both are read from the character buffer's slots.
             hold_in_buffer(TypeChar, {5}, 5);
             GENM(0, 0, 2, FirstScratchVar + TypeChar, 0);
         },
         {"  for (v1=0; v1<2; v1++)", "  cad[2+v1]=  cad[42+v1];"}},
        {"a buffer the node in hand names as its target, still holding its 2x3 value: that value's lengths",
         [] {
             // The rank is lowered to 1 after hold_in_buffer has set it to 2, as if the node had
             // already claimed the buffer for its result. Because node 7 is both the one in hand
             // and the recorded one, the prior rank 2 applies. Judged by rank 1, asking for two
             // axes would lead to the slots. The real ttyp sends kind 1 to cad[32].
             hold_in_buffer(TypeInt, {2, 3}, 6);
             Naming.ExprNodes = {7};
             Naming.PriorBufferRank[TypeInt] = 2;
             Naming.PriorBufferRankNode = 7;
             Naming.REGRNK[TypeInt] = 1;
             Expr.Unsaved.ttyp = TypeReal;
             GENM(1, 0, 2, FirstScratchVar + TypeInt, 0);
         },
         {"  cad[32+0]=2       ;", "  cad[32+1]=3       ;"}},
        // The node that took the rank over is done and recorded the
        // lengths of its value; the slots of known lengths are not written.
        {"a rank an earlier node took over: the recorded lengths",
         [] {
             // Here the node in hand is 8 and the recorded one is 7, so the prior rank does not
             // apply. The buffer's current rank and lengths, 2 x 3, supply the literals.
             hold_in_buffer(TypeInt, {2, 3}, 6);
             Naming.ExprNodes = {8};
             Naming.PriorBufferRank[TypeInt] = 2;
             Naming.PriorBufferRankNode = 7;
             Expr.Unsaved.ttyp = TypeReal;
             GENM(1, 0, 2, FirstScratchVar + TypeInt, 0);
         },
         {"  cad[32+0]=2       ;", "  cad[32+1]=3       ;"}},
    });
}

TEST(ResultLines, GenmStops)
{
    // A count of 0 is accepted and gives an empty loop, but a negative one is refused. In the last
    // row, two axes starting from axis 1 would reach axis 2 of an array that has axes 0 and 1.
    expect_stops({
        {"destination kind 5", [] { GENM(5, 0, 1, 0, 0); }, "IN CALLING GENM FOR MVC."},
        {"an open rank as the count", [] { GENM(0, 0, -2, 0, 0); }, "IN CALLING GENM FOR MVC."},
        {"more axes than a fixed-size array has", [] { GENM(0, 0, 2, fixed_array(TypeInt, 4, {10}), 1); },
         "IN CALLING GENM FOR MVC."},
    });
}

TEST(ResultLines, GenmcLines)
{
    // GENMC takes the constant's handle as a positive number, where GENM takes it negated. The
    // targets come from StoreTargets and StoreTargetTypes, so each setup fills both lists with
    // matching entries.
    expect_lines({
        {"a scalar into a target of rank 1: axes 0 and 1",
         [] {
             // Two lines are expected although the rank is 1, both with length 1, because a scalar
             // constant has no length to copy.
             StoreTargets = {30};
             StoreTargetTypes = {TypeInt};
             Naming.TargetRank = 1;
             GENMC(2, 0, make_number(3, TypeInt));
         },
         {"    v30.dims[0]= 1;", "    v30.dims[1]= 1;"}},
        {"a 2 x 3 x 4 constant into cad from offset 1",
         [] {
             // Slot 2 plus the offset 1 gives cad[3] as the base, and the three lengths follow
             // from there.
             StoreTargets = {30};
             StoreTargetTypes = {TypeReal};
             GENMC(0, 1, make_number(1, TypeReal, 24, make_shape(3, 2, {3, 4})));
         },
         {"    cad[3+0]=2;", "    cad[3+1]=3;", "    cad[3+2]=4;"}},
        {"two targets: one line per target and axis",
         [] {
             // Kind 1 writes to buffer slots chosen by each target's type, so 30 and 31 do not
             // appear: the integer target gives cad[22] and the real one cad[32].
             StoreTargets = {30, 31};
             StoreTargetTypes = {TypeInt, TypeReal};
             GENMC(1, 0, make_number(1, TypeInt, 6, make_shape(2, 2, {3})));
         },
         {"    cad[22+0]=2;", "    cad[22+1]=3;", "    cad[32+0]=2;", "    cad[32+1]=3;"}},
        {"a character target reads the character table",
         [] {
             StoreTargets = {30};
             StoreTargetTypes = {TypeChar};
             const int h = make_character('x', 8, make_shape(1, 8));
             GENMC(2, 0, h);
         },
         {"    v30.dims[0]=8;"}},
    });
}

TEST(ResultLines, GenmcStops)
{
    // Destination kind 3, which GENM accepts for lshp, is refused here, and the text names GENM
    // even though GENMC was called. The rows about the constant's number expect GENMC's own text.
    expect_stops({
        {"destination kind 3", [] { StoreTargetTypes = {TypeInt}; GENMC(3, 0, 1); }, "IN CALLING GENM FOR MVC."},
        {"a negative constant", [] { StoreTargetTypes = {TypeInt}; GENMC(2, 0, -1); }, "IN CALLING GENMC FOR MVC."},
        {"beyond the numeric table",
         [] {
             // The first handle past the end of the table, so this tests the exact limit.
             StoreTargets = {30};
             StoreTargetTypes = {TypeInt};
             GENMC(2, 0, ConstCount + 1);
         },
         "IN CALLING GENMC FOR MVC."},
        {"beyond the character table though within the numeric one",
         [] {
             // The integer target comes first and its handle is valid, yet the row still expects
             // no code line at all. The handle must therefore be checked against the tables of all
             // targets before any line is written.
             StoreTargets = {30, 31};
             StoreTargetTypes = {TypeInt, TypeChar};
             // Adds numeric constants until their number is above StrConstCount + 1. The handle
             // used next is then inside the numeric table and one past the character table, so
             // only the character target can cause the stop.
             while (ConstCount <= StrConstCount + 1)
                 make_number(1, TypeInt, 2, make_shape(1, 2));
             GENMC(2, 0, StrConstCount + 1);
         },
         "IN CALLING GENMC FOR MVC."},
    });
}

TEST(ResultLines, Genm1Lines)
{
    // Where GENM writes one length per axis, GENM1 writes the whole count into one slot: the 2 x 3
    // variable gives 6 and a scalar gives 1. In these rows the third argument is 1 for a constant
    // and 0 for a variable or buffer.
    expect_lines({
        {"a descriptor as the second operand after a left rank of 1",
         [] {
             // The left rank of 1 moves the slot from cad[2] to cad[3], just past the left
             // operand's length. The count of a descriptor is known at run time only, so its reall
             // is read.
             GENM1(0, 1, 0, make_variable(TypeInt, StoreArrayDescriptor, 4), TypeInt);
         },
         {"  cad[3]=  " + var_name(FirstProgramVar) + ".reall;"}},
        {"a numeric constant", [] { GENM1(0, 0, 1, make_number(1, TypeInt, 5, make_shape(1, 5)), TypeInt); },
         {"  cad[2]=5;"}},
        {"a character constant: its StrLength",
         [] {
             const int h = make_character('a', 11, make_shape(1, 11));
             GENM1(0, 0, 1, h, TypeChar);
         },
         {"  cad[2]=11;"}},
        {"a fixed-size 2 x 3 variable", [] { GENM1(0, 0, 0, fixed_array(TypeReal, 2, {3}), TypeReal); },
         {"  cad[2]=6;"}},
        {"a plain C scalar", [] { GENM1(0, 0, 0, make_variable(TypeInt, StoreScalar, ScalarShape), TypeInt); },
         {"  cad[2]=1;"}},
        {"a buffer of open count: its count slot",
         [] {
             // The lengths 2 and 3 are recorded, but the count is open, so no product 6 is written
             // and the count slot cad[31] is read.
             hold_in_buffer(TypeReal, {2, 3}, -1);
             GENM1(0, 0, 0, FirstScratchVar + TypeReal, TypeReal);
         },
         {"  cad[2]=  cad[31];"}},
        {"a buffer of known count; LeftOpTypes kept",
         [] {
             // LeftOpTypes is set to a type other than the operand's and checked right after the
             // call, so a change made by GENM1 would show.
             hold_in_buffer(TypeBool, {7}, 7);
             Naming.LeftOpTypes = TypeInt;
             GENM1(0, 0, 0, FirstScratchVar + TypeBool, TypeBool);
             EXPECT_EQ(Naming.LeftOpTypes, TypeInt);
         },
         {"  cad[2]=7;"}},
        {"into a variable's dims", [] { GENM1(40, 1, 1, make_number(1, TypeInt, 4, make_shape(1, 4)), TypeInt); },
         {"  v40.dims[v1+1]=4;"}},
        {"into the target's buffer slots",
         [] {
             // A first argument of 5 writes to the slots of the buffer that TargetTypes selects,
             // which for the real type start at cad[32].
             Naming.TargetTypes = TypeReal;
             GENM1(5, 0, 1, make_number(1, TypeInt, 4, make_shape(1, 4)), TypeInt);
         },
         {"  cad[32+v1]=4;"}},
    });
}

TEST(ResultLines, Gen0Lines)
{
    // The numbers 4, 6 and 7 are the boolean, real and character buffers, with count slots
    // cad[11], cad[31] and cad[41]. A fixed-size array yields the product of its lengths, such as
    // 2*3*4=24. The blank after "r0=" in those rows is part of the expected text.
    expect_lines({
        {"a known count of 0", [] { GEN0(kav::Naming, 1, 0); }, {"  r0=0;"}},
        {"the boolean buffer of open count", [] { hold_in_buffer(TypeBool, {5}, -1); GEN0(kav::Naming, 0, 4); },
         {"  r0=cad[11];"}},
        {"the real buffer of open count", [] { hold_in_buffer(TypeReal, {2, 3}, -1); GEN0(kav::Naming, 0, 6); },
         {"  r0=cad[31];"}},
        {"the character buffer of open count", [] { hold_in_buffer(TypeChar, {4}, -1); GEN0(kav::Naming, 0, 7); },
         {"  r0=cad[41];"}},
        // Its count slot is not written when the count is known.
        {"a real buffer of known count, lengths open", [] { hold_in_buffer(TypeReal, {-1, -1}, 10); GEN0(kav::Naming, 0, 6); },
         {"  r0=10;"}},
        {"a fixed vector of 10", [] { GEN0(kav::Naming, 0, fixed_array(TypeInt, 10)); }, {"  r0= 10;"}},
        {"a fixed 3 x 4 matrix", [] { GEN0(kav::Naming, 0, fixed_array(TypeInt, 3, {4})); }, {"  r0= 12;"}},
        {"a fixed 2 x 3 x 4 array", [] { GEN0(kav::Naming, 0, fixed_array(TypeReal, 2, {3, 4})); }, {"  r0= 24;"}},
        {"a descriptor", [] { GEN0(kav::Naming, 0, make_variable(TypeInt, StoreArrayDescriptor, 4)); },
         {"  r0=" + var_name(FirstProgramVar) + ".reall;"}},
    });
}

TEST(ResultLines, ModlthsRecord)
{
    // Three distinct values that no shape in the table produces, so a field that MODLTHS leaves
    // alone can be told from one it has written.
    const LengthRecord caller{-7, -8, -9};
    const struct {
        const char* name;
        std::function<int()> shape;  // of the node
        // In the order count, first length, further lengths. For "open x 3" the count is -2*3=-6,
        // still negative and so open, while the first length keeps the caller's -8 because an open
        // length is not stored. A length of 0 is known and is stored.
        LengthRecord after;
        // The index of the further lengths is not fixed in advance, so such rows put a 0 in the
        // record that is never compared, and the loop looks up the real index.
        bool more_from_shape;        // ResultMoreLengths is the shape's index
    } rows[] = {
        {"a scalar: unchanged", [] { return ScalarShape; }, caller, false},
        {"an open rank: unchanged", [] { return make_shape(-1, 4); }, caller, false},
        {"a vector of 5", [] { return make_shape(1, 5); }, {5, 5, -9}, false},
        {"a vector of open length: unchanged", [] { return make_shape(1, -1); }, caller, false},
        {"a matrix 3 x open", [] { return make_shape(2, 3); }, {-1, 3, -9}, false},
        {"a 2 x 3 x 4 array", [] { return make_shape(3, 2, {3, 4}); }, {24, 2, 0}, true},
        {"a matrix open x 3", [] { return make_shape(2, -2, {3}); }, {-6, -8, 0}, true},
        {"a matrix 0 x 3", [] { return make_shape(2, 0, {3}); }, {0, 0, 0}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_store_state();
        const int n = iNCX('N');
        // The shape is built after the reset, as it is entered in the shape tables, and is
        // attached to the node that iNCX has just returned.
        NodeShape[n] = row.shape();
        // The record is global and the previous row may have changed it, so the caller's values
        // are put back before each call.
        ResultLengths = caller;
        MODLTHS({n});
        EXPECT_EQ(ResultLengths.ResultCount, row.after.ResultCount);
        EXPECT_EQ(ResultLengths.ResultFirstLength, row.after.ResultFirstLength);
        // Compares the index itself and not the lengths behind it: the record must share the
        // shape's own entry.
        const double more = row.more_from_shape ? ShapeMoreLengths[NodeShape[n]] : row.after.ResultMoreLengths;
        EXPECT_EQ(ResultLengths.ResultMoreLengths, more);
    }
}

}  // namespace
