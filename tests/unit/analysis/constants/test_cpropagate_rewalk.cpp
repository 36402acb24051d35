// Pass 1's re-walks above folded operands.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/constants/cpropagate.h"
#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

TEST(CpRewalk, ExponentsThatKeepAPowerIntegral)
{
    struct Case {
        const char* name;
        double exponent;
        int base_type;
        bool exponent_is_base;  // the folded node is the base, not the exponent
        int want_type;
    };
    const Case cases[] = {
        {"nonnegative", 3, TypeInt, false, TypeInt},
        {"negative", -2, TypeInt, false, TypeReal},
        {"real_base", 3, TypeReal, false, TypeReal},
        {"folded_base", 3, TypeInt, true, TypeReal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        const int folded = const_node(num_const({c.exponent}));
        const int other = operand(ScalarShape, c.base_type);
        const int power = c.exponent_is_base ? apply_node(code(Prim::Power), folded, other, ScalarShape, TypeReal)
                                             : apply_node(code(Prim::Power), other, folded, ScalarShape, TypeReal);
        CPropState cp;
        cp_entry(cp, 1);
        cp.ScalarOperandNodes = {folded};
        cp_rewalk_folded(cp);
        EXPECT_EQ(NodeType[power], c.want_type);
        EXPECT_EQ(cp.ChangedNodes, std::vector<int>{folded});
    }
}

TEST(CpRewalk, UnfoldedOperandsAndVectorsAreLeftAlone)
{
    fresh_tables();
    const int open = operand(ScalarShape);
    const int vector = const_node(num_const({1, 2, 3}));
    apply_node(code(Prim::Plus), open, vector, OpenVectorShape);
    CPropState cp;
    cp_entry(cp, 1);
    cp.ScalarOperandNodes = {open, vector};
    cp_rewalk_folded(cp);
    EXPECT_TRUE(cp.ChangedNodes.empty());
}

TEST(CpRewalk, ReshapesWhoseOperandFoldedTakeTheirShapeAgain)
{
    struct Case {
        const char* name;
        int old_shape;       // the analysis's shape of the reshape
        bool operand_folded; // the left operand has a value by now
        bool reshape_valued; // the reshape itself received a value
        bool changed;        // the reshape goes on ChangedNodes
    };
    // The left operand folds to 2 3: the rule gives a 2 x 3 shape, all of
    // whose parts are known.
    const Case cases[] = {
        // Rank known before, lengths not: the known parts differ.
        {"lengths_become_known", OpenMatrixShape, true, false, true},
        // 4 x 5 before: another shape, but the same known parts.
        {"same_known_parts", -2, true, false, false},
        {"operand_not_folded", OpenMatrixShape, false, false, false},
        {"reshape_valued", OpenMatrixShape, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        const int old_shape = c.old_shape == -2 ? sHAPE({4, 5}) : c.old_shape;
        const int left = operand(PairShape);
        const int app = apply_node(code(Prim::Reshape), left, operand(OpenVectorShape), old_shape);
        CPropState cp;
        cp_entry(cp, 1);
        cp.ReshapeOperandNodes = {left};
        if (c.operand_folded)
            NodeValue[left] = num_const({2, 3}, TypeInt, true);
        if (c.reshape_valued)
            NodeValue[app] = num_const({9});
        PropagationPass = 1;
        cp_rewalk_folded(cp);
        PropagationPass = 0;
        const bool derived = c.operand_folded && !c.reshape_valued;
        EXPECT_EQ(NodeShape[app], derived ? sHAPE({2, 3}) : old_shape);
        EXPECT_EQ(cp.ChangedNodes, c.changed ? std::vector<int>{app} : std::vector<int>{});
    }
}

}  // namespace
