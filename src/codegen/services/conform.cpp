#include "codegen/services/conform.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/typeshape/shapes.h"
#include "codegen/bookkeeping.h"
#include "codegen/cad.h"
#include "codegen/collisions.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/genstore.h"
#include "codegen/services/numbers.h"
#include "codegen/temps.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr double Tolerance = 1e-13;
constexpr int BufferResultBase = 20;  // 20 + t: the result stays in buffer t
constexpr int OtherResult = 24;
constexpr int BufferTargetFormat = -1;  // a buffer target is never fixed-size

int whole(double x) { return real_to_int(x); }

bool is_buffer(int v) { return v >= FirstScratchVar && v < FirstScalarTempVar; }
bool contains(const std::vector<int>& list, int n) { return std::find(list.begin(), list.end(), n) != list.end(); }

bool tolerantly_equal(double a, double b)
{
    return std::fabs(a - b) <= Tolerance * std::max(std::fabs(a), std::fabs(b));
}
bool rank_above_one(double rank)
{
    return !(rank < 1 || std::fabs(rank - 1) <= Tolerance * std::max(1.0, std::fabs(rank)));
}

// The cad slots of the value in scratch buffer variable k (4..7): its
// count, and the length of its axis m.
int count_slot(int k) { return cad_slot::var_count(k); }
int axis_slot(int k, int m) { return cad_slot::var_length(k, m); }
std::string cad(int slot) { return cad_slot::slot_text(slot); }
std::string dims(int var, int m) { return "v" + num(var) + ".dims[" + num(m) + "]"; }

// The lengths of the further axes of a shape, from NCVTAIL.
double further_product(double more, int rank)
{
    double p = 1;
    for (int k = 0; k < rank - 1; ++k)
        p *= NCVTAIL[whole(more) + k];
    return p;
}

// The element count of a fixed-size array of shape s.
double fixed_size_count(int s)
{
    const double rank = ShapeRank[s];
    if (!rank_above_one(rank))
        return ShapeFirstLength[s];
    return ShapeFirstLength[s] * further_product(ShapeMoreLengths[s], whole(rank));
}

// The C text of the count of `info` as GEN0C reads it; a fixed-size
// array's count comes with the blank that GEN0C writes before it.
std::string count_text(const NamingState& n, int source, const OperandInfo& info, bool fixed_blank)
{
    const int k = info.Number;
    switch (source) {
    case CountOfConstant: return num(info.Type == TypeChar ? StrLength[k] : static_cast<long long>(ConstLength[k]));
    // A buffer's known count has no run-time slot: only an open one is kept.
    case CountOfBuffer: {
        const double known = n.BufferLen[k - FirstScratchVar];
        return known >= 0 ? num(static_cast<long long>(known)) : cad(count_slot(k));
    }
    default: break;
    }
    if (VSTOFMT[k] == StoreFixedArray)
        return (fixed_blank ? " " : "") + num(static_cast<long long>(fixed_size_count(VarShape[k])));
    // A one-element array held as a C scalar.
    if (VSTOFMT[k] == StoreScalar)
        return "1";
    return "v" + num(k) + ".reall";
}

// ---- the state of one check ---------------------------------------------

// One argument of the node.
struct Operand {
    const OperandInfo& info;
    int var;       // negative for a constant
    int constant;  // negative for a variable
    bool in_buffer;
    bool is_target;
    bool singleton;
};

Operand make_operand(NamingState& n, const OperandInfo& info, int var, int constant)
{
    // The operand's description decides a constant: the list's record may
    // still carry the variable number an earlier operation left in it, or
    // no number at all for a constant that folding put in its place.
    if (info.IsConstant == 1 && constant < 0)
        constant = info.Number;
    const bool variable = constant < 0;
    const bool singleton = info.Rank == 0 || (info.Rank <= 2 && info.Count == 1);
    if (!variable)
        var = -1;
    return {info, var, constant, variable && is_buffer(var), variable && var == n.TARG, singleton};
}

struct Check {
    int node = -1;
    bool X = false;  // an operand node is a scalar or a one-element vector
    bool target_in_buffer = false;
    int t = -1;       // TargetTypes
    int format = -1;  // the target's storage format
    Operand left, right;
};

// The check of the node in hand, its operands described.
Check check_of_node_in_hand(NamingState& n)
{
    const ExprListSaved& e = Expr.Saved;
    return {n.ExprNodes.front(),
            false,
            false,
            -1,
            -1,
            make_operand(n, n.LeftOpInfo, e.LeftOpVar, e.LeftOpConst),
            make_operand(n, n.RightOpInfo, e.RightOpVar, e.RightOpConst)};
}

// Where the result's dimensions come from: a variable, or a constant.
struct DimsSource {
    int rank;
    int var;
    int constant;
};

bool operand_is_target() { return Expr.Saved.LeftIsTarget != 0 || Expr.Saved.RightIsTarget != 0; }
bool in_stream_tail(int n) { return contains(StreamTailNodes, n); }
// Inside a fused stream at a node that does not end it.
bool inside_stream(int n) { return FuseScalars != 0 && !in_stream_tail(n); }

// The right operand is the value that the stream's earlier operations
// left pending: r0 holds its count, which may exceed the count of the
// variable that stands for it when one of them had one element.
bool right_is_pending(const Check& k)
{
    return FuseScalars != 0 && k.right.var >= 0 && k.right.var == Expr.Saved.StreamOpVar &&
           !contains(StreamHeadNodes, k.node) && !contains(Stream.StoredOperandNodes, k.node);
}

bool is_x_shape(int node) { return NodeShape[node] == ScalarShape || NodeShape[node] == OneElementShape; }

// The count of a scratch-buffer target recorded or loaded: known, it must
// fit; open, the generated program tests r0.
void check_buffer(const Check& k, double count) { ensure_scratch_capacity(k.t, whole(count), "r0"); }

// The operand flags, and the type and result code of the target.
int take_target(NamingState& n, Check& k)
{
    const int T = n.TARG;
    const int e = NodeLink[k.node];
    k.X = is_x_shape(OpRight[e]) || (OpLeft[e] >= 0 && is_x_shape(OpLeft[e]));
    Expr.Saved.LeftIsTarget = k.left.is_target ? 1 : 0;
    Expr.Saved.RightIsTarget = k.right.is_target ? 1 : 0;
    k.target_in_buffer = is_buffer(T);
    if (!k.target_in_buffer) {
        k.t = n.TargetTypes = VarType[T];
        k.format = VSTOFMT[T];
        Expr.Unsaved.ttyp = k.t;
        return OtherResult;
    }
    k.t = n.TargetTypes = T - FirstScratchVar;
    k.format = BufferTargetFormat;
    Expr.Unsaved.ttyp = k.t;
    if (!operand_is_target()) {
        Expr.Saved.BufferMoreLengths[k.t] = -1;
        Expr.Saved.BufferFirstLength[k.t] = -1;
        n.BufferLen[k.t] = -1;
    }
    return BufferResultBase + k.t;
}

// ---- the tail and the buffer bookkeeping --------------------------------

void dims_lines(NamingState& n, int form, const Check& k, const DimsSource& d)
{
    if (d.constant >= 0) {
        StoreTargets = {n.TARG};
        StoreTargetTypes = {k.t};
        GENMC(form, 0, d.constant);
        return;
    }
    DimsTargetVar = n.TARG;
    GENM(form, 0, d.rank, d.var, 0);
}

// The result's dimensions and heap block of a descriptor target.
void tail(NamingState& n, const Check& k, const DimsSource& d)
{
    if (k.target_in_buffer || k.format <= StoreFixedArray || operand_is_target())
        return;
    if (FuseScalars != 0 && !contains(Stream.StoredStreamNodes, k.node) && !in_stream_tail(k.node))
        return;
    if (rank_above_one(d.rank))
        dims_lines(n, 2, k, d);
    INCHEAPP(n, 0, n.TARG);
}

// An operand that is the scratch-buffer target itself, of open length,
// may hold one element while r0 counts more (its length was extended to
// the other's): its element fills the r0 elements the loop reads, before
// the count line overwrites the operand's count with r0.
bool open_target_operand(const Operand& o)
{
    return o.is_target && o.in_buffer && o.info.Rank == 1 && o.info.Count < 0;
}

void fill_single_target_operand(NamingState& n, const Check& k)
{
    for (const Operand* o : {&k.left, &k.right}) {
        if (!open_target_operand(*o))
            continue;
        const std::string buffer = "v" + num(n.TARG);
        GEN("  if (" + cad(count_slot(n.TARG)) + "==1 && r0!=1) {");
        ensure_scratch_capacity(k.t, -1, "r0");
        if (k.t == TypeBool) {
            GEN("    t = " + buffer + "[0] < 0 ? -1 : 0;");
            GEN("  for (v1=0; v1<((r0+31)>>5); v1++)");
        } else {
            GEN("  for (v1=0; v1<r0; v1++)");
        }
        GEN("    " + buffer + "[v1] = " + (k.t == TypeBool ? "t" : buffer + "[0]") + ";}");
        return;
    }
}

// The count line of a scratch-buffer target whose count is open at
// compile time (r0 holds it), with its capacity test.
void buffer_count_line(NamingState& n, const Check& k, double known_count = -1)
{
    fill_single_target_operand(n, k);
    GEN("  " + cad(count_slot(n.TARG)) + "=r0;");
    check_buffer(k, known_count);
}

// The rank, count and dimensions of a scratch-buffer target; then
// the tail.  `known_count` is the count when the compiler knows it: the
// buffer keeps it, so that the operations that read the value count it
// without reading its count slot back (its lengths stay in the slots).
void buffer_then_tail(NamingState& n, const Check& k, const DimsSource& d, double known_count = -1)
{
    if (k.target_in_buffer && !inside_stream(k.node)) {
        n.REGRNK[k.t] = d.rank;
        if (n.BufferLen[k.t] >= 0)
            return;
        buffer_count_line(n, k, known_count);
        if (known_count >= 0)
            n.BufferLen[k.t] = whole(known_count);
        if (rank_above_one(d.rank))
            dims_lines(n, 1, k, d);
    }
    tail(n, k, d);
}

// ---- case A: two singletons ---------------------------------------------

void both_singletons(NamingState& n, const Check& k)
{
    const int MR = std::max(k.left.info.Rank, k.right.info.Rank);
    const int T = n.TARG;
    bool new_scalar = false;
    if (k.target_in_buffer) {
        n.REGRNK[k.t] = MR;
        if (MR == 1) {
            // The element loop that follows counts with r0; the readers of
            // the buffer know its one element.
            n.BufferLen[k.t] = 1;
            GEN("  r0 =1;");
            GEN("  " + cad(count_slot(T)) + "= 1;");
            return;
        }
        new_scalar = true;
    } else if (k.format == StoreScalar) {
        return;
    } else if (k.format == StoreFixedArray) {
        ERROR("INTERNAL COMPILER ERROR IN TARG=1 FOR SINGLETON DATA.");
    } else if (MR <= 1) {
        GEN("  r0 =1;");
        INCHEAPP(n, 0, T);
        return;
    } else {
        if (!tolerantly_equal(ShapeRank[VarShape[T]], MR))
            ERROR("RANK ERROR");
        new_scalar = true;
        // The descriptor still takes the value: the end of the operation
        // stores the temporary into it, as after a change of target.
        ReplacedTARG = T;
        Expr.Unsaved.SmallResultInDescriptor = 1;
    }
    if (new_scalar)
        n.TARG = GETTARG(NodeShape[k.node], NodeType[k.node]);
}

// ---- case B: one singleton ----------------------------------------------

// The count of the other operand S: K, its first length F and the start M
// of its further lengths in NCVTAIL; negative where open.
struct Extent {
    double K = -1, F = -1, M = -1;
};

Extent extent_of(NamingState& n, const Operand& S)
{
    const int NR = S.info.Rank;
    Extent x;
    if (S.constant >= 0) {
        x.K = S.info.Type == TypeChar ? StrLength[S.constant] : ConstLength[S.constant];
    } else if (S.in_buffer) {
        const int b = S.var - FirstScratchVar;
        x.K = n.BufferLen[b];
        if (NR != 1) {
            x.F = Expr.Saved.BufferFirstLength[b];
            x.M = Expr.Saved.BufferMoreLengths[b];
        }
    } else {
        const int s = VarShape[S.var];
        x.F = ShapeFirstLength[s];
        x.K = x.F;
        if (NR != 1) {
            x.M = ShapeMoreLengths[s];
            if (x.M < 0)
                x.K = -2;
            else if (x.F >= 0)
                x.K = std::floor(x.F * further_product(x.M, NR) + Tolerance);
        }
    }
    return x;
}

void count_line(NamingState& n, const Operand& S, double K)
{
    if (K >= 0)
        GEN0(n, 1, K);
    else
        GEN0(n, 0, S.var);
}

// The single element in the scratch buffer that the result fills, beside
// an operand of more elements: the loop's first store would overwrite it
// before the later elements read it, and the buffer takes the other
// operand's shape.  The element is read from a copy, and the buffer is
// the target as it is for any other operand pair.
void free_singleton_buffer(const Check& k, const Operand& S)
{
    if (!k.target_in_buffer || S.is_target || !operand_is_target())
        return;
    const bool left = Expr.Saved.LeftIsTarget != 0;
    OperandCopy(left ? 1 : 0, left ? k.left.var : k.right.var);
    Expr.Saved.LeftIsTarget = 0;
    Expr.Saved.RightIsTarget = 0;
}

void one_singleton(NamingState& n, const Check& k, const Operand& S)
{
    free_singleton_buffer(k, S);
    const Extent x = extent_of(n, S);
    // A singleton in the scratch buffer that receives the result: the
    // buffer takes the other operand's count and shape, as a buffer
    // target that holds no operand does.
    const bool singleton_in_target = k.target_in_buffer && !S.is_target && FuseScalars == 0;
    if (singleton_in_target) {
        Expr.Saved.BufferMoreLengths[k.t] = -1;
        Expr.Saved.BufferFirstLength[k.t] = -1;
        n.BufferLen[k.t] = -1;
    } else if (operand_is_target()) {
        // The loops of comparisons and logical functions count with r0.
        if (FuseScalars == 0)
            count_line(n, S, x.K);
        return;
    }
    const int NR = S.info.Rank;
    if (S.in_buffer && NR != 1 && k.format > StoreFixedArray) {
        DimsTargetVar = n.TARG;
        GENM(2, 0, NR, S.var, 0);
    }
    const DimsSource d{NR, S.var, S.constant};
    if (NR <= 1 && x.K >= 0) {
        GEN0(n, 1, x.K);
        if (k.target_in_buffer) {
            check_buffer(k, x.K);
            Expr.Saved.BufferFirstLength[k.t] = x.K;
            n.BufferLen[k.t] = x.K;
            n.REGRNK[k.t] = NR;
            return;
        }
        tail(n, k, d);
        return;
    }
    if (S.constant >= 0) {
        GEN0(n, 1, x.K);
        buffer_then_tail(n, k, d, x.K);
        return;
    }
    if (!S.in_buffer && VSTOFMT[S.var] == StoreFixedArray) {
        const double K = x.F * further_product(x.M, NR);
        if (k.target_in_buffer) {
            check_buffer(k, K);
            n.REGRNK[k.t] = NR;
            Expr.Saved.BufferFirstLength[k.t] = x.F;
            Expr.Saved.BufferMoreLengths[k.t] = x.M;
            n.BufferLen[k.t] = K;
            GEN0(n, 1, K);
            return;
        }
        GEN0(n, 1, K);
        buffer_then_tail(n, k, d, K);
        return;
    }
    if (x.K >= 0) {
        GEN0(n, 1, x.K);
        buffer_then_tail(n, k, d, x.K);
        return;
    }
    // Open: the count the variable holds at run time, unless it is the
    // stream's pending value, whose count r0 holds already.
    const bool pending = &S == &k.right && right_is_pending(k);
    if (!pending)
        GEN0(n, 0, S.var);
    buffer_then_tail(n, k, d);
}

// ---- case D: two vectors ------------------------------------------------

double vector_length(NamingState& n, const Operand& o)
{
    if (o.constant >= 0)
        return o.info.Type == TypeChar ? StrLength[o.constant] : ConstLength[o.constant];
    if (o.in_buffer)
        return n.BufferLen[o.var - FirstScratchVar];
    return ShapeFirstLength[VarShape[o.var]];
}

// r0 holds the count of one side, `other` is the other side, of count
// `known` when the compiler knows it.  A count of 1 on either side stands
// for every element of the other side, so r0 ends with the longer count;
// any other difference is a length error.  A value in a scratch buffer
// whose count is known has nothing in its count slot.
void count_test(NamingState& n, const Operand& other, double known)
{
    const int source = other.in_buffer ? CountOfBuffer : other.var < 0 ? CountOfConstant : CountOfVariable;
    const std::string C =
        other.in_buffer && known >= 0 ? num(static_cast<long long>(known)) : count_text(n, source, other.info, false);
    GEN("  if (r0!=" + C + ") {if (r0==1) r0= " + C + ";");
    GEN("  else if (" + C + "!=1)");
    GENLE();
    GEN("}");
}

void two_vectors(NamingState& n, const Check& k, const DimsSource& d)
{
    const double LL = vector_length(n, k.left), RL = vector_length(n, k.right);
    const double known = std::max(LL, RL);
    // An operand of open length in the target buffer may hold one element
    // that stands for the other side's known count: the buffer takes its
    // count (and that element fills it) only after the count test.
    const bool filled = k.target_in_buffer && known >= 0 && (LL < 0 || RL < 0) &&
                        (open_target_operand(k.left) || open_target_operand(k.right));
    if (k.target_in_buffer && !filled) {
        n.REGRNK[k.t] = 1;
        n.BufferLen[k.t] = known;
        if (known >= 0)
            check_buffer(k, known);
    }
    if (LL >= 0 && RL >= 0) {
        if (!tolerantly_equal(LL, RL))
            ERROR("LENGTH ERROR");
        if (k.format == StoreFixedArray || k.target_in_buffer)
            return;
        tail(n, k, d);
        return;
    }
    if (!k.X)
        count_test(n, right_is_pending(k) ? k.left : k.right, right_is_pending(k) ? LL : RL);
    buffer_then_tail(n, k, d, filled ? known : -1);
}

// ---- arrays of equal rank 2 or more -------------------------------------

// An operand's first length F and the start M of its further lengths.
struct ArrayLengths {
    double F = -1, M = -1;
    std::vector<double> more;  // axes 1 .. R-1, -1 each when M is open
};

ArrayLengths array_lengths(const Operand& o, int R)
{
    ArrayLengths a;
    if (o.constant >= 0) {
        const int s = o.info.Type == TypeChar ? StrShape[o.constant] : ConstShape[o.constant];
        a.F = ShapeFirstLength[s];
        a.M = ShapeMoreLengths[s];
    } else if (o.in_buffer) {
        a.F = Expr.Saved.BufferFirstLength[o.var - FirstScratchVar];
        a.M = Expr.Saved.BufferMoreLengths[o.var - FirstScratchVar];
    } else {
        a.F = ShapeFirstLength[VarShape[o.var]];
        a.M = ShapeMoreLengths[VarShape[o.var]];
    }
    for (int k = 0; k < R - 1; ++k)
        a.more.push_back(a.M >= 0 ? NCVTAIL[whole(a.M) + k] : -1);
    return a;
}

void record_buffer_array(NamingState& n, const Check& k, int R, const ArrayLengths& L, const ArrayLengths& Rt)
{
    const int t = k.t;
    n.REGRNK[t] = R;
    n.BufferLen[t] = -1;
    Expr.Saved.BufferMoreLengths[t] = std::max(L.M, Rt.M);
    Expr.Saved.BufferFirstLength[t] = std::max(L.F, Rt.F);
    const double F = Expr.Saved.BufferFirstLength[t], M = Expr.Saved.BufferMoreLengths[t];
    if (F >= 0 && M >= 0) {
        n.BufferLen[t] = F * further_product(M, R);
        check_buffer(k, n.BufferLen[t]);
    }
}

// One result axis: a known length, or the left operand's.
void result_axis(NamingState& n, const Check& k, int a, double known)
{
    if (known >= 0)
        TGEN(a, 1, k.target_in_buffer, n.TARG, known);
    else
        TGEN(a, 0, k.target_in_buffer, n.TARG, k.left.var);
}

// An axis length the compiler knows of a constant, or of a value in a
// scratch buffer, whose cad slots need not hold it.
bool held_at_compile_time(const Operand& o, double length) { return length >= 0 && (o.constant >= 0 || o.in_buffer); }

// The test of axis a: of the right operand when `right_first`, else of the
// left one, against the other's known length or the same axis of the
// other's variable.  A side whose length only the compiler holds is not
// read: the other side is tested against it.
void axis_test(const Check& k, int a, bool right_first, double left_length, double right_length)
{
    if (right_first && held_at_compile_time(k.right, right_length))
        right_first = false;
    else if (!right_first && held_at_compile_time(k.left, left_length))
        right_first = true;
    const Operand& tested = right_first ? k.right : k.left;
    const Operand& other = right_first ? k.left : k.right;
    const double known = right_first ? left_length : right_length;
    if (known >= 0)
        TGENC(a, 1, tested.in_buffer, tested.var, known);
    else
        TGENC(a, 0, tested.in_buffer, tested.var, other.var);
    GENLE();
}

void two_arrays(NamingState& n, const Check& k, int R, const DimsSource& d)
{
    const ArrayLengths L = array_lengths(k.left, R), Rt = array_lengths(k.right, R);
    // A value in a scratch buffer whose count is known has no count in its
    // slot; taken before the target's buffer is given the result.
    const double right_count = k.right.in_buffer ? extent_of(n, k.right).K : -1;
    const double left_count = k.left.in_buffer ? extent_of(n, k.left).K : -1;
    if (k.target_in_buffer)
        record_buffer_array(n, k, R, L, Rt);
    // A fixed-size target has its count and lengths already; so has a
    // scalar one, the element of a one-element array.
    const bool fixed = k.format == StoreFixedArray || k.format == StoreScalar;
    const bool K = (k.target_in_buffer && n.BufferLen[k.t] >= 0) || fixed;
    if (L.F >= 0 && Rt.F >= 0 && !tolerantly_equal(L.F, Rt.F))
        ERROR("LENGTH ERROR");
    const bool is_target = operand_is_target();
    if (!is_target && !K) {
        if (k.right.constant >= 0)
            GEN0(n, 1, k.right.info.Count);
        else
            count_line(n, k.right, right_count);
        if (!inside_stream(k.node))
            result_axis(n, k, 0, L.F);
    }
    if (!(L.F >= 0 && Rt.F >= 0) && !k.X) {
        axis_test(k, 0, L.F >= 0 || k.right.is_target, L.F, Rt.F);
    }
    if (L.M >= 0 && Rt.M >= 0) {
        if (L.more != Rt.more)
            ERROR("LENGTH ERROR");
        if (!fixed)
            for (int a = 1; a < R; ++a)
                TGEN(a, 1, k.target_in_buffer, n.TARG, Rt.more[a - 1]);
        // The buffer's count is open: the readers of the value take it
        // from its slot.
        if (k.target_in_buffer && n.BufferLen[k.t] < 0 && !inside_stream(k.node))
            buffer_count_line(n, k);
        tail(n, k, d);
        return;
    }
    for (int a = 1; a < R; ++a) {
        if (!is_target && !K && !inside_stream(k.node))
            result_axis(n, k, a, L.more[a - 1]);
        if (k.X)
            continue;
        axis_test(k, a, k.right.is_target || (K && L.M >= 0), L.more[a - 1], Rt.more[a - 1]);
    }
    // Inside a stream the buffer gets no count line: a count known of an
    // operand in a buffer (the lengths being open) is the result's, and
    // the stream's later operations count the value with it rather than
    // read a slot that nothing wrote.
    if (k.target_in_buffer && n.BufferLen[k.t] < 0 && inside_stream(k.node)) {
        const double known = right_count >= 0 ? right_count : left_count;
        if (known >= 0)
            n.BufferLen[k.t] = whole(known);
    }
    buffer_then_tail(n, k, d);
}

// ---- case C: neither a singleton ----------------------------------------

void no_singleton(NamingState& n, const Check& k)
{
    const OperandInfo& li = k.left.info;
    // Beside the stream's pending value r0 holds its count already: the
    // left operand is tested against it.
    if (li.Rank > 1 || !right_is_pending(k))
        GENR0(n.LeftOpTypes, li.IsConstant, li.Number, li.Count);
    else if (k.right.info.Count >= 0)
        // A count known here is in no slot: the stream's first operation,
        // on a value of fixed size, left none in r0.
        GENR0(n.RightOpTypes, 0, k.right.info.Number, k.right.info.Count);
    if (k.right.info.Rank != li.Rank)
        ERROR("RANK ERROR");
    const DimsSource d{li.Rank, k.left.var, k.left.constant};
    if (li.Rank <= 1)
        two_vectors(n, k, d);
    else
        two_arrays(n, k, li.Rank, d);
}

// ---- a count required of the result -------------------------------------

// The count of the node's result when its shape row knows it, a scalar or
// a vector; -1 otherwise.
double node_count(int node)
{
    const int s = NodeShape[node];
    if (s < 0 || ShapeRank[s] < 0)
        return -1;
    if (tolerantly_equal(ShapeRank[s], 0))
        return 1;
    if (!tolerantly_equal(ShapeRank[s], 1))
        return -1;
    return ShapeFirstLength[s] >= 0 ? ShapeFirstLength[s] : -1;
}

// Whether an operand of open count names a variable or buffer that holds
// its count at run time.
bool names_a_count(const Operand& o)
{
    const int v = o.info.Number;
    return o.in_buffer || (v >= 0 && v < static_cast<int>(VSTOFMT.size()));
}

// The C text of the run-time count of an operand whose count is open.
std::string open_count_text(NamingState& n, const Check& k, const Operand& o)
{
    if (&o == &k.right && right_is_pending(k))
        return "r0";
    return count_text(n, o.in_buffer ? CountOfBuffer : CountOfVariable, o.info, false);
}

}  // namespace

double CKREQUIRED(NamingState& n)
{
    const double N = node_count(n.ExprNodes.front());
    if (N < 0)
        return -1;
    const Check k = check_of_node_in_hand(n);
    // The largest count known of an operand, and the texts of the open ones.
    double known = -1;
    std::vector<std::string> open;
    for (const Operand* o : {&k.left, &k.right}) {
        if (o->singleton || o->info.Count >= 0) {
            known = std::max(known, o->singleton ? 1.0 : static_cast<double>(o->info.Count));
            continue;
        }
        // The axis tests of arrays compare their lengths; an operand that
        // names no variable has no count to test.
        if (o->info.Rank > 1 || !names_a_count(*o))
            return -1;
        open.push_back(open_count_text(n, k, *o));
    }
    // A known count of more than one element (or of none) is the
    // result's: the count test of SFSHAPECK compares the open operand
    // with it, and the analysis has refused a requirement that differs.
    if (known > 1 || known == 0 || open.empty())
        return -1;
    const std::string count = num(whole(N));
    std::string test;
    if (open.size() == 1 || N == 1) {
        for (const std::string& c : open)
            test += (test.empty() ? "" : " || ") + c + "!=" + count;
    } else {
        // Either count may be 1 and stand for every element of the other;
        // the longer one is the result's.
        const std::string& a = open[0];
        const std::string& b = open[1];
        test = "(" + a + "!=" + count + " && " + b + "!=" + count + ") || (" + a + "!=" + count + " && " + a +
               "!=1) || (" + b + "!=" + count + " && " + b + "!=1)";
    }
    GEN("  if (" + test + ")");
    GENLE();
    return N;
}

void KEEPREQUIRED(NamingState& n, double count)
{
    if (count < 0 || !is_buffer(n.TARG) || inside_stream(n.ExprNodes.front()))
        return;
    const int t = n.TARG - FirstScratchVar;
    if (n.BufferLen[t] >= 0 || !tolerantly_equal(n.REGRNK[t], 1))
        return;
    n.BufferLen[t] = count;
    Expr.Saved.BufferFirstLength[t] = count;
}

void CKEMPTY(NamingState& n)
{
    const Check k = check_of_node_in_hand(n);
    for (const Operand* o : {&k.left, &k.right}) {
        if (o->singleton)
            continue;
        if (o->info.Count >= 0) {
            if (o->info.Count > 1)
                ERROR("LENGTH ERROR");
            continue;
        }
        if (!names_a_count(*o))
            continue;
        GEN("  if (" + open_count_text(n, k, *o) + ">1)");
        GENLE();
    }
}

GenResult SFSHAPECK(const GenRequest& request, NamingState& n)
{
    if (request.TARG == 0)
        return {.GenReturn = OtherResult};
    Check k = check_of_node_in_hand(n);
    const int result = take_target(n, k);
    const bool both = k.left.singleton && k.right.singleton;
    if (both)
        both_singletons(n, k);
    else if (k.left.singleton)
        one_singleton(n, k, k.right);
    else if (k.right.singleton)
        one_singleton(n, k, k.left);
    else
        no_singleton(n, k);
    return {.GenReturn = result, .BothSingletons = both};
}

void GENR0(int type, int, int number, int count)
{
    if (count >= 0)
        GEN("  r0=" + num(count) + ";");
    else if (number > 7)
        GEN("r0= v" + num(number) + ".reall;");
    else
        GEN("r0= cad[" + num(cad_slot::buffer_count(type)) + "];");
}

std::string operand_count_text(const NamingState& n, int source, const OperandInfo& info)
{
    return count_text(n, source, info, false);
}

void GEN0C(NamingState& n, int source, const OperandInfo& info)
{
    const std::string singleton_clause = n.LeftOpInfo.Rank < 2 ? " && r0!=1" : "";
    GEN("  if (r0!=" + count_text(n, source, info, true) + singleton_clause + ")");
}

void TGEN(int axis, int known, double in_buffer, double var, double value)
{
    const int d = whole(var), s = whole(value);
    const std::string D = whole(in_buffer) != 0 ? cad(axis_slot(d, axis)) : dims(d, axis);
    std::string Q;
    if (known != 0)
        Q = num(s);
    else
        Q = s > 7 ? dims(s, axis) : cad(axis_slot(s, axis));
    GEN("  " + D + "=" + Q + ";");
}

void TGENC(int axis, int known, double in_buffer, double var, double value)
{
    const int d = whole(var), s = whole(value);
    const bool buffer = whole(in_buffer) != 0;
    std::string F;
    if (buffer) {
        F = cad(axis_slot(d, axis));
    } else if (known == 0 && VSTOFMT[d] == StoreFixedArray) {
        const int shape = VarShape[d];
        const double L = axis == 0 ? ShapeFirstLength[shape] : NCVTAIL[whole(ShapeMoreLengths[shape]) + axis - 1];
        F = num(static_cast<long long>(L));
    } else {
        F = dims(d, axis);
    }
    std::string G;
    if (known != 0)
        G = (buffer ? " " : "") + num(s);
    else
        G = " " + (s > 7 ? dims(s, axis) : cad(axis_slot(s, axis)));
    GEN("if (" + F + " !=" + G + ")");
}

}  // namespace kav
