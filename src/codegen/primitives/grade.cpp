#include "codegen/primitives/grade.h"

#include <string>

#include "base/command.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/genstore.h"
#include "codegen/head.h"
#include "codegen/naming.h"
#include "codegen/result_binding.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// A progression constant that the file declares no table for: its
// elements are texts of their index, so it has no array to hand over.
bool held_as_progression(const OperandInfo& info)
{
    return info.IsConstant == 1 && (info.Type == TypeInt || info.Type == TypeReal) &&
           ConstIsProgression[info.Number] && !contains(MaterializedProgressions, info.Number);
}

// Stores the right operand `r` into array temporary `temp` as `type` and
// makes the temporary the right operand, in the naming state and the
// record, where the grade's services read it.
void operand_into(NamingState& n, const OperandRef& r, int temp, int type)
{
    ExprListSaved& e = Expr.Saved;
    const OperandInfo old = n.RightOpInfo;
    GENSTORE(n, {temp}, {r.ConstNumber, r.VarNumber, r.ElemType});
    n.RightOpInfo = {type, old.Rank, 0, temp, old.Count};
    n.RightOpTypes = type;
    e.RightOpConst = -1;
    e.RightOpVar = temp;
    e.RightOpRef = {-1, static_cast<double>(temp), static_cast<double>(type)};
    SETNAMES(n, 1, 1);
}

// The result of one element: the origin, into element 0.
void single_position(const NamingState& n)
{
    std::string store = n.ResultStoreText;
    if (store.ends_with("[v1] = "))
        store.replace(store.size() - 7, 7, "[0] = ");
    GEN(store + std::to_string(IndexOrigin) + ";");
}

}  // namespace

GenResult PFGRADE(const GenRequest& request, NamingState& n)
{
    GENCOM("--PFGRADE--");
    SETNAMES(n, 1, 1);
    const OperandRef& right = request.RightOpRef;
    if (n.RightOpTypes == TypeBool)
        operand_into(n, right, array_temp(IntVectorTemp), TypeInt);
    else if (held_as_progression(n.RightOpInfo))
        operand_into(n, right, array_temp(n.RightOpTypes == TypeReal ? RealVectorTemp : IntVectorTemp), n.RightOpTypes);
    const int shape_code = TRANSFAD(n, 'R');
    print_line80(" " + std::to_string(shape_code));
    SETNAMES(n, 0, 2);
    if (n.RRANK > 1 || n.RRANK < 0)
        ERROR("ROP must be a vector to use grade");
    if (n.RRANK == 0 || n.RightOpInfo.Count == 1) {
        single_position(n);
        return {.GenReturn = shape_code};
    }
    const std::string direction = request.Code == Prim::GradeUp ? "1" : "-1";
    GEN("  if (" + n.RightLenText + "!= 0)");
    GEN("   a_grade(" + n.RightArrayText + ", " + std::to_string(n.RightOpTypes) + ", " + n.ResultName + ", " +
        std::to_string(IndexOrigin) + ", " + n.RightLenText + ", " + direction + ");");
    return {.GenReturn = shape_code};
}

}  // namespace kav
