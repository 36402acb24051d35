// The evaluation cycle of variable definitions.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/constants/cpropagate.h"
#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// Y, valued 4 by the last walk, its references seeded; X<-(definition),
// unvalued, whose definition reads Y.
struct Fixture {
    int y, x, assign, x_ref;
    CPropState cp;

    Fixture()
    {
        fresh_tables();
        y = new_var("Y", TypeInt, ScalarShape);
        x = new_var("X", TypeBool, OpenVectorShape);
        VSINASM[y] = VSINASM[x] = 1;
        VarValue[y] = num_const({4});
        VarCopyB[x] = y;
    }
    // A reference of Y that the walk seeded.
    int y_ref()
    {
        const int n = var_node(y);
        NodeValue[n] = VarValue[y];
        return n;
    }
    int lit(double v) { return const_node(num_const({v})); }
    int app(Prim p, int left, int right) { return apply_node(code(p), left, right, NoShape, TypeGeneral); }
    // X<-definition, then the cycle.
    bool define(int definition)
    {
        assign = app(Prim::Assign, var_node(x), definition);
        VarCopyA[x] = assign;
        x_ref = var_node(x);
        cp_entry(cp, 0);
        cp.ValuedVarList = {y};
        return cp_evaluation_cycle(cp);
    }
    double value_of_x() const { return VarValue[x] < 0 ? -999 : ConstValue[VarValue[x]]; }
};

TEST(CpEvaluationCycle, EvaluatesWholeDefinitions)
{
    struct Case {
        const char* name;
        double want;
    };
    const Case cases[] = {{"sum_of_product", 14}, {"left_operand_first", 15}, {"left_leaf", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const std::string name = c.name;
        int definition;
        if (name == "sum_of_product") {
            // 2+3*Y
            definition = f.app(Prim::Plus, f.lit(2), f.app(Prim::Times, f.lit(3), f.y_ref()));
        } else if (name == "left_operand_first") {
            // (Y-1)*Y+1: the left operand is evaluated on a frame of its own.
            definition = f.app(Prim::Times, f.app(Prim::Minus, f.y_ref(), f.lit(1)),
                               f.app(Prim::Plus, f.y_ref(), f.lit(1)));
        } else {
            // Y+1 with a reference the walk did not reach.
            definition = f.app(Prim::Plus, var_node(f.y), f.lit(1));
        }
        ASSERT_TRUE(f.define(definition));
        EXPECT_EQ(f.value_of_x(), c.want);
        EXPECT_EQ(VarValue[f.x], NodeValue[f.assign]);
        EXPECT_EQ(VarType[f.x], TypeInt);
        EXPECT_EQ(VarShape[f.x], ScalarShape);
        EXPECT_EQ(NodeValue[definition], NodeValue[f.assign]);
        EXPECT_EQ(f.cp.ValuedVarList, std::vector<int>{f.x});
        // X's references are the next seeds: the target, then the other.
        EXPECT_EQ(f.cp.SeedNodes, (std::vector<int>{OpLeft[NodeLink[f.assign]], f.x_ref}));
    }
}

TEST(CpEvaluationCycle, DefinitionsItCannotEvaluate)
{
    struct Case {
        const char* name;
        bool valued;  // X gets the empty vector
    };
    const Case cases[] = {
        {"defined_call", false}, {"roll", false},          {"deal", false},
        {"index_separator", false}, {"unvalued_left", false}, {"drop_of_empty", true},
        {"take_of_empty", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const std::string name = c.name;
        int definition;
        if (name == "defined_call") {
            definition = f.app(Prim::Plus, f.lit(1), f.y_ref());
            OpClass[NodeLink[definition]] = OpClassCode::Defined;
        } else if (name == "roll") {
            definition = f.app(Prim::Roll, -1, f.y_ref());
        } else if (name == "deal") {
            definition = f.app(Prim::Deal, f.lit(3), f.y_ref());
        } else if (name == "index_separator") {
            definition = f.app(Prim::IndexSep, f.lit(3), f.y_ref());
        } else if (name == "unvalued_left") {
            definition = f.app(Prim::Plus, operand(ScalarShape), f.y_ref());
        } else {
            // Z drop or take of the empty vector.
            const int empty = const_node(EmptyConst);
            definition = f.app(name == "drop_of_empty" ? Prim::Drop : Prim::Take, operand(ScalarShape), empty);
        }
        EXPECT_EQ(f.define(definition), c.valued);
        EXPECT_EQ(VarValue[f.x], c.valued ? EmptyConst : -1);
        EXPECT_EQ(f.cp.ValuedVarList, c.valued ? std::vector<int>{f.x} : std::vector<int>{});
    }
}

TEST(CpEvaluationCycle, NoCandidate)
{
    Fixture f;
    VarCopyB[f.x] = -1;  // reads no valued variable
    EXPECT_FALSE(f.define(f.app(Prim::Plus, f.lit(1), f.lit(2))));
    EXPECT_EQ(VarValue[f.x], -1);
    EXPECT_EQ(f.cp.ValuedVarList, std::vector<int>{f.y});
}

}  // namespace
