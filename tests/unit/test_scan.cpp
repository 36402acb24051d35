// The lines of vector scans (GENSCAN): the running value, the alternation
// of minus and divide, the one-element argument, and the stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/primitives/scan.h"
#include "exprlist_fixture.h"
#include "genstore_fixture.h"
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
        return GENSCAN({derived});
    }
};

int last_axis(Prim f) { return derived_code(OperatorKind::ScanLast, code(f)); }

// The opening: the operand's pointer, the target shaped as V, the
// result's pointer, the jump past an empty argument.
const Lines Opening{"/*   GENSCAN generates the following code */", "ro1 = (  int  *) v18.valp;", "  r0 =   v18.reall;",
                    "INCHEAPP3(v19,inchp1); /* by INCHEAPP */", "p1 = (  int  *) v19.valp;", "if (r0==0) goto l2;"};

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
