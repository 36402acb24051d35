// Fusion of scalar streams: the decisions that let a chain of element-wise
// operations of one statement share one C loop.
//
// QSTREAM runs once per operation that reaches the scalar or monadic
// dispatch.  At the head of one of the function's streams it decides
// whether the stream is fused (FuseScalars) and prepares the stream: the
// tail entry when the stream ends in assignments, the pointer counters,
// the pending loop body, and the nodes around its inner assignments.  A
// stream is refused when it is one computing operation followed by
// assignments, when a boolean operand has more than one element, when an
// inner assignment prints, or when its operands and stored values would
// need more numbered element pointers of some type and side than every
// generated file declares; its operations then get one loop each.  At the
// later operations of a fused stream QSTREAM puts the stream's operand
// back in place of the pending right operand.  QCOMB hands a pending
// element expression to the list that nests this one, through CharPool.
// SIMFIRST turns the first-element function into an indexing of its
// operand by the index origin.  None of them emits a line.
//
// Reads the node, operation and shape tables, the function's streams
// (Loaded.Streams, StreamHeadNodes, Segment.StreamHeadCount), the
// expression-list record and IndexOrigin.  Leaves FuseScalars,
// StreamTailNodes, the stream naming state (Stream), the segment's
// pending loop body, the operand fields of the record and CharPool.
#pragma once

#include <vector>

namespace kav {

void QSTREAM();
// Empty when no stream is fused; else StreamOpInfo (5), StreamOpVar, the
// length of PendingRightText and its first position in CharPool.
std::vector<int> QCOMB();
void SIMFIRST();

// The dyadic scalar functions whose left operand carries the stream when
// the right one is a single element.
bool left_carries_stream(int code);

}  // namespace kav
