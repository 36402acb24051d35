// SBACKPUSH: a shape requirement pushed down an operand's expression.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis_fixture.h"
#include "shaperule_fixture.h"
#include "tables/static_tables.h"

using namespace kav;
using namespace kavtest;

namespace {

constexpr int None = -99;  // no such operand

// The node a push lands on: the application's left or right operand.
struct Pushed {
    char side;  // 'L' or 'R'
    int shape;
    bool operator==(const Pushed&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Pushed& p) { return os << p.side << p.shape; }

// One application of `code` whose operands are uses of fresh variables of
// the given shapes, pushed onto with the recorder in place of the nested
// pushes.
struct Application {
    int node, left = -1, right = -1;
    Application(int code, int shape, int left_shape, int right_shape)
    {
        if (left_shape != None)
            left = operand(left_shape, TypeInt, "L");
        if (right_shape != None)
            right = operand(right_shape, TypeInt, "R");
        node = apply_node(code, left, right, shape);
    }
    std::vector<Pushed> pushed(const RecordingPushes& rec) const
    {
        std::vector<Pushed> out;
        for (const RecordedPush& p : rec.pushes) {
            EXPECT_EQ(p.kind, 'S');
            EXPECT_TRUE(p.a == left || p.a == right) << "pushed onto node " << p.a;
            out.push_back({p.a == left ? 'L' : 'R', p.b});
        }
        return out;
    }
};

struct Dispatch {
    const char* name;
    int code;
    int left_shape, right_shape;
    int required;
    std::vector<Pushed> pushes;
};

// A node of open rank takes the requirement, and the application passes it
// to the operand whose shape decides the result's, or to none.
TEST(ShapePush, ApplicationsPassTheRequirementOn)
{
    const int V = OpenVectorShape, M = OpenMatrixShape, G = GeneralShape;
    const Dispatch cases[] = {
        {"reshape passes nothing", code(Prim::Reshape), V, G, V, {}},
        {"ravel passes nothing", code(Prim::Ravel), None, G, V, {}},
        {"matrix inverse passes nothing", code(Prim::MatrixInverse), None, G, M, {}},
        {"membership: the left operand", code(Prim::Member), G, G, M, {{'L', M}}},
        {"monadic minus", code(Prim::Negate), None, G, M, {{'R', M}}},
        {"reverse", code(Prim::Reverse), None, G, M, {{'R', M}}},
        {"drop", code(Prim::Drop), V, G, M, {{'R', M}}},
        {"rotate along the first axis", code(Prim::RotateFirst), V, G, M, {{'R', M}}},
        {"grade up", code(Prim::GradeUp), None, G, V, {{'R', V}}},
        {"index-of", code(Prim::IndexOf), V, G, M, {{'R', M}}},
        {"bracket index", code(Prim::Index), G, G, M, {{'R', M}}},
        {"plus passes nothing", code(Prim::Plus), G, G, M, {}},
        {"not passes nothing", code(Prim::Not), None, G, M, {}},
        {"catenate passes nothing", code(Prim::Catenate), G, G, M, {}},
        {"format passes nothing", code(Prim::Format), None, G, M, {}},
        {"reverse along axis 2", code(Prim::ReverseAxis1), None, G, M, {{'R', M}}},
        {"rotate along axis 3", code(Prim::RotateAxis2), V, G, M, {{'R', M}}},
        {"catenate along the first axis passes nothing", code(Prim::CatenateFirst), G, G, M, {}},
        {"catenate along axis 2 passes nothing", code(Prim::CatenateAxis1), G, G, M, {}},
        {"laminate passes nothing", code(Prim::Laminate0), G, G, M, {}},
        {"the function-text primitive passes nothing", code(Prim::FunctionText), None, G, M, {}},
        {"a reduction passes nothing", derived_code(OperatorKind::ReduceLast, code(Prim::Plus)), None, G, V, {}},
        {"an even reduction passes nothing", derived_code(OperatorKind::ReduceLast, code(Prim::Or)), None, G, V, {}},
        {"an outer product passes nothing", outer_product_code(code(Prim::Times)), G, G, M, {}},
        {"take: an operand of the rank", code(Prim::Take), V, G, M, {{'R', M}}},
        {"compress: an operand of the rank", code(Prim::Compress), V, G, V, {{'R', V}}},
        {"expand along axis 2: an operand of the rank", code(Prim::ExpandAxis1), V, G, M, {{'R', M}}},
        {"take of rank 3", code(Prim::Take), V, G, OpenRank3Shape, {{'R', OpenRank3Shape}}},
        {"take required to be a scalar pushes nothing", code(Prim::Take), V, G, ScalarShape, {}},
        {"an assignment of a scalar: the target", code(Prim::Assign), G, ScalarShape, M, {{'L', M}}},
        {"an assignment to a scalar: the value", code(Prim::Assign), ScalarShape, G, M, {{'R', M}}},
        {"an assignment: target, then value", code(Prim::Assign), G, G, M, {{'L', M}, {'R', M}}},
        {"an assignment of a value without a shape", code(Prim::Assign), G, NoShape, M, {{'L', M}}},
    };
    for (const Dispatch& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        Application a(c.code, GeneralShape, c.left_shape, c.right_shape);
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        auto [status, out] = run_captured([&] { EXPECT_EQ(SBACKPUSH(a.node, c.required), 1); });
        EXPECT_EQ(status, -1);
        EXPECT_EQ(out, "");
        EXPECT_EQ(NodeShape[a.node], c.required);
        EXPECT_EQ(a.pushed(rec), c.pushes);
    }
}

// A drop has fewer elements than its right operand: a count required of
// it passes on as the rank only, and the drop keeps its open length.
TEST(ShapePush, ADropPassesOnlyTheRank)
{
    fresh_tables();
    Application a(code(Prim::Drop), OpenVectorShape, OpenVectorShape, OpenVectorShape);
    RecordingPushes rec;
    RequirementPushScope scope(rec);
    EXPECT_EQ(SBACKPUSH(a.node, PairShape), 1);
    EXPECT_EQ(NodeShape[a.node], OpenVectorShape);
    EXPECT_EQ(a.pushed(rec), (std::vector<Pushed>{{'R', OpenVectorShape}}));
}

TEST(ShapePush, DefinedFunctionCallPassesNothing)
{
    fresh_tables();
    Application a(code(Prim::Negate), GeneralShape, None, GeneralShape);
    OpClass[NodeLink[a.node]] = OpClassCode::Defined;
    RecordingPushes rec;
    RequirementPushScope scope(rec);
    EXPECT_EQ(SBACKPUSH(a.node, OpenMatrixShape), 1);
    EXPECT_EQ(NodeShape[a.node], OpenMatrixShape);
    EXPECT_TRUE(rec.pushes.empty());
}

using Shape = std::function<int()>;
Shape number(int s) { return [=] { return s; }; }
Shape lengths(std::vector<double> l) { return [=] { return lengths_row(l); }; }
Shape marked(double rank, double first, int more) { return [=] { return shape_row_marked(rank, first, more); }; }

constexpr int Unchanged = -100;  // the node keeps its shape
constexpr int Required = -101;   // the node takes the requirement
constexpr int NewRow = -102;     // the node takes a new row
// A length the requirement fixes is not the node's to take: it keeps its
// shape and passes the requirement (or the new row) on to its operand.
constexpr int Kept = -103;
constexpr int KeptNewRow = -104;

struct Fit {
    const char* name;
    Shape held, required;
    int flag;
    int taken;                        // Unchanged, Required, NewRow, Kept, KeptNewRow
    std::vector<double> row = {};     // the contents of a new row
};

// What the node already holds decides: a requirement it meets changes
// nothing, a more telling one refines it, and another known rank or length
// is a contradiction, which changes nothing and answers 0.  The node is a
// monadic minus, which passes a requirement it takes to its operand; it
// takes a rank, and keeps its own lengths.
TEST(ShapePush, RequirementAgainstTheNodesShape)
{
    const Fit cases[] = {
        {"the node's own shape", number(4), number(4), 1, Unchanged},
        {"a node without a shape", number(NoShape), number(4), 1, Unchanged},
        {"the general shape is met by every shape", lengths({3, 4}), number(GeneralShape), 1, Unchanged},
        {"an open vector met by a known one", lengths({5}), number(OpenVectorShape), 1, Unchanged},
        {"an open matrix met by a known one", lengths({3, 4}), number(OpenMatrixShape), 1, Unchanged},
        {"rank 4 of open lengths met", lengths({2, 2, 2, 2}), number(OpenRank4Shape), 1, Unchanged},
        {"a content of shape 4 met", lengths({3, 4}), marked(2, -2, -3), 1, Unchanged},
        {"a scalar meets a one-element vector", number(ScalarShape), number(OneElementShape), 1, Unchanged},
        {"a one-element vector meets a scalar", number(OneElementShape), number(ScalarShape), 1, Unchanged},
        {"a fresh one-element row meets a scalar", lengths({1}), number(ScalarShape), 1, Unchanged},
        {"an equal fresh row", lengths({3, 4}), lengths({3, 4}), 1, Unchanged},
        {"a known length is not traded for a node length", lengths({5}), marked(1, -7, -1), 1, Unchanged},
        {"a symbolic requirement on a known rank", number(OpenMatrixShape), number(-2), 1, Unchanged},
        {"a vector of another length", lengths({5}), lengths({6}), 0, Unchanged},
        {"a scalar for a vector of known length", lengths({5}), number(ScalarShape), 0, Unchanged},
        {"a vector for a scalar", number(ScalarShape), number(OpenVectorShape), 0, Unchanged},
        {"another known rank", number(OpenMatrixShape), number(OpenRank3Shape), 0, Unchanged},
        {"another further length", lengths({3, 4}), lengths({3, 5}), 0, Unchanged},
        {"another first length", lengths({3, 4}), lengths({2, 4}), 0, Unchanged},
        {"a one-element vector of an open vector", number(OpenVectorShape), number(OneElementShape), 1, Kept},
        {"a known length of an open one", number(OpenVectorShape), lengths({5}), 1, Kept},
        {"a node length of an open one", number(OpenVectorShape), marked(1, -7, -1), 1, Kept},
        {"a known rank of an open one", number(GeneralShape), number(OpenMatrixShape), 1, Required},
        {"a rank of a row of open rank", marked(-2, -2, -2), number(OpenVectorShape), 1, Required},
        {"a known rank of a node rank", marked(-9, -2, -2), number(OpenRank3Shape), 1, Required},
        {"a symbolic shape of an open rank", number(GeneralShape), number(-2), 1, Required},
        {"known lengths of open ones", number(OpenMatrixShape), lengths({3, 4}), 1, Kept},
        {"each side knows a length", marked(2, 3, -2), lengths({-2, 4}), 1, KeptNewRow, {2, 3, 4}},
        {"node lengths from both sides", marked(2, -7, -2), marked(2, -2, -9), 1, KeptNewRow, {2, -7, -9}},
    };
    for (const Fit& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        const int held = c.held();
        const int required = c.required();
        Application a(code(Prim::Negate), held, None, GeneralShape);
        const int rows = ShapeCount;
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        auto [status, out] = run_captured([&] { EXPECT_EQ(SBACKPUSH(a.node, required), c.flag); });
        EXPECT_EQ(status, -1);
        EXPECT_EQ(out, "");
        const int taken = NodeShape[a.node];
        if (c.taken == Unchanged) {
            EXPECT_EQ(taken, held);
            EXPECT_TRUE(rec.pushes.empty());
        } else if (c.taken == Kept || c.taken == KeptNewRow) {
            EXPECT_EQ(taken, held);
            const int want = c.taken == Kept ? required : rows + 1;
            if (c.taken == KeptNewRow) {
                EXPECT_EQ(row_of(want), c.row);
            }
            EXPECT_EQ(a.pushed(rec), (std::vector<Pushed>{{'R', want}}));
        } else {
            const int want = c.taken == Required ? required : taken;
            if (c.taken == NewRow) {
                EXPECT_EQ(taken, rows + 1);
                EXPECT_EQ(row_of(taken), c.row);
            }
            EXPECT_EQ(taken, want);
            EXPECT_EQ(a.pushed(rec), (std::vector<Pushed>{{'R', want}}));
        }
    }
}

// A node whose operand cannot take the requirement keeps its own shape and
// passes the 0 up.
TEST(ShapePush, NestedFailureIsPassedUp)
{
    fresh_tables();
    Application a(code(Prim::Reverse), OpenVectorShape, None, OpenVectorShape);
    RecordingPushes rec;
    rec.answer = 0;
    RequirementPushScope scope(rec);
    const int five = sHAPE({5});
    EXPECT_EQ(SBACKPUSH(a.node, five), 0);
    EXPECT_EQ(NodeShape[a.node], OpenVectorShape);
    EXPECT_EQ(a.pushed(rec), (std::vector<Pushed>{{'R', five}}));
}

// Through real pushes: the requirement reaches the constant at the bottom,
// and a contradiction there leaves every node as it was.  The lengths a
// constant meets are not the nodes': they keep theirs.
TEST(ShapePush, DownAChainToAConstant)
{
    fresh_tables();
    const int c = const_node(num_const({1, 2, 3, 4, 5}));
    const int reverse = apply_node(code(Prim::Reverse), -1, c, OpenVectorShape);
    const int minus = apply_node(code(Prim::Negate), -1, reverse, GeneralShape);
    const int five = NodeShape[c];
    EXPECT_EQ(SBACKPUSH(minus, OpenVectorShape), 1);
    EXPECT_EQ(NodeShape[minus], OpenVectorShape);
    EXPECT_EQ(NodeShape[reverse], OpenVectorShape);
    EXPECT_EQ(SBACKPUSH(minus, sHAPE({6})), 0);
    EXPECT_EQ(NodeShape[minus], OpenVectorShape);
    EXPECT_EQ(NodeShape[reverse], OpenVectorShape);
    EXPECT_EQ(NodeShape[c], five);
    EXPECT_EQ(SBACKPUSH(minus, sHAPE({5})), 1);
    EXPECT_EQ(NodeShape[minus], OpenVectorShape);
    EXPECT_EQ(NodeShape[reverse], OpenVectorShape);
    EXPECT_EQ(NodeShape[c], five);
}

// A constant node is tested against its constant's shape.
TEST(ShapePush, ConstantNodes)
{
    fresh_tables();
    const int vector = const_node(num_const({1, 2, 3, 4, 5}));
    const int scalar = const_node(num_const({7}));
    const int text = iNCX('N');
    const int h = iNCX('H');
    NodeKind[text] = NodeKindCode::StrConst;
    NodeLink[text] = h;
    StrShape[h] = NodeShape[text] = sHAPE({3});
    const struct {
        const char* name;
        int node, required, flag, taken;
    } cases[] = {
        {"a vector constant meets an open vector", vector, OpenVectorShape, 1, sHAPE({5})},
        {"a vector constant is no scalar", vector, ScalarShape, 0, sHAPE({5})},
        {"a vector constant of another length", vector, sHAPE({6}), 0, sHAPE({5})},
        {"a scalar constant meets a one-element vector", scalar, OneElementShape, 1, ScalarShape},
        {"a scalar constant is no matrix", scalar, OpenMatrixShape, 0, ScalarShape},
        {"a character constant of another length", text, sHAPE({4}), 0, sHAPE({3})},
        {"a character constant meets an open vector", text, OpenVectorShape, 1, sHAPE({3})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SBACKPUSH(c.node, c.required), c.flag);
        EXPECT_EQ(NodeShape[c.node], c.taken);
    }
}

TEST(ShapePush, ScalarForAnOpenVectorStops)
{
    for (const Shape& open : {number(OpenVectorShape), marked(1, -2, -1)}) {
        fresh_tables();
        Application a(code(Prim::Plus), open(), GeneralShape, GeneralShape);
        auto [status, out] = run_captured([&] { SBACKPUSH(a.node, ScalarShape); });
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, "Node " + std::to_string(a.node) + " " +
                           framed(" required to be both scalar and vector of unknown length."));
    }
}

TEST(ShapePush, RankAboveThreeForTakeStops)
{
    fresh_tables();
    Application a(code(Prim::Take), GeneralShape, OpenVectorShape, GeneralShape);
    auto [status, out] = run_captured([&] { SBACKPUSH(a.node, lengths_row({2, 2, 2, 2, 2})); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed("BACKPUSH FOR ARRAY RANK MORE THAN 3 NOT IMPLEMENTED"));
}

// Monadic "#" required to give a scalar or one-element vector: its operand
// must be a vector.
TEST(ShapePush, ShapeOf)
{
    const struct {
        const char* name;
        int operand;  // the operand's shape
        int required;
        std::vector<Pushed> pushes;
        bool stops;
    } cases[] = {
        {"a vector of open length", OpenVectorShape, OneElementShape, {}, false},
        {"a vector of open length, scalar required", OpenVectorShape, ScalarShape, {}, false},
        {"a one-element vector", OneElementShape, OneElementShape, {}, false},
        {"an operand without a shape", NoShape, OneElementShape, {}, false},
        {"an operand of open rank", GeneralShape, OneElementShape, {{'R', OpenVectorShape}}, false},
        {"a matrix", OpenMatrixShape, OneElementShape, {}, true},
        {"a scalar", ScalarShape, OneElementShape, {}, true},
        {"a two-element vector is not followed", OpenMatrixShape, PairShape, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        // The shape-of node holds a vector of open length, or an open rank
        // where the requirement is a scalar (which a vector would refuse).
        Application a(code(Prim::Shape), c.required == ScalarShape ? GeneralShape : OpenVectorShape, None, c.operand);
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        auto [status, out] = run_captured([&] { SBACKPUSH(a.node, c.required); });
        EXPECT_EQ(status, c.stops ? 99 : -1);
        EXPECT_EQ(out, c.stops ? framed(ErrorMessages(46)) : "");
        EXPECT_EQ(a.pushed(rec), c.pushes);
    }
    // No shape row of the open rank is rewritten on the way.
    EXPECT_EQ(ShapeRank[GeneralShape], -2);
}

TEST(ShapePush, ShapeOfASymbolicOperandFixesItAsAVector)
{
    fresh_tables();
    const int s = iNCX('P');
    Application a(code(Prim::Shape), OpenVectorShape, None, s);
    const int v = NodeLink[a.right];
    EXPECT_EQ(SBACKPUSH(a.node, OneElementShape), 1);
    EXPECT_EQ(NodeShape[a.right], OpenVectorShape);
    EXPECT_EQ(VarShape[v], OpenVectorShape);
}

// A node of symbolic shape: every node of that shape takes the requirement;
// an index or take passes it into its right operand.
TEST(ShapePush, SymbolicNodeShape)
{
    const struct {
        const char* name;
        Prim prim;
        Shape required;
        std::vector<double> pushed;  // the contents of the row pushed, {} none
    } cases[] = {
        {"a scalar of an index", Prim::Index, number(ScalarShape), {1, -2, -1}},
        {"a one-element vector of a take", Prim::Take, number(OneElementShape), {1, -2, -1}},
        {"a vector of open length of an index", Prim::Index, number(OpenVectorShape), {2, -2, -2}},
        {"a known length of an index", Prim::Index, lengths({5}), {2, -2, 5}},
        {"a node length of an index", Prim::Index, marked(1, -7, -1), {2, -2, -7}},
        {"a known length of a take", Prim::Take, lengths({5}), {2, 5, -2}},
        {"a known rank of a reverse", Prim::Reverse, number(OpenMatrixShape), {}},
        {"another symbolic shape", Prim::Index, number(-3), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        const int s = iNCX('P');
        iNCX('P');
        Application a(code(c.prim), s, GeneralShape, GeneralShape);
        const int same = operand(s);
        const int R = c.required();
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        EXPECT_EQ(SBACKPUSH(a.node, R), 1);
        EXPECT_EQ(NodeShape[a.node], R);
        EXPECT_EQ(NodeShape[same], R);
        EXPECT_EQ(VarShape[NodeLink[same]], R);
        if (c.pushed.empty()) {
            EXPECT_TRUE(rec.pushes.empty());
        } else {
            ASSERT_EQ(rec.pushes.size(), 1u);
            EXPECT_EQ(rec.pushes[0].a, a.right);
            EXPECT_EQ(row_of(rec.pushes[0].b), c.pushed);
        }
    }
}

TEST(ShapePush, GeneralShapeLeavesASymbolicShape)
{
    fresh_tables();
    const int s = iNCX('P');
    const int n = operand(s);
    EXPECT_EQ(SBACKPUSH(n, GeneralShape), 1);
    EXPECT_EQ(NodeShape[n], s);
    EXPECT_EQ(VarShape[NodeLink[n]], s);
}

// A variable use: the variable's shape decides whether it changes.
TEST(ShapePush, VariableUses)
{
    const struct {
        const char* name;
        Shape var, node, required;
        int flag;
        bool changes;      // SHAPECHANGE(v, required, node)
        bool reports;      // the variable conflict report
    } cases[] = {
        {"a known rank of one with open lengths", number(OpenMatrixShape), number(OpenMatrixShape), lengths({3, 4}), 1,
         true, false},
        {"a symbolic variable", number(-2), number(GeneralShape), number(OpenMatrixShape), 1, true, false},
        {"a variable of open rank keeps it", number(GeneralShape), number(GeneralShape), number(OpenMatrixShape), 1,
         false, false},
        {"a variable that already meets it", lengths({5}), number(GeneralShape), number(OpenVectorShape), 1, false,
         false},
        {"a variable of another length", lengths({5}), number(GeneralShape), lengths({6}), 0, false, true},
        {"a node of another rank", number(OpenMatrixShape), number(OpenMatrixShape), number(OpenRank3Shape), 0, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_tables();
        CurrentFnName = "MAIN    ";
        const int v = new_var("VAR", TypeInt, c.var());
        const int n = var_node(v);
        const int before = NodeShape[n] = c.node();
        const int R = c.required();
        RecordingPushes rec;
        RequirementPushScope scope(rec);
        auto [status, out] = run_captured([&] { EXPECT_EQ(SBACKPUSH(n, R), c.flag); });
        EXPECT_EQ(status, -1);
        EXPECT_EQ(out, c.reports ? run_captured([&] { VARERR({v}); }).second : "");
        EXPECT_EQ(NodeShape[n], c.flag ? R : before);
        if (c.changes)
            EXPECT_EQ(rec.pushes, (std::vector<RecordedPush>{{'C', v, R, n}}));
        else
            EXPECT_TRUE(rec.pushes.empty());
    }
}

TEST(ShapePush, VariableStops)
{
    fresh_tables();
    CurrentFnName = "MAIN    ";
    const int unshaped = new_var("U", TypeInt, NoShape);
    const int u = var_node(unshaped);
    NodeShape[u] = GeneralShape;
    auto [status, out] = run_captured([&] { SBACKPUSH(u, OpenMatrixShape); });
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, framed(ErrorMessages(46)));

    const int open = new_var("W", TypeInt, OpenVectorShape);
    const int w = var_node(open);
    const std::string report = run_captured([&] { VARERR({open}); }).second;
    auto [status2, out2] = run_captured([&] { SBACKPUSH(w, OneElementShape); });
    EXPECT_EQ(status2, 99);
    EXPECT_EQ(out2, report + "required to be a 1 element vector and vector of unknown length\n" +
                        framed("please rename var. for different uses."));
}

}  // namespace

// In a parsed program: the requirement on one use of A reaches A, and the
// shape change gives every use of A the new shape.
TEST(ShapePush, ReachesTheVariableAndItsUses)
{
    auto [status, out] = compile_workspace({{"MAIN", {"Z<-MAIN X", "A<-X", "Z<-A+A"}}}, "MAIN I", {1, 1, 3});
    ASSERT_EQ(status, -1) << out;
    const int a = variable_named("A");
    for (int n = FirstProgramNode; n <= NodeCount; ++n)
        set_node(n, TypeInt, OpenVectorShape);
    set_variable(a, TypeInt, OpenVectorShape);
    set_variable(variable_named("X"), TypeInt, OpenVectorShape);
    const std::vector<int> uses = nodes_of(a);
    ASSERT_EQ(uses.size(), 3u);
    const int three = sHAPE({3});
    EXPECT_EQ(run_captured([&] { EXPECT_EQ(SBACKPUSH(uses[2], three), 1); }).first, -1);
    EXPECT_EQ(VarShape[a], three);
    for (int n : uses)
        EXPECT_EQ(NodeShape[n], three) << "node " << n;
    EXPECT_EQ(ShapeChangeNode, -1);

    // A is now a vector of three: one of four is a contradiction, reported
    // for the variable and left to the caller.
    const std::string report = run_captured([&] { VARERR({a}); }).second;
    auto [status2, out2] = run_captured([&] { EXPECT_EQ(SBACKPUSH(uses[1], sHAPE({4})), 0); });
    EXPECT_EQ(status2, -1);
    EXPECT_EQ(out2, report);
    EXPECT_EQ(VarShape[a], three);
    EXPECT_EQ(NodeShape[uses[1]], three);
}
