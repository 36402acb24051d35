// Operand descriptors and naming: CONVERT's rules, the target and operand
// texts of SETNAMES for every kind, storage format and request, inside and
// outside fused streams, and the pointer lines it emits.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "analysis/flow/function_store.h"
#include "codegen_fixture.h"
#include "codegen/emit.h"
#include "codegen/naming.h"
#include "codegen/temps.h"
#include "scan_fixture.h"
#include "tables/primitives.h"
#include "tables/store.h"

using namespace kav;
using namespace kavtest;

namespace {

// Checks how an operation's target and operands get their C names. A test makes rows in the global
// tables, sets Naming.TARG and the operand descriptors, and calls SETNAMES, which writes the texts
// back into Naming and may emit lines that bind element pointers to descriptors. CONVERT, tested
// first, builds those descriptors from a reference. In a fused stream the pointer names also
// depend on Stream, whose counters outlast a single SETNAMES call and are restarted by
// start_stream_naming, so the order of calls shows in the names. Undeclared pointers and
// unsupported storage formats must end in a stop.
const std::string CodegenStop = "Error generating code in one function -- do more things -- \n";
// A stop message is CodegenStop, one line with the reason, then this text. The place it names is
// part of the fixed text, the same for every reason tested here.
const std::string StopLine = "one KAV line is missing. (stop at mox287, line 40).\n";

class OperandNaming : public testing::Test {
protected:
    void SetUp() override
    {
        // The tables come first because later calls work on them: iNCX adds the function row that
        // the temporaries are started for. Stream, the node lists and MaterializedProgressions are
        // globals of their own; a row number left in one of them could mark an unrelated node or
        // constant of the next test.
        initables();
        create_code_lines();
        build_temp_type_exclusion();
        start_function_temps(iNCX('F'));
        start_source_line_temps();
        Naming = NamingState{};
        Stream = StreamNaming{};
        StreamHeadNodes.clear();
        StreamTailNodes.clear();
        MaterializedProgressions.clear();
        FuseScalars = 0;
        LoopLenText = "r0";
    }
    // FuseScalars is set by several tests and changes how names are chosen, so it is also cleared
    // on the way out, for suites whose own setup does not touch it.
    void TearDown() override { FuseScalars = 0; }
};

// ---- CONVERT ---------------------------------------------------------------

struct Info {
    // The number is a constant's row or a variable's number, depending on is_constant. Rank -1
    // means no shape and -2 an open rank; a negative count is one that is not known.
    int type, rank, is_constant, number, count;
};
void expect_info(const OperandInfo& d, const Info& want)
{
    EXPECT_EQ(d.Type, want.type);
    EXPECT_EQ(d.Rank, want.rank);
    EXPECT_EQ(d.IsConstant, want.is_constant);
    EXPECT_EQ(d.Number, want.number);
    EXPECT_EQ(d.Count, want.count);
}

TEST_F(OperandNaming, ConvertConstants)
{
    const int scalar = make_number(7, TypeInt, 1, 0);
    // The reference is {constant row, variable, type}: a constant row wins and variable 33 is
    // ignored, while -1 in its place hands over to the variable.
    expect_info(CONVERT({static_cast<double>(scalar), 33, 1}), {1, 0, 1, scalar, 1});
    // A reference read with the tolerance: just below the row number.
    expect_info(CONVERT({scalar - 1e-15, 0, 1 - 1e-15}), {1, 0, 1, scalar, 1});

    // The type of the reference chooses the table: a character constant of
    // five characters, whatever the numeric row of that number holds.
    const int h = make_character('a', 5, make_shape(1, 5));
    // The numeric row of the same number gets length 9 and a scalar shape, so a lookup in the
    // wrong table would show as rank 0 and count 9 instead of 1 and 5.
    ConstLength[h] = 9;
    ConstShape[h] = 0;
    expect_info(CONVERT({static_cast<double>(h), 0, 3}), {3, 1, 1, h, 5});

    // Without a shape the rank is -1, yet the count of 4 still comes from the constant's own
    // length.
    const int no_shape = make_number(1, TypeInt, 4, -1);
    expect_info(CONVERT({static_cast<double>(no_shape), 0, 1}), {1, -1, 1, no_shape, 4});
}

TEST_F(OperandNaming, ConvertScratchBuffersByTheOperandType)
{
    Naming.REGRNK = {0, 1, 2, 1};
    Naming.BufferLen = {-1, 12, -2, 3};
    // Variables 5 to 7 are the scratch buffers, and rank and length come from the entry of the
    // reference's type, not of the buffer's: v5 read as type 2 takes REGRNK[2] = 2 and
    // BufferLen[2] = -2.
    expect_info(CONVERT({-1, 5, 1}), {1, 1, 0, 5, 12});
    expect_info(CONVERT({-1, 5, 2}), {2, 2, 0, 5, -2});
    expect_info(CONVERT({-1, 7, 0}), {0, 0, 0, 7, -1});
}

TEST_F(OperandNaming, ConvertVariables)
{
    // The lengths multiply to the count, 3*4*5 = 60. 65536*65536 is 2^32, beyond a 32-bit int, and
    // must give -1 rather than a wrapped 0; a negative length likewise makes the product
    // meaningless and gives -1.
    const int s345 = make_shape(3, 3, {4, 5});
    const int huge = make_shape(3, 65536, {65536, 1});
    const int negative = make_shape(3, 2, {-2, 4});
    const int unrecorded = make_shape(2, 1);
    // Storage format and shape both matter. StoreScalar makes the count 1 even under the open
    // vector shape 3, but not when there is no shape at all; a scalar shape in a descriptor keeps
    // rank 0 and leaves the count at -1.
    const struct {
        const char* name;
        int format, shape, rank, count;
    } cases[] = {
        {"scalar C variable of a vector shape", StoreScalar, 3, 1, 1},
        {"vector of open length", StoreVectorDescriptor, 3, 1, -2},
        {"open rank", StoreArrayDescriptor, 6, -2, -2},
        {"rank 2, further length not recorded", StoreArrayDescriptor, unrecorded, 2, -1},
        {"the 1 by 1 matrix", StoreArrayDescriptor, 9, 2, 1},
        {"3 by 4 by 5", StoreArrayDescriptor, s345, 3, 60},
        {"fixed-size array of 3 by 4 by 5", StoreFixedArray, s345, 3, 60},
        {"scalar shape, not stored as a scalar", StoreVectorDescriptor, 0, 0, -1},
        {"no shape", StoreVectorDescriptor, -1, -1, -1},
        {"no shape, scalar", StoreScalar, -1, -1, -1},
        {"count beyond the int range", StoreArrayDescriptor, huge, 3, -1},
        {"a negative further length", StoreArrayDescriptor, negative, 3, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int v = make_variable(TypeInt, c.format, c.shape);
        expect_info(CONVERT({-1, static_cast<double>(v), 1}), {1, c.rank, 0, v, c.count});
    }
    // Variable numbers of 0 and below name no variable: the type is taken from the reference, rank
    // and count are -1, and the number is passed through unchanged.
    expect_info(CONVERT({-1, 0, 2}), {2, -1, 0, 0, -1});
    expect_info(CONVERT({-1, -3, 2}), {2, -1, 0, -3, -1});
}

// ---- target naming -----------------------------------------------------------

TEST_F(OperandNaming, TargetWithoutAVariableGetsATemporary)
{
    compile_node(TypeInt, 0);
    // Request 2 names the target alone. TARG is 0 at this point, so SETNAMES picks a free
    // temporary that may hold the node's type: v9 for this integer, v10 for the real below.
    SETNAMES(Naming, 0, 2);
    EXPECT_EQ(Naming.TARG, 9);
    EXPECT_EQ(Naming.ResultName, "v9");
    EXPECT_EQ(Naming.ResultStoreText, "v9 = ");
    EXPECT_TRUE(Naming.TargetIsScalar);
    EXPECT_EQ(Naming.TargetTypes, TypeInt);
    EXPECT_EQ(VarShape[9], 0);

    // With v9 left in TARG the call would name that temporary instead of taking a new one.
    Naming.TARG = 0;
    compile_node(TypeReal, 1);  // any shape but scalar asks for a one-element vector
    SETNAMES(Naming, 0, 2);
    EXPECT_EQ(Naming.TARG, 10);
    EXPECT_EQ(VarShape[10], 1);
    EXPECT_TRUE(code_lines().empty());
}

TEST_F(OperandNaming, TargetTexts)
{
    const int scalar_int = make_variable(TypeInt, StoreScalar, 0);
    const int fixed = make_variable(TypeInt, StoreFixedArray, 3);
    const int int_vector = make_variable(TypeInt, StoreVectorDescriptor, 3);
    const int real_array = make_variable(TypeReal, StoreArrayDescriptor, 4);
    const int chars = make_variable(TypeChar, StoreVectorDescriptor, 3);
    const int bools = make_variable(TypeBool, StoreVectorDescriptor, 3);
    const std::string iv = std::to_string(int_vector);
    // An empty result stands for the variable's own name, which the loop fills in because the
    // numbers are handed out at run time; store is then the part after the name. With L = 1 the
    // texts are the same but no pointer line is emitted. The blank before p1 belongs to the name,
    // while the emitted line starts without it.
    const struct {
        const char* name;
        int targ, L;
        const char* result, *store;
        bool scalar;
        int type;
        double rank;
        std::vector<std::string> lines;
    } cases[] = {
        {"typed temporary", 9, 0, "v9", "v9 = ", true, 1, 0.0, {}},
        {"scalar variable", scalar_int, 0, "", " = ", true, 1, 0.0, {}},
        {"fixed-size array", fixed, 0, "", "[v1] = ", false, 1, 1.0, {}},
        {"integer descriptor", int_vector, 0, " p1", " p1[v1] = ", false, 1, 1.0,
         {"p1 = (  int  *) v" + iv + ".valp;"}},
        {"integer descriptor, L = 1", int_vector, 1, " p1", " p1[v1] = ", false, 1, 1.0, {}},
        {"real array descriptor", real_array, 0, " p2", " p2[v1] = ", false, 2, 2.0,
         {"p2 = (double *) v" + std::to_string(real_array) + ".valp;"}},
        {"character descriptor", chars, 0, " p3", " p3[v1] = ", false, 3, 1.0,
         {"p3 = (char   *) v" + std::to_string(chars) + ".valp;"}},
        {"boolean descriptor", bools, 0, " p0", " p0[v1] = ", false, 0, 1.0,
         {"p0 = (  int  *) v" + std::to_string(bools) + ".valp;"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        create_code_lines();
        compile_node(VarType[c.targ], 3);
        Naming.TARG = c.targ;
        SETNAMES(Naming, c.L, 2);
        const std::string result = *c.result ? c.result : var_name(c.targ);
        EXPECT_EQ(Naming.ResultName, result);
        EXPECT_EQ(Naming.ResultStoreText, *c.result ? c.store : var_name(c.targ) + c.store);
        EXPECT_EQ(Naming.TargetIsScalar, c.scalar);
        EXPECT_EQ(Naming.TargetTypes, c.type);
        EXPECT_EQ(Naming.TargetRank, c.rank);
        EXPECT_EQ(code_lines(), c.lines);
    }
}

TEST_F(OperandNaming, TargetInAScratchBuffer)
{
    const int matrix = make_shape(2, 3, {4});
    // The entries are indexed by type, so v6, the real buffer, has entry 2. Naming it as target
    // overwrites that entry with the node's rank, here 1 with 2.
    Naming.REGRNK = {0, 1, 1, 0};
    compile_node(TypeReal, matrix);
    Naming.TARG = 6;
    right_operand(-1, make_variable(TypeReal, StoreScalar, 0), TypeReal);  // not a buffer
    SETNAMES(Naming, 0, 4);
    EXPECT_EQ(Naming.ResultName, "v6");
    EXPECT_EQ(Naming.ResultStoreText, "v6[v1] = ");
    EXPECT_EQ(Naming.TargetTypes, TypeReal);
    EXPECT_EQ(Naming.TargetRank, 2.0);
    EXPECT_EQ(Naming.REGRNK[2], 2.0);
    EXPECT_EQ(Naming.PriorBufferRank, (std::array<double, 4>{0, 0, 0, 0}));
    EXPECT_FALSE(Naming.TargetIsScalar);

    // The right operand is the buffer itself: its rank before this node is
    // kept, unless only the target is named.
    Naming.REGRNK[1] = 1;
    compile_node(TypeInt, matrix);
    Naming.TARG = 5;
    // Source and target are both v5. SETNAMES keeps the old rank 1 in PriorBufferRank while REGRNK
    // takes the new rank 2, because the operand still has the shape from before the node. With
    // request 2 the operand is not named and nothing is kept.
    right_operand(-1, 5, TypeInt);
    SETNAMES(Naming, 0, 4);
    EXPECT_EQ(Naming.PriorBufferRank, (std::array<double, 4>{0, 1, 0, 0}));
    EXPECT_EQ(Naming.REGRNK[1], 2.0);
    Naming.REGRNK[1] = 1;
    SETNAMES(Naming, 0, 2);
    EXPECT_EQ(Naming.PriorBufferRank, (std::array<double, 4>{0, 0, 0, 0}));

    // An open shape changes no buffer state, but the type is the buffer's.
    Naming.TargetTypes = TypeReal;
    compile_node(TypeInt, -2);
    Naming.TARG = 5;
    Naming.REGRNK[1] = 1;
    // The nines are marks: for an open shape SETNAMES must leave PriorBufferRank as it is and not
    // reset it to zeros as in the calls above.
    Naming.PriorBufferRank = {9, 9, 9, 9};
    SETNAMES(Naming, 0, 2);
    EXPECT_EQ(Naming.ResultStoreText, "v5[v1] = ");
    EXPECT_EQ(Naming.TargetTypes, TypeInt);
    EXPECT_EQ(Naming.REGRNK[1], 1.0);
    EXPECT_EQ(Naming.PriorBufferRank[0], 9.0);
    EXPECT_EQ(Naming.TargetRank, 0.0);
}

// Values that an embedded assignment of a fused stream stores get result
// pointers of their own, numbered per type.
TEST_F(OperandNaming, StoredValuesOfAFusedStreamGetNumberedResultPointers)
{
    const int a = make_variable(TypeInt, StoreVectorDescriptor, 3);
    const int b = make_variable(TypeInt, StoreVectorDescriptor, 3);
    const int x = make_variable(TypeReal, StoreVectorDescriptor, 3);
    FuseScalars = 1;
    start_stream_naming();
    std::vector<std::string> names;
    for (int v : {a, b, x}) {
        const int n = compile_node(VarType[v], 3);
        Stream.StoredStreamNodes.push_back(n);
        Naming.TARG = v;
        SETNAMES(Naming, 0, 2);
        names.push_back(Naming.ResultName);
        EXPECT_EQ(Naming.ResultPtrName, Naming.ResultName);
        EXPECT_EQ(Naming.ResultStoreText, Naming.ResultName + "[v1] = ");
    }
    EXPECT_EQ(names, (std::vector<std::string>{" p10", " p11", " p20"}));
    EXPECT_EQ(code_lines(), (std::vector<std::string>{" p10 = (  int  *) v" + std::to_string(a) + ".valp;",
                                                 " p11 = (  int  *) v" + std::to_string(b) + ".valp;",
                                                 " p20 = (double *) v" + std::to_string(x) + ".valp;"}));
    // The counter of each type holds the number last used, with -1 for none: p10 and p11 leave 1
    // for integers, p20 leaves 0 for reals.
    EXPECT_EQ(Stream.ResultPtrNumber, (std::array<int, 4>{-1, 1, 0, -1}));

    // The tail of a stream is named as outside one.
    create_code_lines();
    const int tail = compile_node(TypeInt, 3);
    StreamTailNodes = {tail};
    Naming.TARG = a;
    SETNAMES(Naming, 0, 2);
    EXPECT_EQ(Naming.ResultName, " p1");
    EXPECT_EQ(code_lines(), (std::vector<std::string>{"p1 = (  int  *) v" + std::to_string(a) + ".valp;"}));
}

TEST_F(OperandNaming, PendingResultsKeepTheirTexts)
{
    const int desc = make_variable(TypeInt, StoreVectorDescriptor, 3);
    const int scalar = make_variable(TypeReal, StoreScalar, 0);
    const struct {
        const char* name;
        int keep, compare, fuse;
        int targ;
        int type;
        bool scalar;
    } cases[] = {
        {"kept names", 1, 0, 0, desc, TypeInt, false},
        {"pending comparison", 0, 1, 0, scalar, TypeReal, true},
        {"inside a fused stream", 0, 0, 1, desc, TypeInt, false},
        {"fused, scratch buffer", 0, 0, 1, 7, TypeChar, false},
        {"fused, no target yet: the node's type", 0, 0, 1, 0, TypeBool, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int node = compile_node(TypeBool, 3);
        // A fused stream leaves the target pending just for its own nodes, so the node has to be
        // listed for the fused cases to take this path.
        Loaded.Streams.StreamNodeList = {node};
        Naming.KeepResultNames = c.keep;
        Naming.PendingCompare = {c.compare};
        FuseScalars = c.fuse;
        Naming.TARG = c.targ;
        // Values that SETNAMES would not produce itself show that the texts and the rank stay
        // untouched; TargetTypes and TargetIsScalar are still worked out from the target. With no
        // target the node's type serves, and TARG stays 0 without a temporary being taken.
        Naming.ResultName = "kept";
        Naming.ResultStoreText = "kept = ";
        Naming.TargetRank = 5;
        SETNAMES(Naming, 0, 2);
        EXPECT_EQ(Naming.TargetTypes, c.type);
        EXPECT_EQ(Naming.TargetIsScalar, c.scalar);
        EXPECT_EQ(Naming.TARG, c.targ);
        EXPECT_EQ(Naming.ResultName, "kept");
        EXPECT_EQ(Naming.ResultStoreText, "kept = ");
        EXPECT_EQ(Naming.TargetRank, 5.0);
    }
    EXPECT_TRUE(code_lines().empty());
    EXPECT_EQ(Temps.TempInUse.count(), 0);
    Loaded.Streams.StreamNodeList.clear();
}

// An operation of no stream inside a fused one (an outer product in a left
// operand's list) computes a value of its own: a node without a target
// gets a temporary, as outside a stream.
TEST_F(OperandNaming, ANodeOfNoStreamIsNotPendingInAFusedOne)
{
    const int stream_node = compile_node(TypeInt, 3);
    Loaded.Streams.StreamNodeList = {stream_node};
    compile_node(TypeBool, 0);
    FuseScalars = 1;
    Naming.TARG = 0;
    Naming.ResultName = "kept";
    SETNAMES(Naming, 0, 2);
    EXPECT_NE(Naming.TARG, 0);
    EXPECT_EQ(Naming.ResultName, "v" + std::to_string(Naming.TARG));
    EXPECT_TRUE(Naming.TargetIsScalar);
    Loaded.Streams.StreamNodeList.clear();
}

// ---- operand naming ------------------------------------------------------

struct Texts {
    // The array text is the name to index, ptr the variable behind it. They differ for
    // descriptors, where lo1 points at the elements of, say, v20 and the length is read from
    // v20.reall, and agree where the C variable is indexed directly. The len field is the count
    // known at generation time, or -1.
    std::string array, ptr, elem, len_text;
    int len;
};
void expect_left(const Texts& t)
{
    EXPECT_EQ(Naming.LeftArrayText, t.array);
    EXPECT_EQ(Naming.LeftPtrName, t.ptr);
    EXPECT_EQ(Naming.LeftElemText, t.elem);
    EXPECT_EQ(Naming.LeftLenText, t.len_text);
    EXPECT_EQ(Naming.LeftLen, t.len);
}
void expect_right(const Texts& t)
{
    EXPECT_EQ(Naming.RightArrayText, t.array);
    EXPECT_EQ(Naming.RightPtrName, t.ptr);
    EXPECT_EQ(Naming.RightElemText, t.elem);
    EXPECT_EQ(Naming.RightLenText, t.len_text);
    EXPECT_EQ(Naming.RightLen, t.len);
}
void preset_texts()
{
    // SETNAMES leaves some texts alone; the mark "old" in an expectation shows which.
    Naming.LeftArrayText = Naming.RightArrayText = "old";
    Naming.LeftPtrName = Naming.RightPtrName = "old";
    Naming.LeftElemText = Naming.RightElemText = "old";
}

TEST_F(OperandNaming, ConstantOperands)
{
    const int ten = make_shape(1, 10);
    const int one = make_number(-2, TypeInt, 1, 0);
    const int array = make_number(3, TypeInt, 10, ten);
    // The three progressions differ in how they are read. This one is written out as 10-2*v1, so
    // its tenth element is 10-18 = -8; the next is read from its array because
    // MaterializedProgressions lists it, and the boolean one is read as an array without being
    // listed.
    const int prog = make_number(10, TypeInt, 10, ten);
    ConstStep[prog] = -2;
    ConstIsProgression.set(prog);
    const int declared_prog = make_number(1, TypeReal, 10, ten);
    ConstStep[declared_prog] = 1;
    ConstIsProgression.set(declared_prog);
    MaterializedProgressions = {declared_prog};
    const int bool_prog = make_number(0, TypeBool, 10, ten);
    ConstStep[bool_prog] = 1;
    ConstIsProgression.set(bool_prog);
    const int quote = make_character('\'', 1, 0);
    const int text = make_character('x', 10, ten);
    const int filled = make_character('*', 10, ten);
    // The flag lets every element be written as the literal '*' although the length stays 10. The
    // left side also puts the literal into its array text, the right side leaves that text alone.
    StrFlag.set(filled);
    const std::string a = std::to_string(array), dp = std::to_string(declared_prog),
                      bp = std::to_string(bool_prog), t = std::to_string(text);
    const struct {
        const char* name;
        int c, type;
        Texts left, right;  // right: RightArrayText and RightPtrName keep "old" where shown
    } cases[] = {
        {"one element", one, TypeInt, {"(-2)", "old", "(-2)", "1", 1}, {"(-2)", "old", "(-2)", "1", 1}},
        {"one character", quote, TypeChar, {"'\\''", "old", "'\\''", "1", 1}, {"'\\''", "old", "'\\''", "1", 1}},
        {"constant array", array, TypeInt, {"c" + a, "c" + a, "c" + a + "[v1]", "10", 10},
         {"c" + a, "c" + a, "c" + a + "[v1]", "10", 10}},
        // A progression has no array: the texts of the operation before
        // must not stay for a generator to name as one.
        {"progression", prog, TypeInt, {"", "", "(10-2*v1)", "10", 10}, {"", "", "(10-2*v1)", "10", 10}},
        {"declared progression", declared_prog, TypeReal, {"c" + dp, "c" + dp, "c" + dp + "[v1]", "10", 10},
         {"c" + dp, "c" + dp, "c" + dp + "[v1]", "10", 10}},
        {"boolean progression", bool_prog, TypeBool, {"c" + bp, "c" + bp, "c" + bp + "[v1]", "10", 10},
         {"c" + bp, "c" + bp, "c" + bp + "[v1]", "10", 10}},
        {"character array", text, TypeChar, {"h" + t, "h" + t, "h" + t + "[v1]", "10", 10},
         {"h" + t, "h" + t, "h" + t + "[v1]", "10", 10}},
        {"every element the first character", filled, TypeChar, {"'*'", "old", "'*'", "10", 10},
         {"old", "old", "'*'", "10", 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        compile_node(c.type, ten);
        Naming.TARG = 9;
        preset_texts();
        left_operand(c.c, 0, c.type);
        right_operand(c.c, 0, c.type);
        SETNAMES(Naming, 0, 0);
        expect_left(c.left);
        expect_right(c.right);
        EXPECT_EQ(Naming.LeftIsChar, c.type == TypeChar);
        EXPECT_EQ(Naming.RightIsChar, c.type == TypeChar);
    }
    EXPECT_TRUE(code_lines().empty());
}

TEST_F(OperandNaming, VariableOperands)
{
    const int twelve = make_shape(1, 12);
    const int v_int = make_variable(TypeInt, StoreVectorDescriptor, twelve);
    const int v_real = make_variable(TypeReal, StoreArrayDescriptor, 4);
    const int v_scalar = make_variable(TypeInt, StoreScalar, 0);
    const int v_fixed = make_variable(TypeChar, StoreFixedArray, twelve);
    const std::string vi = std::to_string(v_int), vr = std::to_string(v_real), vs = std::to_string(v_scalar),
                      vf = std::to_string(v_fixed);
    // Both arrays are indexed by type: v5 and v7 have open counts and get the length texts cad[21]
    // and cad[41], while v6 has 12 and gets the number itself.
    Naming.BufferLen = {0, -1, 12, -1};
    Naming.REGRNK = {0, 1, 1, 1};
    // The length text of a descriptor reads reall even where the count is known to be 12; the
    // count goes into len. The shapes of the operands, not of the node, choose between [v1] and a
    // subscript of 0, whose extra blank makes it as wide as [v1].
    const struct {
        const char* name;
        int var, type;
        int left_shape, right_shape, node_shape;
        Texts left, right;
        std::vector<std::string> lines;
    } cases[] = {
        {"integer descriptor", v_int, TypeInt, 3, 3, 3,
         {"lo1", "v" + vi, "lo1[v1]", "v" + vi + ".reall", 12},
         {"ro1", "v" + vi, "ro1[v1]", "v" + vi + ".reall", 12},
         {"lo1 = (  int  *) v" + vi + ".valp;", "ro1 = (  int  *) v" + vi + ".valp;"}},
        {"real descriptor", v_real, TypeReal, 3, 3, 3,
         {"lo2", "v" + vr, "lo2[v1]", "v" + vr + ".reall", -1},
         {"ro2", "v" + vr, "ro2[v1]", "v" + vr + ".reall", -1},
         {"lo2 = (double *) v" + vr + ".valp;", "ro2 = (double *) v" + vr + ".valp;"}},
        {"singleton operand nodes", v_int, TypeInt, 1, 0, 3,
         {"lo1", "v" + vi, "lo1[0 ]", "v" + vi + ".reall", 12},
         {"ro1", "v" + vi, "ro1[0] ", "v" + vi + ".reall", 12},
         {"lo1 = (  int  *) v" + vi + ".valp;", "ro1 = (  int  *) v" + vi + ".valp;"}},
        // The operand's own shape decides: a one-element result (a
        // membership or an index-of) may read every element of one side.
        {"operands of 12 under a 1 x 1 node", v_int, TypeInt, 3, 3, 9,
         {"lo1", "v" + vi, "lo1[v1]", "v" + vi + ".reall", 12},
         {"ro1", "v" + vi, "ro1[v1]", "v" + vi + ".reall", 12},
         {"lo1 = (  int  *) v" + vi + ".valp;", "ro1 = (  int  *) v" + vi + ".valp;"}},
        {"operand nodes of rank 2 and lengths 1", v_int, TypeInt, 9, 9, 3,
         {"lo1", "v" + vi, "lo1[0 ]", "v" + vi + ".reall", 12},
         {"ro1", "v" + vi, "ro1[0] ", "v" + vi + ".reall", 12},
         {"lo1 = (  int  *) v" + vi + ".valp;", "ro1 = (  int  *) v" + vi + ".valp;"}},
        {"scalar variable", v_scalar, TypeInt, 0, 0, 0, {"v" + vs, "v" + vs, "v" + vs, "1", 1},
         {"v" + vs, "v" + vs, "v" + vs, "1", 1}, {}},
        {"fixed-size array", v_fixed, TypeChar, 3, 3, 3, {"v" + vf, "v" + vf, "v" + vf + "[v1]", "12", 12},
         {"v" + vf, "v" + vf, "v" + vf + "[v1]", "12", 12}, {}},
        {"integer buffer of open count", 5, TypeInt, 3, 3, 3, {"v5", "v5", "v5[v1]", "cad[21]", -1},
         {"v5", "v5", "v5[v1]", "cad[21]", -1}, {}},
        {"real buffer of 12", 6, TypeReal, 3, 3, 3, {"v6", "v6", "v6[v1]", "12", 12},
         {"v6", "v6", "v6[v1]", "12", 12}, {}},
        {"singleton character buffer", 7, TypeChar, 0, 1, 3, {"v7", "v7", "v7[0] ", "cad[41]", -1},
         {"v7", "v7", "v7[0] ", "cad[41]", -1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        create_code_lines();
        // The last two arguments are the shapes of the left and right operand nodes.
        compile_node(c.type, c.node_shape, c.left_shape, c.right_shape);
        Naming.TARG = 9;
        left_operand(-1, c.var, c.type);
        right_operand(-1, c.var, c.type);
        SETNAMES(Naming, 0, 0);
        expect_left(c.left);
        expect_right(c.right);
        EXPECT_EQ(code_lines(), c.lines);
    }
}

// One call binds the target, then the left, then the right operand.
TEST_F(OperandNaming, PointerLinesInTheirOrder)
{
    const int z = make_variable(TypeReal, StoreVectorDescriptor, 3);
    const int a = make_variable(TypeInt, StoreVectorDescriptor, 3);
    const int b = make_variable(TypeReal, StoreArrayDescriptor, 4);
    compile_node(TypeReal, 3);
    Naming.TARG = z;
    left_operand(-1, a, TypeInt);
    right_operand(-1, b, TypeReal);
    SETNAMES(Naming, 0, 0);
    EXPECT_EQ(code_lines(), (std::vector<std::string>{"p2 = (double *) v" + std::to_string(z) + ".valp;",
                                                 "lo1 = (  int  *) v" + std::to_string(a) + ".valp;",
                                                 "ro2 = (double *) v" + std::to_string(b) + ".valp;"}));
    EXPECT_EQ(Naming.RRANK, 2);
    EXPECT_EQ(Naming.LRANK, 1);
}

TEST_F(OperandNaming, RequestCodesNameTheirSides)
{
    const int a = make_variable(TypeInt, StoreVectorDescriptor, 3);
    // Request 0 names both sides, 3 the left and 4 the right; 1 names the right and blanks the
    // left element text; 2 names neither. The target v9 needs no pointer, so the line count is the
    // number of sides bound.
    const struct {
        int request;
        const char* left_elem;
        const char* right_elem;
        size_t lines;
    } cases[] = {
        {0, "lo1[v1]", "ro1[v1]", 2}, {1, " ", "ro1[v1]", 1}, {2, "old", "old", 0},
        {3, "lo1[v1]", "old", 1},     {4, "old", "ro1[v1]", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        create_code_lines();
        compile_node(TypeInt, 3);
        Naming.TARG = 9;
        preset_texts();
        left_operand(-1, a, TypeInt);
        right_operand(-1, a, TypeInt);
        SETNAMES(Naming, 0, c.request);
        EXPECT_EQ(Naming.LeftElemText, c.left_elem);
        EXPECT_EQ(Naming.RightElemText, c.right_elem);
        EXPECT_EQ(code_lines().size(), c.lines);
    }
}

// In one fused stream every operand pointer of a type and side has its own
// number: the plain name first, then 0, 1, ...
TEST_F(OperandNaming, FusedStreamNumbersTheOperandPointers)
{
    const int a = make_variable(TypeInt, StoreVectorDescriptor, 3);
    const int x = make_variable(TypeReal, StoreVectorDescriptor, 3);
    FuseScalars = 1;
    start_stream_naming();
    // Without a stream break the right operand of a node that is not the stream's head is taken as
    // pending and would get no name.
    Naming.StreamBreak = 1;
    std::vector<std::string> right, left;
    for (int v : {a, a, x, a}) {
        compile_node(VarType[v], 3);
        Naming.TARG = 9;
        right_operand(-1, v, VarType[v]);
        left_operand(-1, v, VarType[v]);
        SETNAMES(Naming, 1, 0);
        right.push_back(Naming.RightArrayText);
        left.push_back(Naming.LeftArrayText);
    }
    // The operand counter runs one ahead of the name, unlike the one for results: -1 gives plain
    // ro1, 0 gives ro10, and after ro11 it stands at 2. Types count separately, so the real
    // operand between them gets plain ro2.
    EXPECT_EQ(right, (std::vector<std::string>{"ro1", "ro10", "ro2", "ro11"}));
    EXPECT_EQ(left, (std::vector<std::string>{"lo1", "lo10", "lo2", "lo11"}));
    EXPECT_EQ(code_line_text(0), "lo1 = (  int  *) v" + std::to_string(a) + ".valp;");
    // Each call emits left before right, so row 3 is the right pointer of the second call.
    EXPECT_EQ(code_line_text(3), "ro10 = (  int  *) v" + std::to_string(a) + ".valp;");
    EXPECT_EQ(Stream.RightPtrNumber, (std::array<int, 4>{-1, 2, 0, -1}));
    // A new stream starts the numbering again.
    start_stream_naming();
    SETNAMES(Naming, 1, 4);
    EXPECT_EQ(Naming.RightArrayText, "ro1");
}

TEST_F(OperandNaming, FusedStreamLeavesThePendingRightElement)
{
    const int a = make_variable(TypeInt, StoreVectorDescriptor, 3);
    FuseScalars = 1;
    // The right operand is named at the stream's head or at a break, and in neither of the other
    // cases; left_pending changes nothing in either direction.
    const struct {
        const char* name;
        int left_pending, stream_break;
        bool head;
        bool named;
    } cases[] = {
        {"inside the stream", 0, 0, false, false},
        {"the stream's head", 0, 0, true, true},
        {"a stream break", 0, 1, false, true},
        {"left pending too, inside the stream", 1, 0, false, false},
        // The right operand is the node's own where it takes no pending
        // value, whatever the left one is.
        {"left pending at a stream break", 1, 1, false, true},
        {"left pending at the stream's head", 1, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_stream_naming();
        const int n = compile_node(TypeInt, 3);
        StreamHeadNodes = c.head ? std::vector<int>{n} : std::vector<int>{};
        Naming.LeftPending = c.left_pending;
        Naming.StreamBreak = c.stream_break;
        Naming.TARG = 9;
        preset_texts();
        right_operand(-1, a, TypeInt);
        SETNAMES(Naming, 1, 4);
        EXPECT_EQ(Naming.RightElemText, c.named ? "ro1[v1]" : "old");
    }
}

// Makes node n's operand on `side` an embedded assignment of the fused
// stream, of the operand's shape, whose value is computed in the loop
// (a stored node) or not; n reads the assigned value back.
void reads_assigned_value(int n, PointerSide side, bool in_loop)
{
    // The chain runs from n to the assignment node, to its expression e, to the value: the
    // assignment takes the operand's place and has the value node on its right. For a store in the
    // loop it is the value node that goes into StoredStreamNodes, not the assignment.
    const int value = iNCX('N');
    NodeKind[value] = NodeKindCode::Apply;
    const int e = iNCX('E');
    OpClass[e] = OpClassCode::Primitive;
    OpCode[e] = code(Prim::Assign);
    OpRight[e] = value;
    const int assignment = iNCX('N');
    NodeKind[assignment] = NodeKindCode::Apply;
    NodeLink[assignment] = e;
    const bool left = side == PointerSide::Left;
    int& operand = left ? OpLeft[NodeLink[n]] : OpRight[NodeLink[n]];
    // The reference points at the slot in n's expression row, so the shape must be copied before
    // the next line overwrites the slot.
    NodeShape[assignment] = NodeShape[operand];
    operand = assignment;
    if (left)
        Naming.ExprLeftNodes = {assignment};
    Stream.StoredStreamNodes = in_loop ? std::vector<int>{value} : std::vector<int>{};
    Stream.StoredLeftNodes = left ? std::vector<int>{n} : std::vector<int>{};
    Stream.StoredOperandNodes = left ? std::vector<int>{} : std::vector<int>{n};
}

// The node after an embedded assignment reads the assigned value back
// through the result pointer that stored it in the loop, on whichever
// side it takes it, also when a later store has opened a pointer of its
// own; a value stored before the loop is read as any other operand.
TEST_F(OperandNaming, StoredOperandReadsTheStreamsResultPointer)
{
    const int a = make_variable(TypeInt, StoreVectorDescriptor, 3);
    const int b = make_variable(TypeInt, StoreVectorDescriptor, 3);
    const std::string va = "v" + std::to_string(a);
    const struct {
        const char* name;
        PointerSide side;
        bool in_loop, later_store;
        std::string array, elem;
    } cases[] = {
        {"on the right", PointerSide::Right, true, false, "p10", "p10[0] "},
        {"on the right, a later store opened p11", PointerSide::Right, true, true, "p10", "p10[0] "},
        {"on the left", PointerSide::Left, true, false, "p10", "p10[v1]"},
        {"stored before the loop, on the right", PointerSide::Right, false, false, "ro1", "ro1[0] "},
        {"stored before the loop, on the left", PointerSide::Left, false, false, "lo1", "lo1[v1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        create_code_lines();
        FuseScalars = 1;
        start_stream_naming();
        // Sets the state that an earlier store through p10 leaves: result counter 0 and a record
        // that ties the variable to its pointer. With the later store the counter stands for p11,
        // so the name must be found by the variable in DescriptorStores.
        Stream.ResultPtrNumber[1] = 0;
        Stream.DescriptorStores = {{va, "p10", TypeInt}};
        if (c.later_store) {
            Stream.ResultPtrNumber[1] = 1;
            Stream.DescriptorStores.push_back({"v" + std::to_string(b), "p11", TypeInt});
        }
        // Left shape 3 and right shape 0 explain the two subscripts, v1 on the left and 0 on the
        // right.
        const int n = compile_node(TypeInt, 3, 3, 0);
        reads_assigned_value(n, c.side, c.in_loop);
        Naming.StreamBreak = 1;
        Naming.TARG = 9;
        const bool left = c.side == PointerSide::Left;
        if (left)
            left_operand(-1, a, TypeInt);
        else
            right_operand(-1, a, TypeInt);
        SETNAMES(Naming, 1, left ? 3 : 4);
        EXPECT_EQ(left ? Naming.LeftArrayText : Naming.RightArrayText, c.array);
        EXPECT_EQ(left ? Naming.LeftElemText : Naming.RightElemText, c.elem);
        EXPECT_EQ(left ? Naming.LeftLenText : Naming.RightLenText, va + ".reall");
        // Reading through the result pointer uses up no operand pointer and needs no binding line,
        // so the counters stay at -1.
        if (c.in_loop) {
            EXPECT_EQ(Stream.RightPtrNumber[1], -1);
            EXPECT_EQ(Stream.LeftPtrNumber[1], -1);
            EXPECT_TRUE(code_lines().empty());
        } else {
            EXPECT_EQ(code_lines(), (std::vector<std::string>{c.array + " = (  int  *) " + va + ".valp;"}));
        }
    }
}

TEST_F(OperandNaming, CompressNamesOnlyTheRightOperand)
{
    const int a = make_variable(TypeInt, StoreVectorDescriptor, 3);
    const int s = make_variable(TypeChar, StoreVectorDescriptor, 3);
    // SETNAMES takes the left length from LoopLenText here, and a value other than the fixture's
    // r0 shows where it came from.
    LoopLenText = "r8";
    Naming.CompressOperands = 1;
    FuseScalars = 1;
    start_stream_naming();
    Naming.StreamBreak = 1;
    for (int v : {a, s}) {
        create_code_lines();
        compile_node(VarType[v], 3);
        Naming.TARG = 9;
        preset_texts();
        left_operand(-1, a, TypeInt);
        right_operand(-1, v, VarType[v]);
        SETNAMES(Naming, 1, 0);
        EXPECT_EQ(Naming.LeftLenText, "r8");
        EXPECT_EQ(Naming.LeftElemText, "old");
        // Under CompressOperands the first pointer is already the numbered one, ro10 instead of
        // ro1, and the counter is not advanced, as the check after the loop confirms: it still
        // holds -1 for each type.
        const std::string pointer = VarType[v] == TypeInt ? "ro10" : "ro30";
        EXPECT_EQ(Naming.RightArrayText, pointer);
        EXPECT_EQ(code_lines(), (std::vector<std::string>{pointer + " = (" + (VarType[v] == TypeInt ? "  int " : "char  ") +
                                                     " *) v" + std::to_string(v) + ".valp;"}));
    }
    EXPECT_EQ(Stream.RightPtrNumber, (std::array<int, 4>{-1, -1, -1, -1}));
}

TEST_F(OperandNaming, StartingAStatementClearsItsFlags)
{
    Naming.PendingCompare = {1, 1};
    Naming.CompressOperands = 1;
    Stream.StoredOperandNodes = {4, 5};
    start_statement_naming();
    // The list goes back to one entry of 0, not to empty.
    EXPECT_EQ(Naming.PendingCompare, std::vector<int>{0});
    EXPECT_EQ(Naming.CompressOperands, 0);
    EXPECT_TRUE(Stream.StoredOperandNodes.empty());
}

// ---- declared pointers and the stops ----------------------------------------

TEST_F(OperandNaming, StreamFormerAsksForTheNextDeclaredPointer)
{
    FuseScalars = 1;
    start_stream_naming();
    // The count takes in the plain name of an operand: ro1 and ro10 to ro13 make 5. For results
    // the plain p1 is not counted, so p10 to p12 make 3. Each pair of side and type comes up once,
    // since the counters are not restarted between cases.
    const struct {
        PointerSide side;
        int type;
        int names;  // declared pointers of the stream for this side and type
    } cases[] = {
        {PointerSide::Right, TypeInt, 5}, {PointerSide::Left, TypeInt, 5},  {PointerSide::Right, TypeReal, 7},
        {PointerSide::Left, TypeReal, 7}, {PointerSide::Right, TypeBool, 1}, {PointerSide::Left, TypeChar, 1},
        {PointerSide::Right, TypeChar, 2}, {PointerSide::Result, TypeInt, 3}, {PointerSide::Result, TypeReal, 3},
        {PointerSide::Result, TypeBool, 0}, {PointerSide::Result, TypeChar, 0}, {PointerSide::Right, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.side) * 10 + c.type);
        int k = 0;
        // Type 4 lies past the four counters, so the answer must be false before the body could
        // index them.
        while (further_pointer_exists(c.side, c.type)) {
            ++k;
            std::array<int, 4>& counter = c.side == PointerSide::Result ? Stream.ResultPtrNumber
                                          : c.side == PointerSide::Left ? Stream.LeftPtrNumber
                                                                        : Stream.RightPtrNumber;
            ++counter[c.type];
            // Ends the loop if pointers are granted without limit.
            ASSERT_LE(k, 10);
        }
        EXPECT_EQ(k, c.names);
    }
    // Five rounds took the left integer counter from -1 to 4, hence lo14, the name one past the
    // declared ones.
    EXPECT_EQ(next_stream_pointer(PointerSide::Left, TypeInt), "lo14");
}

TEST_F(OperandNaming, AnUndeclaredPointerStopsNamingIt)
{
    const int a = make_variable(TypeInt, StoreVectorDescriptor, 3);
    const int flags = make_variable(TypeBool, StoreVectorDescriptor, 3);
    const struct {
        const char* name;
        std::function<void()> setup;
        const char* pointer;
    } cases[] = {
        {"a fifth numbered left pointer",
         [&] {
             Stream.LeftPtrNumber[1] = 4;
             left_operand(-1, a, TypeInt);
         },
         "lo14"},
        {"a fourth stored integer value",
         [&] {
             Stream.ResultPtrNumber[1] = 2;
             // The setup runs after compile_node, so ExprNodes holds this case's node.
             Stream.StoredStreamNodes = Naming.ExprNodes;
             Naming.TARG = a;
         },
         "p13"},
        {"a stored boolean value",
         [&] {
             Stream.StoredStreamNodes = Naming.ExprNodes;
             Naming.TARG = flags;
         },
         "p00"},
        {"a numbered boolean operand",
         [&] {
             Stream.RightPtrNumber[0] = 0;
             right_operand(-1, flags, TypeBool);
         },
         "ro00"},
        {"a stored operand before any store",
         [&] {
             // No store has been made, so the result counter is still -1 and ends up in the name
             // as p1-1, which no declaration matches.
             reads_assigned_value(Naming.ExprNodes.front(), PointerSide::Right, true);
             right_operand(-1, a, TypeInt);
         },
         "p1-1"},
        {"an operand of the general type",
         [&] {
             VarType[a] = TypeGeneral;
             right_operand(-1, a, TypeGeneral);
         },
         "ro4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        create_code_lines();
        FuseScalars = 1;
        start_stream_naming();
        Stream.StoredStreamNodes.clear();
        Stream.StoredOperandNodes.clear();
        // One case overwrites this type; setting it here keeps the cases independent of their
        // order.
        VarType[a] = TypeInt;
        compile_node(TypeInt, 3);
        Naming.StreamBreak = 1;
        Naming.TARG = 9;
        // A constant operand needs no element pointer, so a side that the case does not set up
        // cannot cause the stop.
        Naming.LeftOpInfo = Naming.RightOpInfo = CONVERT({0, 0, 1});
        c.setup();
        auto [status, out] = run_captured([] { SETNAMES(Naming, 0, 0); });
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, CodegenStop + "element pointer " + c.pointer + " is not declared\n" + StopLine);
        // The name is checked before its binding line is emitted.
        EXPECT_TRUE(code_lines().empty());
    }
}

TEST_F(OperandNaming, StorageFormat4Stops)
{
    // The three formats give the same message: its text says 4 for 7 and -1 too.
    for (int format : {int{StoreUnsupported}, 7, -1}) {
        for (bool as_target : {true, false}) {
            SCOPED_TRACE(format * 2 + as_target);
            const int v = make_variable(TypeInt, format, 3);
            compile_node(TypeInt, 3);
            // With v9 as target the format can be met just through the right operand.
            Naming.TARG = as_target ? v : 9;
            right_operand(-1, v, TypeInt);
            auto [status, out] = run_captured([] { SETNAMES(Naming, 0, 4); });
            EXPECT_EQ(status, 99);
            EXPECT_EQ(out, CodegenStop + "VSTOFMT=4\n" + StopLine);
        }
    }
}

TEST_F(OperandNaming, EveryDeclaredPointerCarriesItsTypeDigit)
{
    for (const ElementPointer& p : ElementPointers) {
        const size_t digit = p.name.find_first_of("0123456789");
        // Guards the index in the next line, which npos would put outside the name.
        ASSERT_NE(digit, std::string_view::npos) << p.name;
        EXPECT_EQ(p.name[digit] - '0', p.type) << p.name;
        EXPECT_TRUE(pointer_declared(p.name));
    }
    // For their side and type, lo14 and p13 are the first numbers past the declared ones.
    EXPECT_FALSE(pointer_declared("lo14"));
    EXPECT_FALSE(pointer_declared("p13"));
    EXPECT_FALSE(pointer_declared("t0"));
}

}  // namespace
