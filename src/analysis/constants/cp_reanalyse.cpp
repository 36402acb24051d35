// The re-analysis of the functions whose variables changed shape in pass 1.
#include "analysis/constants/cpropagate.h"

#include <algorithm>

#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/callprep.h"
#include "analysis/typeshape/propagate.h"
#include "analysis/typeshape/tanalysis.h"
#include "tables/store.h"

namespace kav {

namespace {

// The call arguments of f are its own parameter nodes' types and shapes;
// a table f has no parameter for keeps what it held.
void arguments_from_parameters(int f)
{
    if (FnValence[f] >= 1) {
        CallRightType = {NodeType[FnRightParam[f]]};
        CallRightShape = {NodeShape[FnRightParam[f]]};
    }
    if (FnValence[f] == 2) {
        CallLeftType = {NodeType[FnLeftParam[f]]};
        CallLeftShape = {NodeShape[FnLeftParam[f]]};
    }
}

}  // namespace

std::vector<int> cp_reanalysis_order(const std::vector<int>& fns)
{
    std::vector<int> order;
    for (int f : fns)
        order.push_back(std::max(f, 0));  // no defining function: the main one
    order = REDU(order);
    std::stable_sort(order.begin(), order.end());
    return order;
}

void cp_reanalyse()
{
    NodeHighMark = 0;
    // The list is fixed here: functions the analyses add are not visited.
    for (int f : cp_reanalysis_order(ReanalyseFnList)) {
        arguments_from_parameters(f);
        propagate_nested(f, 1);
        TANALYSIS(f);
    }
}

}  // namespace kav
