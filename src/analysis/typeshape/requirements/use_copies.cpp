// The use-site copies: what is known of a variable moved into a node that
// uses it (COPYV), the join of the definitions that reach a use (GLBCOPY),
// and the variable the shape re-walk hands on from the application it
// stands at (COPYLS2N).
#include "analysis/typeshape/backpush.h"

#include <vector>

#include "analysis/typeshape/joins.h"
#include "analysis/typeshape/shapes.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// The node numbers of a use-def list: `count` NCVTAIL entries from `start`.
std::vector<int> use_def_nodes(int start, int count)
{
    std::vector<int> nodes;
    for (int i = 0; i < count; ++i)
        nodes.push_back(real_to_int(NCVTAIL[start + i]));
    return nodes;
}

bool is_assignment(int e)
{
    return OpClass[e] == OpClassCode::Primitive && OpCode[e] == Prim::Assign;
}

}  // namespace

int COPYV(int node)
{
    if (!names_variable(node))
        return 0;
    const int v = NodeLink[node];
    const int s = VarShape[v];
    NodeShape[node] = s;
    if (s == NoShape)
        return 0;
    NodeType[node] = VarType[v];
    // A variable without a known constant leaves the node's own.
    if (VarValue[v] != -1)
        NodeValue[node] = VarValue[v];
    return 1;
}

void GLBCOPY(int node, int row)
{
    // List A: further uses of the variable; list B: the definitions that
    // reach this use.  Only the definitions shape the use.
    const std::vector<int> A = use_def_nodes(UseDefStart[row], UseDefCountCol[row]);
    const std::vector<int> B = use_def_nodes(UseDefB[row], UseDefA[row]);
    std::vector<int> types;
    for (int a : A)
        types.push_back(NodeType[a]);
    for (int b : B)
        types.push_back(NodeType[b]);
    // No definition reaches the use: the node keeps what it has.
    if (!types.empty())
        NodeType[node] = OR0(types);
    if (B.empty())
        return;
    std::vector<int> shapes;
    for (int b : B)
        shapes.push_back(NodeShape[b]);
    NodeShape[node] = OR1(shapes);
}

void COPYLS2N()
{
    const int X = WalkCurrentNode;
    // The re-walk's node as it stands may be one of a node table since
    // made afresh.
    if (X == WalkStopNode || X < 0 || X >= static_cast<int>(LineRoot.size()))
        return;
    const int P = LineRoot[X];
    if (P == -1 || is_assignment(NodeLink[P]))
        return;
    if (NodeKind[X] != NodeKindCode::Apply)
        return;
    const int e = NodeLink[X];
    const int left = OpLeft[e];
    const int right = OpRight[e];
    if (left < 0 || !names_variable(left))
        return;
    if (right < 0 || NodeKind[right] != NodeKindCode::Apply)
        return;
    WalkChangeVar = NodeLink[left];
}

}  // namespace kav
