#include "codegen/primitives/iota.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/command.h"
#include "codegen/emit.h"
#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"
#include "codegen/result_binding.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

// The origin added to v1: nothing in origin 0, else the origin as a
// signed number.
std::string origin_text(int origin)
{
    if (origin == 0)
        return "";
    return (origin > 0 ? "+" : "") + std::to_string(origin);
}

// The count's value as the count line reads it: a C scalar by its name,
// element 0 of a vector held in a fixed-size array, a descriptor or a
// buffer (the latter two named by SETNAMES), its bit when that element is
// a packed boolean.
std::string count_text(const NamingState& n, const OperandInfo& r)
{
    const int v = r.Number;
    std::string element = n.RightElemText;
    if (!is_scratch_buffer(v)) {
        if (v < FirstScalarTempVar || VSTOFMT[v] == StoreScalar)
            return var_name(v);
        if (VSTOFMT[v] == StoreFixedArray)
            element = var_name(v) + "[0]";
    }
    return single_bit_in_word(r, n.RightOpTypes) ? word_bit_text(element) : element;
}

}  // namespace

GenResult PFIOTA(const GenRequest& request, NamingState& n)
{
    n.TARG = request.TARG;
    GEN("/* PFIOTA Generates the following instructions: */");
    const OperandInfo& r = n.RightOpInfo;
    if (r.Count != 1 || (n.RightOpTypes != TypeBool && n.RightOpTypes != TypeInt))
        ERROR("DOMAIN ERROR: Right side must be integer for iota");
    // The operand is named before the count line reads it; a scalar gets
    // no line.
    SETNAMES(n, 1, 1);
    double count = -1;
    if (r.IsConstant == 1) {
        count = ConstValue[r.Number];
        GEN("  r0 = " + std::to_string(static_cast<int>(std::trunc(count))) + ";");
    } else {
        GEN("  r0 = " + count_text(n, r) + ";");
        GEN("  if (r0<0)");
        GENDE();
    }
    const NewValueShape shape{1, count, -1, -1};
    UPDATEAD(n, shape);
    const int k = NEXTLB();
    GENF0(k);
    GEN(n.ResultStoreText + " v1" + origin_text(IndexOrigin) + ";");
    GENNOP(k);
    return {.GenReturn = UPDATEAZ(shape).front()};
}

}  // namespace kav
