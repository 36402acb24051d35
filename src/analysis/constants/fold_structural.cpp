// The structural primitives on constants.  Their folds are not built yet:
// each entry leaves the application to the generated program (row -1),
// except that the array evaluator still stops on the codes it does not
// implement.
#include "analysis/constants/fold_context.h"

namespace kav {

FoldAnswer fold_reshape(FoldContext&) { return no_fold(); }
FoldAnswer fold_membership(FoldContext&) { return no_fold(); }
FoldAnswer fold_decode_encode(FoldContext&) { return no_fold(); }
FoldAnswer fold_indexing(FoldContext&) { return no_fold(); }


FoldAnswer fold_shape(Fold1Context&) { return no_fold(); }
FoldAnswer fold_ravel(Fold1Context&) { return no_fold(); }
FoldAnswer fold_iota(Fold1Context&) { return no_fold(); }
FoldAnswer fold_by_cntright(Fold1Context&) { return no_fold(); }
FoldAnswer fold_function_text(Fold1Context&) { return no_fold(); }
FoldAnswer fold_code22(Fold1Context&) { return no_fold(); }

}  // namespace kav
