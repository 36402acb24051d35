// The boolean and integer requirement lists and the assigned-sum list, on
// a parsed workspace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

// Compiles one small program ahead of each test and looks up its nodes by variable and operator,
// so the expectations don't depend on raw node numbers. The requirement lists are globals outside
// the fixture, and the tests count on their state right after the compile: the first one expects
// both to be empty once its first pushes have recorded nothing.
class RequirementLists : public testing::Test {
protected:
    void SetUp() override
    {
        auto [status, out] = compile_workspace({{"MAIN",
                                                 {"Z<-MAIN X", "A<-X+1", "B<-A", "A[1]<-B+2", "C<-1+A+B", "Z<-A+C"}}},
                                               "MAIN I", {1, 0});
        ASSERT_EQ(status, -1) << out;
        a = variable_named("A");
        b = variable_named("B");
        c = variable_named("C");
        pluses = applications_of(Prim::Plus);
        assigns = applications_of(Prim::Assign);
        // The tests index up to of_a[4], pluses[3] and assigns[4] without bounds checks. A parse
        // that yields other counts must fail here, and a fatal failure in SetUp keeps the test
        // body from running.
        ASSERT_EQ(nodes_of(a).size(), 5u);
        ASSERT_EQ(pluses.size(), 5u);
        ASSERT_EQ(assigns.size(), 5u);
    }
    int a = -1, b = -1, c = -1;
    // Listed by statement, and within 1+A+B the outer sum comes before its right operand, so
    // pluses[2] is the value given to C and pluses[3] only an operand.
    std::vector<int> pluses;   // X+1, B+2, 1+(A+B), A+B, A+C
    std::vector<int> assigns;  // A<-, B<-, A[1]<-, C<-, Z<-
};

std::vector<int> repeated(const std::vector<int>& v, int times)
{
    std::vector<int> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), v.begin(), v.end());
    return out;
}

TEST_F(RequirementLists, RecordsEveryUseOfTheVariableRequired)
{
    const std::vector<int> of_a = nodes_of(a);
    const std::vector<int> of_b = nodes_of(b);
    const int a_use = of_a[1];  // A in B<-A
    // Types other than boolean and integer record nothing.
    for (int t : {2, 3, 4})
        CHKBILIST(a_use, t);
    EXPECT_TRUE(BoolReqList.empty());
    EXPECT_TRUE(IntReqList.empty());

    CHKBILIST(a_use, TypeBool);
    // One push on a single use brings in all five nodes of A, the assigned and the indexed ones
    // included.
    EXPECT_EQ(BoolReqList, of_a);
    EXPECT_TRUE(IntReqList.empty());
    // Any node of A now recorded adds nothing; the assignment node of A,
    // not in the list itself, adds A's nodes once more.
    CHKBILIST(of_a[0], TypeBool);
    CHKBILIST(of_a[4], TypeBool);
    EXPECT_EQ(BoolReqList, of_a);
    CHKBILIST(assigns[0], TypeBool);
    // The duplicate test looks for the pushed node itself, not for the variable it leads to. The
    // assignment node is absent from the list, so A's five nodes are appended again: 10 entries
    // here, 15 after the next call.
    EXPECT_EQ(BoolReqList, repeated(of_a, 2));
    CHKBILIST(assigns[0], TypeBool);
    EXPECT_EQ(BoolReqList, repeated(of_a, 3));

    // The integer list is kept apart: an indexed assignment records the
    // indexed variable, an assignment its target.
    CHKBILIST(assigns[2], TypeInt);
    EXPECT_EQ(IntReqList, of_a);
    CHKBILIST(assigns[1], TypeInt);
    std::vector<int> want = of_a;
    want.insert(want.end(), of_b.begin(), of_b.end());
    // Appended in call order: five nodes of A, then the three of B (its target, B+2 and A+B), 8
    // entries in all.
    EXPECT_EQ(IntReqList, want);
    // Any other node is recorded alone, once.
    CHKBILIST(pluses[2], TypeInt);
    CHKBILIST(pluses[2], TypeInt);
    want.push_back(pluses[2]);
    EXPECT_EQ(IntReqList, want);
}

TEST_F(RequirementLists, RecordsTheVariableThatReceivesASumDirectly)
{
    // The cases share one growing list and depend on their order: each expects what the earlier
    // ones left, so {a} in a later row means that nothing was added.
    const struct {
        const char* what;
        int node;
        std::vector<int> listed;
    } cases[] = {
        {"the value of an assignment", pluses[0], {a}},
        {"the same assignment again", pluses[0], {a}},
        {"the value of an indexed assignment: the indexed variable, listed already", pluses[1], {a}},
        {"an operand of another sum", pluses[3], {a}},
        {"a statement's root", assigns[4], {a}},
        {"the value of C", pluses[2], {a, c}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.what);
        ADD1LIST(cs.node);
        EXPECT_EQ(AssignedVarList, cs.listed);
    }
}

TEST_F(RequirementLists, TypeCheckAgainstTheLists)
{
    // Two distinct nodes, one per list, so that each refusal can be traced to a single list;
    // pluses[0] is in neither and stands for a node without requirements.
    const int n = pluses[2];
    const int m = pluses[3];
    BoolReqList = {n};
    IntReqList = {m};
    // A node in the integer list takes 0 as well as 1, since a boolean value is also an integer.
    // Of the types 0 to 4, the node in the boolean list is refused type 1 alone.
    const struct {
        int node, type;
    } accepted[] = {
        {n, 0}, {m, 0}, {m, 1}, {n, 2}, {n, 3}, {n, 4}, {pluses[0], 1}, {pluses[0], 2},
    };
    for (const auto& k : accepted) {
        SCOPED_TRACE(std::to_string(k.node) + " " + std::to_string(k.type));
        // An accepted type comes back unchanged, with no output and the status -1 of a run that
        // did not stop.
        auto [status, out] = run_captured([&] { EXPECT_EQ(CHECKTYP(k.node, k.type), k.type); });
        EXPECT_EQ(status, -1);
        EXPECT_EQ(out, "");
    }
    const std::string both = framed("Please give different usage of a var. different names.");
    const struct {
        int node, type;
        std::string out;
    } refused[] = {
        {n, 1, "Node " + std::to_string(n) + "\n is required to be both boolean and integer/real number.\n" + both},
        {m, 2, "%%%  Node " + std::to_string(m) + "\n is required to be both integer and char./real number.\n" + both},
        {m, 3, "%%%  Node " + std::to_string(m) + "\n is required to be both integer and char./real number.\n" + both},
        {m, 4, "%%%  Node " + std::to_string(m) + "\n is required to be both integer and char./real number.\n" + both},
    };
    for (const auto& k : refused) {
        SCOPED_TRACE(std::to_string(k.node) + " " + std::to_string(k.type));
        auto [status, out] = run_captured([&] { CHECKTYP(k.node, k.type); });
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, k.out);
    }
}

}  // namespace
