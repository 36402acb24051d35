// Start-up of the compiler: command line, banner and prompt, usage and
// workspace error reports, the checks of LPARM and RPARM, the timing of
// the compilation and the exit status of the process.  Every end of a run
// arrives here: a stop of a phase as its status, a failed allocation
// anywhere in the compiler as the runtime allocator's report and status 1.
#pragma once

#include <functional>

namespace kav {

// The report of a failed allocation, as the runtime allocator prints it.
inline constexpr const char* OutOfMemoryReport = "* insufficient memery to allocate. *\n";
inline constexpr int ExitOutOfMemory = 1;

// Runs `run` and gives the status it returns; a RunStop gives its status,
// a failed allocation prints OutOfMemoryReport and gives ExitOutOfMemory.
int run_to_status(const std::function<int()>& run);

// The whole run; returns the process exit status.
int kavc_main(int argc, char** argv);

}  // namespace kav
