#include "codegen/bookkeeping.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/genstate.h"
#include "codegen/naming.h"
#include "kav3lib.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

// The destination of GENM: the loop-form text D (followed by the source
// text), the per-axis prefix P (followed by the axis number) and the
// single-axis text E of a constant source.
struct DimsDestination {
    std::string loop;
    std::string prefix;
    std::string single;
};

[[noreturn]] void bad_destination() { ERROR("IN CALLING GENM FOR MVC."); }

std::string num(long long n) { return std::to_string(n); }

// The numbers in decimal, joined by single blanks.
std::string number_list(const std::vector<int>& values)
{
    std::string text;
    for (int v : values)
        text += (text.empty() ? "" : " ") + num(v);
    return text;
}

DimsDestination dims_destination(int form, int offset)
{
    switch (form) {
    case 0:
    case 1: {
        const int base = form == 0 ? offset + 2 : 10 * Expr.Unsaved.ttyp + 12 + offset;
        const std::string slot = "  cad[" + num(base);
        return {slot + "+v1]=", slot + "+", slot};
    }
    case 2: {
        const std::string dims = "  " + var_name(DimsTargetVar) + ".dims[";
        return {dims + "v1+" + num(offset) + "]=", dims, dims + num(offset)};
    }
    case 3: return {"lshp[1+v1]=", "lshp[1+", "lshp[1"};
    case 4: return {"rshp[1+v1]=", "rshp[1+", "rshp[1"};
    default: bad_destination();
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

// The lengths of a rank-`rank` value whose first length is `first` and
// whose further lengths stand in NCVTAIL from `more` on.
std::vector<double> fixed_lengths(int rank, double first, int more)
{
    std::vector<double> lengths;
    if (rank >= 1)
        lengths.push_back(first);
    for (int r = 1; r < rank && more >= 0; ++r)
        lengths.push_back(NCVTAIL[more + r - 1]);
    return lengths;
}

std::vector<double> shape_lengths(int s)
{
    return fixed_lengths(real_to_int(ShapeRank[s]), ShapeFirstLength[s], ShapeMoreLengths[s]);
}

void loop_form(const DimsDestination& d, int count, const std::string& source)
{
    GEN("  for (v1=0; v1<" + num(count) + "; v1++)");
    GEN(d.loop + source);
}

// One line per axis from source axis `first` on; axes the value does not
// have are left out.
void per_axis_form(const DimsDestination& d, int count, int first, const std::vector<double>& lengths)
{
    for (int i = 0; i < count && first + i < static_cast<int>(lengths.size()); ++i)
        GEN(d.prefix + num(i) + "]=" + length_cell(lengths[first + i]) + ";");
}

// The lengths of the value in scratch buffer b, when they are fixed at
// compile time; none when the buffer's rank is taken over from a right
// operand.
std::vector<double> buffer_lengths(int b)
{
    if (Naming.PriorBufferRank[b] != 0)
        return {};
    return fixed_lengths(real_to_int(Naming.REGRNK[b]), Expr.Saved.BufferFirstLength[b],
                         real_to_int(Expr.Saved.BufferMoreLengths[b]));
}

// The real texts of the values, joined by single blanks.
std::string real_list(std::vector<double> values)
{
    char* text = a_fmtD(values.data(), 16, static_cast<int>(values.size()));
    std::string out(text);
    std::free(text);
    return out;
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
    } else if (s < 0) {
        GEN(d.single + "]=  " + num(real_to_int(ConstLength[-s])) + ";");
    } else if (s == 0) {
        loop_form(d, n, "  cad[v1+" + num(m + 2) + "];");
    } else if (s == 2 || s == 3) {
        loop_form(d, n, std::string(s == 2 ? "l" : "r") + "shp[v1+1];");
    } else if (s >= FirstScratchVar && s < FirstScalarTempVar) {
        const int b = s - FirstScratchVar;
        if (Segment.BufferDimsInCad != 0 || real_to_int(Naming.BufferLen[b]) < 0)
            loop_form(d, n, "  cad[" + num(10 * b + m + 12) + "+v1];");
        else
            per_axis_form(d, n, m, buffer_lengths(b));
    } else if (s >= FirstScalarTempVar && VSTOFMT[s] == StoreFixedArray) {
        per_axis_form(d, n, m, shape_lengths(VarShape[s]));
    } else if (s >= FirstScalarTempVar) {
        loop_form(d, n, "  " + var_name(s) + ".dims[v1+" + num(m) + "];");
    } else {
        ERROR("GENM not yet implemented");
    }
}

void GENMC(int form, int offset, double constant)
{
    std::string d;
    switch (form) {
    case 0: d = "  cad[" + num(offset + 2) + "+"; break;
    case 1: {
        std::vector<int> slots;
        for (int t : StoreTargetTypes)
            slots.push_back(offset + 12 + 10 * t);
        d = "  cad[" + number_list(slots) + "+";
        break;
    }
    case 2: d = "  v" + number_list(StoreTargets) + ".dims["; break;
    default: bad_destination();
    }
    const int c = real_to_int(constant);
    if (c < 0)
        ERROR("IN CALLING GENMC FOR MVC.");
    std::vector<int> shapes;
    for (int t : StoreTargetTypes)
        shapes.push_back(t == TypeChar ? StrShape[std::min(c, StrConstCount)] : ConstShape[std::min(c, ConstCount)]);
    std::vector<int> ranks;
    for (int s : shapes)
        ranks.push_back(real_to_int(ShapeRank[s]));
    if (std::find(ranks.begin(), ranks.end(), 0) != ranks.end()) {
        GEN("  " + d + "0]= 1;");
        GEN("  " + d + "1]= 1;");
        for (int a = 2; Naming.TargetRank > a; ++a)
            GEN("  " + d + num(a) + "]= 1;");
        return;
    }
    std::vector<double> firsts;
    for (int s : shapes)
        firsts.push_back(ShapeFirstLength[s]);
    GEN("  " + d + "0]=" + real_list(firsts) + ";");
    for (int a = 1; std::all_of(ranks.begin(), ranks.end(), [a](int r) { return r > a; }); ++a) {
        std::vector<double> lengths;
        for (int s : shapes)
            lengths.push_back(NCVTAIL[ShapeMoreLengths[s] + a - 1]);
        GEN("  " + d + num(a) + "]=" + real_list(lengths) + ";");
    }
}

void INCHEAPP(int mode, int var)
{
    if (mode != 0)
        ERROR("INCHEAPP not yet implemented");
    GEN("INCHEAPP3(" + var_name(var) + ",inchp" + num(VarType[var]) + "); /* by INCHEAPP */");
}

void TEMPCOPY(int)
{
    ERROR("TEMPCOPY not yet implemented");
}

}  // namespace kav
