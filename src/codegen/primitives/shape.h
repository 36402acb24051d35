// The shape: #X, the integer vector of the axis lengths of X.
//
// GENRHO writes lengths, never elements.  It first works out what the
// tables record of the operand's shape: its rank and every length
// (constants, fixed-size arrays, shapes of known lengths), or the C text
// from which the program reads them (a descriptor's reall or dims, a
// scratch buffer's cad slots).  A vector of open length into a C scalar
// target (none yet, a typed temporary, a scalar variable) is one line, its
// count; a typed temporary so filled is marked as holding a shape.  Every
// other target receives the rank and the lengths: one constant line per
// axis for a known shape, else a copy loop over the axes; a descriptor
// gets its count and its block first, a scratch buffer its buffer state
// (a vector whose count is the operand's rank).
//
// Reads the expression-list record, the buffer state and TempHoldsShape;
// leaves lines in CodeLines, TARG set to the request's target (or to the
// temporary taken), the buffer state of a buffer target and the
// temporary's TempHoldsShape mark.
#pragma once

#include "codegen/generators.h"

namespace kav {

// The shape of the right operand in hand into request.TARG.  A target of
// storage format 4 stops with "GENRHO: Storage format 4 not yet treated",
// one of no known format with "INTERNAL ERROR: Bad VSTOFMT[TARG] in
// GENRHO".  Its TARG is the C scalar that took a vector's count, else
// unset.
GenResult GENRHO(const GenRequest& request, NamingState& n);

}  // namespace kav
