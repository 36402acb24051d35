// Catenate: A,B joins two arrays along the last axis, A,.B (and A,[0]B)
// along the first.
//
// PFCATENA writes the code of one catenate node.  A result of rank 1 (two
// vectors, a scalar or a one-element operand beside a vector) is the left
// elements followed by the right ones: element loops for numbers and
// characters, a boolean operand of a numeric result unpacked by boolcvi or
// boolcvd, and packed booleans moved a word at a time, the right part by
// bitsmov0 (bitsmovs for a singleton) when it does not start on a word
// boundary.  Bits after the last element of a packed result stay zero.
// A result of rank 2 or more along the first axis is the same copy once
// MDCATENA0 has stated its shape; along the last axis MDCATENA copies row
// by row, the left row then the right one.  A C scalar target takes the
// one element; an operand known to be empty leaves the other one stored
// as the result.  QOPBOOL reads an operand that reshapes a one-element
// constant as that constant's literal.
//
// Reads the expression-list record and the texts of SETNAMES; leaves lines
// in CodeLines and the operand texts it rewrites.  Compile-time stops:
// "RANK ERROR IN A,B." and "RANK ERROR IN A,[0]B." for array operands of
// two ranks; the generated program checks the lengths it cannot know.
#pragma once

#include <string>

#include "codegen/generators.h"
#include "codegen/naming.h"

namespace kav {

// The catenate in hand, code 31 (last axis) or 66 (first axis).
GenResult PFCATENA(const GenRequest& request, NamingState& n);

// Whether the operand of node `node` holds one constant value in every
// element: a reshape of a one-element constant, or a boolean constant of
// one value.  Side 'L' replaces LeftElemText by the value's literal, any
// other side RightElemText.  Answers 1 for a boolean such operand.
int QOPBOOL(NamingState& n, char side, int node);

// The value of an operand's element as a number: a one-element operand's
// element 0, its bit (0 or 1) when it is packed in a word; any other
// operand's element text as it is.
std::string operand_value(const OperandInfo& info, int type, const std::string& element);

}  // namespace kav
