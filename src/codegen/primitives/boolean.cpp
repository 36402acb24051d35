#include "codegen/primitives/boolean.h"

#include <array>
#include <algorithm>
#include <string>
#include <utility>

#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/genstate.h"
#include "codegen/services/compare_text.h"
#include "codegen/primitives/scalar.h"
#include "codegen/result_binding.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

bool names_preset() { return Expr.Unsaved.OuterProductCall != 0; }

// ---- PFLOGIC ---------------------------------------------------------------

// The bits after the last of `count` elements, in the last word v1 names,
// are cleared by shifting the word right and back left as unsigned.
void clear_last_word(const std::string& word, const std::string& count, const std::string& indent, bool step_back)
{
    GEN("  if (0 != (tl = (unsigned)" + count + "<<27))");
    GEN(std::string("    { tl>>=27; ") + (step_back ? "v1--;" : ""));
    GEN(indent + word + "=(unsigned)" + word + ">>(32-tl);");
    GEN(indent + word + "=(unsigned)" + word + "<<(32-tl);}");
}

void logic_not(const NamingState& n)
{
    if (n.TargetIsScalar) {
        GEN("if (0==" + n.RightElemText + ")");
        GEN(n.ResultStoreText + " 1;");
        GENE();
        GEN(n.ResultStoreText + " 0;");
        return;
    }
    // A one-element operand held as a value 0 or 1, not as a bit in its
    // word, is complemented as the top bit of the word it is stored as.
    const bool value = n.RightOpInfo.Count == 1 && !single_bit_in_word(n.RightOpInfo, n.RightOpTypes);
    const std::string word = value ? "((unsigned)" + n.RightElemText + "<<31)" : n.RightElemText;
    GEN("  r1= (31+" + n.RightLenText + ")>>5;");
    GEN("  for (v1=0; v1<r1; v1++)");
    GEN("    " + n.ResultStoreText + " ~" + word + ";");
    clear_last_word(n.ResultName + "[r1-1]", n.RightLenText, "  ", false);
}

// The if-else block of one singleton code: the test of the singleton R,
// then the stores for R = 0 and for R = 1; "L" stands for the word
// operand, "~L" for its complement.
struct SingletonBlock {
    int code;
    std::string_view test;  // before R
    std::string_view when_zero, when_one;
    bool clears_tail;
};
constexpr std::array<SingletonBlock, 4> SingletonBlocks = {{
    {code(Prim::Or), "if (0==", "L", " 0xffffffff", true},
    {code(Prim::And), "if (0==", " 0", "L", false},
    {code(Prim::BoolFn14), "if (0!=", " 0", "~L", true},
    {code(Prim::BoolFn15), "if (0 == ", " 0xffffffff", "~L", true},
}};

std::string singleton_store(std::string_view piece, const std::string& word)
{
    if (piece == "L")
        return word;
    if (piece == "~L")
        return "~" + word;
    return std::string(piece);
}

// Nor (14) and nand (15) complement the or and the and.
bool negated(int c) { return c == Prim::BoolFn14 || c == Prim::BoolFn15; }

void logic_dyadic(NamingState& n, int c)
{
    if (n.LeftOpTypes != TypeBool && Expr.Unsaved.KeepTemps == 0)
        ERROR("DOMAIN ERROR: PFLOGIC Left side must be boolean");
    if (c < code(Prim::Or) || c > code(Prim::BoolFn15))
        ERROR("PFLOGIC: Unimplimented function (" + get_sym({c}) + ")");
    const std::string op = c % 2 == 0 ? "|" : "&";
    const std::string close = negated(c) ? ");" : ";";
    const auto left_part = [&](const char* complement) {
        return negated(c) ? complement + std::string("(") + n.LeftElemText : n.LeftElemText;
    };
    if (n.TargetIsScalar) {
        // Both operands are single elements: a word-held one is read as its bit.
        if (single_bit_in_word(n.LeftOpInfo, n.LeftOpTypes))
            n.LeftElemText = word_bit_text(n.LeftElemText);
        if (single_bit_in_word(n.RightOpInfo, n.RightOpTypes))
            n.RightElemText = word_bit_text(n.RightElemText);
        GEN(n.ResultStoreText + left_part("!") + op + n.RightElemText + close);
        return;
    }
    if (!names_preset())
        widen_single_sides(n, n.LeftElemText, n.RightElemText);
    GEN("  r1= (31+r0)>>5;");
    GEN("  for (v1=0; v1<r1; v1++)");
    bool clears = negated(c);
    if (n.LeftOpInfo.Count != 1 && n.RightOpInfo.Count != 1) {
        GEN("    " + n.ResultStoreText + left_part("~") + op + n.RightElemText + close);
    } else {
        // The test is always on the singleton: it goes to the right.  Of
        // two singletons, one held as a value 0 or 1 is the test, and the
        // one held in a word is the word that is stored.
        const auto held_as_value = [](const OperandInfo& info, int type) {
            return info.Count == 1 && info.IsConstant == 0 && !single_bit_in_word(info, type);
        };
        const bool swapped = n.RightOpInfo.Count != 1 ||
                             (held_as_value(n.LeftOpInfo, n.LeftOpTypes) && !held_as_value(n.RightOpInfo, n.RightOpTypes));
        if (swapped)
            std::swap(n.LeftElemText, n.RightElemText);
        // A stored singleton that is a value 0 or 1, not a bit in its word,
        // becomes the top bit of the word it is stored as.
        const OperandInfo& stored = swapped ? n.RightOpInfo : n.LeftOpInfo;
        if (stored.Count == 1 && !single_bit_in_word(stored, swapped ? n.RightOpTypes : n.LeftOpTypes))
            n.LeftElemText = "((unsigned)" + n.LeftElemText + "<<31)";
        const SingletonBlock& b = SingletonBlocks[static_cast<size_t>(c - code(Prim::Or))];
        GEN(std::string(b.test) + n.RightElemText + ") {");
        GEN("    " + n.ResultStoreText + singleton_store(b.when_zero, n.LeftElemText) + ";");
        GEN("  } else {");
        GEN("    " + n.ResultStoreText + singleton_store(b.when_one, n.LeftElemText) + ";");
        GEN("  }");
        clears = b.clears_tail;
    }
    if (clears)
        clear_last_word(n.ResultName + "[v1]", "r0", "    ", true);
}

// ---- PFCOMPB ---------------------------------------------------------------

// The C operator of each comparison, code 16 first.
constexpr std::array<std::string_view, 6> CompareOperators = {"< ", "<=", ">=", "> ", "!=", "=="};
constexpr int FirstCompare = code(Prim::Less);

bool is_real(int type) { return type == TypeReal; }
bool any_real(NamingState& n) { return is_real(n.LeftOpTypes) || is_real(n.RightOpTypes); }
bool equal_kind(int c) { return c == Prim::LessEq || c == Prim::GreaterEq || c == Prim::NotEqual || c == Prim::Equal; }
bool predefined_zero(const OperandInfo& d) { return d.IsConstant == 1 && d.Number == FalseConst; }

// ExactOperands: a comparison with the predefined constant 0 is exact.
bool exact_operands(NamingState& n) { return predefined_zero(n.LeftOpInfo) || predefined_zero(n.RightOpInfo); }
bool tolerant(NamingState& n, int c) { return equal_kind(c) && any_real(n) && !exact_operands(n); }

std::string tolerance_product(NamingState& n)
{
    return "epsln= QDCT * max(fabs(" + n.LeftElemText + "),fabs(" + n.RightElemText + "));";
}

// "<=" holds exactly or within the tolerance, ">=" alike.
std::string within_or_beyond(const NamingState& n, int c)
{
    return n.LeftElemText + (c == Prim::LessEq ? "<=" : ">=") + n.RightElemText + "||" +
           within_tolerance(n.LeftElemText, n.RightElemText, "epsln");
}

// "=" holds exactly or within the tolerance, "~=" when "=" does not.
std::string within(const NamingState& n, int c)
{
    const std::string equal = n.LeftElemText + "==" + n.RightElemText + "||" +
                              within_tolerance(n.LeftElemText, n.RightElemText, "epsln");
    return c == Prim::Equal ? equal : "!(" + equal + ")";
}

// Where a compress above takes the comparison as its loop's condition.
void note_compress_fusion(NamingState& n, int c)
{
    const int node = node_in_hand(n);
    const int parent = node < 0 ? -1 : LineRoot[node];
    if (parent < 0)
        return;
    const int e = NodeLink[parent];
    if (OpClass[e] == OpClassCode::Defined)
        return;
    const bool compress = OpCode[e] == Prim::Compress || OpCode[e] == Prim::CompressFirst;
    // Only the element-wise form leaves its text: a C scalar target (or
    // none yet, which names one) stores its one value.
    const int T = n.TARG;
    const bool scalar_form = T == 0 || (T >= FirstScalarTempVar && VSTOFMT[T] == StoreScalar);
    bool fused = compress && !scalar_form && NodeType[OpRight[e]] != TypeBool &&
                 n.LeftOpInfo.Type + n.RightOpInfo.Type != 0;
    // A fused comparison is always written as the plain C comparison.
    if (equal_kind(c) && any_real(n))
        fused = fused && exact_operands(n);
    n.PendingCompare = {fused ? 1 : 0};
}

void read_single_bits(NamingState& n)
{
    if (single_bit_in_word(n.LeftOpInfo, n.LeftOpTypes))
        n.LeftElemText = word_bit_text(n.LeftElemText);
    if (single_bit_in_word(n.RightOpInfo, n.RightOpTypes))
        n.RightElemText = word_bit_text(n.RightElemText);
}

void compare_scalar(NamingState& n, int c, const std::string& op)
{
    read_single_bits(n);
    read_first_elements(n);
    if (!tolerant(n, c)) {
        GEN("   " + n.ResultStoreText + n.LeftElemText + op + n.RightElemText + ";");
        return;
    }
    GEN(tolerance_product(n));
    if (c == Prim::LessEq || c == Prim::GreaterEq) {
        const std::string t = n.ResultStoreText + within_or_beyond(n, c) + ";";
        constexpr size_t OneLine = 73;  // a shorter statement stays one line
        if (t.size() < OneLine)
            GEN(t);
        else
            GENLONG("   " + t);
        return;
    }
    GEN("   " + n.ResultStoreText + within(n, c) + ";");
}

// A one-element word operand becomes a word of its bit repeated: all
// ones for a constant 1, the constant 0 as it is, a variable through n
// (or, for the second of two such operands, through a conditional of its
// own).
void widen_single_word(const OperandInfo& d, std::string& text, bool through_n = true)
{
    if (d.IsConstant == 1) {
        if (d.Number >= 0 && ConstValue[d.Number] != 0)
            text = "0xffffffff";
        return;
    }
    if (!through_n) {
        text = "(" + text + "== 0 ? 0 : 0xffffffff)";
        return;
    }
    GEN("if (" + text + "== 0) n= 0; else n= 0xffffffff;");
    text = "n";
}

// The word expression of each code on the words L and R.
std::string word_expression(int c, const std::string& L, const std::string& R)
{
    switch (static_cast<Prim>(c)) {
    case Prim::Less: return "(" + L + "^" + R + ")&" + R + ";";
    case Prim::LessEq: return "~((" + L + "^" + R + ")&" + L + ");";
    case Prim::GreaterEq: return "~((" + L + "^" + R + ")&" + R + ");";
    case Prim::Greater: return "(" + L + "^" + R + ")&" + L + ";";
    case Prim::NotEqual: return L + "^" + R + ";";
    case Prim::Equal: return "~(" + L + "^" + R + ");";
    default: break;
    }
    ERROR("PFX IS WRONG FOR BOOLEAN COMPARISON");
}

void compare_words(NamingState& n, int c)
{
    if (n.RightOpInfo.Count == 1) {
        widen_single_word(n.RightOpInfo, n.RightElemText);
        // Two one-element operands: the left one, a value 0 or 1 or a bit
        // in its word, is widened too.
        if (n.LeftOpInfo.Count == 1)
            widen_single_word(n.LeftOpInfo, n.LeftElemText, false);
    } else if (n.LeftOpInfo.Count == 1)
        widen_single_word(n.LeftOpInfo, n.LeftElemText);
    else if (!names_preset())
        widen_single_sides(n, n.LeftElemText, n.RightElemText);
    GEN("r1=(r0+31)>>5;");
    GENV(1, "r1");
    GEN("    " + n.ResultStoreText + word_expression(c, n.LeftElemText, n.RightElemText));
    GEN("if ((tl=r0&msk)!=0)");
    n.ResultStoreText = n.ResultName + "[r1-1]";
    const std::string& w = n.ResultStoreText;
    GEN("  {" + w + "=(unsigned)" + w + ">>(32-tl);");
    GEN("    " + w + "=(unsigned)" + w + "<<(32-tl);}");
}

// The test of one element, opening the block that sets its bit; the
// blocks of the full words and of the last word differ in indentation.
void element_test(NamingState& n, int c, const std::string& op, bool last_word)
{
    if (!tolerant(n, c)) {
        GEN("   {if (" + n.LeftElemText + op + n.RightElemText + ")");
        return;
    }
    GEN((last_word ? " {" : "  {") + tolerance_product(n));
    if (c == Prim::LessEq || c == Prim::GreaterEq)
        GEN("    if (" + within_or_beyond(n, c) + ")");
    else
        GEN((last_word ? "    if (" : "if (") + within(n, c) + ")");
}

// The result's count where the compiler knows it: the count of an operand
// of more than one element (the other has as many, or one that extends),
// or 1 when both have one; -1 when open.
int known_result_count(NamingState& n)
{
    const int l = n.LeftOpInfo.Count, r = n.RightOpInfo.Count;
    if (l > 1 || r > 1)
        return std::max(l, r);
    return l == 1 && r == 1 ? 1 : -1;
}

void compare_elements(NamingState& n, int c, const std::string& op)
{
    const std::string& result = n.ResultName;
    GEN("v1 =0;");
    // Fewer elements than a word: only the last, partial word is built
    // (the loop of whole words, never entered, would read past an operand
    // of fixed size as far as the C compiler can tell).
    const int count = known_result_count(n);
    if (count < 0 || count >= 32) {
        GEN("while (v1+31 < r0)");
        GEN(" {t=0;");
        GENF(0, "32");
        element_test(n, c, op, false);
        GEN("       t|= lfb>>u0; v1++;}");
        GEN("  " + result + "[v1-1>>5]= t;}");
    }
    GEN("tl= r0&msk;");
    GEN("if ( tl!=0 )");
    GEN(" {t=0;");
    GEN("  u0= r0-tl;");
    GEN("  for (v1= u0; v1 < r0; v1++)");
    element_test(n, c, op, true);
    GEN("       t|= lfb>>v1-u0;}");
    GEN("  " + result + "[v1>>5]= t;}");
}

}  // namespace

bool single_bit_in_word(const OperandInfo& info, int type)
{
    if (type != TypeBool || info.Count != 1 || info.IsConstant != 0)
        return false;
    const int v = info.Number;
    if (v >= FirstScratchVar && v < FirstScalarTempVar)
        return true;
    return v >= FirstScalarTempVar && v < static_cast<int>(VSTOFMT.size()) && VSTOFMT[v] != StoreScalar;
}

// An int, so that it compares with negative values as the number 0 or 1:
// an unsigned bit would turn the other side of a comparison unsigned.
std::string word_bit_text(std::string_view word) { return "((int)((unsigned)" + std::string(word) + ">>31))"; }

std::string bit_set_text(std::string_view words, std::string_view index)
{
    const std::string i(index);
    return std::string(words) + "[" + i + ">>5] |= lfb>>(" + i + "&31);";
}

GenResult PFLOGIC(const GenRequest& request, NamingState& n)
{
    const int c = request.Code;
    GEN("/*  PFLOGIC Generates the following code for " + get_sym({c}) + "*/");
    if (!names_preset())
        SETNAMES(n, 0, c == Prim::Not ? 1 : 0);
    if (n.RightOpTypes != TypeBool)
        ERROR("DOMAIN ERROR: PFLOGIC Right side must be boolean");
    if (c == Prim::Not)
        logic_not(n);
    else
        logic_dyadic(n, c);
    return {};
}

GenResult PFCOMPB(const GenRequest& request, NamingState& n)
{
    const int c = request.Code;
    if (n.LeftOpInfo.Count == 0 || n.RightOpInfo.Count == 0)
        return {};
    GEN("/*     PFCOMPB generates the folowing code    */");
    if (!names_preset()) {
        note_compress_fusion(n, c);
        SETNAMES(n, 0, 0);
    }
    const bool known = c >= FirstCompare && c < FirstCompare + static_cast<int>(CompareOperators.size());
    // The C operator of the comparison (OpText).
    const std::string op = known ? std::string(CompareOperators[static_cast<size_t>(c - FirstCompare)]) : "";
    if (n.TargetIsScalar) {
        compare_scalar(n, c, op);
        return {};
    }
    LoopLenText = "r0";
    if (Expr.Saved.LeftIsTarget != 0 || Expr.Saved.RightIsTarget != 0)
        LoopLenText = n.RightOpInfo.Count == 1 ? n.LeftLenText : n.RightLenText;
    if (n.LeftOpInfo.Type == TypeBool && n.RightOpInfo.Type == TypeBool) {
        compare_words(n, c);
        return {};
    }
    if (n.LeftOpInfo.Type == TypeBool || n.RightOpInfo.Type == TypeBool)
        BOOL2INT(n, n.RightOpInfo.Type == TypeBool ? 'R' : 'L');
    read_single_bits(n);
    // A side of one element at run time is widened before the loop reads
    // it at every position, the compress's loop too.
    if (!names_preset())
        widen_single_sides(n, n.LeftElemText, n.RightElemText);
    if (!n.PendingCompare.empty() && n.PendingCompare.front() == 1) {
        Statement.PendingCompareText = n.LeftElemText + op + n.RightElemText;
        if (n.LeftOpInfo.Count == 1)
            n.LeftLen = n.RightOpInfo.Count;
        return {};
    }
    compare_elements(n, c, op);
    return {};
}

}  // namespace kav
