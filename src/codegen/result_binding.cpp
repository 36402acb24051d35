#include "codegen/result_binding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "codegen/bookkeeping.h"
#include "codegen/cad.h"
#include "codegen/collisions.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/genstore.h"
#include "codegen/head.h"
#include "codegen/result_shape.h"
#include "codegen/services/numbers.h"
#include "kav3lib.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr int TransfadResult = 24;
constexpr int VariableBound = 24;  // UPDATEAZ's answer for a variable target
constexpr int BufferBoundBase = 20;

int whole(double x) { return static_cast<int>(std::floor(x + 1e-13)); }

// A length from the tables: up to 16 significant digits, an integral
// value without a decimal point.
std::string length_text(double x)
{
    char* text = a_fmtD(&x, 16, 1);
    std::string out(text);
    std::free(text);
    return out;
}

bool post_updated()
{
    const int n = node_in_hand();
    return std::find(PostUpdateList.begin(), PostUpdateList.end(), n) != PostUpdateList.end();
}

// The "  r0=" line of a known count.
void r0_line(double count) { GEN0(Naming, 1, whole(count)); }

// Rank 1 or less, within the tolerance of a real.
bool rank_at_most_one(double rank)
{
    return 1 - rank > 0 || std::fabs(1 - rank) <= 1e-13 * std::max(1.0, std::fabs(rank));
}

// The new value's shape refined by MODLTHS from the node's shape, where
// the type-shape analysis knows it; a count it makes open is -1.
void refine_from_node(NewValueShape& v)
{
    const int op = Expr.Saved.ExprOpCodes;
    if (op == Prim::Ravel || (Expr.Unsaved.FirstAxisFlag != 0 && op == Prim::Transpose))
        return;
    const int n = node_in_hand();
    if (n < 0)
        return;
    ResultLengths = {v.Count, v.FirstLength, v.MoreLengths};
    MODLTHS({n});
    const double count = ResultLengths.ResultCount;
    v.Count = count < 0 && count != v.Count ? -1 : count;
    v.FirstLength = ResultLengths.ResultFirstLength;
    v.MoreLengths = ResultLengths.ResultMoreLengths;
}

// ---- TRANSFAD ----------------------------------------------------------

// The operand whose shape the result takes.
struct ShapeSource {
    double R = -1;  // rank
    double N = -1;  // count, negative when open
    double F = -1;  // first length
    double M = -1;  // start of the further lengths in NCVTAIL
    std::string count_text;
};

ShapeSource shape_source(bool left)
{
    const OperandInfo& info = left ? Naming.LeftOpInfo : Naming.RightOpInfo;
    const int constant = left ? Expr.Saved.LeftOpConst : Expr.Saved.RightOpConst;
    const int var = left ? Expr.Saved.LeftOpVar : Expr.Saved.RightOpVar;
    ShapeSource s;
    s.R = info.Rank;
    const bool many_axes = whole(s.R) != 1;
    if (constant >= 0) {
        const bool chars = info.Type == TypeChar;
        s.N = chars ? StrLength[constant] : ConstLength[constant];
        const int shape = chars ? StrShape[constant] : ConstShape[constant];
        if (many_axes) {
            s.F = ShapeFirstLength[shape];
            s.M = ShapeMoreLengths[shape];
        }
    } else if (is_scratch_buffer(var)) {
        const int t = var - FirstScratchVar;
        s.count_text = "  cad[" + num(cad_slot::buffer_count(t)) + "]";
        s.N = Naming.BufferLen[t];
        if (many_axes) {
            s.F = Expr.Saved.BufferFirstLength[t];
            s.M = Expr.Saved.BufferMoreLengths[t];
        }
    } else if (var >= FirstScalarTempVar && VSTOFMT[var] == StoreScalar) {
        // A value of one element held as a C scalar has no descriptor:
        // its count and every length are 1.
        s.count_text = "  1";
        s.N = 1;
        s.F = 1;
        if (many_axes)
            s.M = ShapeMoreLengths[VarShape[var]];
    } else {
        s.count_text = "  v" + num(var) + ".reall";
        const int shape = VarShape[var];
        s.F = ShapeFirstLength[shape];
        s.N = s.F;
        if (many_axes) {
            s.M = ShapeMoreLengths[shape];
            if (s.M < 0) {
                s.N = -1;
            } else {
                double product = s.F;
                for (int k = 0; k < whole(s.R) - 1; ++k)
                    product *= NCVTAIL[whole(s.M) + k];
                s.N = std::floor(1e-13 + product);
            }
        }
    }
    return s;
}

// Whether the operation can run with its target as an operand.
bool runs_in_place()
{
    const int op = Expr.Saved.ExprOpCodes;
    const bool monadic_scalar = std::find(MonadicScalarFns.begin(), MonadicScalarFns.end(), op) != MonadicScalarFns.end();
    const bool scan_of_numbers = is_scan(op) && Naming.RightOpInfo.Type != TypeBool;
    return monadic_scalar || op == Prim::Not || scan_of_numbers;
}

void overlap_test()
{
    if (Expr.Saved.LeftIsTarget == 0 && Expr.Saved.RightIsTarget == 0)
        return;
    if (runs_in_place())
        return;
    CKCOLLISION();
}

// The known count of a value left in scratch buffer t.
void check_buffer_count(int t, double count) { ensure_scratch_capacity(t, whole(count), "r0"); }

}  // namespace

int TRANSFAD(NamingState& n, char side)
{
    const int T = n.TARG;
    if (T == 0)
        return TransfadResult;
    // A monadic operation or a constant left operand has no left variable:
    // the left variable of an earlier operation is not this one's operand.
    const bool left_variable = Expr.Unsaved.KeepTemps != 1 && Expr.Saved.LeftOpConst < 0;
    Expr.Saved.LeftIsTarget = left_variable && Expr.Saved.LeftOpVar == T ? 1 : 0;
    Expr.Saved.RightIsTarget = Expr.Saved.RightOpVar == T ? 1 : 0;
    const bool buffer = is_scratch_buffer(T);
    const int t = T - FirstScratchVar;
    std::string target_count_text;
    if (buffer) {
        n.TargetTypes = t;
        target_count_text = "  cad[" + num(cad_slot::buffer_count(t)) + "] = ";
        // An operand that the buffer holds is copied while the buffer's
        // record (its state here, its count and length slots at run time)
        // still describes it: the lines below make it the result's.
        overlap_test();
    } else {
        if (VSTOFMT[T] == StoreScalar)
            return TransfadResult;
        n.TargetTypes = VarType[T];
        if (VSTOFMT[T] == StoreFixedArray) {
            // The declared shape holds; only an overlapping operand matters.
            overlap_test();
            return TransfadResult;
        }
    }
    const bool left = side == 'L';
    ShapeSource s = shape_source(left);
    const bool same = left ? Expr.Saved.LeftIsTarget != 0 : Expr.Saved.RightIsTarget != 0;
    const int R = whole(s.R);
    // A known count whose lengths are open (a value in a scratch buffer
    // whose lengths only its length slots hold): the lengths are copied at
    // run time, no dims line may show the open marker; the count stays the
    // known one, which is all the source's count slot may not hold.
    const bool lengths_open = R > 1 && s.N >= 0 && !same && (s.F < 0 || s.M < 0) && !s.count_text.empty();

    enum class Next { OpenCount, Heap, Overlap };
    Next next = Next::OpenCount;
    if (lengths_open) {
        Expr.Unsaved.ttyp = n.TargetTypes;
        DimsTargetVar = T;
        const OperandInfo& info = left ? n.LeftOpInfo : n.RightOpInfo;
        GENM(1 + (T > 7 ? 1 : 0), 0, s.R, info.Number, 0);
        if (buffer) {
            check_buffer_count(t, s.N);
            n.REGRNK[t] = s.R;
            n.BufferLen[t] = s.N;
            Expr.Saved.BufferFirstLength[t] = -1;
            Expr.Saved.BufferMoreLengths[t] = -1;
            r0_line(s.N);
            return TransfadResult;
        }
        r0_line(s.N);
        next = Next::Heap;
    } else if (R > 1) {
        if (same && s.N >= 0 && buffer) {
            check_buffer_count(t, s.N);
            r0_line(s.N);
            next = Next::Overlap;
        } else if (s.N >= 0 && buffer && !same) {
            check_buffer_count(t, s.N);
            n.REGRNK[t] = s.R;
            n.BufferLen[t] = s.N;
            r0_line(s.N);
            Expr.Saved.BufferFirstLength[t] = s.F;
            Expr.Saved.BufferMoreLengths[t] = s.M;
            return TransfadResult;
        } else if (s.N >= 0) {
            GEN("v" + num(T) + ".dims[0]=" + length_text(s.F) + ";");
            for (int k = 1; k < R; ++k)
                GEN("v" + num(T) + ".dims[" + num(k) + "]= " + length_text(NCVTAIL[whole(s.M) + k - 1]) + ";");
            r0_line(s.N);
            next = Next::Heap;
        } else if (!same) {
            Expr.Unsaved.ttyp = n.TargetTypes;
            DimsTargetVar = T;
            const OperandInfo& info = left ? n.LeftOpInfo : n.RightOpInfo;
            GENM(1 + (T > 7 ? 1 : 0), 0, s.R, info.Number, 0);
        }
    } else if (s.N >= 0 && buffer) {
        check_buffer_count(t, s.N);
        Expr.Saved.BufferFirstLength[t] = s.N;
        n.BufferLen[t] = s.N;
        n.REGRNK[t] = s.R;
        return TransfadResult;
    } else if (s.N >= 0) {
        r0_line(s.N);
        next = Next::Heap;
    }
    if (next == Next::OpenCount) {
        GEN("  r0 = " + s.count_text + ";");
        if (buffer) {
            GEN(target_count_text + " r0;");
            ensure_scratch_capacity(t, -1, "r0");
            Expr.Saved.BufferMoreLengths[t] = -1;
            Expr.Saved.BufferFirstLength[t] = -1;
            n.BufferLen[t] = -1;
            n.REGRNK[t] = s.R;
        }
        next = Next::Heap;
    }
    if (buffer)
        return TransfadResult;
    if (next == Next::Heap)
        INCHEAPP(n, 0, T);
    overlap_test();
    return TransfadResult;
}

void UPDATEAD(NamingState& n, NewValueShape v)
{
    refine_from_node(v);
    const int T = n.TARG;
    const bool buffer = is_scratch_buffer(T);
    if (buffer) {
        const int node = node_in_hand(n);
        n.REGRNK[node >= 0 ? NodeType[node] : T - FirstScratchVar] = v.Rank;
    } else if (VSTOFMT[T] == StoreScalar || VSTOFMT[T] == StoreFixedArray) {
        CKCOLLISION();
        return;
    }
    const bool known = rank_at_most_one(v.Rank) ? v.Count >= 0 : v.FirstLength >= 0 && v.MoreLengths >= 0;
    if (known) {
        if (!rank_at_most_one(v.Rank)) {
            GEN("  cad[" + num(cad_slot::work_length(0)) + "] =" + num(whole(v.FirstLength)) + ";");
            for (int k = 0; k <= whole(v.Rank) - 2; ++k)
                GEN("  cad[" + num(cad_slot::work_length(k + 1)) + "] =" + num(whole(NCVTAIL[whole(v.MoreLengths) + k])) + ";");
        }
        if (buffer)
            check_buffer_count(T - FirstScratchVar, v.Count);
        GEN("  cad[1] =r0 =" + num(whole(v.Count)) + ";");
    } else {
        // The binding reads the count back from cad[1].
        GEN("cad[1]=r0;");
        if (buffer)
            ensure_scratch_capacity(T - FirstScratchVar, -1, "r0");
    }
    if (!buffer && !post_updated())
        INCHEAPP(n, 1, T);
    CKCOLLISION();
}

namespace {

// UPDATEAZ from its step 2, shared with UPDATEA0 (`empty`: the count is
// 0, there is no count line, the compressed axis `zero_axis` of lengths
// copied from `source` at run time is set to 0).
struct EmptyResult {
    bool empty = false;
    int source = 0;     // GENM's source of the lengths: 0 the value in work
    int zero_axis = -1;  // the axis set to 0 after a run-time copy
};

std::vector<int> bind_value(const NewValueShape& v, const EmptyResult& e)
{
    const int T = Naming.TARG;
    const bool lengths_open = !rank_at_most_one(v.Rank) && (v.FirstLength < 0 || v.MoreLengths < 0);
    if (T <= 7) {
        const int t = T - FirstScratchVar;
        Naming.TargetTypes = t;
        Expr.Unsaved.ttyp = t;
        if (!e.empty && v.Count >= 0)
            check_buffer_count(t, v.Count);
        Naming.REGRNK[t] = v.Rank;
        Expr.Saved.BufferFirstLength[t] = v.FirstLength;
        Expr.Saved.BufferMoreLengths[t] = v.MoreLengths;
        Naming.BufferLen[t] = e.empty ? 0 : v.Count;
        if (v.Count < 0 && !e.empty) {
            GEN("  cad[" + num(cad_slot::buffer_count(t)) + "] = cad[1];");
            ensure_scratch_capacity(t, -1, "cad[1]");
        }
        if (lengths_open) {
            DimsTargetVar = T;
            GENM(1, 0, v.Rank, e.source, 0);
            if (e.zero_axis >= 0)
                GEN("  cad[" + num(cad_slot::buffer_length(t, e.zero_axis)) + "] =0;");
        }
        return {BufferBoundBase + t};
    }
    const std::string name = "v" + num(T);
    Naming.TargetTypes = VarType[T];
    Expr.Unsaved.ttyp = VarType[T];
    if (VSTOFMT[T] == StoreScalar || VSTOFMT[T] == StoreFixedArray)
        return {VariableBound};
    if (!rank_at_most_one(v.Rank)) {
        if (!lengths_open) {
            GEN("  " + name + ".dims[0] =" + num(whole(v.FirstLength)) + ";");
            for (int k = 0; k <= whole(v.Rank) - 2; ++k)
                GEN("  " + name + ".dims[" + num(k + 1) + "] =" + num(whole(NCVTAIL[whole(v.MoreLengths) + k])) + ";");
            r0_line(v.Count);
        } else {
            DimsTargetVar = T;
            GENM(2, 0, v.Rank, e.source, 0);
            if (e.zero_axis >= 0)
                GEN("  " + name + ".dims[" + num(e.zero_axis) + "] =0;");
        }
    } else if (v.Count >= 0) {
        r0_line(v.Count);
    }
    if (!post_updated()) {
        if (e.empty)
            GEN("  cad[1]= 0;");
        GEN("  " + name + ".valp = cad0;");
        GEN("  " + name + ".reall= cad[1];");
    }
    return {VariableBound};
}

}  // namespace

std::vector<int> UPDATEAZ(NewValueShape v)
{
    NewValueShape refined = v;
    refine_from_node(refined);
    v.Count = refined.Count;
    return bind_value(v, {});
}

void UPDATEA0(NamingState& n, int, const OperandInfo& operand)
{
    GEN("/* UPDATEAZ generates the following code: */");
    NewValueShape v;
    v.Count = 0;
    v.Rank = operand.Rank;
    const int rank = whole(operand.Rank);
    // The operand's lengths as the tables hold them.
    double first = -1, more = -1;
    int source = operand.Number;
    if (operand.IsConstant == 1) {
        const int shape = operand.Type == TypeChar ? StrShape[operand.Number] : ConstShape[operand.Number];
        first = ShapeFirstLength[shape];
        more = ShapeMoreLengths[shape];
        source = -operand.Number;
    } else if (operand.Number > 7) {
        first = ShapeFirstLength[VarShape[operand.Number]];
        more = ShapeMoreLengths[VarShape[operand.Number]];
    } else {
        first = Expr.Saved.BufferFirstLength[n.RightOpTypes];
        more = Expr.Saved.BufferMoreLengths[n.RightOpTypes];
    }
    const bool along_first = Expr.Saved.ExprOpCodes == Prim::CompressFirst;
    EmptyResult e;
    e.empty = true;
    if (rank <= 1) {
        v.FirstLength = 0;
    } else if (first >= 0 && more >= 0) {
        std::vector<double> lengths(NCVTAIL.begin() + whole(more), NCVTAIL.begin() + whole(more) + rank - 1);
        if (along_first) {
            v.FirstLength = 0;
        } else {
            v.FirstLength = whole(first);
            lengths.back() = 0;
        }
        v.MoreLengths = put_reals(lengths);
    } else {
        e.source = source;
        e.zero_axis = along_first ? 0 : rank - 1;
    }
    bind_value(v, e);
}

// ---- BOOL2INT ----------------------------------------------------------

namespace {

enum class Side { Left, Right, Third };

struct OperandFields {
    OperandInfo& info;
    int* type;            // nullptr for the third operand
    double constant;
    double var;
    void set_constant(double c) const;
    Side side;
};

void OperandFields::set_constant(double c) const
{
    switch (side) {
    case Side::Left: Expr.Saved.LeftOpConst = static_cast<int>(c); break;
    case Side::Right: Expr.Saved.RightOpConst = static_cast<int>(c); break;
    case Side::Third: Expr.Saved.ThirdOpConst = c; break;
    }
}

OperandFields fields(Side side)
{
    switch (side) {
    case Side::Left:
        return {Naming.LeftOpInfo, &Naming.LeftOpTypes, double(Expr.Saved.LeftOpConst), double(Expr.Saved.LeftOpVar),
                side};
    case Side::Right:
        return {Naming.RightOpInfo, &Naming.RightOpTypes, double(Expr.Saved.RightOpConst),
                double(Expr.Saved.RightOpVar), side};
    case Side::Third: break;
    }
    return {Naming.ThirdOpInfo, nullptr, Expr.Saved.ThirdOpConst, Expr.Saved.ThirdOpVar, side};
}

// The integer place of a copy of rank `rank`, or the given one; never the
// target nor the place that holds the other operand's copy.
int copy_place(int preferred, int avoid)
{
    const int T = Naming.TARG;
    if (preferred != T)
        return preferred;
    for (int p : {array_temp(IntMatrixTemp), array_temp(IntVectorTemp), FirstScratchVar + TypeInt})
        if (p != T && p != avoid && !(p == FirstScratchVar + TypeInt && buffer_held(TypeInt)))
            return p;
    ERROR("INTERNAL ERROR: BOOL2INT COPY INTO ITS TARGET.");
}

int natural_place(const OperandInfo& info) { return array_temp(info.Rank >= 2 ? IntMatrixTemp : IntVectorTemp); }

// Converts one operand; false when it has one element and stays as it is.
bool convert(Side side, int preferred = -1, int avoid = -1)
{
    const OperandFields f = fields(side);
    if (side != Side::Third && f.info.Count == 1)
        return false;
    if (whole(f.constant) == BoolPairConst) {
        f.info = {TypeInt, 1, 1, IntPairConst, 2};
        f.set_constant(IntPairConst);
        if (f.type != nullptr)
            *f.type = TypeInt;
        return true;
    }
    const int P = copy_place(preferred >= 0 ? preferred : natural_place(f.info), avoid);
    // An operand in the boolean buffer that is also the target: naming the
    // target gave the buffer the result's rank, while the copy is of the
    // operand's, which the operand's description still holds.
    const bool in_buffer = f.constant < 0 && whole(f.var) == FirstScratchVar + TypeBool;
    const double buffer_rank = Naming.REGRNK[TypeBool];
    if (in_buffer)
        Naming.REGRNK[TypeBool] = f.info.Rank;
    GENSTORE(Naming, {P}, {f.constant, f.var, double(TypeBool)});
    if (in_buffer)
        Naming.REGRNK[TypeBool] = buffer_rank;
    f.info = {TypeInt, f.info.Rank, 0, P, f.info.Count};
    if (f.type != nullptr)
        *f.type = TypeInt;
    return true;
}

// The place the right operand's copy takes in a both-operands request.
int right_copy_place()
{
    if (whole(Expr.Saved.RightOpConst) == BoolPairConst)
        return -1;
    return natural_place(Naming.RightOpInfo);
}

void name_operands(char request)
{
    switch (request) {
    case 'R': SETNAMES(Naming, 0, 4); break;
    case 'O': SETNAMES(Naming, 1, 1); break;
    case 'P': TRANSFAD(Naming, 'R'); break;
    default: SETNAMES(Naming, 0, 0); break;
    }
}

}  // namespace

void BOOL2INT(NamingState& n, char request)
{
    switch (request) {
    case 'R':
    case 'O':
    case 'P':
        if (convert(Side::Right))
            name_operands(request);
        return;
    case 'L':
        if (convert(Side::Left))
            name_operands(request);
        return;
    case 'I': convert(Side::Third); return;
    default: break;
    }
    if (n.RightOpInfo.Type != TypeBool || n.RightOpInfo.Count == 1) {
        if (convert(Side::Left))
            name_operands(request);
        return;
    }
    if (n.LeftOpInfo.Count == 1) {
        convert(Side::Right);
        name_operands(request);
        return;
    }
    const int right_place = right_copy_place();
    // The integer buffer, unless it is the target or holds the right
    // operand of an enclosing operation.
    int left_place = FirstScratchVar + TypeInt;
    if (left_place == n.TARG || buffer_held(TypeInt)) {
        left_place = array_temp(right_place == array_temp(IntMatrixTemp) ? IntVectorTemp : IntMatrixTemp);
        if (left_place == n.TARG)
            ERROR("INTERNAL ERROR: BOOL2INT COPY INTO ITS TARGET.");
    }
    convert(Side::Left, left_place, right_place);
    convert(Side::Right, -1, n.LeftOpInfo.Number);
    name_operands(request);
}

void integer_copies(NamingState& n, char request)
{
    const int kept = n.KeepResultNames;
    n.KeepResultNames = 1;
    BOOL2INT(n, request);
    n.KeepResultNames = kept;
}

}  // namespace kav
