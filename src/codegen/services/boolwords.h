// Emits the bit loops of one packed word for PFSCALAR; reads the naming state's texts and the texts handed in.
//
// The inner loops over the bits of one packed boolean word.
//
// Packed booleans hold 32 elements to an int word, most significant bit
// first.  When a scalar function takes a packed operand but gives an
// unpacked result, PFSCALAR walks the operand word by word (t the word of
// the left packed operand, or of the only one, n that of the right one)
// and these write the walk over the bits of one word: each bit in turn is
// the sign bit of t (and n), one result element is stored per bit with
// the constant 1 or 0 in place of the packed element, and v1 counts the
// result elements on across words.  A result that is packed itself (the
// residue of two booleans) is gathered instead: each bit whose value is
// not 0 is set in w0, which the caller clears at the word's start, the
// word is stored after its bits and v1 counts the result words.  The words shift as unsigned values,
// so no negative int is shifted.  GENCKTLR opens the block that the
// logical functions write for a partial last word.
//
// Reads ResultStoreText, the element texts and RightLenText (the naming state) and
// the function's texts that the caller hands in (OpText, OpPrefixText,
// OpSuffixText and OpCloseText of PICKPFC).  Leaves lines in CodeLines and
// changes no state.
#pragma once

#include <string_view>

#include "codegen/services/scalar_texts.h"
#include "codegen/naming.h"

namespace kav {

// The bits of one word, one operand packed, stored by the texts `t`:
// `left_word` 1 when it is the left one (its bit then follows
// OpPrefixText), 0 when it is the right one.  `count` is the C text of the number of bits; `packed` gathers a
// packed result.  Seven lines; the last closes the bit loop and the
// caller's "  {t=" block (with `packed`, after the word's store).
void COUNTB(NamingState& n, const OperatorTexts& t, int left_word, std::string_view count, bool packed = false);

// The bits of one word of each of two packed operands: six lines, whose
// four stores are the function of constant bit pairs.
void COUNT2B(NamingState& n, const OperatorTexts& t, std::string_view count, bool packed = false);

// The test of a partial last word of RightLenText elements: two lines;
// tl holds the count of its elements inside the block, which the caller
// closes.
void GENCKTLR(NamingState& n);

}  // namespace kav
