// The structural monadic primitives on constants: shape, ravel and iota,
// which COMPUTE1 computes itself, the primitives of cntright with the
// construction of their results, the function text and code 22, which
// are not folded.
#include <cstdio>
#include <vector>

#include "analysis/constants/cntright.h"
#include "analysis/constants/fold_context.h"
#include "analysis/typeshape/shapes.h"
#include "base/command.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr int NotNumeric = 32;       // "32 DOMAIN ERROR: ARGUMENT MUST BE NUMERIC"
constexpr int IotaNotScalar = 38;    // "38 IOTA APPLEDS TO INTEGER SCALER ONLY"

bool is_grade(int fn) { return fn == Prim::GradeUp || fn == Prim::GradeDown; }

}  // namespace

FoldAnswer fold_shape(Fold1Context& ctx)
{
    const FoldOperand& op = ctx.operand;
    if (op.rank == 0)
        return {1, EmptyConst};
    if (op.rank == 1 && op.count == 0)
        return {1, ZeroVectorConst};
    if (op.rank == 1 && op.count == 1)
        return {1, OneVectorConst};
    ctx.Fold1ResultValues.assign(ctx.Fold1OperandShape.begin(), ctx.Fold1OperandShape.end());
    ctx.Fold1ResultShape = {op.rank};
    return store_numeric1(ctx, TypeInt, shape_of_result(ctx.Fold1ResultShape));
}

FoldAnswer fold_ravel(Fold1Context& ctx)
{
    const FoldOperand& op = ctx.operand;
    const int r = op.row;
    if (op.rank == 1) {
        if (op.numeric)
            TYPECVCK(r);
        return {op.numeric, r};
    }
    // The new row shares the operand's stored elements.
    const int shape = shape_of_result({op.count});
    if (op.numeric) {
        const int z = iNCX('C');
        ConstType[z] = ConstType[r];
        ConstValue[z] = ConstValue[r];
        ConstLength[z] = ConstLength[r];
        ConstStep[z] = ConstStep[r];
        ConstIsProgression.set(z, ConstIsProgression[r]);
        ConstShape[z] = shape;
        TYPECVCK(z);
        return {1, z};
    }
    const int z = iNCX('H');
    StrFirstChar[z] = StrFirstChar[r];
    StrOffset[z] = StrOffset[r];
    StrFlag.set(z, StrFlag[r]);
    StrLength[z] = StrLength[r];
    StrShape[z] = shape;
    return {0, z};
}

FoldAnswer fold_iota(Fold1Context& ctx)
{
    const FoldOperand& op = ctx.operand;
    if (!op.numeric)
        ERRMSG(ErrorMessages(NotNumeric));
    const int r = op.row;
    if ((ConstShape[r] != ScalarShape && ConstShape[r] != OneElementShape) || ConstType[r] == TypeReal)
        ERRMSG(ErrorMessages(IotaNotScalar));
    const double n = ConstValue[r];
    // A negative count is reported by the analysis; a long progression is
    // made at run time.
    if (n < 0 || n > MaxFoldElements)
        return no_fold();
    const int count = real_to_int(n);
    if (count == 0)
        return {1, EmptyConst};
    if (count == 1)
        return {1, IndexOrigin == 0 ? ZeroVectorConst : OneVectorConst};
    const int z = iNCX('C');
    ConstShape[z] = shape_of_result({count});
    ConstType[z] = IndexOrigin != 0 || count > 2 ? TypeInt : TypeBool;
    ConstIsProgression.set(z, true);
    ConstValue[z] = IndexOrigin;
    ConstStep[z] = 1;
    ConstLength[z] = count;
    TYPECVCK(z);
    return {1, z};
}

FoldAnswer fold_by_cntright(Fold1Context& ctx)
{
    const int fn = ctx.fn;
    const bool numeric = ctx.operand.numeric;
    if (cntright(ctx, numeric, fn) == CntvalOutcome::NoFold)
        return no_fold();
    if (fn == Prim::Format)
        return store_character1(ctx);
    const int shape = shape_of_result(ctx.Fold1ResultShape);
    if (fn == Prim::MatrixInverse)
        return store_numeric1(ctx, TypeReal, shape);
    if (is_grade(fn))
        return store_numeric1(ctx, TypeInt, shape);
    // Reverse and transpose keep the operand's kind and type.
    if (!numeric)
        return store_character1(ctx);
    // The empty answer is a vector; an empty matrix would lose its shape.
    if (ctx.Fold1ResultValues.empty() && ctx.Fold1ResultShape.size() > 1)
        return no_fold();
    return store_numeric1(ctx, ConstType[ctx.operand.row], shape);
}

// The function text's fixed template is not the text of the function.
FoldAnswer fold_function_text(Fold1Context&) { return no_fold(); }

FoldAnswer fold_code22(Fold1Context&)
{
    print_line80("GENERAL !. NOT IMPLEMENTED");
    return no_fold();
}

}  // namespace kav
