// Set-up of a constant-propagation call and the seeding of its cycles.
#include "analysis/constants/cpropagate.h"

#include <numeric>

#include "analysis/typeshape/backpush.h"
#include "tables/store.h"

namespace kav {

namespace {

// Counts through last itself, since callers pass a highest index: 3 gives 0, 1, 2, 3, and -1 gives
// an empty list.
std::vector<int> iota_to(int last)
{
    std::vector<int> v(static_cast<std::size_t>(std::max(last + 1, 0)));
    std::iota(v.begin(), v.end(), 0);
    return v;
}

}  // namespace

bool cp_single_assignment(int v) { return v > QuoteQuadOutputVar && VSINASM[v] == 1; }

void cp_entry(CPropState& cp, int pass)
{
    cp = CPropState{};
    cp.Pass = pass;
    PropagationPass = pass;
    cp.AllNodes = iota_to(NodeCount);
    for (int n : cp.AllNodes)
        if (NodeKind[n] == NodeKindCode::Var)
            cp.VarRefNodes.push_back(n);

    // Only a variable assigned exactly once carries its constant everywhere.
    cp.AllVariables = iota_to(LSTVX);
    // Runs before the split below, which would otherwise list a reassigned variable's stale value
    // as known.
    for (int v : cp.AllVariables)
        if (!cp_single_assignment(v) && VarValue[v] != -1)
            VarValue[v] = -1;

    // The leading 0 is a placeholder that cp_cycle_start skips.
    cp.ValuedVarList = {0};
    for (int v : cp.AllVariables) {
        if (!cp_single_assignment(v))
            continue;
        if (VarValue[v] == -1)
            cp.UnvaluedVars.push_back(v);
        else
            cp.ValuedVarList.push_back(v);
    }

    SemicolonCount = 0;
    SemicolonList1.clear();
    SemicolonList2.clear();
    SemicolonList3.clear();
    cp.SeedNodes = {0};
}

// Refreshes each valued variable's type and shape from its assignment node first, because cp_seed
// then copies them to the references.
void cp_cycle_start(CPropState& cp)
{
    cp.NewlyValuedVars.clear();
    cp.NewlyValuedDefs.clear();
    for (int v : cp.ValuedVarList) {
        if (v == 0)
            continue;
        cp.NewlyValuedVars.push_back(v);
        cp.NewlyValuedDefs.push_back(VarCopyA[v]);
    }
    // In list order, so that the later of two positions of a variable wins.
    for (std::size_t i = 0; i < cp.NewlyValuedVars.size(); ++i) {
        const int v = cp.NewlyValuedVars[i];
        const int def = cp.NewlyValuedDefs[i];
        VarType[v] = NodeType[def];
        VarShape[v] = NodeShape[def];
    }
    // From here a climb that stops early no longer adds its node to ChangedNodes; PropagationPass
    // keeps the pass number for cp_bind and the walk's other tests.
    cp.Pass = 0;
    cp_select_seeds(cp);
    cp_seed(cp);
}

void cp_select_seeds(CPropState& cp)
{
    cp.SeedNodes.clear();
    for (int n : cp.VarRefNodes)
        if (contains(cp.ValuedVarList, NodeLink[n]))
            cp.SeedNodes.push_back(n);
}

// Each seed must be a variable reference, as its NodeLink indexes the variable tables. The value
// copied here is what a climb carries upward; a negative one ends it at once.
void cp_seed(CPropState& cp)
{
    cp.SeedVars.clear();
    for (int s : cp.SeedNodes) {
        const int v = NodeLink[s];
        cp.SeedVars.push_back(v);
        NodeType[s] = VarType[v];
        NodeShape[s] = VarShape[v];
        NodeValue[s] = VarValue[v];
    }
    cp.FirstCycle = false;
}

}  // namespace kav
