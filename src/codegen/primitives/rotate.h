// Rotate: K$X along the last axis, K$.X along the first, K$[k]X along
// axis k, by one count or by an array of counts (one per row along the
// axis, of the shape of X without that axis).
//
// PFROTATE writes the code of one rotate node.  A value of one element is
// stored as it is.  A vector or a matrix is rotated by block moves: per
// row two memcpy calls (two bitsmov1 calls for packed booleans), the
// whole matrix in two blocks of rows along the first axis by one count,
// and rotatfx<s> along the first axis by a count vector.  Every other
// rank goes to MDROTATE, whose loop nest over the leading axes moves each
// row of the last axis in two blocks, and which hands every other axis
// to MDROTATE0: blocks by one count, two element (or bit) loops per row
// by an array of counts.  The remainder of each count by its axis length
// is taken in long long, so counts of any size and sign cost the same.
//
// The code of an empty value jumps past the moves ("if (r0==0) goto l"),
// so no remainder divides by 0.  CHECKDMSR checks an array of counts (and
// a count vector on a matrix) against the lengths of X without the
// rotated axis: known lengths that differ stop with "LENGTH ERROR in
// A$[" axis "]B ", open ones get a run-time test ending in LEMSG.  The
// check comes before the result takes its shape (TRANSFAD), which may
// rewrite the lengths of counts held in the buffer the result takes.
//
// Compile-time stops: "Left argument for dyadic $ must be boolean or
// integer" for a count of another type; "Case not implemented, LRANK=" n
// " RRANK=" m for counts that fit no form (several counts for a vector,
// or for a matrix along the first axis counts of rank 0); "RANK ERROR IN
// A$B" for an array of counts of a rank other than X's less one; "Axis
// specification wrong, may due to []IO=1." for an axis beyond X's last.
//
// Reads its request and the naming texts; leaves lines in
// CodeLines and the rotate state below.
#pragma once

#include <string>
#include <vector>

#include "codegen/generators.h"

namespace kav {

// The rotate state of one node, shared by PFROTATE, MDROTATE, CHECKDMSR
// and MDROTATE0: PFROTATE makes one for the node and hands it on;
// nothing of it outlives the node.
struct RotateState {
    int LeftIsSingle = 0;          // the counts are one element
    bool LeftDimsKnown = false;    // the counts' lengths are known at compile time
    bool RightDimsKnown = false;   // X's lengths are known (set by CHECKDMSR)
    std::vector<double> LeftKnownDims;   // (KnownDims) the counts' lengths, when known
    std::vector<double> RightKnownDims;  // X's lengths, when known
    int LastAxis = 0;                    // X's rank less one
    std::string ElemSizeText;            // "1481"[X's type]
    int ElemSize = 1;                    // 1 4 8 1 by X's type
    int RotateAxis = 0;                  // 0-origin
    std::vector<double> RightKnownStrides;  // per axis of X, when RightDimsKnown
    std::vector<double> LeftKnownStrides;   // the counts' stride along each axis of X, 0 at RotateAxis
    std::string RightOffsetText;            // "w0+w1+..." over the emitted loop levels
    std::string LeftOffsetText;             // "q0+q1+..."
    int ExitLabel = -1;                     // the label past the moves
};
// The rotate of the right operand in hand by the left one into the
// naming state's TARG.  GenReturn 24 when the vector and matrix road gave the
// target its shape, else 1.
GenResult PFROTATE(const GenRequest& request, NamingState& n);

// Arrays of rank two or more, or counts of rank two or more; `given` is
// the rotate's code as its request gives it.
void MDROTATE(NamingState& n, RotateState& s, int given);
// "  for (u0=a; u0<b; u0++)": the stride loops of MDROTATE.
void GENFL(int a, int b);
// Along an axis other than the last (s.RotateAxis).
void MDROTATE0(NamingState& n, RotateState& s);
// The checks of the counts against X's lengths along `axis`.
void CHECKDMSR(const NamingState& n, RotateState& s, int axis);
// What is known of the counts' lengths (MDROTATE's step 2): sets
// LeftDimsKnown and LeftKnownDims.
void rotate_left_lengths(const NamingState& n, RotateState& s);

}  // namespace kav
