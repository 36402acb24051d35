// The lines of the shape (GENRHO): the count of a vector of open length
// into a C scalar, the rank and the lengths into every other target (one
// constant line per axis when they are known, a copy loop from the
// descriptor's dims or the buffer's cad slots otherwise), the buffer state
// of a buffer target, and the stops.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codegen/exprstate.h"
#include "codegen/primitives/shape.h"
#include "codegen/temps.h"
#include "exprlist_fixture.h"
#include "genstore_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

const std::string Comment = "/*   GENRHO generates the following code */";
constexpr int Buffer5 = FirstScratchVar + TypeInt;
constexpr int RealBuffer = FirstScratchVar + TypeReal;

// The operand is variable 18 when it is one, the target variable 19.
constexpr int N = 18;
constexpr int T = 19;

int matrix_3_by_4() { return make_shape(2, 3, {4}); }

// ---- operands: each makes its own state and answers its reference ----
using MakeOperand = std::function<OperandRef()>;

MakeOperand variable(int format, std::function<int()> shape)
{
    return [=] { return OperandRef{-1, static_cast<double>(make_variable(TypeInt, format, shape())), TypeInt}; };
}
// The value in scratch buffer `var`: its rank, first length and count as
// the buffer state records them.
MakeOperand buffer(int var, double rank, double first, double count)
{
    return [=] {
        const int t = var - FirstScratchVar;
        Naming.REGRNK[t] = rank;
        Expr.Saved.BufferFirstLength[t] = first;
        Expr.Saved.BufferMoreLengths[t] = -1;
        Naming.BufferLen[t] = count;
        return OperandRef{-1, static_cast<double>(var), static_cast<double>(t)};
    };
}
MakeOperand constant(int shape, double count)
{
    return [=] { return OperandRef{static_cast<double>(make_number(1, TypeInt, count, shape)), -1, TypeInt}; };
}
// Typed temporary v9 with its TempHoldsShape mark and the shape its row
// records.
MakeOperand temporary(int holds, int shape)
{
    return [=] {
        Temps.TempHoldsShape[9 - FirstScalarTempVar] = holds;
        VarShape[9] = shape;
        VSTOFMT[9] = StoreScalar;
        VarType[9] = TypeInt;
        return OperandRef{-1, 9, TypeInt};
    };
}

// ---- targets ------------------------------------------------------------
enum class Into { Nothing, Descriptor, FixedArray, Scalar, IntBuffer, Format4, Format9 };

int make_target(Into into, int length)
{
    switch (into) {
    case Into::Nothing: return 0;
    case Into::Descriptor: return make_variable(TypeInt, StoreVectorDescriptor, OpenVectorShape);
    case Into::FixedArray: return make_variable(TypeInt, StoreFixedArray, make_shape(1, length));
    case Into::Scalar: return make_variable(TypeInt, StoreScalar, OneElementShape);
    case Into::IntBuffer: return Buffer5;
    case Into::Format4: return make_variable(TypeInt, StoreUnsupported, OpenVectorShape);
    case Into::Format9: return make_variable(TypeInt, 9, OpenVectorShape);
    }
    return -1;
}

struct ShapeCase {
    const char* name;
    MakeOperand operand;
    Into into;
    int length = 2;  // of a fixed-size target
};

// #X into the target, with the node a vector of one element when X is a
// vector (so that a new temporary holds one integer).  The operand, if a
// variable, is number 18; the target 19.
GenResult shape(const ShapeCase& c)
{
    fresh_store_state();
    while (LSTVX < N - 1)
        iNCX('V');
    const OperandRef r = c.operand();
    if (LSTVX < N)
        iNCX('V');  // 18 stays unused
    const int target = make_target(c.into, c.length);
    const int s = r.ConstNumber >= 0 ? ConstShape[static_cast<int>(r.ConstNumber)]
                  : r.VarNumber >= FirstProgramVar ? VarShape[static_cast<int>(r.VarNumber)]
                                                   : -1;
    compile_node(TypeInt, s >= 0 && ShapeRank[s] == 1 ? OneElementShape : OpenVectorShape);
    Expr.Saved.ExprOpCodes = code(Prim::Shape);
    Expr.Saved.RightOpRef = r;
    right_operand(r.ConstNumber, r.VarNumber, TypeInt);
    Naming.TARG = target;
    if (c.into == Into::Format4 || c.into == Into::Format9)
        Naming.KeepResultNames = 1;  // the naming keeps the target's texts
    return GENRHO(request_in_hand(Naming), kav::Naming);
}

Lines with_comment(const Lines& lines)
{
    Lines all{Comment};
    all.insert(all.end(), lines.begin(), lines.end());
    return all;
}

// The lines of a descriptor target 19 before its lengths: the pointer
// line of the naming, the count, the block and the pointer bound to it.
Lines descriptor(int rank, const Lines& lengths)
{
    Lines all{Comment, "p1 = (  int  *) v19.valp;", "  v19.reall=" + std::to_string(rank) + ";",
              "  r0 = " + std::to_string(rank) + ";", "INCHEAPP3(v19,inchp1); /* by INCHEAPP */",
              "  p1 = (  int  *) v19.valp; /* qz-up-3 */"};
    all.insert(all.end(), lengths.begin(), lengths.end());
    return all;
}

void expect_shape(const ShapeCase& c, const Lines& lines)
{
    SCOPED_TRACE(c.name);
    const auto [status, out] = run_captured([&] { shape(c); });
    EXPECT_EQ(status, -1) << out;
    EXPECT_EQ(code_lines(), lines);
}

const auto OpenMatrix = [] { return OpenMatrixShape; };
const auto OpenVector = [] { return OpenVectorShape; };

TEST(Shape, WorkedExamplesAndEdgeCases)
{
    // A matrix of open lengths into an integer descriptor, and into the
    // integer buffer: a copy loop over the two axes from the dims.
    expect_shape({"matrix into a descriptor", variable(StoreArrayDescriptor, OpenMatrix), Into::Descriptor},
                 descriptor(2, {"  for (v1=0; v1<2; v1++)", " p1[v1] = v18.dims[v1];"}));
    expect_shape({"matrix into the integer buffer", variable(StoreArrayDescriptor, OpenMatrix), Into::IntBuffer},
                 with_comment({"  r0 = 2;", "  for (v1=0; v1<2; v1++)", "v5[v1] = v18.dims[v1];"}));
    // A buffer target holds a vector whose count is the operand's rank.
    EXPECT_EQ(Naming.REGRNK[TypeInt], 1);
    EXPECT_EQ(Expr.Saved.BufferFirstLength[TypeInt], 2);
    EXPECT_EQ(Naming.BufferLen[TypeInt], 2);

    // A matrix in the real buffer whose lengths are open: its cad slots.
    expect_shape({"matrix in the real buffer", buffer(RealBuffer, 2, -1, -1), Into::Descriptor},
                 descriptor(2, {"  for (v1=0; v1<2; v1++)", " p1[v1] = cad[32+v1];"}));
    // The same in the integer buffer, into that buffer: its state is the
    // operand's until the lengths are copied.
    expect_shape({"matrix in the integer buffer into it", buffer(Buffer5, 2, -1, -1), Into::IntBuffer},
                 with_comment({"  r0 = 2;", "  for (v1=0; v1<2; v1++)", "v5[v1] = cad[22+v1];"}));
    // A matrix of known shape into a fixed-size target: one line per axis.
    expect_shape({"3 by 4 into a fixed-size array", variable(StoreFixedArray, matrix_3_by_4), Into::FixedArray},
                 with_comment({"  v19[0]= 3;", "  v19[1]= 4;"}));
    // A shape of two lengths has no place in a C scalar: nothing is
    // written.
    expect_shape({"matrix into a scalar", variable(StoreArrayDescriptor, OpenMatrix), Into::Scalar},
                 with_comment({}));
    // A typed temporary that holds a scalar has no lengths: the count 0
    // and the block, no length line.
    expect_shape({"a scalar temporary", temporary(0, ScalarShape), Into::Descriptor}, descriptor(0, {}));
}

// A vector of open length into a C scalar: its count, in one line; a new
// temporary so filled holds a shape.
TEST(Shape, TheCountOfAVectorIntoACScalar)
{
    const struct {
        ShapeCase c;
        std::string line;
        int targ;
    } rows[] = {
        {{"no target yet", variable(StoreVectorDescriptor, OpenVector), Into::Nothing}, "  v9= v18.reall;", 9},
        {{"the real buffer, no target yet", buffer(RealBuffer, 1, -1, -1), Into::Nothing}, "  v9= cad[31];", 9},
        {{"a scalar variable", variable(StoreVectorDescriptor, OpenVector), Into::Scalar}, "  v19= v18.reall;", T},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.c.name);
        const GenResult result = shape(r.c);
        EXPECT_EQ(code_lines(), (Lines{Comment, r.line}));
        EXPECT_EQ(result.TARG, r.targ);
        EXPECT_EQ(Naming.TARG, r.targ);
        EXPECT_EQ(Temps.TempHoldsShape[9 - FirstScalarTempVar], r.targ == 9 ? 1 : 0);
    }
}

// Every other target takes the rank and the lengths: one constant line
// per axis when they are known, a copy loop otherwise; the count line
// comes first.  A scalar is of rank 0, a one-element or an empty vector
// of rank 1.
TEST(Shape, LengthsIntoEachTarget)
{
    const auto Pair = [] { return PairShape; };
    const auto Rank3 = [] { return OpenRank3Shape; };
    expect_shape({"a constant scalar", constant(ScalarShape, 1), Into::Descriptor}, descriptor(0, {}));
    expect_shape({"a one-element constant", constant(OneElementShape, 1), Into::Descriptor},
                 descriptor(1, {"  p1[0]= 1;"}));
    expect_shape({"an empty constant into the buffer", constant(EmptyVectorShape, 0), Into::IntBuffer},
                 with_comment({"  v5[0]= 0;"}));
    EXPECT_EQ(Naming.BufferLen[TypeInt], 1);
    expect_shape({"3 by 4 into a descriptor", variable(StoreFixedArray, matrix_3_by_4), Into::Descriptor},
                 descriptor(2, {"  p1[0]= 3;", "  p1[1]= 4;"}));
    expect_shape({"3 by 4 into the buffer", variable(StoreFixedArray, matrix_3_by_4), Into::IntBuffer},
                 with_comment({"  v5[0]= 3;", "  v5[1]= 4;"}));
    // A fixed-size target of lengths open at compile time is a C array:
    // neither a block nor a pointer.
    expect_shape({"rank 3 into a fixed-size array", variable(StoreArrayDescriptor, Rank3), Into::FixedArray, 3},
                 with_comment({"  r0 = 3;", "  for (v1=0; v1<3; v1++)", "v19[v1] = v18.dims[v1];"}));
    // The shape of a vector of open length is its count, its one length.
    expect_shape({"open vector into a descriptor", variable(StoreVectorDescriptor, OpenVector), Into::Descriptor},
                 descriptor(1, {"  for (v1=0; v1<1; v1++)", " p1[v1] = v18.reall;"}));
    expect_shape({"open vector into the buffer", variable(StoreVectorDescriptor, OpenVector), Into::IntBuffer},
                 with_comment({"  r0 = 1;", "  for (v1=0; v1<1; v1++)", "v5[v1] = v18.reall;"}));
    expect_shape({"buffer vector into the buffer", buffer(Buffer5, 1, -1, -1), Into::IntBuffer},
                 with_comment({"  r0 = 1;", "  for (v1=0; v1<1; v1++)", "v5[v1] = cad[21];"}));
    // A vector of known length into a C scalar: that length.
    expect_shape({"a pair into a scalar", variable(StoreFixedArray, Pair), Into::Scalar},
                 with_comment({"  v19= 2;"}));
    // A buffer value of known count: the count, not its cad slot.
    expect_shape({"buffer vector of known count", buffer(Buffer5, 1, -1, 7), Into::Scalar},
                 with_comment({"  v19= 7;"}));
}

// A typed temporary holds one element: the shape vector of a vector
// (marked 1), or a value of the shape its row records; any other mark
// stops.
TEST(Shape, TheShapeOfATemporary)
{
    expect_shape({"a shape", temporary(1, OneElementShape), Into::Descriptor}, descriptor(1, {"  p1[0]= 1;"}));
    expect_shape({"a vector of one, not a shape", temporary(0, OneElementShape), Into::Descriptor},
                 descriptor(1, {"  p1[0]= 1;"}));
    expect_shape({"a 1 by 1 matrix", temporary(0, UnitMatrixShape), Into::IntBuffer},
                 with_comment({"  v5[0]= 1;", "  v5[1]= 1;"}));
    const auto [status, out] = run_captured([] { shape({"marked 2", temporary(2, OneElementShape), Into::Descriptor}); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, "one KAV line is missing. (stop at mox271, line 38).\n");
}

// The target the request names is filled: the integer buffer that the
// dispatch hands for a real variable.
TEST(Shape, TheTargetHandedIsFilled)
{
    fresh_store_state();
    const int m = make_variable(TypeInt, StoreArrayDescriptor, OpenMatrixShape);
    const int x = make_variable(TypeReal, StoreVectorDescriptor, OpenVectorShape);
    compile_node(TypeInt, OpenVectorShape);
    Expr.Saved.RightOpRef = {-1, static_cast<double>(m), TypeInt};
    right_operand(-1, m, TypeInt);
    Naming.TARG = x;
    GENRHO(request_in_hand(Naming).into(Buffer5), kav::Naming);
    EXPECT_EQ(Naming.TARG, Buffer5);
    EXPECT_EQ(code_lines(), with_comment({"  r0 = 2;", "  for (v1=0; v1<2; v1++)",
                                          "v5[v1] = v" + std::to_string(m) + ".dims[v1];"}));
}

TEST(Shape, TargetsOfNoKnownFormatStop)
{
    const struct {
        Into into;
        const char* message;
    } rows[] = {
        {Into::Format4, "GENRHO: Storage format 4 not yet treated"},
        {Into::Format9, "INTERNAL ERROR: Bad VSTOFMT[TARG] in GENRHO"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.message);
        const auto [status, out] =
            run_captured([&] { shape({"", variable(StoreFixedArray, matrix_3_by_4), r.into}); });
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, walk_error(r.message));
    }
}

}  // namespace
