// Writes SEGMENTS.c: code segments and their entry and branch lines,
// wrapped in a program that declares what a generated file's head
// declares.  The test compiles it with -std=c11 -Wall -Werror, runs it, and
// the program checks where each branch went and what each binding left:
// exit status 0 and "segments: 0 failed".
//
// The cases: the whole segment of a niladic main function of branches,
// with its prototype; the binding of a descriptor parameter by copy and,
// in the main function, by taking main()'s block on the first call; a
// descriptor parameter named pp20; branches on packed boolean conditions
// of 33 and 40 elements whose only set bit is element 35, with one target
// and with 36; a branch on two targets whose condition has no element.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/workspace.h"
#include "codegen/branch.h"
#include "codegen/driver.h"
#include "codegen/emit.h"
#include "codegen/head.h"
#include "codegen/segment.h"
#include "codegen/writer.h"
#include "driver/compile.h"
#include "file_head.h"
#include "segment_fixture.h"
#include "tables/diagnostics.h"

using namespace kav;
using namespace kavtest;

namespace {

// The generated file's own switches for the working set that not every
// function uses.
void warning_switches()
{
    GEN("#pragma GCC diagnostic ignored \"-Wunused-variable\"");
    GEN("#pragma GCC diagnostic ignored \"-Wunused-but-set-variable\"");
    GEN("#pragma GCC diagnostic ignored \"-Wunused-label\"");
    GEN("static int fails;");
}

// "  if (!(COND)) { fails++; printf("WHAT\n"); }"
void check(const std::string& condition, const std::string& what)
{
    GEN("  if (!(" + condition + ")) { fails++; printf(\"" + what + "\\n\"); }");
}

// The segment of MAIN, a niladic function of branches around an empty
// line that no branch reaches.
void main_segment()
{
    ftable.push_back(FnTextEntry{"MAIN", {"MAIN", "->L", "", "L:->0"}});
    ftot = static_cast<int>(ftable.size()) - 1;
    compile_steps("MAIN", {1}, CompileStep::KeepAnalysisVars);
    PRESET();
    create_code_lines();
    reset_labels();
    FirstTempVar = LSTVX + 1;
    emit_file_head();
    warning_switches();
    std::string temps = "   STOFM2 ";
    for (int k = 0; k < 6; ++k)
        temps += var_name(FirstTempVar + k) + (k < 5 ? ", " : ";");
    GEN(temps);
    GEN(segment_prototype(0));
    FCODEGEN(0);
}

// A function of the program around lines that the generators emit.
void frame(const std::string& header, const std::vector<std::string>& declarations, const std::function<void()>& body)
{
    GEN(header);
    for (const std::string& d : declarations)
        GEN(d);
    GEN("  {");
    body();
    GEN("  }");
}

// BIND(p25): the integer vector parameter 25 is copied into a block of
// the heap; BINDM, the main function, takes main()'s block on the first
// call.  pp20 arrives as variable 20.
void binding_cases()
{
    variables_up_to(25);
    for (int v : {20, 25})
        VSTOFMT[v] = StoreVectorDescriptor;
    VarType[20] = TypeReal;
    VarType[25] = TypeInt;
    for (int fn : {1, 0}) {
        Segment.RightParamVar = 25;
        frame(fn == 1 ? "static void BIND(int * p25)" : "static void BINDM(int * p25)",
              {}, [fn] {
                  GEN("   STOFM2 v25; v25.maxl = -1;");
                  PASSPARM0(fn, {25});
                  GEN("  for (i = 0; i < 3; i++)");
                  GEN("    if (((int *) v25.valp)[i] != 4 + i) { fails++; printf(\"value %d\\n\", i); }");
                  check("v25.reall == 3 && v25.maxl == 3", "count");
                  check(fn == 0 ? "(v25.valp == rop) == (r2 == 1)" : "v25.valp != (char *) p25",
                        "block");
                  check("initf == 0", "first-call flag");
              });
    }
    Segment.RightParamVar = 20;
    frame("static void BINDPP(double * pp20)", {}, [] {
        GEN("   STOFM2 v20; v20.maxl = -1;");
        PASSPARM0(1, {20});
        check("((double *) v20.valp)[1] == 2.5", "pp20 copy");
    });
}

// Branches on line 4 of a function of 140 lines; each target line L
// returns L, line 5 (falling through) returns 5.
void branch_function(const std::string& name, int count, std::vector<int> targets, const std::string& words)
{
    straight_lines(140);
    GenLine = 4;
    variables_up_to(26);
    const int shape = make_shape(1, count);
    VarType[26] = TypeBool;
    VSTOFMT[26] = StoreFixedArray;
    VarShape[26] = shape;
    const int condition = make_var_node(26, shape);
    const int first = targets.front();
    targets.erase(targets.begin());
    const int row = make_branch(5, first, targets);
    Loaded.Tree.LineRootNode[4] = condition;
    Loaded.Tree.LineBranchRow[4] = row;
    GEN("static int " + name + "(void)");
    GEN("  {");
    GEN("   int v26[2] = {" + words + "};");
    BRANCh(row);
    GEN("lj5: return 5;");
    for (int L = 6; L <= 140; ++L)
        GEN(line_label(L) + ": return " + std::to_string(L) + ";");
    GEN("  }");
}

std::vector<int> lines_from(int first, int last)
{
    std::vector<int> out;
    for (int L = first; L <= last; ++L)
        out.push_back(L);
    return out;
}

void main_program()
{
    GEN("int main(void)");
    GEN("{");
    GEN("  static int a[3] = {4, 5, 6};");
    GEN("  static double x[2] = {1.5, 2.5};");
    GEN("  heap=(char*)amalloc(HEAPSIZE);");
    GEN("  MAIN();");
    GEN("  rshp[0] = 3; initf = 0; r2 = 0; BIND(a);");
    GEN("  rop = (char *) a; initf = 1; r2 = 1; BINDM(a);");
    GEN("  r2 = 0; BINDM(a);");
    GEN("  rshp[0] = 2; BINDPP(x);");
    const struct {
        const char* fn;
        int want;
    } branches[] = {{"b40many", 135}, {"b33many", 5}, {"b40one", 101}, {"b33one", 101}, {"b40none", 5}};
    for (const auto& b : branches)
        check(std::string(b.fn) + "() == " + std::to_string(b.want), b.fn);
    GEN("  printf(\"segments: %d failed\\n\", fails);");
    GEN("  return fails != 0;");
    GEN("}");
}

}  // namespace

int main()
{
    try {
        main_segment();
        binding_cases();
        // The condition's only 1 is element 35 (word 1, third bit).  With 33
        // elements it lies past the count: the many-target branch falls
        // through, while the one-target test reads both words.
        branch_function("b40many", 40, lines_from(101, 136), "0, 0x20000000");
        branch_function("b33many", 33, lines_from(101, 136), "0, 0x20000000");
        branch_function("b40one", 40, {101}, "0, 0x20000000");
        branch_function("b33one", 33, {101}, "0, (int)0x80000000");
        branch_function("b40none", 40, {101, 102}, "0, 0");
        main_program();
        WRITEFILE("SEGMENTS");
    } catch (const RunStop& stop) {
        return stop.status;
    }
    return 0;
}
