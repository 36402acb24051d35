// SEARCHAS: the assignments inside a subtree whose value the constant
// phases know, or whose parent's value they know.  The value itself is
// dropped by the caller; what must still run is every assignment below it
// and every part of it whose value is not known.  A subtree of unknown
// value is compiled whole.  Otherwise the right spine is walked down while
// its values are known; an unknown operation on it is compiled by nested
// lists; then the known nodes are taken from the deepest up, each
// assignment among them storing its known value, and each known left
// operand searched in turn.
#include <algorithm>
#include <array>
#include <cstdio>

#include "codegen/exprlist.h"
#include "codegen/exprwalk.h"
#include "kav3lib.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// The monadic codes whose nodes have no left operand to search.
constexpr std::array<Prim, 23> MonadicCodes = {
    Prim::MonadicDrop, Prim::GradeDown, Prim::GradeUp,    Prim::Not,       Prim::Roll,        Prim::Ravel,
    Prim::Iota,        Prim::Reverse,   Prim::Transpose,  Prim::ReverseFirst, Prim::Format,   Prim::MatrixInverse,
    Prim::Identity,    Prim::Negate,    Prim::Signum,     Prim::Reciprocal, Prim::Ceiling,     Prim::Floor,
    Prim::Exponential, Prim::Ln,        Prim::Magnitude,  Prim::Factorial,  Prim::PiTimes,
};

bool monadic_code(int n)
{
    const int c = OpCode[NodeLink[n]];
    return std::any_of(MonadicCodes.begin(), MonadicCodes.end(), [&](Prim p) { return c == p; });
}

bool is_index_list(int e) { return OpClass[e] == OpClassCode::Primitive && OpCode[e] == Prim::IndexSep; }

void search_saved(int n)
{
    const storetmp kept(storetmp::SearchFields);
    SEARCHAS({n});
    kept.restore();
}

// An operation on the spine whose value is not known: its left operand is
// searched or compiled, and, when its right operand is an expression, the
// whole operation is compiled by a nested list from its spine's bottom.
// The right operand's value then becomes the right operand fields.
void unknown_operation(int n)
{
    ExprListSaved& e = Expr.Saved;
    e.IndexNode = n;
    e.ExprOps = NodeLink[n];
    const int right = OpRight[NodeLink[n]];
    // A list over n compiles its left operand as well: searching or
    // compiling that operand first would run its assignments twice.
    const bool whole = is_apply(right);
    const bool niladic_call = OpClass[e.ExprOps] == OpClassCode::Defined && OpCode[e.ExprOps] == 0;
    const int m = OpLeft[NodeLink[n]];
    Naming.ExprLeftNodes = {m};
    bool compile_n = whole;
    if (!whole && !niladic_call && m != -1 && is_apply(m)) {
        e.IndexNode = m;
        if (NodeValue[m] >= 0) {
            search_saved(m);
        } else {
            const int y = OpRight[NodeLink[m]];
            if (y != -1 && is_apply(y))
                compile_n = true;
            else
                nested_list(m, y == -1 ? m : y, 0);
        }
    }
    if (!compile_n)
        return;
    const int start = spine_start(n);
    set_current_node(start);
    const std::vector<int> r = nested_list(n, start, 0);
    e.RightOpRef = {static_cast<double>(r[0]), static_cast<double>(r[1]), static_cast<double>(r[2])};
    e.RightOpConst = r[0];
    e.RightOpVar = r[1];
}

// A niladic application without a known value: compiled, and the
// description of its value printed while compiling.
void niladic_value(int n)
{
    const std::vector<int> r = nested_list(n, n, 0);
    for (int x : r)
        a_prtD0(x);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The index of A[I]<-value inside a known value: the third operand
// fields, the parts of a ';' list computed by a nested list over it.
void describe_index(int i, int value_type)
{
    ExprListSaved& e = Expr.Saved;
    set_current_node(i);
    e.IndexNode = i;
    if (is_apply(i)) {
        e.ExprOps = NodeLink[i];
        const int parts = is_index_list(e.ExprOps);
        const std::vector<int> r = nested_list(i, spine_start(i), parts);
        e.ThirdOpConst = r[0];
        e.ThirdOpVar = r[1];
        Naming.ThirdOpInfo = CONVERT({double(r[0]), double(r[1]), double(r[2])});
        if (parts != 0)
            UNPACKIDX();
        return;
    }
    e.ThirdOpConst = NodeValue[i];
    e.ThirdOpVar = e.ThirdOpConst == -1 ? NodeLink[i] : -1;
    Naming.RightOpTypes = value_type;
    // The index keeps its own element type, not the stored value's.
    const int c = real_to_int(e.ThirdOpConst), v = real_to_int(e.ThirdOpVar);
    const int type = QIDT({c}, {v}).front();
    Naming.ThirdOpInfo = CONVERT({e.ThirdOpConst, e.ThirdOpVar, double(type)});
}

void indexed_store(int t, int value_type)
{
    ExprListSaved& e = Expr.Saved;
    describe_index(OpRight[NodeLink[t]], value_type);
    const int a = NodeLink[OpLeft[NodeLink[t]]];
    Naming.LeftOpTypes = VarType[a];
    e.LeftOpVar = a;
    e.LeftOpConst = -1;
    Naming.LeftOpInfo = CONVERT({-1, double(a), double(VarType[a])});
    const storetmp kept(storetmp::IndexTarget);
    GENINDEXA({a});
    kept.restore();
}

// Phase 2: the known nodes of the path, deepest first.
void take_path(const std::vector<int>& path)
{
    ExprListSaved& e = Expr.Saved;
    for (int k : path) {
        if (monadic_code(k))
            continue;
        set_current_node(k);
        const int x = NodeValue[k];
        if (x < 0) {
            if (LineRoot[k] == -1)
                ERROR("COMPILER INTERNAL ERROR IN HANDLING IMBEDDED CONST. ASSIGNMENT.");
            continue;
        }
        Naming.RightOpTypes = NodeType[k];
        e.RightOpVar = -1;
        e.RightOpConst = x;
        Naming.RightOpInfo = CONVERT({double(x), -1, double(NodeType[k])});
        const int ek = NodeLink[k];
        const int left = OpLeft[ek];
        Naming.ExprLeftNodes = {left};
        if (!primitive_assignment(ek)) {
            if (left != -1 && is_apply(left))
                search_saved(left);
            continue;
        }
        if (is_apply(left)) {
            indexed_store(left, NodeType[k]);
            continue;
        }
        // A print is never dropped, whatever the constant phases recorded
        // for the quad; a variable known everywhere needs no store.
        const int v = NodeLink[left];
        const std::vector<double> ref = operand_reference(x, -1, NodeType[k]);
        if (is_quad_output(v)) {
            e.PlannedTARG = {v};
            ListOutput({ref[0], ref[1], ref[2]});
        } else if (VarValue[v] == -1) {
            e.PlannedTARG = {v};
            store_before_loop(Naming, {v}, ref);
        }
    }
}

}  // namespace

void SEARCHAS(const std::vector<int>& r)
{
    ExprListSaved& e = Expr.Saved;
    e.RightOpVar = -1;
    e.RightOpConst = -1;
    const int root = r.front();
    set_current_node(root);
    // A root whose own value is not known (the dropped left operand of a
    // known value) runs whole: its assignments run, and a stream that it
    // ends is closed by its own last node rather than left open for the
    // operations after it.  A statement's root is never dropped so.
    if (NodeValue[root] < 0 && LineRoot[root] != -1 && OpRight[NodeLink[root]] != -1) {
        nested_list(root, spine_start(root), 0);
        return;
    }
    std::vector<int> path{root};
    // Phase 1: down the right spine while the values are known.
    for (;;) {
        const int x = OpRight[NodeLink[current_node()]];
        if (x == -1) {
            if (NodeValue[current_node()] == -1)
                niladic_value(current_node());
            break;
        }
        set_current_node(x);
        if (!is_apply(x))
            break;
        if (NodeValue[x] < 0) {
            unknown_operation(x);
            break;
        }
        path.insert(path.begin(), x);
    }
    take_path(path);
}

}  // namespace kav
