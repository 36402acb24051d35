// Fatal error reporters and the stop of a run.
//
// Every compile error ends the run through one of these: ERRMSG frames a
// message of the scanner, parser or analyses, ERROR prefixes a message of
// code generation, and StopLine reports a stop that has no message of its
// own.  All of them print to standard output and throw RunStop, which the
// driver's entry turns into the process exit status, so that nothing of a
// failed run is written and phases can be driven from unit tests.
#pragma once

#include <string_view>

namespace kav {

// The exit status a run ends with; thrown by every fatal path.
struct RunStop {
    int status;
};

// Exit statuses of the compiler.
enum ExitStatus : int {
    ExitOk = 0,
    ExitUsage = 1,
    ExitWorkspace = 2,
    ExitWriteFile = 90,
    ExitCompile = 99,
};

[[noreturn]] void stop_run(int status);

// A text as printed on a line of its own: a line end after every 80th
// character of a longer text (print_folded), and the final line end
// (print_line80).
void print_folded(std::string_view text);
void print_line80(std::string_view text);

// "one KAV line is missing. (stop at WHERE, line LINE)." and status 99.
// A stop that names no location of its own uses the default below.
[[noreturn]] void StopLine(const char* where = "mox271", int line = 38);

// Framed compile error: frame line, the text (all of it, trailing blanks
// included), frame line, the stop line; status 99.
[[noreturn]] void ERRMSG(std::string_view text);

// Code-generation error: the heading line, the text, the stop line; 99.
[[noreturn]] void ERROR(std::string_view text);

}  // namespace kav
