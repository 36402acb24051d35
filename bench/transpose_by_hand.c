/* The hand-written counterparts of the generated transpose programs on a
 * matrix M of r rows and c columns (PREFIX.RIG: a type letter, the rank
 * 2, the lengths, then the values):
 *
 *   I, E  for (i=0;i<c;i++) for (j=0;j<r;j++) z[i*r+j]=m[j*c+i]; into a
 *         freshly allocated block
 *   B     the same loops over packed bits (32 to a word, the first in
 *         the top bit): each bit of M read from its word and, when 1,
 *         set in a freshly allocated block cleared first
 *
 *   transpose_by_hand I|E|B prefix
 *
 * Times the work with the clock the runtime's apl_sec reads (processor
 * time in milliseconds).  Prints "hand-written loop in ms N" and two
 * elements of the result, which keeps the work.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench_read.h"

#define TRANSPOSE(T, SRC, R, C)                                   \
    do {                                                          \
        const T *m = (SRC);                                       \
        T *z = malloc((size_t)(R) * (size_t)(C) * sizeof *z);     \
        if (z == NULL)                                            \
            return 1;                                             \
        for (int i = 0; i < (C); i++)                             \
            for (int j = 0; j < (R); j++)                         \
                z[i * (R) + j] = m[j * (C) + i];                  \
        last = (double)z[(R) * (C) - 1] + (double)z[(R) * (C) / 2]; \
        free(z);                                                  \
    } while (0)

/* Bit k of a packed vector. */
static int bit_at(const unsigned *w, long k) { return (int)((w[k >> 5] << (k & 31)) >> 31); }

static int packed(const double *v, int r, int c)
{
    const long n = (long)r * c, words = (n + 31) >> 5;
    unsigned *m = calloc((size_t)words, sizeof *m);
    if (m == NULL)
        return 1;
    for (long k = 0; k < n; k++)
        if (v[k] != 0)
            m[k >> 5] |= 0x80000000u >> (k & 31);
    const int t1 = apl_sec();
    unsigned *z = malloc((size_t)words * sizeof *z);
    if (z == NULL)
        return 1;
    memset(z, 0, (size_t)words * sizeof *z);
    for (int i = 0; i < c; i++)
        for (int j = 0; j < r; j++) {
            const long t = (long)i * r + j;
            if (bit_at(m, (long)j * c + i))
                z[t >> 5] |= 0x80000000u >> (t & 31);
        }
    const int t2 = apl_sec();
    printf("hand-written loop in ms %d\n", t2 - t1);
    printf("bits %ld and %ld: %d %d\n", n / 2, n - 1, bit_at(z, n / 2), bit_at(z, n - 1));
    free(z);
    free(m);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 3 || (strcmp(argv[1], "I") != 0 && strcmp(argv[1], "E") != 0 && strcmp(argv[1], "B") != 0))
        return 2;
    const char type = argv[1][0];
    char path[4096];
    int dims[2], count;
    snprintf(path, sizeof path, "%s.RIG", argv[2]);
    void *v = read_array(path, type, 2, dims, &count);
    if (v == NULL)
        return 1;
    const int r = dims[0], c = dims[1];
    if (type == 'B') {
        const int status = packed((const double *)v, r, c);
        free(v);
        return status;
    }
    double last = 0;
    const int t1 = apl_sec();
    if (type == 'I')
        TRANSPOSE(int, (const int *)v, r, c);
    else
        TRANSPOSE(double, (const double *)v, r, c);
    const int t2 = apl_sec();
    printf("hand-written loop in ms %d\n", t2 - t1);
    printf("elements %d and %d: %g\n", r * c / 2, r * c - 1, last);
    free(v);
    return 0;
}
