#include "codegen/bookkeeping.h"

#include <string>

#include "codegen/emit.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

// The destination of GENM: the loop-form text D (followed by the source
// text) and the per-axis prefix P (followed by the axis number).
struct DimsDestination {
    std::string loop;
    std::string prefix;
};

DimsDestination dims_destination(int form, int offset)
{
    switch (form) {
    case 0: {
        const std::string slot = "  cad[" + std::to_string(offset + 2) + "+";
        return {slot + "v1]=", slot};
    }
    case 1: ERROR("GENM not yet implemented");
    case 2: {
        const std::string dims = "  " + var_name(DimsTargetVar) + ".dims[";
        return {dims + "v1+" + std::to_string(offset) + "]=", dims};
    }
    case 3: return {"lshp[1+v1]=", "lshp[1+"};
    case 4: return {"rshp[1+v1]=", "rshp[1+"};
    default: ERROR("IN CALLING GENM FOR MVC.");
    }
}

// A length as the per-axis lines write it: its decimal digits,
// left-justified in 8 columns and cut to 8.
std::string length_cell(double length)
{
    std::string text = std::to_string(static_cast<long long>(length));
    text.resize(8, ' ');
    return text;
}

// The fixed axis lengths of shape s.
std::vector<double> shape_lengths(int s)
{
    const int rank = real_to_int(ShapeRank[s]);
    std::vector<double> lengths;
    if (rank >= 1)
        lengths.push_back(ShapeFirstLength[s]);
    for (int r = 1; r < rank; ++r)
        lengths.push_back(NCVTAIL[ShapeMoreLengths[s] + r - 1]);
    return lengths;
}

void loop_form(const DimsDestination& d, int count, const std::string& source)
{
    GEN("  for (v1=0; v1<" + std::to_string(count) + "; v1++)");
    GEN(d.loop + source);
}

}  // namespace

void GENM(int form, int offset, double count, double source, double first)
{
    const DimsDestination d = dims_destination(form, offset);
    const int n = static_cast<int>(count);
    const int s = static_cast<int>(source);
    const int m = static_cast<int>(first);
    if (n <= 0) {
        loop_form(d, n, " 1;");
        return;
    }
    if (s == 0) {
        loop_form(d, n, "  cad[v1+" + std::to_string(m + 2) + "];");
    } else if (s == 2 || s == 3) {
        loop_form(d, n, std::string(s == 2 ? "l" : "r") + "shp[v1+1];");
    } else if (s > 7 && VSTOFMT[s] == StoreFixedArray) {
        const std::vector<double> lengths = shape_lengths(VarShape[s]);
        for (int i = 0; i < n && m + i < static_cast<int>(lengths.size()); ++i)
            GEN(d.prefix + std::to_string(i) + "]=" + length_cell(lengths[m + i]) + ";");
    } else if (s > 7) {
        loop_form(d, n, "  " + var_name(s) + ".dims[v1+" + std::to_string(m) + "];");
    } else {
        ERROR("GENM not yet implemented");
    }
}

void INCHEAPP(int mode, int var)
{
    if (mode != 0)
        ERROR("INCHEAPP not yet implemented");
    GEN("INCHEAPP3(" + var_name(var) + ",inchp" + std::to_string(VarType[var]) + "); /* by INCHEAPP */");
}

void TEMPCOPY(int)
{
    ERROR("TEMPCOPY not yet implemented");
}

}  // namespace kav
