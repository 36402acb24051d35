// Shared helpers of the requirement and re-walk tests: a workspace run
// through the compile sequence as far as it goes (scanning, parsing, data
// flow, the main function's parameter specification and its preparation),
// and lookups of its functions, variables and nodes, so that a test can
// set the types and shapes it needs and call one routine.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analysis/flow/function_store.h"
#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/callprep.h"
#include "analysis/typeshape/params.h"
#include "analysis/typeshape/shapes.h"
#include "base/command.h"
#include "driver/compile.h"
#include "scan_fixture.h"
#include "shaperule_fixture.h"
#include "tables/store.h"

namespace kavtest {

using Workspace = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The shared values of the requirement routines as a run starts.
inline void reset_requirement_values()
{
    kav::PropagationPass = 0;
    kav::VarTypeLowered = 0;
    kav::ShapeChangeNode = -1;
    kav::WalkCurrentNode = kav::WalkStopNode = kav::WalkChangeVar = -1;
    kav::ChangedShapeVars.clear();
    kav::ReanalyseFnList.clear();
    kav::ReportWalkedLine = 0;
    kav::ReportChangeLine = -1;
    // The parameter shapes of an earlier compile command are not this one's.
    kav::MainParmShapesRead = kav::MainShapes{};
}

// Puts the functions into the workspace store and runs the compile
// sequence with the compile command `lparm` and `rparm` (index origin
// first) up to the propagation into the main function, of which only the
// preparation runs (its tables loaded, its parameters given their
// specification): the statements are not walked, so that a test can set
// the types and shapes it needs.  The exit status of a stop (-1 when the
// sequence returned) and the output.  The shared values of the requirement
// routines start afresh.
inline std::pair<int, std::string> compile_workspace(const Workspace& fns, const std::string& lparm = "MAIN",
                                                     const std::vector<int>& rparm = {1})
{
    kav::reset_workspace();
    for (const auto& [name, lines] : fns)
        add_workspace_function(name, lines);
    reset_requirement_values();
    auto result = run_captured([&] {
        if (kav::compile_steps(lparm, rparm, kav::CompileStep::ReportNcvtail1) != kav::CompileEnd::Done)
            return;
        kav::RETRIEVE(1, 0);
        kav::DEFNPREP(0, 0);
    });
    // The change propagations search the nodes the propagation walks have
    // reached; here that is every node.
    kav::NodeHighMark = kav::NodeCount;
    return result;
}

// The function of this name, -1 when there is none.
inline int function_named(const std::string& name)
{
    const kav::Name8 key = kav::make_name8(name);
    for (int r = 0; r <= kav::GlobalNameCount; ++r)
        if (kav::GlobalKind[r] == kav::GlobalKindCode::Function && kav::same_name(kav::GlobalNames[r], key))
            return kav::GlobalObject[r];
    return -1;
}

// The first program variable of this name (in scan order), -1 when none.
inline int variable_named(const std::string& name)
{
    const kav::Name8 key = kav::make_name8(name);
    for (int v = kav::FirstProgramVar; v <= kav::LSTVX; ++v)
        if (kav::same_name(kav::VarCName[v], key))
            return v;
    return -1;
}

// The variable nodes of v, in node order.
inline std::vector<int> nodes_of(int v)
{
    std::vector<int> out;
    for (int n = kav::FirstProgramNode; n <= kav::NodeCount; ++n)
        if (kav::NodeKind[n] == kav::NodeKindCode::Var && kav::NodeLink[n] == v)
            out.push_back(n);
    return out;
}

// The application nodes whose operation entry holds this primitive code
// (or, for a defined-function call, `defined` and the function number), in
// node order.
inline std::vector<int> applications_of(int code, bool defined = false)
{
    std::vector<int> out;
    for (int n = kav::FirstProgramNode; n <= kav::NodeCount; ++n) {
        if (kav::NodeKind[n] != kav::NodeKindCode::Apply || kav::NodeLink[n] < 0)
            continue;
        const int e = kav::NodeLink[n];
        const bool is_defined = kav::OpClass[e] == kav::OpClassCode::Defined;
        if (is_defined == defined && kav::OpCode[e] == code)
            out.push_back(n);
    }
    return out;
}
inline std::vector<int> applications_of(kav::Prim p) { return applications_of(kav::code(p)); }

// The root of the statement that holds node n.
inline int statement_root(int n)
{
    while (kav::LineRoot[n] >= 0)
        n = kav::LineRoot[n];
    return n;
}

// Gives a variable and all its nodes this type and shape.
inline void set_variable(int v, int type, int shape)
{
    kav::VarType[v] = type;
    kav::VarShape[v] = shape;
    for (int n : nodes_of(v)) {
        kav::NodeType[n] = type;
        kav::NodeShape[n] = shape;
    }
}

inline void set_node(int n, int type, int shape)
{
    kav::NodeType[n] = type;
    kav::NodeShape[n] = shape;
}

}  // namespace kavtest
