// Take L^.X (code 3): along each axis the first |L[k]| positions of X for
// a count of 0 or more, the last |L[k]| for a negative count, with fill
// (0, a blank, a 0 bit) where the count passes the end of X.
//
// PFTAKE checks the number of counts against the rank of X (at compile
// time, or with a run-time test for a left vector of open length), names
// the operands and leaves the result's count in r0 and its lengths in
// cad[2] on: numbers for constant counts, the lines that read them for
// counts known only at run time.  A vector or scalar X then takes copy
// and fill loops (constant counts, or X of one element), one call of the
// runtime's take<t>, or the word sequences of packed booleans: whole
// words where the bits keep their place, bitsmov1 where they move.  A
// plain C scalar target takes one element with no block.  X of rank 2 or
// more goes to MDTAKE: the result's strides and per-axis shifts, then one
// call of tak2<t> (a matrix, counts known only at run time), or the loop
// nests of PRINTDIM, or for packed booleans the copy ranges of each axis
// and the nest of PRINTDIMB, which moves each copied row with bitsmov1
// into a cleared result.
//
// Reads its request and the texts of SETNAMES; converts a
// packed left operand of more than one element to integers; writes
// NCVTAIL (the further result lengths of a constant L), DimText and the
// index texts beside it, and the take state below, which PFTAKE keeps for the one operation; leaves lines in
// CodeLines.  Stops with "LENGTH ERROR IN TAKE" (counts that do not fit
// the rank of X, or a result too large for an int), "STOFMT ERROR" and
// "RANK ERROR" (run-time counts that the target cannot take).
#pragma once

#include <string>
#include <vector>

#include "codegen/generators.h"

namespace kav {

// What PFTAKE hands MDTAKE and the loop nests: the entry makes one for
// the operation and sets what its road reads before a nest reads it (the
// counts only when they are constants); nothing of it outlives the
// operation.
struct TakeState {
    int TakeLeftVar = 0;             // 1: the counts are known only at run time
    bool TakeTargetFixed = false;    // the target is a fixed-size C array
    std::vector<double> TakeCounts;     // the signed constant counts, in axis order
    std::vector<double> TakeAbsCounts;  // their magnitudes: the result's lengths
    OperandInfo TakeSourceInfo;      // X, for the element texts of the nests
    int TakeRank = 0;                // the rank of X
    bool TakeCharSource = false;     // X holds characters: the fill is a blank
    int TakeLowerAsIs = 1;           // 0: GENT's lower bound is upper - lower, not lower
};
// The take of the operation in hand into the naming state's TARG.  Its GenReturn is
// what UPDATEAZ returns, -1 for a C scalar or a fixed-size target.
GenResult PFTAKE(const GenRequest& request, NamingState& n);

// The take of an X of rank 2 to 7, `source` its descriptor; after PFTAKE's
// count lines and UPDATEAD.
void MDTAKE(NamingState& n, TakeState& take, const OperandInfo& source);
// The loop nest of axis `axis` of a take whose result holds numbers or
// characters: mode 1 inside copied rows, 0 inside fill rows.
void PRINTDIM(const NamingState& n, TakeState& take, int mode, int axis);
// "  for (u<axis>=max(0,<lower>); u<axis><<upper>; u<axis>++)"; with
// take.TakeLowerAsIs at 0 the lower bound is max(0,<upper>-<lower>).
// Never below 0 in the C text either, though no length of X is negative.
void GENT(const TakeState& take, int axis, const std::string& lower, const std::string& upper);
// The nest of a packed-boolean take from axis `axis` on: loops over the
// copied rows, one bitsmov1 per row.
void PRINTDIMB(const NamingState& n, const TakeState& take, int axis);
// "  for (u<axis>=<lower>; u<axis><<upper>; u<axis>++)", the bounds split
// at the first m of `bounds` ("l0m0").
void GENt(int axis, const std::string& bounds);

// The values of constant row c: its ConstLength values, a progression's
// worked out.  Shared with drop.
std::vector<double> constant_values(int c);
// Element `index` of X (`source`, the right operand): its one element
// for an X of one element, whatever the index.  Shared with drop.
std::string source_element(const NamingState& n, const OperandInfo& source, const std::string& index);
// A packed X of one element held as a value (0 or 1), not in a word:
// its bit is put into the top of t, and the source of the row moves
// becomes t's address.  Shared with drop.
void word_of_single_bit(NamingState& n);

}  // namespace kav
