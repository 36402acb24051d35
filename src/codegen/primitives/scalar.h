// The scalar functions: their C texts and their element loops.
//
// PICKPFC chooses the C text of one scalar function for an element
// expression that a generator builds (mode 0 an element of an element-wise
// result or of an outer product, 1 a reduction step, 2 a scan step, 3 the
// two functions of an inner product).  It returns the text that stands
// between the two elements and leaves the pieces around them in OpTexts;
// it may rewrite the element texts of Naming, prints the integrality
// warnings of factorial and binomial, and stops the run for a function it
// has no text for.
//
// PFSCALAR writes the code of one scalar-function node: the operands'
// pointer lines (SETNAMES), one loop over the elements and one statement
// built from the element texts and PICKPFC's text.  A divide is guarded
// against 0%0 (which gives 1), a circle with a constant left vector is
// unrolled, and inside a fused stream of scalar functions a node's value
// stays pending as text (PendingRightText) or is held in the stream's
// body, until the stream's last node writes the one loop of the whole
// chain.  A vector operand whose length is open and turns out to be 1 at
// run time, beside a longer one, is widened to the loop's count before
// the loop, so the loop never reads past its one element.  Logical forms
// and packed-boolean word operands are not generated yet: they stop the
// run.
//
// GENLONG writes a statement longer than a code line over several lines,
// cut after its "=" or after a parenthesis.
//
// Reads the expression-list record (codegen/exprstate.h), the naming texts
// (codegen/naming.h), the stream state and the constant and variable
// tables.  Leaves lines in CodeLines, OpTexts, LoopLenText, the pending
// texts and the stream's held body (codegen/genstate.h), FuseScalars.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "codegen/generators.h"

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

// The code of the node in hand (Naming.ExprNodes, Expr.Saved.ExprOpCodes).
// Answers nothing.
GenResult PFSCALAR(const GenRequest& request);

// Before the loop of a dyadic node: a side that is a vector of open length
// beside a longer operand may hold one element at run time; its element
// (for packed booleans, its bit) then fills a block of r0 elements that
// the side reads from then on.  left_elem and right_elem are the element
// texts as the operands were named.  Inside a fused stream the copies
// wait for the stream's last count test.
void widen_single_sides(const std::string& left_elem, const std::string& right_elem);

// Appends the statement text over two or more lines.
void GENLONG(std::string_view text);

}  // namespace kav
