/* The hand-written counterpart of the generated program of Z<-A<B on two
 * real vectors: reads LESS.LEF and LESS.RIG, then times, with the clock
 * the runtime's apl_sec reads, a freshly allocated block of words and one
 * packing loop (32 results to a word, the first in the top bit, the bits
 * after the last element 0).
 *
 *   compare_by_hand prefix
 *
 * Prints "hand-written loop in ms N" and the count of ones.
 */
#include <stdio.h>
#include <stdlib.h>

#include "bench_read.h"

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    char path[4096];
    int n, m;
    snprintf(path, sizeof path, "%s.LEF", argv[1]);
    const double *a = read_vector(path, 'E', &n);
    snprintf(path, sizeof path, "%s.RIG", argv[1]);
    const double *b = read_vector(path, 'E', &m);
    if (a == NULL || b == NULL || n != m)
        return 1;
    const int t1 = apl_sec();
    const int words = (n + 31) / 32;
    unsigned *z = malloc((size_t)words * sizeof *z);
    if (z == NULL)
        return 1;
    for (int w = 0; w < words; w++) {
        unsigned bits = 0;
        const int last = w == words - 1 ? n - 32 * w : 32;
        for (int k = 0; k < last; k++)
            bits |= (unsigned)(a[32 * w + k] < b[32 * w + k]) << (31 - k);
        z[w] = bits;
    }
    const int t2 = apl_sec();
    long ones = 0;
    for (int w = 0; w < words; w++)
        ones += __builtin_popcount(z[w]);
    printf("hand-written loop in ms %d\n", t2 - t1);
    printf("ones %ld\n", ones);
    free(z);
    return 0;
}
