// Shared helpers of the re-walk tests: a workspace run through the compile
// sequence with every variable and every variable and application node
// given one type and shape, and lookups of the nodes of one line.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/flow/function_store.h"
#include "analysis_fixture.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kavtest {

// Compiles the workspace (its first function the monadic main function,
// an integer scalar parameter), then gives every program variable, and
// every variable and application node, `type` and `shape`; constants keep
// what the parser gave them.  False when the compilation stopped.
inline bool compile_and_give(const Workspace& ws, int type, int shape)
{
    auto [status, out] = compile_workspace(ws, "MAIN I", {1, 0});
    EXPECT_EQ(status, -1) << out;
    if (status != -1)
        return false;
    for (int v = kav::FirstProgramVar; v <= kav::LSTVX; ++v) {
        kav::VarType[v] = type;
        kav::VarShape[v] = shape;
    }
    for (int n = kav::FirstProgramNode; n <= kav::NodeCount; ++n)
        if (kav::NodeKind[n] == kav::NodeKindCode::Var || kav::NodeKind[n] == kav::NodeKindCode::Apply)
            set_node(n, type, shape);
    return true;
}

// The root of text line `line` (1 for the first line after the header) of
// function f.
inline int line_root(int line, int f = 0) { return kav::stored_tree(f).LineRootNode[line]; }

// The nodes of that line that `keep` accepts, in node order.
inline std::vector<int> line_nodes(int line, const std::function<bool(int)>& keep, int f = 0)
{
    const int root = line_root(line, f);
    std::vector<int> out;
    for (int n = kav::FirstProgramNode; n <= kav::NodeCount; ++n)
        if (statement_root(n) == root && keep(n))
            out.push_back(n);
    return out;
}

// The k-th node of variable `name` in the line.
inline int var_at(int line, const std::string& name, int k = 0, int f = 0)
{
    const int v = variable_named(name);
    return line_nodes(
               line, [v](int n) { return kav::names_variable(n) && kav::NodeLink[n] == v; }, f)
        .at(k);
}

// The k-th application of code `c` (a primitive, or a call of function c
// when `defined`) in the line.
inline int app_at(int line, int c, bool defined = false, int k = 0, int f = 0)
{
    return line_nodes(
               line,
               [c, defined](int n) {
                   if (kav::NodeKind[n] != kav::NodeKindCode::Apply || kav::NodeLink[n] < 0)
                       return false;
                   const int e = kav::NodeLink[n];
                   return (kav::OpClass[e] == kav::OpClassCode::Defined) == defined && kav::OpCode[e] == c;
               },
               f)
        .at(k);
}
inline int app_at(int line, kav::Prim p, int k = 0) { return app_at(line, kav::code(p), false, k); }

}  // namespace kavtest
