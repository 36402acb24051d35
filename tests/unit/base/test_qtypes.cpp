// The parameter type specification of the main function.
#include <gtest/gtest.h>

#include <string>

#include "base/command.h"
#include "tables/diagnostics.h"

namespace {

// One accepted specification, with the counts, nested flags and letters QTYPES must leave for each
// side. The letter texts belong to parenthesised sides: a plain "IE" counts 1 and 1 and leaves
// both texts empty.
struct SpecCase {
    const char* spec;
    int left_count, right_count, left_nested, right_nested;
    const char* left_spec;
    const char* right_spec;
};

const SpecCase GoodSpecs[] = {
    {"", 0, 0, 0, 0, "", ""},
    {"I", 0, 1, 0, 0, "", ""},
    {"IE", 1, 1, 0, 0, "", ""},
    {"XY", 1, 1, 0, 0, "", ""},  // two letters pass whatever they are
    {"(IE)C", 2, 1, 1, 0, "IE", ""},
    {"(IE)(BC)", 2, 2, 1, 1, "IE", "BC"},
    {"(BC)", 0, 2, 0, 1, "", "BC"},
    {"I(BC)", 1, 2, 0, 1, "", "BC"},
    {"I()", 1, 0, 0, 1, "", ""},       // empty parentheses at the end
    {"BIE)", 0, 3, 0, 1, "", "BIE"},   // ')' without any '(': all before it
    {"XYZ(BC)", 1, 2, 0, 1, "", "BC"}, // a plain left part counts as one item
};

TEST(Qtypes, CountsFlagsAndLetters)
{
    for (const SpecCase& c : GoodSpecs) {
        SCOPED_TRACE(c.spec);
        kav::QTYPES(c.spec);
        EXPECT_EQ(kav::LeftParmCount, c.left_count);
        EXPECT_EQ(kav::RightParmCount, c.right_count);
        EXPECT_EQ(kav::LeftParmNested, c.left_nested);
        EXPECT_EQ(kav::RightParmNested, c.right_nested);
        EXPECT_EQ(kav::LeftParmSpec, c.left_spec);
        EXPECT_EQ(kav::RightParmSpec, c.right_spec);
    }
}

TEST(Qtypes, ResetsResultsOfAnEarlierCall)
{
    // This call leaves a left count of 2, the right flag at 1 and the right text "BC", so the
    // empty specification below has values to clear.
    kav::QTYPES("(IE)(BC)");
    kav::NestedResultCount = 1;
    kav::QTYPES("");
    EXPECT_EQ(kav::LeftParmCount, 0);
    EXPECT_EQ(kav::RightParmNested, 0);
    EXPECT_TRUE(kav::RightParmSpec.empty());
    EXPECT_EQ(kav::NestedResultCount, 0);
}

struct BadSpec {
    const char* spec;
    const char* message;
};

// Which side a message names depends on where the bad group stands: "(IX)" ends the specification
// and is the right argument, while in "(IX)C" the same group is the left one.
const BadSpec BadSpecs[] = {
    {"IIE", "Specification error in input arguments."},
    {"(IX)", "Error in specify right nested argument."},
    {"I(B C)", "Error in specify right nested argument."},
    {"I)E)", "Error in specify right nested argument."},
    {"(I)EC", "Error in specify left nested argument."},  // left part "(I)E" unclosed
    {"(IX)C", "Error in specify left nested argument."},
    {"(B)(I)(EC)", "Error in specify left nested argument."},  // left part "(B)(I)"
};

TEST(Qtypes, ErrorsAreFramedAndStopWith99)
{
    for (const BadSpec& c : BadSpecs) {
        SCOPED_TRACE(c.spec);
        testing::internal::CaptureStdout();
        // Stays -1 when QTYPES returns without a stop, so a specification wrongly accepted fails
        // the check for 99.
        int status = -1;
        try {
            kav::QTYPES(c.spec);
        } catch (const kav::RunStop& s) {
            status = s.status;
        }
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, std::string("/***********************************/\n") + c.message +
                           "\n/***********************************/\n"
                           "one KAV line is missing. (stop at mox271, line 38).\n");
    }
}

}  // namespace
