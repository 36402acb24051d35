/* The hand-written counterparts of the generated programs of Z<-+/M,
 * Z<-+/.M and Z<-+\V: reads the argument file that the generated program
 * reads (prefix.RIG), then times, with the clock the runtime's apl_sec
 * reads (processor time in milliseconds), the loops that build the result
 * in a freshly allocated block, one result element after the other.  The
 * form "rightleft" sums each row from its last element to its first, the
 * order in which the language reduces (and the generated loop runs); the
 * form "last" sums it from the first, as C is usually written.
 *
 *   axis_by_hand I|E last|rightleft|first|scan prefix
 *
 * Prints "hand-written loop in ms N" and a checksum of the result, which
 * keeps the work.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench_read.h"

/* Each loop on either element type: rows of the last axis, columns of
 * the first, and the running sum of a vector. */
/* Rows summed from the first element, or (from_last 1) from the last to
 * the first; the test on the constant is compiled away. */
#define ROWS(T, from_last)                                        \
    do {                                                          \
        const T *x = v;                                           \
        T *z = malloc((size_t)rows * sizeof(T));                  \
        for (int i = 0; i < rows; i++) {                          \
            const T *row = x + (size_t)i * cols;                  \
            T s = 0;                                              \
            if (from_last) {                                      \
                s = row[cols - 1];                                \
                for (int j = cols - 2; j >= 0; j--)               \
                    s = row[j] + s;                               \
            } else {                                              \
                for (int j = 0; j < cols; j++)                    \
                    s += row[j];                                  \
            }                                                     \
            z[i] = s;                                             \
        }                                                         \
        t2 = apl_sec();                                           \
        for (int i = 0; i < rows; i++)                            \
            check += (double)z[i];                                \
        free(z);                                                  \
    } while (0)
#define FIRST(T)                                                  \
    do {                                                          \
        const T *x = v;                                           \
        T *z = malloc((size_t)cols * sizeof(T));                  \
        for (int j = 0; j < cols; j++) {                          \
            T s = 0;                                              \
            for (int i = 0; i < rows; i++)                        \
                s += x[(size_t)i * cols + j];                     \
            z[j] = s;                                             \
        }                                                         \
        t2 = apl_sec();                                           \
        for (int j = 0; j < cols; j++)                            \
            check += (double)z[j];                                \
        free(z);                                                  \
    } while (0)
#define SCAN(T)                                                   \
    do {                                                          \
        const T *x = v;                                           \
        T *z = malloc((size_t)n * sizeof(T));                     \
        T s = 0;                                                  \
        for (int i = 0; i < n; i++)                               \
            z[i] = s += x[i];                                     \
        t2 = apl_sec();                                           \
        for (int i = 0; i < n; i += 1000)                         \
            check += (double)z[i];                                \
        free(z);                                                  \
    } while (0)

int main(int argc, char **argv)
{
    if (argc != 4 || (argv[1][0] != 'I' && argv[1][0] != 'E'))
        return 2;
    const char type = argv[1][0];
    const char *form = argv[2];
    const int scan = strcmp(form, "scan") == 0;
    char path[4096];
    int dims[2] = {1, 1}, n;
    snprintf(path, sizeof path, "%s.RIG", argv[3]);
    void *v = read_array(path, type, scan ? 1 : 2, dims, &n);
    if (v == NULL)
        return 1;
    const int rows = dims[0], cols = dims[1];
    double check = 0;
    const int t1 = apl_sec();
    int t2;
    const int last = strcmp(form, "last") == 0;
    const int rightleft = strcmp(form, "rightleft") == 0;
    if (scan && type == 'I')
        SCAN(int);
    else if (scan)
        SCAN(double);
    else if ((last || rightleft) && type == 'I')
        ROWS(int, rightleft);
    else if (last || rightleft)
        ROWS(double, rightleft);
    else if (type == 'I')
        FIRST(int);
    else
        FIRST(double);
    printf("hand-written loop in ms %d\nchecksum %g\n", t2 - t1, check);
    free(v);
    return 0;
}
