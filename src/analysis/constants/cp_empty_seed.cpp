// Pass 1's first seeds: results known from shapes alone.
#include "analysis/constants/cpropagate.h"

#include <algorithm>
#include <cmath>

#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/shapes.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

bool tolerantly_at_most(double a, double b) { return a < b || cp_tolerantly_equal(a, b); }

bool primitive_with_code(int n, int c)
{
    const int op = NodeLink[n];
    return OpClass[op] == OpClassCode::Primitive && OpCode[op] == c;
}

// The codes of the applications whose operands the epilogue re-walks when
// they become scalars.
bool scalar_like_code(int c) { return c == 9 || (c >= 12 && c <= 21) || (c >= 25 && c <= 27) || (c >= 44 && c <= 64); }

void empty_variables(CPropState& cp)
{
    cp.ValuedVarList.clear();
    for (int v : cp.AllVariables)
        if (VarShape[v] == EmptyVectorShape && VarValue[v] == -1) {
            VarValue[v] = EmptyConst;
            cp.ValuedVarList.push_back(v);
        }
    cp.ChangedNodes.clear();
    for (int n : cp.VarRefNodes)
        if (contains(cp.ValuedVarList, NodeLink[n])) {
            cp.ChangedNodes.push_back(n);
            NodeValue[n] = EmptyConst;
        }
}

// A drop of at least as many elements as its vector (or one-element
// vector) operand has.
bool drops_everything(int n)
{
    const int op = NodeLink[n];
    const int s = NodeShape[OpRight[op]];
    if (s == NoShape)
        return false;
    const int c = NodeValue[OpLeft[op]];
    if (ShapeFirstLength[s] < 0 || ShapeRank[s] > 1 || c < 0)
        return false;
    return tolerantly_at_most(ShapeFirstLength[s], std::fabs(ConstValue[c]));
}

bool defined_call(int n)
{
    const int op = NodeLink[n];
    return op >= 0 && op < static_cast<int>(OpClass.size()) && OpClass[op] == OpClassCode::Defined;
}

// A dyadic scalar function is empty only if its operands conform: beside
// the empty one, the other must hold at most one element.  Unless both
// operand shapes say so, the application stays code, whose check tests
// the other operand's count.
bool empty_if_conforming(int n)
{
    const int op = NodeLink[n];
    if (OpClass[op] != OpClassCode::Primitive || OpLeft[op] < 0 || !in_family(OpCode[op], PrimFamily::DyadicScalar))
        return false;
    return !cp_small_shape(NodeShape[OpLeft[op]]) || !cp_small_shape(NodeShape[OpRight[op]]);
}

// Code that must run whatever its value: a call (its lines may print or
// assign globals) and the check of an empty scalar function.
bool must_run(int n) { return defined_call(n) || empty_if_conforming(n); }

// Whether application n, or an unvalued application its operands are
// made of, must run: a value given to n would leave that code out.
bool holds_code(int n)
{
    if (NodeKind[n] != NodeKindCode::Apply || NodeValue[n] != -1)
        return false;
    if (must_run(n))
        return true;
    const int op = NodeLink[n];
    return (OpLeft[op] >= 0 && holds_code(OpLeft[op])) || (OpRight[op] >= 0 && holds_code(OpRight[op]));
}

// Whether empty application n stays code.  A ';' list is the indices of
// its parts, not one value: it selects nothing, but an indexed
// assignment through it still checks its value.
bool stays_code(int n) { return holds_code(n) || primitive_with_code(n, code(Prim::IndexSep)); }

void empty_applications(CPropState& cp)
{
    for (int n : cp.AllNodes)
        if (NodeKind[n] == NodeKindCode::Apply)
            cp.AppNodes.push_back(n);
    cp.EmptyAppNodes.clear();
    for (int n : cp.AppNodes)
        if (NodeShape[n] == EmptyVectorShape && NodeValue[n] == -1 && !stays_code(n)) {
            NodeValue[n] = EmptyConst;
            cp.EmptyAppNodes.push_back(n);
        }
    for (int n : cp.AppNodes)
        if (primitive_with_code(n, code(Prim::Drop)) && NodeValue[n] == -1 && drops_everything(n) && !holds_code(n)) {
            NodeValue[n] = EmptyConst;
            NodeShape[n] = EmptyVectorShape;
            cp.EmptyAppNodes.push_back(n);
        }
}

// The unvalued operands of reshapes and of scalar-like applications.
void epilogue_operands(CPropState& cp)
{
    for (int n : cp.AllNodes) {
        const int parent = LineRoot[n];
        if (NodeValue[n] != -1 || parent == -1)
            continue;
        const int op = NodeLink[parent];
        if (OpClass[op] != OpClassCode::Primitive)
            continue;
        if (OpCode[op] == Prim::Reshape)
            cp.ReshapeOperandNodes.push_back(n);
        if (scalar_like_code(OpCode[op]))
            cp.ScalarOperandNodes.push_back(n);
    }
}

void shape_of_candidates(CPropState& cp)
{
    cp.ShapeOfNodes.clear();
    cp.ShapeOfArgShapes.clear();
    for (int n : cp.AppNodes) {
        if (!primitive_with_code(n, code(Prim::Shape)) || NodeValue[n] != -1)
            continue;
        const int s = NodeShape[OpRight[NodeLink[n]]];
        if (s == NoShape || ShapeFirstLength[s] < 0)
            continue;
        cp.ShapeOfNodes.push_back(n);
        cp.ShapeOfArgShapes.push_back(s);
    }
    cp.NoShapeOfNodes = cp.ShapeOfNodes.empty();
}

}  // namespace

void cp_seed_empty_vectors(CPropState& cp)
{
    ReanalyseFnList.clear();
    cp.ReshapeOperandNodes.clear();
    cp.ScalarOperandNodes.clear();
    empty_variables(cp);
    empty_applications(cp);
    shape_of_candidates(cp);
    if (cp.NoShapeOfNodes)
        return;
    epilogue_operands(cp);

    cp.SeedNodes.clear();
    cp.ShapeOfRest.clear();
    cp.ShapeOfLengths.clear();
    for (std::size_t i = 0; i < cp.ShapeOfNodes.size(); ++i) {
        const int s = cp.ShapeOfArgShapes[i];
        if (!tolerantly_at_most(ShapeRank[s], 1))
            continue;
        const int n = cp.ShapeOfNodes[i];
        cp.SeedNodes.push_back(n);
        const double length = ShapeFirstLength[s];
        if (length == 0) {
            NodeValue[n] = ZeroVectorConst;
        } else if (cp_tolerantly_equal(length, 1)) {
            NodeValue[n] = OneVectorConst;
        } else {
            cp.ShapeOfRest.push_back(n);
            cp.ShapeOfLengths.push_back(length);
        }
    }
}

}  // namespace kav
