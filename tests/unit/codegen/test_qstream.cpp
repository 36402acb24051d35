// The fusion decisions: which streams QSTREAM fuses, the tail and inner
// assignments it records, the operand that carries a stream, and
// SIMFIRST's indexing by the index origin.
#include <gtest/gtest.h>

#include "analysis/typeshape/shapes.h"
#include "base/command.h"
#include "codegen/fusion.h"
#include "exprlist_fixture.h"
#include "tables/primitives.h"

namespace {

using namespace kav;
using namespace kavtest;

// A, B and C integer vectors of three.
const Workspace Streams = {
    {"MAIN",
     {"R<-MAIN A", "B<-A", "C<-A", "Z<-A+B*C", "Y<-Z<-A+B*C", "Y<-Z<-A+B", "Z<-A+[]<-B*C", "Z<-A+X<-B*C",
      "Z<-A+A+A+A+A+A", "Z<-A+A+A+A+A+A+A", "Z<-X<-A+X<-A+X<-A+X<-A+X<-A*2",
      "Z<-X<-A+X<-A+X<-A+X<-A*2", "Z<-(X<-B*C)+A*B", "Z<-(X<-B*C)+X*B", "Z<-(X<-B)+A*C", "R<-Z"}},
};

class Fusion : public testing::Test {
protected:
    void SetUp() override
    {
        auto [status, out] = analysed(Streams, "MAIN I", {1, 1, 3});
        ASSERT_EQ(status, -1) << out;
        FuseScalars = 0;
        Expr = ExprListState{};
        Naming = NamingState{};
        Stream = StreamNaming{};
    }
    void TearDown() override { FuseScalars = 0; }
    // The stream of line L: its nodes from the bottom of the right spine
    // up to the root, as the flow phase lists them.
    static std::vector<int> spine(int L)
    {
        std::vector<int> nodes;
        for (int n = line_root(L); n != -1 && NodeKind[n] == NodeKindCode::Apply; n = OpRight[NodeLink[n]])
            nodes.insert(nodes.begin(), n);
        return nodes;
    }
    // Lines `lines` are the function's streams; the driver's tables are
    // built from them.
    // The stream of a line (X<-E)+F: F's chain, set aside while the
    // left operand is walked, then E's chain, the assignment, the sum and
    // the line's assignment.
    static std::vector<int> resumed(int L)
    {
        const int sum = OpRight[NodeLink[line_root(L)]];
        const int assign = OpLeft[NodeLink[sum]];
        std::vector<int> nodes;
        for (int n : {OpRight[NodeLink[sum]], OpRight[NodeLink[assign]]})
            if (NodeKind[n] == NodeKindCode::Apply)
                nodes.push_back(n);
        nodes.insert(nodes.end(), {assign, sum, line_root(L)});
        return nodes;
    }
    static void streams_of(const std::vector<int>& lines)
    {
        std::vector<std::vector<int>> streams;
        for (int L : lines)
            streams.push_back(spine(L));
        streams_of_nodes(streams);
    }
    static void streams_of_nodes(const std::vector<std::vector<int>>& streams)
    {
        StreamBlock b;
        for (const std::vector<int>& s : streams) {
            b.StreamStarts.push_back(static_cast<int>(b.StreamNodeList.size()));
            b.StreamLengths.push_back(static_cast<int>(s.size()));
            b.StreamNodeList.insert(b.StreamNodeList.end(), s.begin(), s.end());
        }
        Loaded.Streams = b;
        FnStreamNodeCount[0] = static_cast<int>(b.StreamNodeList.size());
        build_stream_tables(0);
    }
    static void at_head(int L) { at_node(spine(L).front()); }
    static void at_node(int n)
    {
        Naming.ExprNodes = {n};
        Expr.Saved.ExprOpCodes = OpCode[NodeLink[n]];
        Expr.Saved.FirstOpPending = 1;
    }
};

TEST_F(Fusion, AcceptedAndRefusedStreams)
{
    const struct {
        const char* what;
        int line;
        int fused;
        int numbering;  // ResultPtrNumber[1] after QSTREAM
    } cases[] = {
        {"A+B*C into Z", 3, 1, -1},
        {"a lone operation with two assignments", 5, 0, 5},
        {"an inner assignment prints: refused after the new numbering", 6, 0, -1},
        {"an inner assignment", 7, 1, -1},
        {"five integer descriptors on the left: lo1, lo10 to lo13", 8, 1, -1},
        {"six: lo14 is not declared", 9, 0, 5},
        {"four stored integer descriptors: p13 is not declared", 10, 0, 5},
        {"three stored integer descriptors: p10 to p12", 11, 1, -1},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        for (const char* v : {"A", "B", "C", "X", "Z"})
            VSTOFMT[variable_named(v)] = StoreVectorDescriptor;
        FuseScalars = 0;
        streams_of({t.line});
        at_head(t.line);
        Stream.ResultPtrNumber = {5, 5, 5, 5};
        QSTREAM();
        EXPECT_EQ(FuseScalars, t.fused);
        // A stream refused before its start leaves the last one's numbering.
        EXPECT_EQ(Stream.ResultPtrNumber[1], t.numbering);
    }
}

TEST_F(Fusion, AnOperationThatHeadsNoStreamChangesNothing)
{
    streams_of({3});
    Naming.ExprNodes = {spine(3)[1]};
    QSTREAM();
    EXPECT_EQ(FuseScalars, 0);
    EXPECT_TRUE(Stream.StoredStreamNodes.empty());
}

// Y<-Z<-A+B*C: the driver leaves the stream ending in Z<-; QSTREAM ends it
// at the sum, whose loop then stores Z.
TEST_F(Fusion, TheTailStopsBeforeTheAssignments)
{
    streams_of({4});
    const std::vector<int> s = spine(4);  // *, +, Z<-, Y<-
    ASSERT_EQ(s.size(), 4u);
    ASSERT_EQ(StreamTailNodes, std::vector<int>{s[2]});
    at_head(4);
    QSTREAM();
    EXPECT_EQ(FuseScalars, 1);
    EXPECT_EQ(StreamTailNodes, std::vector<int>{s[1]});
}

TEST_F(Fusion, BooleanOperands)
{
    const int b_leaf = OpLeft[NodeLink[spine(3)[0]]];  // B of B*C
    const struct {
        const char* what;
        int shape;
        int fused;
    } cases[] = {
        {"a boolean of five elements", NodeShape[line_root(1)], 0},
        {"a boolean scalar", ScalarShape, 1},
        {"a boolean of one element", OneElementShape, 1},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        NodeType[b_leaf] = TypeBool;
        NodeShape[b_leaf] = t.shape;
        FuseScalars = 0;
        streams_of({3});
        at_head(3);
        QSTREAM();
        EXPECT_EQ(FuseScalars, t.fused);
    }
    // The boolean target of an assignment at the stream's end counts too.
    NodeType[b_leaf] = TypeInt;
    const int z_leaf = OpLeft[NodeLink[OpRight[NodeLink[line_root(4)]]]];  // Z of Y<-Z<-A+B*C
    NodeType[z_leaf] = TypeBool;
    NodeShape[z_leaf] = NodeShape[line_root(1)];
    FuseScalars = 0;
    streams_of({4});
    at_head(4);
    QSTREAM();
    EXPECT_EQ(FuseScalars, 0);
}

TEST_F(Fusion, InnerAssignmentsNameTheirNodes)
{
    const std::vector<int> s = spine(7);  // *, X<-, +, Z<-
    streams_of({7});
    at_head(7);
    QSTREAM();
    EXPECT_EQ(FuseScalars, 1);
    EXPECT_EQ(Stream.StoredStreamNodes, std::vector<int>{s[0]});
    EXPECT_EQ(Stream.StoredOperandNodes, std::vector<int>{s[2]});

    // Refused for the quad, the assignment node itself is kept.
    const std::vector<int> q = spine(6);
    FuseScalars = 0;
    streams_of({6});
    at_head(6);
    QSTREAM();
    EXPECT_EQ(FuseScalars, 0);
    EXPECT_EQ(Stream.StoredStreamNodes, std::vector<int>{q[1]});
}

// (X<-B*C)+A*B: B*C stores X in the loop, and the sum reads X back as
// its left operand beside the pending A*B.  (X<-B)+A*C: X is stored
// before the loop, and the sum reads it back all the same.  (X<-B*C)+X*B:
// the loop would compute X*B after storing X, though the line reads the
// old X; the stream is not fused.
TEST_F(Fusion, AnAssignmentLeftOfAChainIsReadBackOnTheLeft)
{
    const std::vector<int> s = resumed(12), old = resumed(13), leaf = resumed(14);
    ASSERT_EQ(s.size(), 5u);  // A*B, B*C, X<-, +, Z<-
    ASSERT_EQ(leaf.size(), 4u);  // A*C, X<-, +, Z<-
    streams_of_nodes({s, old, leaf});
    at_node(s[0]);
    QSTREAM();
    EXPECT_EQ(FuseScalars, 1);
    EXPECT_EQ(Stream.StoredStreamNodes, std::vector<int>{s[1]});
    EXPECT_EQ(Stream.StoredLeftNodes, std::vector<int>{s[3]});
    EXPECT_TRUE(Stream.StoredOperandNodes.empty());
    EXPECT_TRUE(reads_stored_value(s[3], PointerSide::Left));
    EXPECT_FALSE(reads_stored_value(s[3], PointerSide::Right));

    FuseScalars = 0;
    at_node(leaf[0]);
    QSTREAM();
    EXPECT_EQ(FuseScalars, 1);
    EXPECT_TRUE(Stream.StoredStreamNodes.empty());
    EXPECT_EQ(Stream.StoredLeftNodes, std::vector<int>{leaf[2]});
    EXPECT_FALSE(reads_stored_value(leaf[2], PointerSide::Left));

    FuseScalars = 0;
    at_node(old[0]);
    QSTREAM();
    EXPECT_EQ(FuseScalars, 0);
}

// The sum that reads back an assigned left operand keeps it, the stream
// operand back on its right.
TEST_F(Fusion, TheReaderOnTheLeftKeepsTheAssignedVariable)
{
    const std::vector<int> s = resumed(12);
    FuseScalars = 1;
    Expr.Saved.FirstOpPending = 0;
    Expr.Saved.StreamOpInfo = OperandInfo{TypeInt, 1, 0, 40, 3};
    Expr.Saved.StreamOpVar = 40;
    Expr.Saved.LeftFromList = 1;
    Expr.Saved.LeftStreamOpInfo = OperandInfo{TypeInt, 1, 0, 41, 3};
    Expr.Saved.LeftStreamOpVar = 41;
    Expr.Saved.LeftOpVar = 33;
    Naming.LeftOpInfo = OperandInfo{TypeInt, 1, 0, 33, 3};
    Naming.ExprNodes = {s[3]};
    Stream.StoredLeftNodes = {s[3]};
    QSTREAM();
    EXPECT_EQ(Expr.Saved.RightOpVar, 40);
    EXPECT_EQ(Expr.Saved.LeftOpVar, 33);
    EXPECT_EQ(Naming.LeftOpInfo.Number, 33);
}

// At the head: A*2 is carried by its left operand, 2*A and A%2 by the
// right one.
TEST_F(Fusion, TheOperandThatCarriesTheStream)
{
    const OperandInfo array{TypeInt, 1, 0, 30, 3}, single{TypeInt, 0, 1, 2, 1};
    const struct {
        const char* what;
        Prim code;
        OperandInfo left, right;
        int carrier_var;
    } cases[] = {
        {"A*2", Prim::Times, array, single, 30},
        {"2*A", Prim::Times, single, array, 31},
        {"A%2", Prim::Divide, array, single, 31},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        FuseScalars = 1;
        Expr.Saved.FirstOpPending = 1;
        Expr.Saved.ExprOpCodes = code(t.code);
        Naming.LeftOpInfo = t.left;
        Naming.RightOpInfo = t.right;
        Expr.Saved.LeftOpVar = 30;
        Expr.Saved.RightOpVar = 31;
        QSTREAM();
        EXPECT_EQ(Expr.Saved.StreamOpVar, t.carrier_var);
        EXPECT_EQ(Expr.Saved.StreamOpInfo.Number, (t.carrier_var == 30 ? t.left : t.right).Number);
    }
}

// Later operations of a fused stream take the stream operand back, and
// the left one of a nested list; the one after an inner assignment keeps
// the assigned variable on the right and still takes the nested list's
// operand on the left.
TEST_F(Fusion, LaterOperationsTakeTheStreamOperandBack)
{
    const OperandInfo carrier{TypeReal, 1, 0, 40, 7}, left_carrier{TypeInt, 1, 0, 41, 7};
    for (int after_assign : {0, 1}) {
        SCOPED_TRACE(after_assign);
        FuseScalars = 1;
        Expr.Saved.FirstOpPending = 0;
        Expr.Saved.StreamOpInfo = carrier;
        Expr.Saved.StreamOpVar = 40;
        Expr.Saved.StreamOpConst = -1;
        Expr.Saved.LeftFromList = 1;
        Expr.Saved.LeftStreamOpInfo = left_carrier;
        Expr.Saved.LeftStreamOpVar = 41;
        Expr.Saved.RightOpVar = 33;
        Expr.Saved.LeftOpVar = -1;
        Naming.RightOpInfo = OperandInfo{};
        Naming.ExprNodes = {spine(7)[2]};
        Stream.StoredOperandNodes = after_assign ? std::vector<int>{spine(7)[2]} : std::vector<int>{};
        QSTREAM();
        EXPECT_EQ(Expr.Saved.RightOpVar, after_assign ? 33 : 40);
        EXPECT_EQ(Naming.RightOpInfo.Number, after_assign ? -1 : 40);
        EXPECT_EQ(Expr.Saved.LeftOpVar, 41);
    }
}

TEST_F(Fusion, QcombHandsThePendingTextThroughTheCharPool)
{
    EXPECT_TRUE(QCOMB().empty());
    const double top = CharPoolTop;
    EXPECT_EQ(CharPoolTop, top);  // nothing reserved
    FuseScalars = 1;
    Expr.Saved.PendingRightText = "lo10[v1]*2";
    Expr.Saved.StreamOpInfo = {TypeInt, 1, 0, 30, 5};
    Expr.Saved.StreamOpVar = 30;
    const std::vector<int> q = QCOMB();
    ASSERT_EQ(q.size(), 8u);
    EXPECT_EQ(std::vector<int>(q.begin(), q.begin() + 7), (std::vector<int>{TypeInt, 1, 0, 30, 5, 30, 10}));
    EXPECT_EQ(std::string(CharPool.begin() + q[7], CharPool.begin() + q[7] + 10), "lo10[v1]*2");
    EXPECT_EQ(Expr.Saved.ParentNodes, std::vector<int>{q[7]});
}

TEST_F(Fusion, FirstElementIsIndexingByTheOrigin)
{
    const int node = line_root(3);
    for (int origin : {0, 1}) {
        SCOPED_TRACE(origin);
        IndexOrigin = origin;
        Expr.Saved.ExprOps = NodeLink[node];
        Expr.Saved.RightOpConst = -1;
        Expr.Saved.RightOpVar = 35;
        Naming.RightOpTypes = TypeReal;
        Naming.RightOpInfo = {TypeReal, 1, 0, 35, 4};
        SIMFIRST();
        EXPECT_EQ(Expr.Saved.ThirdOpConst, origin);
        const OperandInfo third = Naming.ThirdOpInfo;
        EXPECT_EQ((std::vector<int>{third.Type, third.Rank, third.IsConstant, third.Number, third.Count}),
                  (std::vector<int>{TypeInt, 0, 1, origin, 1}));
        EXPECT_EQ(ConstValue[origin], origin);
        EXPECT_EQ(Expr.Saved.LeftOpVar, 35);
        EXPECT_EQ(Naming.LeftOpTypes, TypeReal);
        EXPECT_EQ(Naming.LeftOpInfo.Number, 35);
        EXPECT_EQ(Expr.Saved.LeftOpRef, (std::array<int, 3>{-1, 35, TypeReal}));
        EXPECT_EQ(Naming.ExprLeftNodes, std::vector<int>{OpRight[NodeLink[node]]});
    }
    IndexOrigin = 0;
}

}  // namespace
