// The file head: include and define lines, the runtime globals and their
// shape words, the element pointers, the array temporaries, the
// file-level list, the argument-variable list and the prototypes.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "analysis/typeshape/shapes.h"
#include "codegen/head.h"
#include "codegen/naming.h"
#include "codegen_fixture.h"
#include "mainprog_fixture.h"
#include "tables/store.h"

using namespace kav;
using namespace kavtest;

namespace {

// Fixture for the tests of the file head. start_head() runs before each test, and the variable
// numbers in the expectations rest on it: the first variable a test makes is 18.
class Head : public testing::Test {
protected:
    void SetUp() override { start_head(); }
};

// Runs one emitting step on a fresh set of code lines and returns what it wrote.
// create_code_lines() has to come first, since the callers compare the whole result and lines left
// from an earlier step would shift it.
std::vector<std::string> lines_of(void (*step)())
{
    create_code_lines();
    step();
    return code_lines();
}

// Compares whole line lists, so an added, dropped or reordered line fails as well as a changed
// text. The generated program takes the limits used elsewhere, such as HEAPSIZE and CVBFLE, from
// these defines.
TEST_F(Head, IncludesDefinesAndTheEmptyVectorTable)
{
    EXPECT_EQ(lines_of(emit_includes),
              (std::vector<std::string>{"#include <stdio.h>", "#include <stdlib.h>", "#include <string.h>",
                                        "#include <math.h>", "#include \"kav3lib.h\"", "#include \"kavmacros.h\""}));
    EXPECT_EQ(lines_of(emit_defines),
              (std::vector<std::string>{"#define HEAPSIZE 104857600", "#define BVBFLE32 5120", "#define IVBFLE 163840",
                                        "#define EVBFLE 163840", "#define CVBFLE 163840",
                                        "#define minn -7.237005577332262e75", "#define QDCT 1e-13",
                                        "#define QDRL 16807", "#define QDPP 7"}));
    EXPECT_EQ(lines_of(emit_constant_tables), std::vector<std::string>{"   int c2[2];"});
    EXPECT_EQ(FmtPrecision, 16);
}

// Line 22: eight shape words per item of each side, at least eight.
TEST_F(Head, ShapeWordsPerArgumentItem)
{
    // The right shape block serves the right argument and the result, so the larger count decides
    // and the two are not added: 3 right items and 2 result items give 3 * 8 = 24 words, 1 and 4
    // give 32. A count of 0 still gets 8 words.
    const struct {
        const char* what;
        int left_items, right_items, result_items;
        const char* line;
    } rows[] = {
        {"niladic", 0, 0, 0, "   int lshp[8], rshp[8], cad[50], dl[7], tdl[7], vdl[7];"},
        {"monadic", 0, 1, 0, "   int lshp[8], rshp[8], cad[50], dl[7], tdl[7], vdl[7];"},
        {"right nested in 3", 1, 3, 0, "   int lshp[8], rshp[24], cad[50], dl[7], tdl[7], vdl[7];"},
        {"result nested in 4", 0, 1, 4, "   int lshp[8], rshp[32], cad[50], dl[7], tdl[7], vdl[7];"},
        {"result of 2, right of 3", 0, 3, 2, "   int lshp[8], rshp[24], cad[50], dl[7], tdl[7], vdl[7];"},
        {"left nested in 2", 2, 1, 0, "   int lshp[16], rshp[8], cad[50], dl[7], tdl[7], vdl[7];"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        LeftParmCount = r.left_items;
        RightParmCount = r.right_items;
        // The list is varied in its length; a count of 0 empties it, so nothing carries over from
        // the row before.
        NestedResultSpec.assign(static_cast<size_t>(r.result_items), 18);
        const std::vector<std::string> lines = lines_of(emit_runtime_globals);
        // Stops the test on a short list before the fixed indexes below are used.
        ASSERT_EQ(lines.size(), 30u);
        EXPECT_EQ(lines[23], r.line);
        // This line and the pointer line at index 28 must stay the same whatever the item counts
        // are.
        EXPECT_EQ(lines[0], "   int  lf1= 0x80000000;");
        EXPECT_EQ(lines[28], "  double * lo20,* ro20,* lo21,* ro21,* lo22,* ro22,* lo23,* ro23,* ro25;");
    }
}

// Lines 25 to 30 declare every element pointer that operand naming may
// name, each of its type, and of the p, lo and ro families no other.
TEST_F(Head, PointerLinesDeclareExactlyTheElementPointers)
{
    const std::vector<std::string> lines = lines_of(emit_runtime_globals);
    // The C type that opens a declaration line gives the element type of the pointers on it.
    const std::map<std::string, int> type_of_line = {{"int", TypeInt}, {"double", TypeReal}, {"char", TypeChar}};
    std::map<std::string, int> family;  // p<d>, lo<d>, ro<d>: the element type of its line
    std::set<std::string> others;
    // Captures the identifier after a star, so plain variables declared without one are passed
    // over.
    const std::regex declared(R"(\*\s*([A-Za-z_][A-Za-z0-9_]*))");
    // Used with regex_match, which must cover the whole name: p3 and ro25 belong to the families,
    // pTarg and t3 do not.
    const std::regex family_name(R"((p|lo|ro)[0-9]+)");
    // Indexes 24 to 29 are the last six of the 30 lines. The one at 29 shows the split: ro30, p3,
    // lo3 and ro3 go to the family map as TypeChar, while t3, pTarg, pSrc, pBuff0 and pBuff1 go to
    // the others.
    for (size_t row = 24; row < 30; ++row) {
        const std::string& line = lines[row];
        // Generated pointer lines are held to 72 columns.
        EXPECT_LE(line.size(), 72u);
        std::smatch m;
        // A match here also guarantees that the lookup in type_of_line finds its key, as the
        // pattern accepts just the three words the map holds.
        ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(^\s*(int|double|char)\s)")));
        const int type = type_of_line.at(m[1]);
        for (auto it = std::sregex_iterator(line.begin(), line.end(), declared); it != std::sregex_iterator(); ++it) {
            const std::string name = (*it)[1];
            if (std::regex_match(name, family_name))
                family[name] = type;
            else
                others.insert(name);
        }
    }
    // Built from the ElementPointers table, so a pointer added to the table without a declaration
    // fails, and so does a declaration without a table entry. Boolean elements are packed into int
    // words, which is why their pointers are expected on an int line.
    std::map<std::string, int> expected;
    for (const ElementPointer& p : ElementPointers)
        expected[std::string(p.name)] = p.type == TypeBool ? TypeInt : p.type;
    EXPECT_EQ(family, expected);
    // The starred names outside the three families are listed in full, so a new helper pointer in
    // these lines has to be entered here too.
    EXPECT_EQ(others, (std::set<std::string>{"t0", "t1", "t2", "t3", "id0", "id1", "id2", "id3", "id4", "id5", "id6",
                                             "pTarg", "pSrc", "pBuff0", "pBuff1"}));
}

// The six array temporaries follow the program's variables and are counted
// into LSTVX, so that a variable made later takes a number of its own.
TEST_F(Head, ArrayTemporariesComeFirstAndKeepTheirNumbers)
{
    // Takes number 18, which moves the temporaries to 19 through 24. It is neither global nor in
    // DeclaredVars, so it gets no line in the list expected below.
    head_variable(TypeInt, ScalarShape);  // 18, not global
    const std::vector<std::string> lines = lines_of(emit_file_declarations);
    EXPECT_EQ(FirstTempVar, 19);
    EXPECT_EQ(LSTVX, 24);
    EXPECT_EQ(lines, (std::vector<std::string>{"   STOFM2 v19 = {0};", "   STOFM3 v20 = {0};", "   STOFM2 v21 = {0};", "   STOFM3 v22 = {0};",
                                               "   STOFM2 v23 = {0};", "   STOFM3 v24 = {0};"}));
    // The temporaries go in pairs by type, integer, real and boolean, each pair a vector and then
    // a matrix. The vectors are declared as STOFM2 and the matrices as STOFM3.
    const int types[] = {TypeInt, TypeInt, TypeReal, TypeReal, TypeBool, TypeBool};
    const int shapes[] = {OpenVectorShape, OpenMatrixShape, OpenVectorShape, OpenMatrixShape, OpenVectorShape,
                          OpenMatrixShape};
    for (int k = 0; k < ArrayTempCount; ++k) {
        EXPECT_EQ(VarType[19 + k], types[k]);
        EXPECT_EQ(VarShape[19 + k], shapes[k]);
        EXPECT_EQ(name8_text(VarCName[19 + k]), "v" + std::to_string(19 + k));
    }
    // The next variable made must follow the last temporary; were the six not counted into LSTVX,
    // it would take a number one of them already holds.
    EXPECT_EQ(iNCX('V'), 25);
}

// The argument variables, DeclaredVars and the globals, each once, at its
// first place; the temporaries are no globals.
TEST_F(Head, FileLevelListInOrderOfFirstOccurrence)
{
    head_variable(TypeInt, ScalarShape, true);                        // 18
    const int local = head_variable(TypeReal, ScalarShape);           // 19
    const int global_b = head_variable(TypeChar, ScalarShape, true);  // 20
    const int left = main_parameter(Side::Left, TypeReal, OpenVectorShape);  // 21
    const std::vector<int> items = nested_items(Side::Right, "IB", {ScalarShape, make_shape(1, 40)});  // 22, 23
    // Chosen to overlap: variable 20 is also a global and 23 is also an argument item, while 19
    // gets its place through this list alone.
    DeclaredVars = {local, global_b, items[1]};
    const std::vector<std::string> lines = lines_of(emit_file_declarations);
    EXPECT_EQ(MainArgNested, 1);
    EXPECT_EQ(MainArgVars, (std::vector<int>{left, items[0], items[1]}));
    EXPECT_EQ(FirstTempVar, 24);
    // After the six temporaries come the arguments 21, 22 and 23, then 19 and 20 from
    // DeclaredVars, where 23 is skipped as already listed, then 18 from the globals, where 20 is
    // skipped. The boolean item of 40 bits needs two 32-bit words, hence v23[2].
    const std::vector<std::string> expected = {
        "   STOFM2 v24 = {0};",   "   STOFM3 v25 = {0};", "   STOFM2 v26 = {0};", "   STOFM3 v27 = {0};", "   STOFM2 v28 = {0};",
        "   STOFM3 v29 = {0};",   "   STOFM2 v21 = {0};", "    int  v22;",  "    int v23[2] = {0};", "  double v19;",
        "  char   v20;",    "    int  v18;",
    };
    EXPECT_EQ(lines, expected);
}

// FNSTVCK() lists nothing when neither side is nested. Otherwise a nested side gives its items, a
// simple side gives its own parameter, and the left side comes before the right.
TEST_F(Head, ArgumentVariableList)
{
    const struct {
        const char* what;
        bool left_param, left_nested, right_nested;
        std::vector<int> expected;  // by the numbers the fixture gives
    } rows[] = {
        // the left parameter is 18, the right 19, left items 20 and 21, right items 22 and 23
        {"neither nested", true, false, false, {}},
        {"both nested", true, true, true, {20, 21, 22, 23}},
        {"left nested", true, true, false, {20, 21, 19}},
        {"right nested", true, false, true, {18, 22, 23}},
        {"monadic, right nested", false, false, true, {22, 23}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Started afresh for each row, so that the numbering begins at 18 again and the expected
        // lists hold.
        SetUp();
        const int left = main_parameter(Side::Left, TypeInt, ScalarShape);
        main_parameter(Side::Right, TypeInt, ScalarShape);
        // The monadic row drops the left parameter after it was made, so the items keep the same
        // numbers as in the dyadic rows.
        if (!r.left_param) {
            FnLeftParam[0] = -1;
            FnValence[0] = 1;
        }
        ASSERT_EQ(left, 18);
        // Elements of a braced list are evaluated from left to right, which makes these 20 and 21.
        const std::vector<int> left_items = {head_variable(TypeInt, ScalarShape, true),
                                             head_variable(TypeInt, ScalarShape, true)};
        const std::vector<int> right_items = {head_variable(TypeInt, ScalarShape, true),
                                              head_variable(TypeInt, ScalarShape, true)};
        LeftParmNested = r.left_nested;
        RightParmNested = r.right_nested;
        // The left items go into MainInputNames and the right ones into MainInputVars; swapping
        // the two would exchange the sides in the result.
        MainInputNames = left_items;
        MainInputVars = right_items;
        EXPECT_EQ(FNSTVCK(), r.expected);
        EXPECT_EQ(MainArgNested, r.left_nested || r.right_nested ? 1 : 0);
    }
}

// One prototype per analysed function, in FunctionOrder.
TEST_F(Head, PrototypesInFunctionOrder)
{
    // Makes functions 1 to 3 beside the main function, which is 0.
    for (int k = 0; k < 3; ++k)
        iNCX('F');
    FnToAnalyse.set(1);
    FnToAnalyse.set(3);
    // Function 2 stands in the order but is not set in FnToAnalyse, so it must be left out. The
    // other three keep this order and not that of their numbers: 0, 3, 1.
    FunctionOrder = {0, 3, 2, 1};
    StandInPrototypes = {"void MAIN     (void);", "void ONE      (int);", "void TWO      (void);",
                         "void THREE    (double *);"};
    EXPECT_EQ(lines_of(emit_prototypes), (std::vector<std::string>{"void MAIN     (void);", "void THREE    (double *);",
                                                                    "void ONE      (int);"}));
}

// A niladic main function with no variables of its own: the head in order,
// then main().
TEST_F(Head, WholeHeadOfANiladicMainFunction)
{
    decide_formats();
    create_code_lines();
    DECLARE();
    const std::vector<std::string> lines = code_lines();
    // The sum follows the parts in order: includes, defines, constant table, runtime globals,
    // array temporaries, prototype and main(). The indexes below derive from it: the globals start
    // at 6 + 9 + 1 = 16, the temporaries at 46, the prototype is at 52 and main() starts at 53
    // with an empty row.
    ASSERT_EQ(lines.size(), 6u + 9 + 1 + 30 + 6 + 1 + 18);
    EXPECT_EQ(lines[5], "#include \"kavmacros.h\"");
    EXPECT_EQ(lines[14], "#define QDPP 7");
    EXPECT_EQ(lines[15], "   int c2[2];");
    EXPECT_EQ(lines[16], "   int  lf1= 0x80000000;");
    EXPECT_EQ(lines[45], "   char *ro30, * p3, *t3, * lo3, * ro3, *pTarg, *pSrc, *pBuff0, *pBuff1;");
    EXPECT_EQ(lines[46], "   STOFM2 v18 = {0};");
    EXPECT_EQ(lines[51], "   STOFM3 v23 = {0};");
    EXPECT_EQ(lines[52], "void FOO      (void);");
    EXPECT_EQ(lines[53], "");
    EXPECT_EQ(lines[54], "int main(int argc, char * argv[])");
    EXPECT_EQ(lines.back(), "   free(heap); free(v5); free(v6); exit(0);}");
    EXPECT_EQ(FmtPrecision, 16);
}

}  // namespace
