// Hand-made segments for the tests of the segment and branch generators:
// fresh tables, a function's tree columns and flow matrix as RETRIEVE
// leaves them, branch rows, and variables with the storage formats the
// declarations would give them.  Shared by the unit tests and the
// compiled segment program, so it needs no test framework.
#pragma once

#include <string>
#include <vector>

#include "analysis/flow/function_store.h"
#include "codegen/genstate.h"
#include "codegen/naming.h"
#include "codegen_fixture.h"
#include "codegen/temps.h"
#include "tables/store.h"

namespace kavtest {

// Fresh tables, an empty code-line matrix and one function row (0).
inline void fresh_codegen_tables()
{
    kav::initables();
    kav::create_code_lines();
    kav::reset_labels();
    kav::iNCX('F');
    kav::Loaded = kav::FunctionTables{};
    kav::Segment = kav::SegmentState{};
    kav::Naming = kav::NamingState{};
    kav::Temps = kav::TempState{};
    kav::GenLine = 0;
}

// A function body of `lines` lines (line 0 the header) whose every line is
// a one-line statement that the walk labels; line L holds flow node L + 1.
inline void straight_lines(int lines)
{
    kav::TreeBlock& t = kav::Loaded.Tree;
    t.LineRootNode.assign(lines + 1, -1);
    t.LineBranchRow.assign(lines + 1, -1);
    t.LineLastNode.assign(lines + 1, -1);
    t.StmtLineMap.assign(lines + 1, 0);
    t.FlowNodeFirstLine = {0, 0};
    for (int L = 1; L <= lines; ++L) {
        t.StmtLineMap[L] = L + 1;
        t.FlowNodeFirstLine.push_back(L);
    }
    kav::Segment.LineLabelled.assign(lines + 1, 1);
    kav::Segment.LineLabelled[0] = 0;
}

// A branch row: `otherwise` (-1 unconditional), the first target and the
// further ones (kept in OPool, ended by -1).
inline int make_branch(int otherwise, int first, const std::vector<int>& more = {})
{
    const int b = kav::iNCX('B');
    kav::BranchInfo[b] = {otherwise, first};
    kav::BranchList[b] = -1;
    if (!more.empty()) {
        const int start = kav::iNCX0(static_cast<double>(more.size() + 1), 'O');
        for (size_t i = 0; i < more.size(); ++i)
            kav::OPool[start + i] = more[i];
        kav::OPool[start + more.size()] = -1;
        kav::BranchList[b] = start;
    }
    return b;
}

// A variable node of v (shape s, value `value`).
inline int make_var_node(int v, int shape, int value = -1)
{
    const int n = kav::iNCX('N');
    kav::NodeKind[n] = kav::NodeKindCode::Var;
    kav::NodeLink[n] = v;
    kav::NodeShape[n] = shape;
    kav::NodeType[n] = v >= 0 ? kav::VarType[v] : 0;
    kav::NodeValue[n] = value;
    return n;
}

// The numeric constant of these values (integers unless said).
inline int make_values(const std::vector<double>& values, int type = kav::TypeInt)
{
    const int c = make_number(values.empty() ? 0 : values[0], type, static_cast<double>(values.size()),
                              make_shape(1, static_cast<double>(values.size())));
    if (values.size() > 1)
        kav::ConstStep[c] = kav::put_reals(std::vector<double>(values.begin() + 1, values.end()));
    return c;
}

// Program variables up to number `last`, all integer scalars.
inline void variables_up_to(int last)
{
    while (kav::LSTVX < last) {
        const int v = make_variable(kav::TypeInt, kav::StoreScalar, 0);
        kav::VarScopeDepth[v] = 1;
    }
}

}  // namespace kavtest
