// Answers the C texts of a scalar function (PICKPFC); reads the codes and the naming state's element texts.
//
// The C texts of the scalar functions (PICKPFC), which the element-wise
// loops, the reductions, the scans and the products call.
//
// PICKPFC answers the texts of one function: the text that stands
// between the two elements of an element expression and the pieces around
// it.  It keeps nothing between calls: each generator holds the texts it
// asked for as its own (a local, or a field of its operation's context)
// and hands them to the routines that join them.  It may rewrite the
// element texts of the naming state, prints the integrality warnings of factorial
// and binomial, and stops the run for a function it has no text for.
#pragma once

#include <string>
#include <vector>
#include "codegen/naming.h"

namespace kav {

// The texts of an element expression: the function's text and the pieces
// around it.  A default one is an operator's: nothing around it but the
// statement's end.
struct OperatorTexts {
    std::string OpText;           // between the left and the right element
    std::string OpSuffixText = ";";  // after the right element: ends the statement
    std::string OpCloseText;      // the same without the ";", inside a larger expression
    std::string OpCallCloseText;  // ")" when the text opens a call
    std::string OpPrefixText;     // the opening of a dyadic call ("max(", "pow(")
    std::string ReduceAccText;    // the accumulator: "t", or "d" for a real target
};

// The texts of the function whose code is codes[0], in the given mode.
// ReduceAccText is the accumulator letter of the target for the codes 44
// to 64 (a scan step opens its call on it); a logical function, a
// comparison, roll or the circle leave it empty: the caller names its
// accumulator itself.
OperatorTexts PICKPFC(NamingState& n, int mode, const std::vector<int>& codes);

// Whether a logical node (and, or and their relatives) hands its code over
// to the boolean family, which then writes it.
bool logical_hand_over(NamingState& n, int c);

}  // namespace kav
