// The lines of index-of (GENIDXOF): each of its code shapes with the
// operands that choose it, in both origins; the tolerant test of reals,
// a character beside a number, a boolean beside another type, and the
// two stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/activation.h"
#include "base/command.h"
#include "codegen/exprstate.h"
#include "codegen/primitives/index_of.h"
#include "result_binding_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

const std::string Comment = "/*   INDEXOF generates the following code */";

// An operand: a constant row or a variable, of its type.
struct Side {
    int c = -1;
    int v = -1;
    int type = TypeInt;
};

Side vec(int type) { return {-1, descriptor(type, OpenVectorShape), type}; }
Side scalar(int type) { return {-1, make_variable(type, StoreScalar, ScalarShape), type}; }
// A one-element vector held in a descriptor: a boolean one is a word.
Side one_in_descriptor(int type) { return {-1, descriptor(type, OneElementShape), type}; }
Side number(double value, int type, int length)
{
    return {make_number(value, type, length, length == 1 ? ScalarShape : make_shape(1, length)), -1, type};
}
Side characters(char first, int length, bool flagged)
{
    const int h = make_character(first, length, make_shape(1, length));
    StrFlag.set(h, flagged);
    return {h, -1, TypeChar};
}

// Z<-L!R into a fresh integer target: a vector descriptor, or a scalar
// for a right operand of one element.  Made in this order: L, R, Z.
struct IndexOfFixture : testing::Test {
    void SetUp() override
    {
        fresh_binding_state(TypeInt);
        make_array_temps();
    }
    CallOutcome index_of(const Side& L, const Side& R, int origin, bool single_result = false)
    {
        ActivationSave keep(IndexOrigin);
        IndexOrigin = origin;
        const int z = single_result ? make_variable(TypeInt, StoreScalar, ScalarShape)
                                    : descriptor(TypeInt, OpenVectorShape);
        compile_node(TypeInt, single_result ? ScalarShape : OpenVectorShape);
        hand_dyadic(L.c, L.v, L.type, R.c, R.v, R.type, z);
        Expr.Saved.ExprOpCodes = code(Prim::IndexOf);
        return outcome_of([] { GENIDXOF(request_in_hand(Naming), kav::Naming); });
    }
};

// The lines with {L}, {R}, {Z} and {c} the numbers of the left and right
// variables, the target and the constant.
Lines numbered(Lines lines, const Side& L, const Side& R, int z)
{
    const int c = L.c >= 0 ? L.c : R.c;
    for (std::string& l : lines)
        for (const auto& [key, n] :
             {std::pair{"{L}", L.v}, std::pair{"{R}", R.v}, std::pair{"{Z}", z}, std::pair{"{c}", c}})
            for (std::size_t at = l.find(key); at != std::string::npos; at = l.find(key))
                l.replace(at, 3, std::to_string(n));
    return lines;
}

struct ShapeRow {
    const char* what;
    Side (*left)();
    Side (*right)();
    int origin;
    Lines lines;                 // after the comment
    bool scalar_target = false;  // else a vector descriptor
};

// Each code shape, the first case of the choice that applies.
TEST_F(IndexOfFixture, CodeShapes)
{
    const ShapeRow rows[] = {
        // A: one right element, searched among the left ones at v1; t
        // counts from the origin, so a value not found gets the origin
        // plus the left count.
        {"A, integers, origin 1", [] { return vec(TypeInt); }, [] { return scalar(TypeInt); }, 1,
         {"lo1 = (  int  *) v{L}.valp;", "t=1;", "  for (v1=0; v1<v{L}.reall; v1++)", "  {if (v{R}==lo1[v1])",
          "   break;", "t++;}", "   v{Z} =  t;"},
         true},
        {"A, integers, origin 0", [] { return vec(TypeInt); }, [] { return scalar(TypeInt); }, 0,
         {"lo1 = (  int  *) v{L}.valp;", "t=0;", "  for (v1=0; v1<v{L}.reall; v1++)", "  {if (v{R}==lo1[v1])",
          "   break;", "t++;}", "   v{Z} =  t;"},
         true},
        // The one result element of a target held in an array is its
        // element 0: v1 has run past it.
        {"A, into a descriptor", [] { return vec(TypeInt); }, [] { return scalar(TypeInt); }, 0,
         {"p1 = (  int  *) v{Z}.valp;", "lo1 = (  int  *) v{L}.valp;", "t=0;", "  for (v1=0; v1<v{L}.reall; v1++)",
          "  {if (v{R}==lo1[v1])", "   break;", "t++;}", "    p1[0] =  t;"}},
        // B: one left element; the result's store closes the outer block.
        {"B, one left element", [] { return scalar(TypeInt); }, [] { return vec(TypeInt); }, 1,
         {"p1 = (  int  *) v{Z}.valp;", "ro1 = (  int  *) v{R}.valp;", "  for (v1=0; v1<v{R}.reall; v1++)",
          "  {t=1;", "  for (u1=0; u1<1; u1++)", "  {if (ro1[v1]==v{L})", "   break;", "t++;}", "    p1[v1] =  t;}"}},
        // B for a progression on the left: its element at u1.
        {"B, a progression left", [] { return Side{make_progression(3, 2, TypeInt, 5), -1, TypeInt}; },
         [] { return vec(TypeInt); }, 0,
         {"p1 = (  int  *) v{Z}.valp;", "ro1 = (  int  *) v{R}.valp;", "  for (v1=0; v1<v{R}.reall; v1++)",
          "  {t=0;", "  for (u1=0; u1<5; u1++)", "  {if (ro1[v1]==(3+(u1)*2))", "   break;", "t++;}",
          "    p1[v1] =  t;}"}},
        // B for any numeric constant on the right.
        {"B, a numeric constant right", [] { return vec(TypeInt); }, [] { return number(7, TypeInt, 3); }, 1,
         {"p1 = (  int  *) v{Z}.valp;", "lo1 = (  int  *) v{L}.valp;", "  for (v1=0; v1<3; v1++)", "  {t=1;",
          "  for (u1=0; u1<v{L}.reall; u1++)", "  {if (c{c}[v1]==lo1[u1])", "   break;", "t++;}",
          "    p1[v1] =  t;}"}},
        // B for a repeated character on either side: every element is
        // the first character.
        {"B, a repeated character left", [] { return characters('A', 3, true); }, [] { return vec(TypeChar); }, 1,
         {"p1 = (  int  *) v{Z}.valp;", "ro3 = (char   *) v{R}.valp;", "  for (v1=0; v1<v{R}.reall; v1++)",
          "  {t=1;", "  for (u1=0; u1<3; u1++)", "  {if (ro3[v1]=='A')", "   break;", "t++;}", "    p1[v1] =  t;}"}},
        {"B, a repeated character right", [] { return vec(TypeChar); }, [] { return characters('A', 3, true); }, 0,
         {"p1 = (  int  *) v{Z}.valp;", "lo3 = (char   *) v{L}.valp;", "  for (v1=0; v1<3; v1++)", "  {t=0;",
          "  for (u1=0; u1<v{L}.reall; u1++)", "  {if ('A'==lo3[u1])", "   break;", "t++;}", "    p1[v1] =  t;}"}},
        // C: a left known to be empty fills the origin.
        {"C, the empty vector left", [] { return Side{EmptyConst, -1, TypeInt}; }, [] { return vec(TypeInt); }, 1,
         {"p1 = (  int  *) v{Z}.valp;", "ro1 = (  int  *) v{R}.valp;", "  for (v1=0; v1<v{R}.reall; v1++)",
          "    p1[v1] = 1;"}},
        // D: the typed runtime search, by the two types.
        {"D, integers", [] { return vec(TypeInt); }, [] { return vec(TypeInt); }, 1,
         {"p1 = (  int  *) v{Z}.valp;", "lo1 = (  int  *) v{L}.valp;", "ro1 = (  int  *) v{R}.valp;",
          "idxofi( p1, lo1, v{L}.reall, ro1, v{R}.reall, 1);"}},
        {"D, reals", [] { return vec(TypeReal); }, [] { return vec(TypeReal); }, 0,
         {"p1 = (  int  *) v{Z}.valp;", "lo2 = (double *) v{L}.valp;", "ro2 = (double *) v{R}.valp;",
          "idxofd( p1, lo2, v{L}.reall, ro2, v{R}.reall, 0);"}},
        {"D, integers searched for reals", [] { return vec(TypeInt); }, [] { return vec(TypeReal); }, 0,
         {"p1 = (  int  *) v{Z}.valp;", "lo1 = (  int  *) v{L}.valp;", "ro2 = (double *) v{R}.valp;",
          "idxofn( p1, lo1, v{L}.reall, ro2, v{R}.reall, 0);"}},
        {"D, reals searched for integers", [] { return vec(TypeReal); }, [] { return vec(TypeInt); }, 0,
         {"p1 = (  int  *) v{Z}.valp;", "lo2 = (double *) v{L}.valp;", "ro1 = (  int  *) v{R}.valp;",
          "idxofm( p1, lo2, v{L}.reall, ro1, v{R}.reall, 0);"}},
        {"D, a character constant left", [] { return characters('A', 3, false); }, [] { return vec(TypeChar); }, 1,
         {"p1 = (  int  *) v{Z}.valp;", "ro3 = (char   *) v{R}.valp;", "idxofc( p1, h{c}, 3, ro3, v{R}.reall, 1);"}},
        {"D, a character constant right", [] { return vec(TypeChar); }, [] { return characters('A', 3, false); }, 1,
         {"p1 = (  int  *) v{Z}.valp;", "lo3 = (char   *) v{L}.valp;", "idxofc( p1, lo3, v{L}.reall, h{c}, 3, 1);"}},
        // E and F: the bit searches, both arrays first for E.
        {"E, booleans", [] { return vec(TypeBool); }, [] { return vec(TypeBool); }, 0,
         {"p1 = (  int  *) v{Z}.valp;", "lo0 = (  int  *) v{L}.valp;", "ro0 = (  int  *) v{R}.valp;",
          "boolidxof( p1, lo0, ro0, v{L}.reall, v{R}.reall, 0);"}},
        {"F, one left bit in a word", [] { return one_in_descriptor(TypeBool); }, [] { return vec(TypeBool); }, 1,
         {"p1 = (  int  *) v{Z}.valp;", "lo0 = (  int  *) v{L}.valp;", "ro0 = (  int  *) v{R}.valp;",
          "bol1idxof( p1, ((int)((unsigned)lo0[0 ]>>31)), ro0, v{R}.reall, 1);"}},
    };
    for (const ShapeRow& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        const Side L = r.left();
        const Side R = r.right();
        const CallOutcome got = index_of(L, R, r.origin, r.scalar_target);
        Lines want{Comment};
        const Lines body = numbered(r.lines, L, R, Naming.TARG);
        want.insert(want.end(), body.begin(), body.end());
        EXPECT_FALSE(got.stopped) << got.output;
        EXPECT_EQ(got.lines, want);
    }
}

// The last lines of the one-element forms and of the decisions that
// change the Part's lines, into a scalar target.
TEST_F(IndexOfFixture, OneElementForms)
{
    const ShapeRow rows[] = {
        // G, H, I: a boolean left searched for one right bit.
        {"G, the constant 1", [] { return vec(TypeBool); }, [] { return Side{TrueConst, -1, TypeBool}; }, 1,
         {"v{Z} = findfst1(lo0, v{L}.reall, 1);"}},
        {"H, the constant 0", [] { return vec(TypeBool); }, [] { return Side{FalseConst, -1, TypeBool}; }, 0,
         {"v{Z} = findfst0(lo0, v{L}.reall, 0);"}},
        {"I, a bit known at run time", [] { return vec(TypeBool); }, [] { return scalar(TypeBool); }, 0,
         {"if (v{R}==0) v{Z} = findfst0(lo0, v{L}.reall, 0);", "else v{Z} = findfst1(lo0, v{L}.reall, 0);"}},
        // I and J read a bit held in a word as its top bit.
        {"I, the bit in a word", [] { return vec(TypeBool); }, [] { return one_in_descriptor(TypeBool); }, 1,
         {"if (((int)((unsigned)ro0[0]>>31))==0) v{Z} = findfst0(lo0, v{L}.reall, 1);",
          "else v{Z} = findfst1(lo0, v{L}.reall, 1);"}},
        {"J, one bit each", [] { return one_in_descriptor(TypeBool); }, [] { return scalar(TypeBool); }, 1,
         {"if (((int)((unsigned)lo0[0 ]>>31))==0) v{Z} = v{R}+1;", "else v{Z} = (v{R}==0) +1;"}},
        // C with one right element.
        {"C, one right element", [] { return Side{EmptyConst, -1, TypeReal}; }, [] { return scalar(TypeReal); }, 0,
         {"  for (v1=0; v1<1; v1++)", "   v{Z} = 0;"}},
        // Reals compare tolerantly, as a comparison of reals does; the
        // constant 0 exactly.
        {"A, reals", [] { return vec(TypeReal); }, [] { return scalar(TypeReal); }, 0,
         {"  {if (v{R}==lo2[v1]||fabs(v{R}-lo2[v1])-QDCT*max(fabs(v{R}),fabs(lo2[v1])\\", ")<=0)", "   break;",
          "t++;}", "   v{Z} =  t;"}},
        {"A, a real among integers", [] { return vec(TypeInt); }, [] { return scalar(TypeReal); }, 0,
         {"  {if (v{R}==lo1[v1]||fabs(v{R}-lo1[v1])-QDCT*max(fabs(v{R}),fabs(lo1[v1])\\", ")<=0)", "   break;",
          "t++;}", "   v{Z} =  t;"}},
        {"A, the constant 0 among reals", [] { return vec(TypeReal); }, [] { return Side{FalseConst, -1, TypeBool}; },
         0, {"  {if (0==lo2[v1])", "   break;", "t++;}", "   v{Z} =  t;"}},
        // A character never equals a number: the origin plus the left
        // count, either way round.
        {"a character among numbers", [] { return vec(TypeInt); }, [] { return scalar(TypeChar); }, 1,
         {"  for (v1=0; v1<1; v1++)", "   v{Z} = 1+v{L}.reall;"}},
        {"a number among one character", [] { return scalar(TypeChar); }, [] { return scalar(TypeReal); }, 0,
         {"  for (v1=0; v1<1; v1++)", "   v{Z} = 0+1;"}},
        // Booleans of several elements beside another type are searched as
        // integers: the copy is the integer vector temporary.
        {"a boolean vector searched for an integer", [] { return vec(TypeBool); }, [] { return scalar(TypeInt); }, 0,
         {"lo1 = (  int  *) v18.valp;", "t=0;", "  for (v1=0; v1<v18.reall; v1++)", "  {if (v{R}==lo1[v1])",
          "   break;", "t++;}", "   v{Z} =  t;"}},
        // One bit beside another type is read as its value.
        {"a bit in a word among integers", [] { return vec(TypeInt); }, [] { return one_in_descriptor(TypeBool); }, 1,
         {"  {if (((int)((unsigned)ro0[0]>>31))==lo1[v1])", "   break;", "t++;}", "   v{Z} =  t;"}},
    };
    for (const ShapeRow& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        const Side L = r.left();
        const Side R = r.right();
        const CallOutcome got = index_of(L, R, r.origin, true);
        const Lines want = numbered(r.lines, L, R, Naming.TARG);
        EXPECT_FALSE(got.stopped) << got.output;
        ASSERT_GE(got.lines.size(), want.size());
        EXPECT_EQ(Lines(got.lines.end() - static_cast<long>(want.size()), got.lines.end()), want);
    }
}

// The two stops, after the comment and the naming.
TEST_F(IndexOfFixture, Stops)
{
    const struct {
        const char* what;
        Side (*left)();
        Side (*right)();
        const char* message;
    } rows[] = {
        {"characters searched for a number", [] { return vec(TypeChar); }, [] { return scalar(TypeInt); },
         "GENIDXOP FOR EQUAL TYPE OPS ONLY"},
        {"booleans searched for integers", [] { return vec(TypeBool); }, [] { return vec(TypeInt); },
         "GENIDXOP FOR EQUAL TYPE OPS ONLY"},
        {"a character constant searched for reals", [] { return characters('A', 3, true); },
         [] { return vec(TypeReal); }, "GENIDXOP FOR EQUAL TYPE OPS ONLY"},
        {"a boolean scalar searched for bits", [] { return scalar(TypeBool); }, [] { return vec(TypeBool); },
         "RANK ERROR IN INDEX OF"},
        {"a boolean scalar searched for a bit", [] { return scalar(TypeBool); }, [] { return scalar(TypeBool); },
         "RANK ERROR IN INDEX OF"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        const CallOutcome got = index_of(r.left(), r.right(), 1);
        EXPECT_TRUE(got.stopped);
        EXPECT_EQ(got.output.rfind("Error generating code in one function -- do more things -- \n" +
                                       std::string(r.message) + "\n",
                                   0),
                  0u)
            << got.output;
        EXPECT_EQ(got.lines.front(), Comment);
    }
}

}  // namespace
