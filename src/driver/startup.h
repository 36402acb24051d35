// Start-up of the compiler: command line, banner and prompt, usage and
// workspace error reports, the checks of LPARM and RPARM, the timing of
// the compilation and the exit status of the process.
#pragma once

namespace kav {

// The whole run; returns the process exit status.
int kavc_main(int argc, char** argv);

}  // namespace kav
