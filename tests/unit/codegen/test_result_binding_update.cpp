// UPDATEAD, UPDATEAZ and UPDATEA0: the count, lengths and heap block of a
// new value, its binding to a descriptor or a scratch buffer, and the
// empty result of a compress by 0.
#include <gtest/gtest.h>

#include "result_binding_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// The count and the first length are the same n, since a vector has one axis, and the closing -1
// says there are no further lengths. Passing -1 makes an open vector, whose count is known only
// when the generated code runs.
NewValueShape vector_of(double n) { return {1, n, n, -1}; }
// The lengths after the first do not fit in the record, so put_reals stores them in a table and
// the last field carries their index, cast to double. The 3 x 4 matrix is shape_of(2, 12, 3, {4}):
// rank, count, first length, then the rest. The caller works out the count; nothing here checks it
// against the lengths.
NewValueShape shape_of(double rank, double count, double first, const std::vector<double>& more)
{
    return {rank, count, first, more.empty() ? -1.0 : static_cast<double>(put_reals(more))};
}

// The setup is a function and not a ready value because it registers variables and lengths in
// global tables, so it has to run after fresh_binding_state has prepared them.
struct UpdateRow {
    const char* name;
    std::function<NewValueShape()> setup;  // target and node; the shape passed
    std::vector<std::string> lines;        // "V" stands for the target's number
    const char* stop;                      // the text the call ends in; nullptr none
};

// Reads Naming.TARG at the time of the call, so a row's setup must have chosen the target before.
// Each search starts again from the beginning of the line, and it ends because the digits put in
// can never form another "{V}".
std::string with_target(std::string line)
{
    const std::string v = std::to_string(Naming.TARG);
    for (std::size_t at = line.find("{V}"); at != std::string::npos; at = line.find("{V}"))
        line.replace(at, 3, v);
    return line;
}

// No operand is the target, so the collision check at the end copies
// nothing; a descriptor target gets its heap reservation first, and a
// right operand that is the target is copied after it.
TEST(Updatead, LinesByTargetAndShape)
{
    // Rows copy this text into their own strings, so filling in {T} for one row leaves the others
    // untouched. The cast to int fits because each row that uses the line has an integer
    // descriptor as its target.
    const char* heap_line = "INCHEAPPH(v{T},inchp1, p1 = (   int  *) cad0 ); /* by INCHEAPP */";
    const std::vector<UpdateRow> rows = {
        {"vector of 10 into a descriptor",
         [] {
             // A vector has no length line of its own. Its one length is the count, which goes to
             // cad[1] and r0 together before the heap block is reserved.
             Naming.TARG = descriptor(TypeInt, OpenVectorShape);
             return vector_of(10);
         },
         {"  cad[1] =r0 =10;", heap_line}, nullptr},
        {"right operand is the target: copied after the heap block",
         [] {
             // The target has to be chosen first, because set_right on the next line takes its
             // number. The -1 there fills the place where other rows pass a constant.
             Naming.TARG = descriptor(TypeInt, OpenVectorShape);
             set_right(-1, Naming.TARG, TypeInt);
             // As the generators that call UPDATEAD have it: the operand
             // named first, read through its pointer.
             Naming.CopiedOperands[0].Named = true;
             // This is the name the copy's last expected line assigns, so later code reads the
             // operand from the copy. For 10 integers that copy has r8=10 and r1=10<<2=40 bytes,
             // and th lands 40 below r15; a negative th calls alloc before the memcpy.
             Naming.RightArrayText = "ro1";
             return vector_of(10);
         },
         {"  cad[1] =r0 =10;", heap_line, CopyHead.c_str(), "if (new_v==0) {r8=v{T}.reall;", "  r1=r8<<2;",
          "  th= r15-r1;", "  if (th<0) alloc(4);", "  t1 = (  int  *) &heap[th];",
          "  memcpy(&heap[th], v{T}.valp, r8<<2);", "  ro1= (  int  *) &heap[th];}"},
         nullptr},
        {"3 x 4 matrix into a descriptor: lengths before the count",
         [] {
             // Axis k has its length in cad[2+k], so the 3 goes to cad[2] and the 4 to cad[3]. The
             // count 3*4=12 goes to cad[1], the slot before them.
             Naming.TARG = descriptor(TypeInt, OpenMatrixShape);
             return shape_of(2, 12, 3, {4});
         },
         {"  cad[2] =3;", "  cad[3] =4;", "  cad[1] =r0 =12;", heap_line}, nullptr},
        {"rank 3, lengths 2 3 4",
         [] {
             Naming.TARG = descriptor(TypeInt, OpenMatrixShape);
             return shape_of(3, 24, 2, {3, 4});
         },
         {"  cad[2] =2;", "  cad[3] =3;", "  cad[4] =4;", "  cad[1] =r0 =24;", heap_line}, nullptr},
        {"scalar into a descriptor",
         [] {
             // Rank 0 has no lengths, hence the two -1 values, yet the count is 1 and still needs
             // its line and a heap block.
             Naming.TARG = descriptor(TypeInt, OpenVectorShape);
             return NewValueShape{0, 1, -1, -1};
         },
         {"  cad[1] =r0 =1;", heap_line}, nullptr},
        {"a rank a hair above 1 counts as 1",
         [] {
             // The rank is a double, so it may miss a whole number by a tiny amount. An exact test
             // for "more than 1" would treat this value as a matrix and write a length line; the
             // expected output is that of a plain vector of 7.
             Naming.TARG = descriptor(TypeInt, OpenVectorShape);
             return NewValueShape{1.00000000000001, 7, 7, -1};
         },
         {"  cad[1] =r0 =7;", heap_line}, nullptr},
        {"open matrix into a descriptor: the count from r0 for the binding, the heap block",
         [] {
             // The first length 3 is known but the second is not, so no count can be worked out
             // while generating. The row expects cad[1] to be filled from r0 at run time, with no
             // line for the known 3.
             Naming.TARG = descriptor(TypeInt, OpenMatrixShape);
             return shape_of(2, -1, 3, {});
         },
         {"cad[1]=r0;", heap_line}, nullptr},
        {"node in PostUpdateList: no heap block",
         [] {
             // Same target and shape as the first row, so the missing heap line can only come from
             // the node being in the list. The count line stays.
             Naming.TARG = descriptor(TypeInt, OpenVectorShape);
             PostUpdateList = {Naming.ExprNodes[0]};
             return vector_of(10);
         },
         {"  cad[1] =r0 =10;"}, nullptr},
        {"typed temporary: no line",
         [] {
             Naming.TARG = make_variable(TypeInt, StoreScalar, ScalarShape);
             return vector_of(10);
         },
         {}, nullptr},
        {"fixed-size array: no line",
         [] {
             // The storage of a fixed-size array is laid out already, so neither a count nor a
             // heap block is expected, even though the length 10 is known.
             Naming.TARG = make_variable(TypeInt, StoreFixedArray, make_shape(1, 10));
             return vector_of(10);
         },
         {}, nullptr},
        {"known vector into a buffer: the count line",
         [] {
             // FirstScratchVar plus a type is the number of that type's buffer. Ten elements fit
             // its capacity, so no growth line appears, unlike the row with 200000.
             Naming.TARG = FirstScratchVar + TypeInt;
             return vector_of(10);
         },
         {"  cad[1] =r0 =10;"}, nullptr},
        {"open vector into the integer buffer: count from r0, then the buffer's growth",
         [] {
             // With an open count the generated code must make the capacity test itself. The first
             // argument of a_sgrow goes with the buffer's type: 1 for the integer buffer here, 2
             // for the real one in the next row.
             Naming.TARG = FirstScratchVar + TypeInt;
             return vector_of(-1);
         },
         {"cad[1]=r0;", "  if (r0 > ivbfcap) a_sgrow(1, r0);"}, nullptr},
        {"matrix of half-known lengths into a buffer",
         [] {
             Naming.TARG = FirstScratchVar + TypeReal;
             return shape_of(2, -1, 3, {});
         },
         {"cad[1]=r0;", "  if (r0 > evbfcap) a_sgrow(2, r0);"}, nullptr},
        {"known count above the buffer's capacity: the growth, then the count line",
         [] {
             // The growth test is written with the literal count, before r0 has been set. In the
             // open case the order is the other way round, with the cad[1] line first.
             Naming.TARG = FirstScratchVar + TypeInt;
             return vector_of(200000);
         },
         {"  if (200000 > ivbfcap) a_sgrow(1, 200000);", "  cad[1] =r0 =200000;"}, nullptr},
    };
    for (const UpdateRow& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_binding_state();
        // One row puts its node in this list. If the entry stayed, a later row that uses the same
        // node number would lose its heap line.
        PostUpdateList.clear();
        const NewValueShape shape = row.setup();
        const CallOutcome got = outcome_of([&] { UPDATEAD(kav::Naming, shape); });
        std::vector<std::string> want;
        for (std::string line : row.lines) {
            const std::size_t at = line.find("{N}");
            if (at != std::string::npos)
                line.replace(at, 3, std::to_string(Naming.ExprNodes[0]));
            // A line may name the target more than once, so the search repeats until no {T} is
            // left.
            for (std::size_t target = line.find("{T}"); target != std::string::npos; target = line.find("{T}"))
                line.replace(target, 3, std::to_string(Naming.TARG));
            want.push_back(line);
        }
        // The whole list is compared, so the order of the lines, the blanks within them and any
        // extra line all matter.
        EXPECT_EQ(got.lines, want);
        EXPECT_EQ(got.stopped, row.stop != nullptr) << got.output;
        if (row.stop) {
            EXPECT_NE(got.output.find(row.stop), std::string::npos) << got.output;
        }
    }
}

TEST(Updatead, BufferRankFollowsTheNodesType)
{
    fresh_binding_state(TypeInt);
    Naming.TARG = FirstScratchVar + TypeInt;
    // The generated lines are dropped here, since the check is on the state left behind: the rank
    // stored for the integer buffer must be that of the open vector, 1.
    outcome_of([] { UPDATEAD(kav::Naming, vector_of(-1)); });
    EXPECT_EQ(Naming.REGRNK[TypeInt], 1);
}

// The node's known shape refines the one passed, except for ravel.
TEST(Updatead, NodeShapeRefinesExceptForRavel)
{
    // The passed shape is a matrix with every length open, while the node is known to be 2 x 5.
    // The lengths 2 and 5 and the count 2*5=10 in the expected lines can therefore come only from
    // NodeShape.
    fresh_binding_state(TypeInt);
    NodeShape[Naming.ExprNodes[0]] = make_shape(2, 2, {5});
    Naming.TARG = FirstScratchVar + TypeInt;
    CallOutcome got = outcome_of([] { UPDATEAD(kav::Naming, shape_of(2, -1, -1, {})); });
    EXPECT_EQ(got.lines, (std::vector<std::string>{"  cad[2] =2;", "  cad[3] =5;", "  cad[1] =r0 =10;"}));

    fresh_binding_state(TypeInt);
    NodeShape[Naming.ExprNodes[0]] = make_shape(2, 2, {5});
    // The node still says 2 x 5, but the value of a ravel is a vector. Refining from the node
    // would write lengths 2 and 5 for it, so the passed vector of 10 has to stand and gives the
    // count line alone.
    Expr.Saved.ExprOpCodes = code(Prim::Ravel);
    Naming.TARG = FirstScratchVar + TypeInt;
    got = outcome_of([] { UPDATEAD(kav::Naming, vector_of(10)); });
    EXPECT_EQ(got.lines, std::vector<std::string>{"  cad[1] =r0 =10;"});
}

struct BindRow {
    const char* name;
    std::function<NewValueShape()> setup;
    std::vector<std::string> lines;  // "{V}" the target's number, "{N}" the node's
    // The single number UPDATEAZ must return. In the table below it is 24 for each target that is
    // a variable, 21 for the integer buffer and 22 for the real one, whether or not lines were
    // written.
    int result;
};

// Like the UPDATEAD loop, but it also checks the returned value and lets no row stop. The state is
// reset before each setup, and placeholders are filled in after the call, once the target and node
// numbers are known.
void run_bind_rows(const std::vector<BindRow>& rows)
{
    for (const BindRow& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_binding_state();
        PostUpdateList.clear();
        const NewValueShape shape = row.setup();
        std::vector<int> result;
        // UPDATEAZ takes just the shape; the target and the node reach it through the global
        // Naming, which the setup has filled.
        const CallOutcome got = outcome_of([&] { result = UPDATEAZ(shape); });
        std::vector<std::string> want;
        for (std::string line : row.lines) {
            line = with_target(line);
            const std::size_t at = line.find("{N}");
            if (at != std::string::npos)
                line.replace(at, 3, std::to_string(Naming.ExprNodes[0]));
            for (std::size_t target = line.find("{T}"); target != std::string::npos; target = line.find("{T}"))
                line.replace(target, 3, std::to_string(Naming.TARG));
            want.push_back(line);
        }
        EXPECT_FALSE(got.stopped) << got.output;
        EXPECT_EQ(got.lines, want);
        EXPECT_EQ(result, std::vector<int>{row.result});
    }
}

TEST(Updateaz, LinesByTargetAndShape)
{
    run_bind_rows({
        {"vector of 10 into a descriptor",
         [] {
             // The binding takes the count from cad[1], which none of these lines write. It
             // depends on an earlier line such as the "cad[1] =r0 =10;" that UPDATEAD makes.
             Naming.TARG = descriptor(TypeInt, OpenVectorShape);
             return vector_of(10);
         },
         {"  r0=10;", "  v{V}.valp = cad0;", "  v{V}.reall= cad[1];"}, 24},
        {"3 x 4 matrix",
         [] {
             // A descriptor numbers its dims from 0, whereas cad keeps the same lengths from slot
             // 2, so dims[k] matches cad[2+k]. Known lengths are written as literals and do not
             // read cad.
             Naming.TARG = descriptor(TypeInt, OpenMatrixShape);
             return shape_of(2, 12, 3, {4});
         },
         {"  v{V}.dims[0] =3;", "  v{V}.dims[1] =4;", "  r0=12;", "  v{V}.valp = cad0;", "  v{V}.reall= cad[1];"},
         24},
        {"rank 3, lengths 2 3 4",
         [] {
             Naming.TARG = descriptor(TypeInt, OpenMatrixShape);
             return shape_of(3, 24, 2, {3, 4});
         },
         {"  v{V}.dims[0] =2;", "  v{V}.dims[1] =3;", "  v{V}.dims[2] =4;", "  r0=24;", "  v{V}.valp = cad0;",
          "  v{V}.reall= cad[1];"},
         24},
        {"open matrix: the lengths from cad, no r0 line",
         [] {
             // With no length known, the loop copies cad[2] and cad[3] into dims[0] and dims[1] at
             // run time. There is no literal count either, so the r0 line is left out.
             Naming.TARG = descriptor(TypeInt, OpenMatrixShape);
             return shape_of(2, -1, -1, {});
         },
         {"  for (v1=0; v1<2; v1++)", "  v{V}.dims[v1+0]=  cad[v1+2];", "  v{V}.valp = cad0;",
          "  v{V}.reall= cad[1];"},
         24},
        {"open vector into a descriptor: binding only",
         [] {
             // The length of a vector is its reall, so there are no dims to fill, and the open
             // count arrives through cad[1].
             Naming.TARG = descriptor(TypeInt, OpenVectorShape);
             return vector_of(-1);
         },
         {"  v{V}.valp = cad0;", "  v{V}.reall= cad[1];"}, 24},
        {"node in PostUpdateList: no binding",
         [] {
             // The valp and reall lines are missing, but the lengths and r0 are still written, so
             // being in the list holds back the binding and not the shape.
             Naming.TARG = descriptor(TypeInt, OpenMatrixShape);
             PostUpdateList = {Naming.ExprNodes[0]};
             return shape_of(2, 12, 3, {4});
         },
         {"  v{V}.dims[0] =3;", "  v{V}.dims[1] =4;", "  r0=12;"}, 24},
        {"fixed-size variable: no line",
         [] {
             Naming.TARG = make_variable(TypeInt, StoreFixedArray, make_shape(1, 10));
             return vector_of(10);
         },
         {}, 24},
        {"open vector in the integer buffer: its count slot, then its check",
         [] {
             // The integer buffer keeps its count in cad[21], and the copy comes from cad[1]. The
             // capacity test that follows reads cad[1] as well, so it does not depend on r0.
             Naming.TARG = FirstScratchVar + TypeInt;
             return vector_of(-1);
         },
         {"  cad[21] = cad[1];", "  if (cad[1] > ivbfcap) a_sgrow(1, cad[1]);"}, 21},
        {"known 2 x 3 in the real buffer: no line",
         [] {
             // Nothing has to be known at run time here: the rank, the count 6 and the lengths are
             // kept in the generator's own state, which the BufferStateOfABufferTarget test
             // checks.
             Naming.TARG = FirstScratchVar + TypeReal;
             return shape_of(2, 6, 2, {3});
         },
         {}, 22},
        {"open matrix in the real buffer: count slot and lengths copied",
         [] {
             // The real buffer has its count in cad[31] and its lengths from cad[32] on, so cad[2]
             // and cad[3] are copied to cad[32] and cad[33].
             Naming.TARG = FirstScratchVar + TypeReal;
             return shape_of(2, -1, -1, {});
         },
         {"  cad[31] = cad[1];", "  if (cad[1] > evbfcap) a_sgrow(2, cad[1]);", "  for (v1=0; v1<2; v1++)",
          "  cad[32+v1]=  cad[v1+2];"},
         22},
    });
}

TEST(Updateaz, BufferStateOfABufferTarget)
{
    fresh_binding_state();
    Naming.TARG = FirstScratchVar + TypeReal;
    // Kept in a variable because the buffer must record the very index that put_reals returned for
    // the length 3; a second call to shape_of might give another index.
    const NewValueShape shape = shape_of(2, 6, 2, {3});
    UPDATEAZ(shape);
    EXPECT_EQ(Naming.REGRNK[TypeReal], 2);
    EXPECT_EQ(Naming.BufferLen[TypeReal], 6);
    EXPECT_EQ(Expr.Saved.BufferFirstLength[TypeReal], 2);
    EXPECT_EQ(Expr.Saved.BufferMoreLengths[TypeReal], shape.MoreLengths);
    EXPECT_EQ(Naming.TargetTypes, TypeReal);
    EXPECT_EQ(Expr.Unsaved.ttyp, TypeReal);

    fresh_binding_state();
    Naming.TARG = FirstScratchVar + TypeInt;
    UPDATEAZ(vector_of(-1));
    EXPECT_EQ(Naming.REGRNK[TypeInt], 1);
    // A negative length marks the count as open. Later generators then read the buffer's count
    // slot and not a literal.
    EXPECT_LT(Naming.BufferLen[TypeInt], 0);
}

TEST(Updateaz, KnownCountAboveABuffersCapacityGrowsIt)
{
    fresh_binding_state();
    Naming.TARG = FirstScratchVar + TypeChar;
    const CallOutcome got = outcome_of([] { UPDATEAZ(vector_of(200000)); });
    EXPECT_FALSE(got.stopped) << got.output;
    // Calling front on an empty vector is undefined, so the test must end here if no line came
    // out. Only the first line is compared after that.
    ASSERT_FALSE(got.lines.empty());
    EXPECT_EQ(got.lines.front(), "  if (200000 > cvbfcap) a_sgrow(3, 200000);");
}

// ---- UPDATEA0 -------------------------------------------------------

struct EmptyRow {
    const char* name;
    // Stored in Expr.Saved.ExprOpCodes before the setup runs. It decides which axis drops to 0:
    // axis 0 for CompressFirst, the last axis for Compress.
    int op;                                  // Compress or CompressFirst
    std::function<OperandInfo()> setup;      // target and right operand
    std::vector<std::string> lines;          // "{V}" target, "{S}" the operand's number
};

TEST(Updatea0, EmptyResultFollowsTheCompressedAxis)
{
    // Expected first in each row, even where no code follows, so a result with nothing to bind
    // still yields this one line.
    const std::string head = "/* UPDATEAZ generates the following code: */";
    const std::vector<EmptyRow> rows = {
        {"first-axis compress of a 3 x 4 matrix: 0 x 4", code(Prim::CompressFirst),
         [] {
             // Only the compressed axis changes; the 4 is carried over from the operand. "cad[1]=
             // 0;" has to come before the binding, because reall is read from cad[1] and would
             // otherwise take an older count.
             Naming.TARG = descriptor(TypeInt, OpenMatrixShape);
             set_right(-1, descriptor(TypeInt, make_shape(2, 3, {4})), TypeInt);
             return Naming.RightOpInfo;
         },
         {head, "  v{V}.dims[0] =0;", "  v{V}.dims[1] =4;", "  r0=0;", "  cad[1]= 0;", "  v{V}.valp = cad0;",
          "  v{V}.reall= cad[1];"}},
        {"last-axis compress of a 3 x 4 matrix: 3 x 0", code(Prim::Compress),
         [] {
             Naming.TARG = descriptor(TypeInt, OpenMatrixShape);
             set_right(-1, descriptor(TypeInt, make_shape(2, 3, {4})), TypeInt);
             return Naming.RightOpInfo;
         },
         {head, "  v{V}.dims[0] =3;", "  v{V}.dims[1] =0;", "  r0=0;", "  cad[1]= 0;", "  v{V}.valp = cad0;",
          "  v{V}.reall= cad[1];"}},
        {"last-axis compress of a 2 x 3 x 4 constant: 2 x 3 x 0", code(Prim::Compress),
         [] {
             // A constant operand goes in the first place of set_right, with -1 for the variable.
             // Its lengths 2, 3 and 4 are known, so the first two are written as literals and the
             // last becomes 0.
             Naming.TARG = descriptor(TypeReal, OpenMatrixShape);
             set_right(make_number(1, TypeReal, 24, make_shape(3, 2, {3, 4})), -1, TypeReal);
             return Naming.RightOpInfo;
         },
         {head, "  v{V}.dims[0] =2;", "  v{V}.dims[1] =3;", "  v{V}.dims[2] =0;", "  r0=0;", "  cad[1]= 0;",
          "  v{V}.valp = cad0;", "  v{V}.reall= cad[1];"}},
        {"compress of a vector", code(Prim::Compress),
         [] {
             // The open length of the operand does not matter: the result has 0 elements, and a
             // vector has no dims to write.
             Naming.TARG = descriptor(TypeInt, OpenVectorShape);
             set_right(-1, descriptor(TypeInt, OpenVectorShape), TypeInt);
             return Naming.RightOpInfo;
         },
         {head, "  r0=0;", "  cad[1]= 0;", "  v{V}.valp = cad0;", "  v{V}.reall= cad[1];"}},
        {"first-axis compress of an open rank-3 array: its dims, then axis 0", code(Prim::CompressFirst),
         [] {
             // The operand's lengths are open, so all three are copied at run time and then axis 0
             // is overwritten. In the other order the loop would put the operand's own length back
             // over the 0.
             Naming.TARG = descriptor(TypeInt, OpenMatrixShape);
             set_right(-1, descriptor(TypeInt, make_shape(3, -1)), TypeInt);
             Naming.RightOpInfo.Rank = 3;
             return Naming.RightOpInfo;
         },
         {head, "  for (v1=0; v1<3; v1++)", "  v{V}.dims[v1+0]=  v{S}.dims[v1+0];", "  v{V}.dims[0] =0;",
          "  cad[1]= 0;", "  v{V}.valp = cad0;", "  v{V}.reall= cad[1];"}},
        {"last-axis compress of an open matrix: axis 1", code(Prim::Compress),
         [] {
             // The last axis of a matrix is index 1, the rank less one, so the zero goes to
             // dims[1] after the same copying loop.
             Naming.TARG = descriptor(TypeInt, OpenMatrixShape);
             set_right(-1, descriptor(TypeInt, OpenMatrixShape), TypeInt);
             return Naming.RightOpInfo;
         },
         {head, "  for (v1=0; v1<2; v1++)", "  v{V}.dims[v1+0]=  v{S}.dims[v1+0];", "  v{V}.dims[1] =0;",
          "  cad[1]= 0;", "  v{V}.valp = cad0;", "  v{V}.reall= cad[1];"}},
        {"result in a buffer, known lengths: the comment only", code(Prim::CompressFirst),
         [] {
             Naming.TARG = FirstScratchVar + TypeInt;
             set_right(-1, descriptor(TypeInt, make_shape(2, 3, {4})), TypeInt);
             return Naming.RightOpInfo;
         },
         {head}},
        {"fixed-size target: the comment only", code(Prim::Compress),
         [] {
             Naming.TARG = make_variable(TypeInt, StoreFixedArray, make_shape(1, 4));
             set_right(-1, descriptor(TypeInt, OpenVectorShape), TypeInt);
             return Naming.RightOpInfo;
         },
         {head}},
    };
    for (const EmptyRow& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_binding_state();
        PostUpdateList.clear();
        // Set after the reset, so that the operation is in place when UPDATEA0 picks the axis.
        Expr.Saved.ExprOpCodes = row.op;
        // The operand is kept for two uses: it is passed to UPDATEA0, and its number replaces {S}
        // in the expected lines.
        const OperandInfo operand = row.setup();
        const CallOutcome got = outcome_of([&] { UPDATEA0(kav::Naming, 0, operand); });
        std::vector<std::string> want;
        for (std::string line : row.lines) {
            line = with_target(line);
            const std::size_t at = line.find("{S}");
            if (at != std::string::npos)
                line.replace(at, 3, std::to_string(operand.Number));
            want.push_back(line);
        }
        EXPECT_FALSE(got.stopped) << got.output;
        EXPECT_EQ(got.lines, want);
    }
}

// With a buffer target the 0 x 4 result shows up in state and not in lines: count 0, rank 2 and
// first length 0. The rank stays 2, so an empty matrix does not turn into an empty vector.
TEST(Updatea0, BufferTargetHoldsAnEmptyValue)
{
    fresh_binding_state();
    Expr.Saved.ExprOpCodes = code(Prim::CompressFirst);
    Naming.TARG = FirstScratchVar + TypeInt;
    set_right(-1, descriptor(TypeInt, make_shape(2, 3, {4})), TypeInt);
    UPDATEA0(kav::Naming, 0, Naming.RightOpInfo);
    EXPECT_EQ(Naming.BufferLen[TypeInt], 0);
    EXPECT_EQ(Naming.REGRNK[TypeInt], 2);
    EXPECT_EQ(Expr.Saved.BufferFirstLength[TypeInt], 0);
    // BufferMoreLengths holds an index as a double, so it is cast back before the table is read.
    // The entry must be 4, the axis that was not compressed.
    EXPECT_EQ(NCVTAIL[static_cast<int>(Expr.Saved.BufferMoreLengths[TypeInt])], 4);
}

}  // namespace
