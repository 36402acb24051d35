// The value of an operand of one element, as the generators that read it
// outside an element loop (encode's value and radix, the inverse of one
// element) take it: the element text at element 0, and a packed boolean's
// bit read from the top of its word.
//
// Reads the operand's descriptor, its type and the element text that
// SETNAMES gave it; changes nothing.
#pragma once

#include <string>

#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"

namespace kav {

inline std::string single_value(const OperandInfo& info, int type, std::string element)
{
    element.erase(element.find_last_not_of(' ') + 1);
    if (element.ends_with("[v1]"))
        element.replace(element.size() - 4, 4, "[0]");
    return single_bit_in_word(info, type) ? word_bit_text(element) : element;
}

}  // namespace kav
