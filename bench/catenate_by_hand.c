/* The hand-written counterparts of the generated catenate programs on two
 * vectors A and B (PREFIX.LEF and PREFIX.RIG: a type letter, the rank 1,
 * the length, then the values):
 *
 *   I, E  one loop copying A, then one copying B, into a freshly
 *         allocated block of both counts
 *   B     the packed bits: A's words copied whole, then B's words shifted
 *         to A's bit offset, each written as the tail of one word and the
 *         head of the next, the bits after the last one zero
 *
 *   catenate_by_hand I|E|B prefix
 *
 * Times the work with the clock the runtime's apl_sec reads (processor
 * time in milliseconds).  Prints "hand-written loop in ms N" and a value
 * read from the result, which keeps the work.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench_read.h"

/* A boolean vector file ("B 1 n", then n values 0 or 1) packed into
 * words, the most significant bit first. */
static unsigned *read_bits(const char *path, int *count)
{
    FILE *f = fopen(path, "r");
    char t;
    int r, n;
    if (f == NULL)
        return NULL;
    if (fscanf(f, " %c %d %d", &t, &r, &n) != 3 || t != 'B' || r != 1 || n < 1) {
        fclose(f);
        return NULL;
    }
    unsigned *w = calloc((size_t)(n + 31) / 32, sizeof *w);
    for (int i = 0; w != NULL && i < n; i++) {
        int b;
        if (fscanf(f, "%d", &b) != 1) {
            free(w);
            w = NULL;
        } else if (b) {
            w[i >> 5] |= 0x80000000u >> (i & 31);
        }
    }
    fclose(f);
    *count = n;
    return w;
}

#define JOIN(T, A, M, B, N)                                  \
    do {                                                     \
        T *z = malloc((size_t)((M) + (N)) * sizeof *z);      \
        if (z == NULL)                                       \
            return 1;                                        \
        for (int i = 0; i < (M); i++)                        \
            z[i] = (A)[i];                                   \
        for (int i = 0; i < (N); i++)                        \
            z[(M) + i] = (B)[i];                             \
        last = (double)z[(M) + (N) - 1] + (double)z[(M) / 2]; \
        free(z);                                             \
    } while (0)

/* z = the m bits of a followed by the n bits of b. */
static unsigned join_bits(const unsigned *a, int m, const unsigned *b, int n)
{
    const int words = (m + n + 31) / 32;
    unsigned *z = malloc((size_t)words * sizeof *z);
    if (z == NULL)
        exit(1);
    const int aw = (m + 31) / 32, bw = (n + 31) / 32, shift = m & 31, at = m >> 5;
    memcpy(z, a, (size_t)aw * sizeof *z);
    if (shift == 0) {
        memcpy(z + at, b, (size_t)bw * sizeof *z);
    } else {
        z[at] &= ~(0xffffffffu >> shift);
        for (int k = 0; k < bw; k++) {
            z[at + k] |= b[k] >> shift;
            if (at + k + 1 < words)
                z[at + k + 1] = b[k] << (32 - shift);
        }
    }
    const unsigned kept = z[words - 1] ^ z[words / 2];
    free(z);
    return kept;
}

int main(int argc, char **argv)
{
    if (argc != 3 || strlen(argv[1]) != 1 || strchr("IEB", argv[1][0]) == NULL)
        return 2;
    const char type = argv[1][0];
    char left[4096], right[4096];
    snprintf(left, sizeof left, "%s.LEF", argv[2]);
    snprintf(right, sizeof right, "%s.RIG", argv[2]);
    int m, n;
    double last = 0;
    if (type == 'B') {
        unsigned *a = read_bits(left, &m), *b = read_bits(right, &n);
        if (a == NULL || b == NULL)
            return 1;
        const int t1 = apl_sec();
        const unsigned kept = join_bits(a, m, b, n);
        const int t2 = apl_sec();
        printf("hand-written loop in ms %d\n", t2 - t1);
        printf("bits %d and %d: %u\n", m, n, kept);
        free(a);
        free(b);
        return 0;
    }
    void *a = read_vector(left, type, &m), *b = read_vector(right, type, &n);
    if (a == NULL || b == NULL)
        return 1;
    const int t1 = apl_sec();
    if (type == 'I')
        JOIN(int, (const int *)a, m, (const int *)b, n);
    else
        JOIN(double, (const double *)a, m, (const double *)b, n);
    const int t2 = apl_sec();
    printf("hand-written loop in ms %d\n", t2 - t1);
    printf("elements %d and %d: %g\n", (m + n) / 2, m + n - 1, last);
    free(a);
    free(b);
    return 0;
}
