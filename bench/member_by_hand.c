/* The hand-written counterparts of the generated membership programs,
 * Z<-A?B with A of 10^7 elements (PREFIX.LEF) and B of 1000 (PREFIX.RIG),
 * each file a type letter, the rank 1, the length and the values:
 *
 *   I  an open-addressing hash set of B (a power of two at least twice
 *      its size, multiplicative hash, linear probes) probed for each
 *      element of A
 *   E  a sorted copy of B searched by bisection for each element of A,
 *      the two nearest elements tested within the tolerance 1e-13 of the
 *      larger magnitude
 *
 * Both pack 32 results into each word of a freshly allocated block, most
 * significant bit first.
 *
 *   member_by_hand I|E prefix
 *
 * Times the work with the clock the runtime's apl_sec reads (processor
 * time in milliseconds).  Prints "hand-written loop in ms N" and the
 * number of elements found, which keeps the work.
 */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench_read.h"

static int *integer_members(const int *a, int na, const int *b, int nb)
{
    int bits = 1;
    while ((1 << bits) < 2 * nb)
        bits++;
    const uint32_t mask = (1u << bits) - 1;
    int *keys = malloc(sizeof *keys << bits);
    unsigned char *used = calloc((size_t)1 << bits, 1);
    int *z = calloc((size_t)(na + 31) / 32, sizeof *z);
    if (keys == NULL || used == NULL || z == NULL)
        exit(1);
    for (int k = 0; k < nb; k++) {
        uint32_t s = ((uint32_t)b[k] * 2654435761u) >> (32 - bits);
        while (used[s] && keys[s] != b[k])
            s = (s + 1) & mask;
        used[s] = 1;
        keys[s] = b[k];
    }
    for (int i = 0; i < na; i++) {
        uint32_t s = ((uint32_t)a[i] * 2654435761u) >> (32 - bits);
        while (used[s] && keys[s] != a[i])
            s = (s + 1) & mask;
        if (used[s])
            z[i >> 5] |= (int)(0x80000000u >> (i & 31));
    }
    free(keys);
    free(used);
    return z;
}

static int ascending(const void *p, const void *q)
{
    double a = *(const double *)p, b = *(const double *)q;
    return (a > b) - (a < b);
}

static int near(double x, double y)
{
    return fabs(x - y) <= 1e-13 * fmax(fabs(x), fabs(y));
}

static int *real_members(const double *a, int na, const double *b, int nb)
{
    double *s = malloc((size_t)nb * sizeof *s);
    int *z = calloc((size_t)(na + 31) / 32, sizeof *z);
    if (s == NULL || z == NULL)
        exit(1);
    memcpy(s, b, (size_t)nb * sizeof *s);
    qsort(s, (size_t)nb, sizeof *s, ascending);
    for (int i = 0; i < na; i++) {
        double x = a[i];
        int lo = 0, hi = nb; /* the first element not below x */
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (s[mid] < x)
                lo = mid + 1;
            else
                hi = mid;
        }
        if ((lo < nb && near(x, s[lo])) || (lo > 0 && near(x, s[lo - 1])))
            z[i >> 5] |= (int)(0x80000000u >> (i & 31));
    }
    free(s);
    return z;
}

int main(int argc, char **argv)
{
    if (argc != 3 || (strcmp(argv[1], "I") != 0 && strcmp(argv[1], "E") != 0))
        return 2;
    const char type = argv[1][0];
    void *a, *b;
    int na, nb;
    if (!read_operands(argv[2], type, &a, &na, &b, &nb))
        return 1;
    const int t1 = apl_sec();
    int *z = type == 'I' ? integer_members(a, na, b, nb) : real_members(a, na, b, nb);
    const int t2 = apl_sec();
    long found = 0;
    for (int w = 0; w < (na + 31) / 32; w++)
        for (uint32_t v = (uint32_t)z[w]; v != 0; v &= v - 1)
            found++;
    printf("hand-written loop in ms %d\n", t2 - t1);
    printf("found %ld\n", found);
    free(z);
    free(a);
    free(b);
    return 0;
}
