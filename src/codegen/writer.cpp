/*
 * Writes rows of generated code to a C file and reports the outcome on standard output. The
 * one-argument WRITEFILE flattens the code-line matrix into one padded block for the other
 * WRITEFILE, which calls writecode and stops the run if that fails. A failure in writecode removes
 * the temporary file and leaves an existing C file as it was.
 */
#include "codegen/writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "codegen/emit.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

// Writes the rows to an open stream; false on any write error.
bool put_rows(std::FILE* f, const char* rows, int nrows, int width)
{
    for (int r = 0; r < nrows; ++r) {
        const char* row = rows + static_cast<size_t>(r) * width;
        int last = width - 1;
        while (last >= 0 && row[last] == ' ')
            --last;
        if (last < 0)
            continue;  // a blank row leaves nothing in the file
        if (std::fwrite(row, 1, last + 1, f) != static_cast<size_t>(last + 1) || std::fputc('\n', f) == EOF)
            return false;
    }
    return true;
}

// umask() tells the old mask only by setting a new one, so it is set to 0 and put back at once; a
// mask of 022 gives 0644.
mode_t creation_mode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

int writecode(std::string_view name, const char* rows, int nrows, int width)
{
    std::string path(name);
    path += ".c";
    std::string temp = path + ".tmpXXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return 1;
    std::FILE* f = fdopen(fd, "w");
    if (f == nullptr) {
        close(fd);
        unlink(temp.c_str());
        return 1;
    }
    bool ok = put_rows(f, rows, nrows, width);
    // The calls stand before "&& ok" so that they run even after an earlier failure; fclose must,
    // since it also releases fd.
    ok = std::fflush(f) == 0 && ok;
    // mkstemp makes the file accessible to its owner only, so it gets the usual creation mode
    // here.
    ok = fchmod(fd, creation_mode()) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return 1;
    }
    std::printf("successfully write %s with %d lines\n", path.c_str(), nrows);
    return 0;
}

void WRITEFILE(std::string_view name, const char* rows, int nrows, int width)
{
    if (writecode(name, rows, nrows, width) == 1) {
        std::printf("write file error at %s, line %d\n", "writefile", 3);
        stop_run(ExitWriteFile);
    }
}

void WRITEFILE(std::string_view name)
{
    std::string rows;
    rows.reserve(static_cast<size_t>(CodeLineCount) * CodeLineWidth);
    for (int r = 0; r < CodeLineCount; ++r) {
        std::string text = code_line_text(r);
        // put_rows finds row r at r * width, so each row must fill the whole width.
        text.resize(CodeLineWidth, ' ');
        rows += text;
    }
    WRITEFILE(name, rows.data(), CodeLineCount, CodeLineWidth);
}

void dispchar(std::string_view label, const char* text, int count)
{
    std::printf("%.*s: %.*s\n", static_cast<int>(label.size()), label.data(), count, text);
}

}  // namespace kav
