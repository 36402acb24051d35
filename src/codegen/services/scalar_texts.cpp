#include "codegen/services/scalar_texts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>

#include "base/command.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/generators.h"
#include "codegen/genstate.h"
#include "codegen/genstore.h"
#include "codegen/heap_lines.h"
#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"
#include "codegen/services/boolwords.h"
#include "codegen/services/scalar_common.h"
#include "codegen/result_binding.h"
#include "codegen/result_shape.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// ---- PICKPFC -------------------------------------------------------------

// The pieces that close a call: ");" ends the statement, ")" the call
// inside an expression.
void call_closing(OperatorTexts& t)
{
    t.OpSuffixText = ");";
    t.OpCloseText = ")";
    t.OpCallCloseText = ")";
}

[[noreturn]] void not_supported(int mode, int c)
{
    const std::string sym = get_sym({c});
    if (mode == 1)
        ERROR("Reduction on " + sym + " not yet supported.");
    if (mode == 2)
        ERROR("Scan on " + sym + " not yet supported.");
    ERROR(std::string(monadic() ? "monadic " : "dyadic  ") + sym + " not yet supported.");
}

// A warning that a real operand is taken as an integer; for a variable
// only, since a constant has no name to give.
void integrality_warning(const OperandInfo& operand)
{
    if (operand.IsConstant == 1 || operand.Number < 0 || operand.Number >= static_cast<int>(VarCName.size()))
        return;
    const Name8& name = VarCName[operand.Number];
    print_line80("Warnig: value of " + std::string(name.begin(), name.end()) + " in line " + std::to_string(GenLine) +
                 " must be integral.");
    print_line80("");
}

// The logical and comparison codes below the scalar functions.
struct CodeText {
    Prim code;
    std::string_view text;
};
constexpr std::array<CodeText, 8> RelationTexts = {{
    {Prim::Or, "|"},
    {Prim::And, "&"},
    {Prim::Less, "<"},
    {Prim::LessEq, "<="},
    {Prim::GreaterEq, ">="},
    {Prim::Greater, ">"},
    {Prim::NotEqual, "!="},
    {Prim::Equal, "=="},
}};

std::string low_code_text(OperatorTexts& t, int mode, int c)
{
    if (c == Prim::Roll) {
        call_closing(t);
        return std::to_string(IndexOrigin) + "+" + "randomn(";
    }
    for (const CodeText& r : RelationTexts)
        if (c == r.code)
            return std::string(r.text);
    not_supported(mode, c);
}

// The circle's selectors, in the order they are tried, with the function
// each selects.  `calls` marks the texts that a ")" closes.
struct CircleRow {
    int selector;
    std::string_view open, close;
    bool calls;
};
constexpr std::array<CircleRow, 15> CircleRows = {{
    {0, "sqrt(1-pow(", ",2))", false},
    {1, "sin(", ")", true},
    {2, "cos(", ")", true},
    {3, "tan(", ")", true},
    {4, "sqrt(pow(", ",2)+1)", false},
    {5, "sinh(", ")", true},
    {6, "cosh(", ")", true},
    {7, "tanh(", ")", true},
    {-1, "asin(", ")", true},
    {-2, "acos(", ")", true},
    {-3, "atan(", ")", true},
    {-4, "sqrt(pow(", ",2)-1)", false},
    {-5, "asinh(", ")", true},
    {-6, "acosh(", ")", true},
    {-7, "atanh(", ")", true},
}};

[[noreturn]] void circle_not_constant() { ERROR("Left arg of trignometric function restircted to a constant."); }

// Element i of the circle's constant left argument.
double circle_selector(int k, int i)
{
    if (i == 0)
        return ConstValue[k];
    if (i >= real_to_int(ConstLength[k]))
        circle_not_constant();
    if (ConstIsProgression[k])
        return ConstValue[k] + i * ConstStep[k];
    const int at = real_to_int(ConstStep[k] + i - 1);
    if (at < 0 || at >= static_cast<int>(NCVTAIL.size()))
        circle_not_constant();
    return NCVTAIL[at];
}

std::string circle_text(NamingState& n, OperatorTexts& t)
{
    const int k = Expr.Saved.LeftOpRef[0];
    if (n.LeftOpInfo.IsConstant != 1 || k < 0)
        circle_not_constant();
    const double x = circle_selector(k, Expr.Unsaved.CircleLeftIndex);
    for (const CircleRow& r : CircleRows) {
        const double s = r.selector;
        if (std::fabs(s - x) > 1e-13 * std::max(std::fabs(s), std::fabs(x)))
            continue;
        t.OpSuffixText = std::string(r.close) + ";";
        t.OpCloseText = std::string(r.close);
        t.OpCallCloseText = r.calls ? ")" : "";
        n.LeftElemText = " ";
        return std::string(r.open);
    }
    circle_not_constant();
}

// Where the opening of a two-argument call goes, by mode.
void dyadic_call(NamingState& n, OperatorTexts& t, int mode, const std::string& open)
{
    switch (mode) {
    case 0:
        t.OpPrefixText = open;
        n.LeftElemText = open + n.LeftElemText;
        break;
    case 1:
        if (n.RightOpInfo.Count != 1)
            n.RightElemText = open + n.RightElemText;
        break;
    case 2:
        t.OpPrefixText = open;
        n.LeftElemText = open + t.ReduceAccText;
        break;
    default: t.OpPrefixText = open; break;
    }
    call_closing(t);
}

std::string residue_call(NamingState& n)
{
    return n.LeftOpTypes != TypeReal && n.RightOpTypes != TypeReal ? "imod(" : "gmod(";
}

std::string power_text(NamingState& n, OperatorTexts& t, int mode)
{
    const OperandInfo& r = n.RightOpInfo;
    if (r.IsConstant == 1 && r.Count == 1) {
        const double e = ConstValue[r.Number];
        if (e == 0.5) {
            n.RightElemText = n.LeftElemText;
            n.LeftElemText.clear();
            call_closing(t);
            return "sqrt((double)";
        }
        if (e == 2) {
            n.RightElemText = n.LeftElemText;
            return "*";
        }
    }
    if (r.Type != TypeBool)
        n.RightElemText = "(double)" + n.RightElemText;
    switch (mode) {
    case 0:
        t.OpPrefixText = std::string("pow(") + (n.LeftOpInfo.Type != TypeBool ? "(double)" : "");
        n.LeftElemText = t.OpPrefixText + n.LeftElemText;
        break;
    case 1:
        if (r.Count != 1) {
            t.OpPrefixText = "pow(";
            n.RightElemText = "pow(" + n.RightElemText;
        }
        break;
    case 2:
        t.OpPrefixText = "pow(";
        n.LeftElemText = "pow(" + t.ReduceAccText;
        break;
    default: t.OpPrefixText = "pow("; break;
    }
    call_closing(t);
    return ",";
}

std::string factorial_text(NamingState& n, OperatorTexts& t)
{
    const bool real = n.RightOpTypes == TypeReal;
    if (real)
        integrality_warning(n.RightOpInfo);
    if (!target_real(n))
        integrality_warning(n.RightOpInfo);
    const std::string close = real ? "))" : ")";
    t.OpSuffixText = close + ";";
    t.OpCloseText = close;
    return std::string(target_real(n) ? "e" : "i") + "fac(" + (real ? "(int) floor(" : "");
}

// A real operand of the binomial is taken as an integer: a constant one
// stops the run, a variable one is warned about.
void binomial_operand(int type, const OperandInfo& operand)
{
    if (type != TypeReal)
        return;
    if (operand.IsConstant == 1)
        ERROR("The constant operand to A::B must be of integer type.");
    integrality_warning(operand);
}

// In mode 3 the caller opens the call with OpPrefixText: the left element
// keeps only its conversion.
std::string binomial_text(NamingState& n, OperatorTexts& t, int mode)
{
    binomial_operand(n.RightOpTypes, n.RightOpInfo);
    binomial_operand(n.LeftOpTypes, n.LeftOpInfo);
    const std::string left = n.LeftOpTypes == TypeReal ? "(int) floor(" + n.LeftElemText + ")" : n.LeftElemText;
    t.OpPrefixText = "ebin(";
    n.LeftElemText = mode == 3 ? left : "ebin(" + left;
    if (n.RightOpTypes == TypeReal)
        n.RightElemText = "(int) floor(" + n.RightElemText + ")";
    call_closing(t);
    return ",";
}

// A divisor written as the integer literal 0 (a constant zero) is
// written 0.0: the C compiler refuses a division by the integer 0.
std::string real_divisor(const std::string& text) { return text == "0" ? "0.0" : text; }

// Ceiling and floor of a value that stays pending in a fused loop are
// integers in the expression that takes them.
std::string rounding_text(NamingState& n, OperatorTexts& t, std::string_view call)
{
    const int node = node_in_hand(n);
    const bool pending = FuseScalars != 0 && !contains(StreamTailNodes, node) && !contains(Stream.StoredStreamNodes, node);
    call_closing(t);
    return (pending ? "(int)" : "") + std::string(call);
}

// The monadic functions that are one call of the right element.
constexpr std::array<CodeText, 4> MonadicCalls = {{
    {Prim::Signum, "sig("},
    {Prim::Exponential, "exp("},
    {Prim::Ln, "log("},
    {Prim::Magnitude, "fabs("},
}};

// The operator of each code from 44 to 64, in code order.
constexpr std::string_view DefaultOperators = "++--**//~~__**%/|%!!*";
static_assert(DefaultOperators.size() == code(Prim::PiTimes) - FirstScalarCode + 1);

std::string scalar_text(NamingState& n, OperatorTexts& t, int mode, int c)
{
    t.ReduceAccText = target_real(n) ? "d" : "t";
    for (const CodeText& r : MonadicCalls)
        if (c == r.code) {
            if (c == Prim::Signum)
                n.LeftElemText = " ";
            call_closing(t);
            return std::string(r.text);
        }
    switch (static_cast<Prim>(c)) {
    case Prim::Reciprocal:
        n.LeftElemText = "1";
        if (n.RightOpTypes != TypeReal)
            n.RightElemText = "(double)" + n.RightElemText;
        n.RightElemText = real_divisor(n.RightElemText);
        break;
    case Prim::Divide:
        if (n.RightOpTypes != TypeReal)
            n.RightElemText = "(double)" + n.RightElemText;
        if (n.LeftOpTypes != TypeReal)
            n.LeftElemText = "(double)" + n.LeftElemText;
        n.RightElemText = real_divisor(n.RightElemText);
        break;
    case Prim::Ceiling: return rounding_text(n, t, "ceil((-QDCT)+");
    case Prim::Floor: return rounding_text(n, t, "floor(QDCT+");
    case Prim::Maximum: dyadic_call(n, t, mode, "max("); return ",";
    case Prim::Minimum: dyadic_call(n, t, mode, "min("); return ",";
    case Prim::Residue: dyadic_call(n, t, mode, residue_call(n)); return ",";
    case Prim::Power: return power_text(n, t, mode);
    case Prim::Log: {
        const std::string left = n.LeftElemText;
        n.LeftElemText = "log((double)" + n.RightElemText + ")";
        n.RightElemText = "log((double)" + left + ")";
        break;
    }
    case Prim::Factorial: return factorial_text(n, t);
    case Prim::Binomial: return binomial_text(n, t, mode);
    case Prim::PiTimes: n.LeftElemText = "pi"; break;
    default: break;
    }
    return std::string(1, DefaultOperators[c - FirstScalarCode]);
}

bool both_boolean(NamingState& n) { return n.LeftOpInfo.Type == TypeBool && n.RightOpInfo.Type == TypeBool; }

std::string operator_text(NamingState& n, OperatorTexts& t, int mode, int c)
{
    if (mode == 2)
        n.LeftElemText = target_real(n) ? "d" : "t";
    if (c == Prim::Circle)
        return circle_text(n, t);
    // An inner product takes the text alone: it has no node to hand over.
    if (c == Prim::Times && mode != 3 && logical_hand_over(n, c))
        return "&";
    if (c >= 0 && c < FirstScalarCode)
        return low_code_text(t, mode, c);
    if (!is_scalar_code(c))
        not_supported(mode, c);
    return scalar_text(n, t, mode, c);
}

}  // namespace

// Or and and of two booleans are the logical functions' generator's,
// which works word by word.  Inside a fused stream the operands are
// single elements, whose plain texts give the same values on 0 and 1.
bool logical_hand_over(NamingState& n, int c)
{
    const bool logical = c == Prim::Times || c == Prim::Maximum || c == Prim::Minimum;
    if (!logical || !both_boolean(n) || FuseScalars != 0)
        return false;
    const int f = code(c == Prim::Maximum ? Prim::Or : Prim::And);
    generate(Gen::PFLOGIC, request_in_hand(n).with_code(f), n, f);
    return true;
}

// Every call starts from fresh texts: nothing of an earlier call's
// pieces reaches this one.
OperatorTexts PICKPFC(NamingState& n, int mode, const std::vector<int>& codes)
{
    OperatorTexts t;
    t.OpText = operator_text(n, t, mode, codes.empty() ? -1 : codes.front());
    return t;
}

}  // namespace kav
