// The register table: the declaration lines expanded from it and the
// reserved names it adds.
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
    const auto length = [](std::string_view name) { return std::string(name == "lshp" ? "8" : name == "rshp" ? "16" : "40"); };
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
    EXPECT_EQ(declaration_line(DeclLine::SegmentWork),
              "   int r0, r1, r2, r8, t, n, i, j, w0, w1, w2, w3, w4, w5, w6, u0, u1, u2, u3, u4, u5, u6, q0, q1, q2, "
              "q3, q4, q5, q6, v0, v1, v2, v3, l0, l1, l2, l3, l4, l5, l6, m0, m1, m2, m3, m4, m5, m6, sw, si, s0, s1, "
              "s2, s3, s4, s5, s6;");
}

TEST_F(Registers, OpenLengthWithNoBoundStops)
{
    EXPECT_EQ(run_captured([] { declaration_line(DeclLine::HeadShapes); }).first, ExitCompile);
}

TEST_F(Registers, RegistersAreReservedCNames)
{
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

}  // namespace
