// The valued definitions that a pass-1 walk leaves behind.
#include "analysis/constants/cpropagate.h"

#include <utility>

#include "tables/store.h"

namespace kav {

bool cp_valued_definitions(CPropState& cp)
{
    std::erase_if(cp.UnvaluedVars, [](int v) { return VarValue[v] != -1; });
    std::erase_if(cp.UnvaluedVars, [](int v) { return VarCopyA[v] == -1; });

    // Every right side is read before any assignment node takes a value,
    // as an assignment may be the right side of another.
    std::vector<int> found, values;
    for (int v : cp.UnvaluedVars) {
        const int c = NodeValue[OpRight[NodeLink[VarCopyA[v]]]];
        if (c != -1) {
            found.push_back(v);
            values.push_back(c);
        }
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        NodeValue[VarCopyA[found[i]]] = values[i];
        VarValue[found[i]] = values[i];
    }
    if (found.empty())
        return false;
    // The found variables stay in UnvaluedVars; the next visit drops them.
    cp.ValuedVarList = std::move(found);
    return true;
}

}  // namespace kav
