#include "codegen/primitives/format.h"

#include <string>

#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/genstore.h"
#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"
#include "codegen/result_binding.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// The result is always a character vector whose length the generated
// program knows.
constexpr NewValueShape TextVector{1, -1, -1, -1};

std::string precision() { return std::to_string(FmtPrecision); }

// The operand as one value: a vector of one element or a scalar.
bool single_value(const NamingState& n) { return n.RRANK < 1 || n.RightOpInfo.Count == 1; }

// The element of a one-element operand as a value; a boolean that the
// widening left in its word is read as its bit.
std::string element_value(const NamingState& n)
{
    if (single_bit_in_word(n.RightOpInfo, n.RightOpTypes))
        return word_bit_text(n.RightElemText);
    return n.RightElemText;
}

// The whole operand, `right` as the request gives it, stored into the
// target by the store.
void store_operand(NamingState& n, const OperandRef& right)
{
    GENSTORE(n, {n.TARG}, {right.ConstNumber, right.VarNumber, right.ElemType});
}

// Characters are their own format.  A vector held as an array is moved
// into the result block; a scalar goes into a C scalar target by one
// assignment, any other value of one character (or a constant, whose
// text may be a character literal) through the store.
void characters(NamingState& n, const OperandRef& right)
{
    if (n.RRANK == 0 && n.TargetIsScalar) {
        GEN("   " + n.ResultName + " = " + n.RightElemText + ";");
        return;
    }
    if (n.RRANK == 0 || n.RightOpInfo.IsConstant == 1) {
        store_operand(n, right);
        return;
    }
    GEN("r0= " + n.RightLenText + ";");
    UPDATEAD(n, TextVector);
    GEN("   memmove(" + n.ResultName + ", " + n.RightArrayText + ", " + n.RightLenText + ");");
    UPDATEAZ(TextVector);
}

// The line that leaves the operand's text in pBuff0.
void text_into_buffer(const NamingState& n)
{
    const bool reals = n.RightOpTypes == TypeReal;
    if (!single_value(n)) {
        // An empty constant has no element to read, and the table that
        // names it is an integer one whatever the value's type.
        const bool empty = n.RightOpInfo.IsConstant == 1 && n.RightOpInfo.Count == 0;
        const std::string array = empty ? "0" : operand_array(n.RightOpInfo, n.RightArrayText);
        GEN(std::string("   pBuff0 = ") + (reals ? "a_fmtD(" : "a_fmtI(") + array + ", " + precision() + ", " +
            n.RightLenText + ");");
        return;
    }
    if (reals) {
        // a_fmtD takes the address of its values: the one value is put
        // into the real register first.
        GEN("   d = " + element_value(n) + ";");
        GEN("   pBuff0 = a_fmtD(&d, " + precision() + ", 1);");
        return;
    }
    GEN("   pBuff0 = (char *) malloc(" + std::to_string(2 * FmtPrecision) + ");");
    GEN("   sprintf(pBuff0, \"%d\", " + element_value(n) + ");");
}

// The text of the numbers into the result block.
void numbers(NamingState& n)
{
    if (n.RightOpTypes == TypeBool)
        integer_copies(n, 'R');
    text_into_buffer(n);
    GEN("   r0 = strlen(pBuff0);");
    UPDATEAD(n, TextVector);
    GEN("   memcpy(" + n.ResultName + " , pBuff0, r0);");
    GEN("   free(pBuff0);");
    UPDATEAZ(TextVector);
}

}  // namespace

GenResult PFFORMAT(const GenRequest& request, NamingState& n)
{
    SETNAMES(n, 1, 1);
    if (request.Code != Prim::Format)
        ERROR("Dyadic format not implemented");
    if (n.RRANK > 1)
        ERROR("Rank > 1 Format not implemented");
    GENCOM("-PFFORMAT-");
    if (n.RightOpTypes == TypeChar)
        characters(n, request.RightOpRef);
    else
        numbers(n);
    return {};
}

}  // namespace kav
