// Emits the packed rows of boolean outer and inner products; reads the naming state's texts and the product's context.
//
// The rows of packed boolean results of outer and inner products.
//
// An outer product that compares elements, or an inner product whose
// result is boolean, writes its result one row after the other, each row
// as many bits as RightLenText counts (the right operand's elements, or
// the columns "n" of an inner product), with no gap between rows, so a
// row may begin and end inside a word.  Inside the caller's loop over the
// rows, BCOMPAR writes the bookkeeping of one row: the bit offset i in the
// current word r2, the rest of that word, the whole words, the last part
// word.  Each stretch gets its bit loop from COMPARB0 (outer product: the
// current left element against right element v2) or COMPARB1 (inner
// product: a row of L with column v2 of R, reduced from the last inner
// index down).  The bit loops only set bits: the caller clears the result
// first and sets "i=0" and "r2=-1" before the first row.  A comparison of
// a real operand by "<=", ">=", "~=" or "=" is the tolerant one of
// compare_text.h.
//
// Reads the naming state's texts (ResultStoreText, ResultName, the element, array
// and length texts, LeftOpInfo, RightOpInfo, the operand types), the
// OpText of the operator texts handed in (the comparison of COMPARB0),
// the inner product's identity, pair and step texts and its accumulator
// (its InnerProductContext, handed in) and RightHeldTransposed.  Leaves lines in
// CodeLines and two labels per row frame; COMPARB1 sets ResultStoreText
// and the element texts, and keeps the last-index texts to itself.
#pragma once

#include <string>
#include <string_view>

#include "codegen/primitives/inner.h"
#include "codegen/services/scalar_texts.h"

namespace kav {

enum class RowMode : int { Outer = 0, Inner = 1 };

// One row appended to the packed result, inside the caller's row loop
// (v1 for the outer product, which compares by the OpText of `texts`; u0
// for the inner one, whose texts `inner` gives).  Unless the left operand
// has one element, the last line closes the caller's loop body.
void BCOMPAR(NamingState& n, int mode, const OperatorTexts& texts, const InnerProductContext* inner = nullptr);
// The bit loop of `count` comparisons by the OpText of `texts`, from bit i
// of word r2 (offset flag 1) or from bit 0 (0).
void COMPARB0(NamingState& n, int offset_flag, std::string_view count, const OperatorTexts& texts);
// The bit loop of `count` inner-product reductions over v3 terms, with the
// same offset flag, by the texts of `inner`.
void COMPARB1(NamingState& n, int offset_flag, std::string_view count, const InnerProductContext& inner);

}  // namespace kav
