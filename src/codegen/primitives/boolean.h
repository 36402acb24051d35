// The logical functions and the comparisons, whose results are packed
// booleans: 32 elements to an int word, the most significant bit first,
// the bits after the last element 0.
//
// PFLOGIC writes or, and, nor, nand (codes 12 to 15) and not (25) of
// boolean operands: a loop over whole words with the C bit operators, or
// one statement for a scalar target.  A singleton beside a vector is not
// spread over words: its value chooses, at run time, between the other
// operand's word, its complement, all zeros and all ones.  Every form that
// can set bits after the last element clears them in the last word.
//
// PFCOMPB writes the six comparisons (codes 16 to 21).  A scalar target
// gets one assignment of 0 or 1; two packed-boolean operands are compared
// word by word; any other pair element by element, 32 results gathered in
// each word.  For real operands "<=", ">=", "~=" and "=" are tolerant (the
// elements count as equal within QDCT times the larger magnitude), "<"
// and ">" are exact, and so is every comparison with the predefined
// constant 0.  A comparison that a compress takes as the condition of its
// loop writes no loop: its text is left in Statement.PendingCompareText.
//
// Both read the expression-list record (codegen/exprstate.h) and the texts
// of SETNAMES (codegen/naming.h), and stop the run through ERROR for an
// operand or a code they cannot compile.  They leave lines in CodeLines,
// LoopLenText, and PFCOMPB the compress hand-over (n.PendingCompare,
// Statement.PendingCompareText, n.LeftLen) and ResultStoreText naming
// the last word after its word-wise form; the C operator of a comparison
// is PFCOMPB's own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "codegen/generators.h"
#include "codegen/naming.h"

namespace kav {

// The request's code: 12 to 15 or 25.  Answers nothing.
GenResult PFLOGIC(const GenRequest& request, NamingState& n);

// The request's code: 16 to 21.  Answers nothing.
GenResult PFCOMPB(const GenRequest& request, NamingState& n);

// A one-element boolean whose element text indexes a word (a scratch
// buffer, a descriptor or a fixed-size array), not a scalar variable nor a
// constant: its word holds the element in its top bit.
bool single_bit_in_word(const OperandInfo& info, int type);
// The element's value, 0 or 1, from the text of its word.
std::string word_bit_text(std::string_view word);
// The statement that sets bit `index` of the packed words `words`.
std::string bit_set_text(std::string_view words, std::string_view index);

}  // namespace kav
