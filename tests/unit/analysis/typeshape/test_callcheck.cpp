// Call consistency of a called function with its call sites, and typed
// constant arguments of a function called from several places.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/typeshape/callcheck.h"
#include "analysis/typeshape/callprep.h"
#include "analysis/typeshape/shapes.h"
#include "base/command.h"
#include "scan_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// MAIN (function 0) calls F (function 1) at the sites added with `call`.
class CallCheck : public testing::Test {
protected:
    int F = 0;
    int right_parm = 0, left_parm = 0;

    void SetUp() override
    {
        fresh_tables();
        iNCX('F');
        F = iNCX('F');
        const int g = iNCX('G');
        GlobalKind[g] = GlobalKindCode::Function;
        GlobalObject[g] = F;
        GlobalNames[g] = make_name8("F");
        CallGraph.set(0, F);
        FnListCount[0] = 1;  // MAIN not processed yet: the sites are looked at
        right_parm = node(NodeKindCode::Var, -1, -1);
        left_parm = node(NodeKindCode::Var, -1, -1);
        FnRightParam[F] = right_parm;
        FnValence[F] = 1;
        MultiCallArgNodes.clear();
    }
    static int node(NodeKindCode kind, int type, int shape)
    {
        const int n = iNCX3(1)[0];
        NodeKind[n] = kind;
        NodeType[n] = type;
        NodeShape[n] = shape;
        return n;
    }
    static int constant(int type, double value)
    {
        const int c = iNCX('C');
        ConstType[c] = type;
        ConstValue[c] = value;
        ConstShape[c] = 0;
        const int n = node(NodeKindCode::NumConst, type, 0);
        NodeLink[n] = c;
        NodeValue[n] = c;
        return n;
    }
    void call(int left, int right)
    {
        const int x = node(NodeKindCode::Apply, -1, -1);
        const int e = iNCX4(1)[0];
        NodeLink[x] = e;
        OpClass[e] = OpClassCode::Defined;
        OpCode[e] = F;
        OpLeft[e] = left;
        OpRight[e] = right;
        const int cell = iNCX('L');
        CallCells[cell] = {x, -1};
        if (FnCallCount[F]++ == 0)
            CallListEnds[F] = {cell, cell};
        else {
            CallCells[CallListEnds[F][1]][1] = cell;
            CallListEnds[F][1] = cell;
        }
    }
};

TEST_F(CallCheck, OneCallSiteAgainstItsParameter)
{
    // Shapes: 0 and 1 as they are, 5 and 6 the vectors of those lengths.
    const int five = 5, six = 6;
    auto shape = [](int s) { return s >= 5 ? sHAPE({static_cast<double>(s)}) : s; };
    const struct {
        const char* what;
        int parm_type, parm_shape, arg_type, arg_shape;
        bool agrees;
        int joined_shape;
    } cases[] = {
        {"a real argument for an integer parameter", 1, five, 2, five, false, five},
        {"a boolean argument for an integer parameter", 1, five, 0, five, true, five},
        {"an unrecorded parameter type", -1, five, 0, five, false, five},
        {"a numeric argument for a character parameter", 3, five, 1, five, false, five},
        {"a one-element vector for a scalar", 1, 0, 1, 1, false, 1},
        {"a vector of another length", 1, five, 1, six, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        FnParmTypes[F][0] = c.parm_type;
        NodeShape[right_parm] = shape(c.parm_shape);
        call(-1, node(NodeKindCode::Var, c.arg_type, shape(c.arg_shape)));
        bool agrees = true;
        auto [status, out] = run_captured([&] { agrees = CHKCALLS(F); });
        ASSERT_EQ(status, -1) << out;
        EXPECT_EQ(agrees, c.agrees);
        EXPECT_EQ(CallRightType, (std::vector<int>{c.arg_type}));
        EXPECT_EQ(CallRightShape, (std::vector<int>{shape(c.joined_shape)}));
        EXPECT_EQ(ChkcallsResult, F);
        EXPECT_EQ(CurrentFnName, "F       ");
    }
}

TEST_F(CallCheck, SeveralCallSitesJoinTheirArguments)
{
    FnParmTypes[F][0] = 1;
    call(-1, node(NodeKindCode::Var, 1, sHAPE({5})));
    call(-1, node(NodeKindCode::Var, 2, sHAPE({6})));
    EXPECT_TRUE(CHKCALLS(F));
    EXPECT_EQ(CallRightType, (std::vector<int>{2}));
    EXPECT_EQ(CallRightShape, (std::vector<int>{3}));
}

TEST_F(CallCheck, ProcessedCallersPassAndConstantsAreRetyped)
{
    // 2 F Y, 1.5 F Y and X F Y, the left parameter recorded real.
    FnValence[F] = 2;
    FnLeftParam[F] = left_parm;
    FnParmTypes[F][1] = 2;
    FnParmTypes[F][0] = 1;
    const int two = constant(1, 2), half = constant(2, 1.5), x = node(NodeKindCode::Var, 1, 0);
    const int y1 = node(NodeKindCode::Var, 1, 0), y2 = node(NodeKindCode::Var, 1, 0), y3 = node(NodeKindCode::Var, 1, 0);
    call(two, y1);
    call(half, y2);
    call(x, y3);
    FnListCount[0] = 0;  // MAIN has been processed
    CallRightType = {9};
    const int old_row = NodeValue[two];
    EXPECT_TRUE(CHKCALLS(F));
    EXPECT_EQ(CallRightType, (std::vector<int>{9}));  // the call lists are not touched
    const int k = NodeValue[two];
    EXPECT_NE(k, old_row);
    EXPECT_EQ(ConstType[k], 2);
    EXPECT_EQ(ConstValue[k], 2.0);
    EXPECT_EQ(NodeLink[two], k);
    EXPECT_EQ(NodeType[two], 2);
    EXPECT_EQ(ConstType[old_row], 1);  // the old row stays for other nodes
    EXPECT_EQ(NodeType[half], 2);
    EXPECT_EQ(NodeValue[x], -1);
    EXPECT_EQ(MultiCallArgNodes, (std::vector<int>{two, half, x, y1, y2, y3}));
}

TEST_F(CallCheck, ConstantsAreOnlyRaised)
{
    // The empty vector, a real for an integer parameter, a variable known
    // to hold a constant.
    const int empty = node(NodeKindCode::NumConst, 0, 2);
    NodeValue[empty] = 2;
    NodeLink[empty] = 2;
    CHANGECST(empty, {2});
    EXPECT_EQ(NodeValue[empty], 2);
    const int real = constant(2, 1.5);
    const int row = NodeValue[real];
    CHANGECST(real, {1});
    EXPECT_EQ(NodeValue[real], row);
    EXPECT_EQ(NodeType[real], 2);
    const int known = node(NodeKindCode::Var, 0, 0);
    const int var = iNCX('V');
    NodeLink[known] = var;
    NodeValue[known] = NodeValue[constant(0, 1)];
    CHANGECST(known, {1});
    EXPECT_EQ(ConstType[NodeValue[known]], 1);
    EXPECT_EQ(NodeLink[known], var);  // a variable keeps naming its variable
    CHANGECST(known, {3});
    EXPECT_EQ(ConstType[NodeValue[known]], 1);  // never a number as character
}

}  // namespace
