// Result bookkeeping of the generated program: the axis lengths and
// element count of a result (codegen/result_shape.h), its heap block
// (codegen/heap_lines.h), and the copy of an operand that the result
// would overwrite.
#pragma once

#include "codegen/heap_lines.h"
#include "codegen/result_shape.h"

namespace kav {

// A copy of an operand that the result would overwrite.
void TEMPCOPY(int var);

}  // namespace kav
