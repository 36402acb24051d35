// The C texts of the scalar functions (PICKPFC), which the element-wise
// loops, the reductions, the scans and the products call.
//
// PICKPFC returns the text that stands between the two elements of an
// element expression and leaves the pieces around it in OpTexts; it may
// rewrite the element texts of Naming, prints the integrality warnings of
// factorial and binomial, and stops the run for a function it has no text
// for.
#pragma once

#include <string>
#include <vector>

namespace kav {

// The pieces of an element expression around PICKPFC's returned text.
struct OperatorTexts {
    std::string OpText;           // the returned text, as the caller keeps it
    std::string OpSuffixText = ";";  // after the right element: ends the statement
    std::string OpCloseText;      // the same without the ";", inside a larger expression
    std::string OpCallCloseText;  // ")" when the text opens a call
    std::string OpPrefixText;     // the opening of a dyadic call ("max(", "pow(")
    std::string ReduceAccText;    // the accumulator: "t", or "d" for a real target
};
inline OperatorTexts OpTexts;

// The text of the function whose code is codes[0], in the given mode.
std::string PICKPFC(int mode, const std::vector<int>& codes);

// Whether a logical node (and, or and their relatives) hands its code over
// to the boolean family, which then writes it.
bool logical_hand_over(int c);

}  // namespace kav
