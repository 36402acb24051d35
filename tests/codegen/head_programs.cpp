// Writes whole generated files -- the file head and main() of a main
// function, followed by a stand-in for its code segment written by hand --
// compiles each with -std=c11 -Wall -Werror against the runtime, and runs
// it on argument files.  Each run's standard output (the execution-time
// figure masked) and exit status must be as the case says.
//
// Arguments: the C compiler, the runtime include folder, the runtime
// library, a work folder and the sanitizer flags of the build ("|"
// between them, possibly empty).
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/typeshape/shapes.h"
#include "codegen/emit.h"
#include "codegen/head.h"
#include "codegen/writer.h"
#include "codegen_fixture.h"
#include "mainprog_fixture.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

using namespace kav;
using namespace kavtest;
namespace fs = std::filesystem;

namespace {

// The stand-in segments print what the main function received.
void niladic()
{
    // The formats are decided before DECLARE, and the segment follows it; the other builders keep
    // this order.
    decide_formats();
    DECLARE();
    GEN("void FOO      (void)");
    GEN("{ printf(\"called\\n\"); }");
}

// A monadic main function of one integer argument held in a descriptor;
// the stand-in prints the shape words and the sum of the values.
void integer_argument(int shape, const std::string& print)
{
    // The argument, its type and shape, and the prototype must all be set before decide_formats
    // and DECLARE run.
    simple_argument(Side::Right);
    main_parameter(Side::Right, TypeInt, shape);
    StandInPrototypes = {"void FOO      (int *);"};
    decide_formats();
    DECLARE();
    GEN("void FOO      (int * p18)");
    GEN("{ int k, sum = 0;");
    GEN("  for (k = 0; k < rshp[0]; k++) sum += ((int *) rop)[k];");
    GEN("  " + print + " }");
}

const std::string PrintVector = "printf(\"n=%d len=%d sum=%d\\n\", rshp[0], rshp[1], sum);";
void open_vector() { integer_argument(OpenVectorShape, PrintVector); }
// The length is fixed at 1025, not open, so the program reads 1025 values even if the header says
// 5.
void long_vector() { integer_argument(make_shape(1, 1025), PrintVector); }
// Rows open, five columns.
void five_columns()
{
    // Only the column count is fixed: a file with 5 columns passes with any row count that fits,
    // one with 7 is refused.
    integer_argument(make_shape(2, OpenLength, {5}),
                     "printf(\"n=%d rows=%d cols=%d sum=%d\\n\", rshp[0], rshp[1], rshp[2], sum);");
}

// A real scalar on the left, a character vector on the right.
void dyadic()
{
    simple_argument(Side::Left);
    simple_argument(Side::Right);
    main_parameter(Side::Left, TypeReal, ScalarShape);
    main_parameter(Side::Right, TypeChar, OpenVectorShape);
    StandInPrototypes = {"void FOO      (double, char *);"};
    decide_formats();
    DECLARE();
    GEN("void FOO      (double a, char * b)");
    // The precision rshp[0] bounds the print, so the characters need no terminating zero; the bar
    // shows where the text ends.
    GEN("{ printf(\"l=%g r=%.*s|\\n\", a, rshp[0], rop); }");
}

// A right argument of two items, an integer scalar and a real vector,
// received by the file-level item variables.
void nested()
{
    main_parameter(Side::Right, TypeGeneral, GeneralShape);
    const std::vector<int> items = nested_items(Side::Right, "IE", {ScalarShape, OpenVectorShape});
    decide_formats();
    DECLARE();
    const std::string a = var_name(items[0]), b = var_name(items[1]);
    GEN("void FOO      (void)");
    GEN("{ int k; double sum = 0;");
    GEN("  for (k = 0; k < " + b + ".reall; k++) sum += ((double *) " + b + ".valp)[k];");
    GEN("  printf(\"a=%d n=%d sum=%g\\n\", " + a + ", " + b + ".reall, sum); }");
}

// The name is both the program's folder under the work folder and the key by which Runs refers to
// it.
struct Program {
    const char* name;
    void (*build)();
};
const Program Programs[] = {
    {"niladic", niladic}, {"vector", open_vector}, {"long", long_vector},
    {"columns", five_columns}, {"dyadic", dyadic}, {"nested", nested},
};

// A line ends after each multiple of ten, so long lists spread over many lines. The values 1 to
// 1025 sum to 1025 * 1026 / 2 = 525825.
std::string numbers(int from, int to)
{
    std::string s;
    for (int i = from; i <= to; ++i)
        s += std::to_string(i) + (i % 10 == 0 ? "\n" : " ");
    return s + "\n";
}

// The # is what masked() puts in place of the figure. Runs that stop early do not print this line.
const std::string Timed = "\n execution time in ms #\n";
// Output is compared letter for letter, so the spelling here must equal what the generated program
// prints.
const std::string TypeStop = "The type of the right arguement is mismatched.\n";

// files pairs a file name with its whole content, and argument is pasted into the shell command as
// it stands; an empty one passes no argument.
struct Run {
    const char* program;
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string argument;
    std::string output;
    int status;
};
// Mismatched files end with status 99, a file that cannot be opened with 1. In the character case
// the line ends after ab and cd do not count, but the empty line gives one newline: a, b, c, d,
// newline, f make the six declared characters. The dyadic case without a right file must report
// the left values, which shows that the left file is read through first. 65536 x 65536 is
// 4294967296, beyond the int range.
const std::vector<Run> Runs = {
    {"niladic", "no argument files", {}, "", "called\n" + Timed, 0},
    {"vector", "integer vector", {{"FOO.RIG", "I 1 3\n4 5\n 6\n"}}, "", "n=3 len=3 sum=15\n" + Timed, 0},
    {"vector", "files named after the data argument", {{"data.RIG", "I 1 2\n4 5\n"}}, "data",
     "n=2 len=2 sum=9\n" + Timed, 0},
    {"vector", "real file for an integer argument", {{"FOO.RIG", "E 1 3\n1 2 3\n"}}, "", TypeStop, 99},
    {"vector", "header that does not scan", {{"FOO.RIG", "I x\n"}}, "", TypeStop, 99},
    {"vector", "empty file", {{"FOO.RIG", ""}}, "", TypeStop, 99},
    {"vector", "matrix file for a vector", {{"FOO.RIG", "I 2 1 3\n1 2 3\n"}}, "",
     "The rank of the right arguement is mismatched.\n", 99},
    {"vector", "negative length", {{"FOO.RIG", "I 1 -2\n"}}, "",
     "The shape of the right arguement is mismatched.\n", 99},
    {"vector", "too few values", {{"FOO.RIG", "I 1 3\n4 5\n"}}, "",
     "The values of the right arguement are mismatched.\n", 99},
    {"vector", "a value that is no number", {{"FOO.RIG", "I 1 2\n4 x\n"}}, "",
     "The values of the right arguement are mismatched.\n", 99},
    {"vector", "empty vector, header ending the file", {{"FOO.RIG", "I 1 0"}}, "", "n=0 len=0 sum=0\n" + Timed, 0},
    {"vector", "missing file", {}, "", "Could not open file FOO.RIG\n", 1},
    {"long", "declared count read whatever the header says", {{"FOO.RIG", "I 1 5\n" + numbers(1, 1025)}}, "",
     "n=1025 len=1025 sum=525825\n" + Timed, 0},
    {"long", "only the header's count of values", {{"FOO.RIG", "I 1 5\n1 2 3 4 5\n"}}, "",
     "The values of the right arguement are mismatched.\n", 99},
    {"columns", "matrix of fixed columns", {{"FOO.RIG", "I 2 2 5\n" + numbers(1, 10)}}, "",
     "n=10 rows=2 cols=5 sum=55\n" + Timed, 0},
    {"columns", "another column count", {{"FOO.RIG", "I 2 2 7\n" + numbers(1, 14)}}, "",
     "The shape of the right arguement is mismatched.\n", 99},
    {"columns", "more than 2147483647 elements", {{"FOO.RIG", "I 2 65536 65536\n"}}, "",
     "The shape of the right arguement is mismatched.\n", 99},
    {"dyadic", "characters over several lines", {{"FOO.LEF", "E 0\n2.5\n"}, {"FOO.RIG", "C 1 6\nab\ncd\n\nf\n"}}, "",
     "l=2.5 r=abcd\nf|\n" + Timed, 0},
    {"dyadic", "the left file is read before the right one opens", {{"FOO.LEF", "E 0\n"}}, "",
     "The values of the left arguement are mismatched.\n", 99},
    {"nested", "two items", {{"FOO.RIG0", "I 0\n7\n"}, {"FOO.RIG1", "E 1 2\n1.5 2.5\n"}}, "",
     "a=7 n=2 sum=4\n" + Timed, 0},
    {"nested", "an item of another type", {{"FOO.RIG0", "I 0\n7\n"}, {"FOO.RIG1", "I 1 2\n1 2\n"}}, "",
     "The type of one right arguement is mismatched.\n", 99},
};

// Only standard output is captured, so callers add 2>&1. The pipe is read to its end before
// pclose, otherwise a child with much output could block. The result is -1 if the command could
// not be started or did not exit normally, a status no run expects.
int run_command(const std::string& command, std::string& out)
{
    out.clear();
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    char area[4096];
    size_t n;
    while ((n = std::fread(area, 1, sizeof area, p)) > 0)
        out.append(area, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string masked(const std::string& out)
{
    // The sign is optional in the pattern, so a negative figure is masked as well.
    static const std::regex figure("execution time in ms -?[0-9]+");
    return std::regex_replace(out, figure, "execution time in ms #");
}

}  // namespace

int main(int argc, char** argv)
{
    // The flags may be empty but must still be passed as an argument of their own.
    if (argc < 6) {
        std::fprintf(stderr, "usage: head_programs CC INCLUDE RUNTIME WORK FLAGS\n");
        return 2;
    }
    const std::string cc = argv[1], include = argv[2], runtime = argv[3];
    const fs::path work = argv[4];
    // The blanks come back here, and the shell then splits the flags into separate words.
    std::string flags = argv[5];
    for (char& c : flags)
        if (c == '|')
            c = ' ';
    int failed = 0;
    for (const Program& p : Programs) {
        const fs::path dir = work / p.name;
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The generated file and ./prog are found through the current folder, which changes with
        // every program. The paths given as arguments must therefore be absolute: a relative work
        // folder would be looked up inside the previous program's folder.
        fs::current_path(dir);
        try {
            // start_head comes before the builder, which adds to the head it begins; WRITEFILE
            // then leaves FOO.c in the current folder.
            start_head("FOO");
            p.build();
            WRITEFILE("FOO");
        } catch (const RunStop& stop) {
            std::printf("%s: the head stopped with %d\n", p.name, stop.status);
            // A head that stops or does not compile ends the whole test at once, whereas a failing
            // run is counted and the rest go on.
            return 1;
        }
        std::string out;
        // The runtime library and -lm stand after FOO.c because a linker resolves names from left
        // to right.
        if (run_command(cc + " -std=c11 -Wall -Werror " + flags + " -I" + include + " FOO.c " + runtime +
                            " -lm -o prog 2>&1",
                        out) != 0) {
            std::printf("%s: cc rejected FOO.c:\n%s", p.name, out.c_str());
            return 1;
        }
        for (const Run& r : Runs) {
            if (std::string(r.program) != p.name)
                continue;
            // Files of the previous run are removed first; otherwise the missing-file case would
            // find the FOO.RIG left by the case before it.
            for (const auto& entry : fs::directory_iterator(dir))
                if (entry.path().filename() != "FOO.c" && entry.path().filename() != "prog")
                    fs::remove(entry.path());
            // The stream is a temporary, closed and flushed at the end of the statement, so the
            // file is complete before the program starts.
            for (const auto& [file, text] : r.files)
                std::ofstream(dir / file) << text;
            const int status = run_command("./prog " + r.argument + " 2>&1", out);
            // The comparison uses the masked text, but the report shows the output as it came.
            if (status != r.status || masked(out) != r.output) {
                ++failed;
                std::printf("%s, %s: status %d, output:\n%s\n(expected status %d, output:\n%s)\n", p.name, r.what,
                            status, out.c_str(), r.status, r.output.c_str());
            }
        }
    }
    std::printf("head programs: %d failed\n", failed);
    return failed == 0 ? 0 : 1;
}
