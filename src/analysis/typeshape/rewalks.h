// The type and shape re-walks: a change of type or shape carried upward
// through the statements that hold the changed nodes.
//
// Starting from each node whose NodeType (TYPEWALK) or NodeShape
// (SHAPEWALK) a caller has just set, a re-walk climbs from operand to
// parent, recomputes the parent's type or shape from its operands with the
// primitives' rules (primrules.h), and ends the climb where the recomputed
// value equals the stored one, at a statement's root, or (SHAPEWALK) at
// ShapeChangeNode.  On the way it hands widened variables and parameters
// to TYPECHANGE and SHAPECHANGE (backpush.h) and propagates again into
// called functions whose argument shapes changed (propagate.h).  Each
// activation keeps its own node list and position; the walk context (Tw)
// is in force again after every nested re-walk or change propagation.
#pragma once

#include <vector>

namespace kav {

// mode: 0 from type propagation, 1 from constant propagation (the walk
// does not depend on it); nodes: the changed nodes.
void TYPEWALK(int mode, const std::vector<int>& nodes);

// exempt: variables for which the walk starts no shape change; nodes: the
// changed nodes.
void SHAPEWALK(const std::vector<int>& exempt, const std::vector<int>& nodes);

}  // namespace kav
