#include "codegen/primitives/reshape.h"

#include <string>

#include "analysis/typeshape/shapes.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/heap_lines.h"
#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"
#include "codegen/services/single_value.h"
#include "codegen/result_binding.h"
#include "codegen/services/target_kind.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

// The element that stands in for a missing one: 0, or a blank.
std::string fill_text(const NamingState& n) { return n.TargetTypes == TypeChar ? "' '" : "0"; }

// Element 0 of R as a value, for a C scalar target.
std::string first_value(const NamingState& n)
{
    const OperandInfo& r = n.RightOpInfo;
    if (r.Count == 0)
        return fill_text(n);
    if (r.Count == 1)
        return n.RightElemText;
    std::string element = c8(n, r, "R0");
    if (r.Type == TypeBool)
        element = word_bit_text(element);
    if (r.Count > 0)
        return element;
    return "(" + n.RightLenText + "? " + element + " : " + fill_text(n) + ")";
}

// ---- the shape -------------------------------------------------------------

// The shape of constant row c as the result's lengths: its values.  A
// progression's values after the first go into new NCVTAIL entries.
NewValueShape constant_shape(int c)
{
    const int n = real_to_int(ConstLength[c]);
    const double v = ConstValue[c];
    if (n == 0)
        return {0, 1, -1, -1};
    if (n == 1)
        return {1, v, v, -1};
    double count = v;
    int more = real_to_int(ConstStep[c]);
    if (ConstIsProgression[c]) {
        more = iNCX0(n - 1, 'Y');
        for (int i = 1; i < n; ++i)
            NCVTAIL[more + i - 1] = v + i * ConstStep[c];
    }
    for (int j = 0; j < n - 1; ++j)
        count *= NCVTAIL[more + j];
    return {static_cast<double>(n), count, v, static_cast<double>(more)};
}

// The lines of an L known only at run time: the count into r0, the
// lengths of an array into cad[2] on; a negative length is the domain
// error, and the product of the lengths is checked.
NewValueShape run_time_shape(NamingState& n, int T)
{
    const bool vector = target_is_vector(n, T);
    // The conversion's store names its own target: the rank is the
    // result's, taken before.
    const double rank = n.TargetRank;
    if (n.LeftOpInfo.Type == TypeBool) {
        // Lengths are read as integers, not as words of bits.
        integer_copies(n, 'L');
    }
    if (vector) {
        if (n.LeftOpInfo.Count != 1)
            ERROR("RANK ERROR");
        GEN("  r0=" + single_value(n.LeftOpInfo, n.LeftOpTypes, n.LeftElemText) + ";");
        GEN("  if (r0<0)");
        GENDE();
        return {1, -1, -1, -1};
    }
    if (n.LeftOpInfo.Count < 0 || !tolerant_equal(rank, n.LeftOpInfo.Count))
        ERROR("RANK ERROR");
    GEN("  r0=1;");
    GENV(1, real_text(rank));
    GEN("  {cad[2+v1] =" + n.LeftElemText + ";");
    GEN("  if (cad[2+v1]<0)");
    GENDE();
    GENCOUNT("r0", "r0", "cad[2+v1]", "   ");
    GEN("  }");
    return {static_cast<double>(n.LeftOpInfo.Count), -1, -1, -1};
}

// ---- the fill --------------------------------------------------------------

// The ones fill of a packed result of n bits in r0 words: every word all
// ones, the bits after the last element cleared.  `closes_else` adds the
// brace of the test's else part.
void ones_fill(NamingState& n, bool closes_else)
{
    n.RightElemText = "0xffffffff";
    GENV(1, "r0");
    GEN(n.ResultStoreText + "0xffffffff;");
    GEN("  if ((tl=n&0x0000001f)!= 0)");
    GEN("    {wa=" + n.ResultName + "[r0-1];");
    GEN("     v1--; wa>>=32-tl; wa<<=32-tl;");
    GEN("   " + n.ResultStoreText + "wa;}" + (closes_else ? "}" : ""));
}

// A packed result of numbers that the analysis made boolean (each is 0
// or 1): the result cleared, then the bit of each nonzero element set,
// R read from its start again at every multiple of its count.
void packed_from_numbers(NamingState& n)
{
    const OperandInfo& r = n.RightOpInfo;
    CLEANSLATE(n);
    if (r.Count == 0)
        return;
    if (r.Count < 0)
        GEN("  if (" + n.RightLenText + "!=0)");
    GENV(1, "r0");
    GEN("  if (" + c8R(n, "v1%" + n.RightLenText) + ") " + bit_set_text(n.ResultName, "v1"));
}

// A packed result: the bits of R over and over, or one bit in every
// position; `value_row` is R's constant row, -1 when R is not a constant.
void boolean_fill(NamingState& n, int value_row)
{
    if (n.RightOpTypes != TypeBool && n.RightOpInfo.Count != 1) {
        packed_from_numbers(n);
        return;
    }
    if (n.RightOpInfo.Count != 1) {
        GEN("  wrapmove(" + n.ResultName + ", " + n.RightArrayText + ", r0, " + n.RightLenText + ");");
        return;
    }
    GEN("  n=r0; r0 +=31; r0 >>= 5;");
    const int c = value_row;
    if (c == FalseConst) {
        GENV(1, "r0");
        GEN(n.ResultStoreText + n.RightElemText + ";");
        return;
    }
    if (c == TrueConst) {
        ones_fill(n, false);
        return;
    }
    GEN("  if (" + n.RightElemText + "==0)");
    GENV(1, "r0");
    GEN(n.ResultStoreText + n.RightElemText + ";");
    GEN("  else {");
    ones_fill(n, true);
}

// Numbers and characters: the copy of R, its repetition where the result
// can be longer, the fill where R is empty.
void copy_fill(const NamingState& n, const NewValueShape& shape, int T)
{
    const OperandInfo& r = n.RightOpInfo;
    const std::string& len = n.RightLenText;
    if (r.Count == 0) {
        GENV(1, "r0");
        GEN(n.ResultStoreText + fill_text(n) + ";");
        return;
    }
    const bool covered = fixed_not_buffer(T) && r.Count >= 0 &&
                         (shape.Count <= r.Count || tolerant_equal(shape.Count, r.Count));
    const bool repeat = r.Count != 1 && !covered;
    if (repeat)
        GEN("if  (r0<=" + len + ")");
    GENV(1, "r0");
    GEN(n.ResultStoreText + n.RightElemText + ";");
    if (!repeat)
        return;
    GEN(" else if (" + len + "==0)");
    GENV(1, "r0");
    GEN(n.ResultStoreText + fill_text(n) + ";");
    GEN(" else");
    GEN(" {r1=0;");
    GEN("  while  (r0>" + len + ") {");
    GENV(1, len);
    GEN("  " + n.ResultName + "[r1+v1]=" + n.RightElemText + ";");
    GEN("  r0=r0-" + len + ";");
    GEN("  r1=r1+" + len + ";}");
    GEN("  if (r0 != 0)");
    GENV(1, "r0");
    GEN("  " + n.ResultName + "[r1+v1]=" + n.RightElemText + ";}");
}

}  // namespace

GenResult GENRESHP(const GenRequest& request, NamingState& n)
{
    GENCOM("RESHAPE");
    SETNAMES(n, 1, 0);
    const int T = n.TARG;
    if (request.RightOpInfo.Count == 1)
        n.RightElemText = single_value(n.RightOpInfo, n.RightOpTypes, n.RightElemText);
    if (scalar_not_buffer(T)) {
        GEN(n.ResultStoreText + first_value(n) + ";");
        return {};
    }
    const int c = real_to_int(request.LeftOpRef.ConstNumber);
    const NewValueShape shape = c >= 0 ? constant_shape(c) : run_time_shape(n, T);
    const bool fixed = fixed_not_buffer(T);
    if (fixed)
        GEN("  r0=" + real_text(shape.Count) + ";");
    else
        UPDATEAD(n, shape);
    if (n.TargetTypes == TypeBool)
        boolean_fill(n, real_to_int(request.RightOpRef.ConstNumber));
    else
        copy_fill(n, shape, T);
    if (fixed)
        return {};
    return {.GenReturn = UPDATEAZ(shape).front()};
}

}  // namespace kav
