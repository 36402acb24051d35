/* What the hand-written benchmark programs share with the generated ones:
 * the runtime's clock and the reading of a one-vector argument file (a
 * type letter I or E, the rank 1, the length, then the values). */
#ifndef BENCH_READ_H
#define BENCH_READ_H

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* The generated program's clock: apl_sec of the runtime. */
static int apl_sec(void)
{
    return (int)((long long)clock() * 1000 / CLOCKS_PER_SEC);
}

static void *read_vector(const char *path, char type, int *count)
{
    FILE *f = fopen(path, "r");
    char t;
    int rank, n;
    if (f == NULL || fscanf(f, " %c %d %d", &t, &rank, &n) != 3 || t != type || rank != 1 || n < 1)
        return NULL;
    void *v = malloc((size_t)n * (type == 'I' ? sizeof(int) : sizeof(double)));
    for (int i = 0; v != NULL && i < n; i++) {
        int ok = type == 'I' ? fscanf(f, "%d", (int *)v + i) : fscanf(f, "%lf", (double *)v + i);
        if (ok != 1) {
            free(v);
            v = NULL;
        }
    }
    fclose(f);
    *count = n;
    return v;
}

#endif
