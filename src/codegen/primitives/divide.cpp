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
    SavedTARG = n.TARG;
    // L as it stands at entry, and R's count: the inverse has R's shape.
    const OperandInfo dividend = n.LeftOpInfo;
    const int dividend_const = e.LeftOpConst;
    const int dividend_var = e.LeftOpVar;
    const int inverse_count = n.RightOpInfo.Count;
    const int inverse = array_temp(RealMatrixTemp);
    InverseTempVar = inverse;
    n.TARG = inverse;
    generate(Gen::PFINVERT, request.into(inverse), n, -1);

    n.RightOpInfo = dividend;
    n.RightOpTypes = dividend.Type;
    e.RightOpVar = dividend_var;
    e.RightOpConst = dividend_const;
    n.LeftOpTypes = TypeReal;
    e.LeftOpConst = -1;
    e.LeftOpVar = inverse;
    n.LeftOpInfo = {TypeReal, 2, 0, inverse, inverse_count};
    n.TARG = SavedTARG;
    GenRequest product = request_in_hand(n).with_code(PlusTimes);
    return PFINNERP(product, n);
}

}  // namespace kav
