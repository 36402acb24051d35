// The head of a generated file as the compiled test programs declare it:
// the include and define lines and the runtime globals, written by the
// file head's own emitters, before the programs' own lines.
#pragma once

#include "codegen/head.h"

namespace kavtest {

inline void emit_file_head()
{
    kav::emit_includes();
    kav::emit_defines();
    kav::emit_runtime_globals();
}

}  // namespace kavtest
