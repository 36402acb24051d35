/* The hand-written counterparts of the generated reverse and rotate
 * programs, each into a freshly allocated block:
 *
 *   rev   I|E prefix      Z<-$V     z[i] = v[n-1-i]
 *   rot   I|E prefix      Z<-3$V    z[i] = v[(i+3) mod n], in two loops
 *   mrev  I|E prefix      Z<-$M     each row reversed
 *   mrevf I|E prefix      Z<-$.M    the rows in the opposite order
 *   mrot  I|E prefix      Z<-1$M    each row by 1, in two loops
 *   mrotf I|E prefix      Z<-1$.M   the rows by 1, in two loops
 *   mrotk I|E prefix      Z<-K$.M   column j by K[j] (PREFIX.LEF)
 *   brot  B prefix        Z<-1$B    packed bits by 1, word by word
 *   brev  B prefix        Z<-$B     packed bits reversed, bit by bit
 *
 * V and M are read from PREFIX.RIG (a type letter, the rank, the lengths,
 * then the values; bits as 0 and 1).  Times the work with the clock the
 * runtime's apl_sec reads.  Prints "hand-written loop in ms N" and one
 * element of the result, which keeps the work.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench_read.h"

#define ALLOC(T, Z, N)                                \
    T *Z = malloc((size_t)((N) > 0 ? (N) : 1) * sizeof *Z); \
    if (Z == NULL)                                    \
        return 1

#define REVERSE(T)                                    \
    do {                                              \
        const T *v = src;                             \
        ALLOC(T, z, n);                               \
        for (int i = 0; i < n; i++)                   \
            z[i] = v[n - 1 - i];                      \
        keep = (double)z[n / 2];                      \
        free(z);                                      \
    } while (0)

#define ROTATE(T, K)                                  \
    do {                                              \
        const T *v = src;                             \
        ALLOC(T, z, n);                               \
        const int k = (K) % n;                        \
        for (int i = 0; i < n - k; i++)               \
            z[i] = v[i + k];                          \
        for (int i = n - k; i < n; i++)               \
            z[i] = v[i + k - n];                      \
        keep = (double)z[n / 2];                      \
        free(z);                                      \
    } while (0)

#define MATRIX(T, BODY)                               \
    do {                                              \
        const T *v = src;                             \
        ALLOC(T, z, n);                               \
        BODY;                                         \
        keep = (double)z[n / 2];                      \
        free(z);                                      \
    } while (0)

#define ROW_REVERSE                                   \
    for (int r = 0; r < rows; r++)                    \
        for (int c = 0; c < cols; c++)                \
            z[r * cols + c] = v[r * cols + cols - 1 - c]
#define ROWS_REVERSED                                 \
    for (int r = 0; r < rows; r++)                    \
        for (int c = 0; c < cols; c++)                \
            z[r * cols + c] = v[(rows - 1 - r) * cols + c]
#define ROW_ROTATE                                    \
    for (int r = 0; r < rows; r++) {                  \
        for (int c = 0; c < cols - 1; c++)            \
            z[r * cols + c] = v[r * cols + c + 1];    \
        z[r * cols + cols - 1] = v[r * cols];         \
    }
#define ROWS_ROTATED                                  \
    for (int r = 0; r < rows - 1; r++)                \
        for (int c = 0; c < cols; c++)                \
            z[r * cols + c] = v[(r + 1) * cols + c];  \
    for (int c = 0; c < cols; c++)                    \
        z[(rows - 1) * cols + c] = v[c]
#define COLUMNS_ROTATED                               \
    for (int c = 0; c < cols; c++) {                  \
        int k = counts[c] % rows;                     \
        if (k < 0)                                    \
            k += rows;                                \
        for (int r = 0; r < rows - k; r++)            \
            z[r * cols + c] = v[(r + k) * cols + c];  \
        for (int r = rows - k; r < rows; r++)         \
            z[r * cols + c] = v[(r + k - rows) * cols + c]; \
    }

/* The operation `what` on elements of type T; unknown ones end the run. */
#define RUN(T)                                                        \
    do {                                                              \
        if (strcmp(what, "rev") == 0) REVERSE(T);                     \
        else if (strcmp(what, "rot") == 0) ROTATE(T, 3);              \
        else if (strcmp(what, "mrev") == 0) MATRIX(T, ROW_REVERSE);   \
        else if (strcmp(what, "mrevf") == 0) MATRIX(T, ROWS_REVERSED); \
        else if (strcmp(what, "mrot") == 0) MATRIX(T, ROW_ROTATE);    \
        else if (strcmp(what, "mrotf") == 0) MATRIX(T, ROWS_ROTATED); \
        else if (strcmp(what, "mrotk") == 0) MATRIX(T, COLUMNS_ROTATED); \
        else return 2;                                                \
    } while (0)

/* The n values of bits (0 or not) packed 32 to a word, the first in the
 * top bit. */
static void pack_bits(unsigned *p, const int *bits, int n)
{
    memset(p, 0, (size_t)((n + 31) / 32) * sizeof *p);
    for (int i = 0; i < n; i++)
        p[i >> 5] |= (unsigned)(bits[i] != 0) << (31 - (i & 31));
}

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const char *what = argv[1];
    const char type = argv[2][0];
    char path[4096];
    snprintf(path, sizeof path, "%s.RIG", argv[3]);
    const int matrix = what[0] == 'm';
    int dims[2] = {0, 0}, n = 0;
    void *src = read_array(path, type == 'B' ? 'I' : type, matrix ? 2 : 1, dims, &n);
    if (src == NULL)
        return 1;
    const int rows = dims[0], cols = matrix ? dims[1] : dims[0];
    int *counts = NULL;
    if (strcmp(what, "mrotk") == 0) {
        int m;
        snprintf(path, sizeof path, "%s.LEF", argv[3]);
        counts = read_vector(path, 'I', &m);
        if (counts == NULL || m != cols)
            return 1;
    }
    double keep = 0;
    const int t1 = apl_sec();
    if (strcmp(what, "brev") == 0) {
        /* Bits packed 32 to a word, the first in the top bit; bit i of $B
         * is bit n-1-i of B. */
        const int *bits = src;
        const int words = (n + 31) / 32;
        ALLOC(unsigned, p, words);
        ALLOC(unsigned, z, words);
        pack_bits(p, bits, n);
        const int t0 = apl_sec();
        memset(z, 0, (size_t)words * sizeof *z);
        for (int i = 0; i < n; i++) {
            const int k = n - 1 - i;
            if ((p[k >> 5] >> (31 - (k & 31))) & 1u)
                z[i >> 5] |= 1u << (31 - (i & 31));
        }
        const int t2 = apl_sec();
        printf("hand-written loop in ms %d\n", t2 - t0);
        printf("word %d: %u\n", words / 2, z[words / 2]);
        free(p);
        free(z);
        free(src);
        return 0;
    }
    if (strcmp(what, "brot") == 0) {
        /* Bits packed 32 to a word, the first in the top bit; 1$B shifts the
         * stream left by one and puts the first bit last. */
        const int *bits = src;
        const int words = (n + 31) / 32;
        ALLOC(unsigned, p, words);
        ALLOC(unsigned, z, words);
        pack_bits(p, bits, n);
        const int t0 = apl_sec();
        for (int w = 0; w < words; w++)
            z[w] = (p[w] << 1) | (w + 1 < words ? p[w + 1] >> 31 : 0);
        const int last = n - 1;
        z[last >> 5] &= ~(1u << (31 - (last & 31)));
        z[last >> 5] |= (p[0] >> 31) << (31 - (last & 31));
        const int t2 = apl_sec();
        printf("hand-written loop in ms %d\n", t2 - t0);
        printf("word %d: %u\n", words / 2, z[words / 2]);
        free(p);
        free(z);
        free(src);
        return 0;
    }
    if (type == 'I')
        RUN(int);
    else
        RUN(double);
    const int t2 = apl_sec();
    printf("hand-written loop in ms %d\n", t2 - t1);
    printf("element %d: %g\n", n / 2, keep);
    free(counts);
    free(src);
    return 0;
}
