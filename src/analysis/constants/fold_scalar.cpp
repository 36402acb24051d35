// The dyadic scalar functions on constants: not folded yet.
#include "analysis/constants/fold_context.h"

namespace kav {

FoldAnswer fold_add_subtract_multiply(FoldContext&) { return no_fold(); }
FoldAnswer fold_other_scalar(FoldContext&) { return no_fold(); }
CntvalOutcome fold_equality(FoldContext&, int, int) { return CntvalOutcome::NoFold; }

}  // namespace kav
