// The scalar functions: their C texts and their element loops.
//
// PICKPFC (scalar_texts.h) chooses the C text of one scalar function for
// an element expression that a generator builds (mode 0 an element of an
// element-wise result or of an outer product, 1 a reduction step, 2 a
// scan step, 3 the two functions of an inner product).  It answers the
// text that stands between the two elements and the pieces around them
// (OperatorTexts), which the caller keeps as its own; it may rewrite the
// element texts of the naming state, prints the integrality warnings of factorial
// and binomial, and stops the run for a function it has no text for.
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
// the loop, so the loop never reads past its one element
// (scalar_widen.h).  Packed-boolean operands are read word by word where
// the function allows it (scalar_words.h); division, reciprocal,
// logarithm, circle and the powers 2 and 0.5 read them through integer
// copies.
//
// GENLONG writes a statement longer than a code line over several lines,
// cut after its "=" or after a parenthesis.
//
// Reads the expression-list record (codegen/exprstate.h), the naming texts
// (codegen/naming.h), the stream state and the constant and variable
// tables.  Leaves lines in CodeLines, LoopLenText, the pending texts and
// the stream's held body (codegen/genstate.h), FuseScalars; the function's
// texts are the node's own, handed to the loops that join them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "codegen/generators.h"
#include "codegen/services/scalar_texts.h"
#include "codegen/services/scalar_widen.h"

namespace kav {

// The code of the node in hand (n.ExprNodes, Expr.Saved.ExprOpCodes).
// Answers nothing.
GenResult PFSCALAR(const GenRequest& request, NamingState& n);

// Appends the statement text over two or more lines.
void GENLONG(std::string_view text);

// A one-element result (a C scalar target) reads each operand at its
// first element, also an operand whose count is open at compile time and
// that a count test lets through as one element.
void read_first_elements(NamingState& n);

}  // namespace kav
