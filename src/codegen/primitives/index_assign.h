// The indexed assignment A[I;J;...]<-B, stored in place into the variable
// A: nothing is allocated and no descriptor is built.
//
// GENINDEXA names A (as the left operand and the target) and B, copies B
// first when it is A itself (the loops would read elements they already
// overwrote), widens a boolean B into integers for a non-boolean A, then
// goes by A's rank.  A vector A takes one store at the single-element
// index or one loop over the multi-element index; an array A takes the
// strides of its axes (dl), the offset of its single-element indices (n),
// the strides of the selection's ravel order (tdl) and one loop per
// multi-element axis.  An A of one element is held as a C scalar: each
// of its indices must be the origin, and the store assigns the scalar
// the last value of B (none when an index is empty).
// Every index is checked against its axis before the store, and a B of
// more than one element must count as many elements as are selected (a
// B of open count that holds one element is spread first).
//
// Packed booleans are stored bit by bit (most significant bit first):
// BOOL1A stores one value of B, BOOL1GA a bit of a packed B, GETS writes
// the one-line update of the word loaded into wa.
//
// Reads the request (its TARG: A), the naming state's RightOpInfo (B),
// the index operands of the expression-list record and the tables; leaves
// lines in CodeLines.  Its working values live in one IndexAssignWork,
// made for the one store.
#pragma once

#include "codegen/generators.h"
#include "codegen/primitives/index_value.h"
#include "codegen/services/indexing.h"

namespace kav {

// The working values of one indexed assignment.
struct IndexAssignWork {
    // The store in hand.
    struct Store {
        int A = -1;
        bool scalar = false;  // A held as a C scalar (one element)
        bool packed = false;  // A's elements are bits of int words
        bool single = true;   // B holds one element
        bool value_is_target = false;  // B is A itself, of more than one element
    };
    Store S;
    // The loop level whose index element is checked inside the block of
    // the bit store (the innermost one), -1 when none; the bit store takes
    // it.
    int CheckLevel = -1;
    int IndexNoLoopFlag = 0;     // 1 when the store opens no loop (every index selects one element)
    IndexTables Indices;         // the texts of the index list
    IndexValueState IndexValue;  // the loops' offsets and counts
};

GenResult GENINDEXA(const GenRequest& request, NamingState& n);
// GENINDEXA with its working values in w, for a test to read them
// afterwards.
GenResult index_assign_lines(const GenRequest& request, NamingState& n, IndexAssignWork& w);

// One value of B (n.RightElemText, or a constant 0 or 1) into the bit of
// A at w.IndexValue.SourceOffsetText; closes the loop blocks.
void BOOL1A(const NamingState& n, IndexAssignWork& w);
// The bit of the packed B at w.IndexValue.ResultOffsetText into the bit
// of A at SourceOffsetText; closes the loop blocks.
void BOOL1GA(const NamingState& n, IndexAssignWork& w);
// The line that clears (s = 0) or sets (s = 1) bit i of wa.
void GETS(int s);

}  // namespace kav
