// TPROPAGATE: one function walked once for the argument types and shapes
// its caller supplies, and the call sites told of a changed result.
#include "analysis/typeshape/propagate.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/callprep.h"
#include "analysis/typeshape/primrules.h"
#include "analysis/typeshape/rewalks.h"
#include "analysis/typeshape/shapes.h"
#include "analysis/typeshape/treewalk.h"
#include "base/activation.h"
#include "base/command.h"
#include "tables/diagnostics.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// The reads of the function's tree rows, in one place.
const TreeBlock& tree() { return Propagation.T.Tree; }
int row_count() { return tree().rows(); }
int row_root(int r) { return tree().LineRootNode[r]; }         // -1: the row holds no statement
int row_branch(int r) { return tree().LineBranchRow[r]; }      // -1: not a branch
int row_first_leaf(int r) { return tree().LineLastNode[r]; }   // where the row's evaluation begins
int row_statement(int r) { return tree().StmtLineMap[r]; }
int statement_first_row(int s) { return tree().FlowNodeFirstLine[s]; }

std::string function_name(int fn)
{
    const Name8& name = GlobalNames[FunctionNameIndex[fn]];
    return std::string(name.begin(), name.end());
}

void print_banner()
{
    ++PropagationCount;
    std::printf("      %% %% %%     TYPE-SHAPE ANALYSIS OF %s    %% %% %%[%d]\n",
                Propagation.PropagationFnName.c_str(), PropagationCount);
}

// A statement that is a bare variable: the variable must have a value,
// and a branch to it must be boolean.
void bare_variable_row(int r, int node)
{
    if (NodeValue[node] != -1)
        return;
    if (!COPYV(node))
        ERRMSG(ErrorMessages(39));
    if (row_branch(r) == -1)
        return;
    // A conflict names this row as the one being walked.
    ActivationSave keep_line(ReportWalkedLine);
    ReportWalkedLine = r;
    TBACKPUSH(node, TypeBool);
}

// Row r of function fn: its walk, or the bare-variable check; the nodes
// its walk recorded.
std::vector<int> handle_row(int fn, int r)
{
    const int node = row_root(r);
    if (node == -1)
        return {};
    if (NodeKind[node] != NodeKindCode::Apply) {
        bare_variable_row(r, node);
        return {};
    }
    RowNodeList.clear();
    Propagation.TreeRow = r;
    TREEWALK(0, {node, row_first_leaf(r), r}, fn);
    return RowNodeList;
}

// Every statement of function fn in the order of FlowTableI, each with
// its consecutive rows; the nodes each row recorded.
std::vector<std::vector<int>> walk_statements(int fn)
{
    const int n = row_count();
    std::vector<std::vector<int>> recorded(n);
    // A nested propagation gives Propagation back as a new copy: the order
    // is read from one of its own.
    const std::vector<int> order = Propagation.T.FlowTableI;
    for (int s : order) {
        int r = statement_first_row(s);
        if (r < 0 || r >= n)
            continue;
        do {
            recorded[r] = handle_row(fn, r);
            ++r;
        } while (r < n && row_statement(r) == s);
    }
    return recorded;
}

// The calls of fn among the nodes the walks have reached.
std::vector<int> call_sites(int fn)
{
    std::vector<int> sites;
    const int last = std::min(NodeHighMark, NodeCount);
    for (int n = 1; n <= last; ++n) {
        if (NodeKind[n] != NodeKindCode::Apply || NodeLink[n] < 0)
            continue;
        const int e = NodeLink[n];
        if (OpClass[e] == OpClassCode::Defined && OpCode[e] == fn)
            sites.push_back(n);
    }
    return sites;
}

// A renewed propagation changed fn's result type or shape: the call sites
// take it and the lines above them are re-walked, types first.
void push_result_change(int fn, int type, int shape)
{
    const bool type_changed = type != SavedResultType;
    const bool shape_changed = SavedResultShape != NoShape && !same_shape(SavedResultShape, shape);
    if (!type_changed && !shape_changed)
        return;
    const std::vector<int> sites = call_sites(fn);
    if (type_changed) {
        std::vector<int> retyped;
        for (int n : sites)
            if (NodeType[n] != type) {
                NodeType[n] = type;
                retyped.push_back(n);
            }
        if (!retyped.empty())
            TYPEWALK(0, retyped);
    }
    if (shape_changed) {
        std::vector<int> reshaped;
        for (int n : sites)
            if (!same_shape(NodeShape[n], shape)) {
                NodeShape[n] = shape;
                reshaped.push_back(n);
            }
        if (!reshaped.empty())
            SHAPEWALK({0}, reshaped);
    }
}

// The result node takes its variable's type and shape; a renewed
// propagation of a called function tells the call sites of a change.
void result_of(int fn, int flag)
{
    const int r = FnResultNode[fn];
    if (r == -1)
        return;
    const int v = NodeLink[r];
    NodeType[r] = VarType[v];
    NodeShape[r] = VarShape[v];
    if (VarShape[v] == NoShape)
        ERRMSG("*** FUNCION RETURN VALUE IN " + Propagation.PropagationFnName + " MISSING ***");
    if (flag != 0 && fn != 0)
        push_result_change(fn, VarType[v], VarShape[v]);
}

// What a nested propagation keeps of its caller's, on the heap: the
// propagations nest once per call level.
struct CallerPropagation {
    ActivationSave<PropagationState> state{Propagation};
    ActivationSave<FunctionTables> loaded{Loaded};
    ActivationSave<std::vector<int>> rows{RowNodeList};
    ActivationSave<int> result_type{SavedResultType};
    ActivationSave<int> result_shape{SavedResultShape};
    // A re-walk in progress keeps the uses it has still to walk.
    ActivationSave<std::vector<int>> pending{PendingUseList};
    ActivationSave<bool> pending_empty{PendingUseListEmpty};
};

}  // namespace

void TPROPAGATE(int flag, int fn)
{
    Propagation.PropagationFnName = function_name(fn);
    CurrentFnName = Propagation.PropagationFnName;
    print_banner();
    FnPropagated.set(fn);

    RowNodeList.clear();
    PendingUseList.clear();
    ChangedShapeVars.clear();
    PendingUseListEmpty = false;
    SavedResultType = SavedResultShape = -1;

    RETRIEVE(1, fn);
    Propagation.T = Loaded;
    Propagation.TreeRow = -1;
    DEFNPREP(flag, fn);

    store_row_table(fn, walk_statements(fn));
    result_of(fn, flag);
    FnToAnalyse.set(fn);
    FnListCount[fn] = 0;
}

void propagate_nested(int f, int flag)
{
    const auto keep = std::make_unique<CallerPropagation>();
    TPROPAGATE(flag, f);
}

}  // namespace kav
