#include "codegen/services/indexing.h"

#include <algorithm>
#include <cmath>

#include "base/command.h"
#include "codegen/cad.h"
#include "codegen/emit.h"
#include "codegen/exprlist.h"
#include "codegen/exprstate.h"
#include "codegen/genstore.h"
#include "codegen/head.h"
#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"
#include "codegen/primitives/take.h"
#include "codegen/result_binding.h"
#include "codegen/result_shape.h"
#include "codegen/services/numbers.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

int whole(double x) { return real_to_int(x); }

bool is_constant(const OperandInfo& x) { return x.IsConstant == 1; }

// The index text after the origin is taken off: "(X-1)" for a single
// element, "X-1" for an element of a vector index; X in origin 0.
std::string single_text(const std::string& x)
{
    return IndexOrigin == 0 ? x : "(" + x + "-" + num(IndexOrigin) + ")";
}
std::string vector_text(const std::string& x) { return IndexOrigin == 0 ? x : x + "-" + num(IndexOrigin); }

// ---- integer copies of boolean and real indices ----------------------------

// A free integer place for a copy of rank `rank`: the array temporary of
// that rank first, then the other one, then the integer buffer; never the
// target, the indexed array, the value an indexed assignment stores (a
// boolean one was copied into an integer place already) or a place an
// earlier index took.
int integer_place(const NamingState& n, const IndexTables& t, int rank)
{
    const int first = array_temp(rank >= 2 ? IntMatrixTemp : IntVectorTemp);
    const int second = array_temp(rank >= 2 ? IntVectorTemp : IntMatrixTemp);
    const OperandInfo& b = n.RightOpInfo;
    for (int p : {first, second, FirstScratchVar + TypeInt}) {
        const bool taken = p == n.TARG || p == n.LeftOpInfo.Number || (!is_constant(b) && p == b.Number) ||
                           std::find(t.IntegerCopies.begin(), t.IntegerCopies.end(), p) != t.IntegerCopies.end() ||
                           (p == FirstScratchVar + TypeInt && buffer_held(TypeInt));
        if (!taken)
            return p;
    }
    ERROR("INTERNAL ERROR: NO INTEGER PLACE FOR AN INDEX.");
}

// The real index's element at v1 and its count, for the whole-number test.
struct RealOperand {
    std::string element, count;
};
RealOperand real_operand(const NamingState& n, const OperandInfo& x)
{
    const int v = x.Number;
    const std::string V = var_name(v);
    if (is_scratch_buffer(v)) {
        const double known = n.BufferLen[TypeReal];
        return {V + "[v1]", known >= 0 ? num(whole(known)) : cad_slot::var_count_text(v)};
    }
    if (VSTOFMT[v] == StoreScalar)
        return {V, "1"};
    if (VSTOFMT[v] == StoreFixedArray)
        return {V + "[v1]", num(x.Count)};
    return {"((double *)" + V + ".valp)[v1]", V + ".reall"};
}

// A real index is an index only where each element is a whole number
// (within 1e-13 of its magnitude, at least 1e-13): any other stops with
// the domain error; one too large for an int lies outside every axis.
void whole_number_check(const NamingState& n, const OperandInfo& x)
{
    const RealOperand r = real_operand(n, x);
    const std::string& e = r.element;
    if (r.count != "1")
        GENV(1, r.count);
    GEN("  {if (fabs(" + e + "-rint(" + e + "))>1e-13*max(1,fabs(" + e + ")))");
    GENDE();
    GEN("  if (fabs(" + e + ")>=2147483648.0)");
    GENIDXE();
    GEN("  }");
}

// A boolean or real index becomes an integer one: the boolean pair
// constant its integer twin, any other index a copy in an integer place
// (BOOL2INT's when that place is free), whose description replaces it.
void integer_index(NamingState& n, IndexTables& t)
{
    OperandInfo& x = n.ThirdOpInfo;
    ExprListSaved& e = Expr.Saved;
    if (x.Type == TypeBool && whole(e.ThirdOpConst) == BoolPairConst) {
        BOOL2INT(n, 'I');
        return;
    }
    if (x.Type == TypeReal)
        whole_number_check(n, x);
    const int natural = array_temp(x.Rank >= 2 ? IntMatrixTemp : IntVectorTemp);
    const int P = integer_place(n, t, x.Rank);
    t.IntegerCopies.push_back(P);
    if (x.Type == TypeBool && P == natural) {
        BOOL2INT(n, 'I');
        return;
    }
    GENSTORE(n, {P}, {e.ThirdOpConst, e.ThirdOpVar, static_cast<double>(x.Type)});
    x = {TypeInt, x.Rank, 0, P, x.Count};
    e.ThirdOpConst = -1;
    e.ThirdOpVar = P;
}

// ---- axis lengths ------------------------------------------------------------

// The length of axis k of A, as text and as a number known at compile
// time (-1 when open).  A vector's is its count; an array's comes from
// its descriptor's dims, its buffer's length slots, or the lengths known.
void axis_length(const NamingState& n, int k, std::string& text, double& known)
{
    const OperandInfo& a = n.LeftOpInfo;
    known = -1;
    if (n.LRANK == 1) {
        text = n.LeftLenText;
        if (a.Count >= 0)
            known = a.Count;
        return;
    }
    const DimsSource src = dims_source(n, a);
    switch (src.kind) {
    case DimsSource::Kind::Fixed:
        if (k < static_cast<int>(src.lengths.size()) && src.lengths[k] >= 0) {
            known = src.lengths[k];
            text = num(whole(known));
            return;
        }
        text = n.LeftPtrName + ".dims[" + num(k) + "]";
        return;
    case DimsSource::Kind::Descriptor: text = var_name(src.number) + ".dims[" + num(k) + "]"; return;
    case DimsSource::Kind::Buffer: text = cad_slot::buffer_length_text(src.number, k); return;
    }
}

// A constant index whose elements all lie inside an axis of known length.
bool inside_known_axis(const OperandInfo& x, double length)
{
    if (!is_constant(x) || length < 0)
        return false;
    const std::vector<double> values = constant_values(x.Number);
    return std::all_of(values.begin(), values.end(), [&](double v) {
        const double i = v - IndexOrigin;
        return i >= 0 && i < length;
    });
}

bool is_descriptor(int format) { return format == StoreVectorDescriptor || format == StoreArrayDescriptor; }

// The value of a variable index of one element: read at element 0 (the
// loop counters of the multi-element axes do not run yet), its bit when
// it is a packed boolean, a boolean value as an int.
std::string single_index_text(const OperandInfo& x)
{
    const int N = x.Number;
    const std::string V = var_name(N);
    std::string element;
    if (N < FirstScalarTempVar)
        element = V + "[0]";
    else if (VSTOFMT[N] == StoreScalar)
        element = V;
    else if (VSTOFMT[N] == StoreFixedArray)
        element = V + "[0]";
    else if (is_descriptor(VSTOFMT[N]))
        element = "((int *)" + V + ".valp)[0]";
    else
        StopLine("mox58", 201);
    if (single_bit_in_word(x, x.Type))
        return word_bit_text(element);
    // A boolean held as a value is a char in C: no subscript of that type.
    return x.Type == TypeBool ? "(int)" + element : element;
}

}  // namespace

void next_index_operand(NamingState& n)
{
    ExprListSaved& e = Expr.Saved;
    if (e.IndexPart1.empty() || e.IndexPart2.empty())
        StopLine("mox58", 201);
    e.ThirdOpConst = e.IndexPart2.front();
    e.ThirdOpVar = e.IndexPart1.front();
    e.IndexPart2.erase(e.IndexPart2.begin());
    e.IndexPart1.erase(e.IndexPart1.begin());
    const int c = whole(e.ThirdOpConst), v = whole(e.ThirdOpVar);
    const int type = QIDT({c}, {v}).front();
    n.ThirdOpInfo = CONVERT(n, {e.ThirdOpConst, e.ThirdOpVar, static_cast<double>(type)});
}

std::string index_row(const std::string& text)
{
    if (text.size() >= IndexRowWidth)
        return text;
    return text + std::string(IndexRowWidth - text.size(), ' ');
}

void IDXNAMES(NamingState& n, IndexTables& t)
{
    const int j = t.IndexVectorCount;
    const std::string J = num(j);
    {
        const OperandInfo& x = n.ThirdOpInfo;
        t.IndexLenText = num(x.Count);
        if (x.Type == TypeBool && x.Count != 1) {
            if (!is_constant(x) && x.Number == 0)
                StopLine("mox58", 547);
            integer_index(n, t);
        } else if (x.Type == TypeReal && !is_constant(x)) {
            integer_index(n, t);
        } else if (x.Type == TypeChar) {
            StopLine();
        }
    }
    const OperandInfo& x = n.ThirdOpInfo;
    const int N = x.Number;
    if (is_constant(x)) {
        if (x.Count == 1) {
            t.IndexNameText = num(static_cast<long long>(std::trunc(ConstValue[N])));
            return;
        }
        if (ConstIsProgression[N]) {
            const long long a = static_cast<long long>(std::trunc(ConstValue[N]));
            const double b = ConstStep[N];
            t.IndexNameText = "(" + num(a) + (b < 0 ? "-" : "+") +
                              num(static_cast<long long>(std::trunc(std::fabs(b)))) + "*u" + J + ")";
            return;
        }
        t.IndexNameText = num_const_name(N) + "[u" + J + "]";
        return;
    }
    const std::string V = var_name(N);
    if (x.Count == 1) {
        t.IndexNameText = single_index_text(x);
        if (N >= FirstScalarTempVar && is_descriptor(VSTOFMT[N]))
            t.IndexLenText = V + ".reall";
        return;
    }
    if (N < FirstScalarTempVar) {
        t.IndexNameText = V + "[u" + J + "]";
        if (x.Count < 0)
            t.IndexLenText = cad_slot::buffer_count_text(TypeInt);
        return;
    }
    switch (VSTOFMT[N]) {
    case StoreScalar: t.IndexNameText = V; return;
    case StoreFixedArray: t.IndexNameText = V + "[u" + J + "]"; return;
    case StoreVectorDescriptor:
    case StoreArrayDescriptor:
        GEN("id" + J + " = (int *) " + V + ".valp; ");
        t.IndexNameText = "id" + J + "[u" + J + "]";
        t.IndexLenText = V + ".reall";
        return;
    default: StopLine("mox58", 201);
    }
}

int GETINDEX(NamingState& n, IndexTables& t)
{
    t.IndexAxisFlags = {};
    t.IndexAxisElided = {};
    t.IndexAxisText = {};
    t.IndexVectorText = {};
    t.IndexLengthText = {};
    t.AxisLengthText = {};
    t.AxisLength = {};
    t.AxisUnchecked = {};
    t.IndexResultRank = 0;
    t.IndexVectorCount = 0;
    t.IntegerCopies.clear();
    int s = 0;
    const int rank = n.LRANK;
    for (int k = 0;; ++k) {
        if (k >= MaxIndexAxes)
            StopLine("mox58", 201);
        const bool single = n.ThirdOpInfo.Count == 1;
        t.IndexAxisFlags[k] = single;
        if (!single && !is_constant(n.ThirdOpInfo))
            t.IndexAxisElided[k] = n.ThirdOpInfo.Number == 0;
        axis_length(n, k, t.AxisLengthText[k], t.AxisLength[k]);
        if (!t.IndexAxisElided[k])
            IDXNAMES(n, t);
        else
            t.IndexNameText = "v0[u" + num(t.IndexVectorCount) + "]";
        const OperandInfo& x = n.ThirdOpInfo;
        if (!is_constant(x))
            t.IntegerCopies.push_back(x.Number);
        t.AxisUnchecked[k] = t.IndexAxisElided[k] || inside_known_axis(x, t.AxisLength[k]);
        if (single) {
            t.IndexAxisText[s++] = index_row(single_text(t.IndexNameText));
            if (x.Rank == 1) {
                t.IndexUnitVectorFlags.push_back(1);
                GEN("  cad[" + num(t.IndexResultRank + 2) + "]= 1;");
                ++t.IndexResultRank;
            }
        } else {
            const int j = t.IndexVectorCount;
            t.IndexVectorText[j] = index_row(vector_text(t.IndexNameText));
            t.IndexLengthText[j] = index_row(t.IndexAxisElided[k] ? t.AxisLengthText[k] : t.IndexLenText);
            ++t.IndexVectorCount;
            t.IndexUnitVectorFlags.push_back(0);
            if (x.Rank > 1) {
                GENM(0, t.IndexResultRank, x.Rank, is_constant(x) ? -x.Number : x.Number, 0);
                t.IndexResultRank += x.Rank;
            } else {
                GEN("  cad[" + num(t.IndexResultRank + 2) + "]= " + t.IndexLengthText[j] + ";");
                ++t.IndexResultRank;
            }
        }
        if (k + 1 >= rank) {
            t.IndexScalarCount = s;
            return rank - s;
        }
        next_index_operand(n);
    }
}

void index_check(const std::string& x, const std::string& n)
{
    GEN("  if (" + x + "<0 || " + n + "<=" + x + ")");
    GENIDXE();
}

namespace {

// The axis whose index is the r-th single-element one (single) or the
// r-th multi-element one, checked against its length unless it needs no
// check; x is that index's row.
void check_row(const NamingState& n, const IndexTables& t, bool single, int r, const std::string& x)
{
    for (int k = 0, seen = 0; k < n.LRANK && k < MaxIndexAxes; ++k) {
        if (t.IndexAxisFlags[k] != single || seen++ != r)
            continue;
        if (!t.AxisUnchecked[k])
            index_check(x, t.AxisLengthText[k]);
        return;
    }
}

}  // namespace

void single_index_check(const NamingState& n, const IndexTables& t, int s)
{
    check_row(n, t, true, s, t.IndexAxisText[s]);
}

void append_term(std::string& text, const std::string& term)
{
    if (!text.empty())
        text += "+";
    text += term;
}

void single_offsets(const NamingState& n, const IndexTables& t, std::string& source)
{
    if (t.IndexScalarCount == 0)
        return;
    GEN("  n=0;");
    for (int k = 0, r = 0; k < n.LRANK && r < t.IndexScalarCount; ++k) {
        if (!t.IndexAxisFlags[k])
            continue;
        single_index_check(n, t, r);
        GEN("  n += dl[" + num(k) + "]*" + t.IndexAxisText[r] + ";");
        ++r;
    }
    source = "n";
}

bool index_loops(const NamingState& n, const IndexTables& t, int loops, const std::vector<int>& stride,
                 std::string& source, std::string& result, const std::string& elided_lead)
{
    std::vector<int> M;
    for (int k = 0; k < n.LRANK; ++k)
        if (!t.IndexAxisFlags[k])
            M.push_back(k);
    bool last_checked = false;
    for (int k = 0; k < loops; ++k) {
        const int a = M[static_cast<size_t>(k)];
        const std::string K = num(k), A = num(a);
        const bool checked = !t.AxisUnchecked[a];
        const std::string term = t.IndexAxisElided[a] ? "dl[" + A + "]*u" + K
                                                       : "dl[" + A + "]*(" + t.IndexVectorText[k] + ")";
        GENF(k, t.IndexLengthText[k]);
        if (k + 1 < loops) {
            if (checked) {
                GEN("  {");
                vector_index_check(n, t, k);
                GEN("  w" + K + "= " + term + ";");
            } else if (t.IndexAxisElided[a]) {
                GEN(elided_lead + "w" + K + " = " + term + ";");
            } else {
                GEN(" {w" + K + "= " + term + ";");
            }
            append_term(source, "w" + K);
            GEN("  q" + K + " = tdl[" + num(stride[static_cast<size_t>(k)]) + "]*u" + K + ";");
            append_term(result, "q" + K);
            continue;
        }
        append_term(source, term);
        append_term(result, "u" + K);
        last_checked = checked;
    }
    return last_checked;
}

void vector_index_check(const NamingState& n, const IndexTables& t, int j)
{
    check_row(n, t, false, j, t.IndexVectorText[j]);
}

}  // namespace kav
