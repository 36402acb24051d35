/*
 * Builds a text of one function's analysis results by walking the stored tables. analysis_dump
 * puts the function's data in place with RETRIEVE, then appends one section after another: tree
 * rows, variables, code lists, row table, live lists. The helpers read their input from the shared
 * tables and from Loaded, so they are meaningful only after that call. The tree section also
 * collects the variables it meets, which the variable section then prints, so those two must run
 * in this order.
 */
#include "frontend/analysis_dump.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "analysis/flow/function_store.h"
#include "analysis/typeshape/postwalk.h"
#include "analysis/typeshape/shapes.h"
#include "base/activation.h"
#include "frontend/parse_dump.h"
#include "tables/store.h"

namespace kav {

namespace {

// A rank or length field: its value, "?" open, n<k> the value of node k.
std::string field_text(double v)
{
    // The reference test comes first, so that an encoded reference is not printed as a number or
    // taken for an open field.
    if (is_node_reference(v))
        return "n" + std::to_string(referenced_node(v));
    if (v < 0)
        return "?";
    char buf[40];
    // Whole values print without a decimal point, 3 as "3", and 40 bytes hold 15 digits with sign,
    // point and exponent.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

std::string type_text(int t)
{
    // The type code itself indexes the letters, so the codes must stay in step with this string; a
    // code outside the range prints "-".
    return t >= TypeBool && t <= TypeGeneral ? std::string(1, "BIECG"[t]) : "-";
}

std::string list_text(const std::vector<int>& list)
{
    if (list.empty())
        return " -";
    std::string text;
    for (int x : list)
        text += " " + std::to_string(x);
    return text;
}

std::string function_name(int f)
{
    // GlobalNameCount is the index of the last row, hence <=. The result comes from the
    // 8-character key, so a longer name prints shortened.
    for (int r = 0; r <= GlobalNameCount; ++r)
        if (GlobalKind[r] == GlobalKindCode::Function && GlobalObject[r] == f)
            return name8_text(GlobalNames[r]);
    return "?";
}

// The nodes of the tree rooted at `root`, ascending.
std::vector<int> tree_nodes(int root)
{
    // Walks with an explicit stack, not recursion. A negative operand is dropped when popped, and
    // only application nodes have operands, found through their operator row.
    std::vector<int> nodes, stack{root};
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        if (n < 0)
            continue;
        nodes.push_back(n);
        if (is_application_node(n)) {
            stack.push_back(OpLeft[NodeLink[n]]);
            stack.push_back(OpRight[NodeLink[n]]);
        }
    }
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

std::string node_line(int n)
{
    std::string text = "  n" + std::to_string(n) + " " + static_cast<char>(NodeKind[n]) + " " + type_text(NodeType[n]) +
                       " " + shape_text(NodeShape[n]);
    if (is_application_node(n))
        text += " mark " + std::to_string(OpMark[NodeLink[n]]);
    return text + "\n";
}

std::string variable_line(int v)
{
    return "  v" + std::to_string(v) + " " + name8_text(VarCName[v]) + " " + type_text(VarType[v]) + " " +
           shape_text(VarShape[v]) + "\n";
}

// The rows of the function's text with their nodes; `vars` collects the
// variables the nodes name.
std::string lines_text(std::vector<int>& vars)
{
    std::string text;
    const TreeBlock& t = Loaded.Tree;
    for (int row = 0; row < t.rows(); ++row) {
        const int root = t.LineRootNode[row];
        if (root < 0)
            continue;
        text += "line " + std::to_string(row) + " stmt " + std::to_string(t.StmtLineMap[row]) + ": " + tree_text(root) + "\n";
        for (int n : tree_nodes(root)) {
            text += node_line(n);
            // NodeLink is a variable number only for such nodes; in an application node it is an
            // operator row.
            if (names_variable(n))
                vars.push_back(NodeLink[n]);
        }
    }
    return text;
}

std::string variables_text(int f, std::vector<int> vars)
{
    // The result variables are a run given by first number and count: first 7 and count 2 add 7
    // and 8.
    for (int k = 0; k < FnAnalysisValueB[f]; ++k)
        vars.push_back(FnAnalysisValueA[f] + k);
    // unique drops only adjacent repeats, so the sort must come first: 5 3 5 becomes 3 5 5, then 3
    // 5.
    std::sort(vars.begin(), vars.end());
    vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
    std::string text = "variables\n";
    for (int v : vars)
        text += variable_line(v);
    return text;
}

std::string code_lists_text()
{
    return "FixedLengthNodes:" + list_text(FixedLengthNodes) + "\nPostUpdateList:" + list_text(PostUpdateList) +
           "\nCopyNeededVars:" + list_text(CopyNeededVars) + "\nPostNodeList:" + list_text(PostNodeList) + "\n";
}

// The row table of the last propagation: per row the nodes it recorded,
// in pairs.
std::string row_table_text(int f)
{
    if (FnTpropTableStart[f] < 0)
        return "row table: none\n";
    const RowTableBlock& rows = Loaded.Rows;
    const int count = static_cast<int>(rows.RowListStart.size());
    std::string text = "row table: " + std::to_string(count) + " rows";
    bool recorded = false;
    for (int r = 0; r < count; ++r) {
        const std::vector<int> nodes = row_nodes(rows, r);
        if (nodes.empty())
            continue;
        recorded = true;
        text += "; row " + std::to_string(r) + ":";
        // Steps by two and prints an odd last node alone: nodes 4 5 9 give "(4,5) (9)".
        for (size_t i = 0; i < nodes.size(); i += 2) {
            text += " (" + std::to_string(nodes[i]);
            if (i + 1 < nodes.size())
                text += "," + std::to_string(nodes[i + 1]);
            text += ")";
        }
    }
    return text + (recorded ? "\n" : ", nothing recorded\n");
}

// The live lists: per statement, in the order they were filed, its nodes.
std::string live_lists_text(int f)
{
    if (FnLiveSetStart[f] < 0)
        return "live lists: none\n";
    const LiveSetBlock& t = Loaded.LiveSets;
    std::string text = "live lists:";
    // LiveSetsA holds the lists of all statements end to end, with no start positions, so this
    // index runs on from one statement to the next. The loop must therefore follow the filing
    // order in FlowTableI. With order 2, 0 and counts 1 and 2, statement 2 takes entry 0 and
    // statement 0 takes entries 1 and 2.
    size_t at = 0;
    bool listed = false;
    for (int s : Loaded.FlowTableI) {
        if (s < 0 || s >= static_cast<int>(t.LiveSetsB.size()))
            continue;
        const int count = real_to_int(t.LiveSetsB[s]);
        if (count <= 0)
            continue;
        text += std::string(listed ? ";" : "") + " stmt " + std::to_string(s) + ":";
        listed = true;
        for (int i = 0; i < count && at < t.LiveSetsA.size(); ++i, ++at)
            text += " " + std::to_string(real_to_int(t.LiveSetsA[at]));
    }
    return text + (listed ? "\n" : " empty\n");
}

}  // namespace

std::string shape_text(int s)
{
    if (s == NoShape)
        return "-";
    if (s < NoShape)
        return "p" + std::to_string(-s);
    const ShapeRead r = read_shape(s);
    std::string text = "s" + std::to_string(s) + "(r" + field_text(r.rank);
    const int rank = real_to_int(r.rank);
    // Lengths can be listed only when the rank is a known number above 0; otherwise the text ends
    // after the rank, as in "s5(r?)".
    if (!r.has_row || is_node_reference(r.rank) || r.rank < 0 || rank == 0)
        return text + ")";
    text += " " + field_text(r.first);
    if (rank >= 2) {
        // The lengths after the first come in three forms: a start index in NCVTAIL, one node
        // reference for all of them, or open. Rank 3 with index 10 prints entries 10 and 11. Since
        // the index test is first, a reference must be negative to reach its own branch.
        if (r.more >= 0)
            for (int i = 0; i < rank - 1; ++i)
                text += " " + field_text(NCVTAIL[r.more + i]);
        else if (is_node_reference(r.more))
            text += " " + field_text(r.more) + "..";
        else
            for (int i = 0; i < rank - 1; ++i)
                text += " ?";
    }
    return text + ")";
}

std::string analysis_dump(int f)
{
    // Must stand before RETRIEVE, so that the caller's Loaded is saved before it is replaced.
    ActivationSave keep(Loaded);
    RETRIEVE(3, f);
    std::vector<int> vars;
    std::string text = "function " + std::to_string(f) + " " + function_name(f) + "\n";
    text += lines_text(vars);
    text += variables_text(f, vars);
    text += code_lists_text();
    text += row_table_text(f);
    text += live_lists_text(f);
    return text;
}

}  // namespace kav
