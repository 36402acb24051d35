// Binding a propagated constant to its variable.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/constants/cpropagate.h"
#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// X<-(something) with X a single assignment, and three more references of
// X: under an unvalued application, under one that holds a value, and a
// statement root.
struct Program {
    int x, target, assign, under_open, under_valued, root;
};

Program program(int assigned = 1)
{
    Program p;
    p.x = new_var("X", TypeReal, OpenVectorShape);
    VSINASM[p.x] = assigned;
    p.target = var_node(p.x);
    p.assign = apply_node(code(Prim::Assign), p.target, operand(OpenVectorShape));
    VarCopyA[p.x] = p.assign;
    const int one = const_node(num_const({1}));
    p.under_open = var_node(p.x);
    apply_node(code(Prim::Plus), p.under_open, one);
    p.under_valued = var_node(p.x);
    const int valued = apply_node(code(Prim::Minus), p.under_valued, one);
    NodeValue[valued] = num_const({3});
    p.root = var_node(p.x);
    return p;
}

// The walk has passed [flag, row] through p's assignment.
void pass_through(CPropState& cp, const Program& p, int flag, int row)
{
    cp.FoldPair = {flag, row};
    cp.FoldResult = row;
    NodeValue[p.assign] = row;
    cp_bind(cp, p.assign);
}

std::vector<int> references(const Program& p) { return {p.target, p.under_open, p.under_valued, p.root}; }

TEST(CpBind, PassZeroGivesEveryReferenceTheConstant)
{
    struct Case {
        const char* name;
        int flag;
        bool empty_chars;  // the empty character vector, else the scalar 5
        int want_shape, want_type;
    };
    const Case cases[] = {
        {"numeric", 1, false, ScalarShape, TypeInt},
        {"character", 0, true, EmptyVectorShape, TypeChar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        const int row = c.empty_chars ? EmptyStrConst : num_const({5});
        Program p = program();
        CPropState cp;
        cp_entry(cp, 0);
        pass_through(cp, p, c.flag, row);

        EXPECT_EQ(cp.ValuedVarList.back(), p.x);
        EXPECT_EQ(VarValue[p.x], row);
        for (int n : references(p)) {
            SCOPED_TRACE(n);
            EXPECT_EQ(NodeValue[n], row);
            EXPECT_EQ(NodeShape[n], c.want_shape);
            EXPECT_EQ(NodeType[n], c.want_type);
        }
        // Only the reference whose parent has no value yet walks on: the
        // target's parent is the assignment, which now holds the constant.
        EXPECT_EQ(cp.WalkList, std::vector<int>{p.under_open});
    }
}

TEST(CpBind, OnlyAPlainSingleAssignmentBinds)
{
    struct Case {
        const char* name;
        int assigned;
        bool indexed;
    };
    const Case cases[] = {
        {"assigned_twice", -1, false},
        {"indexed", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        const int five = num_const({5});
        Program p = program(c.assigned);
        if (c.indexed) {
            // X[I]<-...: the assignment's target is the index application.
            const int index = apply_node(code(Prim::Index), operand(ScalarShape), var_node(p.x));
            OpLeft[NodeLink[p.assign]] = index;
        }
        CPropState cp;
        cp_entry(cp, 0);
        const std::vector<int> valued = cp.ValuedVarList;
        pass_through(cp, p, 1, five);

        EXPECT_EQ(cp.ValuedVarList, valued);
        EXPECT_EQ(VarValue[p.x], -1);
        EXPECT_EQ(NodeValue[p.under_open], -1);
        EXPECT_TRUE(cp.WalkList.empty());
    }
}

TEST(CpBind, PassOneComparesWithTheAnalysis)
{
    struct Case {
        const char* name;
        bool same_value;   // VarValue already the constant
        int var_shape;     // X's analysed shape
        bool empty;        // the constant is the empty vector, else the scalar 5
        std::vector<char> want;  // the changes pushed: 'C' a shape change
        int want_shape;    // of the shape change
    };
    const Case cases[] = {
        {"agrees", true, ScalarShape, false, {}, -1},
        // A different constant always changes the shape, even an equal one.
        {"other_value", false, ScalarShape, false, {'C'}, ScalarShape},
        {"other_shape", true, OpenVectorShape, false, {'C'}, ScalarShape},
        // The empty vector is boolean, X integer: still no type change.
        {"empty", false, OpenVectorShape, true, {'C'}, EmptyVectorShape},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        const int row = c.empty ? EmptyConst : num_const({5});
        Program p = program();
        VarType[p.x] = TypeInt;
        VarShape[p.x] = c.var_shape;
        VarValue[p.x] = c.same_value ? row : -1;
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        CPropState cp;
        cp_entry(cp, 1);
        PropagationPass = 1;
        pass_through(cp, p, 1, row);
        PropagationPass = 0;

        std::vector<RecordedPush> want;
        for (char k : c.want)
            want.push_back({k, p.x, c.want_shape, p.assign});
        EXPECT_EQ(rec.pushes, want);
        EXPECT_EQ(VarValue[p.x], row);
        EXPECT_EQ(NodeValue[p.under_open], row);
        // The analysis, not the binding, gives the references their shape.
        EXPECT_EQ(NodeShape[p.under_open], OpenVectorShape);
        EXPECT_EQ(cp.WalkList, std::vector<int>{p.under_open});
    }
}

}  // namespace
