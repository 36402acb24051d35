// The check line of the compiled test programs: a condition on what the
// lines before it left, counted in `fails` and named when it fails.
#pragma once

#include <string>

#include "codegen/emit.h"

namespace kavtest {

inline std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// "  if (!(COND)) { fails++; printf("WHAT\n"); }"
inline void check(const std::string& condition, const std::string& what)
{
    kav::GEN("  if (!(" + condition + ")) { fails++; printf(" + quoted(what + "\\n") + "); }");
}

}  // namespace kavtest
