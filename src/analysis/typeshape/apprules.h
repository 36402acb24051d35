// Application rules of the statement walk: how TREEWALK types and shapes
// an application of a primitive, of an operator-derived function or of
// the function-text primitive.
//
// The walk calls three steps for the application X = Tw.TwResultNode, with
// the walk context (shaperules.h) set for X: the right-operand step after
// X's right operand is finished, the completion after its left operand is
// finished (dyadic applications), and the result (for a monadic
// application right after the right-operand step; a completion ends with
// it).  The per-code tables are PrimTypeRules (RightLimit, LeftRule,
// ResultRule) and the attribute letters ArgRankClass, OperandRule and
// ResultShapeRule; the pieces the re-walks share live in primrules.h.
//
// The walk sets Tw.TwResultNode, TwPrimitive, TwRightNode and TwLeftNode
// (-1 when monadic) before each step; the steps read the operand shapes
// from NodeShape and set the code's parts (TwBaseCode, TwOperatorKind,
// TwOpEntry) themselves.  They write NodeType and NodeShape of X, the
// operands' requirements (CHKBILIST, TBACKPUSH, SBACKPUSH), ADD1LIST for
// plus, TwTypeChanged (the catenation join, a type taken from the right
// operand), new shape rows and the shape primitive's stand-in nodes.
//
// Mode 0 (propagation) writes every result shape into NodeShape.  In
// mode 1 (re-walk) a rule whose answer must be compared with the node's
// previous shape leaves it in Tw.RuleShapeResult and answers Compared,
// NodeShape[X] as it was; the walk's change check then decides.  Rules
// that shape X directly (the scalar functions among them) write NodeShape
// in both modes.  Violations stop the run through ERRMSG; a take, drop or
// catenation that gives no shape stops in either mode.
#pragma once

namespace kav {

// What the result of an application leaves for the walk.
enum class ResultStep {
    Finished,  // X has its type and shape: the walk goes on from X
    Compared,  // mode 1: Tw.RuleShapeResult holds the new shapes, NodeShape[X]
               // still the old one; the walk's change check decides
};

// The right operand's type rule and rank class (X = Tw.TwResultNode).
void right_operand_step();

// A dyadic application whose left operand is finished: the left type
// rule, the left operand's requirement, then the result.
ResultStep complete_application(int mode);

// The result type and shape of X.
ResultStep application_result(int mode);

}  // namespace kav
