// TRANSFAD: the count, dims and heap block a result takes from one
// operand, the buffer state of a scratch-buffer target, the capacity of
// the buffers, and when the overlap check is asked for.
#include <gtest/gtest.h>

#include "result_binding_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

struct TransfadRow {
    const char* name;
    // Sets up the operands and the target; returns the expected lines
    // (variable numbers are known only once the rows are made).
    std::function<std::vector<std::string>()> setup;
    char side = 'R';
    bool collision = false;  // ends in the copy of the operand
};

void run_rows(const std::vector<TransfadRow>& rows)
{
    for (const TransfadRow& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_binding_state();
        const std::vector<std::string> want = row.setup();
        int result = -1;
        const CallOutcome got = outcome_of([&] { result = TRANSFAD(kav::Naming, row.side); });
        ASSERT_FALSE(got.stopped) << got.output;
        EXPECT_EQ(copies_operand(got.lines), row.collision);
        if (!row.collision) {
            EXPECT_EQ(got.lines, want);
            EXPECT_EQ(result, 24);
        }
    }
}

std::string heap_line(int v, int type)
{
    return "INCHEAPP3(v" + std::to_string(v) + ",inchp" + std::to_string(type) + "); /* by INCHEAPP */";
}

TEST(Transfad, LinesByTargetAndSource)
{
    run_rows({
        {"no target yet: nothing",
         [] {
             set_right(make_number(1, TypeInt, 5, make_shape(1, 5)), -1, TypeInt);
             Naming.TARG = 0;
             return std::vector<std::string>{};
         }},
        {"a scalar target: nothing",
         [] {
             set_right(make_number(1, TypeInt, 5, make_shape(1, 5)), -1, TypeInt);
             Naming.TARG = make_variable(TypeInt, StoreScalar, ScalarShape);
             return std::vector<std::string>{};
         }},
        {"known vector of 5 into a vector descriptor",
         [] {
             set_right(make_number(1, TypeInt, 5, make_shape(1, 5)), -1, TypeInt);
             Naming.TARG = descriptor(TypeReal, OpenVectorShape);
             return std::vector<std::string>{"  r0=5;", heap_line(Naming.TARG, TypeReal)};
         }},
        {"left known 3 x 4 matrix: dims lines before the count",
         [] {
             set_left(make_number(1, TypeInt, 12, make_shape(2, 3, {4})), -1, TypeInt);
             Naming.TARG = descriptor(TypeInt, OpenMatrixShape);
             const std::string v = "v" + std::to_string(Naming.TARG);
             return std::vector<std::string>{v + ".dims[0]=3;", v + ".dims[1]= 4;", "  r0=12;",
                                             heap_line(Naming.TARG, TypeInt)};
         },
         'L'},
        {"rank 3 variable of known lengths 2 3 4",
         [] {
             set_right(-1, descriptor(TypeInt, make_shape(3, 2, {3, 4})), TypeInt);
             Naming.TARG = descriptor(TypeInt, OpenMatrixShape);
             const std::string v = "v" + std::to_string(Naming.TARG);
             return std::vector<std::string>{v + ".dims[0]=2;", v + ".dims[1]= 3;", v + ".dims[2]= 4;",
                                             "  r0=24;", heap_line(Naming.TARG, TypeInt)};
         }},
        {"source vector of open length: its reall",
         [] {
             const int src = descriptor(TypeInt, OpenVectorShape);
             set_right(-1, src, TypeInt);
             Naming.TARG = descriptor(TypeInt, OpenVectorShape);
             return std::vector<std::string>{"  r0 =   v" + std::to_string(src) + ".reall;",
                                             heap_line(Naming.TARG, TypeInt)};
         }},
        {"source in the integer buffer, open count: cad[21]",
         [] {
             Naming.REGRNK[TypeInt] = 1;
             Naming.BufferLen[TypeInt] = -1;
             set_right(-1, FirstScratchVar + TypeInt, TypeInt);
             Naming.TARG = descriptor(TypeInt, OpenVectorShape);
             return std::vector<std::string>{"  r0 =   cad[21];", heap_line(Naming.TARG, TypeInt)};
         }},
        {"source matrix of open lengths: its dims copied at run time",
         [] {
             const int src = descriptor(TypeInt, OpenMatrixShape);
             set_right(-1, src, TypeInt);
             Naming.TARG = descriptor(TypeInt, OpenMatrixShape);
             const std::string v = "v" + std::to_string(Naming.TARG), s = "v" + std::to_string(src);
             return std::vector<std::string>{"  for (v1=0; v1<2; v1++)", "  " + v + ".dims[v1+0]=  " + s + ".dims[v1+0];",
                                             "  r0 =   " + s + ".reall;", heap_line(Naming.TARG, TypeInt)};
         }},
        {"a right character constant: count from its length",
         [] {
             set_right(make_character('x', 7, make_shape(1, 7)), -1, TypeChar);
             Naming.TARG = descriptor(TypeChar, OpenVectorShape);
             return std::vector<std::string>{"  r0=7;", heap_line(Naming.TARG, TypeChar)};
         }},
        {"open count into the real buffer: count slot, then the buffer's growth",
         [] {
             const int src = descriptor(TypeReal, OpenVectorShape);
             set_right(-1, src, TypeReal);
             Naming.TARG = FirstScratchVar + TypeReal;
             return std::vector<std::string>{"  r0 =   v" + std::to_string(src) + ".reall;", "  cad[31] =  r0;",
                                             "  if (r0 > evbfcap) a_sgrow(2, r0);"};
         }},
        {"known vector into a buffer: no line",
         [] {
             set_right(make_number(1, TypeInt, 9, make_shape(1, 9)), -1, TypeInt);
             Naming.TARG = FirstScratchVar + TypeInt;
             return std::vector<std::string>{};
         }},
        {"known matrix into a buffer: the count line only",
         [] {
             set_right(make_number(1, TypeInt, 6, make_shape(2, 2, {3})), -1, TypeInt);
             Naming.TARG = FirstScratchVar + TypeInt;
             return std::vector<std::string>{"  r0=6;"};
         }},
    });
}

TEST(Transfad, BufferStateOfABufferTarget)
{
    fresh_binding_state();
    set_right(make_number(1, TypeInt, 9, make_shape(1, 9)), -1, TypeInt);
    Naming.TARG = FirstScratchVar + TypeReal;
    Expr.Saved.BufferMoreLengths[TypeReal] = 17;
    TRANSFAD(kav::Naming, 'R');
    EXPECT_EQ(Naming.REGRNK[TypeReal], 1);
    EXPECT_EQ(Naming.BufferLen[TypeReal], 9);
    EXPECT_EQ(Expr.Saved.BufferFirstLength[TypeReal], 9);
    EXPECT_EQ(Expr.Saved.BufferMoreLengths[TypeReal], 17);  // left as it was
    EXPECT_EQ(Naming.TargetTypes, TypeReal);

    fresh_binding_state();
    const int more = put_reals({3});
    set_right(make_number(1, TypeInt, 6, make_shape(2, 2, {3})), -1, TypeInt);
    Naming.TARG = FirstScratchVar + TypeInt;
    TRANSFAD(kav::Naming, 'R');
    EXPECT_EQ(Naming.REGRNK[TypeInt], 2);
    EXPECT_EQ(Naming.BufferLen[TypeInt], 6);
    EXPECT_EQ(Expr.Saved.BufferFirstLength[TypeInt], 2);
    EXPECT_EQ(Expr.Saved.BufferMoreLengths[TypeInt], more + 1);

    fresh_binding_state();
    set_right(-1, descriptor(TypeReal, OpenMatrixShape), TypeReal);
    Naming.TARG = FirstScratchVar + TypeReal;
    Expr.Saved.BufferFirstLength[TypeReal] = 4;
    Expr.Saved.BufferMoreLengths[TypeReal] = 5;
    TRANSFAD(kav::Naming, 'R');
    EXPECT_EQ(Naming.REGRNK[TypeReal], 2);
    EXPECT_EQ(Naming.BufferLen[TypeReal], -1);
    EXPECT_EQ(Expr.Saved.BufferFirstLength[TypeReal], -1);
    EXPECT_EQ(Expr.Saved.BufferMoreLengths[TypeReal], -1);
}

TEST(Transfad, KnownCountAboveABuffersCapacityGrowsIt)
{
    for (int rank : {1, 2}) {
        SCOPED_TRACE(rank);
        fresh_binding_state();
        const int c = rank == 1 ? make_number(1, TypeInt, 200000, make_shape(1, 200000))
                                : make_number(1, TypeInt, 200000, make_shape(2, 2, {100000}));
        set_right(c, -1, TypeInt);
        Naming.TARG = FirstScratchVar + TypeInt;
        const CallOutcome got = outcome_of([] { TRANSFAD(kav::Naming, 'R'); });
        EXPECT_FALSE(got.stopped) << got.output;
        ASSERT_FALSE(got.lines.empty());
        EXPECT_EQ(got.lines.front(), "  if (200000 > ivbfcap) a_sgrow(1, 200000);");
    }
}

// The target is the right operand: which operations ask for the copy.
TEST(Transfad, OverlapCheckByOperation)
{
    struct Row {
        const char* name;
        int op;
        int type;
        bool collision;
    };
    const std::vector<Row> rows = {
        {"monadic scalar function", code(Prim::Negate), TypeInt, false},
        {"not", code(Prim::Not), TypeBool, false},
        {"scan of integers", derived_code(OperatorKind::ScanLast, code(Prim::Plus)), TypeInt, false},
        {"scan of booleans", derived_code(OperatorKind::ScanLast, code(Prim::Plus)), TypeBool, true},
        {"reverse", code(Prim::Reverse), TypeInt, true},
        {"rotate", code(Prim::Rotate), TypeInt, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_binding_state();
        Expr.Saved.ExprOpCodes = row.op;
        const int v = descriptor(row.type, make_shape(1, 4));
        set_right(-1, v, row.type);
        Naming.TARG = v;
        const CallOutcome got = outcome_of([] { TRANSFAD(kav::Naming, 'R'); });
        ASSERT_FALSE(got.stopped) << got.output;
        EXPECT_EQ(copies_operand(got.lines), row.collision);
        EXPECT_EQ(Expr.Saved.RightIsTarget, 1);
        EXPECT_EQ(Expr.Saved.LeftIsTarget, 0);
    }
}

// A fixed-size target keeps its declared shape, but an operand that is
// the target is still copied away before it is overwritten.
TEST(Transfad, FixedSizeTargetGetsOnlyTheOverlapCheck)
{
    fresh_binding_state();
    const int v = make_variable(TypeReal, StoreFixedArray, make_shape(1, 4));
    set_right(-1, v, TypeReal);
    Naming.TARG = v;
    CallOutcome got = outcome_of([] { TRANSFAD(kav::Naming, 'R'); });
    ASSERT_FALSE(got.stopped) << got.output;
    // Copied unconditionally with its declared count; no dims or heap line.
    ASSERT_FALSE(got.lines.empty());
    EXPECT_EQ(got.lines.front(), CopyHead);
    EXPECT_EQ(Naming.RightArrayText, "t2");
    EXPECT_EQ(Naming.TargetTypes, TypeReal);

    fresh_binding_state();
    set_right(-1, make_variable(TypeReal, StoreFixedArray, make_shape(1, 4)), TypeReal);
    Naming.TARG = make_variable(TypeInt, StoreFixedArray, make_shape(1, 4));
    got = outcome_of([] { TRANSFAD(kav::Naming, 'R'); });
    EXPECT_TRUE(got.lines.empty());
    EXPECT_FALSE(got.stopped);
    EXPECT_EQ(Naming.TargetTypes, TypeInt);
}

// A buffer source whose count is known but whose lengths are open: the
// lengths are copied at run time (GENM from the buffer), never a dims
// line of its own; the count is the known one, since the buffer's count
// slot is set only for an open count.
TEST(Transfad, KnownCountWithOpenLengthsCopiesAtRunTime)
{
    fresh_binding_state();
    Naming.REGRNK[TypeInt] = 2;
    Naming.BufferLen[TypeInt] = 6;
    Expr.Saved.BufferFirstLength[TypeInt] = -1;
    Expr.Saved.BufferMoreLengths[TypeInt] = -1;
    set_right(-1, FirstScratchVar + TypeInt, TypeInt);
    Naming.TARG = descriptor(TypeInt, OpenMatrixShape);
    const CallOutcome got = outcome_of([] { TRANSFAD(kav::Naming, 'R'); });
    EXPECT_FALSE(got.stopped) << got.output;
    for (const std::string& line : got.lines)
        EXPECT_NE(line.rfind("v" + std::to_string(Naming.TARG) + ".dims[0]=", 0), 0u) << line;
    ASSERT_GE(got.lines.size(), 2u);
    EXPECT_EQ(got.lines[got.lines.size() - 2], "  r0=6;");
    EXPECT_EQ(got.lines.back(), heap_line(Naming.TARG, TypeInt));
}

// The same source into another scratch buffer (the value of a monadic
// function of an outer product): the lengths go to the target's length
// slots, the known count stays known in its buffer state, and no line
// reads the source's count slot, which nothing has set.
TEST(Transfad, KnownCountWithOpenLengthsIntoABuffer)
{
    fresh_binding_state();
    Naming.REGRNK[TypeReal] = 2;
    Naming.BufferLen[TypeReal] = 9;
    Expr.Saved.BufferFirstLength[TypeReal] = -1;
    Expr.Saved.BufferMoreLengths[TypeReal] = -1;
    set_right(-1, FirstScratchVar + TypeReal, TypeReal);
    Naming.TARG = FirstScratchVar + TypeInt;
    const CallOutcome got = outcome_of([] { TRANSFAD(kav::Naming, 'R'); });
    ASSERT_FALSE(got.stopped) << got.output;
    EXPECT_EQ(got.lines, (std::vector<std::string>{"  for (v1=0; v1<2; v1++)", "  cad[22+v1]=  cad[32+v1];", "  r0=9;"}));
    EXPECT_EQ(Naming.REGRNK[TypeInt], 2);
    EXPECT_EQ(Naming.BufferLen[TypeInt], 9);
    EXPECT_EQ(Expr.Saved.BufferFirstLength[TypeInt], -1);
    EXPECT_EQ(Expr.Saved.BufferMoreLengths[TypeInt], -1);
}

}  // namespace

namespace {

// The integer buffer holds the left operand, of open count, and takes a
// result of the right operand's shape: the left is copied with its own
// count, which the copy's slot keeps, before the count slot and the
// buffer state become the result's.
TEST(Transfad, BufferTargetCopiesTheOperandItHoldsFirst)
{
    fresh_binding_state();
    Naming.REGRNK[TypeInt] = 1;
    Naming.BufferLen[TypeInt] = -1;
    set_left(-1, FirstScratchVar + TypeInt, TypeInt);
    const int right = descriptor(TypeInt, OpenVectorShape);
    set_right(-1, right, TypeInt);
    Expr.Saved.ExprOpCodes = code(Prim::IndexOf);
    Expr.Unsaved.KeepTemps = 0;  // a dyadic operation
    Naming.TARG = FirstScratchVar + TypeInt;
    const CallOutcome got = outcome_of([] { TRANSFAD(kav::Naming, 'R'); });
    ASSERT_FALSE(got.stopped) << got.output;
    const std::vector<std::string> head = {CopyHead, "    r8=cad[21];", "  cad[29]= r8;"};
    ASSERT_GE(got.lines.size(), head.size() + 3);
    EXPECT_EQ(std::vector<std::string>(got.lines.begin(), got.lines.begin() + 3), head);
    const std::vector<std::string> tail = {"  r0 =   v" + std::to_string(right) + ".reall;", "  cad[21] =  r0;",
                                           "  if (r0 > ivbfcap) a_sgrow(1, r0);"};
    EXPECT_EQ(std::vector<std::string>(got.lines.end() - 3, got.lines.end()), tail);
    EXPECT_EQ(Naming.LeftLenText, "cad[29]");
    EXPECT_EQ(Naming.LeftArrayText, "t1");
    EXPECT_EQ(Naming.BufferLen[TypeInt], -1);

    // Of known count: the copy takes that count, not the result's 9.
    fresh_binding_state();
    Naming.REGRNK[TypeInt] = 1;
    Naming.BufferLen[TypeInt] = 40;
    set_left(-1, FirstScratchVar + TypeInt, TypeInt);
    set_right(make_number(1, TypeInt, 9, make_shape(1, 9)), -1, TypeInt);
    Expr.Saved.ExprOpCodes = code(Prim::IndexOf);
    Expr.Unsaved.KeepTemps = 0;
    Naming.TARG = FirstScratchVar + TypeInt;
    const CallOutcome known = outcome_of([] { TRANSFAD(kav::Naming, 'R'); });
    ASSERT_FALSE(known.stopped) << known.output;
    ASSERT_GE(known.lines.size(), 2u);
    EXPECT_EQ(known.lines[1], "    r8= 40;");
    EXPECT_EQ(Naming.BufferLen[TypeInt], 9);
}

}  // namespace
