// The valued definitions after a pass-1 walk.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/constants/cpropagate.h"
#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// Runs the step that carries folded right sides to their variables, twice over one list of four
// single assignments. The first call values the one variable whose right operand is known, copying
// the constant to the assignment node and to the variable; the second finds nothing new and
// returns false.
TEST(CpValuedDefinitions, FoldedRightSidesValueTheirVariables)
{
    fresh_tables();
    const int seven = num_const({7});
    auto single = [](int def) {
        const int v = new_var("V", TypeInt, ScalarShape);
        VSINASM[v] = 1;
        VarCopyA[v] = def;
        return v;
    };
    auto assignment = [](int value) {
        const int right = operand(ScalarShape);
        // The value is put on the right operand only, so a 7 found later on the assignment node
        // must have been copied there by the call.
        NodeValue[right] = value;
        return apply_node(code(Prim::Assign), operand(ScalarShape), right);
    };
    const int bound = single(assignment(-1));  // valued by a binding during the walk
    VarValue[bound] = seven;
    const int no_def = single(-1);
    const int folded_def = assignment(seven);
    const int folded = single(folded_def);
    const int open = single(assignment(-1));

    CPropState cp;
    cp.UnvaluedVars = {bound, no_def, folded, open};
    ASSERT_TRUE(cp_valued_definitions(cp));

    EXPECT_EQ(cp.ValuedVarList, std::vector<int>{folded});
    EXPECT_EQ(VarValue[folded], seven);
    EXPECT_EQ(NodeValue[folded_def], seven);
    EXPECT_EQ(VarValue[open], -1);
    // The newly valued variable stays, to be dropped at the next visit.
    EXPECT_EQ(cp.UnvaluedVars, (std::vector<int>{folded, open}));

    EXPECT_FALSE(cp_valued_definitions(cp));
    EXPECT_EQ(cp.UnvaluedVars, std::vector<int>{open});
    EXPECT_EQ(cp.ValuedVarList, std::vector<int>{folded});
}

}  // namespace
