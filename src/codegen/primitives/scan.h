// Scans: f\V along the last axis and f\.V along the first.
//
// GENSCAN writes the code of one scan node.  A one-element argument is
// assigned to the target as it is.  A vector runs one element loop whose
// running value (the int "t", or the double "d" for a real target) is
// stored into every result element; minus and divide alternate with plus
// and times from element to element, so that element k is
// x0 - x1 + x2 ... xk.  Plus of a packed boolean vector counts its bits
// as it goes (bscan0).  Or, and and the comparisons of packed booleans
// belong to the boolean scans; times, max and min of booleans are and,
// or and and.  Power, logarithm, residue, binomial and circle are
// refused, so are the logical and comparison functions of a non-boolean
// argument.  An argument of rank two or more is not compiled: the run
// stops with the stop line.
//
// Reads the expression-list record and the naming texts; may convert a
// packed argument (BOOL2INT); gives the target the argument's shape
// (TRANSFAD).  Leaves lines in CodeLines, ReduceState's OperandFnCodes and
// IdentityText, OpTexts, and one label.
#pragma once

#include <vector>

namespace kav {

// The scan whose DerivedCode is codes[0], of the right operand in hand
// into Naming.TARG.  Returns 1 for a first-axis scan (code above 400),
// else 0.
int GENSCAN(const std::vector<int>& codes);

}  // namespace kav
