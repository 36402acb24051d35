// Ravel: ,X, the elements of X in row-major order as a vector.
//
// PFRAVEL writes the code of one ravel node.  The elements keep their
// order, so where it can the result is not moved at all: a ravel under a
// primitive (a node of PostUpdateList) into a descriptor makes the target
// share the block of a descriptor operand (the pseudo ravel, three field
// lines), and the same ravel into a fixed-size array of a vector operand
// leaves the result in the operand's own variable, which becomes the
// node's residence.  A result known to hold one element (by its node's
// shape, or by its operand's count) is one store into the target's
// element 0.  Everything else is a copy loop over the elements, over the
// 32-bit words of a packed boolean, into the target's array or into a new
// block of the target's; an operand that is the target itself is not
// copied.  A scratch-buffer target keeps its count (a known one as known)
// and rank in the buffer state; the one that already holds the operand is
// only given rank 1.
//
// Reads its request and the texts of SETNAMES; leaves lines in
// CodeLines, the buffer state of a scratch-buffer target, and the
// node's residence in the GenResult's TARG.
#pragma once

#include "codegen/generators.h"

namespace kav {

// The ravel of the right operand in hand into the naming state's TARG.  TARG of the
// result is the variable that holds the value (the operand's own vector,
// or the target).
GenResult PFRAVEL(const GenRequest& request, NamingState& n);

}  // namespace kav
