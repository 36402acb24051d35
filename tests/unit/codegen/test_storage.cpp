// The storage rule and the declarations: shape to storage format, element
// count, declaration lines of DATASEG (v<N>) and DATASEG0A (g<N>), the
// pointer declarations of DATASEG0, and the warnings of each operation.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/typeshape/shapes.h"
#include "base/command.h"
#include "codegen/storage.h"
#include "codegen_fixture.h"
#include "mainprog_fixture.h"
#include "tables/store.h"

using namespace kav;
using namespace kavtest;

namespace {

// Written into a format before a call, it shows afterwards whether the operation decided the
// format or left it alone.
constexpr int Untouched = -9;  // a format no rule gives

// Every test starts from a new head, so the first variable it makes is number 18. The expected
// names v18 and g18 rest on that.
class Storage : public testing::Test {
protected:
    void SetUp() override { start_head(); }

    // A variable named ALPHA of the type and shape, its format preset.
    static int variable(int type, int shape)
    {
        const int v = head_variable(type, shape);
        VarCName[v] = make_name8("ALPHA");
        VSTOFMT[v] = Untouched;
        return v;
    }
};

// What one operation prints and writes.
struct Outcome {
    std::string out;
    std::vector<std::string> lines;
};

// The code lines are emptied before the call, so the outcome holds just what this operation wrote.
// Formats and sizes stay in the tables, where the tests read them.
Outcome run(const std::function<void(const std::vector<int>&)>& op, const std::vector<int>& vars)
{
    create_code_lines();
    testing::internal::CaptureStdout();
    op(vars);
    Outcome o;
    o.out = testing::internal::GetCapturedStdout();
    o.lines = code_lines();
    return o;
}

// An empty text in the table stands for no line at all, which is not the same as one blank line.
std::vector<std::string> one(const std::string& line)
{
    return line.empty() ? std::vector<std::string>{} : std::vector<std::string>{line};
}

// Changes the shape row in place and returns it for use in an expression. A first length of 3 with
// the others open becomes the lengths 3 and open.
int with_open_more(int s)
{
    ShapeMoreLengths[s] = OpenLength;
    return s;
}

// The texts differ by operation, so each is kept whole. The DATASEG one ends with the variable's
// number and so fits variable 18 only; that of DATASEG0A has five stars at the end where the
// others have seven.
const std::string Empty0 = "*** Warning: variable ALPHA    is of length 0 but not constant.\n\n"
                           "*** its subsequent use will be illegal in C. ***\n";
const std::string Displace4 = "***** Warning: variable ALPHA    is of STOFMT 4 *******\n\n";
const std::string Dataseg4 = "***** Warning: variable ALPHA    is of STOFMT 4 *******18\n\n";
const std::string Dataseg0a4 = "***** Warning: variable ALPHA    is of STOFMT 4 *****\n\n";

// All lengths known to be 1 give a scalar, format 0. Other known shapes of up to 1024 elements
// give a fixed array, 1. Open or larger ones give a descriptor, 2 for a vector and 3 for higher
// ranks, and an open rank gives 4. So 4 by 256 = 1024 is still fixed, and 2 by 513 = 1026 is not.
TEST_F(Storage, ShapeToFormatCountAndDeclarations)
{
    // The count is in elements, the declared size in C units: 33 booleans count 33 but take two
    // int words. An empty vector counts 0 and is still declared with one element, since standard C
    // has no arrays of length 0. Descriptors and format 4 leave the count at 1.
    const struct Row {
        const char* what;
        int type;
        std::function<int()> shape;
        int format;
        double count;       // VarAllocSize afterwards (1 for a new row)
        std::string v_line;  // DATASEG's line, empty for none
        std::string g_line;  // DATASEG0A's
        std::string warning; // DATASEG's warning
    } rows[] = {
        {"scalar", TypeInt, [] { return ScalarShape; }, 0, 1, "    int  v18;", "    int  g18;", ""},
        {"real scalar", TypeReal, [] { return ScalarShape; }, 0, 1, "  double v18;", "  double g18;", ""},
        {"one-element vector", TypeChar, [] { return OneElementShape; }, 0, 1, "  char   v18;", "  char   g18;", ""},
        {"empty vector", TypeInt, [] { return EmptyVectorShape; }, 1, 0, "    int  v18[1] = {0};", "    int  g18[1];",
         Empty0},
        {"empty boolean vector", TypeBool, [] { return EmptyVectorShape; }, 1, 0, "    int v18[1] = {0};",
         "    int g18[1];", Empty0},
        {"open vector", TypeInt, [] { return OpenVectorShape; }, 2, 1, "   STOFM2 v18 = {0};", "", ""},
        {"open matrix", TypeReal, [] { return OpenMatrixShape; }, 3, 1, "   STOFM3 v18 = {0};", "", ""},
        {"open rank 3", TypeInt, [] { return OpenRank3Shape; }, 3, 1, "   STOFM3 v18 = {0};", "", ""},
        {"open rank 7", TypeBool, [] { return OpenRank7Shape; }, 3, 1, "   STOFM3 v18 = {0};", "", ""},
        {"open rank", TypeInt, [] { return GeneralShape; }, 4, 1, "", "", Dataseg4},
        {"symbolic shape", TypeInt, [] { return -2; }, 4, 1, "", "", Dataseg4},
        {"pair", TypeInt, [] { return PairShape; }, 1, 2, "    int  v18[2] = {0};", "    int  g18[2];", ""},
        {"triple of characters", TypeChar, [] { return TripleShape; }, 1, 3, "  char   v18[3] = {0};", "  char   g18[3];",
         ""},
        {"1 by 1", TypeReal, [] { return UnitMatrixShape; }, 0, 1, "  double v18;", "  double g18;", ""},
        {"3 by 4", TypeInt, [] { return make_shape(2, 3, {4}); }, 1, 12, "    int  v18[12] = {0};", "    int  g18[12];",
         ""},
        {"rank 3 of ones", TypeInt, [] { return make_shape(3, 1, {1, 1}); }, 0, 1, "    int  v18;", "    int  g18;",
         ""},
        {"32 booleans", TypeBool, [] { return make_shape(1, 32); }, 1, 32, "    int v18[1] = {0};", "    int g18[1];", ""},
        {"33 booleans", TypeBool, [] { return make_shape(1, 33); }, 1, 33, "    int v18[2] = {0};", "    int g18[2];", ""},
        {"40 booleans", TypeBool, [] { return make_shape(1, 40); }, 1, 40, "    int v18[2] = {0};", "    int g18[2];", ""},
        {"first length known, the rest open", TypeInt, [] { return with_open_more(make_shape(2, 3)); }, 3, 1,
         "   STOFM3 v18 = {0};", "", ""},
        {"first length open, the rest known", TypeInt, [] { return make_shape(2, OpenLength, {4}); }, 3, 1,
         "   STOFM3 v18 = {0};", "", ""},
        {"1024 elements", TypeReal, [] { return make_shape(1, 1024); }, 1, 1024, "  double v18[1024] = {0};",
         "  double g18[1024];", ""},
        {"1025 elements", TypeReal, [] { return make_shape(1, 1025); }, 2, 1, "   STOFM2 v18 = {0};", "", ""},
        {"2 by 513", TypeChar, [] { return make_shape(2, 2, {513}); }, 3, 1, "   STOFM3 v18 = {0};", "", ""},
        {"4 by 256", TypeChar, [] { return make_shape(2, 4, {256}); }, 1, 1024, "  char   v18[1024] = {0};",
         "  char   g18[1024];", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Called again for each row, so that the numbering restarts and the variable is 18 every
        // time.
        SetUp();
        const int v = variable(r.type, r.shape());
        ASSERT_EQ(v, 18);
        // The format is decided without any declaration being written. The only output is the
        // warning for format 4; an empty vector is not warned about until it is declared.
        const Outcome d = run(DISPLACE, {v});
        EXPECT_EQ(VSTOFMT[v], r.format);
        EXPECT_EQ(VarAllocSize[v], r.count);
        EXPECT_TRUE(d.lines.empty());
        EXPECT_EQ(d.out, r.format == 4 ? Displace4 : "");

        // The format is wiped again to show that the declaration works it out itself and does not
        // depend on an earlier DISPLACE.
        VSTOFMT[v] = Untouched;
        const Outcome s = run(DATASEG, {v});
        EXPECT_EQ(VSTOFMT[v], r.format);
        EXPECT_EQ(s.lines, one(r.v_line));
        EXPECT_EQ(s.out, r.warning);

        VSTOFMT[v] = Untouched;
        const Outcome g = run(DATASEG0A, {v});
        // Descriptors are not declared in the g form. Their format is left as it was, while
        // formats 0, 1 and 4 are still written.
        EXPECT_EQ(VSTOFMT[v], r.format == 2 || r.format == 3 ? Untouched : r.format);
        EXPECT_EQ(g.lines, one(r.g_line));
        EXPECT_EQ(g.out, r.format == 4 ? Dataseg0a4 : "");
    }
}

// The two reasons for skipping are tried side by side: one variable lacks a shape, the other has a
// usable shape but a known value. Neither may be touched, declared or warned about.
TEST_F(Storage, NoShapeOrAKnownValueIsSkipped)
{
    const int no_shape = variable(TypeInt, NoShape);
    const int constant = variable(TypeInt, OpenVectorShape);
    VarValue[constant] = 5;
    for (auto op : {DISPLACE, DATASEG, DATASEG0A}) {
        const Outcome o = run(op, {no_shape, constant});
        EXPECT_TRUE(o.lines.empty());
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(VSTOFMT[no_shape], Untouched);
        EXPECT_EQ(VSTOFMT[constant], Untouched);
    }
}

// A parameter is decided and declared even when its value is known; a
// result variable is decided, but declared only when its value is open.
TEST_F(Storage, ParametersAndResultsWithAKnownValue)
{
    const int param = main_parameter(Side::Right, TypeInt, make_shape(1, 3));
    const int result = head_variable(TypeReal, OpenVectorShape);
    // The variable counts as a result only through this node; without it the known value would
    // make DISPLACE skip it, as in the test above.
    FnResultNode[0] = variable_node(result);
    VarValue[param] = VarValue[result] = 7;

    EXPECT_TRUE(run(DISPLACE, {param, result}).lines.empty());
    EXPECT_EQ(VSTOFMT[param], StoreFixedArray);
    EXPECT_EQ(VarAllocSize[param], 3);
    EXPECT_EQ(VSTOFMT[result], StoreVectorDescriptor);

    // Both variables are passed, but only the line of the parameter appears. The result has a
    // known value, so its descriptor is not declared.
    EXPECT_EQ(run(DATASEG, {param, result}).lines, one("    int  v18[3] = {0};"));
    EXPECT_EQ(run(DATASEG0A, {param}).lines, one("    int  g18[3];"));
}

// The two variables have the same shape and name and differ in type: the first is general, the
// second integer. One warning is expected in all, and both formats must still be decided.
TEST_F(Storage, TheNestedResultOfTheMainFunctionIsNotWarnedAbout)
{
    const int first = variable(TypeGeneral, GeneralShape);
    const int second = variable(TypeInt, GeneralShape);
    NestedResultCount = 1;
    const Outcome o = run(DISPLACE, {first, second});
    EXPECT_EQ(VSTOFMT[first], StoreUnsupported);
    EXPECT_EQ(VSTOFMT[second], StoreUnsupported);
    EXPECT_EQ(o.out, "***** Warning: variable ALPHA    is of STOFMT 4 *******\n\n");
    // Once the count is back at 0, DATASEG warns about the same variable, which also leaves the
    // global clean for later tests.
    NestedResultCount = 0;
    EXPECT_EQ(run(DATASEG, {first}).out, Dataseg4);
}

// Lines follow the order of the list and not of the variable numbers, and a variable named twice
// is declared twice. Keeping repeats out is up to the caller.
TEST_F(Storage, ListOrderAndRepeats)
{
    const int a = variable(TypeInt, ScalarShape);
    const int b = variable(TypeReal, OpenVectorShape);
    EXPECT_EQ(run(DATASEG, {b, a, b}).lines,
              (std::vector<std::string>{"   STOFM2 v19 = {0};", "    int  v18;", "   STOFM2 v19 = {0};"}));
    EXPECT_TRUE(run(DATASEG, {}).lines.empty());
}

// The pointer type follows the element type alone, with booleans as int words. The third and
// fourth variables are 20 and 21, so their pointers also show the doubled p.
TEST_F(Storage, PointerDeclarationsByType)
{
    std::vector<int> vars;
    for (int type : {TypeBool, TypeInt, TypeReal, TypeChar})
        vars.push_back(variable(type, OpenVectorShape));
    const Outcome o = run(DATASEG0, vars);
    EXPECT_EQ(o.lines, (std::vector<std::string>{"    int * p18;", "    int * p19;", "  double* pp20;",
                                                 "  char  * pp21;"}));
    // DATASEG0 reads the type and leaves the format undecided, so it cannot stand in for DISPLACE.
    EXPECT_EQ(VSTOFMT[vars[0]], Untouched);
}

// p20, p21 and p22 are runtime pointers of every file: a parameter that is
// variable 20, 21 or 22 is received as pp20, pp21 or pp22.
TEST_F(Storage, ParameterPointersNeverNameARuntimePointer)
{
    const struct {
        int var;
        const char* name;
    } rows[] = {{18, "p18"}, {19, "p19"}, {20, "pp20"}, {21, "pp21"}, {22, "pp22"}, {23, "p23"}, {120, "p120"}};
    for (const auto& r : rows)
        EXPECT_EQ(parameter_pointer_name(r.var), r.name);
}

// An open length is given as -1 in its place, and known lengths keep their order. An empty list is
// ambiguous: it comes back both for a scalar, which has no axes, and for the general shape, whose
// rank is open.
TEST_F(Storage, DeclaredLengths)
{
    EXPECT_EQ(declared_lengths(ScalarShape), std::vector<int>{});
    EXPECT_EQ(declared_lengths(GeneralShape), std::vector<int>{});
    EXPECT_EQ(declared_lengths(OpenVectorShape), std::vector<int>{-1});
    EXPECT_EQ(declared_lengths(make_shape(3, OpenLength, {4, 5})), (std::vector<int>{-1, 4, 5}));
    EXPECT_EQ(declared_lengths(with_open_more(make_shape(2, 6))), (std::vector<int>{6, -1}));
}

}  // namespace
