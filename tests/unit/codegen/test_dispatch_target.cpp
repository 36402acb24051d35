// The target check before a primitive is generated: a one-element result
// aimed at a descriptor, or a result of a type its program variable cannot
// hold, goes through CHANGETARG (which keeps the variable it replaces in
// ReplacedTARG); everything else keeps its target.
#include <gtest/gtest.h>

#include <string>

#include "analysis/typeshape/shapes.h"
#include "codegen/exprwalk.h"
#include "exprlist_fixture.h"
#include "generator_recorder.h"
#include "tables/primitives.h"

namespace {

using namespace kav;
using namespace kavtest;

// A an integer vector of three.
const Workspace Targets = {
    {"MAIN", {"R<-MAIN A", "Z<--A", "Z<-A+A", "Z<-A<A", "Z<-A?A", "Z<-A+-A", "R<-Z"}},
};
constexpr int Negation = 1, Sum = 2, Less = 3, Member = 4, InnerNegation = 5;

class TargetCheck : public testing::Test {
protected:
    void SetUp() override
    {
        auto [status, out] = analysed(Targets, "MAIN I", {1, 1, 3});
        ASSERT_EQ(status, -1) << out;
        z = variable_named("Z");
    }
    RecordedWalk recorded;
    RecordedGenerators generators;
    int z = -1;
};

// Line L's operation (the first below the root) with the shape and type
// given, Z of the type and storage format given: whether the walk asks
// CHANGETARG for another target.
struct CheckCase {
    const char* what;
    int line;
    int shape;
    int node_type;
    int var_type;
    int format;
    bool replaced;
};

void check_rows(int z, const std::vector<CheckCase>& cases)
{
    for (const CheckCase& c : cases) {
        const int n = OpRight[NodeLink[line_root(c.line)]];
        const int shape = NodeShape[n], node_type = NodeType[n], var_type = VarType[z], format = VSTOFMT[z];
        NodeShape[n] = c.shape;
        NodeType[n] = c.node_type;
        VarType[z] = c.var_type;
        VSTOFMT[z] = c.format;
        GenCalls.clear();
        ReplacedTARG = -1;
        const auto [status, out] = walk_line(c.line);
        NodeShape[n] = shape, NodeType[n] = node_type, VarType[z] = var_type, VSTOFMT[z] = format;
        EXPECT_EQ(ReplacedTARG, c.replaced ? z : -1) << c.what << out;
        EXPECT_FALSE(GenCalls.empty()) << c.what << out;
    }
}

TEST_F(TargetCheck, MonadicOperations)
{
    check_rows(z, {
        {"a scalar into a vector descriptor", Negation, ScalarShape, TypeInt, TypeInt, StoreVectorDescriptor, true},
        {"one element into an array descriptor", Negation, OneElementShape, TypeInt, TypeInt, StoreArrayDescriptor,
         true},
        {"1 x 1 into a descriptor", Negation, UnitMatrixShape, TypeInt, TypeInt, StoreVectorDescriptor, true},
        {"a scalar into a fixed-size array", Negation, ScalarShape, TypeInt, TypeInt, StoreFixedArray, false},
        {"a vector into a descriptor", Negation, TripleShape, TypeInt, TypeInt, StoreVectorDescriptor, false},
        {"reals into an integer variable", Negation, TripleShape, TypeReal, TypeInt, StoreFixedArray, true},
        {"booleans into a real variable", Negation, TripleShape, TypeBool, TypeReal, StoreFixedArray, true},
        {"integers into a real variable", Negation, TripleShape, TypeInt, TypeReal, StoreFixedArray, false},
        {"integers into a boolean variable: packed on one side", Negation, TripleShape, TypeInt, TypeBool,
         StoreFixedArray, true},
        {"reals into a real variable", Negation, TripleShape, TypeReal, TypeReal, StoreFixedArray, false},
    });
}

// For a dyadic operation other than a comparison or membership, a type
// clash counts only when the right operand (an integer here) has another
// type than the target too, unless one of the two is packed and the other
// is not.
TEST_F(TargetCheck, DyadicOperations)
{
    check_rows(z, {
        {"a scalar sum into a descriptor", Sum, ScalarShape, TypeInt, TypeInt, StoreVectorDescriptor, true},
        {"a real sum into an integer variable: the right operand's type", Sum, TripleShape, TypeReal, TypeInt,
         StoreFixedArray, false},
        {"a real sum into a boolean variable", Sum, TripleShape, TypeReal, TypeBool, StoreFixedArray, true},
        {"an integer sum into a boolean variable: packed on one side", Sum, TripleShape, TypeInt, TypeBool,
         StoreFixedArray, true},
        {"booleans of integer operands into an integer variable", Sum, TripleShape, TypeBool, TypeInt,
         StoreFixedArray, true},
        {"a comparison into an integer variable", Less, TripleShape, TypeBool, TypeInt, StoreFixedArray, true},
        {"a comparison into a boolean variable", Less, TripleShape, TypeBool, TypeBool, StoreFixedArray, false},
        {"a one-element comparison into a descriptor", Less, OneElementShape, TypeBool, TypeBool,
         StoreVectorDescriptor, true},
        {"membership into an integer variable", Member, TripleShape, TypeBool, TypeInt, StoreFixedArray, true},
    });
}

// A result aimed at a scratch buffer or a typed temporary keeps it, of
// whatever type.
TEST_F(TargetCheck, BuffersAndTemporariesAreNeverReplaced)
{
    const int negation = OpRight[NodeLink[OpRight[NodeLink[line_root(InnerNegation)]]]];
    ASSERT_EQ(OpCode[NodeLink[negation]], Prim::Negate);
    for (int t : {5, 6, 17}) {
        OpMark[NodeLink[negation]] = t;
        NodeType[negation] = TypeReal;
        GenCalls.clear();
        ReplacedTARG = -1;
        const auto [status, out] = walk_line(InnerNegation);
        EXPECT_EQ(ReplacedTARG, -1) << t << out;
        ASSERT_FALSE(GenCalls.empty()) << t;
        EXPECT_EQ(GenCalls.front().targ, t);
    }
}

}  // namespace
