// Shape interning: the shape numbers of the ShapeTable.
//
// A shape number s >= 0 is a ShapeTable row; -1 means no shape yet; -2 and
// below are symbolic shapes, ParmTable entries handed out by iNCX('P').
// Within a row, in ShapeRank, ShapeFirstLength and ShapeMoreLengths:
//   >= 0   known: the rank, the first length, or (ShapeMoreLengths) the
//          NCVTAIL index of the lengths of axes 2 to rank, one per entry;
//   -1     none: the first length of a scalar, the further lengths of
//          ranks 0 and 1;
//   -2     open, fixed only at run time;
//   -3     (ShapeMoreLengths only) open, as a join of ranks other than 2
//          writes it;
//   -n     (n >= 4) the run-time value of node n.
// Rows 0..13 are predefined: 0 scalar, 1 one-element vector, 2 empty
// vector, 3 vector of open length, 4 and 5 ranks 2 and 3 open, 6 open
// rank, 7 and 8 the two- and three-element vectors, 9 the shape 1 1,
// 10..13 ranks 4..7 open.  Predefined rows are never rewritten.
//
// aSHAPE, sHAPE and cHECKSHPRK intern by content: an equal row, if there
// is one, is the result, and the table grows only for a shape not seen.
// Ranks and first lengths compare with the tolerance 1e-13 (relative),
// further lengths exactly.
#pragma once

#include <vector>

namespace kav {

// The probe of aSHAPE: rank, first length and more-lengths value (an
// NCVTAIL index the caller has reserved and filled, or a marker).
inline double ShapeProbeRank = 0;
inline double ShapeProbeFirst = -1;
inline int ShapeProbeRest = -1;

// Flag 1: the first row equal to the probe, else a new row holding it.
// Flag 0: a new row holding the probe, without a search.
int aSHAPE(int flag);

// The shape number of the shape with these axis lengths (rank = count).
int sHAPE(const std::vector<double>& lengths);

// The shape number of rank r with all lengths open (0 for r = 0, the open
// vector 3 for r = 1).
int cHECKSHPRK(double rank);

}  // namespace kav
