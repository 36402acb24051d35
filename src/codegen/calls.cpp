// The call step of an expression list, and what the call graph tells it.
#include "codegen/calls.h"

#include <cmath>
#include <string>

#include "codegen/driver.h"
#include "codegen/emit.h"
#include "codegen/exprlist.h"
#include "codegen/exprwalk.h"
#include "codegen/genstate.h"
#include "codegen/head.h"
#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"
#include "codegen/segment.h"
#include "codegen/services/numbers.h"
#include "codegen/temps.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

// ---- the call graph --------------------------------------------------------

void refresh_call_reach()
{
    const int n = LSTFX + 1;
    CallReach r;
    r.functions = n;
    r.reaches.assign(n, std::vector<char>(n, 0));
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            r.reaches[a][b] = a < CallGraph.rows() && b < CallGraph.cols() && CallGraph.get(a, b);
    // The transitive closure, through every function k in turn.
    for (int k = 0; k < n; ++k)
        for (int a = 0; a < n; ++a)
            if (r.reaches[a][k])
                for (int b = 0; b < n; ++b)
                    if (r.reaches[k][b])
                        r.reaches[a][b] = 1;
    r.heap_restored.assign(n, 0);
    for (int f = 0; f < n; ++f) {
        bool all = FnConsFlowFlag[f];
        for (int g = 0; g < n && all; ++g)
            if (r.reaches[f][g] && !FnConsFlowFlag[g])
                all = false;
        r.heap_restored[f] = all;
    }
    Calls = std::move(r);
}

namespace {

bool known_function(int f)
{
    if (Calls.functions != LSTFX + 1)
        refresh_call_reach();
    return f >= 0 && f < Calls.functions;
}

}  // namespace

bool can_reach(int a, int b) { return known_function(a) && known_function(b) && Calls.reaches[a][b]; }

bool heap_top_restored(int f) { return known_function(f) && Calls.heap_restored[f]; }

namespace {

std::vector<double> reference(int constant, int var, int type)
{
    return {static_cast<double>(constant), static_cast<double>(var), static_cast<double>(type)};
}

// ---- the variables a recursive function keeps around a call --------------

// Those of f's parameters and header locals that are C globals: every
// activation of f shares them.
std::vector<int> shared_own_variables(int f)
{
    std::vector<int> vars;
    auto add = [&vars](int v) {
        if (contains(DeclaredVars, v) && VSTOFMT[v] >= StoreScalar && VSTOFMT[v] <= StoreArrayDescriptor &&
            !contains(vars, v))
            vars.push_back(v);
    };
    for (int node : {FnLeftParam[f], FnRightParam[f]})
        if (node != -1)
            add(NodeLink[node]);
    for (int k = 0; k < FnLocalCount[f]; ++k)
        add(FnFirstLocal[f] + k);
    return vars;
}

// The variables that the call of `callee` from the function in hand keeps.
std::vector<int> kept_around_call(int callee)
{
    const int f = Segment.GenFunction;
    if (!can_reach(f, f) || (callee != f && !can_reach(callee, f)))
        return {};
    return shared_own_variables(f);
}

std::string keep_name(int v) { return "keep" + num(v); }

// The declared elements of fixed-size array v: its count, for booleans
// the words that hold it.
long long fixed_elements(int v)
{
    double n = VarAllocSize[v];
    if (VarType[v] == TypeBool)
        n = std::ceil(n / 32 - 1e-13);
    return n < 1 ? 1 : static_cast<long long>(n);
}

// A block of its own holds the copies, so that each call has its own.
void keep_variables(const std::vector<int>& vars)
{
    if (vars.empty())
        return;
    GEN("  {");
    for (int v : vars) {
        const std::string k = keep_name(v);
        const std::string type = VarType[v] == TypeBool ? "int" : std::string(CTypeNames[VarType[v]]);
        switch (VSTOFMT[v]) {
        case StoreScalar: GEN("   " + type + " " + k + "= " + var_name(v) + ";"); break;
        case StoreFixedArray:
            GEN("   " + type + " " + k + "[" + num(fixed_elements(v)) + "]; memcpy(" + k + ", " + var_name(v) +
                ", sizeof " + k + ");");
            break;
        case StoreVectorDescriptor: GEN("   STOFM2 " + k + "= " + var_name(v) + ";"); break;
        default: GEN("   STOFM3 " + k + "= " + var_name(v) + ";"); break;
        }
    }
}

void restore_variables(const std::vector<int>& vars)
{
    if (vars.empty())
        return;
    for (int v : vars) {
        const std::string k = keep_name(v);
        if (VSTOFMT[v] == StoreFixedArray)
            GEN("  memcpy(" + var_name(v) + ", " + k + ", sizeof " + k + ");");
        else
            GEN("  " + var_name(v) + "= " + k + ";");
    }
    GEN("  }");
}

// ---- the arguments ---------------------------------------------------------

int parameter_of(int node) { return node == -1 ? -1 : NodeLink[node]; }

// The argument reaches the callee through the global parameter itself.
bool through_global(int p) { return contains(DeclaredVars, p) && VSTOFMT[p] <= StoreFixedArray; }

// A value parameter (format 0) takes a value: an operand that is not a
// C scalar gives its first element.
std::string value_text(int p, const OperandInfo& arg, const std::string& text)
{
    if (VSTOFMT[p] != StoreScalar || text.empty())
        return text;
    const bool scalar = arg.IsConstant == 1 ? arg.Count == 1
                                            : arg.Number >= FirstScalarTempVar && VSTOFMT[arg.Number] == StoreScalar;
    if (scalar)
        return text;
    // A packed boolean array holds its first element in the top bit of
    // its first word.
    return arg.Type == TypeBool ? word_bit_text(text + "[0]") : text + "[0]";
}

std::string argument_text(int p, int by_address, const OperandInfo& arg, const std::string& text)
{
    if (through_global(p))
        return "";
    // The empty constant's table is an integer one whatever the value's
    // type; the callee reads none of its elements.
    if (arg.IsConstant == 1 && arg.Number == EmptyConst && (VarType[p] == TypeReal || VarType[p] == TypeChar))
        return VarType[p] == TypeReal ? "(double *) " + text : "(char *) " + text;
    return std::string(static_cast<size_t>(by_address), '&') + value_text(p, arg, text);
}

void store_left_argument(int F, int LP)
{
    ExprListSaved& e = Expr.Saved;
    ExprListUnsaved& u = Expr.Unsaved;
    u.StoringCallArgument = 1;
    e.ArgumentIsLeft = 1;
    if (FnConsFlowFlag[F])
        u.RestoreR15 = 1;
    ListStore(Naming, {LP}, reference(e.LeftOpConst, e.LeftOpVar, Naming.LeftOpTypes));
    u.LeftArgIsScalar = u.ArgumentIsScalar;
    u.ArgumentIsScalar = 0;
    e.ArgumentIsLeft = 0;
    Naming.LeftOpInfo = CONVERT({static_cast<double>(e.LeftOpConst), static_cast<double>(e.LeftOpVar),
                                 static_cast<double>(Naming.LeftOpTypes)});
}

void store_right_argument(int F, int RP, int valence)
{
    ExprListSaved& e = Expr.Saved;
    ExprListUnsaved& u = Expr.Unsaved;
    if (valence == 1) {
        u.StoringCallArgument = 1;
        if (FnConsFlowFlag[F])
            u.RestoreR15 = 1;
    }
    ListStore(Naming, {RP}, reference(e.RightOpConst, e.RightOpVar, Naming.RightOpTypes));
    u.RightArgIsScalar = u.ArgumentIsScalar;
    e.RightOpRef = {static_cast<double>(e.RightOpConst), static_cast<double>(e.RightOpVar),
                    static_cast<double>(Naming.RightOpTypes)};
    Naming.RightOpInfo = CONVERT(e.RightOpRef);
    // The texts by which the arguments appear in the call; the call's own
    // target is named by the result store, so its names are left alone.
    const int kept = Naming.KeepResultNames;
    Naming.KeepResultNames = 1;
    SETNAMES(Naming, 0, valence == 1 ? 1 : 0);
    Naming.KeepResultNames = kept;
    u.ArgumentIsScalar = 0;
    u.StoringCallArgument = 0;
}

void emit_call_line(int F, int valence, int LP, int RP)
{
    std::string left, right;
    if (valence == 2)
        left = argument_text(LP, Expr.Unsaved.LeftArgIsScalar, Naming.LeftOpInfo, Naming.LeftArrayText);
    if (valence >= 1)
        right = argument_text(RP, Expr.Unsaved.RightArgIsScalar, Naming.RightOpInfo, Naming.RightArrayText);
    Naming.LeftArrayText = left;
    Naming.RightArrayText = right;
    GEN(GNAMZ(FunctionNameIndex[F]) + "(" + left + (!left.empty() && !right.empty() ? "," : "") + right + ");");
}

// The heap top back where the call found it; the array temporaries hold
// no value any more.
void restore_heap_top()
{
    const int a = FirstTempVar;
    GEN("  r15= oldr15;");
    GEN("  v" + num(a) + ".maxl= -1; v" + num(a + 1) + ".maxl= -1; v" + num(a + 2) + ".maxl= -1;");
    GEN("  v" + num(a + 3) + ".maxl= -1; v" + num(a + 4) + ".maxl= -1; v" + num(a + 5) + ".maxl= -1;");
}

// ---- the result ------------------------------------------------------------

char result_letter(int t) { return "iifc"[t]; }

// The result from where the calling convention leaves it into TARG;
// true when it went through a temporary.
bool store_result(int R)
{
    ExprListSaved& e = Expr.Saved;
    NamingState& n = Naming;
    n.REGRNK.fill(-1);
    n.BufferLen.fill(-1);
    e.BufferFirstLength.fill(-1);
    e.BufferMoreLengths.fill(-1);
    const int t = NodeType[R], s = NodeShape[R], W = NodeLink[R];
    // A variable known everywhere (an empty result) takes no store: the
    // call ran for its lines, and the code names the value by itself.
    if (n.TARG > 0 && VarValue[n.TARG] != -1)
        return false;
    if (n.TARG == 0)
        n.TARG = GETTARG(one_element_temp_shape(s), t);
    const int known = known_operation_value(R);
    if (VSTOFMT[n.TARG] == StoreScalar || VSTOFMT[W] != StoreScalar) {
        if (s >= 0) {
            n.REGRNK[t] = ShapeRank[s];
            e.BufferFirstLength[t] = ShapeFirstLength[s];
            e.BufferMoreLengths[t] = ShapeMoreLengths[s];
        }
        n.RightOpTypes = t;
        e.RightOpVar = W;
        e.RightOpConst = known;
        e.ThirdOpConst = known;
        ListStore(n, {n.TARG}, reference(e.RightOpConst, e.RightOpVar, t));
        e.SourceIsCallResult = 0;
        e.RightIsTarget = e.LeftIsTarget = 0;
        return false;
    }
    // A C scalar into a target that is not one: through a temporary.
    n.RightOpTypes = t;
    e.RightOpVar = GETTARG(one_element_temp_shape(s), t);
    GEN("  " + var_name(e.RightOpVar) + "= fret" + result_letter(t) + ";");
    e.SourceIsCallResult = 0;
    e.RightIsTarget = e.LeftIsTarget = 0;
    e.RightOpConst = known;
    ListStore(n, {n.TARG}, reference(e.RightOpConst, e.RightOpVar, t));
    return true;
}

}  // namespace

WalkStep ListWalk::defined_call()
{
    const int F = OpCode[e.ExprOps];
    const int valence = FnValence[F];
    const int LP = valence == 2 ? parameter_of(FnLeftParam[F]) : -1;
    const int RP = valence >= 1 ? parameter_of(FnRightParam[F]) : -1;
    e.ThirdOpConst = -1;
    Naming.RightArrayText.clear();
    Naming.LeftArrayText.clear();
    const std::vector<int> kept = kept_around_call(F);
    keep_variables(kept);
    if (valence == 2)
        store_left_argument(F, LP);
    if (valence >= 1)
        store_right_argument(F, RP, valence);
    const bool saves_heap = heap_top_restored(F);
    if (saves_heap)
        GEN("  oldr15= r15;");
    emit_call_line(F, valence, LP, RP);
    if (valence >= 1) {
        u.KeepTemps = valence == 1;
        PURGE();
    }
    if (saves_heap)
        restore_heap_top();
    restore_variables(kept);
    e.FirstOpPending = 0;
    const int R = FnResultNode[F];
    e.SourceIsCallResult = R != -1;
    if (R == -1) {
        e.SourceIsCallResult = 0;
        return WalkStep::ListBuilt;
    }
    if (store_result(R))
        IsAssignNode = 1;
    return WalkStep::AfterStore;
}

}  // namespace kav
