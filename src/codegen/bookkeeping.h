// Result bookkeeping of the generated program: the axis lengths and
// element count of a result (codegen/result_shape.h), its heap block and
// the copy of an operand that the result would overwrite
// (codegen/heap_lines.h).
#pragma once

#include "codegen/heap_lines.h"
#include "codegen/result_shape.h"

