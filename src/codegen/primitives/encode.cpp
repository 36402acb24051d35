#include "codegen/primitives/encode.h"

#include <string>

#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/naming.h"
#include "codegen/services/single_value.h"
#include "codegen/result_binding.h"
#include "codegen/result_shape.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// An axis-length text as the radix lines write it: blank-padded to 16.
std::string padded(std::string text)
{
    if (text.size() < 16)
        text.resize(16, ' ');
    return text;
}

// A one-element A is the residue function when the residue has the
// encode's shape: a scalar A (the shape of B), or an A of one element
// beside a B of one element (the shape of A).  A one-element A of rank 2
// or more beside a longer B keeps its axes before B's on the general road.
bool residue_road(const OperandInfo& a, const OperandInfo& b)
{
    return a.Count == 1 && (a.Rank == 0 || b.Count == 1);
}

GenResult residue(const GenRequest& request, NamingState& n)
{
    const int r = code(Prim::Residue);
    Expr.Saved.ExprOpCodes = r;
    const GenResult check = generate(Gen::SFSHAPECK, request.with_code(r), n, r);
    if (!check.ListDone)
        generate(Gen::PFSCALAR, request.with_code(r), n, r);
    return check;
}

// The lengths of one operand into the result's axes from `offset` on: a
// vector's count, a constant's lengths from its shape, any other
// operand's from its descriptor, buffer slots or fixed shape.
void operand_axes(const NamingState& n, const OperandInfo& info, int rank, int offset)
{
    if (rank == 0)
        return;
    if (rank == 1) {
        GENM1(0, offset, info.IsConstant, info.Number, info.Type);
        return;
    }
    if (info.IsConstant == 1) {
        StoreTargets = {n.TARG};
        StoreTargetTypes = {info.Type == TypeChar ? TypeChar : TypeInt};
        GENMC(0, offset, info.Number);
        return;
    }
    GENM(0, offset, rank, info.Number, 0);
}

// The radix count j and, for an A of rank 2 or more, n (the product of
// its further lengths) and the loop over its columns u0.  Returns the
// text of the radix A[v1, u0].
std::string radix_lines(NamingState& n)
{
    if (n.LRANK <= 1) {
        GEN("j= " + n.LeftLenText + ";");
        if (n.LeftOpInfo.Count == 1)
            return single_value(n.LeftOpInfo, n.LeftOpTypes, n.LeftElemText);
        return n.LeftElemText;
    }
    GETDIMC(n, n.LeftOpInfo);
    GEN("j= " + padded(DimText[0]) + ";");
    GEN("n = 1;");
    for (int k = 1; k < n.LRANK; ++k)
        GEN("n *= " + padded(DimText[k]) + ";");
    GENF(0, "n");
    return c8(n, n.LeftOpInfo, "Lv1*n+u0");
}

// A constant of one element that is 0.
bool zero_constant(const OperandInfo& a)
{
    return a.IsConstant == 1 && a.Count == 1 && a.Number >= 0 && ConstValue[a.Number] == 0;
}

}  // namespace

GenResult PFENCODE(const GenRequest& request, NamingState& n)
{
    GENCOM("PFENCODE");
    if (residue_road(request.LeftOpInfo, request.RightOpInfo))
        return residue(request, n);
    SETNAMES(n, 1, 0);
    const bool left_bool = n.LeftOpInfo.Type == TypeBool;
    const bool right_bool = n.RightOpInfo.Type == TypeBool;
    if (left_bool || right_bool)
        integer_copies(n, left_bool && right_bool ? 'B' : left_bool ? 'L' : 'R');
    const bool real = n.LeftOpInfo.Type == TypeReal || n.RightOpInfo.Type == TypeReal;
    operand_axes(n, n.LeftOpInfo, n.LRANK, 0);
    operand_axes(n, n.RightOpInfo, n.RRANK, n.LRANK);
    GENCOUNT("r0", n.LeftLenText, n.RightLenText);
    const NewValueShape shape{static_cast<double>(n.LRANK + n.RRANK), -1, -1, -1};
    UPDATEAD(n, shape);
    GENV(1, "r0");
    GEN("  " + n.ResultStoreText + "0;");

    const bool columns = n.LRANK >= 2;
    const bool elements = n.RightOpInfo.Count != 1;
    const std::string L = radix_lines(n);
    // One element of B is its value (a packed one's bit, which no
    // conversion widened).
    std::string R = single_value(n.RightOpInfo, n.RightOpTypes, n.RightElemText);
    if (elements) {
        R = c8(n, n.RightOpInfo, "Rv2");
        GEN("for (v2=0; v2<" + n.RightLenText + "; v2++) {");
    }
    std::string index = columns ? "(u0+n*v1)" : "v1";
    if (elements)
        index += "*" + n.RightLenText + "+v2";
    const std::string T = n.ResultName + "[" + index + "]";
    // The one-element B under the column loop: the braces hold the whole
    // digit loop in the column loop.
    const std::string open = columns && !elements ? "{" : "";
    const std::string close = std::string(elements ? "}" : "") + (open.empty() ? "" : "}");
    const std::string value = real ? "d" : "t";
    GEN("   " + open + value + "=" + R + ";");
    GEN("  for (v1=j-1; v1>=0; v1--)");
    const std::string digit = "   {" + T + "= " + (real ? "gmod(" : "imod(") + L + "," + value + ");";
    // A radix 0 takes the rest, and no quotient follows it.  When A is
    // the one constant 0, each value is its own digit: no quotient is
    // written, since the C compiler refuses a division by a literal 0
    // even where the break leaves it dead.
    if (zero_constant(n.LeftOpInfo)) {
        GEN(digit + "}" + close);
        return {.GenReturn = UPDATEAZ(shape).front()};
    }
    GEN(digit);
    GEN("    if (" + L + "== 0) break;");
    GEN("   " + value + "= (" + value + "-" + T + ")/" + L + ";}" + close);
    return {.GenReturn = UPDATEAZ(shape).front()};
}

}  // namespace kav
