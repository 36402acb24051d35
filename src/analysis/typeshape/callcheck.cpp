/*
 * Compares what the call sites of a function pass with the types and shapes recorded for its
 * parameters, and raises constant arguments to the parameter's type. CHKCALLS collects the call
 * nodes, reads the operands on each side and leaves their types and shapes in the call lists, from
 * which DEFNPREP starts a renewed propagation. Once no caller has a nonzero FnListCount it hands
 * over to CONSTCHECK, which raises the constants through CHANGECST.
 */
#include "analysis/typeshape/callcheck.h"

#include "analysis/typeshape/callprep.h"
#include "analysis/typeshape/joins.h"
#include "base/command.h"
#include "tables/store.h"

namespace kav {

namespace {

// The call nodes of function I, in the order of its call-site list.
std::vector<int> call_nodes(int I)
{
    // The call sites form a chain: CallListEnds[I][0] is the first cell, column 0 of a cell holds
    // the call node and column 1 the next cell, with a negative number as the end.
    std::vector<int> nodes;
    for (int c = CallListEnds[I][0]; c >= 0; c = CallCells[c][1])
        nodes.push_back(CallCells[c][0]);
    return nodes;
}

std::vector<int> left_arguments(const std::vector<int>& calls)
{
    std::vector<int> out;
    for (int x : calls)
        out.push_back(OpLeft[NodeLink[x]]);
    return out;
}

std::vector<int> right_arguments(const std::vector<int>& calls)
{
    std::vector<int> out;
    for (int x : calls)
        out.push_back(OpRight[NodeLink[x]]);
    return out;
}

std::vector<int> types_of(const std::vector<int>& nodes)
{
    std::vector<int> out;
    for (int n : nodes)
        out.push_back(NodeType[n]);
    return out;
}

std::vector<int> shapes_of(const std::vector<int>& nodes)
{
    std::vector<int> out;
    for (int n : nodes)
        out.push_back(NodeShape[n]);
    return out;
}

// Whether a parameter recorded with type `parm` covers every argument
// type: an unrecorded type covers nothing, and a type covers what it joins
// with unchanged.
bool covers(int parm, const std::vector<int>& args)
{
    // The -1 test comes first because OR0 stops the run on a type below TypeBool. A TypeReal
    // parameter covers a TypeBool argument, since they join to TypeReal; a TypeChar parameter does
    // not, since that join is TypeGeneral.
    if (parm == -1)
        return false;
    for (int t : args)
        if (OR0({parm, t}) != parm)
            return false;
    return true;
}

// Compares one side of a single call site with its parameter node; the
// call lists receive the argument's type and the joined shape.
bool side_agrees(int parm_type, int parm_node, const std::vector<int>& args, std::vector<int>& types,
                 std::vector<int>& shapes)
{
    types = types_of(args);
    bool agrees = covers(parm_type, types);
    shapes = shapes_of(args);
    const int P = NodeShape[parm_node];
    // An argument shape other than P still agrees when its join with P gives P back, that is, when
    // the parameter's shape is already wide enough. Otherwise the joined shape stays in the list
    // for the next propagation.
    if (shapes[0] != P) {
        shapes = {OR2(P, shapes[0])};
        agrees = agrees && shapes[0] == P;
    }
    return agrees;
}

void retype_constants(const std::vector<int>& args, int t)
{
    for (int n : args)
        if (n >= 0 && NodeType[n] != t && NodeValue[n] != -1)
            CHANGECST(n, {t});
}

std::vector<int> existing(const std::vector<int>& nodes)
{
    std::vector<int> out;
    for (int n : nodes)
        if (n >= 0)
            out.push_back(n);
    return out;
}

}  // namespace

bool CHKCALLS(int I)
{
    ChkcallsResult = I;
    for (int g = 0; g <= GlobalNameCount; ++g)
        if (GlobalKind[g] == GlobalKindCode::Function && GlobalObject[g] == I) {
            CurrentFnName.assign(GlobalNames[g].begin(), GlobalNames[g].end());
            break;
        }
    bool callers_done = true;
    for (int c = 0; c <= LSTFX && callers_done; ++c)
        if (CallGraph.get(c, I) && FnListCount[c] != 0)
            callers_done = false;
    if (callers_done) {
        CONSTCHECK(I);
        return true;
    }
    const std::vector<int> calls = call_nodes(I);
    if (calls.empty())
        return true;
    if (FnCallCount[I] != 1) {
        if (FnValence[I] != 1) {
            const std::vector<int> left = existing(left_arguments(calls));
            CallLeftType = {OR0(types_of(left))};
            CallLeftShape = {OR1(shapes_of(left))};
        }
        const std::vector<int> right = existing(right_arguments(calls));
        CallRightType = {OR0(types_of(right))};
        CallRightShape = {OR1(shapes_of(right))};
        return true;
    }
    bool agrees = true;
    if (FnValence[I] != 1)
        agrees = side_agrees(FnParmTypes[I][1], FnLeftParam[I], left_arguments(calls), CallLeftType, CallLeftShape);
    // The right side is compared in a statement of its own: behind a short-circuiting && a
    // disagreeing left side would leave CallRightType and CallRightShape unfilled.
    const bool right =
        side_agrees(FnParmTypes[I][0], FnRightParam[I], right_arguments(calls), CallRightType, CallRightShape);
    return agrees && right;
}

// Nodes are appended to MultiCallArgNodes, so a second run for the same function lists them again.
// Column 1 of FnParmTypes belongs to the left parameter, column 0 to the right.
void CONSTCHECK(int I)
{
    if (FnCallCount[I] == 1)
        return;
    const std::vector<int> calls = call_nodes(I);
    if (FnValence[I] != 1) {
        const std::vector<int> A = existing(left_arguments(calls));
        MultiCallArgNodes.insert(MultiCallArgNodes.end(), A.begin(), A.end());
        retype_constants(A, FnParmTypes[I][1]);
    }
    const std::vector<int> A = existing(right_arguments(calls));
    MultiCallArgNodes.insert(MultiCallArgNodes.end(), A.begin(), A.end());
    retype_constants(A, FnParmTypes[I][0]);
}

void CHANGECST(int N, const std::vector<int>& T)
{
    const int t = T.at(0);
    const int c = NodeValue[N];
    // Only a numeric constant's type is raised: its value stays exact.
    if (c == EmptyConst || c < 0 || t < TypeBool || t > TypeReal || ConstType[c] >= t)
        return;
    NodeType[N] = t;
    // The type goes into a new row instead of row c, because another node may hold c and must keep
    // its type. A TypeBool constant passed to a TypeReal parameter ends in row k with TypeReal and
    // an unchanged ConstValue.
    const int k = iNCX('C');
    ConstType[k] = t;
    ConstValue[k] = ConstValue[c];
    NodeValue[N] = k;
    ConstIsProgression.set(k, ConstIsProgression[c]);
    ConstShape[k] = ConstShape[c];
    ConstLength[k] = ConstLength[c];
    ConstStep[k] = ConstStep[c];
    // For a NumConst node NodeLink names the constant row as well; it has to move with NodeValue,
    // or the node would refer to two rows.
    if (NodeKind[N] == NodeKindCode::NumConst)
        NodeLink[N] = k;
}

}  // namespace kav
