// Reverse: $X along the last axis, $.X along the first, $[k]X along axis k.
//
// PFREVERS writes the code of one reverse node.  A value of one element
// is stored as it is (a constant with no target yet into a typed
// temporary, a variable with no target is its own result).  Any other
// operand gives the result its shape (TRANSFAD, the line " 24" on
// standard output) and is reversed from the operand into the target: a
// vector by brevers<s>, an array along its last axis by a row loop that
// swaps the element pairs of each row, along the first axis by revers<s>
// and along an inner axis by arevers<s>, whose plane size divides by the
// plane count (so an empty value jumps past the call).  The suffix s is
// the target's type (i, d, c), m for integers into a real target.  The
// lengths are numbers when all are known at compile time, else the dims
// of the operand's descriptor or the cad slots of its scratch buffer.
//
// Packed booleans are not reversed by a loop of their own: the index
// vector n-1 ... 0 (n ... 1 in origin 1) of the reversed axis is built in
// the integer vector temporary (iota, then n-1 minus each index by the
// scalar-function generator) and the node is handed to bracket indexing
// as the operand indexed by that vector along the axis and by all of
// every other axis.  The generator then prints the description of the
// length temporary on standard output, as the built generators do.
//
// An explicit axis beyond the operand's last stops with "Axis
// specification wrong, may due to []IO=1.".
//
// Reads its request and the naming texts; leaves lines in CodeLines, the
// target in the naming state's TARG, and for packed booleans the index
// state and the record's operands that bracket indexing reads.
#pragma once

#include "codegen/generators.h"

namespace kav {

// The reverse of the right operand in hand into the naming state's TARG.  GenReturn
// is -1 (24 once bracket indexing ran for a packed boolean).
GenResult PFREVERS(const GenRequest& request, NamingState& n);

}  // namespace kav
