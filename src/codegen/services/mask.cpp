/*
 * Turns the left operand L into a mask that can be read as packed words, and gives the texts for
 * counts and first elements. pack_mask emits the domain check and, unless L has one element, goes
 * on to store_mask, which packs L and makes the naming state and Expr.Saved name the packed copy.
 * A one-element L stays a value until mask_in_words packs it. The text functions read whatever
 * operands are then named.
 */
#include "codegen/services/mask.h"

#include <array>

#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/genstore.h"
#include "codegen/head.h"
#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"
#include "codegen/services/compare_text.h"
#include "codegen/services/conform.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// A one-element operand's element text at element 0, not at the counter.
std::string at_element_zero(const std::string& element)
{
    // The last "[v1]" becomes "[0]", so "x[v1]" gives "x[0]"; a text without it is only trimmed.
    std::string e = trimmed(element);
    const std::size_t k = e.rfind("[v1]");
    return k == std::string::npos ? e : e.substr(0, k) + "[0]" + e.substr(k + 4);
}

std::string one_value(const OperandInfo& info, int type, const std::string& element)
{
    const std::string e = at_element_zero(element);
    return single_bit_in_word(info, type) ? word_bit_text(e) : e;
}

// The test that the element is neither 0 nor 1.
std::string outside_domain(NamingState& n, const std::string& e)
{
    if (n.LeftOpTypes != TypeReal)
        return e + "!=0 && " + e + "!=1";
    // Only the test against 1 is tolerant; 0 is compared exactly.
    return e + "!=0 && " + comparison_condition(code(Prim::NotEqual), e, "1", CompareMode::Tolerant);
}

// L stored into the boolean array temporary as packed words (any number
// not 0 becoming a 1), and named there from then on.
void store_mask(NamingState& n)
{
    const int P = array_temp(BoolVectorTemp);
    // Kept across GENSTORE, since P is the target of this store only.
    const int target = n.TARG, target_types = n.TargetTypes;
    GENSTORE(n, {P}, {double(Expr.Saved.LeftOpConst), double(Expr.Saved.LeftOpVar), double(n.LeftOpTypes)});
    n.TARG = target;
    n.TargetTypes = target_types;
    // The old Count is read before the assignment, so later tests on Count still hold.
    n.LeftOpInfo = {TypeBool, 1, 0, P, n.LeftOpInfo.Count};
    n.LeftOpTypes = TypeBool;
    Expr.Saved.LeftOpConst = -1;
    Expr.Saved.LeftOpVar = P;
    Expr.Saved.LeftOpRef = {-1, P, TypeBool};
    SETNAMES(n, 1, 0);
}

}  // namespace

std::string trimmed(std::string text)
{
    // For an all-blank text npos + 1 wraps to 0, and everything is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

void pack_mask(NamingState& n)
{
    const bool single = n.LeftOpInfo.Count == 1;
    const std::string e = single ? at_element_zero(n.LeftElemText) : trimmed(n.LeftElemText);
    if (!single)
        GENV(1, n.LeftLenText);
    GEN("    if (" + outside_domain(n, e) + ")");
    GENDE();
    if (single)
        return;
    store_mask(n);
}

void mask_in_words(NamingState& n)
{
    if (n.LeftOpInfo.Count == 1 && !single_bit_in_word(n.LeftOpInfo, n.LeftOpTypes))
        store_mask(n);
}

std::string mask_count_text(const NamingState& n) { return trimmed(n.LeftLenText); }

std::string mask_bit_text(const NamingState& n)
{
    if (n.LeftOpInfo.Count == 1)
        return one_value(n.LeftOpInfo, n.LeftOpTypes, n.LeftElemText);
    // With more than one element, L must already be packed, as the text is read as a word.
    return word_bit_text(n.LeftArrayText + "[0]");
}

std::string right_count_text(const NamingState& n)
{
    const OperandInfo& r = n.RightOpInfo;
    CountSource source = CountOfVariable;
    // Tested first, so a constant's Number is never taken for a scratch buffer's.
    if (r.IsConstant == 1)
        source = CountOfConstant;
    else if (is_scratch_buffer(r.Number))
        source = CountOfBuffer;
    return operand_count_text(n, source, r);
}

std::string right_single_value(const NamingState& n)
{
    return one_value(n.RightOpInfo, n.RightOpTypes, n.RightElemText);
}

std::string right_first_value(const NamingState& n)
{
    const std::string e = c8(n, n.RightOpInfo, "R0");
    return n.RightOpTypes == TypeBool ? word_bit_text(e) : e;
}

}  // namespace kav
