// Printing of values by the generated program: the lines that show one
// value on standard output in the language's display form.
//
// A scalar prints on one line; a vector of up to 10 reals, 20 integers or
// 80 characters on one line, a longer one broken after every 10th, 20th
// or 80th element; a value of rank 2 or more row by row along its last
// axis; booleans as one run of " 1" and " 0" items, 32 to a line.  Every
// value ends with a newline.  The lines read the value where the program
// holds it: a constant table, a C scalar, a fixed-size array, a
// descriptor, a scratch buffer (with the count and lengths its buffer
// state records), or the result registers of the call just made.
//
// Reads the constant, variable and shape tables, the scratch-buffer state
// (Naming, Expr) and OutputOfVariable.  Leaves the comment line and the
// print lines in CodeLines, and the constant tables it names in
// NamedNumConsts / NamedCharConsts; the printed program overwrites the
// element pointer of the type, v1, u0, w0 and w1.
#pragma once

#include "codegen/naming.h"

namespace kav {

// The node whose shape the printing consults (the branch generator and
// the main program set it).  Every value of rank 2 or more prints row by
// row, so the printing itself does not read it.
inline int OutputNode = 0;  // (LastBranchNode)
// 1 when the value printed is a variable's, 0 when it is a result the call
// just left in the result globals.
inline int OutputOfVariable = 1;  // (OutputByName)

// The lines that print the value of ref.  Variables 0 to 3 cannot be
// printed (the stop line); a variable of storage format 4 stops with
// "Variable rank variable not supported.".
void GENOUTPT(const OperandRef& ref);

}  // namespace kav
