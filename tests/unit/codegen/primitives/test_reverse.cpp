// The lines of reverse (PFREVERS): the row loop of the last axis, the
// runtime calls of the first and of an inner axis with lengths known and
// open (in a descriptor or a scratch buffer), the suffix of an integer
// operand into a real target, the jump past an inner-axis call of a value
// that may be empty, the one-element shortcuts, the axis stop, and the
// state that the packed-boolean road hands to iota, to the scalar function
// and to bracket indexing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/activation.h"
#include "base/command.h"
#include "codegen/exprstate.h"
#include "codegen/head.h"
#include "codegen/primitives/reverse.h"
#include "generator_recorder.h"
#include "tables/primitives.h"
#include "takedrop_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

// The lines with every "{X}" replaced by the name of variable x.
Lines named(Lines lines, int x)
{
    for (std::string& l : lines)
        for (std::size_t at = l.find("{X}"); at != std::string::npos; at = l.find("{X}"))
            l.replace(at, 3, "v" + std::to_string(x));
    return lines;
}

const std::string Comment = "/*   REVERSE generates the following code */";
const std::string OddFlag = "  tl=r1; tl<<=31; tl>>=31; r1>>=1;";

// Z<-f X for a reverse code f: X variable x (or a scratch buffer), Z a
// variable or a scratch buffer.
struct ReverseFixture : testing::Test {
    void SetUp() override { fresh_binding_state(); }

    Lines reverse(Prim f, int x, int xtype, int z, int node_shape = OpenMatrixShape)
    {
        compile_node(is_scratch_buffer(z) ? z - FirstScratchVar : VarType[z], node_shape);
        Expr.Saved.ExprOpCodes = code(f);
        set_right(-1, x, xtype);
        Expr.Saved.RightOpRef = {-1, static_cast<double>(x), static_cast<double>(xtype)};
        Naming.TARG = z;
        Naming.TargetTypes = is_scratch_buffer(z) ? z - FirstScratchVar : VarType[z];
        PFREVERS(request_in_hand(Naming), kav::Naming);
        return code_lines();
    }
    // A value of the shape held in the scratch buffer of the type, its
    // lengths recorded when `known`.
    int in_buffer(int type, int rank, const std::vector<double>& lengths, bool known)
    {
        double count = 1;
        for (double l : lengths)
            count *= l;
        Naming.REGRNK[type] = rank;
        Naming.BufferLen[type] = known ? count : -1;
        Expr.Saved.BufferFirstLength[type] = known ? lengths[0] : -1;
        Expr.Saved.BufferMoreLengths[type] =
            known ? put_reals(std::vector<double>(lengths.begin() + 1, lengths.end())) : -1;
        return FirstScratchVar + type;
    }
};

// The worked example: an integer 3x5 matrix of known shape in a
// descriptor, the result in a descriptor.
TEST_F(ReverseFixture, LastAxisOfAKnownThreeByFiveMatrixSwapsThePairsOfEachRow)
{
    const int x = descriptor(TypeInt, make_shape(2, 3, {5}));
    const int z = descriptor(TypeInt, make_shape(2, 3, {5}));
    const Lines lines = reverse(Prim::Reverse, x, TypeInt, z);
    EXPECT_EQ(lines.front(), Comment);
    EXPECT_TRUE(in_order(lines, {"  r0=15;", "  r1=5;", "  v3 =5-1;", OddFlag, "for (v1=0; v1<r0; v1+=5) {",
                                 "  for (u1=0; u1<r1; u1++)", "  { p1[v1+u1] =ro1[v1+v3-u1];",
                                 "    p1[v1+v3-u1] =ro1[v1+u1];}", "  if (tl!=0)", "    p1[v1+r1] =ro1[v1+r1];",
                                 "  }"}));
}

// The lengths of the last axis by where they are: the descriptor's dims,
// the buffer slots of a scratch-buffer target (with the blank after "r1="),
// the digits of a known shape.
TEST_F(ReverseFixture, LastAxisLengthComesFromTheDescriptorTheTargetBufferOrTheShape)
{
    struct Row {
        const char* name;
        bool buffer_target;
        bool known;
        Lines want;
    } rows[] = {
        {"descriptor", false, false, {"  r1={X}.dims[2];", "  v3 ={X}.dims[2]-1;", "for (v1=0; v1<r0; v1+={X}.dims[2]) {"}},
        {"buffer target", true, false, {"  r1= cad[24];", "  v3 =cad[24]-1;", "for (v1=0; v1<r0; v1+=cad[24]) {"}},
        {"known", false, true, {"  r1=5;", "  v3 =5-1;", "for (v1=0; v1<r0; v1+=5) {"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fresh_binding_state();
        const int shape = r.known ? make_shape(3, 2, {3, 5}) : make_shape(3, -2, {-2, -2});
        const int x = descriptor(TypeInt, shape);
        const int z = r.buffer_target ? FirstScratchVar + TypeInt : descriptor(TypeInt, shape);
        EXPECT_TRUE(in_order(reverse(Prim::Reverse, x, TypeInt, z), named(r.want, x)));
    }
}

// The worked examples of the other axes: a known 2x3x4 integer array.
TEST_F(ReverseFixture, KnownTwoByThreeByFourAlongAxisOneAndAlongTheFirstAxis)
{
    const int x = descriptor(TypeInt, make_shape(3, 2, {3, 4}));
    const int z = descriptor(TypeInt, make_shape(3, 2, {3, 4}));
    EXPECT_TRUE(in_order(reverse(Prim::ReverseAxis1, x, TypeInt, z),
                         {"  r0=24;", "  r2= 1;", "  r2= 2;", "areversi( p1,ro1, r0/r2, 3,r2, 4);"}));
    fresh_binding_state();
    const int x2 = descriptor(TypeInt, make_shape(3, 2, {3, 4}));
    const int z2 = descriptor(TypeInt, make_shape(3, 2, {3, 4}));
    const Lines first = reverse(Prim::ReverseFirst, x2, TypeInt, z2);
    EXPECT_TRUE(in_order(first, {"  r0=24;", "r1= 2;", "  v3 =12*(r1-1);", OddFlag, "reversi( p1,ro1, v3,0, r1, 12, tl);"}));
    for (const std::string& l : first)
        EXPECT_EQ(l.find("r8"), std::string::npos) << l;
}

// Open lengths: the plane count and the block length by lines, r8 only
// where the block spans more than the last axis, block 1 for the last
// axis named explicitly; the first axis of a buffer target reads r1 from
// its slot.  An inner axis of a value that may be empty jumps past the
// call, whose plane size divides by the plane count.
TEST_F(ReverseFixture, OpenLengthsBuildThePlaneCountAndTheBlockLength)
{
    struct Row {
        const char* name;
        Prim code;
        int rank;
        bool buffer_target;
        Lines want;
    } rows[] = {
        {"first axis of rank 2", Prim::ReverseFirst, 2, false,
         {"r1= {X}.dims[0];", "  v3 ={X}.dims[1]*(r1-1);", OddFlag, "reversi( p1,ro1, v3,0, r1, {X}.dims[1], tl);"}},
        {"first axis of rank 4", Prim::ReverseFirst, 4, false,
         {"r8= {X}.dims[3];", "r8= r8*{X}.dims[2];", "r8= r8*{X}.dims[1];", "r1= {X}.dims[0];", "  v3 =r8*(r1-1);",
          "reversi( p1,ro1, v3,0, r1, r8, tl);"}},
        {"first axis into a buffer", Prim::ReverseFirst, 3, true,
         {"  r1= cad[22];", "r8= cad[24];", "r8= r8*cad[23];", "r1= r1;", "  v3 =r8*(r1-1);",
          "reversi(v5,ro1, v3,0, r1, r8, tl);"}},
        {"axis 1 of rank 4", Prim::ReverseAxis1, 4, false,
         {"  r2= 1;", "  r2= r2*{X}.dims[0];", "r8= {X}.dims[3];", "r8= r8*{X}.dims[2];", "if (r0==0) goto l2;",
          "areversi( p1,ro1, r0/r2, {X}.dims[1],r2, r8);", "l2:;"}},
        {"axis R-2 needs no r8", Prim::ReverseAxis1, 3, false,
         {"  r2= 1;", "  r2= r2*{X}.dims[0];", "if (r0==0) goto l2;", "areversi( p1,ro1, r0/r2, {X}.dims[1],r2, {X}.dims[2]);"}},
        {"the last axis named: block 1", Prim::ReverseAxis2, 3, false,
         {"  r2= 1;", "  r2= r2*{X}.dims[1];", "  r2= r2*{X}.dims[0];", "areversi( p1,ro1, r0/r2, {X}.dims[2],r2, 1);"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fresh_binding_state();
        const std::vector<double> open(static_cast<std::size_t>(r.rank - 1), -2);
        const int shape = make_shape(r.rank, -2, open);
        const int x = descriptor(TypeInt, shape);
        const int z = r.buffer_target ? FirstScratchVar + TypeInt : descriptor(TypeInt, shape);
        EXPECT_TRUE(in_order(reverse(r.code, x, TypeInt, z), named(r.want, x)));
    }
}

// Known lengths of a value in a scratch buffer (its record) and of a
// known count whose lengths are open (its slots).
TEST_F(ReverseFixture, AnOperandInAScratchBufferIsReadFromItsRecordOrItsSlots)
{
    const int known = in_buffer(TypeInt, 3, {2, 3, 4}, true);
    EXPECT_TRUE(in_order(reverse(Prim::ReverseAxis1, known, TypeInt, descriptor(TypeInt, make_shape(3, 2, {3, 4}))),
                         {"  r2= 1;", "  r2= 2;", "areversi( p1,v5, r0/r2, 3,r2, 4);"}));
    fresh_binding_state();
    const int open = in_buffer(TypeInt, 3, {2, 3, 4}, false);
    EXPECT_TRUE(in_order(reverse(Prim::ReverseAxis1, open, TypeInt, descriptor(TypeInt, make_shape(3, -2, {-2, -2}))),
                         {"  r2= 1;", "  r2= r2*cad[22];", "if (r0==0) goto l2;", "areversi( p1,v5, r0/r2, cad[23],r2, cad[24]);"}));
}

// The suffix of each road: the target's type, m for integers into reals.
TEST_F(ReverseFixture, TheRoutineSuffixIsTheTargetTypeOrMForIntegersIntoReals)
{
    struct Row {
        int xtype, ztype;
        Prim code;
        int rank;
        std::string call;
    } rows[] = {
        {TypeInt, TypeReal, Prim::Reverse, 1, "breversm( p2, ro1, r0);"},
        {TypeReal, TypeReal, Prim::Reverse, 1, "breversd( p2, ro2, r0);"},
        {TypeChar, TypeChar, Prim::Reverse, 1, "breversc( p3, ro3, r0);"},
        {TypeInt, TypeReal, Prim::ReverseFirst, 2, "reversm( p2,ro1, v3,0, r1, 4, tl);"},
        {TypeInt, TypeReal, Prim::ReverseAxis1, 3, "areversm( p2,ro1, r0/r2, 3,r2, 4);"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.call);
        fresh_binding_state();
        const int shape = r.rank == 1 ? make_shape(1, 5) : r.rank == 2 ? make_shape(2, 3, {4}) : make_shape(3, 2, {3, 4});
        const int x = descriptor(r.xtype, shape);
        const int z = descriptor(r.ztype, shape);
        EXPECT_TRUE(in_order(reverse(r.code, x, r.xtype, z), {r.call}));
    }
}

// One element is stored as it is; with no target a variable is its own
// result and a constant goes to a typed temporary.  Neither gives a shape.
TEST_F(ReverseFixture, OneElementAndNoTargetNeedNoReversing)
{
    const int x = descriptor(TypeInt, OneElementShape);
    const int z = descriptor(TypeInt, OpenVectorShape);
    testing::internal::CaptureStdout();
    reverse(Prim::Reverse, x, TypeInt, z, OneElementShape);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find(" 24"), std::string::npos);
    for (const std::string& l : code_lines())
        EXPECT_EQ(l.find("brevers"), std::string::npos) << l;

    fresh_binding_state();
    const int v = make_variable(TypeInt, StoreScalar, ScalarShape);
    EXPECT_EQ(reverse(Prim::Reverse, v, TypeInt, 0, ScalarShape), Lines{Comment});
    EXPECT_EQ(Naming.TARG, v);

    fresh_binding_state();
    compile_node(TypeInt, ScalarShape);
    Expr.Saved.ExprOpCodes = code(Prim::Reverse);
    const int c = make_number(7, TypeInt);
    set_right(c, -1, TypeInt);
    Expr.Saved.RightOpRef = {static_cast<double>(c), -1, TypeInt};
    Naming.TARG = 0;
    PFREVERS(request_in_hand(Naming), kav::Naming);
    EXPECT_GE(Naming.TARG, FirstScalarTempVar);
    EXPECT_LT(Naming.TARG, FirstProgramVar);
}

// Every reverse past the shortcuts prints " 24" after naming its operand.
TEST_F(ReverseFixture, AReversePrintsTheShapeCodeOfItsTarget)
{
    const int x = descriptor(TypeInt, make_shape(1, 5));
    const int z = descriptor(TypeInt, make_shape(1, 5));
    testing::internal::CaptureStdout();
    reverse(Prim::Reverse, x, TypeInt, z, make_shape(1, 5));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " 24\n");
}

// An axis beyond the operand's last stops before any line of the shape.
TEST_F(ReverseFixture, AnAxisBeyondTheLastStops)
{
    const int x = descriptor(TypeInt, make_shape(2, -2, {-2}));
    const int z = descriptor(TypeInt, make_shape(2, -2, {-2}));
    const CallOutcome got = outcome_of([&] { reverse(Prim::ReverseAxis2, x, TypeInt, z); });
    EXPECT_TRUE(got.stopped);
    EXPECT_NE(got.output.find("Axis specification wrong, may due to []IO=1."), std::string::npos) << got.output;
    EXPECT_EQ(got.output.find(" 24"), std::string::npos) << got.output;
}

// ---- packed booleans --------------------------------------------------

// What the boolean road hands on: iota's request and operand, the
// subtraction's operands, and bracket indexing's index lists.
struct Seen {
    GenRequest iota;
    OperandInfo iota_right;
    int iota_code = -1;
    OperandInfo minus_left, minus_right;
    int minus_targ = -1, minus_code = -1;
    OperandInfo third;
    double third_var = -2, third_const = -2;
    std::vector<double> part1, part2;
    GenRequest index;
    int index_targ = -1;
};
Seen seen;

struct BooleanReverse : ReverseFixture {

    Lines boolean_reverse(Prim f, int rank, const std::vector<double>& lengths, int origin)
    {
        make_array_temps();
        ActivationSave keep(IndexOrigin);
        IndexOrigin = origin;
        const int shape = make_shape(rank, lengths[0], std::vector<double>(lengths.begin() + 1, lengths.end()));
        // Fixed-size arrays, whose lengths the texts give as numbers.
        const int x = make_variable(TypeBool, StoreFixedArray, shape);
        const int z = make_variable(TypeBool, StoreFixedArray, shape);
        RecordedGenerators rec({Gen::PFIOTA, Gen::PFSCALAR, Gen::GENINDEXV});
        seen = {};
        RecordedGenerators::effect(Gen::PFIOTA, [] {
            seen.iota = GenCalls.back().request;
            seen.iota_right = Naming.RightOpInfo;
            seen.iota_code = Expr.Saved.ExprOpCodes;
        });
        RecordedGenerators::effect(Gen::PFSCALAR, [] {
            seen.minus_left = Naming.LeftOpInfo;
            seen.minus_right = Naming.RightOpInfo;
            seen.minus_targ = Naming.TARG;
            seen.minus_code = Expr.Saved.ExprOpCodes;
        });
        RecordedGenerators::effect(Gen::GENINDEXV, [] {
            seen.index = GenCalls.back().request;
            seen.index_targ = Naming.TARG;
            seen.third = Naming.ThirdOpInfo;
            seen.third_var = Expr.Saved.ThirdOpVar;
            seen.third_const = Expr.Saved.ThirdOpConst;
            seen.part1 = Expr.Saved.IndexPart1;
            seen.part2 = Expr.Saved.IndexPart2;
        });
        testing::internal::CaptureStdout();
        reverse(f, x, TypeBool, z, shape);
        printed = testing::internal::GetCapturedStdout();
        target = z;
        array = x;
        EXPECT_EQ(RecordedGenerators::routines(), (std::vector<Gen>{Gen::PFIOTA, Gen::PFSCALAR, Gen::GENINDEXV}));
        return code_lines();
    }
    std::string printed;
    int target = -1, array = -1;
};

bool same(const OperandInfo& a, const OperandInfo& b)
{
    return a.Type == b.Type && a.Rank == b.Rank && a.IsConstant == b.IsConstant && a.Number == b.Number &&
           a.Count == b.Count;
}

// The worked example: 5 bits of known count, in origins 0 and 1.
TEST_F(BooleanReverse, FiveBitsAreIndexedByTheIndicesFromTheLastDown)
{
    for (const int origin : {0, 1}) {
        SCOPED_TRACE(origin);
        fresh_binding_state();
        const Lines lines = boolean_reverse(Prim::Reverse, 1, {5}, origin);
        const int N = seen.iota_right.Number;
        const std::string v = "v" + std::to_string(N);
        EXPECT_TRUE(in_order(lines, {v + "= 5;", origin == 0 ? v + "--;" : v + "++;"}));
        EXPECT_EQ(printed, " 24\n1 0 0 " + std::to_string(N) + " 1 \n");
        // iota of v<N> into the integer vector temporary
        EXPECT_EQ(seen.iota.TARG, FirstTempVar);
        EXPECT_EQ(ref_of(seen.iota.RightOpRef), (std::vector<double>{-1, static_cast<double>(N), TypeInt}));
        EXPECT_TRUE(same(seen.iota_right, OperandInfo{TypeInt, 0, 0, N, 1}));
        EXPECT_EQ(seen.iota_code, code(Prim::Iota));
        // v<N> minus the index vector, into the index vector
        EXPECT_TRUE(same(seen.minus_left, OperandInfo{TypeInt, 0, 0, N, 1}));
        EXPECT_TRUE(same(seen.minus_right, OperandInfo{TypeInt, 1, 0, FirstTempVar, -1}));
        EXPECT_EQ(seen.minus_targ, FirstTempVar);
        EXPECT_EQ(seen.minus_code, code(Prim::Minus));
        // the vector indexed by the index vector, into the saved target
        EXPECT_EQ(seen.index_targ, target);
        EXPECT_EQ(seen.index.TARG, target);
        EXPECT_TRUE(same(seen.index.LeftOpInfo, OperandInfo{TypeBool, 1, 0, array, 5}));
        EXPECT_TRUE(same(seen.third, OperandInfo{TypeInt, 1, 0, FirstTempVar, -1}));
        EXPECT_EQ(seen.third_var, FirstTempVar);
        EXPECT_EQ(seen.third_const, -1);
        EXPECT_TRUE(seen.part1.empty());
        EXPECT_TRUE(seen.part2.empty());
    }
}

// The index lists of each axis: the index vector on the reversed axis,
// every other axis elided (variable 0, constant -1).
TEST_F(BooleanReverse, TheIndexVectorStandsOnTheReversedAxisOnly)
{
    const double I = -1;  // stands for FirstTempVar
    struct Row {
        const char* name;
        Prim code;
        int rank;
        bool first_is_index;
        std::vector<double> part1;
        int length_row;  // the DimText row of the axis length
    } rows[] = {
        {"last axis of a matrix", Prim::Reverse, 2, false, {I}, 1},
        {"last axis of rank 3", Prim::Reverse, 3, false, {0, I}, 2},
        {"first axis of rank 3", Prim::ReverseFirst, 3, true, {0, 0}, 0},
        {"axis 2 of rank 4", Prim::ReverseAxis2, 4, false, {0, I, 0}, 2},
        {"axis 1 of rank 4", Prim::ReverseAxis1, 4, false, {I, 0, 0}, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fresh_binding_state();
        const std::vector<double> lengths = {2, 3, 33, 4};
        const Lines lines = boolean_reverse(r.code, r.rank, std::vector<double>(lengths.begin(), lengths.begin() + r.rank), 0);
        std::vector<double> part1 = r.part1;
        for (double& p : part1)
            if (p == I)
                p = FirstTempVar;
        EXPECT_EQ(seen.part1, part1);
        EXPECT_EQ(seen.part2, std::vector<double>(static_cast<std::size_t>(r.rank - 1), -1));
        const OperandInfo index{TypeInt, 1, 0, FirstTempVar, -1};
        const OperandInfo elided{TypeInt, -1, 0, 0, -1};
        EXPECT_TRUE(same(seen.third, r.first_is_index ? index : elided));
        EXPECT_EQ(seen.third_var, r.first_is_index ? FirstTempVar : 0);
        const std::string length = std::to_string(static_cast<int>(lengths[static_cast<std::size_t>(r.length_row)]));
        EXPECT_TRUE(in_order(lines, {"v" + std::to_string(seen.iota_right.Number) + "= " + length + ";"}));
        double count = 1;
        for (int k = 0; k < r.rank; ++k)
            count *= lengths[static_cast<std::size_t>(k)];
        EXPECT_TRUE(same(seen.index.LeftOpInfo, OperandInfo{TypeBool, r.rank, 0, array, static_cast<int>(count)}));
    }
}

// The copy of an operand that is the target is the one the indexing
// reads: it goes to the left side, where the indexed array is named.
TEST_F(BooleanReverse, AnOperandThatIsTheTargetIsNotWrittenWhileItIsRead)
{
    fresh_binding_state();
    make_array_temps();
    const int x = descriptor(TypeBool, make_shape(1, 33));
    RecordedGenerators rec({Gen::PFIOTA, Gen::PFSCALAR, Gen::GENINDEXV});
    static int indexing_target;
    indexing_target = -1;
    RecordedGenerators::effect(Gen::GENINDEXV, [] { indexing_target = Naming.TARG; });
    testing::internal::CaptureStdout();
    reverse(Prim::Reverse, x, TypeBool, x, make_shape(1, 33));
    testing::internal::GetCapturedStdout();
    // The indexing writes a temporary; the end of the operation stores it.
    EXPECT_NE(indexing_target, x);
    EXPECT_EQ(ReplacedTARG, x);
    EXPECT_EQ(Expr.Saved.TargetTypeClash, 1);
}

// Until bracket indexing is built its empty slot ends the boolean road.
TEST_F(BooleanReverse, TheEmptyIndexingSlotStopsTheRoad)
{
    fresh_binding_state();
    make_array_temps();
    const int x = descriptor(TypeBool, make_shape(1, 5));
    const int z = descriptor(TypeBool, make_shape(1, 5));
    GeneratorSlotGuard slots;
    slots.set(Gen::GENINDEXV, nullptr);
    const CallOutcome got = outcome_of([&] { reverse(Prim::Reverse, x, TypeBool, z, make_shape(1, 5)); });
    EXPECT_TRUE(got.stopped);
    EXPECT_NE(got.output.find("one KAV line is missing."), std::string::npos) << got.output;
}

}  // namespace
