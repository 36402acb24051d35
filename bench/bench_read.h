/* What the hand-written benchmark programs share with the generated ones:
 * the runtime's clock and the reading of an argument file (a type letter
 * I or E, the rank, the lengths, then the values in row-major order). */
#ifndef BENCH_READ_H
#define BENCH_READ_H

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* The generated program's clock: apl_sec of the runtime. */
static inline int apl_sec(void)
{
    return (int)((long long)clock() * 1000 / CLOCKS_PER_SEC);
}

/* An array of the given rank; its lengths go to dims, its element count
 * to count.  NULL when the file holds anything else. */
static inline void *read_array(const char *path, char type, int rank, int *dims, int *count)
{
    FILE *f = fopen(path, "r");
    char t;
    int r;
    if (f == NULL)
        return NULL;
    long long n = 1;
    int ok = fscanf(f, " %c %d", &t, &r) == 2 && t == type && r == rank;
    for (int k = 0; ok && k < rank; k++) {
        ok = fscanf(f, "%d", &dims[k]) == 1 && dims[k] >= 1;
        n *= ok ? dims[k] : 1;
    }
    void *v = ok && n <= 1000000000 ? malloc((size_t)n * (type == 'I' ? sizeof(int) : sizeof(double))) : NULL;
    for (long long i = 0; v != NULL && i < n; i++) {
        ok = type == 'I' ? fscanf(f, "%d", (int *)v + i) : fscanf(f, "%lf", (double *)v + i);
        if (ok != 1) {
            free(v);
            v = NULL;
        }
    }
    fclose(f);
    *count = (int)n;
    return v;
}

static inline void *read_vector(const char *path, char type, int *count)
{
    int length;
    return read_array(path, type, 1, &length, count);
}

/* The two vectors of a dyadic program: PREFIX.LEF into *a and PREFIX.RIG
 * into *b, their counts into *na and *nb; 0 when either cannot be read. */
static inline int read_operands(const char *prefix, char type, void **a, int *na, void **b, int *nb)
{
    char path[4096];
    snprintf(path, sizeof path, "%s.LEF", prefix);
    *a = read_vector(path, type, na);
    snprintf(path, sizeof path, "%s.RIG", prefix);
    *b = read_vector(path, type, nb);
    return *a != NULL && *b != NULL;
}

#endif
