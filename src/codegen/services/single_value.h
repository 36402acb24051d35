// Answers the C text of a one-element operand's value; reads its descriptor, type and element text.
//
// The value of an operand of one element, as the generators that read it
// outside an element loop (encode, inverse, reshape, take, catenate and
// laminate) take it: the element text at element 0, and a packed
// boolean's bit read from the top of its word.
//
// Reads the operand's descriptor, its type and the element text that
// SETNAMES gave it; changes nothing.
#pragma once

#include <string>

#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"

namespace kav {

// An element text named for the loop counter, at element 0 instead;
// without trailing blanks, since it is pasted into longer texts.
inline std::string at_first(std::string element)
{
    element.erase(element.find_last_not_of(' ') + 1);
    const std::size_t k = element.rfind("[v1]");
    if (k != std::string::npos)
        element.replace(k, 4, "[0]");
    return element;
}

inline std::string single_value(const OperandInfo& info, int type, const std::string& element)
{
    const std::string first = at_first(element);
    return single_bit_in_word(info, type) ? word_bit_text(first) : first;
}

}  // namespace kav
