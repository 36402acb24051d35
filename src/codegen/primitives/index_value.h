// The value of a bracket index A[I] or A[I;J;...], and of first (^A,
// which the walk hands over as A indexed by the origin).
//
// GENINDEXV names the target and A, then goes by A's rank.  A scalar A
// (first of a scalar) is stored as it is.  An A of one element takes
// each index's count and value as checks: a constant index is checked at
// compile time, a variable one at run time (a restriction when it holds
// more than one element, the index error when its value is not the
// origin).  A vector A reads its elements at the index's texts (GETINDEX,
// codegen/services/indexing.h): one element by the single-element
// index, or a loop over a multi-element index whose result takes the
// index's count and, for an index array, its shape.  An array A gets the
// strides of its axes (dl) and of the result (tdl), the offset of the
// single-element part (n), and one loop per multi-element axis.  Packed
// booleans are read bit by bit, and a boolean result is cleared first
// and its bits set, so that the bits after its last element are 0.
// Every index is checked against its axis before its element is read;
// result counts that are products of index counts are checked.
//
// A result of one element aimed at a vector descriptor is built in a
// typed temporary and then stored into the target.  The boolean reverse
// reaches this generator too: it sets the naming state's ThirdOpInfo, the
// index parts and Expr.Saved.ThirdOpVar/ThirdOpConst to one integer index
// vector on the reversed axis and elided indices elsewhere, and hands the
// packed array's descriptor as the request's LeftOpInfo.
//
// Reads the request (its TARG and LeftOpInfo), the expression-list record
// and the tables; changes TARG and LeftOpInfo, leaves lines in CodeLines.
// Its index texts and loop state live in records of the one call.  Its
// result names the target used.
#pragma once

#include <string>

#include "codegen/generators.h"

namespace kav {

// The loop state of one indexing (GENINDEXV's or the indexed
// assignment's), made by the generator for its operation.
struct IndexValueState {
    int IndexLoopCount = 0;        // multi-element axes: the nested loops u0, u1, ...
    int IndexResultAxisCount = 0;  // non-scalar indices (positions of the result strides)
    std::string ResultOffsetText;  // the result element's offset in the innermost loop
    std::string SourceOffsetText;  // the source element's offset there
    int StrideStepCounter = 0;     // result-stride lines written
    int EndLabel = -1;             // the label after the loops, for a result of no elements
};
GenResult GENINDEXV(const GenRequest& request, NamingState& n);
// GENINDEXV with its loop state in v, for a test to read it afterwards.
GenResult index_value_lines(const GenRequest& request, NamingState& n, IndexValueState& v);

}  // namespace kav
