// The result hand-over at the end of a function's code segment: the
// result leaves through the result globals that every caller reads.
//
// A scalar goes into freti (boolean and integer), fretf or fretc; a
// fixed-size array into the scratch buffer of its type; an array held in
// a descriptor behind fretip, fretfp or fretcp with its count in cad[1]
// and, for an array descriptor, its lengths from cad[2] on.  A function
// whose callers restore the heap top after the call (FnConsFlowFlag; the
// main function only when it calls itself) copies a descriptor result out
// into the scratch buffer first, since the block it lives in is released;
// a count beyond the buffer stops the run, an open one is checked by the
// generated program.  A result known to hold a constant follows its
// variable's format: the constant's text for a scalar, else the constant
// stored into the scratch buffer, with cad and the pointer for a
// descriptor format.
//
// Reads the function, node, variable and constant tables,
// FnConsFlowFlag, FnReentered and NestedResultFlag.  Leaves the lines up
// to the segment's closing brace.
#pragma once

namespace kav {

// The lines after "lj0:;" up to and including "    }" of function f's
// segment.
void RESULT_HANDOVER(int f);

}  // namespace kav
