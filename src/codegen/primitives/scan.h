// Scans: f\V along the last axis and f\.V along the first.
//
// GENSCAN writes the code of one scan node.  A one-element argument is
// assigned to the target as it is (to a new temporary of the scan's type
// when the node has no target yet); so is the argument of a scan whose
// target is a C scalar, which the analysis gives only a one-element
// value, though the argument's own count may be open (a variable
// assigned other lengths elsewhere); a comparison's is boolean, so there
// an argument other than 0 or 1 is the run-time domain error.  A vector runs one element loop whose
// running value (the int "t", or the double "d" for a real target) is
// stored into every result element; minus and divide alternate with plus
// and times from element to element, so that element k is
// x0 - x1 + x2 ... xk.  Plus of a packed boolean vector counts its bits
// as it goes (bscan0); or, and, less, less-or-equal and not-equal of one
// work on whole words (GENBSCAN); times, max and min of booleans are and,
// or and and.  Power, logarithm, residue, binomial and circle are
// refused, so are the logical and comparison functions of a non-boolean
// argument.  An argument of rank two or more is not compiled: the run
// stops with the stop line.
//
// Reads the expression-list record and the naming texts; may convert a
// packed argument (BOOL2INT); gives the target the argument's shape
// (TRANSFAD).  Leaves lines in CodeLines and one label; the function's
// texts (PICKPFC) are the scan's own.
#pragma once

#include <vector>

#include "codegen/generators.h"

namespace kav {

// The scan whose DerivedCode is the request's code, of the right operand
// in hand into n.TARG.  Its GenReturn is 1 for a first-axis scan
// (along_first_axis), else 0.
GenResult GENSCAN(const GenRequest& request, NamingState& n);

// The scan of a packed boolean vector by or, and, less, less-or-equal or
// not-equal (code f), after GENSCAN's opening lines: the result starts as
// it is when the argument holds no decisive bit, a search finds the first
// 1 (or, less) or the first 0 (and, less-or-equal) and the words around
// it are completed whole; not-equal is the running parity (gscan20v).
// Any other code stops with "Scan of <symbol> not supported yet.", an
// argument of rank two or more with the stop line.
void GENBSCAN(const NamingState& n, int f);
// The search of one word for its first 1 bit (BSCAN12) or 0 bit
// (BSCAN13) over the first `bound` elements ("32" or "tl"); a hit jumps
// to the label with index k (0 spare, 1 full word, 2 partial word).
void BSCAN12(int k, const char* bound);
void BSCAN13(int k, const char* bound);

}  // namespace kav
