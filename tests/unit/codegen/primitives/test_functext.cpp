// The lines of the function text []CR N: the lookup by a name in a
// variable or in a constant, the copy guarded by what the lookup found,
// the stops for a name that is not a character vector, and the static
// data of the workspace's texts that the file then holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/workspace.h"
#include "codegen/consttables.h"
#include "codegen/exprstate.h"
#include "codegen/primitives/functext.h"
#include "consttables_fixture.h"
#include "result_binding_fixture.h"
#include "tables/primitives.h"
#include "takedrop_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

const std::string Comment = "/*     PFQDCR Generates the following instructions: */";
const std::string DomainStop = "DOMAIN ERROR: Right side must be a vector char for PFQUCR";

struct FunctionTextFixture : testing::Test {
    void SetUp() override
    {
        fresh_binding_state(TypeChar);
        ConstTables = ConstTablePlan{};
        reset_workspace();
        add_workspace_function("MAIN", {"Z<-MAIN B", "Z<-[]CR B"});
        add_workspace_function("FOO", {"Z<-FOO B", "Z<-B+1", "L1: Z<-Z*2"});
    }

    // Z<-[]CR N: N the character constant nc or the variable nv of type
    // t, Z the descriptor z.
    CallOutcome text(int nc, int nv, int t, int z, GenResult* result = nullptr)
    {
        compile_node(TypeChar, OpenMatrixShape);
        Expr.Saved.ExprOpCodes = code(Prim::FunctionText);
        set_right(nc, nv, t);
        Expr.Saved.RightOpRef = {static_cast<double>(nc), static_cast<double>(nv), static_cast<double>(t)};
        Naming.TARG = z;
        Naming.TargetTypes = TypeChar;
        return outcome_of([&] {
            const GenResult r = PFQDCR(request_in_hand(Naming), kav::Naming);
            if (result != nullptr)
                *result = r;
        });
    }
};

// A name in a descriptor: its pointer and count go to the lookup, which
// fills cad; the block is reserved for the count it left, and the copy
// writes through the result pointer only when a function was found.
TEST_F(FunctionTextFixture, TheLookupAndTheCopy)
{
    const int n = descriptor(TypeChar, OpenVectorShape);  // 18
    const int z = descriptor(TypeChar, OpenMatrixShape);  // 19
    GenResult result;
    const CallOutcome out = text(-1, n, TypeChar, z, &result);
    ASSERT_FALSE(out.stopped) << out.output;
    const Lines& lines = out.lines;
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], Comment);
    EXPECT_EQ(lines[1], "ro3 = (char   *) v18.valp;");
    EXPECT_EQ(Lines(lines.begin() + 2, lines.begin() + 5), (Lines{
                                                              "  ftable= kavftext; ftot= 1;",
                                                              "  v1 = query_len(ro3, v18.reall, cad);",
                                                              "  r0 = cad[1];",
                                                          }));
    const std::string copy = "  if (v1>=0) ftable[v1].cpy( p3,cad[3]); /* by PFQDCR */";
    const auto reserve = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("INCHEAPPH(v19", 0) == 0; });
    const auto copied = std::find(lines.begin(), lines.end(), copy);
    const auto bound = std::find(lines.begin(), lines.end(), "  v19.valp = cad0;");
    ASSERT_NE(copied, lines.end()) << testing::PrintToString(lines);
    EXPECT_LT(reserve, copied);
    EXPECT_LT(copied, bound);
    EXPECT_NE(bound, lines.end());
    // The value is the target; the file now holds the texts.
    ASSERT_TRUE(result.TARG.has_value());
    EXPECT_EQ(*result.TARG, z);
    EXPECT_TRUE(ConstTables.function_texts);
}

// A constant name is a string literal with its length, escaped.
TEST_F(FunctionTextFixture, AConstantNameIsAStringWithItsLength)
{
    const struct {
        std::string name;
        std::string call;
    } rows[] = {
        {"FOO", "  v1 = query_len(\"FOO\", 3, cad);"},
        {"F", "  v1 = query_len(\"F\", 1, cad);"},
        {"A\"B\\", "  v1 = query_len(\"A\\\"B\\\\\", 4, cad);"},
    };
    for (const auto& row : rows) {
        SetUp();
        const int h = make_string(row.name);
        StrShape[h] = make_shape(1, static_cast<double>(row.name.size()));
        const int z = descriptor(TypeChar, OpenMatrixShape);
        const CallOutcome out = text(h, -1, TypeChar, z);
        ASSERT_FALSE(out.stopped) << row.name << out.output;
        EXPECT_TRUE(in_order(out.lines, {Comment, "  ftable= kavftext; ftot= 1;", row.call, "  r0 = cad[1];"}))
            << row.name << testing::PrintToString(out.lines);
    }
}

// Anything but a character vector stops after the comment.
TEST_F(FunctionTextFixture, ANameThatIsNotACharacterVectorStops)
{
    const struct {
        const char* what;
        int type;
        int shape;
    } rows[] = {
        {"a character scalar", TypeChar, ScalarShape},
        {"a character matrix", TypeChar, OpenMatrixShape},
        {"an integer vector", TypeInt, OpenVectorShape},
        {"a boolean vector", TypeBool, OpenVectorShape},
    };
    for (const auto& row : rows) {
        SetUp();
        const int n = make_variable(row.type, row.shape == ScalarShape ? StoreScalar : StoreVectorDescriptor, row.shape);
        const int z = descriptor(TypeChar, OpenMatrixShape);
        const CallOutcome out = text(-1, n, row.type, z);
        EXPECT_TRUE(out.stopped) << row.what;
        EXPECT_EQ(out.output, framed(DomainStop)) << row.what;
        EXPECT_EQ(out.lines, (Lines{Comment})) << row.what;
        EXPECT_FALSE(ConstTables.function_texts) << row.what;
    }
}

// The texts as the file holds them: one array of lines per function, in
// the workspace's order, header first, each line a C string (escaped,
// a long one continued over lines), then the table of entries.
TEST_F(FunctionTextFixture, TheTextsOfTheWorkspace)
{
    reset_workspace();
    const std::string long_line = "Z<-" + std::string(60, 'X') + "+1";  // 65 characters
    add_workspace_function("F", {"Z<-F", "Z<-'A\"B\\'"});
    add_workspace_function("LONG", {"Z<-LONG", long_line});
    const Lines lines = function_text_tables();
    const Lines want = {
        "   static const char *const kavfl0[] = {",
        "   \"Z<-F\",",
        "   \"Z<-'A\\\"B\\\\'\",",
        "   };",
        "   static const char *const kavfl1[] = {",
        "   \"Z<-LONG\",",
        // 19 columns before the text, 52 characters of it, the splice.
        std::string(18, ' ') + "\"Z<-" + std::string(49, 'X') + "\\",
        std::string(11, 'X') + "+1\",",
        "   };",
        "   static const struct ftext_entry kavftext[] = {",
        "   {\"F\", 2, kavfl0, ftext_cpy},",
        "   {\"LONG\", 2, kavfl1, ftext_cpy},",
        "   };",
    };
    EXPECT_EQ(lines, want);
}

}  // namespace
