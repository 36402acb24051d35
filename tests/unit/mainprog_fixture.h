// A main function as the front end leaves it for the file head: its
// parameters, nested items and result, the argument specification of the
// compile command, and stand-ins for the segment generator's texts (the
// prototype of each segment and the C name of the main function).  Shared
// by the unit tests and the compiled head programs, so it needs no test
// framework.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/command.h"
#include "codegen/driver.h"
#include "codegen/emit.h"
#include "codegen/head.h"
#include "codegen/mainprog.h"
#include "codegen/output.h"
#include "codegen/storage.h"
#include "frontend/parse.h"
#include "frontend/scan.h"
#include "tables/store.h"

namespace kavtest {

// The texts the head takes from the segment generator.
inline std::vector<std::string> StandInPrototypes;  // by function number
inline std::string StandInName = "FOO      ";
inline std::string stand_in_prototype(int fn) { return StandInPrototypes.at(static_cast<size_t>(fn)); }
inline std::string stand_in_name(int) { return StandInName; }

// Empty tables and code lines; function 0, niladic without a result, is
// the only function; the files are named after `name`.
inline void start_head(std::string_view name = "FOO")
{
    using namespace kav;
    initables();
    create_code_lines();
    reset_labels();
    Backslash = '\\';
    OutputName = name;
    FmtPrecision = 10;
    FirstTempVar = -1;
    MainArgNested = 0;
    MainArgVars.clear();
    MainParmVars.clear();
    ArgContext = ArgumentContext{};
    OutputNode = 0;
    OutputOfVariable = 1;
    LeftParmCount = RightParmCount = LeftParmNested = RightParmNested = 0;
    LeftParmSpec.clear();
    RightParmSpec.clear();
    NestedResultSpec.clear();
    NestedResultCount = NestedResultFlag = 0;
    MainInputNames.clear();
    MainInputVars.clear();
    DeclaredVars.clear();
    const int f = iNCX('F');
    FnValence[f] = 0;
    FnLeftParam[f] = FnRightParam[f] = FnResultNode[f] = -1;
    FnToAnalyse.set(f);
    FunctionOrder = {f};
    FunctionNameIndex = {0};
    StandInPrototypes = {"void FOO      (void);"};
    StandInName = "FOO      ";
    HeadSegmentTexts = {stand_in_prototype, stand_in_name};
}

// A variable of the given type and shape, local to a function unless
// `global`; its C name is v<N>.
inline int head_variable(int type, int shape, bool global = false)
{
    const int v = kav::iNCX('V');
    kav::VarType[v] = type;
    kav::VarShape[v] = shape;
    kav::VarValue[v] = -1;
    kav::VarScopeDepth[v] = global ? 0 : 1;
    kav::VarCName[v] = kav::make_name8(kav::var_name(v));
    return v;
}

inline int variable_node(int v)
{
    const int n = kav::iNCX('N');
    kav::NodeKind[n] = kav::NodeKindCode::Var;
    kav::NodeLink[n] = v;
    kav::NodeType[n] = kav::VarType[v];
    kav::NodeShape[n] = kav::VarShape[v];
    return n;
}

enum class Side { Left, Right };

// A parameter of the main function; the valence follows the sides given.
inline int main_parameter(Side side, int type, int shape)
{
    const int v = head_variable(type, shape);
    const int n = variable_node(v);
    if (side == Side::Left) {
        kav::FnLeftParam[0] = n;
        kav::FnValence[0] = 2;
    } else {
        kav::FnRightParam[0] = n;
        if (kav::FnValence[0] == 0)
            kav::FnValence[0] = 1;
    }
    return v;
}

// The items of a nested argument: `letters` one TypeLetter per item,
// `shapes` their shapes; the items are global variables.
inline std::vector<int> nested_items(Side side, std::string_view letters, const std::vector<int>& shapes)
{
    std::vector<int> items;
    for (size_t k = 0; k < letters.size(); ++k)
        items.push_back(head_variable(static_cast<int>(kav::TypeLetters.find(letters[k])), shapes[k], true));
    if (side == Side::Left) {
        kav::LeftParmNested = 1;
        kav::LeftParmCount = static_cast<int>(items.size());
        kav::LeftParmSpec = letters;
        kav::MainInputNames = items;
    } else {
        kav::RightParmNested = 1;
        kav::RightParmCount = static_cast<int>(items.size());
        kav::RightParmSpec = letters;
        kav::MainInputVars = items;
    }
    return items;
}

// A simple argument of the specification (one item, not nested).
inline void simple_argument(Side side)
{
    (side == Side::Left ? kav::LeftParmCount : kav::RightParmCount) = 1;
}

// DISPLACE over every program variable, as code generation starts.
inline void decide_formats()
{
    std::vector<int> vars;
    for (int v = kav::FirstProgramVar; v <= kav::LSTVX; ++v)
        vars.push_back(v);
    kav::DISPLACE(vars);
}

}  // namespace kavtest
