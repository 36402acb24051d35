// The lines of monadic format (PFFORMAT) by operand: the text buffer of
// each kind of number, the widening of packed booleans, characters, and
// the stops.  The operand is variable 18 (or a scratch buffer), the
// result a character vector in descriptor 19.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/primitives/format.h"
#include "result_binding_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

const std::string Comment = "/*   -PFFORMAT- generates the following code */";

// The node in hand formats operand v (or constant c) of the type into
// target T, a character vector of open length unless given.
Lines format(int c, int v, int type, int T, int code = kav::code(Prim::Format))
{
    compile_node(TypeChar, OpenVectorShape, OpenVectorShape, OpenVectorShape);
    Expr.Saved.ExprOpCodes = code;
    set_right(c, v, type);
    Expr.Saved.RightOpRef = {static_cast<double>(c), static_cast<double>(v), static_cast<double>(type)};
    Naming.TARG = T;
    FmtPrecision = 16;
    PFFORMAT(request_in_hand(Naming).with_code(code), kav::Naming);
    return code_lines();
}

// The operand named (its pointer line, if any), the comment, the lines of
// the text in pBuff0, then that text made the result: its length, the
// block, the copy, the binding of descriptor 19.
Lines into_result(const Lines& named, const Lines& buffer_lines)
{
    Lines all = named;
    all.push_back(Comment);
    all.insert(all.end(), buffer_lines.begin(), buffer_lines.end());
    const Lines rest{"   r0 = strlen(pBuff0);",
                     "cad[1]=r0;",
                     "INCHEAPPH(v19,inchp3, p3 = ( char   *) cad0 ); /* by INCHEAPP */",
                     "   memcpy( p3 , pBuff0, r0);",
                     "   free(pBuff0);",
                     "  v19.valp = cad0;",
                     "  v19.reall= cad[1];"};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

TEST(Format, NumbersGoThroughTheTextBuffer)
{
    const struct {
        const char* name;
        int type;
        int kind;  // 0 C scalar, 1 descriptor of open length, 2 descriptor of one element
        Lines named;
        Lines lines;
    } rows[] = {
        {"integer scalar", TypeInt, 0, {}, {"   pBuff0 = (char *) malloc(32);", "   sprintf(pBuff0, \"%d\", v18);"}},
        {"integer vector", TypeInt, 1, {"ro1 = (  int  *) v18.valp;"}, {"   pBuff0 = a_fmtI(ro1, 16, v18.reall);"}},
        // One element takes sprintf, of the element, not of the pointer.
        {"one-element integer vector", TypeInt, 2, {"ro1 = (  int  *) v18.valp;"},
         {"   pBuff0 = (char *) malloc(32);", "   sprintf(pBuff0, \"%d\", ro1[0] );"}},
        {"real scalar", TypeReal, 0, {}, {"   d = v18;", "   pBuff0 = a_fmtD(&d, 16, 1);"}},
        {"one-element real vector", TypeReal, 2, {"ro2 = (double *) v18.valp;"},
         {"   d = ro2[0] ;", "   pBuff0 = a_fmtD(&d, 16, 1);"}},
        {"real vector", TypeReal, 1, {"ro2 = (double *) v18.valp;"}, {"   pBuff0 = a_fmtD(ro2, 16, v18.reall);"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fresh_binding_state();
        const int v = r.kind == 0 ? make_variable(r.type, StoreScalar, ScalarShape)
                                  : descriptor(r.type, r.kind == 1 ? OpenVectorShape : OneElementShape);
        const int z = descriptor(TypeChar, OpenVectorShape);
        EXPECT_EQ(format(-1, v, r.type, z), into_result(r.named, r.lines));
    }
}

// A real constant has no address: its value goes into d.
TEST(Format, ARealConstantGoesThroughTheRegister)
{
    fresh_binding_state();
    make_variable(TypeInt, StoreScalar, ScalarShape);  // variable 18, so that the target is 19
    const int c = make_number(-2.5, TypeReal);
    const int z = descriptor(TypeChar, OpenVectorShape);
    EXPECT_EQ(format(c, -1, TypeReal, z), into_result({}, {"   d = (-2.5);", "   pBuff0 = a_fmtD(&d, 16, 1);"}));
}

TEST(Format, BooleansAreFormattedAsIntegers)
{
    // A vector is widened into an integer copy, which a_fmtI formats.
    fresh_binding_state();
    const int v = descriptor(TypeBool, OpenVectorShape);
    const int z = descriptor(TypeChar, OpenVectorShape);
    make_array_temps();  // the integer vector temporary, 20, takes the copy
    const Lines got = format(-1, v, TypeBool, z);
    ASSERT_GE(got.size(), 9u);
    EXPECT_NE(std::find_if(got.begin(), got.end(), [](const std::string& l) { return l.find("boolcvi") != std::string::npos; }),
              got.end());
    EXPECT_EQ(Naming.RightOpTypes, TypeInt);
    const Lines want = into_result({}, {"ro1 = (  int  *) v20.valp;", "   pBuff0 = a_fmtI(ro1, 16, v20.reall);"});
    EXPECT_EQ(Lines(got.end() - 9, got.end()), Lines(want.begin() + 1, want.end()));

    // One bit held in a word stays there and is read as its value.
    fresh_binding_state();
    make_variable(TypeInt, StoreScalar, ScalarShape);  // variable 18, so that the target is 19
    Naming.BufferLen[TypeBool] = 1;
    const int t = descriptor(TypeChar, OpenVectorShape);
    EXPECT_EQ(format(-1, FirstScratchVar + TypeBool, TypeBool, t),
              into_result({}, {"   pBuff0 = (char *) malloc(32);", "   sprintf(pBuff0, \"%d\", ((int)((unsigned)v4[0] >>31)));"}));
}

TEST(Format, CharactersAreTheirOwnFormat)
{
    // A vector is moved into the result block.
    fresh_binding_state();
    const int v = descriptor(TypeChar, OpenVectorShape);
    const int z = descriptor(TypeChar, OpenVectorShape);
    EXPECT_EQ(format(-1, v, TypeChar, z),
              (Lines{"ro3 = (char   *) v18.valp;", Comment, "r0= v18.reall;", "cad[1]=r0;",
                     "INCHEAPPH(v19,inchp3, p3 = ( char   *) cad0 ); /* by INCHEAPP */",
                     "   memmove( p3, ro3, v18.reall);", "  v19.valp = cad0;", "  v19.reall= cad[1];"}));

    // A scalar into a C scalar is one assignment.
    fresh_binding_state();
    const int s = make_variable(TypeChar, StoreScalar, ScalarShape);
    const int y = make_variable(TypeChar, StoreScalar, ScalarShape);
    EXPECT_EQ(format(-1, s, TypeChar, y), (Lines{Comment, "   v19 = v18;"}));

    // Into a descriptor it is stored, never through the unbound p3.
    fresh_binding_state();
    const int u = make_variable(TypeChar, StoreScalar, ScalarShape);
    const int w = descriptor(TypeChar, OpenVectorShape);
    const Lines got = format(-1, u, TypeChar, w);
    EXPECT_EQ(std::find(got.begin(), got.end(), "    p3 = v18;"), got.end());
    EXPECT_NE(std::find_if(got.begin(), got.end(), [](const std::string& l) { return l.find("v19") != std::string::npos; }),
              got.end());
}

TEST(Format, Stops)
{
    const struct {
        const char* name;
        Prim code;
        int shape;
        std::string message;
    } rows[] = {
        {"matrix", Prim::Format, OpenMatrixShape, "Rank > 1 Format not implemented"},
        {"dyadic", Prim::DyadicFormat, OpenVectorShape, "Dyadic format not implemented"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fresh_binding_state();
        const int v = descriptor(TypeInt, r.shape);
        const int z = descriptor(TypeChar, OpenVectorShape);
        auto [status, out] = run_captured([&] { format(-1, v, TypeInt, z, code(r.code)); });
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, "Error generating code in one function -- do more things -- \n" + r.message +
                           "\none KAV line is missing. (stop at mox287, line 40).\n");
        // Nothing of the format's own is written.
        for (const std::string& line : code_lines())
            EXPECT_EQ(line.find("PFFORMAT"), std::string::npos) << line;
    }
}

}  // namespace
