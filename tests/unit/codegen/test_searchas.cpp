// Embedded assignments inside values known at compile time: what SEARCHAS
// stores and prints, and where it stops.
#include <gtest/gtest.h>

#include <sstream>

#include <iterator>

#include "codegen/exprwalk.h"
#include "exprlist_fixture.h"

namespace {

using namespace kav;
using namespace kavtest;

// A an integer vector of three; NIL a niladic function.
const Workspace EmbeddedWs = {
    {"MAIN",
     {"R<-MAIN A", "Z<-(B<-3)+2", "Z<-(B<-C<-3)+2", "Z<-((B<-1)+(C<-2))+3", "Z<-([]<-3)+2", "Z<-(#X<-A+B)+1",
      "Z<-(#(B<-A)+(C<-A))+1", "Z<-(#NIL)+1", "R<-Z"}},
    {"NIL", {"R<-NIL", "R<-1 2"}},
};

class Embedded : public testing::Test {
protected:
    kavtest::SeamedGenerators seams{kav::Gen::SFSHAPECK};
    void SetUp() override
    {
        auto [status, out] = analysed(EmbeddedWs, "MAIN I", {1, 1, 3});
        ASSERT_EQ(status, -1) << out;
        a = variable_named("A"), b = variable_named("B"), c = variable_named("C"), z = variable_named("Z");
    }
    // What was handed on: the target and the one value of its constant.
    using Values = std::vector<std::pair<int, double>>;
    static Values values()
    {
        Values v;
        for (const Handed& h : HandedValues) {
            const int k = static_cast<int>(h.ref[0]);
            EXPECT_EQ(ConstLength[k], 1);
            v.push_back({h.target, ConstValue[k]});
        }
        return v;
    }
    RecordedWalk recorded;
    int a = -1, b = -1, c = -1, z = -1;
};

TEST_F(Embedded, AssignmentsInKnownValuesAreStored)
{
    const struct {
        const char* what;
        int line;
        Values handed;
    } cases[] = {
        {"B receives 3, Z the sum 5", 1, {{b, 3}, {z, 5}}},
        {"C first, then B", 2, {{c, 3}, {b, 3}, {z, 5}}},
        {"the right spine's C, then the inner sum's left B", 3, {{c, 2}, {b, 1}, {z, 6}}},
        {"the quad prints its value", 4, {{-1, 3}, {z, 5}}},
    };
    // The constant phases record no constant for the quad; the print is
    // made even where one is recorded.
    EXPECT_EQ(VarValue[QuadOutputVar], -1);
    VarValue[QuadOutputVar] = TrueConst;
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        HandedValues.clear();
        const auto [status, out] = walk_line(t.line);
        EXPECT_EQ(status, -1) << out;
        EXPECT_EQ(values(), t.handed);
    }
}

TEST_F(Embedded, AVariableKnownEverywhereIsNotStored)
{
    VarValue[b] = NodeValue[OpRight[NodeLink[OpLeft[NodeLink[OpRight[NodeLink[line_root(1)]]]]]]];
    const auto [status, out] = walk_line(1);
    EXPECT_EQ(status, -1) << out;
    EXPECT_EQ(values(), (Values{{z, 5}}));
}

// An unknown operation below the known shape is compiled by a nested
// list: its left operand once, inside the list over the operation.
TEST_F(Embedded, UnknownPartsAreCompiledOnce)
{
    auto [status, out] = walk_line(5);
    EXPECT_EQ(out, walk_error("TREELIST: Dyadic + not yet implemented"));
    EXPECT_TRUE(HandedValues.empty());
    std::tie(status, out) = walk_line(6);
    EXPECT_EQ(out, walk_error("TREELIST: Dyadic + not yet implemented"));
    EXPECT_EQ(HandedValues, (Refs{{c, {-1, double(a), TypeInt}}, {b, {-1, double(a), TypeInt}}}));
    EXPECT_TRUE(IndexListStack.empty());
}

// A niladic value without a known value is compiled, and the reference of
// its result is printed at compile time: seven values, one blank after
// each, then a line end.  NIL's result is a fixed-size integer vector, so
// it comes back in the integer scratch buffer (v5, type 1), with no buffer
// state recorded.
TEST_F(Embedded, ANiladicValueIsCompiled)
{
    const int nil = OpRight[NodeLink[OpLeft[NodeLink[OpRight[NodeLink[line_root(7)]]]]]];
    ASSERT_EQ(OpRight[NodeLink[nil]], -1);
    NodeValue[nil] = -1;
    const auto [status, out] = run_captured([&] { SEARCHAS({nil}); });
    EXPECT_EQ(status, -1) << out;
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), '\n');
    std::istringstream values(out);
    std::vector<std::string> fields{std::istream_iterator<std::string>(values), {}};
    ASSERT_EQ(fields.size(), 7u) << out;
    EXPECT_EQ(std::vector<std::string>(fields.begin() + 1, fields.end()),
              (std::vector<std::string>{"5", "1", "-1", "-1", "-1", "-1"}));
}

TEST_F(Embedded, AnUnknownRootOnThePathIsAnInternalError)
{
    const int root = line_root(1);
    NodeValue[root] = -1;
    const auto [status, out] = run_captured([&] { SEARCHAS({root}); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, walk_error("COMPILER INTERNAL ERROR IN HANDLING IMBEDDED CONST. ASSIGNMENT."));
    EXPECT_EQ(values(), (Values{{b, 3}}));
}

}  // namespace
