// Primitive application rules shared by the walkers of the type-shape
// analysis.
//
// The statement walk (TREEWALK) and the two re-walks (TYPEWALK, SHAPEWALK)
// type and shape an application of a primitive with the same per-code
// tables: the three PrimAttrs letters (ArgRankClass, OperandRule,
// ResultShapeRule) and the three PrimTypeRules columns (RightLimit,
// LeftRule, ResultRule).  This module holds what they share:
//   - the right operand's rank class (V, S, M) and the left operand's
//     requirement by its letter, which push shapes onto the operands with
//     SBACKPUSH;
//   - the F family's check that the left operand is a scalar or a vector;
//   - the result type of a primitive application, the power rule among it;
//   - the shape re-walk's rules: the result shape of an application P
//     recomputed after an operand changed, compared with the shape P holds.
//
// Reads the walk context Tw (shaperules.h), which the caller sets for the
// application (set_walk_context); the shape rules of the structural
// primitives are called through it.  Writes NodeShape of the application
// and of operands that a push refines, TwLeftShape and TwRightShape (the
// operands' shapes after a push), ShapeWork, RuleShapeResult (letter I of
// the statement walk), new shape rows, and, in the second constant
// propagation pass, OpMark and the VarShape of a result variable.  Every
// rank or length test reads through read_shape: a shape number below 0 has
// rank open.  A requirement that cannot hold stops the run through ERRMSG.
#pragma once

#include "analysis/typeshape/shaperules/shaperules.h"

namespace kav {

// ---- operand requirements ----------------------------------------------
// Each reads the code, operand nodes and shapes from Tw and leaves the
// operands' shapes there again afterwards.  A derived code (above 100)
// has none.  `walker` chooses the statement walk's or the shape re-walk's
// reading where the two differ.

// The right operand's rank class: V a vector (a grade also takes a
// matrix), S a scalar, M at most a matrix.  A scalar right operand, and
// class A, need nothing.
void right_rank_class(ShapeWalker walker);

// The left operand's requirement by its OperandRule letter (B, C, R, J, V,
// S, I, U, W, P, M; A and the catenations' Q need nothing).  A scalar
// left operand needs nothing.
void left_operand_requirement(ShapeWalker walker);

// The F family (take, drop, reshape, compress, expand): the left operand
// must be a scalar or a vector; ShapeWork holds its rank.
void left_vector_check();

// ---- result types ---------------------------------------------------------

// The power rule: integer for a known non-negative exponent of integral
// type with a left operand that is not real, else real.
int power_result_type(int right_node, int left_type);

// The type of an application, and whether it was taken from the right
// operand by the like-the-right-operand rule (ResultRule 5), which the
// statement walk reports as a type change.
struct ResultTyping {
    int type;
    bool from_right_operand;
};

// The type of an application of `opcode` to operands of types `right_type`
// and `left_type` (left_node -1 when monadic); right_shape is the right
// operand's shape (a plus reduction of the empty boolean vector stays
// boolean).  Stops for a scalar function without a left operand and for
// character operands of one.
ResultTyping primitive_result_typing(int opcode, int right_type, int left_type, int left_node, int right_node,
                                     int right_shape);
int primitive_result_type(int opcode, int right_type, int left_type, int left_node, int right_node,
                          int right_shape);

// ---- result shapes both walks compute the same way ------------------------

// The function whose rules apply to the OpCode c: c mod 100, 100 itself.
int base_code(int c);

// The rank of s counts as n (tolerant); a shape without a known rank (no
// row, open rank) counts as no n.
bool rank_is(int s, int n);

// The vector of n elements: the open vector (3) for n < 0, the predefined
// rows for 0 to 3, else a fresh row of first length n.
int vector_shape_of_length(double n);

// The shape of the shape primitive's result for an operand of shape s: a
// vector as long as s has axes.  A symbolic s gives a fresh row whose
// length is its parameter's rank stand-in node (made once, ParmShapeA);
// s = -1 stops with message row 48.
int shape_of_shape(int s);

// Format: a character vector for a scalar or a vector, a matrix, a rank-3
// array; any other rank (open or above 3) stops.
int format_shape(int right_shape);

// The count operand N of deal or monadic iota: a character count stops,
// any other shape than a scalar or one element is pushed to a scalar.
// The count is its whole, non-negative constant value; -1 when it is not
// known at compile time or is no count.
double count_of(int N);

// Indexing a matrix of left_shape by an index list whose first index is
// elided (A[;J]): the vector of the matrix's first length; NoShape when
// the index list is not of that form or the length is not known.
int elided_index_shape(int left_shape, int index_list);

// Rule R for a scalar or one-element right operand (no scan): monadic
// codes and those that keep the right operand's shape keep it, the other
// dyadic codes take the left operand's (one element for a scalar left and
// a one-element right).
int unit_operand_shape(int code, bool monadic, int left_shape, int right_shape);

// ---- the shape re-walk --------------------------------------------------

// What a re-walk step leaves for the climb.
enum class Climb {
    Ends,        // nothing changed above: the climb from this changed node ends
    GoesOn,      // the node was given its new shape: climb on from it
    EndsRewalk,  // the whole re-walk returns at once
};

// Recomputes the shape of the primitive application P (not an assignment)
// after the shape of an operand changed: the right operand's rank class
// (unless the climb came up through the left operand), the left operand's
// requirement, then the result shape, which a changed shape replaces.  The
// walk context is left set for P.
Climb rewalk_primitive(int P, bool from_left);

// The shapes a and b describe the same shape: equal numbers, or rows equal
// by content.
bool same_shape(int a, int b);

}  // namespace kav
