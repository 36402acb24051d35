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
    GENCOM("PFDIVIDE");
    SavedTARG = request.TARG;
    // R's count: the inverse has R's shape.
    const int inverse_count = request.RightOpInfo.Count;
    const int inverse = array_temp(RealMatrixTemp);
    n.TARG = inverse;
    generate(Gen::PFINVERT, request.into(inverse), n, -1);

    // The product of the inverse and L into the divide's target.  The
    // divide's value is the product's: what the product leaves in the
    // shared state stands when the divide returns.
    GenRequest product = request.swapped().with_code(PlusTimes);
    product.LeftOpRef = {-1, static_cast<double>(inverse), TypeReal};
    product.LeftOpInfo = {TypeReal, 2, 0, inverse, inverse_count};
    lend_operands(product, n);
    return PFINNERP(product, n);
}

}  // namespace kav
