/* The function-text lookup: whole-name matching, the shape it leaves in
 * cad, and the copy into blank-filled rows of a given width. */
#include "check.h"
#include "kav3lib.h"

static const char *const foo_lines[] = {"Z<-FOO B", "Z<-B+1", "L:"};
static const char *const fo_ob_lines[] = {"FOOBAR"};
static const char *const empty_line[] = {""};
static const struct ftext_entry table[] = {
    {"FOOBAR", 1, fo_ob_lines, ftext_cpy},
    {"FOO", 3, foo_lines, ftext_cpy},
    {"E", 1, empty_line, ftext_cpy},
};

static void lookup_cases(void)
{
    int cad[4] = {9, 9, 9, 9};
    ftable = table;
    ftot = 2;
    /* FOO is found by its whole name, past FOOBAR which starts with it. */
    ASSERT(1, query_len("FOO", 3, cad));
    ASSERT(3, cad[2]);
    ASSERT(8, cad[3]);
    ASSERT(24, cad[1]);
    /* FO is the start of both, the name of neither. */
    ASSERT(-1, query_len("FOO", 2, cad));
    ASSERT(0, cad[1]);
    ASSERT(0, cad[2]);
    ASSERT(0, cad[3]);
    /* A name longer than any function's, and one whose start is FOO. */
    ASSERT(-1, query_len("FOOBARBAZ", 9, cad));
    ASSERT(-1, query_len("FOOX", 4, cad));
    /* Only the entries up to ftot are searched. */
    ftot = 1;
    ASSERT(-1, query_len("E", 1, cad));
    ftot = 2;
    /* A function whose one line is empty: one row of width 0. */
    ASSERT(2, query_len("E", 1, cad));
    ASSERT(1, cad[2]);
    ASSERT(0, cad[3]);
    ASSERT(0, cad[1]);
}

static void copy_cases(void)
{
    int cad[4];
    char rows[40];
    ftable = table;
    ftot = 2;
    ASSERT(1, query_len("FOO", 3, cad));
    memset(rows, '#', sizeof rows);
    ftable[1].cpy(rows, cad[3]);
    /* Three rows of eight, blank-filled; nothing after them. */
    ASSERT(0, memcmp(rows, "Z<-FOO BZ<-B+1  L:      ", 24));
    ASSERT('#', rows[24]);
    /* A narrower width cuts each line to its row. */
    memset(rows, '#', sizeof rows);
    ftext_cpy(rows, 3);
    ASSERT(0, memcmp(rows, "Z<-Z<-L: #", 10));
    /* After a lookup that found nothing the copy writes nothing. */
    ASSERT(-1, query_len("NONE", 4, cad));
    memset(rows, '#', sizeof rows);
    ftext_cpy(rows, 8);
    ASSERT('#', rows[0]);
}

int main(void)
{
    lookup_cases();
    copy_cases();
    return CHECK_DONE();
}
