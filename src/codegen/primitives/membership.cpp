#include "codegen/primitives/membership.h"

#include <string>

#include "codegen/collisions.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/heap_lines.h"
#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"
#include "codegen/services/compare_text.h"
#include "codegen/services/single_value.h"
#include "codegen/result_binding.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

const char* const Comment = "/*   PFMEMBSP generates the following code */";

bool is_char(int type) { return type == TypeChar; }

// A numeric constant stored as a progression: it has no array, only its
// element formula.
bool progression(const OperandInfo& info)
{
    return info.IsConstant == 1 && !is_char(info.Type) && info.Number >= 0 && ConstIsProgression[info.Number];
}

// A character constant of one repeated character is named by that
// character; the searches and the word loops read its table instead.
void name_repeated_chars(const OperandInfo& info, std::string& array)
{
    if (info.IsConstant == 1 && is_char(info.Type) && info.Count != 1 && StrFlag[info.Number])
        array = char_const_name(info.Number);
}

// The condition that element texts L and R are equal: tolerant when
// either side is real, as A=B writes it.
std::string equal_condition(const NamingState& n, const std::string& L, const std::string& R)
{
    const int eq = code(Prim::Equal);
    if (comparison_mode(eq, n.LeftOpTypes, n.RightOpTypes, false) == CompareMode::Exact)
        return L + "==" + R;
    return comparison_condition(eq, L, R, CompareMode::Tolerant);
}

// ---- the scalar target -------------------------------------------------

void membership_into_scalar(NamingState& n)
{
    const std::string L = single_value(n.LeftOpInfo, n.LeftOpTypes, n.LeftElemText);
    if (n.RightOpInfo.Count == 1) {
        const std::string R = single_value(n.RightOpInfo, n.RightOpTypes, n.RightElemText);
        GEN(n.ResultStoreText + equal_condition(n, L, R) + ";");
        return;
    }
    // membsp0b takes an integer: a real left searches the integer copy
    // of the packed right, tolerantly.
    if (n.RightOpTypes == TypeBool && n.LeftOpTypes == TypeReal)
        BOOL2INT(n, 'R');
    GEN(n.ResultStoreText + "0;");
    if (n.RightOpTypes == TypeBool) {
        GEN(n.ResultStoreText + " membsp0b(" + L + ", " + n.RightArrayText + ", " + n.RightLenText + ");");
        return;
    }
    GENV(1, n.RightLenText);
    GEN("  if (" + equal_condition(n, L, n.RightElemText) + ")");
    GEN("  {" + n.ResultStoreText + "1;break;}");
}

// ---- the runtime's searches --------------------------------------------

// The routine letter of the operand types: "idc" by the common type, n
// for a non-real left beside a real right, m for a real left.
char routine_letter(int left, int right)
{
    if (left == right)
        return "idc"[left - 1];
    return left == TypeReal ? 'm' : 'n';
}

void runtime_search(NamingState& n)
{
    std::string left = operand_array(n.LeftOpInfo, n.LeftArrayText);
    std::string right = operand_array(n.RightOpInfo, n.RightArrayText);
    name_repeated_chars(n.LeftOpInfo, left);
    name_repeated_chars(n.RightOpInfo, right);
    GEN(std::string("membsp") + routine_letter(n.LeftOpTypes, n.RightOpTypes) + "(" + n.ResultName + ", " + left +
        ", " + n.LeftLenText + ", " + right + ", " + n.RightLenText + ");");
}

// ---- the word loops ----------------------------------------------------

// The count line and the all-zero result of an empty right operand; the
// else branch follows.
void loops_head(const NamingState& n)
{
    GEN("  r0 =" + n.LeftLenText + ";");
    GEN("  r1= r0>>5;");
    GEN("  if (0==" + n.RightLenText + ")");
    GENV(1, "(r0+31)>>5");
    GEN("     " + n.ResultStoreText + " 0;");
    GENE();
}

// The search of L among the right elements R, bit by bit into t: the
// bits of one result word.  `lead` is the indent of the shift line.
void bit_search(const NamingState& n, const std::string& bound, const std::string& L, const std::string& R,
                const std::string& lead)
{
    GEN("    for (v1=0; v1<" + bound + "; v1++) ");
    GEN("     { n =0;");
    GEN("      for (i=0; i<" + n.RightLenText + "; i++) ");
    GEN("        if (" + equal_condition(n, L, R) + ")");
    GEN("          {n = 1; break;}");
    GEN(lead + "t = (unsigned)t<<1|n;}");
}

// Not both operands packed: the left element of bit v1 of word v2 (a
// single one's value), searched among the right elements at i.
void word_loops(const NamingState& n, const std::string& L, const std::string& R)
{
    GEN(" {for (v2=0; v2<r1; v2++) {");
    GEN("      t = 0;");
    bit_search(n, "32", L, R, "      ");
    GEN("      " + n.ResultName + "[v2] = t;}");
    GEN("  if (0 != (tl= r0&msk))");
    GEN("    { t = 0;");
    bit_search(n, "tl", L, R, "        ");
    GEN("      " + n.ResultName + "[r1] = (unsigned)t<<(32-tl);}}");
}

// Two packed operands.  The result is the left operand, its complement
// or all ones, as the right holds only ones, only zeros or both: t is 1
// when it holds a 1, n when it holds a 0.  The right's words are counted
// from its own count at run time.
void packed_loops(const NamingState& n)
{
    // A single left held as its value 0 or 1 is stored as the top bit.
    std::string left = n.LeftElemText;
    if (n.LeftOpInfo.Count == 1 && !single_bit_in_word(n.LeftOpInfo, n.LeftOpTypes))
        left = "((unsigned)" + at_first(left) + "<<31)";
    const std::string& count = n.RightLenText;
    const bool many = n.RightOpInfo.Count != 1;
    std::string holds_one = single_value(n.RightOpInfo, n.RightOpTypes, n.RightElemText);
    if (many) {
        const std::string word = n.RightElemText;
        const std::string tail = "(" + count + "&msk)";
        GEN("  {t= 0;n= 0;");
        GEN("r2= r0&msk;");
        GENV(1, "(" + count + "+31)>>5");
        GEN("  if (0!= " + word + ")");
        GEN("  { t= 1; break;}");
        GENV(1, count + ">>5");
        GEN("  if (0xffffffff != " + word + ")");
        GEN("  {n= 1;break;}");
        GEN("  if (0== n && 0!= " + tail + ")");
        // The mask of the k leading bits, with no shift by 32 where the
        // count is known and k is 0.
        GEN("    n= " + word + "!= ~(0xffffffff>>" + tail + ");");
        GEN("  if (t&n) {");
        GENV(1, "(r0+31)>>5");
        GEN("     " + n.ResultStoreText + " 0xffffffff;");
        GEN("  if (0!= r2)");
        GEN("    " + n.ResultName + "[r1] = (0xffffffff>>(32-r2))<<(32-r2);}");
        GENE();
        holds_one = "t";
    } else {
        GEN("r2= r0&msk;");
    }
    GEN("  if (" + holds_one + "== 1)");
    GENV(1, "(r0+31)>>5");
    GEN(" " + n.ResultStoreText + left + ";");
    GEN("  else {");
    GENV(1, "(r0+31)>>5");
    GEN("  " + n.ResultStoreText + "~" + left + ";");
    GEN("  if (0!= r2)");
    GEN("    " + n.ResultName + "[r1] = ((unsigned)" + n.ResultName + "[r1]>>(32-r2))<<(32-r2);}" +
        (many ? "}" : ""));
}

// ---- an array target ---------------------------------------------------

// Nothing can be found: every element is 0.
void no_element_found(NamingState& n)
{
    if (n.TargetIsScalar) {
        GEN(n.ResultStoreText + "0;");
        return;
    }
    GEN("  r0 =" + n.LeftLenText + ";");
    CLEANSLATE(n);
}

// A packed operand of several elements beside another type is searched
// as integers.
void widen_packed_operands(NamingState& n)
{
    if (n.LeftOpTypes == TypeBool && n.RightOpTypes == TypeBool)
        return;
    if (n.LeftOpInfo.Count != 1 && n.LeftOpTypes == TypeBool)
        BOOL2INT(n, 'L');
    if (n.RightOpInfo.Count != 1 && n.RightOpTypes == TypeBool)
        BOOL2INT(n, 'R');
}

void array_target(NamingState& n)
{
    const bool left_single = n.LeftOpInfo.Count == 1;
    const bool right_single = n.RightOpInfo.Count == 1;
    if (n.LeftOpTypes == TypeBool && n.RightOpTypes == TypeBool) {
        loops_head(n);
        packed_loops(n);
        return;
    }
    widen_packed_operands(n);
    if (!left_single && !right_single && !progression(n.LeftOpInfo) && !progression(n.RightOpInfo)) {
        runtime_search(n);
        return;
    }
    name_repeated_chars(n.LeftOpInfo, n.LeftArrayText);
    name_repeated_chars(n.RightOpInfo, n.RightArrayText);
    const std::string L = left_single ? single_value(n.LeftOpInfo, n.LeftOpTypes, n.LeftElemText)
                                      : c8(n, n.LeftOpInfo, "L32*v2+v1");
    const std::string R = right_single ? single_value(n.RightOpInfo, n.RightOpTypes, n.RightElemText)
                                       : c8(n, n.RightOpInfo, "Ri");
    n.LeftElemText = L;
    n.RightElemText = R;
    loops_head(n);
    word_loops(n, L, R);
}

}  // namespace

GenResult PFMEMBSP(const GenRequest& request, NamingState& n)
{
    // The result goes to the boolean buffer, which may hold a packed
    // operand: one read as integers is widened while the buffer's record
    // still describes it, and is then out of the result's way.
    if (is_scratch_buffer(request.TARG))
        widen_packed_operands(n);
    TRANSFAD(n, 'L');
    // The search sets a scalar target before it reads the left operand.
    const ScalarApart apart = apart_from_scalar_operand(n);
    GEN(Comment);
    SETNAMES(n, 0, 0);
    // Characters beside numbers, or a right operand known to be empty (a
    // constant, whose table may be of another type than the search reads).
    const OperandInfo& r = n.RightOpInfo;
    if (is_char(n.LeftOpTypes) != is_char(n.RightOpTypes) || (r.IsConstant == 1 && r.Count == 0))
        no_element_found(n);
    else if (n.TargetIsScalar)
        membership_into_scalar(n);
    else
        array_target(n);
    store_apart_result(n, apart);
    return {};
}

}  // namespace kav
