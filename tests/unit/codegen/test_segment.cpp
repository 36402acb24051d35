// The code segment of a function: the entry code (descriptors without a
// value, the binding of descriptor parameters), the walk of the source
// lines with their labels and comments, and whole segments of small
// workspaces.  Expected lines are worked out from the segment rules.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "analysis_fixture.h"
#include "base/command.h"
#include "codegen/bookkeeping.h"
#include "codegen/driver.h"
#include "codegen/head.h"
#include "codegen/segment.h"
#include "exprlist_fixture.h"
#include "frontend/scan.h"
#include "segment_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

// Variables 18 .. 29, integer scalars local to function 0.
void twelve_variables()
{
    // Fresh tables first, since the numbers 18 to 29 that the tests set by hand hold only when no
    // earlier test has left variables behind.
    fresh_codegen_tables();
    variables_up_to(29);
    // Puts the start of the temporaries above the last variable made here, so none of 18 to 29 is
    // taken for one. A test that wants temporaries extends the table past 40 itself.
    FirstTempVar = 40;
    // These two globals steer what main() marks; a value left by another test would change the
    // expected lines.
    MainArgVars.clear();
    NestedResultFlag = 0;
}

// Overwrites the columns that the entry code reads for variable v. The depth defaults to 1, a
// local; the tests pass 0 to make a global.
void set(int v, int type, int format, int shape, int depth = 1)
{
    VarType[v] = type;
    VSTOFMT[v] = format;
    VarShape[v] = shape;
    VarScopeDepth[v] = depth;
}

// Only the two descriptor formats have a maxl field to mark, so each group mixes a descriptor with
// a variable of another format that must give no line. The groups come out in the order result,
// header locals, analysis variables, copies.
TEST(Zerolgth, OtherFunctionsMarkResultLocalsAnalysisAndCopyVariables)
{
    twelve_variables();
    // Adds a row to the function tables, so that index 1 can be written below and the function
    // under test is not function 0.
    iNCX('F');
    set(18, TypeInt, StoreVectorDescriptor, 3);   // the result
    set(19, TypeInt, StoreArrayDescriptor, 4);    // header local
    set(20, TypeInt, StoreScalar, 0);             // header local, a scalar
    set(21, TypeInt, StoreUnsupported, 6);        // header local, format 4
    set(22, TypeReal, StoreVectorDescriptor, 3);  // analysis variable
    set(23, TypeReal, StoreUnsupported, 6);       // analysis variable, format 4
    set(24, TypeBool, StoreArrayDescriptor, 4);   // copy variable
    set(25, TypeBool, StoreFixedArray, 7);        // copy variable, fixed
    set(26, TypeInt, StoreArrayDescriptor, 4, 0); // a global: only main() marks it
    Segment.ResultVar = 18;
    FnFirstLocal[1] = 19;
    // The header locals are a run of consecutive variables: first 19 and count 3 cover 19, 20 and
    // 21, of which only 19 has a descriptor.
    FnLocalCount[1] = 3;
    FnAnalysisVarStart[1] = 22;
    FnAnalysisVarCount[1] = 2;
    // The fixed array 25 stands before the descriptor 24, so the list is read past an entry that
    // gives no line.
    Segment.SaveCopies = {25, 24};
    ZEROLGTH(1);
    EXPECT_EQ(code_lines(), (Lines{"   v18.maxl = -1;", "   v19.maxl = -1;", "   v22.maxl = -1;", "   v24.maxl = -1;"}));
}

// Function 0 is the main function. Each of the variables 18 to 25 differs from a plain global
// descriptor in at most a few columns, so a wrong line points to the condition that failed:
// argument, format, shape, depth or nested result.
TEST(Zerolgth, MainMarksTheArrayTemporariesAndTheGlobals)
{
    twelve_variables();
    set(18, TypeInt, StoreArrayDescriptor, 4, 0);   // a global
    set(19, TypeInt, StoreVectorDescriptor, 3, 0);  // a global argument variable
    set(20, TypeInt, StoreUnsupported, 6, 0);       // a global of format 4
    set(21, TypeInt, StoreFixedArray, 7, 0);        // a fixed global
    set(22, TypeInt, StoreVectorDescriptor, 0, 0);  // a global of shape 0
    set(23, TypeInt, StoreVectorDescriptor, 3);     // not a global
    set(24, TypeReal, StoreVectorDescriptor, 3, 0); // a global
    set(25, TypeInt, StoreVectorDescriptor, 3);     // the result, nested
    // Variable 19 is a global vector descriptor like 18; its entry in this list is the only thing
    // that keeps it out of the expected lines.
    MainArgVars = {19};
    variables_up_to(45);
    // FirstTempVar is 40, so 40 to 45 are the first six temporaries. They are given depth 0 as
    // well, yet must not be marked a second time among the globals.
    for (int v = 40; v <= 45; ++v)
        set(v, TypeInt, StoreVectorDescriptor, 3, 0);  // the array temporaries
    Segment.ResultVar = 25;
    // With the nested flag set, the result 25 gets no line although its format is a vector
    // descriptor; compare variable 18 of the test above, which is marked as a result.
    NestedResultFlag = 2;
    ZEROLGTH(0);
    // The temporaries come first, three to a line and written "maxl= -1", while the globals take
    // one line each and are written "maxl = -1". Only 18 and 24 are left of the globals.
    EXPECT_EQ(code_lines(), (Lines{"   v40.maxl= -1; v41.maxl= -1; v42.maxl= -1;",
                                   "   v43.maxl= -1; v44.maxl= -1; v45.maxl= -1;", "   v18.maxl = -1;",
                                   "   v24.maxl = -1;"}));
    // Both are globals that outlive the test, so they are put back for whatever runs next.
    NestedResultFlag = 0;
    MainArgVars.clear();
}

// The side chooses lshp or rshp, and lop or rop; the type chooses the pointers: inchp0 and ro0 for
// boolean, 1 for integer, 2 for real, 3 for character. The copy loop runs over elements, except
// that booleans are packed 32 to a word: 40 of them give (40+31)>>5 = 2 words. The element count
// goes into reall and maxl before r0 is cut down to words.
TEST(Passparm0, BindsEachDescriptorParameter)
{
    // In the main function the first call adopts the block at lop or rop without a copy, and later
    // calls allocate and copy. The flag initf must stay 1 until the last descriptor has been
    // bound, so with 24 and 26 only the block of 26 clears it. Where 28 is the right parameter but
    // not in the list, the left one, 27, is the last and clears it.
    const struct {
        const char* what;
        int fn;
        std::vector<int> params;
        int right;
        Lines lines;
    } cases[] = {
        {"a monadic integer vector is copied from rshp and its pointer", 1, {25}, 25,
         {"r0= rshp[0];", "v25.reall= v25.maxl= r0;", " inchp1; v25.valp= &heap[r15]; /* by INCHEAP2V */",
          "ro1= (  int  *) v25.valp;", "  for (v1=0; v1<r0; v1++)", "ro1[v1]= p25[v1];"}},
        {"a left boolean matrix: its dims, then whole words", 1, {24}, -1,
         {"r0= lshp[0];", "  for (v1=0; v1<2; v1++)", "  v24.dims[v1+0]=lshp[v1+1];", "v24.reall= v24.maxl= r0;",
          " inchp0; v24.valp= &heap[r15]; /* by INCHEAP2V */", "ro0= (  int  *) v24.valp;", "r0=(r0+31)>>5;",
          "  for (v1=0; v1<r0; v1++)", "ro0[v1]= p24[v1];"}},
        {"the main function takes main()'s blocks on the first call", 0, {24, 26}, 26,
         {"r0= lshp[0];", "  for (v1=0; v1<2; v1++)", "  v24.dims[v1+0]=lshp[v1+1];", "if (initf == 1)",
          "  {v24.valp= lop;", "  v24.reall= v24.maxl= r0;", "  } else {", "v24.reall= v24.maxl= r0;",
          " inchp0; v24.valp= &heap[r15]; /* by INCHEAP2V */", "ro0= (  int  *) v24.valp;", "r0=(r0+31)>>5;",
          "  for (v1=0; v1<r0; v1++)", "ro0[v1]= p24[v1];}", "r0= rshp[0];", "if (initf == 1)",
          "  {v26.valp= rop;", "  v26.reall= v26.maxl= r0;", "  initf= 0;", "  } else {", "v26.reall= v26.maxl= r0;",
          " inchp2; v26.valp= &heap[r15]; /* by INCHEAP2V */", "ro2= (double *) v26.valp;",
          "  for (v1=0; v1<r0; v1++)", "ro2[v1]= p26[v1];}"}},
        {"a main function with only a left descriptor clears the flag there", 0, {27}, 28,
         {"r0= lshp[0];", "if (initf == 1)", "  {v27.valp= lop;", "  v27.reall= v27.maxl= r0;", "  initf= 0;",
          "  } else {", "v27.reall= v27.maxl= r0;", " inchp3; v27.valp= &heap[r15]; /* by INCHEAP2V */",
          "ro3= (char   *) v27.valp;", "  for (v1=0; v1<r0; v1++)", "ro3[v1]= p27[v1];}"}},
        {"variable 20's pointer is pp20", 1, {20}, 20,
         {"r0= rshp[0];", "v20.reall= v20.maxl= r0;", " inchp2; v20.valp= &heap[r15]; /* by INCHEAP2V */",
          "ro2= (double *) v20.valp;", "  for (v1=0; v1<r0; v1++)", "ro2[v1]= pp20[v1];"}},
        {"no descriptor parameter: nothing", 1, {}, 25, {}},
    };
    for (const auto& c : cases) {
        // Each case starts from new tables, because binding a parameter may not leave traces that
        // the next case would see. The types are then set again for all candidates, and the case
        // picks among them.
        twelve_variables();
        set(20, TypeReal, StoreVectorDescriptor, 3);
        set(24, TypeBool, StoreArrayDescriptor, 4);
        set(25, TypeInt, StoreVectorDescriptor, 3);
        set(26, TypeReal, StoreVectorDescriptor, 3);
        set(27, TypeChar, StoreVectorDescriptor, 3);
        // A parameter is the right one when it equals this variable and the left one otherwise.
        // The second case sets -1, which no variable matches, so 24 is read from lshp.
        Segment.RightParamVar = c.right;
        PASSPARM0(c.fn, c.params);
        EXPECT_EQ(code_lines(), c.lines) << c.what;
    }
}

// A walk over hand-made tree columns: flow nodes 2 .. 5 and the line that
// holds no statement (node 6, FnStmtCount).
TEST(StatementWalk, LabelsCommentsAndUnreachableStatements)
{
    const struct {
        const char* what;
        std::vector<int> stmt_of_line;  // lines 0 ..
        std::vector<int> first_lines;   // per node
        std::vector<std::pair<int, int>> flow;
        Lines lines;
        std::vector<int> echoed;
        std::vector<std::pair<int, int>> targets;  // line -> the line a branch reaches
    } cases[] = {
        {"a two-line statement, an unreachable one, a line without statement",
         {0, 2, 3, 3, 4, 6, 5},
         {0, 0, 1, 2, 4, 6},
         {{1, 2}, {2, 3}, {2, 5}, {3, 0}, {5, 0}},
         {"lj1:", "L1", "lj2:", "L2", "L3", "L5", "lj6:", "L6"},
         {1, 2, 3, 5, 6},
         {{1, 1}, {3, 6}, {4, 6}, {5, 6}, {6, 6}, {7, 0}, {0, 0}, {-1, -1}}},
        {"an unreachable last statement ends the walk",
         {0, 2, 3, 3},
         {0, 0, 1, 2},
         {{1, 2}, {2, 0}},
         {"lj1:", "L1"},
         {1},
         {{2, 0}}},
        {"the first statement is labelled whatever the flow says",
         {0, 4, 2, 3},
         {0, 0, 2, 3, 1},
         {{1, 2}, {2, 3}, {3, 0}},
         {"lj1:", "L1", "lj2:", "L2", "lj3:", "L3"},
         {1, 2, 3},
         {{1, 1}}},
    };
    // Builds the full comment text from the short form "L3" of the table. Labels begin with a
    // small l, so the first letter is enough to tell the two apart.
    auto comment = [](int L) { return "/******************   LINE " + std::to_string(L) + "   ******************/"; };
    for (const auto& c : cases) {
        fresh_codegen_tables();
        TreeBlock& t = Loaded.Tree;
        const int rows = static_cast<int>(c.stmt_of_line.size());
        // A root of -1 means that the line has no tree to compile. The walk then writes labels and
        // comments alone, which is all that the cases list.
        t.LineRootNode.assign(rows, -1);
        t.LineBranchRow.assign(rows, -1);
        t.LineLastNode.assign(rows, -1);
        t.StmtLineMap = c.stmt_of_line;
        t.FlowNodeFirstLine = c.first_lines;
        const int n = static_cast<int>(c.first_lines.size());
        Loaded.Matrices.StmtFlowMatrix = BitMatrix(n, n);
        for (auto [from, to] : c.flow)
            Loaded.Matrices.StmtFlowMatrix.set(from, to);
        // The status is -1 for a run that comes back normally; the tests of error stops below
        // expect 99.
        const auto [status, out] = run_captured([] { emit_statement_lines(); });
        EXPECT_EQ(status, -1) << c.what;
        Lines expected;
        for (const std::string& l : c.lines)
            expected.push_back(l[0] == 'L' ? comment(std::stoi(l.substr(1))) : l);
        EXPECT_EQ(code_lines(), expected) << c.what;
        std::string echo;
        // Only the line comments are echoed to the output, each behind "LINE: ". Labels go to the
        // code lines alone.
        for (int L : c.echoed)
            echo += "LINE: " + comment(L) + "\n";
        EXPECT_EQ(out, echo) << c.what;
        EXPECT_EQ(GenLine, rows) << c.what;
        // The answers depend on the same map and flow matrix as the walk, so they are asked for
        // while this case's tables are still in place.
        for (auto [line, reached] : c.targets)
            EXPECT_EQ(branch_target_line(line), reached) << c.what << ": line " << line;
    }
}

// A niladic main function of branches and an unreachable empty line:
// its whole segment.
TEST(Segment, NiladicMainOfBranches)
{
    const Workspace ws = {{"MAIN", {"MAIN", "->L", "", "L:->0"}}};
    reset_workspace();
    for (const auto& [name, lines] : ws)
        add_workspace_function(name, lines);
    reset_requirement_values();
    auto [status, out] = run_captured([] { compile_steps("MAIN", {1}, CompileStep::KeepAnalysisVars); });
    ASSERT_EQ(status, -1) << out;
    // Analysis variables would add declarations and marks to the segment. The full text below
    // holds only when there are none, so the test stops here otherwise.
    ASSERT_EQ(FnAnalysisVarCount[0], 0);
    create_code_lines();
    reset_labels();
    // The head and the entry code read these globals: a nested argument or argument variables left
    // by another test would change the segment.
    MainArgNested = 0;
    MainArgVars.clear();
    // Temporaries are numbered from the first free variable after the analysis. That number
    // depends on the analysis, which is why the expected text builds their names from it.
    FirstTempVar = LSTVX + 1;
    const std::string t = std::to_string(FirstTempVar);
    // Gives the name of the k-th temporary: with FirstTempVar 30, v(2) would be "v32".
    auto v = [&](int k) { return "v" + std::to_string(FirstTempVar + k); };
    std::tie(status, out) = run_captured([] { FCODEGEN(0); });
    ASSERT_EQ(status, -1) << out;
    const Lines expected = {
        "/*              CODE SEGMENT FOR FUNCTION MAIN          */",
        "void MAIN     ()",
        "  { char v8, v11;",
        "   int oldr15, v9, v12, v13, v17;",
        "   double v10, v14, v15, v16;",
        // One declaration, spliced after every 71 characters.
        "   int r0, r1, r2, r8, t, n, i, j, w0, w1, w2, w3, w4, w5, w6, u0, u1, \\",
        "u2, u3, u4, u5, u6, q0, q1, q2, q3, q4, q5, q6, v0, v1, v2, v3, l0, l1,\\",
        " l2, l3, l4, l5, l6, m0, m1, m2, m3, m4, m5, m6, sw, si, s0, s1, s2, s3\\",
        ", s4, s5, s6;",
        "   double d, epsln;",
        "   " + v(0) + ".maxl= -1; " + v(1) + ".maxl= -1; " + v(2) + ".maxl= -1;",
        "   " + v(3) + ".maxl= -1; " + v(4) + ".maxl= -1; " + v(5) + ".maxl= -1;",
        "new_v=0;",
        "lj1:",
        "/******************   LINE 1   ******************/",
        "  goto lj3;",
        "/******************   LINE 2   ******************/",
        "lj3:",
        "/******************   LINE 3   ******************/",
        "  goto lj0;",
        "lj0:;",
        "    }",
    };
    EXPECT_EQ(code_lines(), expected);
    // The heading of the segment is echoed too, without the "LINE: " prefix and with a blank
    // before its line end.
    EXPECT_EQ(out, "/*              CODE SEGMENT FOR FUNCTION MAIN          */ \n"
                   "LINE: /******************   LINE 1   ******************/\n"
                   "LINE: /******************   LINE 2   ******************/\n"
                   "LINE: /******************   LINE 3   ******************/\n");
    // The name is padded to eight characters and followed by one blank, as in the function line
    // "void MAIN     ()" above.
    EXPECT_EQ(CurrentFnName, "MAIN     ");
}

// The segment of the same main function given a result by hand (a
// file-level variable, so that it needs no declaration): the walk ends at
// the exit label, and the hand-over closes the segment.
TEST(Segment, AFunctionWithAResultEndsWithItsHandOver)
{
    reset_workspace();
    add_workspace_function("MAIN", {"MAIN", "->0"});
    reset_requirement_values();
    auto [status, out] = run_captured([] { compile_steps("MAIN", {1}, CompileStep::KeepAnalysisVars); });
    ASSERT_EQ(status, -1) << out;
    create_code_lines();
    FirstTempVar = LSTVX + 1;
    const int z = make_variable(TypeInt, StoreScalar, 0);
    // A variable in this list counts as declared at file level, so the segment does not declare it
    // again.
    DeclaredVars.push_back(z);
    // The result is reached through a tree node, not through a variable number. Setting it is what
    // turns the niladic function into one that hands over a value.
    FnResultNode[0] = make_var_node(z, 0);
    std::tie(status, out) = run_captured([] { FCODEGEN(0); });
    EXPECT_EQ(status, -1) << out;
    EXPECT_EQ(code_line_text(CodeLineCount - 4), "  goto lj0;");
    EXPECT_EQ(code_line_text(CodeLineCount - 3), "lj0:;");
    EXPECT_EQ(code_line_text(CodeLineCount - 2), "freti= v" + std::to_string(z) + ";");
    EXPECT_EQ(code_line_text(CodeLineCount - 1), "    }");
}

// Not being analysed is a normal case and no error: the call returns with status -1, echoes
// nothing and leaves the count of code lines at 0.
TEST(Segment, AFunctionNeverAnalysedGetsNothing)
{
    fresh_codegen_tables();
    FnToAnalyse.set(0, false);
    const auto [status, out] = run_captured([] { FCODEGEN(0); });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(CodeLineCount, 0);
}

}  // namespace

namespace {

// GENM writes lengths to a target chosen by the form, here cad for 0 and the dims of DimsTargetVar
// for 2. The source is 0 for cad, 2 for lshp, 3 for rshp, or a variable. Element 0 of lshp and
// rshp is the element count, so the axis lengths start at index 1. Lengths known from a fixed
// shape are written one by one without a loop, unless the count is 0.
TEST(BookkeepingStandIns, AxisLengthsAndHeapBlocks)
{
    const struct {
        const char* what;
        int form;
        double count, source;
        Lines lines;
    } cases[] = {
        {"cad slots of the value in work", 0, 2, 0, {"  for (v1=0; v1<2; v1++)", "  cad[2+v1]=  cad[v1+2];"}},
        {"a parameter's dims from lshp", 2, 3, 2, {"  for (v1=0; v1<3; v1++)", "  v25.dims[v1+0]=lshp[v1+1];"}},
        {"from rshp", 2, 2, 3, {"  for (v1=0; v1<2; v1++)", "  v25.dims[v1+0]=rshp[v1+1];"}},
        {"no axes: 1 in a loop that never runs", 0, 0, 26, {"  for (v1=0; v1<0; v1++)", "  cad[2+v1]= 1;"}},
        {"a fixed 4 x 10 array: its lengths", 0, 2, 26, {"  cad[2+0]=4       ;", "  cad[2+1]=10      ;"}},
        {"an array descriptor: its dims", 0, 2, 27, {"  for (v1=0; v1<2; v1++)", "  cad[2+v1]=  v27.dims[v1+0];"}},
    };
    for (const auto& c : cases) {
        twelve_variables();
        set(26, TypeInt, StoreFixedArray, make_shape(2, 4, {10}));
        set(27, TypeInt, StoreArrayDescriptor, 4);
        // Form 2 names no variable of its own and writes to this one, hence v25.dims in the
        // expected lines.
        DimsTargetVar = 25;
        GENM(c.form, 0, c.count, c.source, 0);
        EXPECT_EQ(code_lines(), c.lines) << c.what;
    }
    // New tables clear the code lines of the last case before the allocation is tried. The real
    // type of 25 is what selects inchp2.
    twelve_variables();
    set(25, TypeReal, StoreVectorDescriptor, 3);
    INCHEAPP(kav::Naming, 0, 25);
    EXPECT_EQ(code_lines(), Lines{"INCHEAPP3(v25,inchp2); /* by INCHEAPP */"});
    // Form 5 is one that GENM does not handle. It must stop with its message, not write a wrong
    // line.
    const struct {
        void (*call)();
        const char* message;
    } stops[] = {
        {[] { GENM(5, 0, 1, 0, 0); }, "IN CALLING GENM FOR MVC.\n"},
    };
    for (const auto& s : stops) {
        const auto [status, out] = run_captured(s.call);
        EXPECT_EQ(status, 99);
        EXPECT_NE(out.find(s.message), std::string::npos) << s.message;
    }
}

}  // namespace

namespace {

// A line's statement goes to the printing of its value when it is a bare
// variable, to the expression list otherwise (a seam for now).
TEST(StatementWalk, StatementsGoToPrintingOrTheExpressionList)
{
    const kavtest::SeamedGenerators seams{Gen::SFSHAPECK};
    // The two statements differ in their root only: a variable node for the bare case, an
    // operation node for the other.
    for (bool bare : {true, false}) {
        fresh_codegen_tables();
        straight_lines(2);
        const int v = make_variable(TypeInt, StoreScalar, 0);
        Loaded.Tree.LineRootNode[2] = bare ? make_var_node(v, 0) : compile_node(TypeInt, 0, 0, 0);
        if (!bare) {
            // A sum of two variables, which the expression list takes to
            // the dispatch of dyadic primitives.
            const int e = NodeLink[Loaded.Tree.LineRootNode[2]];
            OpCode[e] = code(Prim::Plus);
            // Both operands are entered as belonging to this line's root, because they were made
            // by hand and not by the parser that would have recorded it.
            LineRoot[OpLeft[e]] = LineRoot[OpRight[e]] = Loaded.Tree.LineRootNode[2];
        }
        Loaded.Matrices.StmtFlowMatrix = BitMatrix(4, 4);
        // The edges 1 to 2 and 2 to 3 make both statements reachable; an unreachable line would be
        // skipped and neither path would be tried.
        Loaded.Matrices.StmtFlowMatrix.set(1, 2);
        Loaded.Matrices.StmtFlowMatrix.set(2, 3);
        const auto [status, out] = run_captured([] { emit_statement_lines(); });
        if (bare) {
            EXPECT_EQ(status, -1) << out;
            const std::vector<std::string> lines = code_lines();
            const std::string print = "  printf(\"%d \",v" + std::to_string(v) + ");";
            // The print stands among labels and line comments, so the test looks for it anywhere
            // in the code. An integer scalar is printed with "%d " and its plain name.
            EXPECT_NE(std::find(lines.begin(), lines.end(), print), lines.end()) << print;
        } else {
            EXPECT_EQ(status, 99);
            EXPECT_NE(out.find("TREELIST: Dyadic + not yet implemented\n"), std::string::npos) << out;
            EXPECT_EQ(GenLine, 2);
        }
    }
}

}  // namespace
