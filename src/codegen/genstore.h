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
// emits nothing.  A real stored into an integer goes through the
// generated program's rtoi, which forgives a last-digit error below a
// whole number.  Compile-time stops: a known length that differs from a
// fixed-size target's ("LENGTH ERROR IN ASSIGNMENT."), a known count
// beyond a scratch buffer ("VALUE TOO LARGE FOR SCRATCH BUFFER."), a
// source or target of storage format 4 ("VSTOFMT=4").  Counts known only
// at run time are checked by the generated program (LEMSG, BFMSG).
//
// Inside a fused stream the value is the stream's pending element: the
// store becomes the stream's last statement, written into the target's
// element (through a numbered result pointer for a descriptor), and the
// stream's loop holds it.
//
// Reads the variable, constant and shape tables, SourceIsCallResult,
// StoringCallArgument and FuseScalars (call results and call arguments of
// descriptor parameters stop the run for now).  Leaves
// PlannedTARG, RRANK, TargetIsScalar, TargetRank, ResultInBuffer, ttyp,
// the buffer state of a buffer target, StoreTargets/StoreTargetTypes and
// DimsTargetVar (codegen/bookkeeping.h), and lines in CodeLines.
#pragma once

#include <string>
#include <vector>

namespace kav {

// Stores the value of ref (constant row or -1, variable, type; a longer
// expression-list result carries further fields) into targets[0].
void GENSTORE(const std::vector<int>& targets, const std::vector<double>& ref);

// Element v1 of progression constant k: its first value, the sign and
// magnitude of its step, "*v1" (0.5 1 1.5 gives 0.5+0.5*v1).
std::string progression_text(int k);

}  // namespace kav
