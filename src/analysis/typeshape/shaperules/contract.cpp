// The rule contract: the walk context, the choice of a rule by the result
// letter of a primitive, and the constants and nodes that rules make.
#include <string>

#include "analysis/typeshape/shapes.h"
#include "analysis/typeshape/shaperules/shaperules.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// Both reductions share one rule and both outer and inner products have their own, while scans and
// plain codes keep the shape of the right operand.
ShapeRuleChoice operator_rule(int code)
{
    switch (operator_kind(code)) {
    case OperatorKind::ReduceLast:
    case OperatorKind::ReduceFirst: return {ShapeRuleKind::Reduction};
    case OperatorKind::ScanLast:
    case OperatorKind::ScanFirst: return {ShapeRuleKind::RightShape};
    case OperatorKind::Outer: return {ShapeRuleKind::OuterProduct};
    case OperatorKind::Inner: return {ShapeRuleKind::InnerProduct};
    case OperatorKind::Plain: break;
    }
    return {ShapeRuleKind::RightShape};
}

// Any code other than reshape, take or drop ends at the compress and expand rule, which gets the
// code itself because cOMPREXP derives the axis and the direction from it.
ShapeRuleChoice f_family_rule(int code)
{
    if (code == Prim::Reshape)
        return {ShapeRuleKind::Reshape, 0, true};
    if (code == Prim::Take || code == Prim::Drop)
        return {ShapeRuleKind::TakeDrop, 0, true};
    return {ShapeRuleKind::CompressExpand, code, true};
}

// Catenate and laminate carry their axis or position as the argument. What is neither of these nor
// the monadic transpose is taken as a dyadic transpose.
ShapeRuleChoice g_family_rule(int code)
{
    if (is_catenate(code))
        return {ShapeRuleKind::Catenate, catenate_axis(code)};
    if (is_laminate(code))
        return {ShapeRuleKind::Laminate, laminate_position(code)};
    if (code == Prim::Transpose)
        return {ShapeRuleKind::MonadicTranspose};
    return {ShapeRuleKind::DyadicTranspose};
}

}  // namespace

// Loads the Tw fields that rules such as cOMPREXP, dOMINO and lAMINATE read, so it must run before
// them. The order matters: the entry comes from the node, and the code and operands come from the
// entry.
void set_walk_context(int node)
{
    Tw.TwResultNode = node;
    Tw.TwOpEntry = NodeLink[node];
    Tw.TwPrimitive = OpCode[Tw.TwOpEntry];
    Tw.TwOperatorKind = operator_kind_number(Tw.TwPrimitive);
    // The remainder keeps the last two decimal digits, so 312 gives 12; the function text code is
    // exempt and stays whole.
    Tw.TwBaseCode = Tw.TwPrimitive == Prim::FunctionText ? Tw.TwPrimitive : Tw.TwPrimitive % 100;
    Tw.TwLeftNode = OpLeft[Tw.TwOpEntry];
    Tw.TwRightNode = OpRight[Tw.TwOpEntry];
    Tw.TwLeftShape = Tw.TwLeftNode >= 0 ? NodeShape[Tw.TwLeftNode] : NoShape;
    Tw.TwRightShape = Tw.TwRightNode >= 0 ? NodeShape[Tw.TwRightNode] : NoShape;
}

ShapeRuleChoice choose_shape_rule(int code, ShapeWalker walker)
{
    if (is_derived_code(code))
        return operator_rule(code);
    // A code outside the table is read as 'R', which reaches the default and keeps the right
    // operand's shape without indexing PrimTable.
    switch (code >= 0 && code < PrimCodeCount ? PrimTable[code].result : 'R') {
    case 'F': return f_family_rule(code);
    case 'V': return {code == Prim::Ravel ? ShapeRuleKind::Ravel : ShapeRuleKind::WalkerVector};
    case 'L': return {ShapeRuleKind::LeftShape};
    case 'Z': return {ShapeRuleKind::FunctionText};
    case 'G': return g_family_rule(code);
    case 'O': return {ShapeRuleKind::OuterProduct};
    case 'I': return {ShapeRuleKind::InnerProduct};
    case 'Y': return {ShapeRuleKind::WalkerFormat};
    // The argument is dOMINO's monadic flag: 1 returns the operand's shape, 0 works out a
    // quotient.
    case 'D': return {ShapeRuleKind::Domino, code == Prim::MatrixInverse ? 1 : 0};
    case 'S':
        if (walker == ShapeWalker::Treewalk)
            return {ShapeRuleKind::WalkerScalar};
        break;
    default: break;
    }
    return {ShapeRuleKind::RightShape};
}

// Several values always make a new row, while a single value reuses a matching scalar row if there
// is one. An empty list throws at values.at(0).
int cINT(const std::vector<double>& values)
{
    if (values.size() > 1) {
        int c = iNCX('C');
        ConstValue[c] = values[0];
        ConstLength[c] = static_cast<double>(values.size());
        int p = iNCX0(static_cast<double>(values.size() - 1), 'Y');
        for (size_t i = 1; i < values.size(); ++i)
            NCVTAIL[p + i - 1] = values[i];
        // For a list, the step field holds the start of the tail: 3 4 5 stores 3 in the row, and 4
        // and 5 at p and p + 1.
        ConstStep[c] = p;
        // No shape yet, also in the free rows that the table starts with.
        ConstShape[c] = NoShape;
        ConstIsProgression.set(c, false);
        return c;
    }
    // One value: the first scalar constant of one element that holds it.
    const double v = values.at(0);
    for (int c = 0; c <= ConstCount; ++c)
        if (ConstShape[c] == ScalarShape && !ConstIsProgression[c] && tolerant_equal(ConstLength[c], 1) &&
            tolerant_equal(ConstValue[c], v) && tolerant_equal(ConstStep[c], -1))
            return c;
    int c = iNCX('C');
    ConstValue[c] = v;
    ConstLength[c] = 1;
    // The search above matches on this -1, so a different mark would keep the row from being
    // reused.
    ConstStep[c] = -1;
    ConstShape[c] = ScalarShape;
    return c;
}

// For a count other than 1 the row shares the stored run instead of copying it. Only the first
// position is read, so the elements must lie consecutively in NCVTAIL: position 40 with count 3
// uses entries 40, 41 and 42.
int cINT0(const std::vector<int>& positions, double count)
{
    if (tolerant_equal(count, 1)) {
        std::vector<double> values;
        for (int p : positions)
            values.push_back(NCVTAIL[p]);
        return cINT(values);
    }
    int c = iNCX('C');
    ConstValue[c] = NCVTAIL[positions.at(0)];
    ConstStep[c] = positions[0] + 1;
    ConstLength[c] = count;
    int s = iNCX('S');
    ShapeRank[s] = 1;
    ShapeFirstLength[s] = count;
    ConstShape[c] = s;
    return c;
}

int vINT(int code, int shape, int left, int right)
{
    int n = iNCX('N');
    NodeKind[n] = NodeKindCode::Apply;
    NodeShape[n] = shape;
    int e = iNCX('E');
    NodeLink[n] = e;
    OpClass[e] = OpClassCode::Primitive;
    OpCode[e] = code;
    OpLeft[e] = left;
    OpRight[e] = right;
    return n;
}

// Returns false for a negative length or a tail outside NCVTAIL; an empty constant succeeds with
// no values. After a tail failure the list still holds the first value, so callers must test the
// result.
bool constant_values(int c, std::vector<double>& values)
{
    values.clear();
    const int length = real_to_int(ConstLength[c]);
    if (length <= 0)
        return length == 0;
    values.push_back(ConstValue[c]);
    if (ConstIsProgression[c]) {
        // First value 5, step 2 and length 3 give 5, 7, 9.
        for (int i = 1; i < length; ++i)
            values.push_back(ConstValue[c] + i * ConstStep[c]);
        return true;
    }
    if (length == 1)
        return true;
    const int p = real_to_int(ConstStep[c]);
    // The tail has length - 1 entries: with p = 10 and length 3 it ends before index 12, so
    // NCVTAIL needs at least 12 entries.
    if (p < 0 || static_cast<size_t>(p) + length - 1 > NCVTAIL.size())
        return false;
    values.insert(values.end(), NCVTAIL.begin() + p, NCVTAIL.begin() + p + length - 1);
    return true;
}

// lAMINATE calls this with the result's rank before it takes a new shape row.
void check_rank_limit(int rank)
{
    if (rank > MaxRank)
        ERRMSG("COMPILER RESTRICTS RANK OF DATA TO <=7. RK=" + std::to_string(rank));
}

}  // namespace kav
