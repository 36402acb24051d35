// The monadic scalar functions on constants: not folded yet.
#include "analysis/constants/fold_context.h"

namespace kav {

FoldAnswer fold_scalar1(Fold1Context&) { return no_fold(); }

}  // namespace kav
