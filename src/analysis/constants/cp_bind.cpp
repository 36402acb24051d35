// Binding a propagated constant to its variable.
#include "analysis/constants/cpropagate.h"

#include "analysis/typeshape/backpush.h"
#include "tables/store.h"

namespace kav {

namespace {

// Pass 1 compares the constant with what the analysis found for v.
void push_into_analysis(const CPropState& cp, int v, int assignment)
{
    const int shape = cp_constant_shape(cp.FoldPair);
    if (VarValue[v] != cp.FoldResult || VarShape[v] != shape) {
        VarValue[v] = cp.FoldResult;
        requirements().SHAPECHANGE(v, shape, assignment);
    }
    // The empty vector is of every type.
    const int type = cp_constant_type(cp.FoldPair);
    if (VarType[v] != type && cp.FoldResult != EmptyConst)
        TYPECHANGE({v}, type, assignment);
}

}  // namespace

void cp_bind(CPropState& cp, int assignment)
{
    const int target = OpLeft[NodeLink[assignment]];
    if (NodeKind[target] != NodeKindCode::Var)
        return;
    const int v = NodeLink[target];
    if (!cp_single_assignment(v))
        return;
    cp.ValuedVarList.push_back(v);

    std::vector<int> uses;
    for (int n : cp.VarRefNodes)
        if (NodeLink[n] == v)
            uses.push_back(n);
    for (int n : uses)
        NodeValue[n] = cp.FoldResult;

    if (PropagationPass != 0) {
        push_into_analysis(cp, v, assignment);
    } else {
        for (int n : uses)
            cp_take_constant(n, cp.FoldPair);
    }
    VarValue[v] = cp.FoldResult;

    // References under a parent that has no value yet carry the constant on.
    for (int n : uses) {
        const int parent = LineRoot[n];
        if (parent != -1 && NodeValue[parent] == -1)
            cp.WalkList.push_back(n);
    }
}

}  // namespace kav
