// The boolean and integer requirement lists: which nodes some use required
// to be boolean or integer (BoolReqList, IntReqList), and which variables
// receive the value of a plus application directly (AssignedVarList).  The
// lists only grow, over all functions and passes, so that a later step
// cannot quietly undo a requirement.
#include "analysis/typeshape/backpush.h"

#include <algorithm>
#include <string>

#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

bool is_assignment(int e) { return e >= 0 && OpClass[e] == OpClassCode::Primitive && OpCode[e] == Prim::Assign; }

// The variable node an assignment entry stores into: its target, or for an
// indexed assignment the indexed variable's node.  -1 when there is none.
int assigned_variable_node(int e)
{
    int target = OpLeft[e];
    if (target >= 0 && NodeKind[target] != NodeKindCode::Var && NodeLink[target] >= 0)
        target = OpLeft[NodeLink[target]];
    return target >= 0 && names_variable(target) ? target : -1;
}

[[noreturn]] void conflict(const std::string& first, int node, const char* second)
{
    print_line80(first + std::to_string(node));
    print_line80(second);
    ERRMSG("Please give different usage of a var. different names.");
}

}  // namespace

void CHKBILIST(int node, int type)
{
    if (type != TypeBool && type != TypeInt)
        return;
    std::vector<int>& list = type == TypeBool ? BoolReqList : IntReqList;
    if (contains(list, node))
        return;
    int var = -1;
    if (names_variable(node)) {
        var = NodeLink[node];
    } else if (NodeKind[node] == NodeKindCode::Apply && is_assignment(NodeLink[node])) {
        const int target = assigned_variable_node(NodeLink[node]);
        if (target >= 0)
            var = NodeLink[target];
    }
    if (var < 0) {
        list.push_back(node);
        return;
    }
    // Every use of the variable carries the requirement.
    for (int n = 1; n <= NodeCount; ++n)
        if (NodeKind[n] == NodeKindCode::Var && NodeLink[n] == var)
            list.push_back(n);
}

void ADD1LIST(int node)
{
    const int parent = LineRoot[node];
    if (parent < 0 || !is_assignment(NodeLink[parent]))
        return;
    const int target = assigned_variable_node(NodeLink[parent]);
    if (target >= 0 && !contains(AssignedVarList, NodeLink[target]))
        AssignedVarList.push_back(NodeLink[target]);
}

int CHECKTYP(int node, int type)
{
    if (type == TypeBool)
        return type;
    if (type == TypeInt) {
        if (contains(BoolReqList, node))
            conflict("Node ", node, " is required to be both boolean and integer/real number.");
        return type;
    }
    if (contains(IntReqList, node))
        conflict("%%%  Node ", node, " is required to be both integer and char./real number.");
    return type;
}

}  // namespace kav
