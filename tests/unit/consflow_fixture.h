// Shared helpers of the constant-flow tests: a workspace run through the
// data-flow phase, and the walk's results as readable texts (each node as
// its parse dump, so that an expected list can be read off the line).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analysis/flow/function_store.h"
#include "driver/compile.h"
#include "frontend/parse_dump.h"
#include "scan_fixture.h"
#include "tables/store.h"

namespace kavtest {

using Texts = std::vector<std::string>;

// Scans the workspace from MAIN (function 0) and runs the data-flow
// phase; the exit status of a stop (-1 when it returned) and the output.
inline std::pair<int, std::string> run_dataflow(const std::vector<std::pair<std::string, std::vector<std::string>>>& fns)
{
    fresh_tables();
    for (const auto& [name, lines] : fns)
        add_workspace_function(name, lines);
    return run_captured([] { kav::compile_steps("MAIN", {1}, kav::CompileStep::AnalyseDataflow); });
}

// The variables that run_main assigns first, one line each, from the
// niladic function V: they are assigned, and hold no constant.
inline const std::vector<std::string> InputVars{"A", "B", "C", "D", "E", "F", "I", "J", "K"};
inline const int FirstStatementLine = 1 + static_cast<int>(InputVars.size());

// MAIN with these statements after the assignments of the input
// variables (the first at FirstStatementLine), and V, then `more`.
inline std::pair<int, std::string> run_main(const std::vector<std::string>& statements,
                                            const std::vector<std::pair<std::string, std::vector<std::string>>>& more = {})
{
    std::vector<std::string> lines{"MAIN"};
    for (const std::string& v : InputVars)
        lines.push_back(v + "<-V");
    lines.insert(lines.end(), statements.begin(), statements.end());
    std::vector<std::pair<std::string, std::vector<std::string>>> fns{{"MAIN", lines}, {"V", {"R<-V", "R<-1"}}};
    fns.insert(fns.end(), more.begin(), more.end());
    return run_dataflow(fns);
}

// A node as the parse dump shows it; a marker of the held list as its number.
inline std::string node_text(int n) { return n < 0 ? std::to_string(n) : kav::tree_text(n); }

inline Texts texts(const std::vector<int>& nodes)
{
    Texts out;
    for (int n : nodes)
        out.push_back(node_text(n));
    return out;
}

// Function f's stored held-operand list.
inline Texts held_list(int f)
{
    kav::RETRIEVE(2, f);
    return texts(kav::Loaded.ConsFlow.HeldOperandList);
}

// Function f's stored streams, each as the texts of its nodes.
inline std::vector<Texts> streams_of(int f)
{
    kav::RETRIEVE(3, f);
    const kav::StreamBlock& s = kav::Loaded.Streams;
    std::vector<Texts> out;
    for (int k = 0; k < s.count(); ++k) {
        const auto first = s.StreamNodeList.begin() + s.StreamStarts[k];
        out.push_back(texts(std::vector<int>(first, first + s.StreamLengths[k])));
    }
    return out;
}

// The root of line `line` of function f.
inline int root_of_line(int f, int line) { return kav::stored_tree(f).LineRootNode[line]; }

}  // namespace kavtest
