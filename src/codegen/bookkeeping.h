// Result bookkeeping of the generated program: the axis lengths and
// element count of a result (codegen/result_shape.h), its heap block
// (codegen/heap_lines.h), and the copy of an operand that the result
// would overwrite.
#pragma once

#include "codegen/heap_lines.h"
#include "codegen/result_shape.h"

namespace kav {

// A copy of the operand on `side` (0 right, 1 left), variable `var`,
// that the result would overwrite.
void TEMPCOPY(int side, int var);

}  // namespace kav
