#include "analysis/typeshape/apprules.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/primrules.h"
#include "analysis/typeshape/shapes.h"
#include "analysis/typeshape/shaperules/shaperules.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr int Propagation = 0;  // mode 0; mode 1 is the re-walk

// PrimTypeRules column 1, the left operand's type rule: 0 to 2 the highest
// type allowed, and these.
enum LeftTypeRule : int {
    LeftAnyType = 4,
    LeftTakesRightType = 5,
    LeftCatenationJoin = 8,
    LeftCircle = 9,  // the circle function's selector must be integral
};

[[noreturn]] void stop_with_row(int row) { ERRMSG(ErrorMessages(row)); }

void push_type_or_stop(int node, int type, int row)
{
    if (!requirements().TBACKPUSH(node, type))
        stop_with_row(row);
}

// The application the walk context names.  The parts of the context that
// follow from its code are set here, so that the shape rules read the
// same code as these rules.
struct Application {
    int X;  // the application node, Tw.TwResultNode
    int c;  // its code
    int f;  // the function whose rows apply
    int k;  // the operator kind: 0 plain, 1..4 reductions and scans, 5 outer, above 5 inner
};

Application application()
{
    Application a{Tw.TwResultNode, Tw.TwPrimitive, base_code(Tw.TwPrimitive), operator_kind_number(Tw.TwPrimitive)};
    Tw.TwBaseCode = a.f;
    Tw.TwOperatorKind = a.k;
    Tw.TwOpEntry = NodeLink[a.X];
    return a;
}

bool all_none(const std::vector<int>& answer)
{
    return std::all_of(answer.begin(), answer.end(), [](int s) { return s == NoShape; });
}

// ---- settling a result shape ------------------------------------------------

// When a rule that gives no shape (every answer -1) stops the run.
enum class NoShapeStop { Never, InPropagation, EveryMode };

// One result shape being settled: X, the walk's mode and X's shape before.
class Shaping {
public:
    Shaping(int X, int mode) : X_(X), mode_(mode), old_(NodeShape[X]) {}

    int mode() const { return mode_; }
    int old() const { return old_; }

    // Direct: X takes the shape in both modes.
    ResultStep direct(int shape) const
    {
        NodeShape[X_] = shape;
        return ResultStep::Finished;
    }

    // Compared: in mode 0 X takes the first answer; in mode 1 the answers
    // go to the walk's change check and X keeps the shape it had, also
    // where a rule stored one itself.
    ResultStep compared(const std::vector<int>& answer, std::string_view stop = {},
                        NoShapeStop when = NoShapeStop::Never) const
    {
        const bool stops = when == NoShapeStop::EveryMode || (when == NoShapeStop::InPropagation && mode_ == Propagation);
        if (stops && all_none(answer))
            ERRMSG(stop);
        if (mode_ == Propagation)
            return direct(answer.empty() ? NoShape : answer[0]);
        NodeShape[X_] = old_;
        Tw.RuleShapeResult = answer;
        return ResultStep::Compared;
    }

private:
    int X_;
    int mode_;
    int old_;
};

// ---- the type rules -----------------------------------------------------------

// The right operand's type against the highest type the code allows (4:
// any; 3: characters only).
void right_type_rule(int R, int limit)
{
    if (limit == TypeGeneral)
        return;
    const int t = NodeType[R];
    if ((t == TypeChar && limit < TypeChar) || (t < TypeChar && limit == TypeChar))
        stop_with_row(32);
    if (t <= limit)
        return;
    CHKBILIST(R, limit);
    push_type_or_stop(R, limit, 45);
}

// Catenation and lamination: the joined type of the two operands.  A
// general operand is pushed to the other's type (real for a number);
// characters with numbers stop.
void catenation_type(int X, int L, int R)
{
    const int tL = NodeType[L];
    const int tR = NodeType[R];
    if (tL == tR) {
        NodeType[X] = tR;
        return;
    }
    const int before = NodeType[X];
    const bool character = tL == TypeChar || tR == TypeChar;
    const bool general = tL == TypeGeneral || tR == TypeGeneral;
    int t = std::max(tL, tR);
    if (character && !general)
        stop_with_row(35);
    if (general) {
        t = character ? TypeChar : TypeReal;
        push_type_or_stop(tL == TypeGeneral ? L : R, t, 35);
    }
    NodeType[X] = t;
    Tw.TwTypeChanged = t != before;
}

// ---- the result shapes ------------------------------------------------------------

// Catenation (cATENATE on the axis code) and lamination (lAMINATE at the
// new axis' position).
ResultStep catenation_shape(const Application& a, int mode)
{
    const Shaping shaping(a.X, mode);
    if (is_laminate(a.c))
        return shaping.compared({lAMINATE(laminate_position(a.c))});
    return shaping.compared(cATENATE(catenate_axis(a.c)), "ERROR IN CATENATE DURING SHAPE ANALYSIS.",
                            NoShapeStop::EveryMode);
}

// Letter F: take, drop, reshape, compress and expand, after the check
// that the left operand is a scalar or a vector.
ResultStep left_vector_family(const Application& a, const Shaping& shaping, ShapeRuleKind kind)
{
    left_vector_check();
    switch (kind) {
    case ShapeRuleKind::Reshape:
        return shaping.compared({rESHAPE()}, "ERROR IN RESHAPE.", NoShapeStop::InPropagation);
    case ShapeRuleKind::TakeDrop:
        return shaping.compared(tAKEDROP(), "ERROR IN TAKE OR DROP", NoShapeStop::EveryMode);
    default:
        return shaping.compared({cOMPREXP(a.c)}, "ERROR IN COMPRESS OR EXPAND", NoShapeStop::InPropagation);
    }
}

// Grade: one position per item of a vector or a matrix.
ResultStep grade(const Shaping& shaping)
{
    const int s = Tw.TwRightShape;
    if (!rank_is(s, 1) && !rank_is(s, 2))
        ERRMSG("GRADE UP or DOWN takes only vector or matrix.");
    return shaping.direct(vector_shape_of_length(shape_first(s)));
}

// The shape primitive: a vector as long as its operand has axes.  A
// re-walk takes the node as unchanged when it holds a vector of that
// length already, so that no new row is made for it.
ResultStep shape_primitive(const Shaping& shaping)
{
    const int s = Tw.TwRightShape;
    if (shaping.mode() == Propagation) {
        const int t = shape_of_shape(s);
        if (t >= PredefinedShapeCount)
            Tw.RuleShapeResult = {t};
        return shaping.direct(t);
    }
    const ShapeRead held = read_shape(shaping.old());
    const ShapeRead operand = read_shape(s);
    if (held.has_row && held.rank == 1 && operand.has_row && operand.rank >= 0 &&
        tolerant_equal(held.first, operand.rank))
        return shaping.compared({shaping.old()});
    return shaping.compared({shape_of_shape(s)});
}

// Letter V: grade, shape, ravel, deal and monadic iota.
ResultStep vector_result(const Application& a, const Shaping& shaping)
{
    if (a.c == Prim::GradeUp || a.c == Prim::GradeDown)
        return grade(shaping);
    if (a.c == Prim::Shape)
        return shape_primitive(shaping);
    if (a.c == Prim::Ravel)
        return shaping.compared({rAVEL()});
    const int count = a.c == Prim::Deal ? Tw.TwLeftNode : Tw.TwRightNode;
    return shaping.compared({vector_shape_of_length(count_of(count))});
}

// Rule R (the scalar functions, the scans and the codes shaped like their
// right operand): the right operand's shape, which ADJUST or an elided
// first index may refine; a scalar or one-element right operand gives way
// to the left operand's shape for most dyadic codes.
ResultStep like_right_operand(const Application& a, const Shaping& shaping)
{
    if (a.f == Prim::Plus)
        ADD1LIST(a.X);
    const int sr = Tw.TwRightShape;
    const int sl = Tw.TwLeftShape;
    const bool monadic = Tw.TwLeftNode < 0;
    shaping.direct(sr);
    if ((sr != ScalarShape && sr != OneElementShape) || is_scan(a.c)) {
        if (!monadic && ADJUST(sl, sr) == 1)
            return ResultStep::Finished;
        if (a.c == Prim::Index && sr == OpenVectorShape) {
            const int s = elided_index_shape(sl, Tw.TwRightNode);
            if (s != NoShape)
                shaping.direct(s);
        }
        return ResultStep::Finished;
    }
    return shaping.direct(unit_operand_shape(a.c, monadic, sl, sr));
}

ResultStep reduction(const Application& a, const Shaping& shaping)
{
    if (shaping.mode() == Propagation && a.f == Prim::Plus && Tw.TwRightShape != EmptyVectorShape)
        ADD1LIST(a.X);
    return shaping.compared({rEDUCTION()});
}

ResultStep result_shape(const Application& a, int mode)
{
    Tw.TwRightShape = NodeShape[Tw.TwRightNode];
    if (Tw.TwLeftNode >= 0)
        Tw.TwLeftShape = NodeShape[Tw.TwLeftNode];
    const Shaping shaping(a.X, mode);
    const ShapeRuleChoice rule = choose_shape_rule(a.c, ShapeWalker::Treewalk);
    if (rule.left_check)
        return left_vector_family(a, shaping, rule.kind);
    switch (rule.kind) {
    case ShapeRuleKind::InnerProduct:
        return shaping.compared(iNNERPROD(), ErrorMessages(46), NoShapeStop::InPropagation);
    case ShapeRuleKind::OuterProduct: return shaping.compared(oUTERPROD());
    case ShapeRuleKind::Reduction: return reduction(a, shaping);
    case ShapeRuleKind::WalkerVector:
    case ShapeRuleKind::Ravel: return vector_result(a, shaping);
    case ShapeRuleKind::LeftShape: return shaping.direct(Tw.TwLeftShape);
    case ShapeRuleKind::FunctionText: ERRMSG("GENERAL !. NOT IMPLEMENTED");
    case ShapeRuleKind::MonadicTranspose: return shaping.compared({mTRANSPOSE()});
    case ShapeRuleKind::DyadicTranspose:
        return shaping.compared(dTRANSPOSE(), "ERROR IN DYATIC TRANSPOSE DURING SHAPE ANALYSIS.",
                                NoShapeStop::InPropagation);
    case ShapeRuleKind::Catenate:
    case ShapeRuleKind::Laminate: ERRMSG("COMPILER ERROR");  // typed and shaped at the completion
    case ShapeRuleKind::WalkerFormat: return shaping.direct(format_shape(Tw.TwRightShape));
    case ShapeRuleKind::Domino: {
        const int s = dOMINO(rule.argument);
        Tw.RuleShapeResult = {s};
        return shaping.direct(s);
    }
    case ShapeRuleKind::WalkerScalar: return shaping.direct(ScalarShape);
    case ShapeRuleKind::Reshape:
    case ShapeRuleKind::TakeDrop:
    case ShapeRuleKind::CompressExpand:
    case ShapeRuleKind::RightShape: break;
    }
    return like_right_operand(a, shaping);
}

// The function-text primitive: a character matrix, announced by its node.
ResultStep function_text(int X)
{
    NodeType[X] = TypeChar;
    Tw.TwOperatorKind = 0;
    Tw.TwRightShape = NodeShape[Tw.TwRightNode];
    print_line80("[]CR node # " + std::to_string(X));
    NodeShape[X] = OpenMatrixShape;
    return ResultStep::Finished;
}

}  // namespace

void right_operand_step()
{
    const Application a = application();
    const int R = Tw.TwRightNode;
    const int limit = PrimTypeRules[a.f][0];
    right_type_rule(R, limit);
    Tw.TwRightShape = NodeShape[R];
    CHKBILIST(R, limit);
    right_rank_class(ShapeWalker::Treewalk);
}

ResultStep complete_application(int mode)
{
    const Application a = application();
    const int L = Tw.TwLeftNode;
    const int R = Tw.TwRightNode;
    const int rule = PrimTypeRules[a.f][1];
    const int tL = NodeType[L];
    switch (rule) {
    case LeftAnyType: break;
    case LeftTakesRightType: NodeType[L] = NodeType[R]; break;
    case LeftCircle:
        if (tL >= TypeReal) {
            CHKBILIST(L, TypeInt);
            push_type_or_stop(L, TypeInt, 51);
        }
        break;
    case LeftCatenationJoin:
        catenation_type(a.X, L, R);
        return catenation_shape(a, mode);
    default:
        if (tL == TypeChar) {
            // Reshape by the empty character vector: an empty array of the
            // right operand's type, here a scalar.
            if (a.c == Prim::Reshape && NodeShape[L] == EmptyVectorShape) {
                NodeType[a.X] = NodeType[R];
                NodeShape[a.X] = ScalarShape;
                return ResultStep::Finished;
            }
            stop_with_row(32);
        }
        if (tL > rule) {
            CHKBILIST(L, rule);
            push_type_or_stop(L, rule, 45);
        }
        break;
    }
    CHKBILIST(L, rule);
    left_operand_requirement(ShapeWalker::Treewalk);
    return application_result(mode);
}

ResultStep application_result(int mode)
{
    const Application a = application();
    if (NodeValue[a.X] != -1)
        return ResultStep::Finished;  // constant propagation gave X its value, type and shape
    if (a.c == Prim::FunctionText)
        return function_text(a.X);
    const int L = Tw.TwLeftNode;
    const int R = Tw.TwRightNode;
    const ResultTyping typing = primitive_result_typing(a.c, NodeType[R], L >= 0 ? NodeType[L] : -1, L, R,
                                                        NodeShape[R]);
    NodeType[a.X] = typing.type;
    if (typing.from_right_operand)
        Tw.TwTypeChanged = 1;
    return result_shape(a, mode);
}

}  // namespace kav
