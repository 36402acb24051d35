// The lines of ravel (PFRAVEL) by route: the pseudo ravel, the copy into
// a block of the target's own, a vector that is its own ravel, the one
// store of one element, the copy loops, and the target that is its own
// operand.  The operand is variable 18, the target 19 (or a scratch
// buffer), as each row makes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/primitives/ravel.h"
#include "result_binding_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

const std::string Opening = "/*     PFRAVEL Generates the following instructions: */";

// The statement in hand: a ravel node of the operand's type and the
// given shape (its right operand node of shape right_shape), in
// PostUpdateList when post_update.
struct Ravel {
    int node_shape = OpenVectorShape;
    bool post_update = false;
    int right_shape = OpenVectorShape;
};

// The operand: constant c or variable v of the type; the target T.
struct Outcome {
    Lines lines;
    int residence;
};

Outcome ravel(const Ravel& r, int c, int v, int type, int T)
{
    compile_node(type, r.node_shape, OpenVectorShape, r.right_shape);
    Expr.Saved.ExprOpCodes = code(Prim::Ravel);
    PostUpdateList.clear();
    if (r.post_update)
        PostUpdateList = {Naming.ExprNodes[0]};
    set_right(c, v, type);
    Expr.Saved.RightOpRef = {static_cast<double>(c), static_cast<double>(v), static_cast<double>(type)};
    Naming.TARG = T;
    const GenResult result = PFRAVEL(request_in_hand(Naming), kav::Naming);
    return {code_lines(), result.TARG.value_or(-1)};
}

Lines opened(const Lines& rest)
{
    Lines all{Opening};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

int open_matrix() { return OpenMatrixShape; }

TEST(Ravel, PseudoRavelSharesTheDescriptorsBlock)
{
    for (const int format : {StoreVectorDescriptor, StoreArrayDescriptor}) {
        SCOPED_TRACE(format);
        fresh_binding_state();
        const int m = descriptor(TypeInt, open_matrix());
        const int z = make_variable(TypeInt, format, format == StoreVectorDescriptor ? OpenVectorShape : open_matrix());
        const Outcome got = ravel({.post_update = true}, -1, m, TypeInt, z);
        EXPECT_EQ(got.lines, opened({"ro1 = (  int  *) v18.valp;", "/*    Generating pseudo ravel, no data movement. */",
                                     "v19.valp= v18.valp;", "v19.maxl= v18.reall;", "v19.reall= v18.reall;"}));
        EXPECT_EQ(got.residence, z);
    }
}

// An operand without a block of its own to share is copied into a block
// that the target reserves itself (UPDATEAD reserves none for the node).
TEST(Ravel, OperandsWithoutADescriptorAreCopiedIntoTheTargetsBlock)
{
    const struct {
        const char* name;
        int kind;  // 0 fixed-size matrix, 1 constant, 2 scratch buffer of open count
        Lines lines;
    } rows[] = {
        {"fixed-size matrix", 0,
         {" r0=6;", "INCHEAPP3(v19,inchp1); /* by INCHEAPP */", "p1 = (  int  *) v19.valp;",
          "  for (v1=0; v1<6; v1++)", " p1[v1] = v18[v1];"}},
        {"constant", 1,
         {" r0=3;", "INCHEAPP3(v19,inchp1); /* by INCHEAPP */", "p1 = (  int  *) v19.valp;",
          "  for (v1=0; v1<3; v1++)", " p1[v1] = c<k>[v1];"}},
        {"scratch buffer", 2,
         {" r0=cad[21];", "INCHEAPP3(v19,inchp1); /* by INCHEAPP */", "p1 = (  int  *) v19.valp;",
          "  for (v1=0; v1<cad[21]; v1++)", " p1[v1] = v5[v1];"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fresh_binding_state();
        int c = -1;
        // Variable 18, the operand of the first row, keeps the target at 19.
        int v = make_variable(TypeInt, StoreFixedArray, make_shape(2, 2, {3}));
        const int z = descriptor(TypeInt, OpenVectorShape);
        Lines want = r.lines;
        if (r.kind == 1) {
            c = make_number(4, TypeInt, 3, make_shape(1, 3));
            ConstStep[c] = put_reals({9, 2});
            want[4] = " p1[v1] = c" + std::to_string(c) + "[v1];";
        }
        if (r.kind == 2) {
            v = FirstScratchVar + TypeInt;
            Naming.REGRNK[TypeInt] = 2;
            Naming.BufferLen[TypeInt] = -1;
        }
        const Outcome got = ravel({.post_update = true}, c, v, TypeInt, z);
        EXPECT_EQ(got.lines, opened(want));
        EXPECT_EQ(got.residence, z);
    }
}

TEST(Ravel, AVectorIsItsOwnRavelInAFixedSizeTarget)
{
    fresh_binding_state();
    const int v = descriptor(TypeReal, OpenVectorShape);
    const int z = make_variable(TypeReal, StoreFixedArray, make_shape(1, 4));
    const Outcome got = ravel({.post_update = true}, -1, v, TypeReal, z);
    EXPECT_EQ(got.lines, opened({"ro2 = (double *) v18.valp;"}));
    EXPECT_EQ(got.residence, v);
}

// A matrix in the buffer that is the target becomes a vector there: rank
// 1, its first length the count.
TEST(Ravel, TheBufferThatHoldsTheOperandHoldsItsRavel)
{
    const struct {
        double count;
        Lines lines;
        double first;
    } rows[] = {
        {6, {}, 6},
        {-1, {"  cad[22] = cad[21];"}, -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.count);
        fresh_binding_state();
        const int b = FirstScratchVar + TypeInt;
        Naming.REGRNK[TypeInt] = 2;
        Naming.BufferLen[TypeInt] = r.count;
        Expr.Saved.BufferFirstLength[TypeInt] = 2;
        Expr.Saved.BufferMoreLengths[TypeInt] = put_reals({3});
        const Outcome got = ravel({.post_update = true}, -1, b, TypeInt, b);
        EXPECT_EQ(got.lines, opened(r.lines));
        EXPECT_EQ(got.residence, b);
        EXPECT_EQ(Naming.REGRNK[TypeInt], 1);
        EXPECT_EQ(Expr.Saved.BufferFirstLength[TypeInt], r.first);
        EXPECT_EQ(Expr.Saved.BufferMoreLengths[TypeInt], -1);
    }
}

// One element: one store, into element 0 of an array, as a bit of a
// packed word where the target packs and the operand holds a value, as a
// value where the operand's bit lies in a word and the target holds values.
TEST(Ravel, OneElementIsOneStore)
{
    const struct {
        const char* name;
        int type;
        int operand;  // 0 a C scalar, 1 the boolean buffer holding one bit
        int target;   // 0 a C scalar, 1 a fixed-size array, 2 the scratch buffer of the type
        std::string line;
    } rows[] = {
        {"integer into a scalar", TypeInt, 0, 0, "v19 = v18;"},
        {"integer into a fixed-size array", TypeInt, 0, 1, "v19[0] = v18;"},
        {"real into the real buffer", TypeReal, 0, 2, "v6[0] = v18;"},
        {"boolean value into a packed array", TypeBool, 0, 1, "v19[0] = ((unsigned)v18<<31);"},
        {"bit in a word into a scalar", TypeBool, 1, 0, "v19 = ((int)((unsigned)v4[0] >>31));"},
        {"bit in a word into a packed array", TypeBool, 1, 1, "v19[0] = v4[0] ;"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fresh_binding_state();
        // Variable 18, the operand of a C scalar, keeps the target at 19.
        int v = make_variable(r.type, StoreScalar, ScalarShape);
        if (r.operand == 1) {
            v = FirstScratchVar + TypeBool;
            Naming.BufferLen[TypeBool] = 1;
        }
        int z = FirstScratchVar + r.type;
        if (r.target == 0)
            z = make_variable(r.type, StoreScalar, OneElementShape);
        else if (r.target == 1)
            z = make_variable(r.type, StoreFixedArray, make_shape(1, 1));
        const Outcome got = ravel({.node_shape = OneElementShape, .right_shape = ScalarShape}, -1, v, r.type, z);
        EXPECT_EQ(got.lines, opened({r.line}));
        EXPECT_EQ(got.residence, z);
        if (r.target == 2) {
            EXPECT_EQ(Naming.BufferLen[r.type], 1);
        }
    }
}

// An operand known to hold one element is one element whatever its
// node's shape row says, and a buffer records a known count as known: the
// operations that read the buffer then read its element 0, not element v1
// outside their loop.
TEST(Ravel, TheOperandsCountIsKeptKnown)
{
    fresh_binding_state();
    const int s = make_variable(TypeReal, StoreScalar, ScalarShape);
    const Outcome one = ravel({.node_shape = make_shape(1, 1)}, -1, s, TypeReal, FirstScratchVar + TypeReal);
    EXPECT_EQ(one.lines, opened({"v6[0] = v18;"}));
    EXPECT_EQ(Naming.BufferLen[TypeReal], 1);

    fresh_binding_state();
    const int m = make_variable(TypeReal, StoreFixedArray, make_shape(2, 2, {3}));
    const Outcome six = ravel({}, -1, m, TypeReal, FirstScratchVar + TypeReal);
    EXPECT_EQ(six.lines, opened({" r0=6;", "  cad[1] =r0 =6;", "  for (v1=0; v1<6; v1++)", "v6[v1] = v18[v1];"}));
    EXPECT_EQ(Naming.BufferLen[TypeReal], 6);
    EXPECT_EQ(Expr.Saved.BufferFirstLength[TypeReal], 6);
}

// A descriptor takes one element as it takes many: count line, block,
// loop and binding (an array descriptor as a vector one).
TEST(Ravel, OneElementIntoADescriptorIsCopied)
{
    fresh_binding_state();
    const int v = make_variable(TypeInt, StoreScalar, ScalarShape);
    const int z = make_variable(TypeInt, StoreArrayDescriptor, open_matrix());
    const Outcome got = ravel({.node_shape = OneElementShape, .right_shape = ScalarShape}, -1, v, TypeInt, z);
    EXPECT_EQ(got.lines, opened({" r0=1;", "cad[1]=r0;", "INCHEAPPH(v19,inchp1, p1 = (   int  *) cad0 ); /* by INCHEAPP */",
                                 "  for (v1=0; v1<1; v1++)", " p1[v1] = v18;", "  v19.valp = cad0;",
                                 "  v19.reall= cad[1];"}));
}

TEST(Ravel, CopyLoops)
{
    const struct {
        const char* name;
        int type;
        int target;  // 1 a fixed-size array, 2 a descriptor
        bool into_itself;
        Lines lines;
    } rows[] = {
        {"characters into a descriptor", TypeChar, 2, false,
         {"ro3 = (char   *) v18.valp;", " r0=v18.reall;", "cad[1]=r0;",
          "INCHEAPPH(v19,inchp3, p3 = ( char   *) cad0 ); /* by INCHEAPP */", "  for (v1=0; v1<v18.reall; v1++)",
          " p3[v1] = ro3[v1];", "  v19.valp = cad0;", "  v19.reall= cad[1];"}},
        // Packed booleans go word by word.
        {"booleans into a descriptor", TypeBool, 2, false,
         {"ro0 = (  int  *) v18.valp;", " r0=v18.reall;", "cad[1]=r0;",
          "INCHEAPPH(v19,inchp0, p0 = (   int  *) cad0 ); /* by INCHEAPP */",
          "  for (v1=0; v1<(v18.reall+31)>>5; v1++)", " p0[v1] = ro0[v1];", "  v19.valp = cad0;",
          "  v19.reall= cad[1];"}},
        // A fixed-size target needs no count and no block.
        {"integers into a fixed-size array", TypeInt, 1, false,
         {"ro1 = (  int  *) v18.valp;", "  for (v1=0; v1<v18.reall; v1++)", "v19[v1] = ro1[v1];"}},
        // The target's block is the operand's: nothing to copy.
        {"a descriptor into itself", TypeInt, 2, true,
         {"ro1 = (  int  *) v18.valp;", " r0=v18.reall;", "cad[1]=r0;",
          "INCHEAPPH(v18,inchp1, p1 = (   int  *) cad0 ); /* by INCHEAPP */", "  v18.valp = cad0;",
          "  v18.reall= cad[1];"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fresh_binding_state();
        const int m = descriptor(r.type, r.into_itself ? OpenVectorShape : open_matrix());
        int z = m;
        if (!r.into_itself)
            z = r.target == 1 ? make_variable(r.type, StoreFixedArray, make_shape(1, 6))
                              : descriptor(r.type, OpenVectorShape);
        const Outcome got = ravel({}, -1, m, r.type, z);
        EXPECT_EQ(got.lines, opened(r.lines));
        EXPECT_EQ(got.residence, z);
    }
}

// Outside PostUpdateList a buffer target records the count it was given.
TEST(Ravel, ABufferTargetKeepsTheCountInItsSlot)
{
    fresh_binding_state();
    const int m = descriptor(TypeReal, open_matrix());
    const Outcome got = ravel({}, -1, m, TypeReal, FirstScratchVar + TypeReal);
    EXPECT_EQ(got.lines, opened({"ro2 = (double *) v18.valp;", " r0=v18.reall;", "cad[1]=r0;",
                                 "  if (r0 > evbfcap) a_sgrow(2, r0);", "  for (v1=0; v1<v18.reall; v1++)",
                                 "v6[v1] = ro2[v1];", "  cad[31] = cad[1];",
                                 "  if (cad[1] > evbfcap) a_sgrow(2, cad[1]);"}));
    EXPECT_EQ(Naming.REGRNK[TypeReal], 1);
    EXPECT_EQ(Naming.BufferLen[TypeReal], -1);
}

}  // namespace
