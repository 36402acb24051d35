// Writes HEAP.c: the count, dimension and heap-block lines of results,
// wrapped in a program that declares what a generated file's head
// declares, and checks what each line leaves at run time.  The test
// compiles it with -std=c11 -Wall -Werror, runs it, and expects exit
// status 0 and "heap: 0 failed".
//
// The cases: a new block held in cad0 for a variable without a value, the
// variable's own block kept when it is large enough, a block of 0
// elements, the words of 33 packed bits cleared and no word after them,
// the lengths of a fixed-size matrix and the count of a fixed-size array
// and of a descriptor.
#include <string>

#include "codegen/emit.h"
#include "codegen/heap_lines.h"
#include "codegen/naming.h"
#include "codegen/result_shape.h"
#include "codegen/writer.h"
#include "codegen_fixture.h"
#include "file_head.h"
#include "genstore_fixture.h"
#include "program_check.h"
#include "tables/diagnostics.h"

using namespace kav;
using namespace kavtest;

namespace {

std::string v(int n) { return var_name(n); }

void heap_cases()
{
    const int fresh = make_variable(TypeInt, StoreArrayDescriptor, 4);
    const int kept = make_variable(TypeReal, StoreArrayDescriptor, 4);
    const int empty = make_variable(TypeChar, StoreArrayDescriptor, 4);
    const int bits = make_variable(TypeBool, StoreArrayDescriptor, 4);
    GEN("static int heap_lines(void)");
    GEN("{");
    GEN("  int fails = 0, top;");
    GEN("  static double own[8];");
    GEN("  static int words[3] = {-1, -1, -1};");
    GEN("  STOFM3 " + v(fresh) + ", " + v(kept) + ", " + v(empty) + ", " + v(bits) + ";");
    GEN("  " + v(fresh) + ".maxl = -1; " + v(fresh) + ".valp = 0; " + v(empty) + ".maxl = -1;");
    GEN("  " + v(kept) + ".maxl = 8; " + v(kept) + ".valp = (char *) own;");
    GEN("  " + v(bits) + ".maxl = 96; " + v(bits) + ".valp = (char *) words;");

    GEN("  top = r15;");
    GEN0(kav::Naming, 1, 5);
    INCHEAPP(kav::Naming, 1, fresh);
    check("new_v == 1 && r15 == top - 20 && cad0 == heap + r15 && p1 == (int *) cad0", "a new block in cad0");
    check(v(fresh) + ".valp == 0 && " + v(fresh) + ".maxl == 5", "the variable is bound later");

    GEN("  top = r15;");
    GEN0(kav::Naming, 1, 8);
    INCHEAPP(kav::Naming, 1, kept);
    check("new_v == 0 && r15 == top && cad0 == (char *) own && p2 == own", "the own block kept");

    GEN0(kav::Naming, 1, 0);
    INCHEAPP(kav::Naming, 0, empty);
    check("new_v == 1 && " + v(empty) + ".maxl == 0 && " + v(empty) + ".reall == 0", "a block of no elements");

    GEN0(kav::Naming, 1, 33);
    INCHEAPP(kav::Naming, 0, bits);
    GEN("  p0 = (int *) " + v(bits) + ".valp;");
    Naming.ResultStoreText = "p0[v1] = ";
    CLEANSLATE(kav::Naming);
    check("new_v == 0 && " + v(bits) + ".reall == 33", "33 bits in the old block");
    check("words[0] == 0 && words[1] == 0 && words[2] == -1", "two words cleared, the third kept");
    GEN("  return fails;");
    GEN("}");
}

void shape_cases()
{
    const int matrix = make_variable(TypeInt, StoreFixedArray, make_shape(2, 4, {10}));
    const int cube = make_variable(TypeReal, StoreFixedArray, make_shape(3, 2, {3, 4}));
    const int desc = make_variable(TypeInt, StoreArrayDescriptor, 4);
    GEN("static int shape_lines(void)");
    GEN("{");
    GEN("  int fails = 0;");
    GEN("  STOFM3 " + v(desc) + ";");
    GEN("  " + v(desc) + ".reall = 7; " + v(desc) + ".dims[0] = 7;");
    GENM(0, 0, 2, matrix, 0);
    check("cad[2] == 4 && cad[3] == 10", "the lengths of a fixed matrix");
    GEN0(kav::Naming, 0, cube);
    check("r0 == 24", "the count of a fixed array");
    GEN0(kav::Naming, 0, desc);
    check("r0 == 7", "the count of a descriptor");
    GENM1(0, 1, 0, desc, TypeInt);
    check("cad[3] == 7", "an operand's count as an axis");
    GEN("  return fails;");
    GEN("}");
}

}  // namespace

int main()
{
    try {
        fresh_store_state();
        emit_file_head();
        heap_cases();
        shape_cases();
        GEN("int main(void)");
        GEN("{");
        GEN("  int fails;");
        GEN("  heap = malloc(HEAPSIZE);");
        GEN("  fails = heap_lines() + shape_lines();");
        GEN("  free(heap);");
        GEN("  printf(\"heap: %d failed\\n\", fails);");
        GEN("  return fails != 0;");
        GEN("}");
        WRITEFILE("HEAP");
    } catch (const RunStop& stop) {
        return stop.status;
    }
    return 0;
}
