// The main function's parameter specification, the typing of globals that
// nothing assigns, and the preparation of a called function's parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/typeshape/callprep.h"
#include "analysis/typeshape/params.h"
#include "analysis/typeshape/shapes.h"
#include "base/command.h"
#include "frontend/parse.h"
#include "scan_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// The content of one shape row, compared where the row number isn't fixed. A negative `rest` is a
// mark, such as -2 for open later lengths; otherwise it is a position in NCVTAIL.
struct Row {
    double rank, first;
    int rest;
    bool operator==(const Row&) const = default;
};
Row row(int s) { return {ShapeRank[s], ShapeFirstLength[s], ShapeMoreLengths[s]}; }

// Reads the n lengths after the first. The row must hold a position and not a negative mark, and n
// should be the rank less one, since nothing here checks it.
std::vector<double> rest_of(int s, int n)
{
    return std::vector<double>(NCVTAIL.begin() + ShapeMoreLengths[s], NCVTAIL.begin() + ShapeMoreLengths[s] + n);
}

class ParamSpec : public testing::Test {
protected:
    void SetUp() override
    {
        fresh_tables();
        // PARMASG works from this record once the specification has been read, so a record left by
        // an earlier test would hide the new specification.
        MainParmShapesRead = MainShapes{};
    }
    int read(std::vector<int> spec)
    {
        MainParmShapes = std::move(spec);
        int s = -1;
        auto [status, out] = run_captured([&] { s = gETSHAPE("incomplete"); });
        EXPECT_EQ(status, -1) << out;
        return s;
    }
};

// A specification is a rank followed by that many lengths, where -1 or 0 means open. Where a
// predefined row fits, its number comes back, as 3 for {1, -1}; other cases are checked by
// content. If all later lengths are open the row keeps the mark -2, but one known length, as in
// {2, -1, 7}, puts them in NCVTAIL.
TEST_F(ParamSpec, ShapesOfTheCompileCommand)
{
    EXPECT_EQ(read({0}), 0);
    EXPECT_EQ(read({1, -1}), 3);
    EXPECT_EQ(read({1, 0}), 3);  // a length of 0 is open too
    EXPECT_EQ(read({2, -1, -1}), 4);
    EXPECT_EQ(read({2, 0, 0}), 4);
    EXPECT_EQ(read({3, -1, -1, -1}), 5);
    EXPECT_EQ(read({4, -1, -1, 3, 3}), 10);
    const int m23 = read({2, 2, 3});
    EXPECT_EQ(row(m23).rank, 2);
    EXPECT_EQ(row(m23).first, 2);
    EXPECT_EQ(rest_of(m23, 1), (std::vector<double>{3}));
    EXPECT_EQ(row(read({2, 5, -1})), (Row{2, 5, -2}));
    const int open7 = read({2, -1, 7});
    EXPECT_EQ(row(open7).first, -2);
    EXPECT_EQ(rest_of(open7, 1), (std::vector<double>{7}));
    EXPECT_EQ(row(read({3, 2, -1, -1})), (Row{3, 2, -2}));
    const int r4 = read({4, -1, 2, 3, 4});
    EXPECT_EQ(row(r4).first, -2);
    EXPECT_EQ(rest_of(r4, 3), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(row(read({4, 6, -1, -1, -1})), (Row{4, 6, -2}));
    EXPECT_EQ(row(5), (Row{3, -2, -2}));  // the predefined row is never changed
    // What was read is removed.
    MainParmShapes = {1, 5, 0};
    run_captured([] { gETSHAPE("incomplete"); });
    EXPECT_EQ(MainParmShapes, (std::vector<int>{0}));
    // Lengths that run out are an incomplete specification.
    MainParmShapes = {3, 1};
    auto [status, out] = run_captured([] { gETSHAPE("One of left parameter's shape specification is incomplete."); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed("One of left parameter's shape specification is incomplete."));
}

TEST_F(ParamSpec, NestedRightArgumentGivesItsItems)
{
    // Z<-F(A B): two items, letters I and E, shapes 0 and 1 -1.
    const int k = iNCX('F');
    FnRightParam[k] = -1;
    FnLeftParam[k] = -1;
    const int a = iNCX('V'), b = iNCX('V');
    const std::vector<int> nodes = iNCX3(2);
    MainInputVars = {a, b};
    MainInputShapes = nodes;
    RightParmNested = 1;
    RightParmCount = 2;
    RightParmSpec = "IE";
    MainTypeSpec = "(IE)";
    MainParmShapes = {0, 1, -1};
    // The first pass uses up MainParmShapes, so the second can only succeed from what was kept in
    // MainParmShapesRead. Calling PARMASG again must give the same types and shapes.
    for (int call = 0; call < 2; ++call) {
        auto [status, out] = run_captured([&] { PARMASG(k); });
        ASSERT_EQ(status, -1) << out;
        EXPECT_EQ(VarType[a], 1);
        EXPECT_EQ(VarShape[a], 0);
        EXPECT_EQ(VarType[b], 2);
        EXPECT_EQ(VarShape[b], 3);
        EXPECT_EQ(NodeShape[nodes[1]], 3);
        EXPECT_EQ(VSINASM[a], 1);
        EXPECT_EQ(VSINASM[b], 1);
    }
    // Three variables for the two items.
    MainParmShapesRead = MainShapes{};
    MainParmShapes = {0, 1, -1};
    MainInputVars = {a, b, iNCX('V')};
    MainInputShapes = iNCX3(3);
    auto [status, out] = run_captured([&] { PARMASG(k); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed("Number of vars in right arg. mismatched type/shape spec."));
    // Shapes that run out before the last item.
    MainParmShapesRead = MainShapes{};
    // MainInputVars still holds three variables, yet the shape error is the one reported, so the
    // shapes are read before the variables are counted.
    MainParmShapes = {0};
    auto [status2, out2] = run_captured([&] { PARMASG(k); });
    EXPECT_EQ(status2, 99);
    EXPECT_EQ(out2, framed("One of right parameter's shape specification is incomplete."));
    // These are globals, put back so that a later test doesn't find a nested right argument.
    RightParmNested = 0;
    RightParmCount = 0;
    RightParmSpec.clear();
    MainInputVars.clear();
    MainInputShapes.clear();
}

TEST_F(ParamSpec, UninitializedGlobalsAreListedAndTypedGeneral)
{
    // Makes a global variable: a V row at scope depth 0, and a G row that gives its name and
    // points to it.
    auto global = [](const char* name) {
        const int v = iNCX('V');
        const int g = iNCX('G');
        GlobalKind[g] = GlobalKindCode::Var;
        GlobalObject[g] = v;
        GlobalNames[g] = make_name8(name);
        VarScopeDepth[v] = 0;
        return v;
    };
    EXPECT_EQ(run_captured([] { PRETYPE(); }).second, "");  // nothing to list
    const int alpha = global("ALPHA");
    const int set = global("SET");
    // The mark says the variable gets a value somewhere, so PRETYPE must neither list it nor
    // change its type. The local below is left out because its scope depth is not 0.
    VSINASM[set] = 1;
    const int local = iNCX('V');
    VarScopeDepth[local] = 1;
    auto [status, out] = run_captured([] { PRETYPE(); });
    EXPECT_EQ(out, "THE FOLLOWING GLOBAL VARS NOT INITIALIZED NOR SPECIFIED BY ACCESS:\n" + std::to_string(alpha) +
                       " \nALPHA   \n\n");
    EXPECT_EQ(VarType[alpha], 4);
    // -1 would mean no shape yet, so symbolic shapes start at -2 and go down.
    EXPECT_LE(VarShape[alpha], -2);  // a symbolic shape of its own
    EXPECT_EQ(VarType[set], 1);
    // 21 of them: a line break after the 20th number.
    fresh_tables();
    std::string numbers;
    for (int i = 0; i < 21; ++i) {
        numbers += std::to_string(global("G")) + " ";
        if (i == 19)
            numbers += "\n";
    }
    auto [status2, out2] = run_captured([] { PRETYPE(); });
    const std::string head = "THE FOLLOWING GLOBAL VARS NOT INITIALIZED NOR SPECIFIED BY ACCESS:\n" + numbers + "\n";
    // Only the heading and the numbers are compared; the names that follow are covered by the
    // single-variable case.
    EXPECT_EQ(out2.substr(0, head.size()), head);
}

// PASS turns a caller's shape into one that is valid inside the callee. Known lengths and the
// absence of a shape pass unchanged. A length given as the value of a caller's node means nothing
// in the callee and becomes open: a vector of length -9 becomes shape 3.
TEST_F(ParamSpec, PassOpensWhatOnlyTheCallerKnows)
{
    EXPECT_EQ(PASS(-1), -1);
    EXPECT_EQ(PASS(7), 7);
    EXPECT_EQ(PASS(8), 8);  // the three-element vector: its length is known
    const int five = sHAPE({5});
    EXPECT_EQ(PASS(five), five);
    ShapeProbeRank = 1;
    ShapeProbeFirst = -9;  // the run-time value of node 9
    ShapeProbeRest = -1;
    EXPECT_EQ(PASS(aSHAPE(1)), 3);
    const int m34 = sHAPE({3, 4});
    EXPECT_EQ(PASS(m34), m34);
    ShapeProbeRank = 2;
    ShapeProbeFirst = 3;
    ShapeProbeRest = -2;
    const int p = PASS(aSHAPE(1));
    EXPECT_EQ(row(p), (Row{2, 3, -2}));
    ShapeProbeRank = 4;
    ShapeProbeFirst = -9;
    ShapeProbeRest = -2;
    const int r4 = aSHAPE(1);
    const int once = PASS(r4), twice = PASS(r4);
    // The two results have equal content but different numbers, so shapes that went through PASS
    // can't be compared by number alone.
    EXPECT_NE(once, twice);  // a fresh row at every call
    EXPECT_EQ(row(once), (Row{4, -2, -2}));
}

TEST_F(ParamSpec, ACalleeTakesItsArgumentsTypesAndShapes)
{
    // This takes row 0, so that k differs from the caller's number passed to DEFNPREP.
    iNCX('F');  // the main function
    const int k = iNCX('F');
    const int x = iNCX('V'), arg_var = iNCX('V');
    const std::vector<int> nodes = iNCX3(2);
    const int parm = nodes[0], arg = nodes[1];
    NodeLink[parm] = x;
    NodeLink[arg] = arg_var;
    FnValence[k] = 1;
    FnRightParam[k] = parm;
    const struct {
        int type, shape;
        char letter;
    } cases[] = {{1, sHAPE({5}), 'V'}, {2, 1, 'S'}, {0, 0, 'S'}, {1, 4, 'M'}, {1, 5, ' '}};
    // The same function is prepared again for each case, and the new argument replaces the old:
    // type 0 after type 2 leaves 0, not a join of the two. The letter follows the shape: S for a
    // scalar and also for a one-element vector, V for a longer vector, M for a matrix and a blank
    // for rank 3.
    for (const auto& c : cases) {
        NodeType[arg] = c.type;
        NodeShape[arg] = c.shape;
        // DEFNPREP takes the argument from this variable, so it must be set before the call. With
        // valence 1 only the right parameter is given, whose type goes to slot 0.
        CallRightNode = arg;
        DEFNPREP(0, k);
        EXPECT_EQ(VarType[x], c.type);
        EXPECT_EQ(NodeShape[parm], c.shape);
        EXPECT_EQ(VarShape[x], c.shape);
        EXPECT_EQ(FnParmTypes[k][0], c.type);
        EXPECT_EQ(FnParmRankLetters[k][0], c.letter);
    }
}

}  // namespace
