// The set-up of a constant-propagation call and the seeding of its cycles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/constants/cpropagate.h"
#include "cpropagate_fixture.h"
#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// A program variable with its assignment count and constant.
int var_with(int assigned, int value)
{
    const int v = new_var("X", TypeInt, OpenVectorShape);
    VSINASM[v] = assigned;
    VarValue[v] = value;
    return v;
}

// ---- entry ---------------------------------------------------------------------

TEST(CpEntry, OnlySingleAssignmentsKeepTheirConstant)
{
    fresh_tables();
    const int c = num_const({4});
    struct Row {
        int assigned, value;
        bool keeps_value, unvalued, valued;
    };
    const Row rows[] = {
        {1, c, true, false, true},     // a valued single assignment
        {1, -1, true, true, false},    // an unvalued one
        {-1, c, false, false, false},  // assigned twice: loses its constant
        {0, c, false, false, false},   // never assigned: loses it too
        {-1, -1, true, false, false},
    };
    std::vector<int> vars, want_unvalued, want_valued;
    for (const Row& r : rows) {
        vars.push_back(var_with(r.assigned, r.value));
        if (r.unvalued)
            want_unvalued.push_back(vars.back());
        if (r.valued)
            want_valued.push_back(vars.back());
    }
    SemicolonCount = 9;
    SemicolonList1 = {1};
    SemicolonList2 = {2};
    SemicolonList3 = {3};

    CPropState cp;
    cp.SeedNodes = {7, 8};
    cp_entry(cp, 1);

    for (std::size_t i = 0; i < vars.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(VarValue[vars[i]], rows[i].keeps_value ? rows[i].value : -1);
    }
    EXPECT_EQ(program_vars(cp.UnvaluedVars), want_unvalued);
    ASSERT_FALSE(cp.ValuedVarList.empty());
    EXPECT_EQ(cp.ValuedVarList[0], 0);
    EXPECT_EQ(program_vars(cp.ValuedVarList), want_valued);
    EXPECT_EQ(cp.Pass, 1);
    EXPECT_EQ(cp.SeedNodes, std::vector<int>{0});
    EXPECT_EQ(SemicolonCount, 0);
    EXPECT_TRUE(SemicolonList1.empty() && SemicolonList2.empty() && SemicolonList3.empty());
    EXPECT_EQ(static_cast<int>(cp.AllVariables.size()), LSTVX + 1);
}

TEST(CpEntry, ListsEveryVariableReference)
{
    fresh_tables();
    const int x = var_with(1, -1);
    const int use = var_node(x);
    const int lit = const_node(num_const({2}));
    const int app = apply_node(code(Prim::Plus), use, lit);
    const int target = var_node(x);

    CPropState cp;
    cp_entry(cp, 0);

    EXPECT_EQ(static_cast<int>(cp.AllNodes.size()), NodeCount + 1);
    EXPECT_EQ(cp.AllNodes.back(), NodeCount);
    // The predefined 'V' nodes, then the two references of X.
    const std::vector<int> want{OpenScalarNode, ElidedIndexNode, use, target};
    EXPECT_EQ(cp.VarRefNodes, want);
    EXPECT_FALSE(contains(cp.VarRefNodes, lit));
    EXPECT_FALSE(contains(cp.VarRefNodes, app));
}

// ---- cycle start and seeding ------------------------------------------------------

TEST(CpCycleStart, ValuedVariablesSeedEveryReference)
{
    fresh_tables();
    const int five = num_const({5});
    const int x = var_with(1, five);
    const int y = var_with(1, -1);
    // X<-5: the assignment node is the target node, scalar integer.
    const int target = var_node(x);
    NodeType[target] = TypeInt;
    NodeShape[target] = ScalarShape;
    VarCopyA[x] = target;
    VarType[x] = TypeReal;
    VarShape[x] = OpenVectorShape;
    const int use1 = var_node(x);
    const int other = var_node(y);
    const int use2 = var_node(x);
    NodeType[use1] = TypeChar;
    NodeShape[use1] = GeneralShape;
    // A stand-in of a symbolic shape is a 'V' node of no variable.
    const int stand_in = iNCX('N');
    NodeKind[stand_in] = NodeKindCode::Var;
    NodeLink[stand_in] = -3;

    CPropState cp;
    cp_entry(cp, 1);
    cp.FirstCycle = true;
    cp.ValuedVarList.push_back(x);  // listed twice: still one seed per reference
    cp_cycle_start(cp);

    EXPECT_EQ(cp.Pass, 0);
    EXPECT_FALSE(cp.FirstCycle);
    EXPECT_EQ(cp.NewlyValuedVars, (std::vector<int>{x, x}));
    EXPECT_EQ(cp.NewlyValuedDefs, (std::vector<int>{target, target}));
    // The variable takes the type and shape of its assignment node.
    EXPECT_EQ(VarType[x], TypeInt);
    EXPECT_EQ(VarShape[x], ScalarShape);
    // The entry's leading 0 seeds the predefined reference of variable 0
    // (the elided index) too; then X's references, ascending.
    EXPECT_EQ(cp.SeedNodes, (std::vector<int>{ElidedIndexNode, target, use1, use2}));
    EXPECT_EQ(cp.SeedVars, (std::vector<int>{0, x, x, x}));
    for (int s : {target, use1, use2}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(NodeType[s], TypeInt);
        EXPECT_EQ(NodeShape[s], ScalarShape);
        EXPECT_EQ(NodeValue[s], five);
    }
    EXPECT_EQ(NodeValue[other], -1);
    EXPECT_EQ(NodeValue[stand_in], -1);
}

TEST(CpCycleStart, VariableZeroIsSkippedButSeeded)
{
    fresh_tables();
    const int ref0 = var_node(0);
    const int z = var_with(1, -1);
    const int ref = var_node(z);

    CPropState cp;
    cp_entry(cp, 0);
    cp.ValuedVarList = {0};
    cp_cycle_start(cp);

    EXPECT_TRUE(cp.NewlyValuedVars.empty());
    EXPECT_EQ(cp.SeedNodes, (std::vector<int>{ElidedIndexNode, ref0}));
    EXPECT_EQ(NodeValue[ref0], VarValue[0]);
    EXPECT_EQ(NodeValue[ref], -1);
}

}  // namespace
