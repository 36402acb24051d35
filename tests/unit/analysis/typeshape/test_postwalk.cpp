// The lists for code generation: POSTWALK over statements of parsed
// workspaces whose nodes the fixture types and shapes by hand, and
// QFIXLGTH on the shapes it accepts.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/flow/function_store.h"
#include "analysis/typeshape/postwalk.h"
#include "rewalk_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// The four lists one walk appends to.
struct CodeLists {
    std::vector<int> fixed, update, copies, post;
    // Equality goes member by member and keeps order and repeats, so a node that is listed twice
    // does not match one listed once: {n, n} against {n} fails.
    bool operator==(const CodeLists&) const = default;
};

std::ostream& operator<<(std::ostream& os, const std::vector<int>& v)
{
    os << "{";
    for (size_t i = 0; i < v.size(); ++i)
        os << (i ? " " : "") << v[i];
    return os << "}";
}

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CodeLists. A failed comparison then shows the node numbers of the four lists.
void PrintTo(const CodeLists& l, std::ostream* os)
{
    *os << "fixed " << l.fixed << " update " << l.update << " copies " << l.copies << " post " << l.post;
}

// Walks text line `line` of the main function from empty lists.
CodeLists walk_line(int line)
{
    // POSTWALK appends to these global lists and leaves what it finds there, so without the
    // clearing the entries of an earlier case would show up in this one.
    FixedLengthNodes.clear();
    PostUpdateList.clear();
    CopyNeededVars.clear();
    PostNodeList.clear();
    RETRIEVE(1, 0);
    POSTWALK(Loaded.Tree.LineRootNode[line], Loaded.Tree.LineLastNode[line]);
    return {FixedLengthNodes, PostUpdateList, CopyNeededVars, PostNodeList};
}

// The main function (monadic, parameter X) with these lines, beside a
// dyadic F and a monadic G.
Workspace with_lines(std::vector<std::string> lines)
{
    lines.insert(lines.begin(), "MAIN X");
    return {{"MAIN", lines}, {"F", {"Z<-A F B", "Z<-A"}}, {"G", {"Z<-G B", "Z<-B"}}};
}

// k counts from 0 and from the left: in Z<-1$2$X, k 1 is the inner 2$X and k 0 the rotation that
// consumes it.
int app(int line, Prim p, int k = 0) { return app_at(line, p, k); }
int call_of(const std::string& fn, int line) { return app_at(line, function_named(fn), true); }

// One statement and the lists it must produce. The members shape and expected are functions
// because node and variable numbers exist only once the case's own workspace has been compiled;
// they get the line to look the numbers up.
struct WalkCase {
    const char* what;
    std::vector<std::string> lines;
    int line;                              // the line walked
    std::function<void(int line)> shape;   // after every node is an integer open vector
    std::function<CodeLists(int line)> expected;
};

const auto nothing = [](int) { return CodeLists{}; };
const auto as_given = [](int) {};

// The cases cover a variable still pending as right operand when the left operand assigns it, a
// variable stored by index into itself, a ravel under a primitive, and an intermediate result used
// by a call or a primitive. In (V<-3)+V the right V is pending when the parenthesis assigns V, so
// V goes to copies and the node of the second V to post. In (V<-3)+V*2 the walk begins at the
// constant 2 and the lists stay empty.
TEST(PostWalk, Statements)
{
    const WalkCase cases[] = {
        {"a statement that is one leaf", {"V<-X", "V"}, 2, as_given, nothing},
        {"the root's operand", {"A<-X", "B<-X", "Z<-A+B"}, 3, as_given, nothing},
        {"a right operand reassigned in the left operand",
         {"V<-X", "(V<-3)+V"},
         2,
         as_given,
         [](int l) { return CodeLists{{}, {}, {variable_named("V")}, {var_at(l, "V", 1)}}; }},
        {"an assigned right operand reassigned in the left operand",
         {"V<-X", "(V<-3)+V<-X+1"},
         2,
         as_given,
         [](int l) { return CodeLists{{}, {}, {variable_named("V")}, {app(l, Prim::Assign, 1)}}; }},
        {"an indexed assignment's value is its right operand's",
         {"A<-X", "V<-X", "(A<-3)+A[1]<-V"},
         3,
         as_given,
         nothing},
        {"no variable pending when the walk begins at a constant", {"V<-X", "(V<-3)+V*2"}, 2, as_given, nothing},
        {"the pending variable does not survive a second function node", {"V<-X", "(V<-3)+1$V"}, 2, as_given, nothing},
        {"an index expression reassigning the stored value's variable",
         {"A<-X", "V<-X", "A[V<-1]<-V"},
         3,
         as_given,
         [](int l) { return CodeLists{{}, {}, {variable_named("V")}, {var_at(l, "V", 1)}}; }},
        {"a variable stored into itself, its old value taken by a parent",
         {"A<-X", "Z<-1+A[2 1]<-A"},
         2,
         as_given,
         [](int l) { return CodeLists{{app(l, Prim::Assign, 1)}, {}, {}, {}}; }},
        {"a variable stored into itself, its old value a left operand",
         {"A<-X", "Z<-(A[2 1]<-A),X"},
         2,
         as_given,
         [](int l) { return CodeLists{{app(l, Prim::Assign, 1)}, {}, {}, {}}; }},
        {"a variable stored into itself through an embedded assignment, its old value taken by a parent",
         {"A<-X", "Z<-1+A[2 1]<-(A<-X+1)"},
         2,
         as_given,
         [](int l) { return CodeLists{{app(l, Prim::Assign, 1)}, {}, {}, {}}; }},
        {"another variable assigned inside the stored value", {"A<-X", "Z<-1+A[2 1]<-(B<-X+1)"}, 2, as_given,
         nothing},
        {"a variable stored into itself as a statement", {"A<-X", "A[2 1]<-A"}, 2, as_given, nothing},
        {"a variable stored into itself, a value of one element",
         {"A<-X", "Z<-1+A[1]<-A"},
         2,
         [](int l) { NodeShape[app(l, Prim::Assign, 1)] = OneElementShape; },
         nothing},
        {"another variable's value stored by index", {"A<-X", "Z<-1+A[2 1]<-X"}, 2, as_given, nothing},
        {"an assignment two sub-walks down",
         {"V<-X", "((V<-1)+2)+V"},
         2,
         as_given,
         [](int l) { return CodeLists{{}, {}, {variable_named("V")}, {var_at(l, "V", 1)}}; }},
        {"a sub-walk's own pending variable",
         {"V<-X", "Z<-((V<-1)+V) F X"},
         2,
         as_given,
         [](int l) {
             // The sub-walk of the parenthesis has a pending V of its own, which gives the copies
             // and post entries. The sum itself is listed once, as the open left operand of F.
             return CodeLists{{app(l, Prim::Plus)}, {}, {variable_named("V")}, {var_at(l, "V", 1)}};
         }},
        {"a ravel under a primitive",
         {"Z<-2$,X"},
         1,
         as_given,
         [](int l) { return CodeLists{{app(l, Prim::Ravel)}, {app(l, Prim::Ravel)}, {}, {}}; }},
        {"a ravel under a primitive of another type",
         {"Z<-2$,X"},
         1,
         [](int l) { NodeType[app(l, Prim::Rotate)] = TypeReal; },
         [](int l) { return CodeLists{{app(l, Prim::Ravel)}, {app(l, Prim::Ravel)}, {}, {}}; }},
        {"a ravel under an assignment", {"Z<-2$Y<-,X"}, 1, as_given, nothing},
        {"a one-element ravel leaves the flag for the call's operand",
         {"Z<-G 2$,X"},
         1,
         [](int l) { NodeShape[app(l, Prim::Ravel)] = OneElementShape; },
         [](int l) { return CodeLists{{app(l, Prim::Rotate)}, {app(l, Prim::Rotate)}, {}, {}}; }},
        {"a ravel that got its variable resets the flag",
         {"Z<-G 2$,X"},
         1,
         as_given,
         [](int l) {
             // The ravel is appended before the rotation above it. The update list holds the ravel
             // alone, whereas in the preceding case, where the ravel has one element, both lists
             // name the rotation instead.
             return CodeLists{{app(l, Prim::Ravel), app(l, Prim::Rotate)}, {app(l, Prim::Ravel)}, {}, {}};
         }},
        {"a fixed left operand of a defined call, listed twice",
         {"Z<-(2$X) F X"},
         1,
         [](int l) { NodeShape[app(l, Prim::Rotate)] = PairShape; },
         [](int l) { return CodeLists{{app(l, Prim::Rotate), app(l, Prim::Rotate)}, {}, {}, {}}; }},
        {"an open left operand of a defined call, listed once",
         {"Z<-(2$X) F X"},
         1,
         as_given,
         [](int l) { return CodeLists{{app(l, Prim::Rotate)}, {}, {}, {}}; }},
        {"under a scalar function", {"Z<-1+2$X"}, 1, as_given, nothing},
        {"under not", {"Z<-~2$X"}, 1, as_given, nothing},
        {"under membership", {"Z<-X?2$X"}, 1, as_given, nothing},
        {"under deal", {"Z<-1?.2$X"}, 1, as_given, nothing},
        {"under the circle function",
         {"Z<-1@2$X"},
         1,
         as_given,
         [](int l) { return CodeLists{{app(l, Prim::Rotate)}, {}, {}, {}}; }},
        {"under another structural primitive",
         {"Z<-1$2$X"},
         1,
         as_given,
         [](int l) { return CodeLists{{app(l, Prim::Rotate, 1)}, {}, {}, {}}; }},
        {"of another type than its consumer",
         {"Z<-1$2$X"},
         1,
         [](int l) { NodeType[app(l, Prim::Rotate, 1)] = TypeReal; },
         nothing},
        {"its consumer's result one-element by content",
         {"Z<-1$2$X"},
         1,
         [](int l) { NodeShape[app(l, Prim::Rotate, 0)] = fresh_shape_row(1, 1, -1); },
         nothing},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Compiling anew for each case drops the types and shapes that the previous case set by
        // hand. ASSERT leaves the test on failure, because the lookups that follow need the nodes.
        ASSERT_TRUE(compile_and_give(with_lines(c.lines), TypeInt, OpenVectorShape));
        c.shape(c.line);
        // The order in which the two arguments are evaluated is not fixed, so expected may look up
        // numbers but must not depend on the walk having run.
        EXPECT_EQ(walk_line(c.line), c.expected(c.line));
    }
}

// The inner rotation 2$X of Z<-1$2$X is the intermediate. Its mark goes when either its own shape
// or its consumer's holds a single element; with both shapes open vectors the 7 survives.
TEST(PostWalk, WithdrawsTheMarkOfAScalarIntermediate)
{
    // OpMark above 0 names a variable; it is withdrawn to -1, a mark of 0
    // ("none") stays.
    const struct {
        const char* what;
        int inner_shape, outer_shape;
        int mark_before, mark_after;
    } cases[] = {
        {"scalar result", ScalarShape, OpenVectorShape, 7, -1},
        {"one-element consumer", OpenVectorShape, OneElementShape, 7, -1},
        {"no variable to withdraw", OneElementShape, OpenVectorShape, 0, 0},
        {"a non-scalar result keeps it", OpenVectorShape, OpenVectorShape, 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(compile_and_give(with_lines({"Z<-1$2$X"}), TypeInt, OpenVectorShape));
        const int inner = app(1, Prim::Rotate, 1);
        NodeShape[inner] = c.inner_shape;
        NodeShape[app(1, Prim::Rotate, 0)] = c.outer_shape;
        // OpMark is indexed by the application's entry, which NodeLink gives, and not by the node
        // number.
        OpMark[NodeLink[inner]] = c.mark_before;
        walk_line(1);
        EXPECT_EQ(OpMark[NodeLink[inner]], c.mark_after);
    }
}

TEST(PostWalk, ListsGrowAcrossStatements)
{
    // CopyNeededVars and PostNodeList are appended together, and nothing
    // is searched for entries already present.
    ASSERT_TRUE(compile_and_give(with_lines({"V<-X", "(V<-3)+V", "(V<-4)+V"}), TypeInt, OpenVectorShape));
    // walk_line is not used here because it clears the lists before each walk. The two lists that
    // this test leaves uncleared are not compared.
    CopyNeededVars.clear();
    PostNodeList.clear();
    RETRIEVE(1, 0);
    for (int line : {2, 3})
        POSTWALK(Loaded.Tree.LineRootNode[line], Loaded.Tree.LineLastNode[line]);
    const int v = variable_named("V");
    // Entry i of one list belongs with entry i of the other, so V appears twice, once for the node
    // on each line.
    EXPECT_EQ(CopyNeededVars, (std::vector<int>{v, v}));
    EXPECT_EQ(PostNodeList, (std::vector<int>{var_at(2, "V", 1), var_at(3, "V", 1)}));
}

// QFIXLGTH is called directly, without a walk. It takes an operand when the entry is a defined
// call, rank and lengths are known and there is more than one element: PairShape under F passes,
// the same shape under plus does not, nor does the matrix 1 1 under F.
TEST(QFixLength, TakesFixedKnownShapesOfCallOperands)
{
    ASSERT_TRUE(compile_and_give(with_lines({"Z<-(2$X) F X", "Z<-(2$X)+X"}), TypeInt, OpenVectorShape));
    const int operand = app(1, Prim::Rotate);
    const int call = NodeLink[call_of("F", 1)];
    const int primitive = NodeLink[app(2, Prim::Plus)];
    const int more = put_reals({4});
    const struct {
        const char* what;
        int shape;
        int entry;
        bool taken;
    } cases[] = {
        {"a vector of known length", PairShape, call, true},
        {"a matrix of known lengths", sHAPE({2, 3}), call, true},
        {"an operand of a primitive", PairShape, primitive, false},
        {"a scalar", ScalarShape, call, false},
        {"a one-element vector", OneElementShape, call, false},
        {"a one-element vector by content", fresh_shape_row(1, 1, -1), call, false},
        {"the matrix 1 1", UnitMatrixShape, call, false},
        {"a vector of open length", OpenVectorShape, call, false},
        {"a matrix of open lengths", OpenMatrixShape, call, false},
        {"a matrix of open further lengths", fresh_shape_row(2, 3, -2), call, false},
        {"a matrix of open first length", fresh_shape_row(2, -2, more), call, false},
        {"open rank", GeneralShape, call, false},
        {"no shape", NoShape, call, false},
        {"a parameter's symbolic shape", -2, call, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FixedLengthNodes.clear();
        NodeShape[operand] = c.shape;
        QFIXLGTH(operand, c.entry);
        EXPECT_EQ(FixedLengthNodes, c.taken ? std::vector<int>{operand} : std::vector<int>{});
    }
}

}  // namespace
