// The one store routine of code generation: moves a value into a
// variable, a scratch buffer, a typed temporary or the quad output.
//
// GENSTORE names the source (its whole, its element v1, its element 0 and
// its element count), then prepares the target: the count line and the
// axis lengths of a scratch buffer, the length check of a fixed-size
// array, the dims, count and heap block of a descriptor.  The move itself
// is one statement for a scalar target, an element loop or one memcpy for
// an array, and one of three packed forms when the source or the target
// is boolean: unpacking into integers or reals, a word loop, or packing
// bit by bit (one word for a single value).  A value stored into itself
// emits nothing.  Target 0, a one-element result that has no target yet,
// takes a typed temporary of the node's type (GETTARG), which becomes
// Naming.TARG.  A real stored into an integer goes through the
// generated program's rtoi, which forgives a last-digit error below a
// whole number.  Compile-time stops: a known length that differs from a
// fixed-size target's ("LENGTH ERROR IN ASSIGNMENT."), a source or
// target of storage format 4 ("VSTOFMT=4").  Counts known only at run
// time are checked by the generated program (LEMSG); a scratch buffer
// grows for a count beyond its capacity (ensure_scratch_capacity).
//
// A call result is read where the calling convention leaves it (fret<l>,
// the scratch buffer of its type, or fret<l>p with its count in cad[1]);
// a descriptor result into a scalar target takes element 0 after the
// run-time check that cad[1] is 1.  A call argument of a descriptor
// parameter puts its count into lshp[0] or rshp[0] and its lengths after
// it; a one-element constant goes into a typed temporary (a boolean one as
// its packed word) passed by address, as a C scalar variable is; an
// argument of another type is converted into the array temporary
// FirstTempVar + 2(TT-1) + left.  The argument of a scalar or fixed-size
// parameter is stored only when the parameter is a C global.
//
// Inside a fused stream the value is the stream's pending element: the
// store becomes the stream's last statement, written into the target's
// element (through a numbered result pointer for a descriptor), and the
// stream's loop holds it.
//
// Reads the variable, constant and shape tables, SourceIsCallResult,
// StoringCallArgument, ArgumentIsLeft and FuseScalars.  Leaves PlannedTARG, RRANK, TargetIsScalar,
// TargetRank, ResultInBuffer, ttyp, ArgumentIsScalar and the call's
// operand fields when an argument was moved, the buffer state of a buffer
// target, StoreTargets/StoreTargetTypes and DimsTargetVar
// (codegen/bookkeeping.h), and lines in CodeLines.
#pragma once

#include <string>
#include <vector>

namespace kav {

struct NamingState;

// Stores the value of ref (constant row or -1, variable, type; a longer
// expression-list result carries further fields) into targets[0].
void GENSTORE(NamingState& n, const std::vector<int>& targets, const std::vector<double>& ref);

// Makes the scratch buffer of `type` hold the count of a value about to be
// built in it: an open count (count < 0, its text `count_text`) or a known
// one beyond the buffer's initial capacity gets the line that grows the
// buffer when the count exceeds its capacity at run time (a_sgrow, which
// moves it: pointers into the buffer are to be taken after this line); a
// known count within the initial capacity needs no line.
void ensure_scratch_capacity(int type, int count, const std::string& count_text);

// Element v1 of progression constant k: its first value, the sign and
// magnitude of its step, "*v1" (0.5 1 1.5 gives 0.5+0.5*v1).
std::string progression_text(int k);

}  // namespace kav
