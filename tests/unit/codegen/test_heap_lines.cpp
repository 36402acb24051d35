// The heap-block line of a descriptor result in both forms, and the
// clearing loop of a packed boolean result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/heap_lines.h"
#include "genstore_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

// Calls INCHEAPP in mode 0 and then mode 1 for one variable per element type. Mode 1 hands the
// macro the pointer assignment as a third argument. Boolean and integer share the C type int but
// keep their own pointers, p0 and p1.
TEST(HeapLines, InchappBothFormsByType)
{
    const struct {
        int type;
        const char* bound;     // mode 0
        const char* deferred;  // mode 1
    } rows[] = {
        {TypeBool, "INCHEAPP3(v{V},inchp0); /* by INCHEAPP */",
         "INCHEAPPH(v{V},inchp0, p0 = (   int  *) cad0 ); /* by INCHEAPP */"},
        {TypeInt, "INCHEAPP3(v{V},inchp1); /* by INCHEAPP */",
         "INCHEAPPH(v{V},inchp1, p1 = (   int  *) cad0 ); /* by INCHEAPP */"},
        {TypeReal, "INCHEAPP3(v{V},inchp2); /* by INCHEAPP */",
         "INCHEAPPH(v{V},inchp2, p2 = ( double *) cad0 ); /* by INCHEAPP */"},
        {TypeChar, "INCHEAPP3(v{V},inchp3); /* by INCHEAPP */",
         "INCHEAPPH(v{V},inchp3, p3 = ( char   *) cad0 ); /* by INCHEAPP */"},
    };
    // Takes the template by value, so the table row stays as it is. The marker must be present,
    // since replace() throws when find() has found nothing.
    auto with_var = [](std::string line, int v) {
        line.replace(line.find("{V}"), 3, std::to_string(v));
        return line;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        // Clears the lines of the row before; the comparison below expects exactly two.
        fresh_store_state();
        const int v = make_variable(row.type, StoreArrayDescriptor, 4);
        INCHEAPP(kav::Naming, 0, v);
        INCHEAPP(kav::Naming, 1, v);
        EXPECT_EQ(code_lines(), (Lines{with_var(row.bound, v), with_var(row.deferred, v)}));
    }
}

// Rounding up counts a partly used last word: 40 bits give (40+31)>>5 = 2 words, 32 bits give 1,
// and 0 bits give 0, so the loop then clears nothing.
TEST(HeapLines, CleanslateClearsTheWordsOfR0Bits)
{
    fresh_store_state();
    // The store text ends just before the value, and CLEANSLATE completes it with the zero. Its
    // index v1 is the counter of the loop line.
    Naming.ResultStoreText = "p0[v1] = ";
    CLEANSLATE(kav::Naming);
    EXPECT_EQ(code_lines(), (Lines{"  for (v1=0; v1<(r0+31)>>5; v1++)", "p0[v1] = 0;"}));
}

}  // namespace
