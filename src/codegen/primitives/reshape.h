// Reshape L#R (code 29): the elements of R in order, started again from
// the first whenever R is used up, laid out in the axis lengths that L
// gives.
//
// GENRESHP works in three stages.  The shape: a constant L gives the
// result's lengths and count at compile time (the lengths after the
// first of a progression are put into NCVTAIL); an L known only at run
// time gets the lines that put the count into r0 and, for an array, the
// lengths into cad[2] on, each checked not to be negative (the run-time
// domain error) and multiplied through the checked count.  The block:
// UPDATEAD for a descriptor or a scratch buffer, a count line for a
// fixed-size array.  The fill: numbers and characters get a copy loop,
// followed by the cyclic repetition of R where the result can be longer
// than R, and fill elements (0, or a blank for characters) where R turns
// out to be empty; packed booleans get the runtime's wrapmove, or a word
// fill when R is one bit.  A C scalar target takes element 0 of R (the
// fill when R is empty) with one line.  An L of no elements gives a
// scalar: one element.
//
// Reads its request and the texts of SETNAMES; writes
// NCVTAIL for a progression L, converts a packed L of lengths to
// integers (BOOL2INT), and leaves lines in CodeLines.  Stops with "STOFMT
// ERROR" for a run-time L whose target holds no descriptor or buffer, and
// "RANK ERROR" for a run-time L whose count differs from the result's
// rank.
#pragma once

#include "codegen/generators.h"

namespace kav {

// The reshape of the operation in hand into the naming state's TARG.  Its GenReturn
// is what UPDATEAZ returns, -1 for a C scalar or a fixed-size target.
GenResult GENRESHP(const GenRequest& request, NamingState& n);

}  // namespace kav
