#include "codegen/primitives/scalar.h"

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
#include "codegen/services/scalar_words.h"
#include "codegen/result_binding.h"
#include "codegen/result_shape.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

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

}  // namespace

void read_single_bits(NamingState& n)
{
    if (!monadic() && bit_in_word(n.LeftOpTypes, n.LeftOpInfo))
        n.LeftElemText = word_bit_text(n.LeftElemText);
    if (bit_in_word(n.RightOpTypes, n.RightOpInfo))
        n.RightElemText = word_bit_text(n.RightElemText);
}

// A one-element result reads each operand at its first element, also an
// operand of open count that the count test lets through as one element
// (an array of lengths all 1 beside a constant of that shape), whose text
// was named for the loop.
void read_first_elements(NamingState& n)
{
    if (!n.TargetIsScalar)
        return;
    const auto first = [](std::string& text, int type, const OperandInfo& d) {
        const std::size_t k = text.rfind("[v1]");
        if (d.Count == 1 || d.IsConstant == 1 || k == std::string::npos)
            return;
        text.replace(k, 4, "[0]");
        if (type == TypeBool)
            text = word_bit_text(text);
    };
    if (!monadic())
        first(n.LeftElemText, n.LeftOpTypes, n.LeftOpInfo);
    first(n.RightElemText, n.RightOpTypes, n.RightOpInfo);
}

namespace {

// The operands' texts, then the pending values of the stream in place of
// the operands that are still text.  A stored node that opens its stream
// has no pending value before it and keeps its own.
void name_operands(NamingState& n)
{
    SETNAMES(n, 0, monadic() ? 1 : 0);
    read_single_bits(n);
    read_first_elements(n);
    const int node = node_in_hand(n);
    const bool head = contains(StreamHeadNodes, node);
    const bool resume = contains(Stream.StoredOperandNodes, node);
    // A stored node takes it as any other: not at the head, not as the
    // first node of a list, and not where its right operand is the value
    // an inner assignment has just stored.
    const bool takes = FuseScalars != 0 && n.StreamBreak == 0 && !resume && !head;
    if (takes)
        n.RightElemText = Expr.Saved.PendingRightText;
    // A left value still pending is computed in this loop, also at the
    // node that reads back a value the stream stored.
    if (n.LeftPending != 0)
        n.LeftElemText = Expr.Saved.PendingLeftText;
}

// A boolean array target holds packed words.  The element loop writes
// one only when every boolean operand holds one element (the word loop
// takes the others): the value is the top bit of word 0, whose other
// bits are 0.
std::string statement(const NamingState& n, const OperatorTexts& t)
{
    if (!n.TargetIsScalar && target_boolean(n))
        return n.ResultStoreText + "(" + n.LeftElemText + t.OpText + n.RightElemText + t.OpCloseText +
               ") ? lfb : 0;";
    return n.ResultStoreText + n.LeftElemText + t.OpText + n.RightElemText + t.OpSuffixText;
}

// A boolean result in a scratch buffer or an array is packed.  The
// element loop meets one only for single elements (packed operands of
// more take the word loop): the value is the top bit of word 0, the
// other bits of the word 0.
std::string packed_statement(const NamingState& n, const OperatorTexts& t)
{
    std::string value = n.LeftElemText + t.OpText + n.RightElemText + t.OpSuffixText;
    if (value.empty() || value.back() != ';')
        return statement(n, t);
    value.pop_back();
    return n.ResultStoreText + " (unsigned)(" + value + ")<<31;";
}

// A boolean target of an element loop over more than one element: the
// analysis may make a function of integers boolean (a factorial of 0s and
// 1s, say, that a later or reads), and then each element sets its bit in
// words that the loop's caller cleared.
bool packs_many(const NamingState& n)
{
    if (!target_boolean(n) || n.TargetIsScalar)
        return false;
    return n.RightOpInfo.Count != 1 || (!monadic() && n.LeftOpInfo.Count != 1);
}

std::string bit_statement(const NamingState& n, const OperatorTexts& t)
{
    return "if ((" + n.LeftElemText + t.OpText + n.RightElemText + t.OpCloseText + ")!=0) " +
           bit_set_text(n.ResultName, "v1");
}

// The node's value as the next node of the stream takes it.
void leave_pending(const NamingState& n, const OperatorTexts& t, int c)
{
    std::string text = n.LeftElemText + t.OpText + n.RightElemText + t.OpCloseText;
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
bool divide_guarded(NamingState& n)
{
    return !nonzero_single_constant(n.LeftOpInfo) && !nonzero_single_constant(n.RightOpInfo);
}

std::string divide_guard(const NamingState& n)
{
    return " if (" + n.LeftElemText + "==0 && 0==" + n.RightElemText + ") " + n.ResultStoreText + " 1; else";
}

// The loop counts the target's operand, which has the result's count,
// unless that operand holds one element that extends to the other one:
// then the other operand counts the result.
std::string loop_count(const NamingState& n)
{
    // An outer product with a one-element side has set r0 to its count;
    // the side that is also its target has the length of one element.
    if (Expr.Unsaved.OuterProductCall != 0)
        return "r0";
    const bool left_single = !monadic() && n.LeftOpInfo.Count == 1;
    const bool right_single = n.RightOpInfo.Count == 1;
    if (Expr.Saved.LeftIsTarget != 0)
        return left_single && !right_single ? n.RightLenText : n.LeftLenText;
    if (Expr.Saved.RightIsTarget != 0)
        return right_single && !monadic() && !left_single ? n.LeftLenText : n.RightLenText;
    return "r0";
}

// No loop: one statement, or the pending value of the stream.
void single_statement(NamingState& n, const OperatorTexts& t, int c, const std::string& comment)
{
    const int node = node_in_hand(n);
    // The stream's loop counts what its first node counts, also when that
    // node holds its one element as a C scalar and a later one writes a
    // buffer: the loop must not take the count of an earlier stream.
    if (FuseScalars != 0 && contains(StreamHeadNodes, node))
        Segment.StreamLoopLenText = loop_count(n);
    if (FuseScalars != 0 && !stored_node(node)) {
        if (!contains(StreamTailNodes, node)) {
            leave_pending(n, t, c);
            return;
        }
        // The last node of the stream writes the chain's value.
        close_stream();
    }
    if (c == Prim::Divide && divide_guarded(n)) {
        GEN(divide_guard(n) + comment);
        GEN("   " + statement(n, t));
        return;
    }
    GEN(" " + statement(n, t) + comment);
}

// ---- the circle with a constant left vector ---------------------------

void unroll_circle(NamingState& n)
{
    const int count = n.LeftOpInfo.Count;
    if (count < 0)
        ERROR("Left argument for circle fn must be constant.");
    for (int k = 0; k < count; ++k) {
        Expr.Unsaved.CircleLeftIndex = k;
        const OperatorTexts t = PICKPFC(n, 0, {code(Prim::Circle)});
        GEN("v1= " + std::to_string(k) + ";");
        GEN("    " + statement(n, t));
    }
    Expr.Unsaved.CircleLeftIndex = count;
}

// ---- fusion and the loop --------------------------------------------------

// A node of an open stream; true when it is the last one and the loop of
// the whole stream is to be written now.
bool stream_step(NamingState& n, const OperatorTexts& t, int c)
{
    SegmentState& seg = Segment;
    const int node = node_in_hand(n);
    const bool head = contains(StreamHeadNodes, node);
    if (stored_node(node)) {
        seg.StreamBodyPending = 1;
        const std::string held = "    " + statement(n, t);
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
    leave_pending(n, t, c);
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
void load_known_count(NamingState& n)
{
    // An outer product has set r0 to its count already; its buffer target
    // still records the count of the operand it held before.
    if (Expr.Unsaved.OuterProductCall != 0)
        return;
    const int t = n.TARG;
    const bool buffer = t >= FirstScratchVar && t < FirstScalarTempVar;
    if (!buffer && (t < FirstScalarTempVar || VSTOFMT[t] != StoreFixedArray))
        return;
    const OperandInfo target =
        CONVERT(n, {-1, static_cast<double>(t), static_cast<double>(buffer ? t - FirstScratchVar : VarType[t])});
    if (target.Count >= 0)
        GEN0(n, 1, target.Count);
}

void emit_loop(NamingState& n, const OperatorTexts& t, int c, const std::string& comment)
{
    SegmentState& seg = Segment;
    const bool held = seg.StreamBodyPending != 0;
    if (LoopLenText == "r0")
        load_known_count(n);
    const bool bits = packs_many(n) && c != Prim::Divide;
    if (bits)
        GEN("  for (v1 =0; v1<(" + LoopLenText + "+31)>>5; v1++) " + n.ResultName + "[v1] = 0;");
    GEN("  for (v1 =0; v1<" + LoopLenText + "; v1++)" + (held ? "{" : "") + comment);
    if (c == Prim::Divide) {
        if (divide_guarded(n))
            GEN(divide_guard(n));
        GEN("   " + statement(n, t));
        return;
    }
    if (held)
        flush_held();
    const std::string body = bits ? bit_statement(n, t) : target_boolean(n) ? packed_statement(n, t) : statement(n, t);
    const std::string last = "    " + body + (held ? "}" : "");
    if (last.size() > static_cast<size_t>(CodeLineWidth))
        GENLONG(last);
    else
        GEN(last);
    seg.StreamBodyPending = 0;
}

}  // namespace

GenResult PFSCALAR(const GenRequest& request, NamingState& n)
{
    const int c = request.Code;
    if (request.RightOpInfo.Count == 0 || (!monadic() && request.LeftOpInfo.Count == 0))
        return {};
    const std::string comment = node_comment(c);
    const bool preset = Expr.Unsaved.OuterProductCall != 0;
    if (!preset)
        name_operands(n);
    else if (!left_word(n) && !right_word(n))
        read_single_bits(n);  // an outer product's one-element packed side
    if (logical_hand_over(n, c))
        return {};
    if (!preset)
        integer_operands(n, c);
    // The element texts as named, before the function's text wraps them.
    const std::string left_elem = preset ? "" : n.LeftElemText;
    const std::string right_elem = preset ? "" : n.RightElemText;
    const OperatorTexts texts = PICKPFC(n, 0, {c});
    if (n.TargetIsScalar) {
        single_statement(n, texts, c, comment);
        return {};
    }
    LoopLenText = loop_count(n);
    if (left_word(n) || right_word(n)) {
        if (!preset)
            widen_sides(n, left_elem, right_elem);
        if (LoopLenText == "r0")
            load_known_count(n);
        word_loop(n, texts, c, comment);
        return {};
    }
    // One store per element of the constant left: a right operand that
    // holds one element at run time is widened to the left's count first.
    if (c == Prim::Circle && n.LeftOpInfo.Count != 1) {
        if (!preset)
            widen_sides(n, left_elem, right_elem);
        unroll_circle(n);
        return {};
    }
    if (FuseScalars != 0 && contains(StreamHeadNodes, node_in_hand(n)))
        clear_stream_sides();
    if (!preset)
        widen_sides(n, left_elem, right_elem);
    if (FuseScalars != 0) {
        if (!stream_step(n, texts, c))
            return {};
        widen_stream_sides(n);
    }
    emit_loop(n, texts, c, comment);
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

