// The register table: the declaration lines expanded from it, the
// reserved names it adds, and the emitter's check of writes to the
// registers that an open loop or a kept count holds.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "codegen/cnames.h"
#include "codegen/emit.h"
#include "scan_fixture.h"
#include "tables/store.h"

using namespace kav;
using namespace kavtest;

namespace {

class Registers : public testing::Test {
protected:
    // Runs before each test, including each row of HeldRegisters, which inherits it, so no test
    // depends on the tables, code lines, labels or GenLine that an earlier one left.
    void SetUp() override
    {
        initables();
        create_code_lines();
        reset_labels();
        GenLine = 0;
    }
};

TEST_F(Registers, DeclarationLinesKeepTheFileText)
{
    // Supplies the length of arrays that the table leaves open. cad falls to the default 40, while
    // dl, tdl and vdl print 7 although this would answer 40, so their length comes from the table.
    const auto length = [](std::string_view name) { return std::string(name == "lshp" ? "8" : name == "rshp" ? "16" : "40"); };
    // The comparison is exact down to uneven spacing, such as the two blanks after int here and
    // the missing ones after some commas below.
    EXPECT_EQ(declaration_line(DeclLine::HeadWork1), "   int  r0, r1, r2, r8, t, n, i, j, new_v, time1, time2, th;");
    EXPECT_EQ(declaration_line(DeclLine::HeadWords), "   unsigned int tl,ttl,wa,wb;");
    EXPECT_EQ(declaration_line(DeclLine::HeadShapes, length), "   int lshp[8], rshp[16], cad[40], dl[7], tdl[7], vdl[7];");
    EXPECT_EQ(declaration_line(DeclLine::HeadIntElements2),
              "   int * lo13, * lo10,* ro13, * ro10, * lo11, * ro11,* lo12,* ro12;");
    EXPECT_EQ(declaration_line(DeclLine::SegmentWorkReals), "   double d, epsln;");
    EXPECT_EQ(declaration_line(DeclLine::SegmentCounts, [](std::string_view) { return std::string("3"); }),
              "   int kc[3];");
}

// The segment's copies of the work registers are those of the file head
// less the six that the heap growth, timing and calls read.
TEST_F(Registers, SegmentWorkLineIsTheHeadsWorkRegistersLessSix)
{
    // Of the names in HeadWork1, new_v, time1, time2 and th are absent here. The adjacent literals
    // join into one line.
    EXPECT_EQ(declaration_line(DeclLine::SegmentWork),
              "   int r0, r1, r2, r8, t, n, i, j, w0, w1, w2, w3, w4, w5, w6, u0, u1, u2, u3, u4, u5, u6, q0, q1, q2, "
              "q3, q4, q5, q6, v0, v1, v2, v3, l0, l1, l2, l3, l4, l5, l6, m0, m1, m2, m3, m4, m5, m6, sw, si, s0, s1, "
              "s2, s3, s4, s5, s6;");
}

TEST_F(Registers, OpenLengthWithNoBoundStops)
{
    // HeadShapes has open lengths and no length function is passed, so the call has to end with
    // ExitCompile rather than return a line.
    EXPECT_EQ(run_captured([] { declaration_line(DeclLine::HeadShapes); }).first, ExitCompile);
}

TEST_F(Registers, RegistersAreReservedCNames)
{
    // The false rows sit just outside the declared names: r3 falls in the gap between r2 and r8,
    // w7 and s7 are one past the last, and kcx merely begins with kc.
    const struct {
        const char* id;
        bool reserved;
    } cases[] = {
        {"r0", true}, {"pTarg", true}, {"kc", true}, {"qw", true},  {"ftot", true}, {"oldr15", true},
        {"tl", true}, {"d", true},     {"r3", false}, {"w7", false}, {"s7", false}, {"kcx", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reserved_c_name(c.id), c.reserved) << c.id;
    EXPECT_TRUE(register_name("lshp"));
    EXPECT_FALSE(register_name("printf"));
}

// ---- the held-register check (builds with assertions or sanitizers) ------

struct HeldCase {
    const char* name;
    std::vector<std::string> held;  // hold_register before the lines
    // Each element is a separate GEN call, so a header or loop body spread over several elements
    // needs state carried from one call to the next.
    std::vector<std::string> lines;
    bool stops;
};

// A loop's own header may write its counter, but an inner header that reuses it counts as a write.
// An unbraced body ends with its statement: in the nested row, "t+=1;" closes both loops, so v1=0
// and v2=0 then pass.
const HeldCase HeldCases[] = {
    {"body writes its braced loop's counter", {}, {"  for (v1=0; v1<r0; v1++) {", "  v1=2;", "}"}, true},
    {"body reads its loop's counter", {}, {"  for (v1=0; v1<r0; v1++) {", "  t=v1+1; if (v1==3) t=0;", "}"}, false},
    {"inner loop takes the outer loop's counter",
     {},
     {"  for (v1=0; v1<r0; v1++) {", "    for (v1=0; v1<3; v1++)", "  t=1;", "}"},
     true},
    {"inner loop with a counter of its own", {}, {"  for (v1=0; v1<r0; v1++) {", "  for (v2=0; v2<3; v2++) t+=v2;", "}"}, false},
    {"counter free again after its braced loop", {}, {"  for (v1=0; v1<r0; v1++) {", "  t=v1;", "}", "  v1=5;"}, false},
    {"counter free again after its one statement", {}, {"  for (u0=0; u0<r1; u0++)", "  t+=u0;", "  u0=3;"}, false},
    {"statement body increments its counter", {}, {"  for (u0=0; u0<r1; u0++)", "  u0++;"}, true},
    {"prefix increment", {}, {"  for (u0=0; u0<r1; u0++) {++u0;}"}, true},
    {"compound assignment", {}, {"  for (v2=0; v2<r1; v2++) {", "  v2 += 3;", "}"}, true},
    {"shift assignment", {}, {"  for (v2=0; v2<r1; v2++) {", "  v2<<=1;", "}"}, true},
    {"header split over two lines", {}, {"  for (v1=0; v1<", "r0; v1++) {", "  v1=1;", "}"}, true},
    {"names that only begin with the counter", {}, {"  for (v1=0; v1<r0; v1++) {", "  v10=1; v1x: t=0;", "}"}, false},
    {"literals and comments", {}, {"  for (v1=0; v1<r0; v1++) {", "  printf(\"v1=%d\", v1); /* v1=2 */", "}"}, false},
    {"nested statement bodies end together", {}, {"  for (v1=0; v1<r0; v1++)", "  for (v2=0; v2<r1; v2++) t+=1;", "  v1=0; v2=0;"}, false},
    {"kept count written", {"kc[0]"}, {"  kc[0]=r0;"}, true},
    {"kept count read, another level written", {"kc[0]"}, {"  r0=kc[0]; kc[1]=r0;"}, false},
};

// WithParamInterface adds the parameter without a second testing::Test base, which Registers
// already brings.
class HeldRegisters : public Registers, public testing::WithParamInterface<HeldCase> {};

TEST_P(HeldRegisters, WriteToAHeldRegisterStops)
{
    // Without the check GEN would accept the writes, and the rows that expect a stop would fail.
    if (!HeldRegisterCheck)
        GTEST_SKIP() << "the check is compiled only with assertions or sanitizers";
    const HeldCase& c = GetParam();
    start_segment_lines();
    for (const std::string& h : c.held)
        hold_register(h);
    // One capture spans all the lines, so a row shows that a stop happened but not which line
    // caused it.
    const auto [status, out] = run_captured([&] {
        for (const std::string& line : c.lines)
            GEN(line);
    });
    // A status of -1 stands for lines that all went through without an exit.
    EXPECT_EQ(status, c.stops ? ExitCompile : -1) << out;
    if (c.stops) {
        // ExitCompile is also the status of other errors, such as an open length with no bound, so
        // the message must show that this check stopped the run.
        EXPECT_NE(out.find("which an open loop or a kept count holds"), std::string::npos) << out;
    }
}

// GoogleTest allows only letters, digits and underscores in these names and needs them unique, so
// two rows must not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Lines, HeldRegisters, testing::ValuesIn(HeldCases), [](const auto& row) {
    std::string name;
    // The cast matters because std::isalnum is undefined for negative char values.
    for (const char* p = row.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST_F(Registers, SegmentEndsWithNothingHeld)
{
    if (!HeldRegisterCheck)
        GTEST_SKIP() << "the check is compiled only with assertions or sanitizers";
    start_segment_lines();
    // The brace is never closed, so v1 is still held when the segment ends.
    GEN("  for (v1=0; v1<r0; v1++) {");
    EXPECT_EQ(run_captured([] { end_segment_lines(); }).first, ExitCompile);
    // The failed end left nothing for the next segment.
    GEN("  v1=0;");
    EXPECT_EQ(run_captured([] { end_segment_lines(); }).first, -1);

    // Without the release, the write below would stop as in the "kept count written" row.
    hold_register("kc[0]");
    release_register("kc[0]");
    GEN("  kc[0]=r0;");
    EXPECT_EQ(run_captured([] { end_segment_lines(); }).first, -1);
}

}  // namespace
