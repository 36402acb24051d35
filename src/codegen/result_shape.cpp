#include "codegen/result_shape.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "codegen/cad.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/genstate.h"
#include "codegen/naming.h"
#include "codegen/services/numbers.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr double Tolerance = 1e-13;

[[noreturn]] void bad_genm_call() { ERROR("IN CALLING GENM FOR MVC."); }

// A real count or length as an integer text, cut toward zero.
std::string cut_text(double x) { return num(static_cast<long long>(x)); }

// floor(x + 1e-13): a real taken as a number.
int whole(double x) { return real_to_int(x); }

// The destination of GENM: the loop-form text D (followed by the source
// text), the per-axis prefix P (followed by the axis number) and the
// single-axis text E of a constant source.
struct DimsDestination {
    std::string loop;
    std::string prefix;
    std::string single;
};

DimsDestination dims_destination(int form, int offset)
{
    switch (form) {
    case 0:
    case 1: {
        const int base = form == 0 ? cad_slot::work_length(offset) : cad_slot::buffer_length(Expr.Unsaved.ttyp, offset);
        const std::string slot = "  cad[" + num(base);
        return {slot + "+v1]=", slot + "+", slot};
    }
    case 2: {
        const std::string dims = "  " + var_name(DimsTargetVar) + ".dims[";
        return {dims + "v1+" + num(offset) + "]=", dims, dims + num(offset)};
    }
    case 3: return {"lshp[1+v1]=", "lshp[1+", "lshp[1"};
    case 4: return {"rshp[1+v1]=", "rshp[1+", "rshp[1"};
    default: bad_genm_call();
    }
}

// The lengths of a shape: rank entries, the first one and the further
// ones from NCVTAIL; none when a further length is not recorded.
std::optional<std::vector<double>> recorded_lengths(int rank, double first, int more)
{
    std::vector<double> lengths;
    if (rank >= 1)
        lengths.push_back(first);
    if (rank >= 2 && more < 0)
        return std::nullopt;
    for (int r = 1; r < rank; ++r)
        lengths.push_back(NCVTAIL[more + r - 1]);
    return lengths;
}

// The lengths of the value in scratch buffer b, when all of them are fixed
// at compile time; none when a length is open.  While the node in hand has
// the buffer named as its target, the buffer's rank is already the
// result's, but the value it still holds has the rank the buffer had before
// and the lengths recorded for that value.  Once that node is done its
// bookkeeping has recorded the new value's lengths, read with the buffer's
// rank; the cad slots of known lengths are never written.
std::optional<std::vector<double>> buffer_lengths(int b)
{
    const int node = node_in_hand();
    const bool taken_over = Naming.PriorBufferRank[b] != 0 && Naming.PriorBufferRankNode == node;
    const double rank = taken_over ? Naming.PriorBufferRank[b] : Naming.REGRNK[b];
    auto lengths = recorded_lengths(whole(rank), Expr.Saved.BufferFirstLength[b],
                                    whole(Expr.Saved.BufferMoreLengths[b]));
    if (lengths && std::any_of(lengths->begin(), lengths->end(), [](double x) { return x < 0; }))
        return std::nullopt;
    return lengths;
}

bool has_rows(const std::vector<double>& lengths, int count, int first)
{
    return first >= 0 && first + count <= static_cast<int>(lengths.size());
}

void loop_form(const DimsDestination& d, int count, const std::string& source)
{
    GEN("  for (v1=0; v1<" + num(count) + "; v1++)");
    GEN(d.loop + source);
}

// A length as the per-axis lines write it: its decimal digits, followed by
// blanks up to 8 columns.
std::string length_cell(double length)
{
    std::string text = cut_text(length);
    if (text.size() < 8)
        text.resize(8, ' ');
    return text;
}

// One line per axis: destination axis i gets source axis first + i.
void per_axis_form(const DimsDestination& d, int count, int first, const std::vector<double>& lengths)
{
    for (int i = 0; i < count; ++i)
        GEN(d.prefix + num(i) + "]=" + length_cell(lengths[static_cast<size_t>(first + i)]) + ";");
}

void from_buffer(const DimsDestination& d, int count, int b, int first)
{
    if (Segment.BufferDimsInCad == 0 && whole(Naming.BufferLen[b]) >= 0) {
        const auto lengths = buffer_lengths(b);
        if (lengths && has_rows(*lengths, count, first)) {
            per_axis_form(d, count, first, *lengths);
            return;
        }
    }
    loop_form(d, count, "  cad[" + num(cad_slot::buffer_length(b, first)) + "+v1];");
}

void from_variable(const DimsDestination& d, int count, int var, int first)
{
    // A vector descriptor keeps no dims: its one length is its count.
    if (VSTOFMT[var] == StoreVectorDescriptor) {
        loop_form(d, count, "  " + var_name(var) + ".reall;");
        return;
    }
    if (VSTOFMT[var] != StoreFixedArray && VSTOFMT[var] != StoreScalar) {
        loop_form(d, count, "  " + var_name(var) + ".dims[v1+" + num(first) + "];");
        return;
    }
    // A fixed-size array or a one-element array held as a C scalar: the
    // lengths of its declared shape (every one 1 for the scalar).
    const int s = VarShape[var];
    auto lengths = recorded_lengths(whole(ShapeRank[s]), ShapeFirstLength[s], ShapeMoreLengths[s]);
    // A C scalar holds one element: every length is 1, also one that its
    // shape leaves open.
    const bool open = lengths && std::any_of(lengths->begin(), lengths->end(), [](double x) { return x < 0; });
    if (VSTOFMT[var] == StoreScalar && (!lengths || open || !has_rows(*lengths, count, first)))
        lengths = std::vector<double>(static_cast<size_t>(first + count), 1.0);
    if (!lengths || !has_rows(*lengths, count, first))
        bad_genm_call();
    per_axis_form(d, count, first, *lengths);
}

// The element count of a fixed-size array of shape s.
double fixed_count(int s)
{
    const double rank = ShapeRank[s];
    double count = ShapeFirstLength[s];
    if (std::abs(rank - 1) <= Tolerance * std::max(1.0, std::abs(rank)) || rank < 1)
        return count;
    for (int k = 0; k <= whole(rank) - 2; ++k)
        count *= NCVTAIL[ShapeMoreLengths[s] + k];
    return count;
}

// The constant's shape as a target of this type reads it.
int constant_shape(int c, int type) { return type == TypeChar ? StrShape[c] : ConstShape[c]; }

std::string genmc_destination(int form, int offset, size_t j)
{
    switch (form) {
    case 0: return "  cad[" + num(cad_slot::work_length(offset)) + "+";
    case 1: return "  cad[" + num(cad_slot::buffer_length(StoreTargetTypes[j], offset)) + "+";
    case 2: return "  " + var_name(StoreTargets[j]) + ".dims[";
    default: bad_genm_call();
    }
}

// The lines of one target: the lengths of shape s, or 1 for every axis
// the target has when s is a scalar's.
void genmc_target(const std::string& d, int s)
{
    const int rank = whole(ShapeRank[s]);
    if (rank == 0) {
        GEN("  " + d + "0]= 1;");
        GEN("  " + d + "1]= 1;");
        for (int a = 2; Naming.TargetRank > a; ++a)
            GEN("  " + d + num(a) + "]= 1;");
        return;
    }
    GEN("  " + d + "0]=" + real_text(ShapeFirstLength[s]) + ";");
    for (int a = 1; a < rank; ++a)
        GEN("  " + d + num(a) + "]=" + real_text(NCVTAIL[ShapeMoreLengths[s] + a - 1]) + ";");
}

std::string genm1_destination(int kind, int offset)
{
    if (kind == 0)
        return "  cad[" + num(cad_slot::work_length(offset)) + "]=";
    if (kind > 7)
        return "  " + var_name(kind) + ".dims[v1+" + num(offset) + "]=";
    return "  cad[" + num(cad_slot::buffer_length(Naming.TargetTypes, offset)) + "+v1]=";
}

std::string operand_count_text(double constant_flag, int n, int type_code)
{
    if (constant_flag == 1)
        return num(type_code == TypeChar ? StrLength[n] : whole(ConstLength[n])) + ";";
    if (n >= FirstScalarTempVar) {
        switch (VSTOFMT[n]) {
        case StoreScalar: return "1;";
        case StoreFixedArray: return real_text(fixed_count(VarShape[n])) + ";";
        default: return "  " + var_name(n) + ".reall;";
        }
    }
    const int b = n - FirstScratchVar;
    if (b < 0)
        bad_genm_call();
    if (Naming.BufferLen[b] >= 0)
        return cut_text(Naming.BufferLen[b]) + ";";
    return "  cad[" + num(cad_slot::buffer_count(b)) + "];";
}

}  // namespace

void GENM(int form, int offset, double count, double source, double first)
{
    const DimsDestination d = dims_destination(form, offset);
    if (count < 0)
        bad_genm_call();
    const int n = static_cast<int>(count);
    const int s = static_cast<int>(source);
    const int m = static_cast<int>(first);
    if (n == 0)
        loop_form(d, n, " 1;");
    else if (s < 0)
        GEN(d.single + "]=  " + cut_text(ConstLength[-s]) + ";");
    else if (s == 0)
        loop_form(d, n, "  cad[v1+" + num(cad_slot::work_length(m)) + "];");
    else if (s == 2 || s == 3)
        loop_form(d, n, std::string(s == 2 ? "l" : "r") + "shp[v1+1];");
    else if (s >= FirstScratchVar && s < FirstScalarTempVar)
        from_buffer(d, n, s - FirstScratchVar, m);
    else if (s >= FirstScalarTempVar)
        from_variable(d, n, s, m);
    else
        bad_genm_call();
}

void GENMC(int form, int offset, double constant)
{
    if (form < 0 || form > 2)
        bad_genm_call();
    const int c = whole(constant);
    for (int type : StoreTargetTypes)
        if (c < 0 || c > (type == TypeChar ? StrConstCount : ConstCount))
            ERROR("IN CALLING GENMC FOR MVC.");
    for (size_t j = 0; j < StoreTargetTypes.size(); ++j)
        genmc_target(genmc_destination(form, offset, j), constant_shape(c, StoreTargetTypes[j]));
}

void GENM1(int kind, int offset, double constant_flag, double number, int type_code)
{
    GEN(genm1_destination(kind, offset) + operand_count_text(constant_flag, whole(number), type_code));
}

void GEN0(NamingState& n, int mode, double x)
{
    const int var = whole(x);
    if (mode != 0)
        GEN("  r0=" + cut_text(x) + ";");
    else if (var < FirstScalarTempVar && n.BufferLen[var - FirstScratchVar] >= 0)
        // A buffer's known count has no run-time slot: the count itself.
        GEN("  r0=" + cut_text(n.BufferLen[var - FirstScratchVar]) + ";");
    else if (var < FirstScalarTempVar)
        GEN("  r0=cad[" + num(cad_slot::var_count(var)) + "];");
    else if (VSTOFMT[var] == StoreFixedArray)
        GEN("  r0= " + real_text(fixed_count(VarShape[var])) + ";");
    else if (VSTOFMT[var] == StoreScalar)
        // A one-element array held as a C scalar.
        GEN("  r0=1;");
    else
        GEN("  r0=" + var_name(var) + ".reall;");
}

void MODLTHS(const std::vector<int>& nodes)
{
    const int s = NodeShape[nodes.front()];
    const double rank = ShapeRank[s];
    if (rank <= 0)
        return;
    LengthRecord& record = ResultLengths;
    const double first = whole(ShapeFirstLength[s]);
    if (first >= 0) {
        record.ResultFirstLength = first;
        record.ResultCount = first;
    }
    if (rank <= 1)
        return;
    const int more = ShapeMoreLengths[s];
    if (more < 0) {
        record.ResultCount = -1;
        return;
    }
    record.ResultMoreLengths = more;
    double product = 1;
    for (int k = 0; k < whole(rank - 1); ++k)
        product *= NCVTAIL[more + k];
    record.ResultCount = whole(first * product);
}

namespace {

std::vector<double> shape_lengths(int s, int rank)
{
    return recorded_lengths(rank, ShapeFirstLength[s], whole(ShapeMoreLengths[s])).value_or(std::vector<double>{});
}

}  // namespace

DimsSource dims_source(const NamingState& n, const OperandInfo& op)
{
    using Kind = DimsSource::Kind;
    const int v = op.Number;
    if (op.IsConstant == 1)
        return {Kind::Fixed, shape_lengths(constant_shape(v, op.Type), op.Rank)};
    if (VSTOFMT[v] == StoreFixedArray)
        return {Kind::Fixed, shape_lengths(VarShape[v], op.Rank)};
    // A one-element value held as a C scalar has every length 1.
    if (v >= FirstScalarTempVar && VSTOFMT[v] == StoreScalar)
        return {Kind::Fixed, std::vector<double>(static_cast<size_t>(std::max(op.Rank, 0)), 1.0)};
    if (v < FirstScratchVar || v >= FirstScalarTempVar)
        return {Kind::Descriptor, {}, v};
    const int b = v - FirstScratchVar;
    // A known count with a length still open (its rank taken over from
    // an operand) is read from the cad slots, as are open counts.
    if (n.BufferLen[b] >= 0) {
        auto lengths = recorded_lengths(op.Rank, Expr.Saved.BufferFirstLength[b], whole(Expr.Saved.BufferMoreLengths[b]));
        if (lengths && std::none_of(lengths->begin(), lengths->end(), [](double x) { return x < 0; }))
            return {Kind::Fixed, *lengths};
    }
    return {Kind::Buffer, {}, b};
}

namespace {

// A buffer's known length: up to 16 significant digits, whole numbers as
// integers.
std::string length_text(double x)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.16g", x);
    return std::string(text).substr(0, 16);
}

}  // namespace

void GETDIMS(const OperandInfo& operand)
{
    const int R = operand.Rank;
    const DimsSource src = dims_source(Naming, operand);
    GEN("   dl[" + num(R - 1) + "]= t = 1;");
    switch (src.kind) {
    case DimsSource::Kind::Fixed:
        for (int k = 1; k <= R - 1 && R - k < static_cast<int>(src.lengths.size()); ++k)
            GEN("   t= dl[" + num(R - 1 - k) + "]= t*" + cut_text(src.lengths[R - k]) + ";");
        return;
    case DimsSource::Kind::Descriptor:
        GENF(0, num(R - 1));
        GEN("   t= dl[" + num(R - 2) + "-u0]= t*" + var_name(src.number) + ".dims[" + num(R - 1) + "-u0];");
        return;
    case DimsSource::Kind::Buffer:
        GENF(0, num(R - 1));
        GEN("   t= dl[" + num(R - 2) + "-u0]= t*cad[" + num(cad_slot::buffer_length(src.number, R - 1)) + "-u0];");
        return;
    }
}

void GETDIMC(NamingState& n, const OperandInfo& operand)
{
    DimText.fill("");
    const int R = std::min(operand.Rank, MaxDimRows);
    const DimsSource src = dims_source(n, operand);
    const bool buffer = operand.IsConstant != 1 && operand.Number >= FirstScratchVar &&
                        operand.Number < FirstScalarTempVar;
    if (buffer && R == 0 && n.BufferLen[operand.Number - FirstScratchVar] >= 0) {
        DimText[0] = length_text(n.BufferLen[operand.Number - FirstScratchVar]);
        return;
    }
    for (int k = 0; k < R; ++k) {
        switch (src.kind) {
        case DimsSource::Kind::Fixed:
            if (k < static_cast<int>(src.lengths.size()))
                DimText[k] = buffer ? length_text(src.lengths[k]) : cut_text(src.lengths[k]);
            break;
        case DimsSource::Kind::Descriptor: DimText[k] = var_name(src.number) + ".dims[" + num(k) + "]"; break;
        case DimsSource::Kind::Buffer: DimText[k] = cad_slot::slot_text(num(k) + "+" + num(cad_slot::buffer_length(src.number, 0))); break;
        }
    }
}

}  // namespace kav
