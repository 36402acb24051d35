// Writes STORES.c: stores emitted by GENSTORE, wrapped in a program that
// declares what a generated file's head declares, gives the sources their
// values and checks what each store left in its target.  The test
// compiles it with -std=c11 -Wall -Werror, runs it, and expects exit
// status 0 and "stores: 0 failed".
//
// The cases: reals into integers within 1e-13 of a whole number, as a
// scalar and in a loop; integers into a real descriptor; a descriptor
// copied by memcpy; integers packed into booleans and booleans unpacked;
// a progression; a descriptor's element 0 into a scalar; characters; a
// store into a scratch buffer behind its capacity check.
#include <string>
#include <vector>

#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/genstore.h"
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

struct Case {
    std::string declaration;  // file level
    std::string setup;        // in main, before the stores
    std::vector<double> ref;
    int target;
    std::vector<std::string> checks;  // after the stores: condition, what
};

std::vector<Case> Cases;

int variable(int type, int format, int count, int rank = 1)
{
    return make_target({Place::Variable, format, type, count, rank});
}

void build_cases()
{
    // Reals within 1e-13 of a whole number become it; others are cut.
    {
        const int src = variable(TypeReal, StoreFixedArray, 3);
        const int dst = variable(TypeInt, StoreFixedArray, 3);
        Cases.push_back({"double " + v(src) + "[3] = {2.9999999999999996, -2.9999999999999996, -2.5}; int " + v(dst) +
                             "[3];",
                         "",
                         {-1, double(src), TypeReal},
                         dst,
                         {v(dst) + "[0] == 3 && " + v(dst) + "[1] == -3 && " + v(dst) + "[2] == -2", "reals to ints",
                          "(int)" + v(src) + "[0] == 2", "C alone cuts 2.9999999999999996 to 2"}});
        const int s1 = variable(TypeReal, StoreScalar, 1);
        const int d1 = variable(TypeInt, StoreScalar, 1);
        Cases.push_back({"double " + v(s1) + " = 2.9999999999999996; int " + v(d1) + ";",
                         "",
                         {-1, double(s1), TypeReal},
                         d1,
                         {v(d1) + " == 3", "real scalar to int"}});
        const int s2 = variable(TypeReal, StoreVectorDescriptor, -1);
        const int d2 = variable(TypeInt, StoreVectorDescriptor, -1);
        Cases.push_back({"STOFM2 " + v(s2) + ", " + v(d2) + "; double a" + v(s2) + "[4] = {-0.9999999999999999, 7.5, 1e-14, -2.9999999999999996};",
                         v(s2) + ".valp = (char *) a" + v(s2) + "; " + v(s2) + ".maxl = 4; " + v(s2) + ".reall = 4; " +
                             v(d2) + ".maxl = -1;",
                         {-1, double(s2), TypeReal},
                         d2,
                         {"((int *) " + v(d2) + ".valp)[0] == -1 && ((int *) " + v(d2) + ".valp)[1] == 7 && ((int *) " +
                              v(d2) + ".valp)[2] == 0 && ((int *) " + v(d2) + ".valp)[3] == -3 && " + v(d2) + ".reall == 4",
                          "real descriptor to int descriptor"}});
    }
    // Integers into a real descriptor, then that descriptor copied.
    {
        const int src = variable(TypeInt, StoreFixedArray, 5);
        const int dst = variable(TypeReal, StoreVectorDescriptor, -1);
        const int copy = variable(TypeReal, StoreVectorDescriptor, -1);
        Cases.push_back({"int " + v(src) + "[5] = {1, -2, 3, 40, 5}; STOFM2 " + v(dst) + ", " + v(copy) + ";",
                         v(dst) + ".maxl = -1; " + v(copy) + ".maxl = -1;",
                         {-1, double(src), TypeInt},
                         dst,
                         {"((double *) " + v(dst) + ".valp)[3] == 40.0 && " + v(dst) + ".reall == 5", "ints to reals"}});
        Cases.push_back({"",
                         "",
                         {-1, double(dst), TypeReal},
                         copy,
                         {"((double *) " + v(copy) + ".valp)[1] == -2.0 && " + v(copy) + ".reall == 5 && " + v(copy) +
                              ".valp != " + v(dst) + ".valp",
                          "descriptor copy"}});
    }
    // Integers packed into booleans, then unpacked again.
    {
        const int src = variable(TypeInt, StoreFixedArray, 5);
        const int bits = variable(TypeBool, StoreFixedArray, 5);
        const int back = variable(TypeInt, StoreVectorDescriptor, -1);
        Cases.push_back({"int " + v(src) + "[5] = {0, 3, 0, -1, 7}; int " + v(bits) + "[1] = {-1}; STOFM2 " + v(back) + ";",
                         v(back) + ".maxl = -1;",
                         {-1, double(src), TypeInt},
                         bits,
                         {"(unsigned int) " + v(bits) + "[0] == 0x58000000u", "ints packed into booleans"}});
        Cases.push_back({"",
                         "",
                         {-1, double(bits), TypeBool},
                         back,
                         {"((int *) " + v(back) + ".valp)[1] == 1 && ((int *) " + v(back) + ".valp)[2] == 0 && ((int *) " +
                              v(back) + ".valp)[4] == 1 && " + v(back) + ".reall == 5",
                          "booleans unpacked"}});
        // One boolean held packed, into a scalar: its first bit.
        const int packed = variable(TypeBool, StoreVectorDescriptor, -1);
        const int one = variable(TypeBool, StoreScalar, 1);
        Cases.push_back({"STOFM2 " + v(packed) + "; int " + v(one) + "; int a" + v(packed) + "[1] = {-2147483647 - 1};",
                         v(packed) + ".valp = (char *) a" + v(packed) + "; " + v(packed) + ".maxl = 1; " + v(packed) +
                             ".reall = 1;",
                         {-1, double(packed), TypeBool},
                         one,
                         {v(one) + " == 1", "first bit of packed booleans"}});
    }
    // A progression.
    {
        const int k = make_progression(0.5, 0.5, TypeReal, 3);
        const int dst = variable(TypeReal, StoreFixedArray, 3);
        Cases.push_back({"double " + v(dst) + "[3];",
                         "",
                         {double(k), -1, TypeReal},
                         dst,
                         {v(dst) + "[0] == 0.5 && " + v(dst) + "[1] == 1.0 && " + v(dst) + "[2] == 1.5", "progression"}});
    }
    // A descriptor of one element into a scalar, after its count check.
    {
        const int src = variable(TypeInt, StoreVectorDescriptor, -1);
        const int dst = variable(TypeInt, StoreScalar, 1);
        Cases.push_back({"STOFM2 " + v(src) + "; int " + v(dst) + "; int a" + v(src) + "[1] = {42};",
                         v(src) + ".valp = (char *) a" + v(src) + "; " + v(src) + ".maxl = 1; " + v(src) + ".reall = 1;",
                         {-1, double(src), TypeInt},
                         dst,
                         {v(dst) + " == 42", "element 0 into a scalar"}});
    }
    // Characters into the character buffer, then into a fixed-size array.
    {
        const int src = variable(TypeChar, StoreVectorDescriptor, -1);
        const int dst = variable(TypeChar, StoreFixedArray, 11);
        Cases.push_back({"STOFM2 " + v(src) + "; char " + v(dst) + "[11]; char a" + v(src) + "[] = \"hello world\";",
                         v(src) + ".valp = a" + v(src) + "; " + v(src) + ".maxl = 11; " + v(src) + ".reall = 11;",
                         {-1, double(src), TypeChar},
                         FirstScratchVar + TypeChar,
                         {"cad[41] == 11 && v7[4] == 'o'", "characters into the buffer"}});
        Naming.BufferLen[TypeChar] = -1;
        Naming.REGRNK[TypeChar] = 1;
        Cases.push_back({"",
                         "",
                         {-1, double(FirstScratchVar + TypeChar), TypeChar},
                         dst,
                         {"memcmp(" + v(dst) + ", \"hello world\", 11) == 0", "characters from the buffer"}});
    }
}

}  // namespace

int main()
{
    try {
        fresh_store_state();
        emit_file_head();
        build_cases();
        for (const Case& c : Cases)
            if (!c.declaration.empty())
                GEN(c.declaration);
        GEN("static void stores(void)");
        GEN("{");
        for (const Case& c : Cases)
            GENSTORE(kav::Naming, {c.target}, c.ref);
        GEN("}");
        GEN("int main(void)");
        GEN("{");
        GEN("  int fails = 0;");
        GEN("  heap = malloc(HEAPSIZE);");
        for (const Case& c : Cases)
            if (!c.setup.empty())
                GEN("  " + c.setup);
        GEN("  stores();");
        for (const Case& c : Cases)
            for (size_t i = 0; i + 1 < c.checks.size(); i += 2)
                check(c.checks[i], c.checks[i + 1]);
        GEN("  free(heap);");
        GEN("  printf(\"stores: %d failed\\n\", fails);");
        GEN("  return fails != 0;");
        GEN("}");
        WRITEFILE("STORES");
    } catch (const RunStop& stop) {
        return stop.status;
    }
    return 0;
}
