#include "analysis/typeshape/propagate.h"

#include "analysis/flow/function_store.h"
#include "analysis/typeshape/callprep.h"
#include "driver/activation.h"
#include "tables/store.h"

namespace kav {

void TPROPAGATE(int flag)
{
    const int f = PropagationFnIndex;
    RETRIEVE(1, f);
    DEFNPREP(flag, f);
}

void propagate_nested(int f)
{
    ActivationSave keep_fn(PropagationFnIndex);
    ActivationSave keep_tables(Loaded);
    ActivationSave keep_result_type(SavedResultType);
    ActivationSave keep_result_shape(SavedResultShape);
    PropagationFnIndex = f;
    TPROPAGATE(1);
}

}  // namespace kav
