#include "analysis/typeshape/primrules.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/shapes.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// ---- reading shapes ------------------------------------------------------

// The rank of s when it is known (a row of rank 0 or more).
bool known_rank(int s, double& rank)
{
    const ShapeRead r = read_shape(s);
    rank = r.rank;
    return r.has_row && r.rank >= 0;
}

bool rank_at_most(int s, int n)
{
    double r;
    return known_rank(s, r) && (r < n || rank_is(s, n));
}

bool rank_above(int s, int n)
{
    double r;
    return known_rank(s, r) && r > n && !rank_is(s, n);
}

// The open shape of rank 0 to 6.
int open_shape_by_rank(int r) { return r == 0 ? ScalarShape : open_shape_of_rank(r); }

bool all_none(const std::vector<int>& answer)
{
    return std::all_of(answer.begin(), answer.end(), [](int s) { return s == NoShape; });
}

bool any_none(const std::vector<int>& answer)
{
    return std::find(answer.begin(), answer.end(), NoShape) != answer.end();
}

// ---- stops -----------------------------------------------------------------

[[noreturn]] void stop_with_row(int row) { ERRMSG(ErrorMessages(row)); }

// Pushes shape `shape` onto `node`; a push that cannot hold stops with
// message row `row`.
void push_or_stop(int node, int shape, int row)
{
    if (!requirements().SBACKPUSH(node, shape))
        stop_with_row(row);
}

// ---- the codes ---------------------------------------------------------------

bool is_grade(int c) { return c == Prim::GradeUp || c == Prim::GradeDown; }

// A ';' of an index list: the primitive, not a call of function 2.
bool is_index_separator(int node)
{
    if (node < 0 || NodeKind[node] != NodeKindCode::Apply || NodeLink[node] < 0)
        return false;
    const int e = NodeLink[node];
    return OpClass[e] == OpClassCode::Primitive && OpCode[e] == Prim::IndexSep;
}

// ---- left-operand letters --------------------------------------------------

// I: the indexed array has as many axes as the index list has parts.
void index_rank(ShapeWalker walker)
{
    int parts = 1;
    for (int n = Tw.TwRightNode; is_index_separator(n); n = OpRight[NodeLink[n]])
        ++parts;
    check_rank_limit(parts);
    const int L = Tw.TwLeftNode;
    const int sl = Tw.TwLeftShape;
    double r;
    if (known_rank(sl, r)) {
        if (!rank_is(sl, parts))
            stop_with_row(49);
        return;
    }
    if (parts > 3) {
        const int s = fresh_shape_row(parts, OpenLength, OpenLength);
        if (walker == ShapeWalker::Treewalk)
            Tw.RuleShapeResult = {s};
        NodeShape[L] = s;
        return;
    }
    push_or_stop(L, open_shape_of_rank(parts), 46);
}

// U: the counts of take and drop (and the axes of a dyadic transpose): one
// per axis of the right operand.
void count_per_axis()
{
    const int L = Tw.TwLeftNode;
    const int sl = Tw.TwLeftShape;
    const int sr = Tw.TwRightShape;
    Tw.ShapeWork = {read_shape(sr).rank};
    if (rank_is(sr, 1)) {
        if (sl == ScalarShape || sl == OneElementShape || sl == NoShape || sl == EmptyVectorShape ||
            sl == OpenVectorShape)
            return;
        push_or_stop(L, OneElementShape, 48);  // a symbolic shape, or a row from 4 on
        return;
    }
    if (rank_is(sl, 0) || rank_is(sl, 1))
        return;
    push_or_stop(L, OpenVectorShape, 48);
}

// W in the shape re-walk: the amounts of a rotation have one axis less
// than the rotated array, unless there is one amount.
void rotation_amounts()
{
    const int sl = Tw.TwLeftShape;
    if (sl == ScalarShape || sl == OneElementShape)
        return;
    double r;
    if (!known_rank(Tw.TwRightShape, r))
        return;  // the array's rank is open: nothing to require yet
    Tw.ShapeWork = {r};
    const int m = real_to_int(r - 1);
    if (m < 0 || m > MaxRank - 1)
        ERRMSG("RANK ERROR IN ROTATE.");  // a scalar rotated by more than one amount
    if (rank_is(sl, m))
        return;
    if (!requirements().SBACKPUSH(Tw.TwLeftNode, open_shape_by_rank(m)))
        ERRMSG("RANK ERROR IN ROTATE.");
}

// ---- result shapes of the shape re-walk ------------------------------------

// The outcome "compared": the climb ends when P's shape `old` is among the
// answers; otherwise P takes the first.  When every answer is -1 and the
// shape changed, `none` (when given) stops the run.
Climb compared(int P, int old, const std::vector<int>& answer, std::string_view none = {})
{
    for (int s : answer)
        if (same_shape(old, s)) {
            NodeShape[P] = old;  // a rule may have stored its answer already
            return Climb::Ends;
        }
    if (!none.empty() && all_none(answer))
        ERRMSG(none);
    NodeShape[P] = answer.empty() ? NoShape : answer[0];
    return Climb::GoesOn;
}

Climb set(int P, int shape)
{
    NodeShape[P] = shape;
    return Climb::GoesOn;
}

// A vector of n elements (3 when n is open), compared; a length above 3
// makes a fresh row only when P does not hold that vector already.
Climb compared_vector(int P, int old, double n)
{
    if (n < 0)
        return compared(P, old, {OpenVectorShape});
    if (n < 4)
        return compared(P, old, {vector_shape_of_length(n)});
    const ShapeRead o = read_shape(old);
    if (o.has_row && o.rank == 1 && tolerant_equal(o.first, n))
        return Climb::Ends;
    return set(P, vector_shape_of_length(n));
}

// A variable node that stands for the rank of symbolic shape s.
int rank_stand_in(int s)
{
    int& node = ParmShapeA[-s];
    if (node == 0) {
        node = iNCX('N');
        NodeKind[node] = NodeKindCode::Var;
        NodeLink[node] = s;
    }
    return node;
}

// Grade: the positions of the items of a vector or a matrix.
Climb grade(int P, int old)
{
    const ShapeRead r = read_shape(Tw.TwRightShape);
    if (!r.has_row || (r.rank != 1 && r.rank != 2))
        ERRMSG("GRADE UP or DOWN takes only vector and matrix.");
    return compared_vector(P, old, real_to_int(r.first));
}

// Deal and monadic iota: a vector as long as the count's value.
Climb count_vector(int P)
{
    const int N = Tw.TwPrimitive == Prim::Deal ? Tw.TwLeftNode : Tw.TwRightNode;
    const double n = count_of(N);
    return compared_vector(P, NodeShape[P], n);
}

Climb vector_result(int P, int old)
{
    const int c = Tw.TwPrimitive;
    if (is_grade(c))
        return grade(P, old);
    if (c == Prim::Shape) {
        const int s = shape_of_shape(Tw.TwRightShape);
        return s > TripleShape ? set(P, s) : compared(P, old, {s});
    }
    return count_vector(P);
}

// The result variable that OpMark names, -1 when none.
int result_variable(int e) { return OpMark[e] > 0 ? OpMark[e] : -1; }

Climb catenation(int P)
{
    const int e = NodeLink[P];
    const int old = NodeShape[P];
    set_walk_context(P);
    const std::vector<int> answer = cATENATE(catenate_axis(Tw.TwPrimitive));
    for (int s : answer)
        if (same_shape(old, s))
            return Climb::Ends;
    if (all_none(answer))
        ERRMSG("ERROR IN CATENATE DURING SHAPE ANALYSIS.");
    if (PropagationPass != 0 && std::all_of(answer.begin(), answer.end(), [](int s) { return s <= OneElementShape; }))
        OpMark[e] = -1;  // a scalar or one element needs no variable of its own
    NodeShape[P] = answer[0];
    if (any_none(answer))
        return Climb::EndsRewalk;
    if (PropagationPass != 0 && result_variable(e) >= 0)
        VarShape[result_variable(e)] = NodeShape[P];
    return Climb::GoesOn;
}

// Rule R: the scalar functions, the scans and every code without a rule of
// its own take the right operand's shape, refined by the left operand.
Climb like_right_operand(int P)
{
    set_walk_context(P);
    const int e = Tw.TwOpEntry;
    const int c = Tw.TwPrimitive;
    const int sr = Tw.TwRightShape;
    const int sl = Tw.TwLeftShape;
    const bool monadic = Tw.TwLeftNode < 0;
    const bool unit = sr == ScalarShape || sr == OneElementShape;
    const bool fixed = c == Prim::Assign || c == Prim::Index || c == Prim::IndexOf;
    if (same_shape(NodeShape[P], sr) && (fixed || !unit))
        return Climb::Ends;
    NodeShape[P] = sr;
    if (!unit || is_scan(c)) {
        if (!monadic && ADJUST(sl, sr) == 1)
            return Climb::GoesOn;
        if (c == Prim::Index && sr == OpenVectorShape) {
            const int s = elided_index_shape(sl, Tw.TwRightNode);
            if (s != NoShape) {
                NodeShape[P] = s;
                if (result_variable(e) >= 0)
                    VarShape[result_variable(e)] = NodeShape[P];
            }
        }
        return Climb::GoesOn;
    }
    NodeShape[P] = unit_operand_shape(c, monadic, sl, sr);
    // A scalar or one element needs no variable of its own; a result that
    // takes the left operand's shape beside a one-element right one keeps
    // the variable that holds it while its consumer's left is computed.
    if (PropagationPass != 0 && (NodeShape[P] == ScalarShape || NodeShape[P] == OneElementShape))
        OpMark[e] = -1;
    else if (PropagationPass != 0 && result_variable(e) >= 0)
        VarShape[result_variable(e)] = NodeShape[P];
    return Climb::GoesOn;
}

// The F family's rule after its left-operand check.
Climb left_vector_rule(int P, const ShapeRuleChoice& rule)
{
    left_vector_check();
    set_walk_context(P);
    const int old = NodeShape[P];
    switch (rule.kind) {
    case ShapeRuleKind::Reshape: return compared(P, old, {rESHAPE()}, "ERROR IN RESHAPE");
    case ShapeRuleKind::TakeDrop: return compared(P, old, tAKEDROP(), "ERROR IN TAKE OR DROP");
    default: return compared(P, old, {cOMPREXP(rule.argument)}, "ERROR IN COMPRESS OR EXPAND");
    }
}

// Step 3 of the shape re-walk's rules: P's result shape.
Climb result_shape(int P)
{
    set_walk_context(P);
    const int c = Tw.TwPrimitive;
    if (is_catenate(c))
        return catenation(P);  // recomputed also when P is known to be a constant
    if (NodeValue[P] != -1)
        return Climb::GoesOn;
    // The scalar results (codes 22 and 99) are the statement walk's.
    if (!is_derived_code(c) && ResultShapeRule[c] == 'S')
        return compared(P, NodeShape[P], {ScalarShape});
    const ShapeRuleChoice rule = choose_shape_rule(c, ShapeWalker::Shapewalk);
    if (rule.left_check)
        return left_vector_rule(P, rule);
    const int old = NodeShape[P];
    switch (rule.kind) {
    case ShapeRuleKind::InnerProduct: return compared(P, old, iNNERPROD(), ErrorMessages(46));
    case ShapeRuleKind::Reduction: return compared(P, old, {rEDUCTION()});
    case ShapeRuleKind::OuterProduct: return compared(P, old, oUTERPROD());
    case ShapeRuleKind::Ravel: return compared(P, old, {rAVEL()});
    case ShapeRuleKind::WalkerVector: return vector_result(P, old);
    case ShapeRuleKind::LeftShape: return compared(P, old, {Tw.TwLeftShape});
    case ShapeRuleKind::FunctionText:
        print_line80("GENERAL !. NOT IMPLEMENTED");
        return set(P, OpenMatrixShape);
    case ShapeRuleKind::Laminate: {
        const int s = lAMINATE(rule.argument);
        const Climb climb = compared(P, old, {s});
        return climb == Climb::GoesOn && s == NoShape ? Climb::EndsRewalk : climb;
    }
    case ShapeRuleKind::MonadicTranspose: return compared(P, old, {mTRANSPOSE()});
    case ShapeRuleKind::DyadicTranspose: return compared(P, old, dTRANSPOSE(), "ERROR IN DTRANSPOSE");
    case ShapeRuleKind::WalkerFormat: return set(P, format_shape(Tw.TwRightShape));
    case ShapeRuleKind::Domino: return compared(P, old, {dOMINO(rule.argument)});
    default: return like_right_operand(P);
    }
}

}  // namespace

// ---- result shapes both walks compute the same way ------------------------

int base_code(int c) { return c == Prim::FunctionText ? c : c % 100; }

// |n - r| <= 1e-13 x max(n, |r|).
bool rank_is(int s, int n)
{
    double r;
    return known_rank(s, r) && std::fabs(n - r) <= 1e-13 * std::max(static_cast<double>(n), std::fabs(r));
}

int vector_shape_of_length(double n)
{
    static constexpr int predefined[] = {EmptyVectorShape, OneElementShape, PairShape, TripleShape};
    if (n < 0)
        return OpenVectorShape;
    for (int k = 0; k < 4; ++k)
        if (tolerant_equal(n, k))
            return predefined[k];
    return fresh_shape_row(1, n, NoLength);
}

int shape_of_shape(int s)
{
    static constexpr int predefined[] = {EmptyVectorShape, OneElementShape, OneElementShape,
                                         OneElementShape,  PairShape,       TripleShape,
                                         OpenVectorShape,  OneElementShape, OneElementShape};
    if (s == NoShape)
        stop_with_row(48);
    if (s < NoShape)
        return fresh_shape_row(1, node_reference(rank_stand_in(s)), NoLength);
    if (s <= TripleShape)
        return predefined[s];
    static constexpr int by_rank[] = {OneElementShape, PairShape, TripleShape};
    for (int r = 1; r <= 3; ++r)
        if (rank_is(s, r))
            return by_rank[r - 1];
    return fresh_shape_row(1, read_shape(s).rank, NoLength);
}

int format_shape(int right_shape)
{
    double r;
    if (!known_rank(right_shape, r) || rank_above(right_shape, 3))
        ERRMSG("GENERAL +. NOT IMPLEMENTED");
    if (rank_is(right_shape, 0) || rank_is(right_shape, 1))
        return OpenVectorShape;
    return rank_is(right_shape, 2) ? OpenMatrixShape : OpenRank3Shape;
}

double count_of(int N)
{
    if (NodeType[N] == TypeChar)
        stop_with_row(32);
    if (NodeShape[N] != ScalarShape && NodeShape[N] != OneElementShape)
        push_or_stop(N, ScalarShape, 46);
    const int c = NodeValue[N];
    if (c < 0)
        return -1;
    const double v = ConstValue[c];
    const bool count = v >= 0 && tolerant_equal(v, real_to_int(v));
    return count ? real_to_int(v) : -1;
}

int elided_index_shape(int left_shape, int index_list)
{
    if (index_list < 0 || NodeKind[index_list] != NodeKindCode::Apply || NodeLink[index_list] < 0)
        return NoShape;
    const int l = OpLeft[NodeLink[index_list]];
    if (l < 0 || !names_variable(l) || NodeLink[l] != ElidedIndexVar)
        return NoShape;
    const int n = shape_first(left_shape);
    if (n < 0 || !rank_is(left_shape, 2))
        return NoShape;
    return vector_shape_of_length(n);
}

int unit_operand_shape(int c, bool monadic, int left_shape, int right_shape)
{
    // Monadic applications, assignment, indexing, index-of, not, and the
    // monadic codes of the pairs from 26 on keep the right operand's shape.
    const bool keeps = monadic || c == Prim::Assign || c == Prim::Index || c == Prim::IndexOf || c == Prim::Not ||
                       (c >= code(Prim::Roll) && c <= code(Prim::FunctionText) && c % 2 == 0);
    if (keeps)
        return right_shape;
    return left_shape == ScalarShape && right_shape == OneElementShape ? OneElementShape : left_shape;
}

// ---- operand requirements -----------------------------------------------

void right_rank_class(ShapeWalker walker)
{
    const int c = Tw.TwPrimitive;
    if (is_derived_code(c) || c < 0)
        return;
    const int s = Tw.TwRightShape;
    const char rank_class = ArgRankClass[c];
    if (rank_class == 'A' || s == ScalarShape)
        return;
    int required;
    switch (rank_class) {
    case 'V':
        if (rank_is(s, 1) || (rank_is(s, 2) && is_grade(c)))
            return;
        required = OpenVectorShape;
        break;
    case 'S':
        if (s == OneElementShape)
            return;
        required = ScalarShape;
        break;
    case 'M':
        if (walker == ShapeWalker::Treewalk && rank_above(s, 2))
            ERRMSG("DOMINO REQUIRE AUGUMENT RANK <=2.");
        if (rank_at_most(s, 2))
            return;
        required = OpenMatrixShape;
        break;
    default: return;
    }
    push_or_stop(Tw.TwRightNode, required, 46);
    Tw.TwRightShape = NodeShape[Tw.TwRightNode];
}

void left_operand_requirement(ShapeWalker walker)
{
    const int c = Tw.TwPrimitive;
    const int L = Tw.TwLeftNode;
    if (is_derived_code(c) || c < 0 || L < 0)
        return;
    Tw.TwLeftShape = NodeShape[L];
    const int sl = Tw.TwLeftShape;
    const char letter = OperandRule[c];
    if (letter == 'A' || sl == ScalarShape)
        return;
    switch (letter) {
    case 'B':
    case 'C':
    case 'Q': break;
    case 'R':
        if (Tw.TwRightShape != ScalarShape)
            push_or_stop(L, Tw.TwRightShape, 46);
        break;
    case 'J':
    case 'V':
        if (!rank_is(sl, 1))
            push_or_stop(L, OpenVectorShape, 46);
        break;
    case 'S': push_or_stop(L, ScalarShape, 46); break;
    case 'I': index_rank(walker); break;
    case 'U': count_per_axis(); break;
    case 'W':
        if (walker == ShapeWalker::Treewalk)
            ROTATECK(sl, Tw.TwRightShape);
        else
            rotation_amounts();
        break;
    case 'P': print_line80("LEFT SHAPE CHECK OF +. NOT YET IMPLEMENTED"); break;
    case 'M':
        if (!rank_at_most(sl, 2))
            push_or_stop(L, OpenMatrixShape, 46);
        break;
    default: ERRMSG("COMPILER ERROR IN SHAPE HANDLING.");
    }
    Tw.TwLeftShape = NodeShape[L];
}

void left_vector_check()
{
    const int L = Tw.TwLeftNode;
    Tw.TwLeftShape = NodeShape[L];
    Tw.ShapeWork = {read_shape(Tw.TwLeftShape).rank};
    if (rank_is(Tw.TwLeftShape, 0) || rank_is(Tw.TwLeftShape, 1))
        return;
    push_or_stop(L, OpenVectorShape, 47);
    Tw.TwLeftShape = NodeShape[L];
}

// ---- result types -----------------------------------------------------------

int power_result_type(int right_node, int left_type)
{
    const int c = right_node >= 0 ? NodeValue[right_node] : -1;
    if (c < 0 || left_type == TypeReal || ConstType[c] == TypeReal || ConstValue[c] < 0)
        return TypeReal;
    if (real_to_int(ConstLength[c]) <= 1)
        return TypeInt;
    std::vector<double> values;
    if (!constant_values(c, values))
        return TypeReal;
    return std::all_of(values.begin(), values.end(), [](double v) { return v >= 0; }) ? TypeInt : TypeReal;
}

namespace {

bool in_codes(int c, std::initializer_list<int> codes) { return std::find(codes.begin(), codes.end(), c) != codes.end(); }

bool boolean_valued(int f) { return in_range(f, Prim::Or, Prim::Equal); }
bool arithmetic_first(int k) { return in_codes(k, {45, 47, 49, 51, 55, 57, 59, 63, 65}); }
bool boolean_preserving_reduction(int f) { return in_codes(f, {49, 53, 55, 61}); }
bool boolean_preserving(int f) { return in_codes(f, {49, 50, 51, 52, 53, 54, 55, 57, 60, 61, 62, 63}); }
bool comparison(int k) { return in_range(k, Prim::Less, Prim::Equal); }
bool logical(int k) { return in_range(k, Prim::Or, Prim::BoolFn15); }

// ResultRule 6: a scalar function's join of its operands' types, and the
// reductions and scans.
int scalar_join_type(int c, int f, int k, int tR, int tL, int left_node, int right_shape)
{
    if (c > 100 && c < 500) {
        if (tR != TypeBool)
            return tR;
        const bool plus_reduction = f == Prim::Plus && (k == 1 || k == 3);
        return plus_reduction && right_shape == EmptyVectorShape ? TypeBool : TypeInt;
    }
    if (left_node < 0)
        stop_with_row(5);
    if (tR == TypeChar || tL == TypeChar)
        stop_with_row(32);
    if (c == Prim::Binomial)
        return TypeReal;
    const int t = std::max(std::min(tR, PrimTypeRules[f][0]), std::min(tL, PrimTypeRules[f][1]));
    if (t != TypeBool)
        return t;
    const bool stays = (k >= 12 && k <= 21) || (boolean_preserving(f) && (k == 0 || k == 5));
    return stays ? TypeBool : TypeInt;
}

// The result type that the rules of f (the code's own function, g of an
// inner product) give.
ResultTyping function_result_typing(int c, int f, int k, int right_type, int left_type, int left_node, int right_node,
                                    int right_shape)
{
    const int rule = PrimTypeRules[f][2];
    switch (rule) {
    case 5: return {right_type == TypeBool && c == Prim::Negate ? TypeInt : right_type, true};
    case 6: return {scalar_join_type(c, f, k, right_type, left_type, left_node, right_shape), false};
    case 7: return {left_type, false};
    case 8: return {right_type, false};  // a catenation is typed by its join, before the result
    case 9: return {power_result_type(right_node, left_type), false};
    default: return {rule, false};
    }
}

// The operator kind of an outer product; inner products lie above it.
constexpr int InnerProductKind = 5;

}  // namespace

ResultTyping primitive_result_typing(int opcode, int right_type, int left_type, int left_node, int right_node,
                                     int right_shape)
{
    const int c = opcode;
    if (c == Prim::FunctionText)
        return {TypeChar, false};
    const int f = base_code(c);
    const int k = operator_kind_number(c);
    if (boolean_valued(f) && arithmetic_first(k))
        return {k == 49 ? TypeBool : TypeInt, false};
    if (boolean_preserving_reduction(f) && k > 0 && k < 5 && right_type == TypeBool)
        return {TypeBool, false};
    if (comparison(k))
        return {TypeBool, false};
    if (boolean_valued(f) && logical(k))
        return {TypeBool, false};
    const ResultTyping g = function_result_typing(c, f, k, right_type, left_type, left_node, right_node, right_shape);
    if (k <= InnerProductKind)
        return g;
    // An inner product f:g applies f to the results of g, so f's result
    // type on two of them counts as well: 1 2 %:+ 3 6 is the real 0.5.
    const int f_type = primitive_result_type(k, g.type, g.type, left_node, -1, right_shape);
    return {std::max(g.type, f_type), false};
}

int primitive_result_type(int opcode, int right_type, int left_type, int left_node, int right_node,
                          int right_shape)
{
    return primitive_result_typing(opcode, right_type, left_type, left_node, right_node, right_shape).type;
}

// ---- the shape re-walk --------------------------------------------------

bool same_shape(int a, int b)
{
    if (a == b)
        return true;
    if (a < 0 || b < 0)
        return false;
    const std::vector<int> equal = COMPARE({a}, {b});
    return !equal.empty() && equal[0] != 0;
}

Climb rewalk_primitive(int P, bool from_left)
{
    set_walk_context(P);
    const int c = Tw.TwPrimitive;
    if (!from_left)
        right_rank_class(ShapeWalker::Shapewalk);
    if (Tw.TwLeftNode >= 0) {
        set_walk_context(P);
        if (Tw.TwLeftShape == NoShape)
            return Climb::Ends;  // the left operand has no shape yet
        if (!is_derived_code(c))
            left_operand_requirement(ShapeWalker::Shapewalk);
    }
    return result_shape(P);
}

}  // namespace kav
