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

// ---- predefined shape numbers ------------------------------------------
inline constexpr int NoShape = -1;           // a node or variable without a shape yet
inline constexpr int ScalarShape = 0;        // rank 0
inline constexpr int OneElementShape = 1;    // the vector of one element
inline constexpr int EmptyVectorShape = 2;   // the vector of no elements
inline constexpr int OpenVectorShape = 3;    // a vector of open length
inline constexpr int OpenMatrixShape = 4;    // rank 2, lengths open
inline constexpr int OpenRank3Shape = 5;     // rank 3, lengths open
inline constexpr int GeneralShape = 6;       // rank open
inline constexpr int PairShape = 7;          // the vector of two elements
inline constexpr int TripleShape = 8;        // the vector of three elements
inline constexpr int UnitMatrixShape = 9;    // rank 2, lengths 1 and 1
inline constexpr int OpenRank4Shape = 10;    // 10..13: ranks 4..7, lengths open
inline constexpr int OpenRank7Shape = 13;
inline constexpr int PredefinedShapeCount = 14;
inline constexpr int MaxRank = 7;            // no shape has more axes

// The open shape of rank r, 1..7: 3, 4, 5, then r + 6.
constexpr int open_shape_of_rank(int r)
{
    return r <= 3 ? OpenVectorShape + r - 1 : OpenRank4Shape + r - 4;
}

// ---- the fields of a row -----------------------------------------------
// Values of ShapeRank, ShapeFirstLength and ShapeMoreLengths.
inline constexpr int NoLength = -1;          // none (a scalar's first length)
inline constexpr int OpenLength = -2;        // open, fixed at run time
inline constexpr int JoinedOpenLengths = -3; // ShapeMoreLengths only: open, as OR2 writes it
// A field below -3 names a node: -n for node n (n >= 4).
constexpr int node_reference(int node) { return -node; }
constexpr bool is_node_reference(double field) { return field < JoinedOpenLengths; }
constexpr int referenced_node(double field) { return -static_cast<int>(field); }

// One shape number as the rules read it.  A shape number without a row
// (-1, no shape yet, or a symbolic shape below -1) reads as rank open,
// lengths open.  In `more`, -3 reads as -2 (open), and a rank of 0 or 1
// (or an open or node rank) has no further lengths: -1, whatever the row
// holds, except that an open or node rank keeps an open or node value.
struct ShapeRead {
    bool has_row;  // s >= 0
    double rank;   // ShapeRank: >= 0 known, -2 open, <= -4 a node
    double first;  // ShapeFirstLength: >= 0 known, -1 none, -2 open, <= -4 a node
    int more;      // ShapeMoreLengths: >= 0 the NCVTAIL index of the lengths
                   // of axes 2..rank, -1 none, -2 open, <= -4 a node
};
ShapeRead read_shape(int s);

// floor(x + 1e-13) of the rank and first length of s (open for no row).
int shape_rank(int s);
int shape_first(int s);
// The lengths of axes 2..rank of s when they are known (rank >= 2 and
// ShapeMoreLengths >= 0), else empty.
std::vector<double> further_lengths(int s);
// All lengths of s when every one is known (rank >= 0), else empty; a
// scalar has none, so check the rank first.
bool known_lengths(int s, std::vector<double>& lengths);

// A fresh row holding these fields, not looked up among the others.
int fresh_shape_row(double rank, double first, int more);

// The probe of aSHAPE: rank, first length and more-lengths value (an
// NCVTAIL index the caller has reserved and filled, or a marker).
inline double ShapeProbeRank = 0;
inline double ShapeProbeFirst = -1;
inline int ShapeProbeRest = -1;

// Flag 1: the first row equal to the probe, else a new row holding it.
// Flag 0: a new row holding the probe, without a search.
int aSHAPE(int flag);
// The same with the probe first set to these fields.
int aSHAPE(int flag, double rank, double first, int more);

// The shape number of the shape with these axis lengths (rank = count).
int sHAPE(const std::vector<double>& lengths);

// The written axis of reduction or scan application `op` (its OpAxis, the
// axis minus the origin) against the operand's rank, once that is known:
// the last axis keeps the last-axis form the parser gave, an axis beyond
// the rank stops with "Axis specification wrong, may due to []IO=1.", and
// a middle axis with "Reduction or scan along a middle axis not
// compiled.".  A scalar reduces as a vector of one element.
void CHECKREDAXIS(int op, int rank);

// The shape number of rank r with all lengths open (0 for r = 0, the open
// vector 3 for r = 1).
int cHECKSHPRK(double rank);

}  // namespace kav
