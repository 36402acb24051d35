// The generated main(): its lines for niladic, monadic, dyadic and nested
// main functions, the header code of the argument files, the value code
// by storage format and type, the rank tables, the call and its stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "analysis/typeshape/shapes.h"
#include "codegen/mainprog.h"
#include "codegen_fixture.h"
#include "mainprog_fixture.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

using namespace kav;
using namespace kavtest;

namespace {

// Fixture for the tests of the generated main(). A new start_head() per test makes 18 the number
// of the first variable, on which names such as g18 and v19 in the expected lines depend.
class MainProgram : public testing::Test {
protected:
    void SetUp() override { start_head(); }
};

// The rows as C reads them.
std::vector<std::string> logical_lines() { return kavtest::logical_lines(code_lines()); }

// main() of the fixture's main function, after the argument-variable
// list of the file head; the warnings are not looked at.
std::vector<std::string> main_lines()
{
    // Swallows the warnings printed on the way. The order of the steps matters: formats are
    // decided first, the argument-variable list is set before main() is emitted from it, and the
    // code lines are created last so that they hold main() alone.
    testing::internal::CaptureStdout();
    decide_formats();
    MainArgVars = FNSTVCK();
    create_code_lines();
    emit_main_program("FOO      ");
    testing::internal::GetCapturedStdout();
    return logical_lines();
}

// The lines from the first one equal to `from` up to the one before `to`.
std::vector<std::string> between(const std::vector<std::string>& lines, const std::string& from,
                                 const std::string& to)
{
    // The search for the end starts at the first line found, so an earlier copy of the end line
    // does no harm. The result includes the first line and leaves out the end line. It is empty if
    // the first line is missing and runs to the last line if the end line is missing.
    auto b = std::find(lines.begin(), lines.end(), from);
    auto e = std::find(b, lines.end(), to);
    return {b, e};
}

// The rows that open main(), whatever its arguments are. The declarations that follow depend on
// the arguments and are spelled out in each test.
const std::vector<std::string> Opening = {
    "",
    "int main(int argc, char * argv[])",
    " {char * lparm, * rparm;",
};
// Stands between the declarations and the argument code. The v5 and v6 blocks have room for 163840
// elements each, at 4 and 8 bytes: 163840 * 4 = 655360 and 163840 * 8 = 1310720.
const std::vector<std::string> Preparation = {
    "  extern int apl_sec();",
    "  initf= 1;",
    "  heap=(char*)amalloc(HEAPSIZE);",
    "  v5=(int*)amalloc(655360); v6=(double*)amalloc(1310720);",
    " {while (--argc > 0)",
    "  if (argc>0) {lparm = *argv;}",
    "  else rparm = *argv;}",
};
const std::string Timing = "  printf(\"\\n execution time in ms %d\\n\",time2-time1);";
// Releases the three blocks that the preparation rows allocate before the program exits.
const std::string Closing = "   free(heap); free(v5); free(v6); exit(0);}";

// Joins the groups of rows in the order given, so that a test can write out just the rows special
// to its case.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Without arguments no file is opened and no header is checked; the timed call follows the
// preparation at once, with an empty argument list.
TEST_F(MainProgram, NiladicMainFunction)
{
    // Both are given values other than those expected afterwards, so the checks below show that
    // emitting main() sets them even when there is no result to print.
    OutputOfVariable = 0;
    OutputNode = 5;
    const std::vector<std::string> expected =
        concat({Opening,
                {"  char  ltype, rtype;", "  int lleng= 1;", "  FILE *fpl, *fpr, *fopen();"},
                Preparation,
                {"  time1 = apl_sec();", "  FOO      ();", "  time2 = apl_sec();", Timing, Closing}});
    EXPECT_EQ(main_lines(), expected);
    EXPECT_EQ(OutputOfVariable, 1);
    EXPECT_EQ(OutputNode, 0);
    EXPECT_TRUE(MainParmVars.empty());
}

// The header code of the only argument and the values of an integer
// vector held in a descriptor.
const std::vector<std::string> RightVectorCode = {
    "  lleng = 1;",
    "  if( argv[1] == NULL )",
    "    fpr= a_fopen(\"FOO.RIG\",\"r\");",
    "  else",
    "   {snprintf(cvbf, CVBFLE, \"%s.RIG\", argv[1]);",
    "    fpr= a_fopen(cvbf, \"r\"); }",
    "  if( fscanf(fpr,\"%c %d\",&rtype,&rshp[0])!= 2) rtype= 0;",
    "  if( rtype!= 'I')  {",
    " printf(\"The type of the right arguement is mismatched.\\n\"); exit(99);}",
    "  if( rshp[0]!= 1)  {",
    " printf(\"The rank of the right arguement is mismatched.\\n\"); exit(99);}",
    "  for( i = 1; i < 1 + rshp[0]; ++i)  {",
    "  if( fscanf(fpr,\" %d\",&rshp[i])!= 1 || rshp[i] < 0 ||",
    "      (rshp[i] > 0 && lleng > 2147483647 / rshp[i]))  {",
    " printf(\"The shape of the right arguement is mismatched.\\n\");",
    "  exit(99);}",
    "  lleng *= rshp[i];}",
    "  while ((i= fgetc(fpr)) != '\\n' && i != EOF);",
    "  rshp[0]= r0 = lleng;inchp1;",
    "  rop= &heap[r15]; p1 = (  int  *) rop;",
    "  for(i = 0; i < lleng; ++i)  {",
    "    if( fscanf(fpr,\"%d\",p1)!= 1)  {",
    " printf(\"The values of the right arguement are mismatched.\\n\");",
    "  exit(99);}",
    "    ++p1;}",
};

// The header code can be followed with a file that starts "I 1 3": the type is I, the rank 1 goes
// to rshp[0], the length 3 to rshp[1], and lleng becomes 3. The division test stops the program
// before the product could pass 2147483647, and a length of 0 skips the division. After the rest
// of the line is skipped, rshp[0] changes meaning from rank to element count, so the rank must be
// checked before that.
TEST_F(MainProgram, MonadicMainFunctionWithADescriptorArgument)
{
    simple_argument(Side::Right);
    const int v = main_parameter(Side::Right, TypeInt, OpenVectorShape);
    const std::vector<std::string> expected =
        concat({Opening,
                {"  char  ltype, rtype;", "  int lleng= 1;", "  FILE *fpl, *fpr, *fopen();"},
                Preparation,
                RightVectorCode,
                {"  time1 = apl_sec();", "  FOO      (ro1);", "  time2 = apl_sec();", Timing, Closing}});
    EXPECT_EQ(main_lines(), expected);
    // The parameter is recorded by its variable number.
    EXPECT_EQ(MainParmVars, std::vector<int>{v});
}

// A dyadic main function: the left argument's lines come first, without
// the count reset; the call names the left argument first.
TEST_F(MainProgram, DyadicMainFunctionReadsLeftBeforeRight)
{
    // Both sides are simple here: the left is a scalar, the right an open vector.
    simple_argument(Side::Left);
    simple_argument(Side::Right);
    const int left = main_parameter(Side::Left, TypeInt, ScalarShape);
    const int right = main_parameter(Side::Right, TypeInt, OpenVectorShape);
    const std::vector<std::string> lines = main_lines();
    EXPECT_EQ(MainParmVars, (std::vector<int>{left, right}));
    // The scalar gets a local g18 in main() for its value to be read into. The open vector needs
    // no local, as its elements go to the heap and the call passes ro1.
    const std::vector<std::string> declarations = between(lines, "  char  ltype, rtype;", "  extern int apl_sec();");
    EXPECT_EQ(declarations, (std::vector<std::string>{"  char  ltype, rtype;", "    int  g18;", "  int lleng= 1;",
                                                      "  FILE *fpl, *fpr, *fopen();"}));
    // The reset of lleng stands just before the right argument's code, which makes it the end mark
    // of the left part. It is needed there because the left lengths have already been multiplied
    // into lleng.
    const std::vector<std::string> left_code = between(lines, "  if( argv[1] == NULL )", "  lleng = 1;");
    // Guards the fixed indexes below. The 20 rows are 17 of header code, at 0 to 16, and 3 that
    // read the scalar, at 17 to 19.
    ASSERT_EQ(left_code.size(), 20u);
    EXPECT_EQ(left_code[1], "    fpl= a_fopen(\"FOO.LEF\",\"r\");");
    EXPECT_EQ(left_code[5], "  if( fscanf(fpl,\"%c %d\",&ltype,&lshp[0])!= 2) ltype= 0;");
    EXPECT_EQ(left_code[7], " printf(\"The type of the left arguement is mismatched.\\n\"); exit(99);}");
    // A scalar has rank 0, so the loop over the lengths makes no pass and the value is read next.
    EXPECT_EQ(left_code[8], "  if( lshp[0]!= 0)  {");
    EXPECT_EQ(left_code[17], "  if( fscanf(fpl,\"%d\",&g18)!= 1)  {");
    EXPECT_EQ(left_code[18], " printf(\"The values of the left arguement are mismatched.\\n\");");
    // The right argument's code must be the same as for a monadic function, whatever stands to its
    // left.
    EXPECT_EQ(between(lines, "  lleng = 1;", "  time1 = apl_sec();"), RightVectorCode);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  FOO      (g18,ro1);"), lines.end());
}

// The value code by storage format and type, and the argument text.
TEST_F(MainProgram, ValueCodeByFormatAndType)
{
    // The tail of a failed value read; the rows below splice it in after their own condition.
    const std::vector<std::string> ValuesStop = {" printf(\"The values of the right arguement are mismatched.\\n\");",
                                                 "  exit(99);}"};
    const std::vector<std::string> ShapeStop = {" printf(\"The shape of the right arguement is mismatched.\\n\");",
                                                "  exit(99);}"};
    // One row per way of reading values. A fixed shape is read into a local array, an open one
    // through a heap pointer. The vector of 1025 integers has a known length but still goes to the
    // heap, with its length written by the program. The boolean scalar comes in the top bit of a
    // word; the unsigned shift gives 0 or 1, where a signed one could give -1.
    const struct Row {
        const char* what;
        int type;
        // A function and not a value, so that make_shape() runs after the SetUp() of its own row.
        std::function<int()> shape;
        // Decides where a scalar goes: the declared one is read into the global v18 and left out
        // of the call. The declared boolean matrix is still passed, as ro0.
        bool declared;  // in DeclaredVars
        std::vector<std::string> values;  // the first lines of the value code
        std::string call;
    } rows[] = {
        {"integer scalar", TypeInt, [] { return ScalarShape; }, false,
         concat({{"  if( fscanf(fpr,\"%d\",&g18)!= 1)  {"}, ValuesStop}), "  FOO      (g18);"},
        {"a global real scalar", TypeReal, [] { return ScalarShape; }, true,
         concat({{"  if( fscanf(fpr,\"%lf\",&v18)!= 1)  {"}, ValuesStop}), "  FOO      ();"},
        {"character scalar", TypeChar, [] { return ScalarShape; }, false,
         concat({{"  if( fscanf(fpr,\"%c\",&g18)!= 1)  {"}, ValuesStop}), "  FOO      (g18);"},
        {"boolean scalar", TypeBool, [] { return ScalarShape; }, false,
         {"  passparmb(fpr, 1, &t); g18= (unsigned)t >> 31;"}, "  FOO      (g18);"},
        {"real vector of 3", TypeReal, [] { return TripleShape; }, false,
         concat({{"  for(i = 0; i < 3; ++i)", "  if( fscanf(fpr,\"%lf\",&g18[i])!= 1)  {"}, ValuesStop}),
         "  FOO      (g18);"},
        {"empty integer vector", TypeInt, [] { return EmptyVectorShape; }, false,
         concat({{"  for(i = 0; i < 0; ++i)", "  if( fscanf(fpr,\"%d\",&g18[i])!= 1)  {"}, ValuesStop}),
         "  FOO      (g18);"},
        {"character vector of 5", TypeChar, [] { return make_shape(1, 5); }, false,
         concat({{"  for(i = 0; i < 5; ++i)", "  {", "  t= getc(fpr);", "  if (t == '\\n') t= getc(fpr);",
                  "  if (t == EOF)  {"},
                 ValuesStop,
                 {"  g18[i]= (char) t;}"}}),
         "  FOO      (g18);"},
        {"boolean vector of 40", TypeBool, [] { return make_shape(1, 40); }, false,
         {"  p0= (int *)g18;", "passparmb(fpr, 40, p0);"}, "  FOO      (g18);"},
        {"real descriptor", TypeReal, [] { return OpenVectorShape; }, false,
         concat({{"  rshp[0]= r0 = lleng;inchp2;", "  rop= &heap[r15]; p2 = (double *) rop;",
                  "  for(i = 0; i < lleng; ++i)  {", "    if( fscanf(fpr,\"%lf\",p2)!= 1)  {"},
                 ValuesStop,
                 {"    ++p2;}"}}),
         "  FOO      (ro2);"},
        {"boolean descriptor", TypeBool, [] { return OpenMatrixShape; }, true,
         {"  rshp[0]= r0 = lleng;inchp0;", "  rop= &heap[r15]; p0 = (  int  *) rop;", "passparmb(fpr, lleng, p0);"},
         "  FOO      (ro0);"},
        {"character descriptor", TypeChar, [] { return OpenVectorShape; }, false,
         concat({{"  rshp[0]= r0 = lleng;inchp3;", "  rop= &heap[r15]; p3 = (char   *) rop;",
                  "  for(i = 0; i < lleng; ++i)  {", "    t= getc(fpr);", "    if (t == '\\n') t= getc(fpr);",
                  "    if (t == EOF)  {"},
                 ValuesStop,
                 {"    *p3= (char) t;", "    ++p3;}"}}),
         "  FOO      (ro3);"},
        {"1025 integers, all lengths declared", TypeInt, [] { return make_shape(1, 1025); }, false,
         {"  lleng= 1025;", "  rshp[1]= 1025;", "  rshp[0]= r0 = lleng;inchp1;"}, "  FOO      (ro1);"},
        {"matrix of 5 columns", TypeInt, [] { return make_shape(2, OpenLength, {5}); }, false,
         concat({{"  if( rshp[2]!= 5)  {"}, ShapeStop, {"  rshp[0]= r0 = lleng;inchp1;"}}), "  FOO      (ro1);"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row needs number 18 for its argument and must not inherit DeclaredVars from a row
        // that filled it.
        SetUp();
        simple_argument(Side::Right);
        const int v = main_parameter(Side::Right, r.type, r.shape());
        // Can be set only now, because the variable number is known after main_parameter() has
        // returned.
        if (r.declared)
            DeclaredVars = {v};
        const std::vector<std::string> lines = main_lines();
        // The end of the header line is the last row common to the argument code, so what follows
        // it up to the timing is the value code.
        std::vector<std::string> values =
            between(lines, "  while ((i= fgetc(fpr)) != '\\n' && i != EOF);", "  time1 = apl_sec();");
        // Erasing from an empty vector is undefined, so a missing start line must end the test
        // here.
        ASSERT_FALSE(values.empty());
        values.erase(values.begin());
        // Integer descriptors are compared on their first rows only, as the reading loop is
        // already checked in full through RightVectorCode. Rows of other types, and integers in
        // fixed storage, must match to the last line.
        if (values.size() > r.values.size() && VSTOFMT[v] >= StoreVectorDescriptor && r.type == TypeInt)
            values.resize(r.values.size());  // the rest as for any integer descriptor
        EXPECT_EQ(values, r.values);
        EXPECT_NE(std::find(lines.begin(), lines.end(), r.call), lines.end());
    }
}

// A nested left argument of three items and a simple right one: item
// files, one header loop, rank table, item values into the file-level
// item variables, a call without arguments.
TEST_F(MainProgram, NestedLeftArgument)
{
    // The order of these calls fixes the numbers: 18 and 19 for the parameters, 20 to 22 for the
    // items. The item letters stand for integer, real and boolean.
    simple_argument(Side::Right);
    main_parameter(Side::Left, TypeGeneral, GeneralShape);                                  // 18
    const int right = main_parameter(Side::Right, TypeReal, make_shape(2, OpenLength, {2}));  // 19
    const std::vector<int> items =
        nested_items(Side::Left, "IEB", {ScalarShape, OpenVectorShape, OpenMatrixShape});  // 20, 21, 22
    // Makes the right argument a file-level variable, so its values are read into v19 and the call
    // does not pass it.
    DeclaredVars = {right};
    const std::vector<std::string> lines = main_lines();
    // The nested side gets arrays of three for its types and files, the simple side stays single.
    // The table lrnk holds the ranks of a scalar, a vector and a matrix, so the header loop can
    // check them by index.
    const std::vector<std::string> head = between(lines, "  char  ltype[3], rtype;", "  extern int apl_sec();");
    EXPECT_EQ(head, (std::vector<std::string>{"  char  ltype[3], rtype;", "int lrnk[3]= {0,1,2};", "  int lleng= 1;",
                                              "  FILE *fpl[3], *fpr, *fopen();"}));
    const std::vector<std::string> left = between(lines, "  if( argv[1] == NULL )", "  lleng = 1;");
    // Each item owns eight shape words, so item 1 starts at lshp[8] and item 2 at lshp[16], with
    // its lengths at 17 and 18. The header loop runs over the three items before a value is read
    // and reuses lleng for each, so it saves the count in lshp[8*j]; the value code takes it back
    // from there, as in lleng= lshp[8].
    const std::vector<std::string> expected = {
        "  if( argv[1] == NULL )",
        "  for (j= 0; j<3; j++)",
        "     {snprintf(cvbf, CVBFLE, \"FOO.LEF%d\", j);",
        "    fpl[j]= a_fopen(cvbf,\"r\");}",
        "  else",
        "  for (j= 0; j<3; j++)",
        "   {snprintf(cvbf, CVBFLE, \"%s.LEF%1d\", argv[1],j);",
        "    fpl[j]= a_fopen(cvbf, \"r\"); }",
        "  for (j= 0; j<3; j++) {lleng=1;",
        "  if( fscanf(fpl[j],\"%c %d\",&ltype[j],&lshp[8*j])!= 2) ltype[j]= 0;",
        "  if( ltype[j]!= \"IEB\"[j])  {",
        " printf(\"The type of one left arguement is mismatched.\\n\"); exit(99);}",
        "  if( lshp[8*j]!= lrnk[j])  {",
        " printf(\"The rank of one left arguement is mismatched.\\n\"); exit(99);}",
        "  for( i = 1; i < 1 + lshp[8*j]; ++i)  {",
        "  if( fscanf(fpl[j],\" %d\",&lshp[8*j+i])!= 1 || lshp[8*j+i] < 0 ||",
        "      (lshp[8*j+i] > 0 && lleng > 2147483647 / lshp[8*j+i]))  {",
        " printf(\"The shape of one left arguement is mismatched.\\n\");",
        "  exit(99);}",
        "  lleng *= lshp[8*j+i];}",
        "  lshp[8*j]= lleng;",
        "  while ((i= fgetc(fpl[j])) != '\\n' && i != EOF);}",
        "  if( fscanf(fpl[0],\"%d\",&v20)!= 1)  {",
        " printf(\"The values of one left arguement are mismatched.\\n\");",
        "  exit(99);}",
        "  v21.maxl= v21.reall= r0 = lleng= lshp[8];inchp2;",
        "  v21.valp= &heap[r15]; p2 = (double *) v21.valp;",
        "  for(i = 0; i < lleng; ++i)  {",
        "    if( fscanf(fpl[1],\"%lf\",p2)!= 1)  {",
        " printf(\"The values of one left arguement are mismatched.\\n\");",
        "  exit(99);}",
        "    ++p2;}",
        "  v22.maxl= v22.reall= r0 = lleng= lshp[16];inchp0;",
        "  for (u0=0; u0<2; u0++)",
        "   v22.dims[u0]= lshp[8*2+1+u0];",
        "  v22.valp= &heap[r15]; p0 = (  int  *) v22.valp;",
        "passparmb(fpl[2], lleng, p0);",
    };
    EXPECT_EQ(left, expected);
    // The simple right argument is read into its global, its lengths from
    // words 1 on; its fixed second length is checked.
    const std::vector<std::string> right_values = between(lines, "  if( rshp[2]!= 2)  {", "  time1 = apl_sec();");
    ASSERT_GE(right_values.size(), 6u);
    EXPECT_EQ(right_values[3], "  v19.maxl= v19.reall= r0 = lleng;inchp2;");
    EXPECT_EQ(right_values[4], "  for (u0=0; u0<2; u0++)");
    EXPECT_EQ(right_values[5], "   v19.dims[u0]= rshp[8*0+1+u0];");
    // The items and the right argument are file-level variables, so nothing is left to pass.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  FOO      ();"), lines.end());
    EXPECT_EQ(items.size(), 3u);
}

TEST_F(MainProgram, RankTablesJoinTheRanksWithCommas)
{
    // The ranks are 3 for the shape 2 by 3 by 4, 1 for the open vector and 2 for the matrix. Open
    // lengths do not matter as long as the rank is known.
    nested_items(Side::Right, "IEC", {make_shape(3, 2, {3, 4}), OpenVectorShape, make_shape(2, 1, {7})});
    create_code_lines();
    DECLRANKS();
    // One line in all: the left side is not nested and gets no table.
    EXPECT_EQ(code_lines(), std::vector<std::string>{"int rrnk[3]= {3,1,2};"});
}

// How a run of the emitter ended: the status it stopped with, or 0 if it returned, and what it
// printed.
struct Stop {
    int status;
    std::string out;
};

// Turns the RunStop exception into a status, so that a stop can be checked like a result. The
// output is fetched after the catch, which ends the capture whether or not the step stopped.
Stop stop_of(void (*emit)())
{
    testing::internal::CaptureStdout();
    int status = 0;
    try {
        emit();
    } catch (const RunStop& s) {
        status = s.status;
    }
    return {status, testing::internal::GetCapturedStdout()};
}

// Binds the name, since stop_of() takes a function without parameters.
void emit_main() { emit_main_program("FOO      "); }

const std::string RankStop = "VARIABLE RANK VARIABLE NOT SUPPORTED.";

TEST_F(MainProgram, ArgumentsOfOpenRankStop)
{
    // The general shape leaves the rank open, and NoShape gives none. Both must stop, for a simple
    // argument and for an item, because the rank check in the generated header code needs a fixed
    // number.
    const struct {
        const char* what;
        std::function<void()> setup;
    } rows[] = {
        {"simple argument of open rank",
         [] {
             simple_argument(Side::Right);
             main_parameter(Side::Right, TypeInt, GeneralShape);
         }},
        {"nested item of open rank", [] { nested_items(Side::Right, "II", {ScalarShape, GeneralShape}); }},
        {"nested item without a shape", [] { nested_items(Side::Left, "E", {NoShape}); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        r.setup();
        // A setup that makes items but no parameter may leave the valence at 0; main is then given
        // a right parameter, so that it is not niladic.
        if (FnValence[0] == 0)
            main_parameter(Side::Right, TypeGeneral, GeneralShape);
        // The output of decide_formats() is captured apart and dropped, so the message looked for
        // below must come from emitting main(). This capture has to end before stop_of() starts
        // its own.
        testing::internal::CaptureStdout();
        decide_formats();
        testing::internal::GetCapturedStdout();
        const Stop s = stop_of(emit_main);
        // The status and the text are checked separately, as another compile stop could carry the
        // same status.
        EXPECT_EQ(s.status, ExitCompile);
        EXPECT_NE(s.out.find(RankStop), std::string::npos) << s.out;
    }
}

// The result of the main function is printed from the result registers,
// and every later printing is by name.
TEST_F(MainProgram, AResultIsPrintedFromTheResultRegisters)
{
    const int r = head_variable(TypeInt, ScalarShape);
    // Must be set before the formats are decided, so that the variable is known as the result of
    // the main function.
    FnResultNode[0] = variable_node(r);
    decide_formats();
    // Used here for its capture and its status; 0 means that emitting ran to the end.
    const Stop s = stop_of(emit_main);
    EXPECT_EQ(s.status, 0) << s.out;
    const std::vector<std::string> lines = code_lines();
    const auto print = std::find(lines.begin(), lines.end(), "  printf(\"%d \",freti);");
    // The neighbours of this row are read through the iterator, so the row must have been found.
    ASSERT_NE(print, lines.end());
    // The comment row comes directly before the print and the line feed directly after it, with
    // nothing in between.
    EXPECT_EQ(print[-1], "/*   OUTPUT generates the following code */");
    EXPECT_EQ(print[1], " putchar('\\n');");
    EXPECT_EQ(OutputOfVariable, 1);
    EXPECT_EQ(OutputNode, 0);
}

}  // namespace
