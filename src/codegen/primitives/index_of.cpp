#include "codegen/primitives/index_of.h"

#include <string>

#include "base/command.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/naming.h"
#include "codegen/services/compare_text.h"
#include "codegen/services/single_value.h"
#include "codegen/result_binding.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// The origin as the generated lines write it, in every form.
std::string origin() { return std::to_string(IndexOrigin); }

bool single(const OperandInfo& d) { return d.Count == 1; }

// The predefined empty vector, or a vector known to have no elements.
bool known_empty(const OperandInfo& d)
{
    return (d.IsConstant == 1 && d.Number == EmptyConst) || (d.Rank == 1 && d.Count == 0);
}

bool flagged_string(const OperandInfo& d) { return d.IsConstant == 1 && d.Type == TypeChar && StrFlag[d.Number]; }
bool numeric_constant(const OperandInfo& d) { return d.IsConstant == 1 && d.Type != TypeChar; }
bool progression_constant(const OperandInfo& d) { return numeric_constant(d) && ConstIsProgression[d.Number]; }

// Equal types, one element beside a side that is not character, or an
// integer beside a real.
bool admitted(const OperandInfo& L, const OperandInfo& R)
{
    if (L.Type == R.Type)
        return true;
    if ((single(L) && R.Type != TypeChar) || (single(R) && L.Type != TypeChar))
        return true;
    return (L.Type == TypeInt && R.Type == TypeReal) || (L.Type == TypeReal && R.Type == TypeInt);
}

// The values of one-element operands: a boolean held in a word is its top
// bit.
std::string left_value(const NamingState& n)
{
    return single_value(n.LeftOpInfo, n.LeftOpInfo.Type, n.LeftElemText);
}

std::string right_value(const NamingState& n)
{
    return single_value(n.RightOpInfo, n.RightOpInfo.Type, n.RightElemText);
}

// The left element at the C index `at` of a left operand of several
// elements, from its descriptor: the element text that SETNAMES gives is
// named for an operand of the result's shape, which the left one is not.
std::string left_at(const NamingState& n, const char* at)
{
    const OperandInfo& L = n.LeftOpInfo;
    return flagged_string(L) ? n.LeftElemText : c8(n, L, std::string("L") + at);
}

// The store of the one result element of a right operand of one element.
std::string single_store(const NamingState& n) { return at_first(n.ResultStoreText) + " "; }

// The head of the search step, "  {if (R==L)": the right element against
// the left one, tolerantly when either is real.
std::string found_test(const NamingState& n, const std::string& right, const std::string& left)
{
    const OperandInfo& L = n.LeftOpInfo;
    const OperandInfo& R = n.RightOpInfo;
    const int equal = code(Prim::Equal);
    const CompareMode mode = comparison_mode(equal, L.Type, R.Type, is_zero_constant(L) || is_zero_constant(R));
    return "  {if " + comparison_condition(equal, right, left, mode);
}

// The search loop of one right element over the left elements at v1.
void single_search(const NamingState& n)
{
    GEN("t=" + origin() + ";");
    GENV(1, n.LeftLenText);
    GEN(found_test(n, right_value(n), single(n.LeftOpInfo) ? left_value(n) : left_at(n, "v1")));
    GENBR();
    GEN("t++;}");
    GEN("   " + single_store(n) + " t;");
}

// One search per right element at v1, over the left elements at u1.
void nested_search(const NamingState& n)
{
    const std::string left = single(n.LeftOpInfo) ? left_value(n) : left_at(n, "u1");
    GENV(1, n.RightLenText);
    GEN("  {t=" + origin() + ";");
    GENF(1, n.LeftLenText);
    GEN(found_test(n, n.RightElemText, left));
    GENBR();
    GEN("t++;}");
    GEN("   " + n.ResultStoreText + " t;}");
}

// Every result element the same value.
void fill(const NamingState& n, const std::string& value)
{
    GENV(1, n.RightLenText);
    GEN("   " + n.ResultStoreText + value + ";");
}

// The routine letter of the typed search: i, d, c for equal types, n for
// an integer left and a real right, m for a real left and an integer right.
char routine_suffix(int left_type, int right_type)
{
    if (left_type == right_type)
        return "idc"[left_type - 1];
    return "nm"[left_type == TypeReal ? 1 : 0];
}

void runtime_search(const NamingState& n)
{
    const OperandInfo& L = n.LeftOpInfo;
    const OperandInfo& R = n.RightOpInfo;
    GEN(std::string("idxof") + routine_suffix(L.Type, R.Type) + "(" + n.ResultName + ", " +
        operand_array(L, n.LeftArrayText) + ", " + n.LeftLenText + ", " + operand_array(R, n.RightArrayText) + ", " +
        n.RightLenText + ", " + origin() + ");");
}

void check_left_vector(const NamingState& n)
{
    if (n.LeftOpInfo.Rank != 1)
        ERROR("RANK ERROR IN INDEX OF");
}

// The first 0 or 1 of the left bits, stored as the one result element.
std::string first_bit(const NamingState& n, char bit)
{
    return single_store(n) + "findfst" + bit + "(" + n.LeftArrayText + ", " + n.LeftLenText + ", " + origin() + ");";
}

// Two packed-boolean operands.
void boolean_search(const NamingState& n)
{
    const OperandInfo& L = n.LeftOpInfo;
    const OperandInfo& R = n.RightOpInfo;
    if (!single(R) && single(L)) {
        check_left_vector(n);
        GEN("bol1idxof(" + n.ResultName + ", " + left_value(n) + ", " + n.RightArrayText + ", " + n.RightLenText +
            ", " + origin() + ");");
    } else if (!single(R)) {
        GEN("boolidxof(" + n.ResultName + ", " + n.LeftArrayText + ", " + n.RightArrayText + ", " + n.LeftLenText +
            ", " + n.RightLenText + ", " + origin() + ");");
    } else if (!single(L)) {
        if (R.IsConstant == 1 && R.Number == TrueConst) {
            GEN(first_bit(n, '1'));
        } else if (R.IsConstant == 1 && R.Number == FalseConst) {
            GEN(first_bit(n, '0'));
        } else {
            GEN("if (" + right_value(n) + "==0) " + first_bit(n, '0'));
            GEN("else " + first_bit(n, '1'));
        }
    } else {
        check_left_vector(n);
        GEN("if (" + left_value(n) + "==0) " + single_store(n) + right_value(n) + "+" + origin() + ";");
        GEN("else " + single_store(n) + "(" + right_value(n) + "==0) +" + origin() + ";");
    }
}

}  // namespace

GenResult GENIDXOF(const GenRequest& request, NamingState& n)
{
    GENCOM("INDEXOF");
    SETNAMES(n, 0, 0);
    if (request.LeftOpInfo.Type == TypeBool && request.RightOpInfo.Type == TypeBool) {
        boolean_search(n);
        return {};
    }
    if (!admitted(n.LeftOpInfo, n.RightOpInfo))
        ERROR("GENIDXOP FOR EQUAL TYPE OPS ONLY");
    // A character never equals a number: nothing is found.
    if ((n.LeftOpInfo.Type == TypeChar) != (n.RightOpInfo.Type == TypeChar)) {
        fill(n, origin() + "+" + n.LeftLenText);
        return {};
    }
    // A packed boolean of several elements beside one element of another
    // type is searched as integers.  The copy's store moves the result
    // pointer, which the naming after it binds to the target again.
    if (n.LeftOpInfo.Type == TypeBool && !single(n.LeftOpInfo))
        BOOL2INT(n, 'L');
    else if (n.RightOpInfo.Type == TypeBool && !single(n.RightOpInfo))
        BOOL2INT(n, 'R');
    const OperandInfo& L = n.LeftOpInfo;
    const OperandInfo& R = n.RightOpInfo;
    if (known_empty(L))
        fill(n, origin());
    else if (single(R))
        single_search(n);
    else if (single(L) || flagged_string(L) || progression_constant(L) || flagged_string(R) || numeric_constant(R))
        nested_search(n);
    else
        runtime_search(n);
    return {};
}

}  // namespace kav
