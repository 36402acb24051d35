// TBACKPUSH: a node must be of at most a given type.  The requirement goes
// down the node's expression through the primitives whose result type
// follows their operands' (catenate, take, reshape, reverse ...) to the
// variables, which are retyped with all their uses, and to the constants,
// which must already satisfy it.  Where a requirement cannot hold the run
// stops with a report.
#include "analysis/typeshape/backpush.h"

#include <algorithm>
#include <string>

#include "analysis/typeshape/shaperules/shaperules.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// Primitives whose value is an integer whatever their operands.
bool integer_valued(int c)
{
    return c == Prim::Iota || c == Prim::GradeDown || c == Prim::GradeUp || c == Prim::Roll || c == Prim::Deal ||
           c == Prim::Shape;
}

// Primitives whose result type follows the right operand's, so that the
// requirement passes to it (catenate passes it to both operands).
bool passes_to_right(int c)
{
    return c == Prim::Identity || c == Prim::Negate || c == Prim::Take || c == Prim::Drop || c == Prim::Compress ||
           c == Prim::CompressFirst || c == Prim::Expand || c == Prim::ExpandFirst || c == Prim::Reshape ||
           c == Prim::Ravel || c == Prim::Reverse || c == Prim::Rotate || c == Prim::ReverseFirst ||
           c == Prim::RotateFirst || c == Prim::Transpose || c == Prim::DyadicTranspose;
}

[[noreturn]] void variable_conflict(int var, const char* what)
{
    VARERR({var});
    print_line80(" ");
    print_line80(what);
    ERRMSG("Please give different usages of a var. difference names.");
}

// Variable var and every node of it take type t.
void retype_variable(int var, int t)
{
    MAINPARMCHECK({var}, t);
    VARERR({var});
    bool changed = VarType[var] != t;
    VarType[var] = t;
    for (int n = 0; n <= NodeCount; ++n) {
        if (NodeKind[n] == NodeKindCode::Var && NodeLink[n] == var) {
            changed = changed || NodeType[n] != t;
            NodeType[n] = t;
        }
    }
    if (t != TypeChar)
        VarTypeLowered = 1;
    if (changed)
        Tw.TwTypeChanged = 1;
}

int push_application(int node, int t)
{
    print_line80("Use _. to get integer value or rename.");
    const int e = NodeLink[node];
    if (e < 0 || OpClass[e] == OpClassCode::Defined)
        return 1;
    const int c = OpCode[e];
    if (c == Prim::Assign) {
        TBACKPUSH(OpRight[e], t);
        return 1;
    }
    if (integer_valued(c)) {
        // Only a value known to be 0 or 1 can be boolean.
        const int value = OpRight[e] >= 0 ? NodeValue[OpRight[e]] : -1;
        if (t == TypeBool && value != FalseConst && value != TrueConst)
            ERRMSG("Node " + std::to_string(node) + " required to be both boolean and integer/real");
        return 1;
    }
    if (c == Prim::Index) {
        // An indexed real variable cannot give an integer or boolean
        // element; an indexed expression stops the requirement here.
        const int indexed = OpLeft[e];
        if (indexed >= 0 && names_variable(indexed) && VarType[NodeLink[indexed]] == TypeReal)
            variable_conflict(NodeLink[indexed], "required to be both integer and floating point. ***");
        return 1;
    }
    if (c == Prim::Catenate) {
        TBACKPUSH(OpLeft[e], t);
        TBACKPUSH(OpRight[e], t);
        return 1;
    }
    if (passes_to_right(c))
        TBACKPUSH(OpRight[e], t);
    return 1;
}

}  // namespace

int TBACKPUSH(int node, int type)
{
    if (names_variable(node) && type == TypeBool && contains(AssignedVarList, NodeLink[node]))
        variable_conflict(NodeLink[node], "required to be both boolean and integer/real numbers ***");
    if (type != TypeChar && NodeType[node] <= type)
        return 1;
    switch (NodeKind[node]) {
    case NodeKindCode::Apply:
        return push_application(node, type);
    case NodeKindCode::Var:
        if (names_variable(node))
            retype_variable(NodeLink[node], type);
        return 1;
    case NodeKindCode::StrConst:
        if (type == TypeChar)
            return 1;
        ERRMSG(ErrorMessages(45));
    case NodeKindCode::NumConst:
        ERRMSG(ErrorMessages(45));
    default:
        return 1;
    }
}

}  // namespace kav
