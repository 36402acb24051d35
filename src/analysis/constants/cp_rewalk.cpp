// Pass 1's re-walks above the operands that its walks folded.
#include "analysis/constants/cpropagate.h"

#include <array>

#include "analysis/typeshape/rewalks.h"
#include "analysis/typeshape/shaperules/shaperules.h"
#include "analysis/typeshape/shapes.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// Which of rank, first length and further lengths shape s knows.
std::array<bool, 3> known_parts(int s)
{
    if (s < 0)
        return {false, false, false};
    return {ShapeRank[s] >= 0, ShapeFirstLength[s] >= 0, ShapeMoreLengths[s] >= 0};
}

bool boolean_or_integer(int n) { return NodeType[n] == TypeBool || NodeType[n] == TypeInt; }

// A folded exponent of 0 or more over a boolean or integer base keeps the
// power integral: its type is derived again.
void power_exponents(const std::vector<int>& folded)
{
    std::vector<int> exponents;
    for (int n : folded) {
        const int op = NodeLink[LineRoot[n]];
        if (boolean_or_integer(n) && OpCode[op] == Prim::Power && ConstValue[NodeValue[n]] >= 0 &&
            OpRight[op] == n && boolean_or_integer(OpLeft[op]))
            exponents.push_back(n);
    }
    if (!exponents.empty())
        TYPEWALK(1, exponents);
}

// A reshape whose operand folded takes its shape again from the rule.
void reshapes(CPropState& cp)
{
    for (int n : cp.ReshapeOperandNodes) {
        const int p = LineRoot[n];
        if (NodeValue[n] == -1 || NodeValue[p] != -1)
            continue;
        const auto before = known_parts(NodeShape[p]);
        set_walk_context(p);
        NodeShape[p] = rESHAPE();
        if (known_parts(NodeShape[p]) != before)
            cp.ChangedNodes.push_back(p);
    }
}

}  // namespace

void cp_rewalk_folded(CPropState& cp)
{
    std::vector<int> folded;
    for (int n : cp.ScalarOperandNodes)
        if (NodeValue[n] != -1)
            folded.push_back(n);
    for (int n : folded)
        if (NodeShape[n] == ScalarShape || NodeShape[n] == OneElementShape)
            cp.ChangedNodes.push_back(n);
    power_exponents(folded);
    reshapes(cp);
    if (!cp.ChangedNodes.empty())
        SHAPEWALK({ElidedIndexVar}, REDU(cp.ChangedNodes));
}

}  // namespace kav
