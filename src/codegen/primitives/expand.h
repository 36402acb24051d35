// Expand L\X (code 7, along the last axis) and L\.X (code 8, along the
// first): Z has X's shape with the expanded axis m long, m the count of
// the boolean mask L; walking along that axis, each position whose bit of
// L is 1 takes the next slice of X, each 0 bit a slice of fill (0, a
// blank for characters, a 0 bit for packed booleans).
//
// PFEXPAND walks L one packed word at a time, its current bit the sign
// bit of the word: the full words in the main loop, and, for a result of
// numbers or characters, the last partial word in the loop that TLEXPAND
// writes, so that the main loop has no bound test per element.  Every
// position of such a result is written once, fill or copy.  A packed
// result is zeroed first and only its 1 bits are written, the partial
// word walked with the others.  The number of 1 bits of L (no_of_ones)
// must equal X's length along the axis; a vector X of one element stands
// for as many copies of itself (widened at run time when its count is
// open).  A scalar X is a vector of one element.  An L of numbers is
// checked and packed (codegen/services/mask.h), an L of one element held
// as a value is stored as one packed word.  A C scalar target takes X's
// element or the fill.
//
// Reads the expression-list record and the texts of SETNAMES; leaves lines
// in CodeLines and the result bound through UPDATEAD/UPDATEAZ.
#pragma once

#include <string>

#include "codegen/generators.h"

namespace kav {

// The working values of one expand, made by PFEXPAND and dropped with it.
struct ExpandGenState {
    bool ExpandFirstAxis = false;        // code 8: along the first axis
    int ExpandRightIsVector = 0;         // X has rank 1 (or 0)
    std::string ExpandLoopLenText;       // bound of the u0 loop: rows (last axis) or slice size
    std::string ExpandLastDimText;       // X's last length (last axis)
    int Rank = 1;                        // X's rank, 1 for a scalar
    std::string FillText;                // "0" or "' '"
};

// The expand of the operation in hand.  Its GenReturn is the storage code
// of the bound result: 24 a variable, 20 + t the scratch buffer of type t;
// -1 for a C scalar target.
GenResult PFEXPAND(const GenRequest& request, NamingState& n);

// The loop over the partial last word of L for a result that is not
// packed; PFEXPAND's, between its lines "  { tl>>=27;" and "  }".
void TLEXPAND(NamingState& n, const ExpandGenState& ex);

}  // namespace kav
