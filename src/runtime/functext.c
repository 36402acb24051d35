/* The function texts of a generated program, for its function-text
 * primitive.
 *
 * A generated file that asks for a function's text holds the texts of the
 * workspace's functions as static data and points ftable at them before
 * each lookup.  query_len finds a function by its whole name and leaves
 * the shape of its text; the entry's cpy then writes the text of the
 * function that query_len found last.  Nothing here reads outside the
 * table or past a row.
 */
#include "kav3lib.h"

#include <string.h>

const struct ftext_entry *ftable = NULL;
int ftot = -1;

/* The entry that the last query_len found; -1 none. */
static int ftext_found = -1;

static int longest_line(const struct ftext_entry *e)
{
    int width = 0;
    for (int i = 0; i < e->nlines; i++) {
        int k = (int)strlen(e->lines[i]);
        if (k > width)
            width = k;
    }
    return width;
}

int query_len(const char *name, int length, int *cad)
{
    ftext_found = -1;
    cad[1] = cad[2] = cad[3] = 0;
    if (length < 0 || ftable == NULL)
        return -1;
    for (int i = 0; i <= ftot; i++) {
        const char *n = ftable[i].name;
        if ((int)strlen(n) != length || memcmp(n, name, (size_t)length) != 0)
            continue;
        ftext_found = i;
        cad[2] = ftable[i].nlines;
        cad[3] = longest_line(&ftable[i]);
        cad[1] = cad[2] * cad[3];
        return i;
    }
    return -1;
}

void ftext_cpy(char *dst, int width)
{
    if (ftext_found < 0 || width <= 0)
        return;
    const struct ftext_entry *e = &ftable[ftext_found];
    for (int i = 0; i < e->nlines; i++) {
        char *row = dst + (size_t)i * (size_t)width;
        size_t k = strlen(e->lines[i]);
        if (k > (size_t)width)
            k = (size_t)width;
        memcpy(row, e->lines[i], k);
        memset(row + k, ' ', (size_t)width - k);
    }
}
