// The lines of vector scans (GENSCAN): the running value, the alternation
// of minus and divide, the one-element argument, and the stops.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/primitives/scan.h"
#include "exprlist_fixture.h"
#include "genstore_fixture.h"
#include "lines_table_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

// Z<-f\V, V a vector of open length in a descriptor (variable 18, as the
// worked example numbers it), Z a vector variable (19) of the target type.
struct ScanFixture : testing::Test {
    int scan(int derived, int type, int target_type, int count = -1, int rank = 1)
    {
        fresh_store_state();
        reset_labels();
        int v = -1;
        do
            v = make_variable(type, rank == 1 ? StoreVectorDescriptor : StoreArrayDescriptor,
                              rank == 1 ? make_shape(1, count) : make_shape(rank, count, {3}));
        while (v < 18);
        const int z = make_variable(target_type, VSTOFMT[v], VarShape[v]);
        compile_node(target_type, VarShape[v]);
        Expr.Saved.ExprOpCodes = derived;
        Expr.Saved.RightOpVar = v;
        Expr.Saved.RightOpRef = {-1, static_cast<double>(v), static_cast<double>(type)};
        Naming.TARG = z;
        Naming.TargetTypes = target_type;
        right_operand(-1, v, type);
        return GENSCAN(request_in_hand(Naming), kav::Naming).GenReturn;
    }
};

int last_axis(Prim f) { return derived_code(OperatorKind::ScanLast, code(f)); }

// The opening: the operand's pointer, the target shaped as V, the
// result's pointer, the jump past an empty argument on V's own count.
const Lines Opening{"/*   GENSCAN generates the following code */", "ro1 = (  int  *) v18.valp;", "  r0 =   v18.reall;",
                    "INCHEAPP3(v19,inchp1); /* by INCHEAPP */", "p1 = (  int  *) v19.valp;",
                    "if (v18.reall==0) goto l2;"};

Lines opened(const Lines& loop)
{
    Lines all = Opening;
    all.insert(all.end(), loop.begin(), loop.end());
    all.push_back("l2:;");
    return all;
}

TEST_F(ScanFixture, IntegerLoops)
{
    const struct {
        int derived;
        Lines loop;
    } rows[] = {
        {last_axis(Prim::Plus),
         {"v1 = 0;", " p1[v1] = t= ro1[v1];", "  for (v1=1; v1<v18.reall; v1++)", "   p1[v1] = t=t+ro1[v1];"}},
        // Element k is x0-x1+x2...: odd positions subtract, even ones add.
        {last_axis(Prim::Minus),
         {"v1 = 0;", " p1[v1] = t= ro1[v1];", "  for (v1=1; v1<v18.reall; v1++)", "  if (v1%2==0)",
          "   p1[v1] = t=t+ro1[v1];", "    else", "   p1[v1] = t=t-ro1[v1];"}},
        {last_axis(Prim::Maximum),
         {"v1 = 0;", " p1[v1] = t= ro1[v1];", "  for (v1=1; v1<v18.reall; v1++)", "   p1[v1] = t=max(t,ro1[v1]);"}},
        // Along the first axis a vector scans the same way.
        {derived_code(OperatorKind::ScanFirst, code(Prim::Plus)),
         {"v1 = 0;", " p1[v1] = t= ro1[v1];", "  for (v1=1; v1<v18.reall; v1++)", "   p1[v1] = t=t+ro1[v1];"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.derived);
        const int first_axis = scan(r.derived, TypeInt, TypeInt);
        EXPECT_EQ(first_axis, r.derived > 400 ? 1 : 0);
        EXPECT_EQ(code_lines(), opened(r.loop));
    }
}

// The lines after the jump past an empty argument, up to the label.
Lines loop_of(const Lines& all)
{
    return all.size() < Opening.size() + 1 ? Lines{} : Lines(all.begin() + Opening.size(), all.end() - 1);
}

TEST_F(ScanFixture, RealTargetsRunInD)
{
    const struct {
        Prim f;
        int type;
        Lines loop;
    } rows[] = {
        // Odd positions divide, even ones multiply; the integer elements
        // are read as doubles.
        {Prim::Divide, TypeInt,
         {"v1 = 0;", " p2[v1] = d= (double)ro1[v1];", "  for (v1=1; v1<v18.reall; v1++)", "  if (v1%2==0)",
          "   p2[v1] = d=d*(double)ro1[v1];", "    else", "   p2[v1] = d=d/(double)ro1[v1];"}},
        {Prim::Minimum, TypeReal,
         {"v1 = 0;", " p2[v1] = d= ro2[v1];", "  for (v1=1; v1<v18.reall; v1++)", "   p2[v1] = d=min(d,ro2[v1]);"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(get_sym({code(r.f)}));
        scan(last_axis(r.f), r.type, TypeReal);
        EXPECT_EQ(loop_of(code_lines()), r.loop);
    }
}

TEST_F(ScanFixture, OneElementIsAssignedAsItIs)
{
    scan(last_axis(Prim::Minus), TypeInt, TypeInt, 1);
    const Lines got = code_lines();
    ASSERT_FALSE(got.empty());
    for (const std::string& line : got) {
        EXPECT_EQ(line.find("GENSCAN"), std::string::npos) << line;
        EXPECT_EQ(line.find("goto"), std::string::npos) << line;
    }
}

TEST_F(ScanFixture, Stops)
{
    const struct {
        const char* name;
        Prim f;
        int type;
        std::string out;  // all that is printed
    } rows[] = {
        {"power", Prim::Power, TypeInt,
         "Error generating code in one function -- do more things -- \nScan of *. currently not supported.\n"},
        {"residue", Prim::Residue, TypeReal,
         "Error generating code in one function -- do more things -- \nScan of | currently not supported.\n"},
        {"and of integers", Prim::And, TypeInt,
         "For non-boolean operand, \nError generating code in one function -- do more things -- \n"
         "Scan of ^ currently not supported.\n"},
        {"less of reals", Prim::Less, TypeReal,
         "For non-boolean operand, \nError generating code in one function -- do more things -- \n"
         "Scan of < currently not supported.\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const auto [status, out] = run_captured([&] { scan(last_axis(r.f), r.type, r.type); });
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out.substr(0, r.out.size()), r.out);
        EXPECT_EQ(out.find("one KAV line is missing."), r.out.size()) << out;
    }
}

// A non-boolean argument of rank two or more has no scan: the stop line
// alone.
TEST_F(ScanFixture, AMatrixStops)
{
    const auto [status, out] = run_captured([&] { scan(last_axis(Prim::Plus), TypeInt, TypeInt, -1, 2); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, "one KAV line is missing. (stop at mox271, line 38).\n");
}

}  // namespace

namespace {

// GENBSCAN on the texts of a packed vector of open length (variable 20)
// named ro1 into p1, the labels drawn from 101 on.
void boolean_scan(int f, int rank = 1)
{
    fresh_store_state();
    int v = -1;
    do
        v = make_variable(TypeBool, StoreVectorDescriptor, make_shape(1, -1));
    while (v < 20);
    right_operand(-1, v, TypeBool);
    NamingState& n = Naming;
    n.RightLenText = "v20.reall";
    n.RightArrayText = "ro1";
    n.RightElemText = "ro1[v1]";
    n.ResultName = "p1";
    n.ResultStoreText = "p1[v1] = ";
    n.RRANK = rank;
    NextLabel = 100;
    GENBSCAN(Naming, f);
}

const Lines Head{"r0=v20.reall;", "  n = 0;", "  r1= (31+r0)>>5;", "  for (v1=0; v1<r1; v1++)"};

// The search for the first 1 ("t < 0") or 0 (" t >= 0"), ending at label
// 105, and the label of a hit in a full word.
Lines search_lines(const std::string& test)
{
    const std::string hit = "      if (" + test + ") goto l";
    return {"r2= r0;",
            "  r1= r2>>5;",
            "  for (v1=0; v1<r1; v1++) {",
            "    t = ttl = ro1[v1];",
            "    for (v2=0; v2<32; v2++) {",
            hit + "102;",
            "      t=(unsigned)t<<1; }",
            "    }",
            "  if ((tl= r2 &msk) > 0)",
            "    {t = wb= ro1[v1];",
            "    for (v2=0; v2<tl; v2++) {",
            hit + "104;",
            "      t=(unsigned)t<<1; }",
            "   }",
            "  goto l105;",
            "l102:;"};
}
const Lines FirstOneSearch = search_lines("t < 0");
const Lines FirstZeroSearch = search_lines(" t >= 0");

TEST(BooleanScan, OrNotEqualAndLess)
{
    expect_lines({
        {"or", [] { boolean_scan(code(Prim::Or)); },
         joined({Head,
                 {"  p1[v1] = ro1[v1];"},
                 FirstOneSearch,
                 {"p1[v1]= p1[v1]|(alf<<v2)>>v2;", "l103:;", "  for (v1=v1+1; v1<r1; v1++)", "  p1[v1]= alf;",
                  "  if ((tl= r2 &msk) > 0) p1[v1] =  lf1>>tl-1;", "  goto l105;", "l104:;",
                  "   p1[v1]= p1[v1]|(alf>>32-tl+v2)<<32-tl;", "l105:;"}})},
        // The running parity: no label is drawn.
        {"not-equal", [] { boolean_scan(code(Prim::NotEqual)); },
         joined({Head, {"  p1[v1] =  0;", "gscan20v(p1, ro1, r0, n);"}})},
        // A hit in a full word falls through and sets the same bit again.
        {"less", [] { boolean_scan(code(Prim::Less)); },
         joined({Head,
                 {"  p1[v1] =  0;"},
                 FirstOneSearch,
                 {"  p1[v1]= p1[v1]| lfb>>v2;", "l104:;", "  p1[v1]= p1[v1]| lfb>>v2;", "l105:;"}})},
    });
}

TEST(BooleanScan, AndAndLessOrEqualSearchTheFirstZero)
{
    expect_lines({
        // Bits before v2 kept, bit v2 and every later word cleared.
        {"and", [] { boolean_scan(code(Prim::And)); },
         joined({Head,
                 {"  p1[v1] = ro1[v1];"},
                 FirstZeroSearch,
                 {"  ttl>>=31-v2;", "p1[v1]= ttl<<31-v2;", "l103:;", "  for (v1=v1+1; v1<r1; v1++)", "  p1[v1]=  0 ;",
                  "  if ((tl= r2 &msk) > 0) p1[v1] = 0; goto l105;", "l104:;", "   wb= (wb<<tl)>>tl;",
                  "   if (v2==0) p1[v1]= wb;", "   else p1[v1]= (p1[v1]&(lf1>>v2-1))|wb;", "l105:;"}})},
        // All ones to start with, the partial word's tl leading ones.
        {"less-or-equal", [] { boolean_scan(code(Prim::LessEq)); },
         joined({{"r0=v20.reall;", "  n = 0;", "  r1= r0>>5;", "  for (v1=0; v1<r1; v1++)", "  p1[v1] =  alf ;",
                  "  if ((tl= r0 &msk) > 0)", "  p1[v1] =  lf1>>tl-1;"},
                 FirstZeroSearch,
                 {"  wa= lfb>>v2;", "  p1[v1]= p1[v1]&(~wa);", "l104:;", "  wa= lfb>>v2;", "  p1[v1]= p1[v1]&(~wa);",
                  "l105:;"}})},
    });
}

TEST(BooleanScan, Stops)
{
    // A code without a boolean scan, after the head and the first loop.
    auto [status, out] = run_captured([] { boolean_scan(code(Prim::Greater)); });
    EXPECT_EQ(status, 99);
    EXPECT_NE(out.find("\nScan of > not supported yet.\n"), std::string::npos) << out;
    EXPECT_EQ(code_lines(), Head);
    // No row-wise form: an array stops with the stop line alone.
    std::tie(status, out) = run_captured([] { boolean_scan(code(Prim::Or), 2); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, "one KAV line is missing. (stop at mox271, line 38).\n");
}

}  // namespace
