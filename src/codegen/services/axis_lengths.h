// Answers a reverse's or rotate's operand lengths, known or as C texts; reads the tables and buffer state.
//
// The axis lengths of a reverse's or a rotate's operand, as the code of
// those generators names them.
//
// The lengths are known at compile time only when every one is recorded:
// a constant's shape row, the shape row of a variable (its lengths all
// fixed), or the record of a scratch buffer whose count and lengths are
// known.  Otherwise each length has its run-time text: the dims of an
// array descriptor, the reall of a vector descriptor, the cad slot of a
// scratch buffer (a buffer with a known count but an open length is read
// from its slots too).
//
// Reads the constant, variable and shape tables, the buffer state of the
// expression list and of the naming state; changes nothing.
#pragma once

#include <string>
#include <vector>

#include "codegen/naming.h"

namespace kav {

struct AxisLengths {
    enum class Where { Known, Descriptor, Buffer };
    Where where = Where::Known;
    std::vector<double> values;      // Known: one length per axis
    std::vector<std::string> texts;  // one C text per axis: digits when known
    int number = -1;                 // the variable; for a buffer its type

    bool known() const { return where == Where::Known; }
};

// The lengths of the operand's `op.Rank` axes; a scratch buffer's count
// as the naming state n records it.
AxisLengths axis_lengths(const NamingState& n, const OperandInfo& op);

// Decimal text of a length or product known at compile time.
std::string length_digits(double x);

// The product of lengths [from, to) (1 when empty).
double length_product(const std::vector<double>& lengths, int from, int to);

}  // namespace kav
