// COMPILE, the compiler's main sequence.
//
// Called once by the start-up with the compile command (LPARM's characters,
// RPARM's integers).  It creates the tables, takes the command apart,
// checks it, and runs the phases in their fixed order.  The two checks of the command end it early
// (CompileEnd::CommandRejected: no C file, exit status 99); every other
// failure stops the run inside the phase that finds it.
#pragma once

#include <string_view>
#include <vector>

namespace kav {

enum class CompileEnd { Done, CommandRejected };

CompileEnd COMPILE(std::string_view lparm, const std::vector<int>& rparm);

}  // namespace kav
