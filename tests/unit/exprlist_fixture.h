// Statements of a small workspace, parsed and analysed by the front end,
// walked by the expression-list generator with its store and output
// recorded instead of emitted.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "analysis_fixture.h"
#include "analysis/flow/function_store.h"
#include "codegen/driver.h"
#include "codegen/emit.h"
#include "codegen/exprlist.h"
#include "codegen/generators.h"
#include "codegen/genstate.h"
#include "codegen/head.h"
#include "codegen/segment.h"
#include "driver/compile.h"
#include "generator_slots.h"
#include "tables/store.h"

namespace kavtest {

// One value handed to the store or the output: the target (-1 for the
// output) and the reference.
struct Handed {
    int target;
    std::vector<double> ref;
    bool operator==(const Handed&) const = default;
};
inline void PrintTo(const Handed& h, std::ostream* os)
{
    *os << "(" << h.target << ";";
    for (double x : h.ref)
        *os << " " << x;
    *os << ")";
}
inline std::vector<Handed> HandedValues;
using Refs = std::vector<Handed>;
using Result = std::vector<double>;  // a ListResult

inline void record_store(const std::vector<int>& targets, const std::vector<double>& ref)
{
    HandedValues.push_back({targets.front(), ref});
}
inline void record_output(const kav::OperandRef& r) { HandedValues.push_back({-1, {r.ConstNumber, r.VarNumber, r.ElemType}}); }

// Puts the recorders in place of the store and the output for the length
// of a test.
struct RecordedWalk {
    RecordedWalk()
    {
        HandedValues.clear();
        kav::ListStore = record_store;
        kav::ListOutput = record_output;
    }
    ~RecordedWalk()
    {
        kav::ListStore = kav::GENSTORE;
        kav::ListOutput = kav::GENOUTPT;
    }
};

// Empties the generator slots given for the length of a test, so that a
// walk stops at their seams: the walk's tests look at its state where a
// dyadic scalar function is dispatched ("TREELIST: Dyadic + not yet
// implemented" with the conformability check taken out).
struct SeamedGenerators {
    explicit SeamedGenerators(std::initializer_list<kav::Gen> gens)
    {
        for (kav::Gen g : gens)
            slots.set(g, nullptr);
    }
    GeneratorSlotGuard slots;
};

// Runs the front end on the workspace (function MAIN first) and loads
// function f's working tables as the code segment generator does; the
// exit status of a stop (-1 when none) and the output.
inline std::pair<int, std::string> analysed(const Workspace& ws, const std::string& lparm = "MAIN",
                                            const std::vector<int>& rparm = {1}, int f = 0)
{
    kav::reset_workspace();
    for (const auto& [name, lines] : ws)
        add_workspace_function(name, lines);
    reset_requirement_values();
    auto result = run_captured([&] { kav::compile_steps(lparm, rparm, kav::CompileStep::KeepAnalysisVars); });
    if (result.first != -1)
        return result;
    kav::create_code_lines();
    kav::reset_labels();
    kav::FirstTempVar = kav::LSTVX + 1;
    kav::start_segment_state(f);
    kav::Loaded.Streams = kav::StreamBlock{};
    kav::RETRIEVE(3, f);
    kav::build_stream_tables(f);
    return result;
}

// The root node of source line L of the loaded function.
inline int line_root(int L) { return kav::Loaded.Tree.LineRootNode[L]; }

// Walks line L as the statement walk does; the exit status and output.
inline std::pair<int, std::string> walk_line(int L, std::vector<double>* result = nullptr)
{
    kav::GenLine = L;
    kav::start_statement_state();
    const int top = line_root(L);
    return run_captured([&] {
        const std::vector<double> r = kav::TREELIST({top}, {kav::first_node_of(top)});
        if (result)
            *result = r;
    });
}

// The output of a stop through the code-generation error form.
inline std::string walk_error(const std::string& text)
{
    return "Error generating code in one function -- do more things -- \n" + text +
           "\none KAV line is missing. (stop at mox287, line 40).\n";
}

}  // namespace kavtest
