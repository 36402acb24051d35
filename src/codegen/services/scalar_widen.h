// Emits the widening of one-element sides into a block of r0 elements; reads the naming state and Expr.
//
// The widening of one-element sides: a vector operand of open length that
// holds one element at run time, beside a longer one, is copied into a
// block of the loop's count before the element loop reads it.
#pragma once

#include <string>
#include "codegen/naming.h"

namespace kav {

// Before the loop of a dyadic node: a side that is a vector of open length
// beside a longer operand may hold one element at run time; its element
// (for packed booleans, its bit) then fills a block of r0 elements that
// the side reads from then on.  left_elem and right_elem are the element
// texts as the operands were named.  Inside a fused stream the copies
// wait for the stream's last count test.
void widen_single_sides(NamingState& n, const std::string& left_elem, const std::string& right_elem);

// The right side alone, for a generator whose r0 counts the positions of
// its left operand (compress): a vector of open length that holds one
// element at run time while r0 counts more is widened to r0 elements.
void widen_right_side(const NamingState& n, const std::string& right_elem);

// The same for the sides of the node in hand (PFSCALAR's own entry).
void widen_sides(NamingState& n, const std::string& left_elem, const std::string& right_elem);
// Inside a fused stream: the copies that wait for the stream's last count
// test.
void widen_stream_sides(NamingState& n);
// A new stream starts with no side waiting.
void clear_stream_sides();

}  // namespace kav
