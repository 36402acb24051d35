// Drop L!.X (code 4): along each axis the positions of X after the first
// L[k] for a count of 0 or more, all but the last |L[k]| for a negative
// count; a count that reaches the length leaves the axis empty.
//
// PFDROP accepts integer counts only (a packed left vector is converted
// to integers first, one packed count is read as its bit), checks their
// number against the rank of X (a left vector of open length against a
// vector is tested at run time), names the operands and, for a vector or
// scalar X, leaves the result's count in r0 and writes it: the copy
// loops, the runtime's bitsmove for packed booleans, or one element.  The
// result is always a copy: it never shares the storage of X, which a
// later statement may rewrite in place.  An empty result skips the moves.
// X of rank 2 or more goes to MDDROP: the result's lengths, strides and
// count, then a loop nest whose innermost level moves one element, or for
// packed booleans one row with bitsmov1 into a cleared result.
//
// Reads its request and the texts of SETNAMES; writes
// DimText and the index texts beside it; leaves lines in CodeLines.
// Stops with "Left argument of drop must be integer." and "RANK ERROR IN
// DROP".
#pragma once

#include <vector>

#include "codegen/generators.h"

namespace kav {

// The working values of one drop, made by PFDROP for the operation and
// handed to its helpers; nothing of it outlives the operation.
struct DropWork {
    std::vector<double> ConstantCounts;  // the counts of a constant L, empty for any other
    int EndLabel = -1;                   // the label the skip of an empty vector result jumps to
    int LoopVarNo = -1;                  // the loop level MDDROP is writing
};

// The drop of the operation in hand into the naming state's TARG.  Its GenReturn is
// what UPDATEAZ returns, -1 for a fixed-size target.
GenResult PFDROP(const GenRequest& request, NamingState& n);

// The drop of an X of rank 2 to 7, `source` its descriptor, after PFDROP's
// checks and SETNAMES.
void MDDROP(NamingState& n, DropWork& work, const OperandInfo& source);

}  // namespace kav
