#include "codegen/temps.h"

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/typeshape/shapes.h"
#include "codegen/emit.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

// Per TypeCode, the temporaries that may hold it, in the order tried; they
// match the C types every function declares them with.
constexpr std::array<std::string_view, 4> AllowedTemps = {
    "1000000000",  // boolean: v8
    "0100110001",  // integer: v9, v12, v13, v17
    "0010001110",  // real: v10, v14, v15, v16
    "0001000000",  // character: v11
};

// The first temporary that type t may use and that is free; -1 none.
int free_temp(int t)
{
    if (t < 0 || t >= TempTypeExclusion.rows())
        return -1;
    for (int j = 0; j < ScalarTempCount; ++j)
        if (!TempTypeExclusion.get(t, j) && !Temps.TempInUse[j])
            return j;
    return -1;
}

// A new variable of the function being generated, listed for declaration.
int new_variable(int shape, int type)
{
    const int v = iNCX('V');
    VarCName[v] = make_name8(var_name(v));
    VarType[v] = type;
    VarShape[v] = shape;
    VarScopeDepth[v] = Temps.Fn >= 0 ? FnScanDepth[Temps.Fn] : 0;
    Temps.ExtraTemps.push_back({v, type});
    print_line80("increase LSTVX: " + std::to_string(LSTVX));
    return v;
}

}  // namespace

int one_element_temp_shape(int s)
{
    if (s == ScalarShape)
        return ScalarShape;
    std::vector<double> lengths;
    const bool unit = s >= 0 && shape_rank(s) >= 1 && known_lengths(s, lengths) &&
                      std::all_of(lengths.begin(), lengths.end(), [](double x) { return x == 1; });
    return unit ? s : OneElementShape;
}

void build_temp_type_exclusion()
{
    TempTypeExclusion = BitMatrix(static_cast<int>(AllowedTemps.size()), ScalarTempCount);
    for (int t = 0; t < TempTypeExclusion.rows(); ++t)
        for (int j = 0; j < ScalarTempCount; ++j)
            TempTypeExclusion.set(t, j, AllowedTemps[t][j] == '0');
}

void start_function_temps(int fn)
{
    Temps.Fn = fn;
    Temps.ExtraTemps.clear();
}

void start_source_line_temps()
{
    Temps.TempInUse = BitVector(ScalarTempCount);
    Temps.TempHoldsShape.fill(0);
}

bool made_temp(int v)
{
    return std::any_of(Temps.ExtraTemps.begin(), Temps.ExtraTemps.end(), [v](const ExtraTemp& e) { return e.var == v; });
}

int GETTARG(int shape, int type)
{
    int t = type;
    int j = free_temp(t);
    if (j < 0 && t == TypeBool) {
        t = TypeInt;  // a boolean is then held in an integer temporary
        j = free_temp(t);
    }
    if (j < 0)
        return new_variable(shape, t);
    VarShape[FirstScalarTempVar + j] = shape;
    Temps.TempInUse.set(j);
    return FirstScalarTempVar + j;
}

}  // namespace kav
