/*
 * Prints compile errors to standard output and ends the run by throwing. The three reporters write
 * their text, then the shared stop line, and finish in stop_run, which flushes and throws the
 * status. The folding printers stand apart from that path and return to their caller.
 */
#include "tables/diagnostics.h"

#include <algorithm>
#include <cstdio>

namespace kav {

namespace {

// Writes by length, since a string_view need not end in a null character; the text is not folded
// at 80 characters.
void put_text_line(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

void print_stop_line(const char* where, int line)
{
    std::printf("one KAV line is missing. (stop at %s, line %d).\n", where, line);
}

constexpr std::string_view FrameLine = "/***********************************/";
static_assert(FrameLine.size() == 37);

constexpr std::string_view CodegenHeading =
    "Error generating code in one function -- do more things -- ";
static_assert(CodegenHeading.size() == 59);

}  // namespace

void print_folded(std::string_view text)
{
    // The break is written only when more text follows: 160 characters get one line end, after the
    // 80th, and the final one is left to the caller. An empty text prints nothing here, so
    // print_line80 gives a blank line.
    for (size_t i = 0; i < text.size(); i += 80) {
        std::fwrite(text.data() + i, 1, std::min<size_t>(80, text.size() - i), stdout);
        if (i + 80 < text.size())
            std::fputc('\n', stdout);
    }
}

void print_line80(std::string_view text)
{
    print_folded(text);
    std::fputc('\n', stdout);
}

void stop_run(int status)
{
    // Flushing before the throw puts the message out even if the exception is caught far away or
    // not at all.
    std::fflush(stdout);
    throw RunStop{status};
}

void StopLine(const char* where, int line)
{
    print_stop_line(where, line);
    stop_run(ExitCompile);
}

void ERRMSG(std::string_view text)
{
    put_text_line(FrameLine);
    put_text_line(text);
    put_text_line(FrameLine);
    // The place is fixed, not the caller's own, and equals the default arguments of StopLine, so
    // both print the same stop line.
    print_stop_line("mox271", 38);
    stop_run(ExitCompile);
}

void ERROR(std::string_view text)
{
    put_text_line(CodegenHeading);
    put_text_line(text);
    print_stop_line("mox287", 40);
    stop_run(ExitCompile);
}

}  // namespace kav
