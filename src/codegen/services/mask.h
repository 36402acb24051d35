// Emits the check and packing of compress's and expand's mask L; reads and renames the naming state's left operand.
//
// The boolean mask L of compress and expand, and the one-element texts of
// both generators' C scalar targets.
//
// Both generators walk L as packed words.  An L of integers or reals (an
// expression of 0s and 1s that the type analysis let through) is checked
// element by element, every value other than 0 and 1 (1 within the
// comparison tolerance for reals) being the run-time domain error, and
// then packed into the boolean array temporary, which L names from then
// on; a one-element L is checked and kept as its value.
//
// Reads and rewrites the left operand of the expression-list record and
// the texts of SETNAMES; leaves lines in CodeLines.
#pragma once

#include <string>
#include "codegen/naming.h"

namespace kav {

// The text without its trailing blanks.
std::string trimmed(std::string text);

// The domain check of an L of numbers and, for more than one element, its
// packing into the boolean array temporary (the operands named again).
void pack_mask(NamingState& n);

// An L of one element held as a value (a C scalar, a constant) stored
// as one packed word, for a walk that reads L's words.
void mask_in_words(NamingState& n);

// L's count, and its first element as the value 0 or 1.
std::string mask_count_text(const NamingState& n);
std::string mask_bit_text(const NamingState& n);

// R's count as the length tests read it: a constant's length, a scratch
// buffer's slot (or its known count), a descriptor's reall or a
// fixed-size array's size.
std::string right_count_text(const NamingState& n);

// R's value when it holds one element; its element 0 otherwise (a packed
// one read as its bit).
std::string right_single_value(const NamingState& n);
std::string right_first_value(const NamingState& n);

}  // namespace kav
