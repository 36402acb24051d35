// The lines of catenate (PFCATENA, MDCATENA, MDCATENA0) and of QOPBOOL.
// Each row makes the operands (descriptor variables 18 and 19 unless it
// says otherwise) and the target, and names the blocks of lines that the
// generator must write, each block contiguous, the blocks in order; the
// lines of the bookkeeping around them (the count, the heap block, the
// binding) are its own tests'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/primitives/catenate.h"
#include "join_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;
using namespace kavtest::join;

namespace {

// Takes the Join by value so that it can fill in a missing op. A negative op means the row named
// none and becomes plain catenate, the last-axis form. The first-axis tests set CatenateFirst
// themselves, and that value passes through untouched.
CallOutcome catenate(Join c)
{
    if (c.op < 0)
        c.op = code(Prim::Catenate);
    return compile_join(c, PFCATENA);
}

// The two-vector test wants this line directly before the count line, in one block, so the
// generator may write nothing between the two.
const std::string Opening = "/***** PFCATENA *****/";

// ---- vectors ---------------------------------------------------------------

// The 3 and 4 example step by step: count, left loop, offset, right loop.
TEST(Catenate, TwoKnownVectorsStepByStep)
{
    const CallOutcome got = catenate({.shape = vec(7),
                                      .left = {TypeInt, vec(3), StoreFixedArray},
                                      .right = {TypeInt, vec(4), StoreFixedArray}});
    // The offset j is the left count, so the right loop fills p1[3] to p1[6] and the two loops
    // together write the 7 elements counted in r0. The count and the loops are separate blocks
    // because other lines may stand between them, but none may split the loops from the offset.
    EXPECT_TRUE(has_blocks(got.lines, {{Opening, "  r0 = cad[1]= 3+4;"},
                                       {"  for (v1=0; v1<3; v1++)", "      p1[v1] = v18[v1];", "j= 3;",
                                        "  for (v1=0; v1<4; v1++)", "      p1[v1+j]= v19[v1];"}}));
}

// The routes of a vector result, by operand kind and type.
TEST(Catenate, VectorRoutes)
{
        // The target pointer follows the result type: p0 for packed booleans, p1 for integers, p2
        // for reals. Packed elements fill a word from its top bit. With 40 left bits, th is 71>>5
        // = 2 words, j is 1 and the right part starts at bit 8 of word 1, so bitsmov0 must shift
        // it; with 64 left bits the remainder is 0 and whole words are copied to p0[2] onward. A
        // single bit appended after 40 is ORed into p0[1], but after 64 it starts p0[2], whose old
        // content must be dropped first.
        std::vector<JoinRow> rows = {
        {"a scalar then a vector: element 0, then the right part from 1",
         {.left = {TypeInt, Scalar, StoreScalar}, .right = {TypeInt, OpenVector}},
         {{"  r0 = cad[1]= 1+v19.reall;"}, {"   p1[0] = v18;", "j= 1;", "  for (v1=0; v1<v19.reall; v1++)"}}},
        {"a vector then a scalar", {.left = {TypeInt, OpenVector}, .right = {TypeInt, Scalar, StoreScalar}},
         {{"  for (v1=0; v1<v18.reall; v1++)", "      p1[v1] = lo1[v1];", "   p1[v18.reall]= v19;"}}},
        {"booleans beside integers: boolcvi",
         {.left = {TypeBool, OpenVector}, .right = {TypeInt, OpenVector}},
         {{"boolcvi( p1,lo0,0,v18.reall);", "j= v18.reall;"}}},
        {"integers beside booleans", {.left = {TypeInt, OpenVector}, .right = {TypeBool, OpenVector}},
         {{"boolcvi( p1,ro0,v18.reall,v19.reall);"}}},
        {"booleans beside reals: boolcvd",
         {.type = TypeReal, .left = {TypeBool, OpenVector}, .right = {TypeReal, OpenVector}},
         {{"boolcvd( p2,lo0,0,v18.reall);"}}},
        {"two packed vectors: whole left words, then aligned words or bitsmov0",
         {.type = TypeBool, .left = {TypeBool, OpenVector}, .right = {TypeBool, OpenVector}},
         {{"th= (31+v18.reall)>>5;", "  for (v1=0; v1<th; v1++)", "      p0[v1] = lo0[v1];",
           "  if( th == 0 && r0 != 0 )", "      p0[v1] =  0;", "j= v18.reall>>5;", "if ((i=v18.reall&msk) == 0)",
           "  for (v1=0; v1<(v19.reall+31)>>5; v1++)", "      p0[v1+j]= ro0[v1];", "    else",
           "bitsmov0( p0, ro0, j, v19.reall, i);"}}},
        {"a packed vector then a bit of a C scalar: the word is cleared at a word boundary",
         {.type = TypeBool, .left = {TypeBool, OpenVector}, .right = {TypeBool, Scalar, StoreScalar}},
         {{" p0[v18.reall>>5]=((v18.reall&msk)? p0[v18.reall>>5]:0)|(unsigned)v19<<31-(msk&v18.reall);"}}},
        {"a one-element packed vector on the left: its bit, unsigned, into the top bit",
         {.type = TypeBool, .left = {TypeBool, vec(1)}, .right = {TypeBool, OpenVector}},
         {{"   p0[0] = (unsigned)((int)((unsigned)lo0[0 ]>>31))<<31;", "j= v18.reall>>5;"}}},
        {"a one-element packed vector beside integers: its bit as the value",
         {.left = {TypeBool, vec(1)}, .right = {TypeInt, OpenVector}},
         {{"   p1[0] = ((int)((unsigned)lo0[0 ]>>31));"}}},
        {"integers then a one-element packed vector", {.left = {TypeInt, OpenVector}, .right = {TypeBool, vec(1)}},
         {{"   p1[v18.reall]= ((int)((unsigned)ro0[0]>>31));"}}},
    };
    // The loop below generates each row a second time to prove that a line is absent, which the
    // block lists cannot express. The text it looks for is the tail test that the packed M,.S row
    // of the first-axis tests requires, so the two must change together.
    check_rows(rows, PFCATENA, code(Prim::Catenate));
    // The right part of a vector needs no tail clearing.
    for (const JoinRow& row : rows)
        EXPECT_FALSE(has_line(catenate(row.c).lines, "if ((i= r0&msk) != 0)")) << row.name;
}

// A C scalar target takes the one element of the operand that is not
// empty: "; " after the left one, ";  " after the right one, both cut.
TEST(Catenate, ScalarTargetIsOneStore)
{
    // A vector of length 0 leaves exactly one element in the result, which is what lets it fit a C
    // scalar. The target is variable 20, the next after the operands' 18 and 19.
    const struct {
        Side left, right;
        std::string store;
    } rows[] = {
        {{TypeInt, Scalar, StoreScalar}, {TypeInt, vec(0)}, "v20 = v18;"},
        {{TypeInt, vec(0)}, {TypeInt, Scalar, StoreScalar}, "v20 = v19;"},
    };
    for (const auto& row : rows) {
        const CallOutcome got =
            catenate({.shape = Scalar, .left = row.left, .right = row.right, .result_format = StoreScalar});
        // Must be an ASSERT, since calling back() on an empty list is undefined and the test has
        // to stop here.
        ASSERT_FALSE(got.lines.empty());
        // Comparing the last line also proves that nothing is generated after the store.
        EXPECT_EQ(got.lines.back(), row.store);
        // This is the offset line of the scalar-then-vector route; its absence shows that the
        // elementwise route was not taken.
        EXPECT_FALSE(has_line(got.lines, "j= 1;"));
    }
}

// An operand known to be empty: the other is stored, no catenate lines.
TEST(Catenate, KnownEmptyOperandStoresTheOther)
{
    // Only the left length is known while generating. The right one is read at run time, so the
    // shortcut has to rest on the 0 alone.
    const CallOutcome got = catenate({.left = {TypeInt, vec(0)}, .right = {TypeInt, OpenVector}});
    // These prefixes repeat the spacing of the count and offset lines wanted elsewhere. Change
    // them along with the generator, because a check for absence still passes once its text is out
    // of date.
    for (const std::string& line : got.lines) {
        EXPECT_FALSE(line.starts_with("  r0 = cad[1]=")) << line;
        EXPECT_FALSE(line.starts_with("j= ")) << line;
    }
}

// A<-A,B: the left elements are in place unless the block is new.
TEST(Catenate, TargetOnTheLeftIsCopiedOnlyIntoANewBlock)
{
    const CallOutcome got =
        catenate({.left = {TypeInt, OpenVector}, .right = {TypeInt, OpenVector}, .into_left = true});
    // The guard sits on the same line as the loop, so it governs the whole copy. When new_v is not
    // 1, p1[0] to p1[v18.reall-1] already hold the left elements.
    EXPECT_TRUE(has_blocks(got.lines, {{"if (new_v==1)   for (v1=0; v1<v18.reall; v1++)", "      p1[v1] = lo1[v1];"}}));
}

// ---- the first axis -----------------------------------------------------------

// MDCATENA0's 2x3 with 4x3: the other axes and their test, then the first,
// then r0.
TEST(Catenate, FirstAxisShapeLines)
{
    const CallOutcome got = catenate(
        {.op = code(Prim::CatenateFirst), .shape = OpenMatrix, .left = {TypeInt, OpenMatrix}, .right = {TypeInt, OpenMatrix}});
    // Axis k of the result is held in cad[2+k]. For 2x3 with 4x3, cad[3] is 3 and agrees on both
    // sides, cad[2] is 4+2 = 6 and r0 is 6*3 = 18. Joining on the first axis only appends, so two
    // flat loops do: 6 left elements, then 12 right ones from p1[6].
    EXPECT_TRUE(has_blocks(got.lines, {{"tdl[0]=dl[0];", "cad[3]=v19.dims[1];", "  if (v19.dims[1]!=v18.dims[1])", lemsg(),
                                        "cad[2]=v19.dims[0]+v18.dims[0];", "  r0= 1;", "  r0= r0*cad[2];", "  r0= r0*cad[3];"},
                                       {"  for (v1=0; v1<v18.reall; v1++)", "      p1[v1] = lo1[v1];", "j= v18.reall;",
                                        "  for (v1=0; v1<v19.reall; v1++)", "      p1[v1+j]= ro1[v1];"}}));
}

TEST(Catenate, FirstAxisOfRank3TestsEveryOtherAxis)
{
    const CallOutcome got = catenate(
        {.op = code(Prim::CatenateFirst), .shape = open_array(3), .left = {TypeInt, open_array(3)}, .right = {TypeInt, open_array(3)}});
    // Axes 1 and 2 are each stored and tested before axis 0 is summed, and each test is followed
    // by its own error line. For 2x3x4 with 5x3x4, cad[2] becomes 7 and r0 becomes 7*3*4 = 84.
    EXPECT_TRUE(has_blocks(got.lines, {{"tdl[0]=dl[0];", "tdl[1]=dl[1];", "cad[3]=v19.dims[1];", "  if (v19.dims[1]!=v18.dims[1])",
                                        lemsg(), "cad[4]=v19.dims[2];", "  if (v19.dims[2]!=v18.dims[2])", lemsg(),
                                        "cad[2]=v19.dims[0]+v18.dims[0];", "  r0= 1;", "  r0= r0*cad[2];", "  r0= r0*cad[3];",
                                        "  r0= r0*cad[4];"}}));
}

// A singleton fills a major cell: cad[3] elements beside a matrix, r0/cad[2]
// beside an array of rank 3; a vector's count is checked against a row.
TEST(Catenate, FirstAxisSingletonsAndVectors)
{
    // For a 2x3 matrix and a scalar, cad[2] is 3 and the fill covers p1[6] to p1[8]. For a scalar
    // before a 2x3x4 array, r0 is 36, cad[2] is 3 and tl is 12, one whole cell. The packed fill
    // stores whole words of ones or zeros, so bits past the end must be cut: with r0 = 48, i is 16
    // and shifting p0[1] right and back left by 16 clears its low half. The test for i != 0 is
    // needed because a 32-bit shift of a 32-bit word is undefined in C.
    std::vector<JoinRow> rows = {
        {"M,.S", {.shape = OpenMatrix, .left = {TypeInt, OpenMatrix}, .right = {TypeInt, Scalar, StoreScalar}},
         {{"cad[3]=v18.dims[1];", "cad[2]=v18.dims[0]+1;"}, {"j= v18.reall;", "  for (v1=0; v1<cad[3]; v1++)", "      p1[v1+j]= v19;"}}},
        {"S,.M", {.shape = OpenMatrix, .left = {TypeInt, Scalar, StoreScalar}, .right = {TypeInt, OpenMatrix}},
         {{"  for (v1=0; v1<cad[3]; v1++)", "      p1[v1] = v18;", "j= cad[3];"}}},
        {"S,.A of rank 3",
         {.shape = open_array(3), .left = {TypeInt, Scalar, StoreScalar}, .right = {TypeInt, open_array(3)}},
         {{"  tl= r0/cad[2];", "  for (v1=0; v1<tl; v1++)", "      p1[v1] = v18;", "j= tl;"}}},
        {"M,.V", {.shape = OpenMatrix, .left = {TypeInt, OpenMatrix}, .right = {TypeInt, OpenVector}},
         {{"  r0= r0*cad[3];", "  if (v19.reall!=cad[3])", "LEMSG"}}},
        {"packed M,.S: the fill word, bitsmovs, the tail cleared",
         {.type = TypeBool, .shape = OpenMatrix, .left = {TypeBool, OpenMatrix}, .right = {TypeBool, Scalar, StoreScalar}},
         {{"if (v19== 0) n= 0; else n= 0xffffffff;", "j= v18.reall>>5;", "if ((i=v18.reall&msk) == 0)",
           "  for (v1=0; v1<(cad[3]+31)>>5; v1++)", "      p0[v1+j]= n;", "    else", "bitsmovs( p0, n, j, cad[3], i);",
           "if ((i= r0&msk) != 0)", "  {v1= r0>>5;  p0[v1]= ((unsigned) p0[v1]>>32-i)<<32-i;}"}}},
        {"packed S,.M: ones or zeros over whole words, the last one cut",
         {.type = TypeBool, .shape = OpenMatrix, .left = {TypeBool, Scalar, StoreScalar}, .right = {TypeBool, OpenMatrix}},
         {{"th= (31+cad[3])>>5;", "if (v18 == 0)", "  for (v1=0; v1<th; v1++)", "    p0[v1] =  0;", "else",
           " {for (v1=0; v1<th; v1++)", "   p0[v1] =  0xffffffff;", "  if ((i=cad[3]&msk)!= 0)",
           "   p0[v1-1]= ((unsigned) p0[v1-1]>>32-i)<<32-i;}", "  if( th == 0 && r0 != 0 )"}}},
    };
    check_rows(rows, PFCATENA, code(Prim::CatenateFirst));
}

// ---- the last axis ----------------------------------------------------------

TEST(Catenate, LastAxisOfTwoMatrices)
{
    const CallOutcome got =
        catenate({.shape = OpenMatrix, .left = {TypeInt, OpenMatrix}, .right = {TypeInt, OpenMatrix}});
    // Three cursors run across the rows: j in the target, n in the left operand, i in the right.
    // For 2x3 with 2x4, tl is 2 rows and r0 is 2*7 = 14. Row 0 puts three left elements in p1[0]
    // to p1[2], moves j to 3, puts four right ones in p1[3] to p1[6] and leaves j at 7 for row 1.
    EXPECT_TRUE(has_blocks(got.lines, {{"tdl[0]=dl[0];"},
                                       {"cad[2]=v19.dims[0];", "  if (v19.dims[0]!=v18.dims[0])", lemsg(),
                                        "cad[3]=v19.dims[1]+v18.dims[1];", "  tl=1;", "  tl= tl*v19.dims[0];", "  r0= tl*cad[3];"},
                                       {"  j=n=i=0;", "  for (v1=0; v1<tl; v1++)", "  {", "  for (u1=0; u1<v18.dims[1]; u1++)",
                                        " p1[j+u1]=lo1[n+u1];", "  n+=v18.dims[1];", "  j+=v18.dims[1];",
                                        "  for (u1=0; u1<v19.dims[1]; u1++)", " p1[j+u1]=ro1[i+u1];",
                                        "  i+=v19.dims[1]; j+=v19.dims[1];}"}}));
}

TEST(Catenate, LastAxisOfRank7)
{
    const CallOutcome got =
        catenate({.shape = open_array(7), .left = {TypeInt, open_array(7)}, .right = {TypeInt, open_array(7)}});
    Lines tl{"  tl=1;"};
    // Stops before axis 6, the joined one: tl counts rows, and the row length enters only through
    // cad[8]. With every extent 2, tl is 64, cad[8] is 4 and r0 is 256.
    for (int k = 0; k < 6; ++k)
        tl.push_back("  tl= tl*v19.dims[" + std::to_string(k) + "];");
    tl.push_back("  r0= tl*cad[8];");
    // Only the last of the axis tests, that of axis 5, is spelled out here; the rank 3 first-axis
    // test covers a full run of them.
    EXPECT_TRUE(has_blocks(got.lines, {{"cad[7]=v19.dims[5];", "  if (v19.dims[5]!=v18.dims[5])", lemsg(),
                                        "cad[8]=v19.dims[6]+v18.dims[6];"},
                                       tl}));
}

// Rows of packed booleans at the bit cursor, rows of bits converted, a
// vector or a singleton giving one element per row.
TEST(Catenate, LastAxisRows)
{
    // In the packed rows i starts at minus the right row length because it is advanced before each
    // use, so the first right row begins at 0. A cursor of 40 gives word sw = 1 and bit si = 8.
    // The target cursor is qw and qi; a zero scalar only moves it on, which relies on the target
    // bit already being 0. In the bit-by-bit read, t is loaded at each word start and shifted left
    // once per row, so its sign is the current bit; this works only if v1 rises by one from 0.
    std::vector<JoinRow> rows = {
        {"packed rows", {.type = TypeBool, .shape = OpenMatrix, .left = {TypeBool, OpenMatrix}, .right = {TypeBool, OpenMatrix}},
         {{"  j=n=i=0;", "  qw= qi= 0; i= -v19.dims[1];"},
          {"  for (u0=0; u0<tl; u0++)", "  {", "  sw= n>>5; si= n&msk; i+=v19.dims[1];",
           "  bitsmov1( p0,lo0, sw, si,v18.dims[1]);", "  n+=v18.dims[1]; sw= i>>5; si= i&msk;",
           "  bitsmov1( p0,ro0, sw, si,v19.dims[1]);}"}}},
        {"a packed singleton on the right: one bit per row at the cursor",
         {.type = TypeBool, .shape = OpenMatrix, .left = {TypeBool, OpenMatrix}, .right = {TypeBool, Scalar, StoreScalar}},
         {{"  qw= qi= 0; i= -1;"},
          {"  n+=v18.dims[1]; sw= i>>5; si= i&msk;", "  if (v19!= 0)  p0[qw]|= lfb>>qi; if (++qi==32) {qi=0; qw++;}}"}}},
        {"a packed singleton on the left",
         {.type = TypeBool, .shape = OpenMatrix, .left = {TypeBool, Scalar, StoreScalar}, .right = {TypeBool, OpenMatrix}},
         {{"  sw= n>>5; si= n&msk; i+=v19.dims[1];", "  if (v18!= 0)  p0[qw]|= lfb>>qi; if (++qi==32) {qi=0; qw++;}",
           "  n+=1; sw= i>>5; si= i&msk;"}}},
        {"bit rows into integers", {.shape = OpenMatrix, .left = {TypeBool, OpenMatrix}, .right = {TypeInt, OpenMatrix}},
         {{"boolcv1i( p1+j,lo0,n,n,v18.dims[1]);", "  n+=v18.dims[1];", "  j+=v18.dims[1];"}}},
        {"bit rows into reals", {.type = TypeReal, .shape = OpenMatrix, .left = {TypeReal, OpenMatrix}, .right = {TypeBool, OpenMatrix}},
         {{"boolcv1d( p2+j,ro0,i,i,v19.dims[1]);", "  i+=v19.dims[1]; j+=v19.dims[1];}"}}},
        {"M,V: the vector's count is the row count",
         {.shape = OpenMatrix, .left = {TypeInt, OpenMatrix}, .right = {TypeInt, OpenVector}},
         {{"cad[2]=v18.dims[0];", "cad[3]=v18.dims[1]+1;", "  tl=1;", "  tl= tl*v18.dims[0];", "  r0= tl*cad[3];",
           "  if (v19.reall!=tl)", "LEMSG"},
          {"  for (u1=0; u1<v18.dims[1]; u1++)", " p1[j+u1]=lo1[n+u1];", "  n+=v18.dims[1];", "  j+=v18.dims[1];",
           " p1[j]=ro1[v1];", "  j++;}"}}},
        {"a packed vector beside integers: read bit by bit",
         {.shape = OpenMatrix, .left = {TypeBool, OpenVector}, .right = {TypeInt, OpenMatrix}},
         {{"  if ((v1&msk) == 0) t= lo0[v1>>5]; else t=(unsigned)t<<1;", "  if (t<0)  p1[j]= 1; else  p1[j]= 0;", "  j++;"}}},
        {"S,M", {.shape = OpenMatrix, .left = {TypeInt, Scalar, StoreScalar}, .right = {TypeInt, OpenMatrix}},
         {{" p1[j]=v18;", "  j++;"}}},
    };
    check_rows(rows, PFCATENA, code(Prim::Catenate));
}

// Vectors and singletons may stand beside a matrix in the tests above, but rank 2 beside rank 3
// must stop the compilation for both forms.
TEST(Catenate, ArraysOfTwoRanksStop)
{
    const struct {
        int code;
        const char* message;
    } rows[] = {{code(Prim::Catenate), "RANK ERROR IN A,B."}, {code(Prim::CatenateFirst), "RANK ERROR IN A,[0]B."}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        const CallOutcome got = catenate(
            {.op = row.code, .shape = open_array(3), .left = {TypeInt, OpenMatrix}, .right = {TypeInt, open_array(3)}});
        EXPECT_TRUE(got.stopped);
        // The newlines on both sides require the message to be a whole line of its own, while
        // other output may come before or after it.
        EXPECT_NE(got.output.find(std::string("\n") + row.message + "\n"), std::string::npos) << got.output;
    }
}

// ---- QOPBOOL --------------------------------------------------------------------

// A node that applies reshape to node `right`.
int reshape_of(int right)
{
    // Two entries are needed: the node returned points through NodeLink to e, and e holds the
    // primitive and its right argument. The argument node is built before this call, so it takes
    // its index first.
    const int e = iNCX('E');
    OpClass[e] = OpClassCode::Primitive;
    OpCode[e] = code(Prim::Reshape);
    OpRight[e] = right;
    const int n = iNCX('N');
    NodeKind[n] = NodeKindCode::Apply;
    NodeLink[n] = e;
    return n;
}

// A constant node of row k.
int constant_node(int k, int type, int shape, NodeKindCode kind = NodeKindCode::NumConst)
{
    // The kind must suit the row: StrConst for characters, and Var with k = -1 for a node that has
    // no constant at all.
    const int n = iNCX('N');
    NodeKind[n] = kind;
    NodeValue[n] = k;
    NodeType[n] = type;
    NodeShape[n] = shape;
    return n;
}

TEST(Catenate, QOPBOOLReadsReshapedConstants)
{
    const struct {
        const char* name;
        // A function rather than a finished node, because building one writes the shared tables
        // and must happen anew after each reset. The lambdas capture nothing, so they convert to
        // plain pointers.
        int (*node)();
        std::string text;  // the element text afterwards; "E" unchanged
        // Independent of the text: 1 only where a boolean constant was read. A reshaped 3 replaces
        // the text yet answers 0, and a boolean progression with step 0 counts as one value, while
        // 0 1 does not.
        int answer;
    } rows[] = {
        {"N#0", [] { return reshape_of(constant_node(FalseConst, TypeBool, ScalarShape)); }, "0", 1},
        {"N#1", [] { return reshape_of(constant_node(TrueConst, TypeBool, ScalarShape)); }, "1", 1},
        {"N#3", [] { return reshape_of(constant_node(make_number(3, TypeInt), TypeInt, ScalarShape)); }, "3", 0},
        {"N#-2.5", [] { return reshape_of(constant_node(make_number(-2.5, TypeReal), TypeReal, ScalarShape)); }, "(-2.5)", 0},
        {"N#'x'", [] { return reshape_of(constant_node(make_character('x'), TypeChar, ScalarShape, NodeKindCode::StrConst)); },
         "'x'", 0},
        {"N#''''", [] { return reshape_of(constant_node(make_character('\''), TypeChar, ScalarShape, NodeKindCode::StrConst)); },
         "'\\''", 0},
        {"N#'\\'", [] { return reshape_of(constant_node(make_character('\\'), TypeChar, ScalarShape, NodeKindCode::StrConst)); },
         "'\\\\'", 0},
        {"N#1 0: two elements", [] { return reshape_of(constant_node(make_number(1, TypeBool, 2), TypeBool, PairShape)); }, "E", 0},
        {"N#X: no constant", [] { return reshape_of(constant_node(-1, TypeInt, ScalarShape, NodeKindCode::Var)); }, "E", 0},
        {"a boolean constant of one value",
         [] { return constant_node(make_progression(1, 0, TypeBool, 4), TypeBool, make_shape(1, 4)); }, "1", 1},
        {"the boolean progression 0 1", [] { return constant_node(make_progression(0, 1, TypeBool, 2), TypeBool, PairShape); },
         "E", 0},
        {"an integer constant", [] { return constant_node(make_number(7, TypeInt), TypeInt, ScalarShape); }, "E", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const char side : {'L', 'R'}) {
            // Has to come before row.node(), since the node's table entries would otherwise belong
            // to the state being cleared.
            fresh_binding_state();
            const int n = row.node();
            // Both sides get the same marker, so the last check can tell that the side not asked
            // for was left alone.
            Naming.LeftElemText = "E";
            Naming.RightElemText = "E";
            EXPECT_EQ(QOPBOOL(Naming, side, n), row.answer);
            EXPECT_EQ(side == 'L' ? Naming.LeftElemText : Naming.RightElemText, row.text);
            EXPECT_EQ(side == 'L' ? Naming.RightElemText : Naming.LeftElemText, "E");
        }
    }
}

}  // namespace
