// The lines of rotate: PFROTATE's vector and matrix sequences (the row
// split in long long, the bit moves, the whole-row blocks, rotatfx), the
// jump past the moves of a value that may be empty, the count line of a
// fixed-size target, the shortcuts and the stops; MDROTATE's stride lines
// and loop nest along the last axis, GENFL, MDROTATE0's four cases along
// the other axes; and CHECKDMSR's test forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/head.h"
#include "codegen/primitives/rotate.h"
#include "takedrop_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

const std::string Comment = "/*   ROTATE generates the following code */";

// The lines with "{R}" and "{L}" replaced by the names of variables r, l.
Lines named(Lines lines, int r, int l = -1)
{
    for (std::string& s : lines) {
        for (std::size_t at = s.find("{R}"); at != std::string::npos; at = s.find("{R}"))
            s.replace(at, 3, "v" + std::to_string(r));
        for (std::size_t at = s.find("{L}"); at != std::string::npos; at = s.find("{L}"))
            s.replace(at, 3, "v" + std::to_string(l));
    }
    return lines;
}

// The split of a row of w0 units by count C with element size S.
Lines row_split(const std::string& C, const std::string& S)
{
    return {"     if (" + C + " >= 0) {", "       w1 = ((long long)" + C + "*" + S + ")%w0;", "       w2 = w0 - w1;",
            "     } else {", "       w2 = (-(long long)" + C + "*" + S + ")%w0;", "       w1 = w0 - w2;", "     }"};
}

// The split of a row of r8 units along the last axis of an array.
Lines array_split(const std::string& C, const std::string& F)
{
    return {"  if (" + C + ">= 0) {", "     w6 = (long long)" + C + F + "%r8;", "     q6 = r8 - w6;", "     } else {",
            "     q6 = (-(long long)" + C + F + ")%r8;", "     w6 = r8 - q6;", "     }"};
}

// The split along another axis: X the byte factor of blocks, W the block.
Lines axis_split(const std::string& C, const std::string& X, const std::string& W)
{
    const bool block = !W.empty();
    return {"  if (" + C + ">= 0) {",
            "    s1= (" + C + "%r8)" + X + ";",
            block ? "    s2= " + W + " - s1;" : "     s2= r8 - s1;",
            "     } else {",
            "    s2= (-(long long)" + C + "%r8)" + X + ";",
            block ? "    s1= " + W + " - s2;" : "     s1= r8 - s2;",
            "     }"};
}

struct RotateFixture : testing::Test {
    void SetUp() override { fresh_binding_state(); }

    // Z<-L f R: L and R each a constant row or a variable.
    int rotate(Prim f, int lc, int lv, int lt, int rc, int rv, int rt, int z, int node_shape = OpenMatrixShape)
    {
        return apply(PFROTATE, f, lc, lv, lt, rc, rv, rt, z, node_shape);
    }
    CallOutcome stop_of(Prim f, int lc, int lv, int lt, int rc, int rv, int rt, int z)
    {
        return outcome_of([&] { rotate(f, lc, lv, lt, rc, rv, rt, z); });
    }
    // A value of the shape held in the scratch buffer of the type, its
    // lengths recorded when `known`.
    int in_buffer(int type, const std::vector<double>& lengths, bool known)
    {
        double count = 1;
        for (double l : lengths)
            count *= l;
        Naming.REGRNK[type] = static_cast<double>(lengths.size());
        Naming.BufferLen[type] = known ? count : -1;
        Expr.Saved.BufferFirstLength[type] = known ? lengths[0] : -1;
        Expr.Saved.BufferMoreLengths[type] =
            known ? put_reals(std::vector<double>(lengths.begin() + 1, lengths.end())) : -1;
        return FirstScratchVar + type;
    }
};

// ---- vectors and matrices --------------------------------------------

// An integer vector of open length: the jump right after the shape lines
// of TRANSFAD, the label last; two memcpy and no loop.
TEST_F(RotateFixture, AnIntegerVectorOfOpenLengthIsGuardedAndMovedInTwoBlocks)
{
    const int k = make_variable(TypeInt, StoreScalar, ScalarShape);
    const int x = descriptor(TypeInt, OpenVectorShape);
    const int z = descriptor(TypeInt, OpenVectorShape);
    EXPECT_EQ(rotate(Prim::Rotate, -1, k, TypeInt, -1, x, TypeInt, z), 24);
    const Lines lines = code_lines();
    const std::string C = "v" + std::to_string(k);
    EXPECT_TRUE(in_order(lines, joined({{Comment, "if (r0==0) goto l2;", "   q1 = v" + std::to_string(x) + ".reall;",
                                         "   w0 = q1*4;", "   pTarg = (char *) p1;", "   pSrc = (char *)ro1;"},
                                        row_split(C, "4"),
                                        {"      memcpy(pTarg, (pSrc+w1), w2);", "      memcpy((pTarg+w2), pSrc, w1);", "l2:;"}})));
    EXPECT_EQ(lines.back(), "l2:;");
    for (const std::string& l : lines)
        EXPECT_EQ(l.find("for (v1"), std::string::npos) << l;
}

// A vector of known length is never empty: the label, no guard.  Code
// 39 on a vector gives the same lines as code 35.
TEST_F(RotateFixture, AKnownVectorHasNoGuardAndTheFirstAxisOfAVectorIsItsOnlyAxis)
{
    Lines last, first;
    int vector = -1;
    for (Prim f : {Prim::Rotate, Prim::RotateFirst}) {
        fresh_binding_state();
        const int x = descriptor(TypeInt, make_shape(1, 5));
        const int z = descriptor(TypeInt, make_shape(1, 5));
        rotate(f, make_number(2, TypeInt), -1, TypeInt, -1, x, TypeInt, z);
        (f == Prim::Rotate ? last : first) = code_lines();
        vector = x;
    }
    EXPECT_EQ(last, first);
    EXPECT_TRUE(in_order(last, named(joined({{"   q1 = {R}.reall;", "   w0 = q1*4;"}, row_split("2", "4"), {"l2:;"}}), vector)));
    for (const std::string& l : last)
        EXPECT_EQ(l.find("goto"), std::string::npos) << l;
}

// A boolean matrix: the words cleared, the cursor at 0, a row loop of two
// bit moves per row with the size digit 1.
TEST_F(RotateFixture, ABooleanMatrixAppendsEachRowInTwoBitMoves)
{
    const int k = make_variable(TypeInt, StoreScalar, ScalarShape);
    const int x = descriptor(TypeBool, make_shape(2, 3, {40}));
    const int z = descriptor(TypeBool, make_shape(2, 3, {40}));
    rotate(Prim::Rotate, -1, k, TypeInt, -1, x, TypeBool, z);
    const std::string C = "v" + std::to_string(k);
    EXPECT_TRUE(in_order(code_lines(),
                         joined({{Comment, "  for (v1=0; v1<(r0+31)>>5; v1++)", "qw= qi= 0;", "   q1 = 3;", "   q2 = 40;",
                                  "   w0 = q2*1;", "  v3= -q2;", "   for (v1=0; v1<q1; v1++) {"},
                                 row_split(C, "1"),
                                 {"  v3+= q2;", "  sw= v3+w1>>5; si= v3+w1&msk;", "  bitsmov1( p0, ro0, sw, si, w2);",
                                  "  sw= v3>>5; si= v3&msk;", "  bitsmov1( p0, ro0, sw, si, w1);", "  }", "l2:;"}})));
}

// A boolean vector: one pass, the two cursor lines inside it, and q2 set
// from q1 for the row offset.
TEST_F(RotateFixture, ABooleanVectorTakesOnePassWithItsRowLengthInQ2)
{
    const int x = descriptor(TypeBool, make_shape(1, 40));
    const int z = descriptor(TypeBool, make_shape(1, 40));
    rotate(Prim::Rotate, make_number(1, TypeInt), -1, TypeInt, -1, x, TypeBool, z);
    EXPECT_TRUE(in_order(code_lines(), joined({{"   q1 = v" + std::to_string(x) + ".reall;", "   q2 = q1;", "   w0 = q1*1;", "  v3= -q2;",
                                                "   for (v1=0; v1<1; v1++) {", "   pTarg = (char *) p0;",
                                                "   pSrc = (char *)ro0;"},
                                               row_split("1", "1"),
                                               {"  v3+= q2;", "  sw= v3>>5; si= v3&msk;", "  }", "l2:;"}})));
}

// Rows of a matrix by a count vector: each row by its element v1.
TEST_F(RotateFixture, ACountVectorGivesEachRowItsOwnCount)
{
    const int k = descriptor(TypeInt, make_shape(1, 3));
    const int x = descriptor(TypeInt, make_shape(2, 3, {4}));
    const int z = descriptor(TypeInt, make_shape(2, 3, {4}));
    rotate(Prim::Rotate, -1, k, TypeInt, -1, x, TypeInt, z);
    EXPECT_TRUE(in_order(code_lines(), joined({{"   q1 = 3;", "   q2 = 4;", "   w0 = q2*4;", "   for (v1=0; v1<q1; v1++) {"},
                                               row_split("lo1[v1]", "4"),
                                               {"      pTarg += w0;", "      pSrc += w0;", "     }", "l2:;"}})));
}

// Along the first axis by one count: whole rows in two blocks; a
// constant count writes only its branch of the split.
TEST_F(RotateFixture, TheFirstAxisByOneCountMovesTwoBlocksOfRows)
{
    const int k = make_variable(TypeInt, StoreScalar, ScalarShape);
    const int x = descriptor(TypeInt, make_shape(2, 3, {4}));
    const int z = descriptor(TypeInt, make_shape(2, 3, {4}));
    rotate(Prim::RotateFirst, -1, k, TypeInt, -1, x, TypeInt, z);
    const std::string C = "v" + std::to_string(k);
    EXPECT_TRUE(in_order(code_lines(), {"   r0 = v" + std::to_string(x) + ".reall;", "   q1 = 3;", "   q2 = 4;", "  if (" + C + " >= 0) {",
                                        "    w1 = (" + C + "%q1) *4*q2;", "     w2 = r0 * 4 - w1;", "   } else {",
                                        "     w2 = ((-(long long)" + C + ")%q1) *4*q2;", "     w1 = r0 * 4 - w2;", "   }",
                                        "   pTarg = (char *) p1;", "   pSrc = (char *)ro1;",
                                        "   memcpy(pTarg, (pSrc+w1), w2);", "   memcpy((pTarg+w2), pSrc, w1);", "l2:;"}));
    struct Row {
        double count;
        Lines want;
        std::string absent;
    } rows[] = {
        {2, {"    w1 = (2%q1) *4*q2;", "     w2 = r0 * 4 - w1;"}, "     w2 = ((-(long long)"},
        {-1, {"     w2 = ((-(long long)(-1))%q1) *4*q2;", "     w1 = r0 * 4 - w2;"}, "    w1 = ("},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.count);
        fresh_binding_state();
        const int x2 = descriptor(TypeInt, make_shape(2, 3, {4}));
        const int z2 = descriptor(TypeInt, make_shape(2, 3, {4}));
        rotate(Prim::RotateFirst, make_number(r.count, TypeInt), -1, TypeInt, -1, x2, TypeInt, z2);
        const Lines lines = code_lines();
        EXPECT_TRUE(in_order(lines, r.want));
        for (const std::string& l : lines) {
            EXPECT_NE(l.rfind("  if (", 0), 0u) << l;
            EXPECT_NE(l, "   } else {");
            EXPECT_EQ(l.find(r.absent), std::string::npos) << l;
        }
    }
}

// A boolean matrix along the first axis by one count: the one pass of two
// bit moves over the whole stream.
TEST_F(RotateFixture, BooleanRowsAlongTheFirstAxisMoveAsOneBitStream)
{
    const int x = descriptor(TypeBool, make_shape(2, 3, {40}));
    const int z = descriptor(TypeBool, make_shape(2, 3, {40}));
    rotate(Prim::RotateFirst, make_number(1, TypeInt), -1, TypeInt, -1, x, TypeBool, z);
    EXPECT_TRUE(in_order(code_lines(), {"    w1 = (1%q1) *1*q2;", "     w2 = r0 * 1 - w1;", "   for (v1=0; v1<1; v1++) {",
                                        "   sw= w1>>5;", "   si= w1&msk;", "  bitsmov1( p0, ro0, sw, si, w2);",
                                        "  sw= si= 0;", "  bitsmov1( p0, ro0, sw, si, w1);", "  }", "l2:;"}));
}

// Along the first axis by a count vector: rotatfx of the element type,
// the flag for integers (1) and packed booleans (0), m for another target.
TEST_F(RotateFixture, TheFirstAxisByACountVectorCallsRotatfx)
{
    struct Row {
        int xtype, ztype;
        std::string call;
    } rows[] = {
        {TypeInt, TypeInt, "rotatfxi( p1, lo1, ro1, 1, q1, q2);"},
        {TypeBool, TypeBool, "rotatfxi( p0, lo1, ro0, 0, q1, q2);"},
        {TypeReal, TypeReal, "rotatfxd( p2, lo1, ro2, q1, q2);"},
        {TypeChar, TypeChar, "rotatfxc( p3, lo1, ro3, q1, q2);"},
        {TypeInt, TypeReal, "rotatfxm( p2, lo1, ro1, q1, q2);"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.call);
        fresh_binding_state();
        const int k = descriptor(TypeInt, make_shape(1, 4));
        const int x = descriptor(r.xtype, make_shape(2, 3, {4}));
        const int z = descriptor(r.ztype, make_shape(2, 3, {4}));
        rotate(Prim::RotateFirst, -1, k, TypeInt, -1, x, r.xtype, z);
        EXPECT_TRUE(in_order(code_lines(), {r.call, "l2:;"}));
    }
}

// A progression count vector has no table of its own: rotatfx reads the
// table the file declares for it.
TEST_F(RotateFixture, AProgressionOfCountsIsReadFromItsTable)
{
    const int k = make_progression(0, 1, TypeInt, 3);
    const int x = descriptor(TypeInt, make_shape(2, 2, {3}));
    const int z = descriptor(TypeInt, make_shape(2, 2, {3}));
    rotate(Prim::RotateFirst, k, -1, TypeInt, -1, x, TypeInt, z);
    EXPECT_TRUE(in_order(code_lines(), {"rotatfxi( p1, c" + std::to_string(k) + ", ro1, 1, q1, q2);"}));
}

// The shape lines of a matrix by where it is: a buffer of open lengths
// (its slots, 22 and 23 for integers, 42 and 43 for characters), a
// buffer of known lengths, a descriptor of open lengths (with r0 from its
// reall along the first axis).
TEST_F(RotateFixture, TheShapeLinesOfAMatrixComeFromWhereItIs)
{
    struct Row {
        const char* name;
        int type;
        int place;  // 0 open buffer, 1 known buffer, 2 open descriptor
        Prim code;
        Lines want;
    } rows[] = {
        {"integer buffer", TypeInt, 0, Prim::Rotate, {"   q1 = cad[22];", "   q2 = cad[23];"}},
        {"character buffer", TypeChar, 0, Prim::Rotate, {"   q1 = cad[42];", "   q2 = cad[43];"}},
        {"known buffer", TypeInt, 1, Prim::Rotate, {"   q1 = 3;", "   q2 = 4;"}},
        {"open descriptor", TypeInt, 2, Prim::RotateFirst, {"   r0 = {R}.reall;", "   q1 = {R}.dims[0];", "   q2 = {R}.dims[1];"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fresh_binding_state();
        const int x = r.place == 2 ? descriptor(r.type, OpenMatrixShape) : in_buffer(r.type, {3, 4}, r.place == 1);
        const int z = descriptor(r.type, OpenMatrixShape);
        rotate(r.code, make_number(1, TypeInt), -1, TypeInt, -1, x, r.type, z);
        EXPECT_TRUE(in_order(code_lines(), named(r.want, x)));
    }
}

// A fixed-size target gets no count line from TRANSFAD: rotate writes r0
// before the jump and the moves read it.
TEST_F(RotateFixture, AFixedSizeTargetHasItsCountWritten)
{
    const int x = descriptor(TypeInt, OpenVectorShape);
    const int z = make_variable(TypeInt, StoreFixedArray, make_shape(1, 5));
    rotate(Prim::Rotate, make_number(1, TypeInt), -1, TypeInt, -1, x, TypeInt, z);
    EXPECT_TRUE(in_order(code_lines(), {"  r0=v" + std::to_string(x) + ".reall;", "if (r0==0) goto l2;"}));
}

// A one-element right operand is stored whatever the counts are; its
// result is 1, also with a real count.
TEST_F(RotateFixture, OneElementIsStoredAsItIs)
{
    const int x = descriptor(TypeInt, OneElementShape);
    const int z = descriptor(TypeInt, OneElementShape);
    EXPECT_EQ(rotate(Prim::Rotate, make_number(1.5, TypeReal), -1, TypeReal, -1, x, TypeInt, z), 1);
    for (const std::string& l : code_lines()) {
        EXPECT_EQ(l.find("memcpy"), std::string::npos) << l;
        EXPECT_EQ(l.find("w0"), std::string::npos) << l;
    }
}

// The stops of vectors and matrices.
TEST_F(RotateFixture, CountsThatFitNoFormStop)
{
    struct Row {
        const char* name;
        Prim code;
        int ltype;
        int lshape;  // of a descriptor count, or -1 for the scalar 1.5
        int rshape;
        std::string text;
    } rows[] = {
        {"a real count on a vector", Prim::Rotate, TypeReal, -1, 0, "Left argument for dyadic $ must be boolean or integer"},
        {"a real count on a matrix", Prim::Rotate, TypeReal, -1, 1, "Left argument for dyadic $ must be boolean or integer"},
        {"a character count on rank 3", Prim::Rotate, TypeChar, -1, 2, "Left argument for dyadic $ must be boolean or integer"},
        {"a count vector on a vector", Prim::Rotate, TypeInt, 3, 0, "Case not implemented, LRANK=1 RRANK=1"},
        {"counts of rank 2 on a matrix", Prim::Rotate, TypeInt, 4, 1, "RANK ERROR IN A$B"},
        {"counts of rank 1 on rank 3", Prim::Rotate, TypeInt, 3, 2, "RANK ERROR IN A$B"},
        {"axis 1 of a vector", Prim::RotateAxis1, TypeInt, -1, 0, "Axis specification wrong, may due to []IO=1."},
        {"axis 3 of rank 3", Prim::RotateAxis3, TypeInt, -1, 2, "Axis specification wrong, may due to []IO=1."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fresh_binding_state();
        const int shapes[] = {make_shape(1, -2), make_shape(2, -2, {-2}), make_shape(3, -2, {-2, -2})};
        const int x = descriptor(TypeInt, shapes[r.rshape]);
        const int z = descriptor(TypeInt, shapes[r.rshape]);
        int lc = -1, lv = -1;
        if (r.lshape < 0 && r.ltype == TypeChar)
            lc = make_character('A');
        else if (r.lshape < 0)
            lc = make_number(r.ltype == TypeReal ? 1.5 : 1, r.ltype);
        else
            lv = descriptor(r.ltype, r.lshape == 3 ? make_shape(1, -2) : make_shape(2, -2, {-2}));
        const CallOutcome got = stop_of(r.code, lc, lv, r.ltype, -1, x, TypeInt, z);
        EXPECT_TRUE(got.stopped);
        EXPECT_NE(got.output.find(r.text), std::string::npos) << got.output;
    }
}

// A count vector on a matrix is checked against the rows (or, along the
// first axis, the columns): known lengths at compile time, open ones by
// a run-time test.
TEST_F(RotateFixture, ACountVectorIsCheckedAgainstTheMatrix)
{
    const int x = descriptor(TypeInt, make_shape(2, 2, {3}));
    const int z = descriptor(TypeInt, make_shape(2, 2, {3}));
    const CallOutcome known = stop_of(Prim::Rotate, -1, make_variable(TypeInt, StoreFixedArray, make_shape(1, 3)),
                                      TypeInt, -1, x, TypeInt, z);
    EXPECT_TRUE(known.stopped);
    EXPECT_NE(known.output.find("LENGTH ERROR in A$[1]B \n"), std::string::npos) << known.output;

    fresh_binding_state();
    const int k = descriptor(TypeInt, make_shape(1, -2));
    const int open = descriptor(TypeInt, make_shape(2, -2, {-2}));
    rotate(Prim::RotateFirst, -1, k, TypeInt, -1, open, TypeInt, descriptor(TypeInt, OpenMatrixShape));
    EXPECT_TRUE(in_order(code_lines(), named({"if ({R}.dims[1]!= {L}.reall)", "  LEMSG(" + std::to_string(node_in_hand()) + "," + std::to_string(GenLine) + ");",
                                              "if (r0==0) goto l2;"},
                                             open, k)));
}

// ---- arrays ----------------------------------------------------------

// The worked example: an integer array of rank 3 and open lengths along
// its last axis by an integer matrix of counts in a variable.
TEST_F(RotateFixture, RankThreeAlongTheLastAxisByAMatrixOfCounts)
{
    const int k = descriptor(TypeInt, make_shape(2, -2, {-2}));
    const int x = descriptor(TypeInt, make_shape(3, -2, {-2, -2}));
    const int z = descriptor(TypeInt, make_shape(3, -2, {-2, -2}));
    EXPECT_EQ(rotate(Prim::Rotate, -1, k, TypeInt, -1, x, TypeInt, z), 1);
    EXPECT_TRUE(in_order(code_lines(),
                         named(joined({{"if (r0==0) goto l2;", "   dl[2]= t = 1;", "  for (u0=2; u0<3; u0++)",
                                        "  vdl[u0]= dl[u0];", "  for (u0=0; u0<2; u0++)", "  vdl[u0]= dl[u0]/{R}.dims[2];",
                                        "   pTarg= (char *)  p1; pSrc= (char *) ro1;",
                                        "   r8= 4*{R}.dims[2];", "  for (u0=0; u0<{R}.dims[0]; u0++)", "{w0= u0*dl[0];",
                                        " q0= u0*vdl[0];", "  for (u1=0; u1<{R}.dims[1]; u1++)", "{w1= u1*dl[1];",
                                        " q1= lo1[q0+u1];"},
                                       array_split("q1", "*4"),
                                       {"   memcpy(pTarg, (pSrc+w6), q6);", "   memcpy((pTarg+q6), pSrc, w6);",
                                        "   pTarg+= r8; pSrc+= r8;}}", "l2:;"}}),
                               x, k)));
}

TEST_F(RotateFixture, GenflWritesTheStrideLoopHead)
{
    fresh_binding_state();
    GENFL(0, 2);
    EXPECT_EQ(code_lines(), Lines{"  for (u0=0; u0<2; u0++)"});
}

// A single count: no rank test, no vdl and no q lines; a matrix of rank 2
// with one count held in a 1x1 matrix has one level and one brace.
TEST_F(RotateFixture, ASingleCountNeedsNoCountStrides)
{
    const int k = descriptor(TypeInt, make_shape(2, 1, {1}));
    const int x = descriptor(TypeInt, make_shape(2, -2, {-2}));
    const int z = descriptor(TypeInt, make_shape(2, -2, {-2}));
    rotate(Prim::Rotate, -1, k, TypeInt, -1, x, TypeInt, z);
    const Lines lines = code_lines();
    EXPECT_TRUE(in_order(lines, named({"   r8= 4*{R}.dims[1];", "  for (u0=0; u0<{R}.dims[0]; u0++)", "{w0= u0*dl[0];",
                                       "  if (lo1[0 ]>= 0) {", "   pTarg+= r8; pSrc+= r8;}"},
                                      x)));
    for (const std::string& l : lines) {
        EXPECT_EQ(l.find("vdl"), std::string::npos) << l;
        EXPECT_EQ(l.find(" q0="), std::string::npos) << l;
    }
}

// Booleans along the last axis: the words cleared, r8 in bits, no size
// factor, two bit moves per row; characters keep the factor 1 of r8 but
// none in the split.
TEST_F(RotateFixture, BooleanAndCharacterRowsOfAnArray)
{
    const int x = make_variable(TypeBool, StoreFixedArray, make_shape(3, 2, {3, 33}));
    const int z = descriptor(TypeBool, make_shape(3, 2, {3, 33}));
    rotate(Prim::Rotate, make_number(1, TypeInt), -1, TypeInt, -1, x, TypeBool, z);
    EXPECT_TRUE(in_order(code_lines(), named(joined({{"  for (v1=0; v1<(r0+31)>>5; v1++)", "   qw= qi= 0;", "   r8= 33; v3= -r8;",
                                                "  for (u0=0; u0<2; u0++)", "{w0= u0*99;", "  for (u1=0; u1<3; u1++)",
                                                "{w1= u1*33;"},
                                               array_split("1", ""),
                                               {"  v3+= r8;", "  sw= v3+w6>>5; si= v3+w6&msk;",
                                                "  bitsmov1( p0, {R}, sw, si, q6);", "sw= v3>>5; si= v3&msk;",
                                                "  bitsmov1( p0, {R}, sw, si, w6);", "   }}", "l2:;"}}), x)));
    fresh_binding_state();
    const int c = make_variable(TypeChar, StoreFixedArray, make_shape(3, 2, {3, 4}));
    rotate(Prim::Rotate, make_number(1, TypeInt), -1, TypeInt, -1, c, TypeChar, descriptor(TypeChar, make_shape(3, 2, {3, 4})));
    EXPECT_TRUE(in_order(code_lines(), joined({{"   r8= 1*4;"}, array_split("1", "")})));
}

// Known lengths give the strides as numbers: the right stride in the w
// lines, the counts' stride in the q lines, no dl or vdl lines.
TEST_F(RotateFixture, KnownLengthsGiveTheStridesAsNumbers)
{
    const int k = descriptor(TypeInt, make_shape(2, -2, {-2}));
    const int x = make_variable(TypeInt, StoreFixedArray, make_shape(3, 2, {3, 5}));
    rotate(Prim::Rotate, -1, k, TypeInt, -1, x, TypeInt, descriptor(TypeInt, make_shape(3, 2, {3, 5})));
    const Lines lines = code_lines();
    EXPECT_TRUE(in_order(lines, {"{w0= u0*15;", " q0= u0*3;", "{w1= u1*5;", " q1= lo1[q0+u1];"}));
    for (const std::string& l : lines)
        EXPECT_EQ(l.find("dl["), std::string::npos) << l;
}

// ---- other axes ------------------------------------------------------

struct AxisRow {
    const char* name;
    Prim code;
    int type;
    std::vector<double> lengths;  // negative: open
    bool counts;                  // an array of counts (else the one count 1)
    Lines want;
};

void expect_axis_rows(RotateFixture& f, const std::vector<AxisRow>& rows)
{
    for (const AxisRow& r : rows) {
        SCOPED_TRACE(r.name);
        fresh_binding_state();
        const int R = static_cast<int>(r.lengths.size());
        const int shape = make_shape(R, r.lengths[0], std::vector<double>(r.lengths.begin() + 1, r.lengths.end()));
        const bool known = r.lengths[0] >= 0;
        const int x = known ? make_variable(r.type, StoreFixedArray, shape) : descriptor(r.type, shape);
        const int z = descriptor(r.type, shape);
        int lc = -1, lv = -1;
        if (r.counts)
            lv = descriptor(TypeInt, make_shape(R - 1, -2, std::vector<double>(static_cast<std::size_t>(R - 2), -2)));
        else
            lc = make_number(1, TypeInt);
        f.rotate(r.code, lc, lv, TypeInt, -1, x, r.type, z);
        EXPECT_TRUE(in_order(code_lines(), named(r.want, x, lv)));
    }
}

// One count: blocks of the rotated axis and all later ones.
TEST_F(RotateFixture, OneCountAlongAnotherAxisMovesBlocks)
{
    expect_axis_rows(*this, {
        {"first axis, open count", Prim::RotateFirst, TypeInt, {-2, -2, -2}, false,
         joined({{"   pTarg= (char *)  p1;", "   pSrc= (char *) ro1;", "  w0= 4*r0;", "  r8= {R}.dims[0];"},
                 axis_split("1", "*dl[0]*4", "w0"),
                 {"   memcpy(pTarg, (pSrc+s1), s2);", "   memcpy((pTarg+s2), pSrc, s1);", "l2:;"}})},
        {"first axis of characters", Prim::RotateFirst, TypeChar, {-2, -2, -2}, false,
         joined({{"  w0= r0;"}, axis_split("1", "*dl[0]", "w0")})},
        {"first axis, ten known integers", Prim::RotateFirst, TypeInt, {2, 5, 1}, false, {"  w0= 40;", "  r8= 2;"}},
        {"axis 1, known 2x3x5", Prim::RotateAxis1, TypeInt, {2, 3, 5}, false,
         joined({{"  w1= 4*15;", "  r8= 3;", "  for (u0=0; u0<2; u0++)", "{w0= u0*15;"}, axis_split("1", "*5*4", "w1"),
                 {"   pTarg+= w1; pSrc+= w1;}"}})},
        {"axis 1, open lengths", Prim::RotateAxis1, TypeInt, {-2, -2, -2}, false, {"  w1= 4*dl[0];"}},
        {"booleans along the first axis", Prim::RotateFirst, TypeBool, {-2, -2, -2}, false,
         {"  for (v1=0; v1<(r0+31)>>5; v1++)", "  w0= r0;", "  r8= {R}.dims[0]; v3= -w0; qi= qw= 0;",
          "   for (s3=0; s3<1; s3++) {v3+= w0;", "sw= v3+s1>>5; si= v3+s1&msk;", "bitsmov1( p0, ro0, sw, si, s2);",
          "sw= v3>>5; si= v3&msk;", "bitsmov1( p0, ro0, sw, si, s1);", "   }"}},
        {"booleans along axis 2 of rank 4", Prim::RotateAxis2, TypeBool, {-2, -2, -2, -2}, false,
         {"   v3+= w2;", "   }}"}},
    });
}

// An array of counts: two element loops per row along the axis.
TEST_F(RotateFixture, AnArrayOfCountsCopiesEachRowInTwoLoops)
{
    expect_axis_rows(*this, {
        {"axis 1, open lengths (the worked example)", Prim::RotateAxis1, TypeInt, {-2, -2, -2}, true,
         joined({{"  r8= {R}.dims[1];", "  for (u0=0; u0<{R}.dims[0]; u0++)", "{w0= u0*dl[0];", " q0= u0*vdl[0];",
                  "  for (u2=0; u2<{R}.dims[2]; u2++)", "{w2= u2*dl[2];", " q1= lo1[q0+u2];"},
                 axis_split("q1", "", ""),
                 {"  for (u1=0; u1<s2; u1++)", "   p1[w0+u2+u1*dl[1]]= ro1[w0+u2+(u1+s1)*dl[1]];",
                  "  for (u1=0; u1<s1; u1++)", "   p1[w0+u2+(u1+s2)*dl[1]]= ro1[w0+u2+u1*dl[1]];", "   }}", "l2:;"}})},
        {"first axis", Prim::RotateFirst, TypeInt, {-2, -2, -2}, true,
         {"  for (u1=0; u1<{R}.dims[1]; u1++)", "{w1= u1*dl[1];", " q1= u1*vdl[1];", "  for (u2=0; u2<{R}.dims[2]; u2++)",
          "{w2= u2*dl[2];", " q0= lo1[q1+u2];", "  for (u0=0; u0<s2; u0++)",
          "   p1[w1+u2+u0*dl[0]]= ro1[w1+u2+(u0+s1)*dl[0]];", "   }}"}},
        {"booleans along axis 1", Prim::RotateAxis1, TypeBool, {-2, -2, -2}, true,
         {"  for (u1=0; u1<s2; u1++)", "  { qi= w0+u2+u1*dl[1]; sw= w0+u2+(u1+s1)*dl[1]; si= sw&msk;",
          "    qw= qi>>5; t= ro0[sw>>5];", "    if (((unsigned)t<<si)&lfb)", "       p0[qw]=  p0[qw]|lfb>>(qi&msk);}",
          "  for (u1=0; u1<s1; u1++)", "  { qi= w0+u2+(u1+s2)*dl[1]; sw= w0+u2+u1*dl[1]; si= sw&msk;", "   }}"}},
    });
}

// ---- the checks of the counts ----------------------------------------

// Where each side is: K known (a fixed-size array), D a descriptor of
// open lengths, B a scratch buffer of open lengths, BK a buffer of known
// lengths, V a vector descriptor.
enum class At { Known, Descriptor, Buffer, KnownBuffer, VectorDescriptor };

struct CheckRow {
    const char* name;
    At left, right;
    int axis;
    Lines want;  // {L} {R} the variables; the LEMSG line follows each test
};

struct CheckFixture : RotateFixture {
    int place(At at, int type, const std::vector<double>& lengths)
    {
        const int R = static_cast<int>(lengths.size());
        const std::vector<double> more(lengths.begin() + 1, lengths.end());
        switch (at) {
        case At::Known: return make_variable(type, StoreFixedArray, make_shape(R, lengths[0], more));
        case At::Descriptor: return descriptor(type, make_shape(R, -2, std::vector<double>(more.size(), -2)));
        case At::VectorDescriptor: return descriptor(type, make_shape(1, -2));
        case At::Buffer: return in_buffer(type, lengths, false);
        case At::KnownBuffer: return in_buffer(type, lengths, true);
        }
        return -1;
    }
    Lines check(const CheckRow& r)
    {
        fresh_binding_state();
        const std::vector<double> right = r.left == At::VectorDescriptor ? std::vector<double>{2, 3}
                                                                          : std::vector<double>{2, 3, 4};
        std::vector<double> left(right);
        left.erase(left.begin() + r.axis);
        // the right operand is real where both sides are buffers
        const int rtype = r.left == At::Buffer && r.right == At::Buffer ? TypeReal : TypeInt;
        lv = place(r.left, TypeInt, left);
        rv = place(r.right, rtype, right);
        compile_node(TypeInt, OpenMatrixShape);
        set_left(-1, lv, TypeInt);
        set_right(-1, rv, rtype);
        RotateState s;
        s.LeftIsSingle = 0;
        rotate_left_lengths(Naming, s);
        CHECKDMSR(Naming, s, r.axis);
        return code_lines();
    }
    int lv = -1, rv = -1;
};

TEST_F(CheckFixture, EachSideIsNamedWhereItsLengthsAre)
{
    const std::vector<CheckRow> rows = {
        {"A: counts known, X open", At::Known, At::Descriptor, 1, {"if ({R}.dims[0]!= 2)", "if ({R}.dims[2]!= 4)"}},
        {"B: counts in a buffer, X open", At::Buffer, At::Descriptor, 1, {"if ({R}.dims[0]!= cad[22])", "if ({R}.dims[2]!= cad[23])"}},
        {"C: counts in a known buffer", At::KnownBuffer, At::Descriptor, 0, {"if ({R}.dims[1]!= 3)", "if ({R}.dims[2]!= 4)"}},
        {"D: both open", At::Descriptor, At::Descriptor, 2, {"if ({R}.dims[0]!= {L}.dims[0])", "if ({R}.dims[1]!= {L}.dims[1])"}},
        {"E: X known, counts open", At::Descriptor, At::Known, 1, {"if ({L}.dims[0] != 2)", "if ({L}.dims[1] != 4)"}},
        {"F: X in a buffer, counts open", At::Descriptor, At::Buffer, 0, {"if ({L}.dims[0]!= cad[23])", "if ({L}.dims[1]!= cad[24])"}},
        {"G: X in a known buffer", At::Descriptor, At::KnownBuffer, 2, {"if ({L}.dims[0]!= 2)", "if ({L}.dims[1]!= 3)"}},
        {"X in a buffer, counts known", At::Known, At::Buffer, 1, {"if (cad[22]!= 2)", "if (cad[24]!= 4)"}},
        {"both in buffers", At::Buffer, At::Buffer, 1, {"if (cad[22]!= cad[32])", "if (cad[23]!= cad[34])"}},
        {"a count vector on a matrix", At::VectorDescriptor, At::Descriptor, 1, {"if ({R}.dims[0]!= {L}.reall)"}},
    };
    for (const CheckRow& r : rows) {
        SCOPED_TRACE(r.name);
        const Lines lines = check(r);
        const std::string lemsg = "  LEMSG(" + std::to_string(node_in_hand()) + "," + std::to_string(GenLine) + ");";
        Lines want;
        for (const std::string& l : named(r.want, rv, lv)) {
            want.push_back(l);
            want.push_back(lemsg);
        }
        EXPECT_EQ(lines, want);
    }
}

// Known lengths on both sides: nothing when they fit, the stop naming
// the axis when one differs; one count needs no test at all.
TEST_F(CheckFixture, KnownLengthsAreComparedAtCompileTime)
{
    EXPECT_TRUE(check({"fit", At::Known, At::Known, 1, {}}).empty());
    fresh_binding_state();
    const int l = make_variable(TypeInt, StoreFixedArray, make_shape(2, 2, {5}));
    const int x = make_variable(TypeInt, StoreFixedArray, make_shape(3, 2, {3, 4}));
    compile_node(TypeInt, OpenMatrixShape);
    set_left(-1, l, TypeInt);
    set_right(-1, x, TypeInt);
    RotateState s;
    s.LeftIsSingle = 0;
    rotate_left_lengths(Naming, s);
    const CallOutcome got = outcome_of([&s] { CHECKDMSR(Naming, s, 1); });
    EXPECT_TRUE(got.stopped);
    EXPECT_NE(got.output.find("LENGTH ERROR in A$[1]B \n"), std::string::npos) << got.output;

    fresh_binding_state();
    compile_node(TypeInt, OpenMatrixShape);
    set_left(make_number(2, TypeInt), -1, TypeInt);
    set_right(-1, descriptor(TypeInt, make_shape(3, -2, {-2, -2})), TypeInt);
    RotateState single;
    single.LeftIsSingle = 1;
    CHECKDMSR(Naming, single, 0);
    EXPECT_TRUE(code_lines().empty());
    EXPECT_FALSE(single.RightDimsKnown);
}

}  // namespace
