// The index generator: !N, the integer vector of the first N indices in
// the program's index origin.
//
// PFIOTA fills the target of its request: a descriptor, a fixed-size
// array, a scratch buffer, or the integer buffer v5 that the dispatch
// hands it for a real variable (which stores the buffer afterwards).  The
// count must be known to be one boolean or integer element.  It is read
// into r0: a C scalar by its name, a one-element vector in a descriptor or
// a buffer by its element 0 (its bit for a packed boolean), a constant by
// its value.  A count known only at run time is tested, and a negative one
// stops the program with the domain error.  The one loop stores v1 plus
// the origin into every element.
//
// Reads the expression-list record and the naming texts; leaves lines in
// CodeLines, one label, and TARG set to the request's target.
#pragma once

#include "codegen/generators.h"

namespace kav {

// The index vector of the right operand in hand into request.TARG.  A
// count that is not known to be one integer or boolean element stops with
// "DOMAIN ERROR: Right side must be integer for iota".  Its GenReturn is
// UPDATEAZ's answer.
GenResult PFIOTA(const GenRequest& request, NamingState& n);

}  // namespace kav
