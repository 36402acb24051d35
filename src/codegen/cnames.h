// The C identifiers that a generated file cannot give to a function.
//
// A function's C name must not be a C keyword, "main", or an identifier
// that the generated file or a header it includes declares: a routine, a
// macro or a type of the C library or of the runtime, a runtime global of
// the file head, a local of main() or of every segment (the registers of
// codegen/registers.def), or one of the
// generated program's numbered names (c, g, h, p, pp, v, lo, ro followed
// by digits).  GNAMZ (codegen/segment.h) alters such names.
#pragma once

#include <string_view>

namespace kav {

bool reserved_c_name(std::string_view id);

}  // namespace kav
