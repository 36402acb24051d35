// Answers how a target variable is held, by its number and storage format; reads VSTOFMT and the node's shape.
//
// Two ranges of variables are asked about.  "Not a buffer" is every
// variable but the scratch buffers 4..7, the predefined rows below them
// included; "temp or program" is the typed scalar temporaries and the
// program's variables, 8 and up.
#pragma once

#include "tables/store.h"

namespace kav {

// A variable other than a scratch buffer, held as a plain C scalar.
inline bool scalar_not_buffer(int v) { return !is_scratch_buffer(v) && VSTOFMT[v] == StoreScalar; }
// A variable other than a scratch buffer, held as a C array of fixed size.
inline bool fixed_not_buffer(int v) { return !is_scratch_buffer(v) && VSTOFMT[v] == StoreFixedArray; }

// A typed scalar temporary or a program variable, held as a plain C scalar.
inline bool scalar_temp_or_program(int v) { return v >= FirstScalarTempVar && VSTOFMT[v] == StoreScalar; }
// A typed scalar temporary or a program variable, held as a C array of
// fixed size.
inline bool fixed_temp_or_program(int v) { return v >= FirstScalarTempVar && VSTOFMT[v] == StoreFixedArray; }

// Whether a result whose counts are known only at run time is a vector:
// by the rank of the node in hand (of the naming state n) for a scratch
// buffer, by the target's storage format (a vector or an array
// descriptor) otherwise.  Any other format stops the run with "STOFMT
// ERROR".
struct NamingState;
bool target_is_vector(const NamingState& n, int T);

}  // namespace kav
