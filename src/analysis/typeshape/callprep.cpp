/*
 * Sets the types and shapes from which the propagation of a function starts. DEFNPREP keeps a
 * fixed order: old shapes are wiped, then the parameters are written, then the link nodes, which
 * copy from VarType and VarShape and so need the variables to be current. The first propagation of
 * a callee reads its argument nodes and opens their shapes with PASS; a renewed one takes the call
 * lists as they were filled beforehand.
 */
#include "analysis/typeshape/callprep.h"

#include "analysis/typeshape/joins.h"
#include "analysis/typeshape/params.h"
#include "analysis/typeshape/shapes.h"
#include "tables/store.h"

namespace kav {

namespace {

// Gives a parameter the type t and shape s of its argument.
void parameter(int I, int node, int column, int t, int s)
{
    NodeType[node] = t;
    VarType[NodeLink[node]] = t;
    FnParmTypes[I][column] = t;
    NodeShape[node] = s;
    VarShape[NodeLink[node]] = s;
    char letter = ' ';  // a rank the letters do not name clears an old letter
    if (s >= 0) {
        // OneElementShape is tested before the rank, so a one-element vector gets 'S' and not the
        // 'V' of other vectors. Rank 2 gives 'M', and rank 3 leaves the blank.
        const int r = real_to_int(ShapeRank[s]);
        if (s == OneElementShape)
            letter = 'S';
        else if (r >= 0 && r <= 2)
            letter = "SVM"[r];
    }
    FnParmRankLetters[I][column] = letter;
}

std::vector<int> pool(int start, int count)
{
    return std::vector<int>(IntPool.begin() + start, IntPool.begin() + start + count);
}

}  // namespace

// Rows up to PairShape and shapes of rank 0 or of open rank pass unchanged. Elsewhere stored
// lengths are kept and negative ones opened: a matrix with first length 3 and a negative second
// entry becomes rank 2 with 3 and OpenLength, and with both negative it becomes OpenMatrixShape.
int PASS(int s)
{
    if (s <= PairShape)
        return s;
    const int r = real_to_int(ShapeRank[s]);
    if (r <= 0)
        return s;
    const int f = real_to_int(ShapeFirstLength[s]);
    if (r == 1)
        return f >= 0 ? s : OpenVectorShape;
    const int m = ShapeMoreLengths[s];
    if (f >= 0 && m >= 0)
        return s;
    // Fresh rows, without a search for an equal one.
    if (f < 0 && m < 0) {
        if (r == 2)
            return OpenMatrixShape;
        if (r == 3)
            return OpenRank3Shape;
        return aSHAPE(0, r, OpenLength, OpenLength);
    }
    if (f >= 0)
        return aSHAPE(0, r, f, OpenLength);
    return aSHAPE(0, r, OpenLength, m);
}

void DEFNPREP(int X, int I)
{
    const bool has_parms = FnValence[I] != 0;
    if (has_parms && (I == 0 || X != 0) && FnFirstLocal[I] != -1)
        for (int i = 0; i < FnLocalCount[I]; ++i)
            VarShape[FnFirstLocal[I] + i] = NoShape;
    // The old type and shape must be saved before the wipe below. Only the shape is cleared; the
    // variable keeps its type.
    if (X != 0 && FnResultNode[I] != -1) {
        const int v = NodeLink[FnResultNode[I]];
        SavedResultType = VarType[v];
        SavedResultShape = VarShape[v];
        VarShape[v] = NoShape;
    }
    if (I == 0) {
        if (has_parms && X == 0)
            PARMASG(0);
    } else if (has_parms) {
        if (X == 0) {
            CallRightType = {NodeType[CallRightNode]};
            CallRightShape = {PASS(NodeShape[CallRightNode])};
            if (FnValence[I] != 1) {
                CallLeftType = {NodeType[CallLeftNode]};
                CallLeftShape = {PASS(NodeShape[CallLeftNode])};
            }
        }
        parameter(I, FnRightParam[I], 0, CallRightType.at(0), CallRightShape.at(0));
        if (FnLeftParam[I] != -1)
            parameter(I, FnLeftParam[I], 1, CallLeftType.at(0), CallLeftShape.at(0));
    }

    // Definition links: a variable that arrives with several definitions
    // takes their joined type and shape.
    const int n1 = FnLinkDefSrcCount[I][0];
    if (n1 != 0) {
        const std::vector<int> S = pool(FnLinkSrcStart[I][0], n1);
        // With as many sources as links the variables' entries are used as they stand. Otherwise
        // the sources are grouped by variable: types 0 (boolean) and 1 (integer) for one variable
        // join to 1, and OR1A passes over a source without a shape as long as another source has
        // one.
        if (n1 != FnLinkDefCount[I]) {
            std::vector<int> vars;
            for (int n : S)
                vars.push_back(NodeLink[n]);
            for (int u : REDU(vars)) {
                std::vector<int> types, shapes;
                for (int n : S)
                    if (NodeLink[n] == u) {
                        types.push_back(NodeType[n]);
                        shapes.push_back(NodeShape[n]);
                    }
                VarType[u] = OR0(types);
                VarShape[u] = OR1A(shapes);
            }
        }
        for (int i = 0; i < FnLinkDefCount[I]; ++i) {
            const int d = FnLinkDefFirst[I] + i;
            NodeType[d] = VarType[NodeLink[d]];
            NodeShape[d] = VarShape[NodeLink[d]];
        }
    }

    // Use links: the root of each takes the type of the incoming uses.
    const int n2 = FnLinkUseSrcCount[I][0];
    if (n2 == 0)
        return;
    // The use sources lie in IntPool directly behind the n1 definition sources, hence the offset.
    const std::vector<int> T = pool(FnLinkSrcStart[I][0] + n1, n2);
    for (int i = 0; i < FnLinkUseCount[I]; ++i) {
        const int w = FnLinkUseFirst[I] + i;
        const int v = NodeLink[w];
        if (n2 == FnLinkUseCount[I]) {
            NodeType[w] = VarType[v];
            NodeType[LineRoot[w]] = VarType[v];
            NodeShape[w] = VarShape[v];
            continue;
        }
        // When the counts differ, only the root's type is set, from the sources of the same
        // variable that have a root. With no such source the variable's own type is used, because
        // OR0 of an empty list would answer TypeBool.
        std::vector<int> types;
        for (int n : T)
            if (NodeLink[n] == v && LineRoot[n] >= 0)
                types.push_back(NodeType[LineRoot[n]]);
        NodeType[LineRoot[w]] = types.empty() ? VarType[v] : OR0(types);
    }
}

}  // namespace kav
