#include "codegen/primitives/scalar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>

#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/generators.h"
#include "codegen/genstate.h"
#include "codegen/genstore.h"
#include "codegen/heap_lines.h"
#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"
#include "codegen/primitives/boolwords.h"
#include "codegen/result_binding.h"
#include "codegen/result_shape.h"
#include "driver/command.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr int FirstScalarCode = code(Prim::Identity);  // 44
constexpr int LastScalarCode = code(Prim::Circle);     // 65

bool is_scalar_code(int c) { return c >= FirstScalarCode && c <= LastScalarCode; }
int node_in_hand() { return Naming.ExprNodes.empty() ? -1 : Naming.ExprNodes.front(); }
bool monadic() { return Expr.Unsaved.KeepTemps != 0; }
bool target_real() { return Naming.TargetTypes == TypeReal; }
bool target_boolean() { return Naming.TargetTypes == TypeBool; }

// ---- PICKPFC -------------------------------------------------------------

// The pieces that close a call: ");" ends the statement, ")" the call
// inside an expression.
void call_closing()
{
    OpTexts.OpSuffixText = ");";
    OpTexts.OpCloseText = ")";
    OpTexts.OpCallCloseText = ")";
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

std::string low_code_text(int mode, int c)
{
    if (c == Prim::Roll) {
        call_closing();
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

std::string circle_text()
{
    const int k = Expr.Saved.LeftOpRef[0];
    if (Naming.LeftOpInfo.IsConstant != 1 || k < 0)
        circle_not_constant();
    const double x = circle_selector(k, Expr.Unsaved.CircleLeftIndex);
    for (const CircleRow& r : CircleRows) {
        const double s = r.selector;
        if (std::fabs(s - x) > 1e-13 * std::max(std::fabs(s), std::fabs(x)))
            continue;
        OpTexts.OpSuffixText = std::string(r.close) + ";";
        OpTexts.OpCloseText = std::string(r.close);
        OpTexts.OpCallCloseText = r.calls ? ")" : "";
        Naming.LeftElemText = " ";
        return std::string(r.open);
    }
    circle_not_constant();
}

// Where the opening of a two-argument call goes, by mode.
void dyadic_call(int mode, const std::string& open)
{
    NamingState& n = Naming;
    switch (mode) {
    case 0:
        OpTexts.OpPrefixText = open;
        n.LeftElemText = open + n.LeftElemText;
        break;
    case 1:
        if (n.RightOpInfo.Count != 1)
            n.RightElemText = open + n.RightElemText;
        break;
    case 2:
        OpTexts.OpPrefixText = open;
        n.LeftElemText = open + OpTexts.ReduceAccText;
        break;
    default: OpTexts.OpPrefixText = open; break;
    }
    call_closing();
}

std::string residue_call()
{
    return Naming.LeftOpTypes != TypeReal && Naming.RightOpTypes != TypeReal ? "imod(" : "gmod(";
}

std::string power_text(int mode)
{
    NamingState& n = Naming;
    const OperandInfo& r = n.RightOpInfo;
    if (r.IsConstant == 1 && r.Count == 1) {
        const double e = ConstValue[r.Number];
        if (e == 0.5) {
            n.RightElemText = n.LeftElemText;
            n.LeftElemText.clear();
            call_closing();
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
        OpTexts.OpPrefixText = std::string("pow(") + (n.LeftOpInfo.Type != TypeBool ? "(double)" : "");
        n.LeftElemText = OpTexts.OpPrefixText + n.LeftElemText;
        break;
    case 1:
        if (r.Count != 1) {
            OpTexts.OpPrefixText = "pow(";
            n.RightElemText = "pow(" + n.RightElemText;
        }
        break;
    case 2:
        OpTexts.OpPrefixText = "pow(";
        n.LeftElemText = "pow(" + OpTexts.ReduceAccText;
        break;
    default: OpTexts.OpPrefixText = "pow("; break;
    }
    call_closing();
    return ",";
}

std::string factorial_text()
{
    const bool real = Naming.RightOpTypes == TypeReal;
    if (real)
        integrality_warning(Naming.RightOpInfo);
    if (!target_real())
        integrality_warning(Naming.RightOpInfo);
    const std::string close = real ? "))" : ")";
    OpTexts.OpSuffixText = close + ";";
    OpTexts.OpCloseText = close;
    return std::string(target_real() ? "e" : "i") + "fac(" + (real ? "(int) floor(" : "");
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
std::string binomial_text(int mode)
{
    NamingState& n = Naming;
    binomial_operand(n.RightOpTypes, n.RightOpInfo);
    binomial_operand(n.LeftOpTypes, n.LeftOpInfo);
    const std::string left = n.LeftOpTypes == TypeReal ? "(int) floor(" + n.LeftElemText + ")" : n.LeftElemText;
    OpTexts.OpPrefixText = "ebin(";
    n.LeftElemText = mode == 3 ? left : "ebin(" + left;
    if (n.RightOpTypes == TypeReal)
        n.RightElemText = "(int) floor(" + n.RightElemText + ")";
    call_closing();
    return ",";
}

// A divisor written as the integer literal 0 (a constant zero) is
// written 0.0: the C compiler refuses a division by the integer 0.
std::string real_divisor(const std::string& text) { return text == "0" ? "0.0" : text; }

// Ceiling and floor of a value that stays pending in a fused loop are
// integers in the expression that takes them.
std::string rounding_text(std::string_view call)
{
    const int node = node_in_hand();
    const bool pending = FuseScalars != 0 && !contains(StreamTailNodes, node) && !contains(Stream.StoredStreamNodes, node);
    call_closing();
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

std::string scalar_text(int mode, int c)
{
    NamingState& n = Naming;
    OpTexts.ReduceAccText = target_real() ? "d" : "t";
    for (const CodeText& r : MonadicCalls)
        if (c == r.code) {
            if (c == Prim::Signum)
                n.LeftElemText = " ";
            call_closing();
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
    case Prim::Ceiling: return rounding_text("ceil((-QDCT)+");
    case Prim::Floor: return rounding_text("floor(QDCT+");
    case Prim::Maximum: dyadic_call(mode, "max("); return ",";
    case Prim::Minimum: dyadic_call(mode, "min("); return ",";
    case Prim::Residue: dyadic_call(mode, residue_call()); return ",";
    case Prim::Power: return power_text(mode);
    case Prim::Log: {
        const std::string left = n.LeftElemText;
        n.LeftElemText = "log((double)" + n.RightElemText + ")";
        n.RightElemText = "log((double)" + left + ")";
        break;
    }
    case Prim::Factorial: return factorial_text();
    case Prim::Binomial: return binomial_text(mode);
    case Prim::PiTimes: n.LeftElemText = "pi"; break;
    default: break;
    }
    return std::string(1, DefaultOperators[c - FirstScalarCode]);
}

bool both_boolean() { return Naming.LeftOpInfo.Type == TypeBool && Naming.RightOpInfo.Type == TypeBool; }

// Or and and of two booleans are the logical functions' generator's,
// which works word by word.  Inside a fused stream the operands are
// single elements, whose plain texts give the same values on 0 and 1.
bool logical_hand_over(int c)
{
    const bool logical = c == Prim::Times || c == Prim::Maximum || c == Prim::Minimum;
    if (!logical || !both_boolean() || FuseScalars != 0)
        return false;
    const int f = code(c == Prim::Maximum ? Prim::Or : Prim::And);
    generate(Gen::PFLOGIC, request_in_hand().with_code(f), f);
    return true;
}

// ---- PFSCALAR --------------------------------------------------------------

// " /* code for X */", X the function's symbol.
std::string node_comment(int c)
{
    constexpr std::string_view Symbols = "++--**%%~~__**%%||!!@@";
    std::string x = "?";
    if (is_scalar_code(c)) {
        x = std::string(1, Symbols[c - FirstScalarCode]);
        if (c >= code(Prim::Ceiling) && c <= code(Prim::Log))
            x += ".";
    }
    return " /* code for " + x + " */";
}

bool stored_node(int node) { return FuseScalars != 0 && contains(Stream.StoredStreamNodes, node); }

// A packed boolean operand that is read word by word: one whose count is
// not 1 (an open count included).
bool word_operand(int type, const OperandInfo& info) { return type == TypeBool && info.Count != 1; }
bool left_word() { return !monadic() && word_operand(Naming.LeftOpTypes, Naming.LeftOpInfo); }
bool right_word() { return word_operand(Naming.RightOpTypes, Naming.RightOpInfo); }

// A one-element boolean that a scratch buffer, an array or a descriptor
// holds is the first bit of its word; a scalar variable or a constant
// holds the value itself.
bool bit_in_word(int type, const OperandInfo& d)
{
    if (type != TypeBool || d.Count != 1 || d.IsConstant != 0 || d.Number < FirstScratchVar)
        return false;
    if (d.Number < FirstScalarTempVar)
        return true;
    return d.Number < static_cast<int>(VSTOFMT.size()) && VSTOFMT[d.Number] != StoreScalar;
}

void read_single_bits()
{
    NamingState& n = Naming;
    if (!monadic() && bit_in_word(n.LeftOpTypes, n.LeftOpInfo))
        n.LeftElemText = word_bit_text(n.LeftElemText);
    if (bit_in_word(n.RightOpTypes, n.RightOpInfo))
        n.RightElemText = word_bit_text(n.RightElemText);
}

// The operands' texts, then the pending values of the stream in place of
// the operands that are still text.  A stored node that opens its stream
// has no pending value before it and keeps its own.
void name_operands()
{
    SETNAMES(0, monadic() ? 1 : 0);
    read_single_bits();
    const int node = node_in_hand();
    const bool head = contains(StreamHeadNodes, node);
    const bool resume = contains(Stream.StoredOperandNodes, node);
    const bool takes = (stored_node(node) && !head) ||
                       (FuseScalars != 0 && Naming.StreamBreak == 0 && !resume && !head);
    if (takes)
        Naming.RightElemText = Expr.Saved.PendingRightText;
    // A left value still pending is computed in this loop, also at the
    // node that reads back a value the stream stored.
    if (Naming.LeftPending != 0)
        Naming.LeftElemText = Expr.Saved.PendingLeftText;
}

// A boolean array target holds packed words.  The element loop writes
// one only when every boolean operand holds one element (the word loop
// takes the others): the value is the top bit of word 0, whose other
// bits are 0.
std::string statement()
{
    const NamingState& n = Naming;
    if (!n.TargetIsScalar && target_boolean())
        return n.ResultStoreText + "(" + n.LeftElemText + OpTexts.OpText + n.RightElemText + OpTexts.OpCloseText +
               ") ? lfb : 0;";
    return n.ResultStoreText + n.LeftElemText + OpTexts.OpText + n.RightElemText + OpTexts.OpSuffixText;
}

// A boolean result in a scratch buffer or an array is packed.  The
// element loop meets one only for single elements (packed operands of
// more take the word loop): the value is the top bit of word 0, the
// other bits of the word 0.
std::string packed_statement()
{
    const NamingState& n = Naming;
    std::string value = n.LeftElemText + OpTexts.OpText + n.RightElemText + OpTexts.OpSuffixText;
    if (value.empty() || value.back() != ';')
        return statement();
    value.pop_back();
    return n.ResultStoreText + " (unsigned)(" + value + ")<<31;";
}

// The node's value as the next node of the stream takes it.
void leave_pending(int c)
{
    const NamingState& n = Naming;
    std::string text = n.LeftElemText + OpTexts.OpText + n.RightElemText + OpTexts.OpCloseText;
    const bool bracketed = c >= code(Prim::Identity) && c <= code(Prim::Minus);
    if (bracketed || c == Prim::Reciprocal || c == Prim::Divide)
        text = "(" + text + ")";
    Expr.Saved.PendingRightText = text;
}

void close_stream()
{
    Expr.Saved.StreamOpConst = 0;
    Expr.Saved.StreamOpVar = 0;
    FuseScalars = 0;
}

bool nonzero_single_constant(const OperandInfo& d)
{
    return d.IsConstant == 1 && d.Count == 1 && d.Number >= 0 && ConstValue[d.Number] != 0;
}

// 0%0 is 1: a quotient is guarded by a test of both sides, unless one
// is a constant other than 0.
bool divide_guarded()
{
    return !nonzero_single_constant(Naming.LeftOpInfo) && !nonzero_single_constant(Naming.RightOpInfo);
}

std::string divide_guard()
{
    const NamingState& n = Naming;
    return " if (" + n.LeftElemText + "==0 && 0==" + n.RightElemText + ") " + n.ResultStoreText + " 1; else";
}

// The loop counts the target's operand, which has the result's count,
// unless that operand holds one element that extends to the other one:
// then the other operand counts the result.
std::string loop_count()
{
    // An outer product with a one-element side has set r0 to its count;
    // the side that is also its target has the length of one element.
    if (Expr.Unsaved.OuterProductCall != 0)
        return "r0";
    const NamingState& n = Naming;
    const bool left_single = !monadic() && n.LeftOpInfo.Count == 1;
    const bool right_single = n.RightOpInfo.Count == 1;
    if (Expr.Saved.LeftIsTarget != 0)
        return left_single && !right_single ? n.RightLenText : n.LeftLenText;
    if (Expr.Saved.RightIsTarget != 0)
        return right_single && !monadic() && !left_single ? n.LeftLenText : n.RightLenText;
    return "r0";
}

// No loop: one statement, or the pending value of the stream.
void scalar_target(int c, const std::string& comment)
{
    const int node = node_in_hand();
    // The stream's loop counts what its first node counts, also when that
    // node holds its one element as a C scalar and a later one writes a
    // buffer: the loop must not take the count of an earlier stream.
    if (FuseScalars != 0 && contains(StreamHeadNodes, node))
        Segment.StreamLoopLenText = loop_count();
    if (FuseScalars != 0 && !stored_node(node)) {
        if (!contains(StreamTailNodes, node)) {
            leave_pending(c);
            return;
        }
        // The last node of the stream writes the chain's value.
        close_stream();
    }
    if (c == Prim::Divide && divide_guarded()) {
        GEN(divide_guard() + comment);
        GEN("   " + statement());
        return;
    }
    GEN(" " + statement() + comment);
}

// ---- one element of open length, widened -------------------------------

struct WideSide {
    OperandInfo info;
    int type;
    std::string len_text;
    std::string array;
    std::string elem;  // as SETNAMES named it
    bool is_target;
};

// The sides of the open stream still to be widened.  r0 holds the
// stream's count only after its last count test, so a side that holds
// one element at its own turn, while r0 still counts 1, is widened just
// before the stream's loop.
std::vector<WideSide> StreamWideSides;

// A vector of open length that SETNAMES named this turn, beside an
// operand that is not a single element, or inside a stream, whose later
// operands may count more.
bool may_be_single(const WideSide& s, const OperandInfo& other)
{
    if (s.info.IsConstant != 0 || s.info.Rank != 1 || s.info.Count >= 0 || other.Rank > 1)
        return false;
    // A fixed-size target read as an operand has its count known.  A
    // scratch buffer that is the target is widened in place like any
    // other, and a descriptor takes a block the loop's writes may outgrow.
    if (s.is_target && s.info.Number >= FirstScalarTempVar && VSTOFMT[s.info.Number] == StoreFixedArray)
        return false;
    // Packed booleans are read word by word: the side's words are filled.
    if (s.type == TypeBool)
        return other.Count != 1 && FuseScalars == 0;
    return (other.Count != 1 || FuseScalars != 0) && (s.type == TypeInt || s.type == TypeReal || s.type == TypeChar) &&
           s.elem == s.array + "[v1]";
}

// A packed side: its first bit, the top bit of word 0, fills whole words.
void widen_words(const WideSide& s)
{
    GEN("  if (" + s.len_text + "==1 && r0!=1) {");
    if (s.info.Number < FirstScalarTempVar)
        check_scratch_capacity(TypeBool, -1, "r0", node_in_hand());
    else
        GEN("    t = " + s.array + "[0] < 0 ? -1 : 0; inchp0 " + s.array + " = (int *) &heap[r15];");
    if (s.info.Number < FirstScalarTempVar)
        GEN("    t = " + s.array + "[0] < 0 ? -1 : 0;");
    GEN("  for (v1=0; v1<((r0+31)>>5); v1++)");
    GEN("    " + s.array + "[v1] = t;}");
}

// The target read as an operand that holds one element at run time while
// r0 counts more (Z<-Z+V): the sides that read it were widened into
// blocks of their own, so the target takes a block for r0 elements,
// which the result pointer then writes; its count becomes r0.
void grow_target()
{
    const int T = Naming.TARG;
    const int type = VarType[T];
    std::string result = Naming.ResultName;
    result.erase(0, result.find_first_not_of(' '));
    GEN("  if (" + var_name(T) + ".reall < r0) {");
    INCHEAPP(0, T);
    GEN("    " + result + " = (" + std::string(CTypeNames[type]) + " *) " + var_name(T) + ".valp;}");
}

// Whether a widened side reads the target, a descriptor (a scratch
// buffer or a fixed array is never outgrown).
bool reads_target(const std::vector<WideSide>& sides)
{
    const int T = Naming.TARG;
    if (T < FirstScalarTempVar || T >= static_cast<int>(VSTOFMT.size()) ||
        (VSTOFMT[T] != StoreVectorDescriptor && VSTOFMT[T] != StoreArrayDescriptor))
        return false;
    return std::any_of(sides.begin(), sides.end(), [T](const WideSide& s) { return s.info.Number == T; });
}

// When the side holds one element at run time while r0 counts more, its
// element fills a block of r0 elements (a scratch buffer is filled in
// place), and the side reads the block from then on.
void widen(const WideSide& s)
{
    if (s.type == TypeBool) {
        widen_words(s);
        return;
    }
    GEN("  if (" + s.len_text + "==1 && r0!=1) {");
    if (s.info.Number < FirstScalarTempVar) {
        check_scratch_capacity(s.type, -1, "r0", node_in_hand());
        GENV(1, "r0");
        // The buffer holds r0 elements now: its count says so, for the
        // loop that reads it by that count.
        GEN("    " + s.elem + " = " + s.array + "[0];");
        GEN("  " + s.len_text + " = r0;}");
        return;
    }
    const std::string hold = s.type == TypeReal ? "d" : "t";
    GEN("    " + hold + " = " + s.array + "[0]; inchp" + std::to_string(s.type) + " " + s.array + " = (" +
        std::string(CTypeNames[s.type]) + " *) &heap[r15];");
    GENV(1, "r0");
    GEN("    " + s.elem + " = " + hold + ";}");
}

void widen_sides(const std::string& left_elem, const std::string& right_elem)
{
    const NamingState& n = Naming;
    if (monadic()) {
        // A monadic function's count is its operand's, except inside a
        // stream, whose later operands may count more: the operand that
        // holds one element is widened with the stream's other sides.
        const WideSide right{n.RightOpInfo, n.RightOpTypes, n.RightLenText, n.RightArrayText, right_elem,
                             Expr.Saved.RightIsTarget != 0};
        if (FuseScalars != 0 && may_be_single(right, OperandInfo{TypeBool, 0, 1, -1, 1}))
            StreamWideSides.push_back(right);
        return;
    }
    const WideSide left{n.LeftOpInfo, n.LeftOpTypes, n.LeftLenText, n.LeftArrayText, left_elem,
                        Expr.Saved.LeftIsTarget != 0};
    const WideSide right{n.RightOpInfo, n.RightOpTypes, n.RightLenText, n.RightArrayText, right_elem,
                         Expr.Saved.RightIsTarget != 0};
    // The value of a stored node of the stream is written by the loop.
    const bool right_stored = FuseScalars != 0 && contains(Stream.StoredOperandNodes, node_in_hand());
    std::vector<WideSide> widened;
    for (const auto& [side, other] : {std::pair{&left, &n.RightOpInfo}, std::pair{&right, &n.LeftOpInfo}}) {
        if (!may_be_single(*side, *other) || (side == &right && right_stored))
            continue;
        if (FuseScalars != 0) {
            StreamWideSides.push_back(*side);
        } else {
            widen(*side);
            widened.push_back(*side);
        }
    }
    if (reads_target(widened))
        grow_target();
}

// At the stream's last node, r0 counts the whole stream.  A value that
// the stream assigns on its way got its block for the count r0 held at
// its turn; when a side was widened after it, that count was 1 and the
// loop writes r0 elements: the block grows to r0 elements (the value
// keeps its count of 1), so the loop stays inside it.
void widen_stream_sides()
{
    const bool widened = !StreamWideSides.empty();
    for (const WideSide& s : StreamWideSides)
        widen(s);
    if (reads_target(StreamWideSides))
        grow_target();
    StreamWideSides.clear();
    if (widened)
        for (const StreamNaming::DescriptorStore& d : Stream.DescriptorStores) {
            GEN("  if (" + d.Target + ".reall < r0) {t = " + d.Target + ".reall; INCHEAPP3(" + d.Target +
                ",inchp" + std::to_string(d.Type) + ");");
            GEN("    " + d.Target + ".reall = t; " + d.Pointer + " = (" + std::string(CTypeNames[d.Type]) + " *) " +
                d.Target + ".valp;}");
        }
    Stream.DescriptorStores.clear();
}

// ---- the circle with a constant left vector ---------------------------

void unroll_circle()
{
    const int count = Naming.LeftOpInfo.Count;
    if (count < 0)
        ERROR("Left argument for circle fn must be constant.");
    for (int k = 0; k < count; ++k) {
        Expr.Unsaved.CircleLeftIndex = k;
        OpTexts.OpText = PICKPFC(0, {code(Prim::Circle)});
        GEN("v1= " + std::to_string(k) + ";");
        GEN("    " + statement());
    }
    Expr.Unsaved.CircleLeftIndex = count;
}

// ---- fusion and the loop --------------------------------------------------

// A node of an open stream; true when it is the last one and the loop of
// the whole stream is to be written now.
bool stream_step(int c)
{
    SegmentState& seg = Segment;
    const int node = node_in_hand();
    const bool head = contains(StreamHeadNodes, node);
    if (stored_node(node)) {
        seg.StreamBodyPending = 1;
        const std::string held = "    " + statement();
        seg.StreamBodyText += held;
        seg.StreamBodyLineLengths.push_back(static_cast<int>(held.size()));
        if (head)
            seg.StreamLoopLenText = LoopLenText;
        return false;
    }
    if (contains(StreamTailNodes, node)) {
        close_stream();
        if (!head && seg.StreamLoopLenText.empty())
            seg.StreamLoopLenText = LoopLenText;
        else if (!head)
            LoopLenText = seg.StreamLoopLenText;
        return true;
    }
    leave_pending(c);
    if (head)
        seg.StreamLoopLenText = LoopLenText;
    return false;
}

// The statements the stream's stored nodes held, each on its line.
void flush_held()
{
    const SegmentState& seg = Segment;
    const std::string& body = seg.StreamBodyText;
    const int total = std::accumulate(seg.StreamBodyLineLengths.begin(), seg.StreamBodyLineLengths.end(), 0);
    size_t at = body.size() - std::min<size_t>(static_cast<size_t>(std::max(total, 0)), body.size());
    for (int len : seg.StreamBodyLineLengths) {
        const size_t take = std::min<size_t>(static_cast<size_t>(std::max(len, 0)), body.size() - at);
        GEN(body.substr(at, take));
        at += take;
    }
}

// A fixed-size target, or a scratch buffer of known count, has its count
// known at compile time, and its shape binding loads no r0: the loop
// loads it here rather than count with whatever r0 held before.
void load_known_count()
{
    // An outer product has set r0 to its count already; its buffer target
    // still records the count of the operand it held before.
    if (Expr.Unsaved.OuterProductCall != 0)
        return;
    const int t = Naming.TARG;
    const bool buffer = t >= FirstScratchVar && t < FirstScalarTempVar;
    if (!buffer && (t < FirstScalarTempVar || VSTOFMT[t] != StoreFixedArray))
        return;
    const OperandInfo target = CONVERT({-1, static_cast<double>(t), static_cast<double>(buffer ? t - FirstScratchVar : VarType[t])});
    if (target.Count >= 0)
        GEN0(1, target.Count);
}

void emit_loop(int c, const std::string& comment)
{
    SegmentState& seg = Segment;
    const bool held = seg.StreamBodyPending != 0;
    if (LoopLenText == "r0")
        load_known_count();
    GEN("  for (v1 =0; v1<" + LoopLenText + "; v1++)" + (held ? "{" : "") + comment);
    if (c == Prim::Divide) {
        if (divide_guarded())
            GEN(divide_guard());
        GEN("   " + statement());
        return;
    }
    if (held)
        flush_held();
    const std::string body = target_boolean() ? packed_statement() : statement();
    const std::string last = "    " + body + (held ? "}" : "");
    if (last.size() > static_cast<size_t>(CodeLineWidth))
        GENLONG(last);
    else
        GEN(last);
    seg.StreamBodyPending = 0;
}

// ---- packed boolean operands ------------------------------------------

// The texts that take no constant bit: the divides would be integer
// divisions of bits, the logarithm has swapped its element texts, the
// circle reads its function per element, and the square and the square
// root read the left element in place of the right one.
bool needs_integers(int c)
{
    if (c == Prim::Reciprocal || c == Prim::Divide || c == Prim::Log || c == Prim::Circle)
        return true;
    if (c != Prim::Power || !left_word())
        return false;
    const OperandInfo& r = Naming.RightOpInfo;
    return r.IsConstant == 1 && r.Count == 1 && (ConstValue[r.Number] == 0.5 || ConstValue[r.Number] == 2);
}

// Packed operands of those functions become integer copies, and the
// ordinary loop runs.
// The copy of a packed operand counted its block with r0, which held the
// count that the shape check left (an operand of one element extends to
// the other's).  The count is set again from the copies' counts, for the
// widening tests and the loop that follow.
void keep_checked_count()
{
    if (monadic())
        return;
    const NamingState& n = Naming;
    if (n.LeftOpInfo.Count == 1 || n.LeftLenText == n.RightLenText) {
        GEN("  r0=" + n.RightLenText + ";");
    } else if (n.RightOpInfo.Count == 1) {
        GEN("  r0=" + n.LeftLenText + ";");
    } else {
        GEN("  r0=" + n.LeftLenText + "; if (r0==1) r0=" + n.RightLenText + ";");
    }
}

void integer_operands(int c)
{
    const bool left = left_word();
    const bool right = right_word();
    if ((!left && !right) || !needs_integers(c))
        return;
    if (left && right) {
        BOOL2INT('B');
    } else if (left) {
        BOOL2INT('L');
    } else {
        BOOL2INT('R');
        keep_checked_count();
        return;
    }
    // Both sides were named again.
    read_single_bits();
    keep_checked_count();
}

// The load of one word (and of the right operand's word) and the walk
// over `count` of its bits.  A packed result gathers its word in w0.
void word_block(bool left, bool right, const std::string& count, bool packed)
{
    const NamingState& n = Naming;
    const std::string open = packed ? "  {w0=0; t=" : "  {t=";
    if (!left) {
        GEN(open + n.RightElemText + ";");
        COUNTB(0, count, packed);
        return;
    }
    GEN(open + n.LeftElemText + ";");
    if (!right) {
        COUNTB(1, count, packed);
        return;
    }
    GEN("   n=" + n.RightElemText + ";");
    COUNT2B(count, packed);
}

// |B is B: every word is copied, the partial last one included.
void copy_words(const std::string& comment)
{
    GEN(comment);
    GENV(1, LoopLenText + "+31>>5");
    GEN("  " + Naming.ResultStoreText + c8(Naming.RightOpInfo, "Rv1") + ";");
}

// !B is all ones: the bits of the last word past the count stay 0.
void fill_words(const std::string& comment)
{
    const std::string& store = Naming.ResultStoreText;
    GEN(comment);
    GENV(1, LoopLenText + ">>5");
    GEN("  " + store + " 0xffffffff;");
    GEN("  if ((v2=" + LoopLenText + "&msk)!=0)");
    GEN("  " + store + "((unsigned) 0xffffffff>>(32-v2))<<(32-v2);");
}

// The loop over the words of packed operands, 32 elements to a word, and
// over the bits of the last partial word.  False when no operand is
// packed.
bool word_loop(int c, const std::string& comment)
{
    NamingState& n = Naming;
    const bool left = left_word();
    const bool right = right_word();
    if (!left && !right)
        return false;
    if (left) {
        n.LeftElemText = c8(n.LeftOpInfo, "Lu1");
        if (right)
            n.RightElemText = c8(n.RightOpInfo, "Ru1");
    } else if (c == Prim::Magnitude) {
        copy_words(comment);
        return true;
    } else if (c == Prim::Factorial) {
        fill_words(comment);
        return true;
    } else {
        n.RightElemText = c8(n.RightOpInfo, "Ru1");
    }
    // A boolean result (the residue of two booleans) is packed as well.
    const bool packed = target_boolean();
    GEN("   v1 =0;" + comment);
    GEN("   for (u1 =0; u1<" + LoopLenText + ">>5; u1++)");
    word_block(left, right, "32", packed);
    GEN("  if ((" + LoopLenText + "&msk)!=0)");
    word_block(left, right, "(" + LoopLenText + "&msk)", packed);
    return true;
}

}  // namespace

void widen_single_sides(const std::string& left_elem, const std::string& right_elem)
{
    widen_sides(left_elem, right_elem);
}

std::string PICKPFC(int mode, const std::vector<int>& codes)
{
    OpTexts.OpSuffixText = ";";
    OpTexts.OpCloseText.clear();
    OpTexts.OpCallCloseText.clear();
    OpTexts.OpPrefixText.clear();
    const int c = codes.empty() ? -1 : codes.front();
    if (mode == 2)
        Naming.LeftElemText = target_real() ? "d" : "t";
    if (c == Prim::Circle)
        return circle_text();
    // An inner product takes the text alone: it has no node to hand over.
    if (c == Prim::Times && mode != 3 && logical_hand_over(c))
        return "&";
    if (c >= 0 && c < FirstScalarCode)
        return low_code_text(mode, c);
    if (!is_scalar_code(c))
        not_supported(mode, c);
    return scalar_text(mode, c);
}

GenResult PFSCALAR(const GenRequest&)
{
    OpTexts.OpSuffixText = ";";
    NamingState& n = Naming;
    const int c = Expr.Saved.ExprOpCodes;
    if (n.RightOpInfo.Count == 0 || (!monadic() && n.LeftOpInfo.Count == 0))
        return {};
    const std::string comment = node_comment(c);
    const bool preset = Expr.Unsaved.OuterProductCall != 0;
    if (!preset)
        name_operands();
    else if (!left_word() && !right_word())
        read_single_bits();  // an outer product's one-element packed side
    if (logical_hand_over(c))
        return {};
    if (!preset)
        integer_operands(c);
    // The element texts as named, before the function's text wraps them.
    const std::string left_elem = preset ? "" : n.LeftElemText;
    const std::string right_elem = preset ? "" : n.RightElemText;
    OpTexts.OpPrefixText.clear();
    OpTexts.OpText = PICKPFC(0, {c});
    if (n.TargetIsScalar) {
        scalar_target(c, comment);
        return {};
    }
    LoopLenText = loop_count();
    if (left_word() || right_word()) {
        if (!preset)
            widen_sides(left_elem, right_elem);
        if (LoopLenText == "r0")
            load_known_count();
        word_loop(c, comment);
        return {};
    }
    if (c == Prim::Circle && n.LeftOpInfo.Count != 1) {
        unroll_circle();
        return {};
    }
    if (FuseScalars != 0 && contains(StreamHeadNodes, node_in_hand()))
        StreamWideSides.clear();
    if (!preset)
        widen_sides(left_elem, right_elem);
    if (FuseScalars != 0) {
        if (!stream_step(c))
            return {};
        widen_stream_sides();
    }
    emit_loop(c, comment);
    return {};
}

void GENLONG(std::string_view text)
{
    constexpr long Fits = 73;    // a rest shorter than this is one line
    constexpr long LastCut = 71;  // the last position a cut may follow
    std::string s(text);
    const size_t eq = s.find('=');
    const long p = eq == std::string::npos ? static_cast<long>(s.size()) + 1 : static_cast<long>(eq) + 1;
    if (static_cast<long>(s.size()) - p < Fits) {
        GEN(s.substr(0, std::min<size_t>(p, s.size())));
        if (p < static_cast<long>(s.size()))
            GEN(s.substr(p));
        return;
    }
    for (;;) {
        long cut = -1;
        for (long i = 0; i < static_cast<long>(s.size()) && i <= LastCut; ++i)
            if (s[i] == '(' || s[i] == ')')
                cut = i + 1;
        if (cut < 0) {
            // No parenthesis to cut after: GEN continues the rest over rows.
            GEN(s);
            return;
        }
        GEN(s.substr(0, cut));
        s.erase(0, cut);
        if (static_cast<long>(s.size()) < Fits) {
            GEN(s);
            return;
        }
    }
}

}  // namespace kav
