// Heap blocks of results in the generated program.
//
// INCHEAPP emits the one line that gives a descriptor variable storage
// for r0 elements of its type, after its caller has loaded r0: mode 0 the
// INCHEAPP3 form, which binds the variable at once; any other mode the
// INCHEAPPH form, which leaves the block in cad0 and points the result
// pointer of the type at it, the variable being bound after the elements
// are computed.  Both leave new_v at run time, and the reservation, with
// the node in hand, in Naming.LastReservation.  CLEANSLATE clears every
// word of a packed boolean result so that its generator can or bits in.
//
// TEMPCOPY copies an operand that the result is about to overwrite into
// free heap space just below the heap top (r15 is not moved, so the next
// reservation may take the space again) and has the operand read from the
// copy.  A descriptor whose block a reservation of the same node has just
// given or kept is copied only when that reservation kept its old block
// (new_v 0); one that no reservation of the node precedes (an indexed
// assignment stores into its own block) is copied in any case, whatever
// new_v an earlier reservation left.  The pointer through which the
// operand is read is moved to the copy when the namer has named the side
// in this operation; a scratch buffer or a fixed-size array is always
// overwritten in place, so it is copied unconditionally and the operand
// texts of its side name the copy pointer t<type>.  The copy of a buffer
// whose count is open keeps that count in the buffer's copied-count slot,
// and the side's count text names the slot: the result's count takes the
// buffer's own.  A generator that names its operands only
// after the copy finds the copy recorded in Naming.CopiedOperands, so the
// namer reads it again (and moves the pointer it binds).  TRANSF turns the
// element count in register r<k> into a byte count in r1, whole 32-bit
// words (booleans packed, characters rounded up to four).
//
// Reads VarType, VSTOFMT, VarAllocSize, BufferLen and the operand texts
// (codegen/naming.h); leaves lines in CodeLines and, for a copy read
// through t<type>, the operand texts of its side, and the copy's record.
#pragma once

namespace kav {

struct NamingState;

void INCHEAPP(NamingState& n, int mode, int var);
// Whether the node in hand has had var's block reserved (INCHEAPP), so
// that new_v tells whether var kept its block.
bool reserved_in_hand(const NamingState& n, int var);
void CLEANSLATE(NamingState& n);
// side 0 the right operand, 1 the left; var its variable number.
void TEMPCOPY(int side, int var);
void TRANSF(int type, int reg);

}  // namespace kav
