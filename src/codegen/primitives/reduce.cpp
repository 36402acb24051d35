#include "codegen/primitives/reduce.h"

#include <algorithm>
#include <string>

#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/naming.h"
#include "codegen/primitives/compare_text.h"
#include "codegen/primitives/scalar.h"
#include "codegen/result_binding.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// The functions whose identity is 1; every other reduction starts from 0.
constexpr Prim IdentityOne[] = {Prim::And,   Prim::BoolFn15, Prim::LessEq, Prim::GreaterEq,
                                Prim::Equal, Prim::Times,    Prim::Divide, Prim::Power};

std::string identity_of(int f)
{
    return std::any_of(std::begin(IdentityOne), std::end(IdentityOne), [f](Prim p) { return f == p; }) ? "1" : "0";
}

bool is_max_or_min(int c) { return c == Prim::Maximum || c == Prim::Minimum; }
bool is_comparison(int c) { return c >= code(Prim::Less) && c <= code(Prim::Equal); }
bool argument_boolean() { return Naming.RightOpInfo.Type == TypeBool; }
int kind_of(int derived) { return operator_kind_number(derived); }

// Times, max and min of booleans are and, or and and.
void boolean_rewrite(int derived, int f)
{
    if (!argument_boolean())
        return;
    int g = -1;
    if (f == Prim::Maximum)
        g = code(Prim::Or);
    else if (f == Prim::Times || f == Prim::Minimum)
        g = code(Prim::And);
    if (g >= 0)
        Expr.Saved.ExprOpCodes = 100 * kind_of(derived) + g;
}

[[noreturn]] void array_seam() { ERROR("Reduction on " + get_sym({ReduceState.ReduceFnCode}) + " not yet supported."); }

// A matrix whose reduction has one element: its elements, as a vector.
bool one_row_matrix()
{
    const NamingState& n = Naming;
    if (n.RRANK != 2 || n.ExprNodes.empty())
        return false;
    const int shape = NodeShape[n.ExprNodes.back()];
    return shape >= 0 && ShapeFirstLength[shape] == 1.0;
}

// A one-element boolean whose text indexes a word (in a buffer or a
// descriptor); a boolean scalar or constant holds its value as 0 or 1.
bool held_in_word()
{
    return Naming.RightOpTypes == TypeBool && Naming.RightOpInfo.Count == 1 &&
           Naming.RightElemText.find('[') != std::string::npos;
}

// A one-element boolean held in a word is read as its bit.
std::string singleton_value()
{
    const std::string& e = Naming.RightElemText;
    return held_in_word() ? "((unsigned)" + e + ">>31)" : e;
}

void singleton() { GEN("  " + Naming.ResultStoreText + singleton_value() + ";"); }

// The one step of the accumulator A: the element combined with A.
std::string step(int g, const std::string& A)
{
    const NamingState& n = Naming;
    if (is_comparison(g)) {
        const CompareMode mode = comparison_mode(g, n.RightOpTypes, A == "d" ? TypeReal : TypeInt, false);
        return comparison_condition(g, n.RightElemText, A, mode) + ";";
    }
    return n.RightElemText + OpTexts.OpText + A + OpTexts.OpSuffixText;
}

bool target_is_boolean_array()
{
    const int t = Naming.TARG;
    return Naming.TargetTypes == TypeBool && t >= 0 && t < static_cast<int>(VSTOFMT.size()) && VSTOFMT[t] > StoreScalar;
}

// From the last element to the first: A = x[N-1], then A = x[i] f A.
void accumulate(int g)
{
    const NamingState& n = Naming;
    const bool real = n.RightOpTypes == TypeReal || n.TargetTypes == TypeReal;
    const std::string A = real ? "d" : "t";
    const std::string& N = n.RightLenText;
    OpTexts.ReduceAccText = A;
    QMAXMIN({g});
    GEN("  if (" + N + "== 0) ");
    RQMAXMIN({g});
    GEN("  else {" + A + "= " + c8(n.RightOpInfo, "R" + N + "-1") + ";");
    GEN("  for (v1=" + N + "-2; v1>=0; v1--)");
    GEN("  " + A + "=" + step(g, A) + "}");
    GEN("  " + n.ResultName + "=" + A + ";");
    if (target_is_boolean_array())
        ERROR("The target type of the REDUCT is bool. & the length > 1. We need to pack them but the code is not "
              "implemented yet.");
}

void vector_branch(int g)
{
    const NamingState& n = Naming;
    if (argument_boolean()) {
        GEN("  " + n.ResultStoreText + " breduct0(" + n.RightArrayText + ", " + n.RightLenText + ");");
        return;
    }
    accumulate(g);
}

// Or and and of a packed boolean, 32 elements a word.
void word_loop(int g)
{
    const NamingState& n = Naming;
    const std::string& E = n.RightElemText;
    OpTexts.ReduceAccText = "t";
    GEN("t= " + ReduceState.IdentityText + ";");
    GEN("r0 =" + n.RightLenText + ";");
    GEN("if (r0==0)");
    RQMAXMIN({ReduceState.ReduceFnCode});
    GEN("else {r1= (31+r0)>>5;");
    if (g == Prim::Or) {
        GENV(1, "r1");
        GEN("  if (0!=" + E + ")");
        GEN("  {t=1; break;}");
    } else {
        // Every word but the last must be all ones; the last is tested on
        // its elements only, whole when the count is a multiple of 32.
        GENV(1, "r1-1");
        GEN("  if (0!=~" + E + ")");
        const int L = NEXTLB();
        GEN("  {t=0; goto " + label_name(L) + ";}");
        GENCKTL();
        GEN("  t= 0==~(" + E + "|((alf<<tl)>>tl));}");
        GEN("  else t= 0==~" + E + ";");
        GENNOP(L);
    }
    GEN("  }" + n.ResultName + "=t;");
}

// The scalar-valued reduction of an argument of any rank.
void reduce_any(int g, bool logical)
{
    const NamingState& n = Naming;
    const bool words = logical && argument_boolean();
    if (n.RightOpInfo.Count == 1 && !words) {
        singleton();
        return;
    }
    if (n.RRANK >= 2 && !one_row_matrix())
        array_seam();
    if (!words) {
        vector_branch(g);
        return;
    }
    // One boolean held as its value, whatever its rank, is its own or and
    // and: the word loop would read its bit 0 as the element.
    if (n.RightOpInfo.Count == 1 && !held_in_word()) {
        GEN("  " + n.ResultName + "=" + n.RightElemText + ";");
        return;
    }
    word_loop(g);
}

std::string guard_name()
{
    const OperandInfo& r = Naming.RightOpInfo;
    // A constant has no variable row: the target names the stop.
    const int v = r.IsConstant == 1 ? Naming.TARG : r.Number;
    if (v < 0 || v >= static_cast<int>(VarCName.size()))
        return "";
    std::string name = name8_text(VarCName[v]);
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
}

}  // namespace

void GENCKTL()
{
    GEN("  if (0 != (tl = (unsigned)r0<<27))");
    GEN("    { tl>>=27; ");
}

void QMAXMIN(const std::vector<int>& codes)
{
    const int c = codes.empty() ? -1 : codes.front();
    if (c == Prim::Maximum)
        ReduceState.IdentityText = "minn";
    else if (c == Prim::Minimum)
        ReduceState.IdentityText = "maxn";
}

void RQMAXMIN(const std::vector<int>& codes)
{
    const std::string& acc = OpTexts.ReduceAccText;
    const bool maxmin = std::all_of(codes.begin(), codes.end(), is_max_or_min);
    if (!maxmin || acc.find('d') != std::string::npos) {
        GEN("   " + acc + "= " + ReduceState.IdentityText + ";");
        return;
    }
    GEN("{printf(\"change var " + guard_name() + " to floating point for empty maxmin. \\n\");");
    GEN(" exit(99);}");
}

void PFREDUCT()
{
    GENCOM("REDUCT");
    SETNAMES(1, 1);
    const int derived = Expr.Saved.ExprOpCodes;
    const int f = operand_function(derived);
    ReduceState.ReduceFnCode = f;
    ReduceState.IdentityText = identity_of(f);
    boolean_rewrite(derived, f);
    const int g = operand_function(Expr.Saved.ExprOpCodes);
    ReduceState.OperandFnCodes = {g};
    OpTexts.OpSuffixText = ";";
    if (g < code(Prim::Less)) {
        if (g != Prim::Or && g != Prim::And)
            ERROR("~+/ and ~^./ not yet implemented.");
        OpTexts.OpText = g == Prim::Or ? "|" : "&";
        reduce_any(g, true);
        return;
    }
    const bool keeps_words = g == Prim::Plus && (Naming.RRANK < 2 || kind_of(derived) == 1);
    if (argument_boolean() && !keeps_words)
        BOOL2INT('O');
    OpTexts.OpText = PICKPFC(1, ReduceState.OperandFnCodes);
    reduce_any(g, false);
}

}  // namespace kav
