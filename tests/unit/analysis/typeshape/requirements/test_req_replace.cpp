// REPLACe: a symbolic shape replaced by the shape that a requirement fixes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "shaperule_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// A symbolic shape B whose entry names a rank node and a tail node, two
// uses of a variable of shape B, a variable of shape B whose use does not
// carry it, and rows that refer to the entry's nodes.
struct Symbolic {
    int B;
    int rank_node, tail_node;
    int var, use1, use2;
    int other_var, other_use;
    int by_rank, by_tail, by_both, unrelated, no_first;

    explicit Symbolic(bool with_rank_node = true)
    {
        fresh_tables();
        B = iNCX('P');
        rank_node = iNCX('N');
        tail_node = iNCX('N');
        ParmShapeA[-B] = with_rank_node ? rank_node : 0;
        ParmFlag[-B] = tail_node;
        var = new_var("V", TypeInt, B);
        use1 = var_node(var);
        use2 = var_node(var);
        other_var = new_var("W", TypeInt, B);
        other_use = var_node(other_var);
        NodeShape[other_use] = OpenVectorShape;
        by_rank = shape_row_marked(-rank_node, 5, -2);
        by_tail = shape_row_marked(3, -2, -tail_node);
        by_both = shape_row_marked(-rank_node, -2, -tail_node);
        unrelated = shape_row_marked(-other_node(), -2, -other_node());
        no_first = shape_row_marked(1, -1, -1);
    }
    int other_node() const { return tail_node + 1; }
};

TEST(Replace, NodesVariablesAndRowsTakeTheNewShape)
{
    struct Case {
        const char* name;
        std::function<int()> A;
        bool rank_rewritten, tail_rewritten;
        double rank;  // the rank written, when rewritten
    };
    const Case cases[] = {
        {"a known rank-3 shape", [] { return lengths_row({2, 3, 4}); }, true, true, 3},
        {"the open vector: ranks become 1, no length", [] { return OpenVectorShape; }, true, false, 1},
        {"the open matrix: no length", [] { return OpenMatrixShape; }, true, false, 2},
        {"rank 4 of open lengths: no length", [] { return OpenRank4Shape; }, true, false, 4},
        {"the general shape: nothing to write", [] { return GeneralShape; }, false, false, 0},
        {"a fresh row of open further lengths", [] { return shape_row_marked(2, 3, -2); }, true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Symbolic t;
        const int A = c.A();
        REPLACe(A, t.B);
        EXPECT_EQ(NodeShape[t.use1], A);
        EXPECT_EQ(NodeShape[t.use2], A);
        EXPECT_EQ(VarShape[t.var], A);
        // The use of W did not carry B, so W keeps it.
        EXPECT_EQ(VarShape[t.other_var], t.B);
        EXPECT_EQ(NodeShape[t.other_use], OpenVectorShape);

        const double rank = c.rank_rewritten ? c.rank : -t.rank_node;
        const int more = c.tail_rewritten ? ShapeMoreLengths[A] : -t.tail_node;
        EXPECT_EQ(ShapeRank[t.by_rank], rank);
        EXPECT_EQ(ShapeRank[t.by_both], rank);
        EXPECT_EQ(ShapeMoreLengths[t.by_tail], more);
        EXPECT_EQ(ShapeMoreLengths[t.by_both], more);
        EXPECT_EQ(ShapeFirstLength[t.by_rank], 5);
        EXPECT_EQ(row_of(t.unrelated), (std::vector<double>{-static_cast<double>(t.other_node()), -2,
                                                           -static_cast<double>(t.other_node())}));
    }
}

TEST(Replace, EntryWithoutARankNodeRewritesNoRank)
{
    Symbolic t(false);
    const int A = lengths_row({2, 3, 4});
    REPLACe(A, t.B);
    EXPECT_EQ(ShapeRank[t.by_rank], -t.rank_node);
    EXPECT_EQ(ShapeMoreLengths[t.by_tail], ShapeMoreLengths[A]);
}

TEST(Replace, ShapeCarriedByNoNodeStillRewritesRows)
{
    Symbolic t;
    for (int n : {t.use1, t.use2})
        NodeShape[n] = OpenMatrixShape;
    const int A = lengths_row({2, 3, 4});
    REPLACe(A, t.B);
    EXPECT_EQ(VarShape[t.var], t.B);
    EXPECT_EQ(ShapeRank[t.by_rank], 3);
    EXPECT_EQ(ShapeMoreLengths[t.by_tail], ShapeMoreLengths[A]);
}

// The first-length flag is never set by the analysis; set by hand it would
// name every row of first length -1.  Nothing is rewritten for it.
TEST(Replace, FirstLengthFlagRewritesNothing)
{
    Symbolic t;
    ParmShapeB.set(-t.B, true);
    REPLACe(lengths_row({2, 3, 4}), t.B);
    EXPECT_EQ(ShapeFirstLength[t.no_first], -1);
    EXPECT_EQ(ShapeFirstLength[ScalarShape], -1);
}

// A symbolic shape replaced by another: nodes and variables take it, and
// the rows keep their node references, which still describe the shape.
TEST(Replace, BySymbolicShape)
{
    Symbolic t;
    const int other = iNCX('P');
    REPLACe(other, t.B);
    EXPECT_EQ(NodeShape[t.use1], other);
    EXPECT_EQ(VarShape[t.var], other);
    EXPECT_EQ(ShapeRank[t.by_rank], -t.rank_node);
    EXPECT_EQ(ShapeMoreLengths[t.by_tail], -t.tail_node);
}

// Only a symbolic shape is replaced: nodes without a shape keep -1.
TEST(Replace, NoShapeIsNotReplaced)
{
    Symbolic t;
    const int bare = iNCX('N');
    const int m34 = lengths_row({3, 4});
    REPLACe(OpenVectorShape, NoShape);
    REPLACe(OpenVectorShape, m34);
    EXPECT_EQ(NodeShape[bare], NoShape);
    EXPECT_EQ(NodeShape[t.use1], t.B);
    EXPECT_EQ(row_of(m34), (std::vector<double>{2, 3, 4}));
}

}  // namespace
