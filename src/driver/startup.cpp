#include "driver/startup.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "base/workspace.h"
#include "driver/compile.h"
#include "driver/workareas.h"
#include "kav3lib.h"
#include "tables/diagnostics.h"

namespace kav {

namespace {

void usage(const char* program)
{
    std::fprintf(stderr, "Usage: %s <filename>\n", program);
    std::fprintf(stderr, "\t<filename> - the designated vuk file\n");
    stop_run(ExitUsage);
}

// Reads one whitespace-delimited word from standard input; an end of input
// gives the empty word.  Reading stops once the word cannot be a file name.
std::string read_word()
{
    std::string word;
    int c;
    while ((c = std::getchar()) != EOF && (c == ' ' || c == '\t' || c == '\n' || c == '\r'))
        ;
    while (c != EOF && !(c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
        if (word.size() <= MaxFileNameLength)
            word.push_back(static_cast<char>(c));
        c = std::getchar();
    }
    return word;
}

std::string eface()
{
    const std::string hashes(42, '#');
    std::printf("%s\n", hashes.c_str());
    std::printf("Welcome to use KAV compiler for <linux>\n");
    std::printf("Developed by the kavc project developers\n");
    std::printf("Contact: the kavc issue tracker\n");
    std::printf("Project: the kavc source repository\n");
    std::printf("%s\n\n", hashes.c_str());
    std::printf("Please enter name(*.vuk): ");
    std::fflush(stdout);
    return read_word();
}

// A text as it stands, a NUL byte in it included.
void put_text(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// The workspace error report; ends the run with status 2.  The line and
// the file name are echoed whole, as read.
void ferrs()
{
    std::printf("[Error]: ");
    switch (reader.err) {
    case FileNotFound:
        std::printf("[");
        put_text(reader.fn);
        std::printf("] is not found");
        break;
    case FileNameTooLong:
        std::printf("file name is longer than %d characters", MaxFileNameLength);
        break;
    default:
        std::printf("%s\nline [", reader.err == VarFormat ? "var format" : "fns format");
        put_text(reader.est);
        std::printf("] in file [");
        put_text(reader.fn);
        std::printf("] line [%2d] ", reader.eno);
        break;
    }
    std::printf("\n");
    stop_run(ExitWorkspace);
}

void emenu(int argc, char** argv)
{
    reader.err = ReadOk;
    ftot = -1;
    std::string name;
    if (argc > 2) {
        usage(argv[0]);
    } else if (argc == 2 && argv[1][0] != '-') {
        name = argv[1];
    } else if (argc == 2 && argv[1][1] == 'u') {
        usage(argv[0]);
    } else {
        name = eface();
    }
    efun1(name);
    if (reader.err != ReadOk)
        ferrs();
}

[[noreturn]] void refuse(const char* message)
{
    std::printf("%s", message);
    stop_run(ExitCompile);
}

// LPARM must be a character vector.
std::string left_argument()
{
    if (!varlef.held())
        refuse("LPARM is missing.\n");
    if (varlef.type != RecChar)
        refuse("The type of the left arguement is mismatched.\n");
    if (varlef.rank != 1)
        refuse("The rank of the left arguement is mismatched.\n");
    return varlef.chars;
}

// RPARM must be a boolean or integer vector.
std::vector<int> right_argument()
{
    if (!varrig.held())
        refuse("RPARM is missing.\n");
    if (!varrig.integer_elements())
        refuse("The type of the right arguement is mismatched.\n");
    if (varrig.rank != 1)
        refuse("The rank of the right arguement is mismatched.\n");
    return varrig.ints;
}

}  // namespace

int run_to_status(const std::function<int()>& run)
{
    try {
        return run();
    } catch (const RunStop& stop) {
        return stop.status;
    } catch (const std::bad_alloc&) {
        // The storage of the unwound phases is free again by now.
        std::printf("%s", OutOfMemoryReport);
        return ExitOutOfMemory;
    }
}

int kavc_main(int argc, char** argv)
{
    int status = run_to_status([&] {
        emenu(argc, argv);
        allocate_work_areas();
        std::string lparm = left_argument();
        std::vector<int> rparm = right_argument();
        int time1 = apl_sec();
        CompileEnd end = COMPILE(lparm, rparm);
        int time2 = apl_sec();
        std::printf("\n execution time is %d ms\n", time2 - time1);
        return end == CompileEnd::CommandRejected ? ExitCompile : ExitOk;
    });
    std::fflush(stdout);
    release_work_areas();
    return status;
}

}  // namespace kav
