// MAINPARMCHECK: the compile command fixes the types of the main
// function's parameters and of the items of a nested parameter.  When one
// of them would have to take another type the run stops with a report that
// names the parameter, its specified type and the type it needs.
#include "analysis/typeshape/backpush.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "frontend/parse.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr int MainFn = 0;

// The type names of the report, 7 characters each, by TypeCode.
constexpr std::array<std::string_view, 5> TypeNames = {"BOOLEAN", "INTEGER", "REAL   ", "CHARACT", "GENERAL"};

std::string_view type_name(int t)
{
    return t >= 0 && t < static_cast<int>(TypeNames.size()) ? TypeNames[t] : std::string_view("UNKNOWN");
}

int parameter_variable(int param_node) { return param_node >= 0 && names_variable(param_node) ? NodeLink[param_node] : -1; }

// The report's prefix for one side: the side text when the parameter's
// variable is among vars, the 1-based item positions, "th " and the side
// text when every one of vars is an item of that side; else empty.  `var`
// is the variable whose current type the report names.
std::string side_prefix(const std::vector<int>& vars, int param_var, const std::vector<int>& items, std::string_view side,
                        int& var)
{
    if (param_var >= 0 && contains(vars, param_var)) {
        var = param_var;
        return std::string(side);
    }
    if (vars.empty() || !std::all_of(vars.begin(), vars.end(), [&](int v) { return contains(items, v); }))
        return "";
    std::string ordinals;
    for (int v : vars) {
        if (!ordinals.empty())
            ordinals += ' ';
        ordinals += std::to_string(std::find(items.begin(), items.end(), v) - items.begin() + 1);
    }
    var = vars[0];
    return ordinals + "th " + std::string(side);
}

}  // namespace

void MAINPARMCHECK(const std::vector<int>& vars, int type)
{
    if (FnValence[MainFn] == 0)
        return;
    int var = -1;
    std::string prefix = side_prefix(vars, parameter_variable(FnRightParam[MainFn]), MainInputVars, "RIGHT", var);
    if (prefix.empty() && FnValence[MainFn] != 1)
        prefix = side_prefix(vars, parameter_variable(FnLeftParam[MainFn]), MainInputNames, "LEFT ", var);
    if (prefix.empty())
        return;
    print_line80("The " + prefix + " parameter to the main function is said to be " +
                 std::string(type_name(VarType[var])) + ".");
    print_line80("But is should be " + std::string(type_name(type)) + ".  Please recompile with new type spec.");
    ERRMSG("Or decouple the uses of that input variable.");
}

}  // namespace kav
