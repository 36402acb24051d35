// Pass 1's re-walks above folded operands.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/constants/cpropagate.h"
#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// Only a folded exponent that is not negative, over an integer base, turns the power integral: 3
// does, -2 does not, and a folded base of 3 says nothing about the exponent.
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
        // The node starts as TypeReal in every case, so the first case proves a retyping and the
        // other three prove that the type is left as it was.
        const int power = c.exponent_is_base ? apply_node(code(Prim::Power), folded, other, ScalarShape, TypeReal)
                                             : apply_node(code(Prim::Power), other, folded, ScalarShape, TypeReal);
        CPropState cp;
        cp_entry(cp, 1);
        cp.ScalarOperandNodes = {folded};
        cp_rewalk_folded(cp);
        EXPECT_EQ(NodeType[power], c.want_type);
        // The folded operand is recorded even where the power above it stays real.
        EXPECT_EQ(cp.ChangedNodes, std::vector<int>{folded});
    }
}

// Both nodes are offered as candidates, but one holds no constant and the other holds three
// elements, so neither may enter ChangedNodes.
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

}  // namespace
