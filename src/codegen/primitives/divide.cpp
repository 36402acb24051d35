#include "codegen/primitives/divide.h"

#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/head.h"
#include "codegen/naming.h"
#include "codegen/primitives/inner.h"
#include "codegen/primitives/inverse.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// + reduced over x products.
constexpr int PlusTimes = inner_product_code(code(Prim::Plus), code(Prim::Times));
static_assert(PlusTimes == 4549);

}  // namespace

GenResult PFDIVIDE(const GenRequest& request, NamingState& n)
{
    ExprListSaved& e = Expr.Saved;
    GENCOM("PFDIVIDE");
    SavedTARG = request.TARG;
    // L as it stands at entry, and R's count: the inverse has R's shape.
    const OperandInfo dividend = request.LeftOpInfo;
    const int dividend_const = e.LeftOpConst;
    const int dividend_var = e.LeftOpVar;
    const int inverse_count = request.RightOpInfo.Count;
    const int inverse = array_temp(RealMatrixTemp);
    n.TARG = inverse;
    generate(Gen::PFINVERT, request.into(inverse), n, -1);

    // The product of the inverse and L into the divide's target.  Its
    // generator names its operands from the naming state and the
    // expression-list record, which the routines it calls also read
    // where the dispatch left them: both are rewritten to say so.
    GenRequest product = request.swapped().with_code(PlusTimes);
    product.LeftOpRef = {-1, static_cast<double>(inverse), TypeReal};
    product.LeftOpInfo = {TypeReal, 2, 0, inverse, inverse_count};
    n.RightOpInfo = product.RightOpInfo;
    n.RightOpTypes = dividend.Type;
    e.RightOpVar = dividend_var;
    e.RightOpConst = dividend_const;
    n.LeftOpTypes = TypeReal;
    e.LeftOpConst = -1;
    e.LeftOpVar = inverse;
    n.LeftOpInfo = product.LeftOpInfo;
    n.TARG = SavedTARG;
    return PFINNERP(product, n);
}

}  // namespace kav
