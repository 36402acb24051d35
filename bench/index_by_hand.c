/* The hand-written counterparts of the generated bracket-indexing
 * programs (PREFIX.LEF the indexed array, PREFIX.RIG the index vector;
 * each a type letter I, the rank, the lengths, then the values):
 *
 *   vector  Z<-V[I], V and I of 10^7 integers, I in origin 1
 *   matrix  Z<-M[I;J], M of 3000 by 3000 integers, I a permutation of
 *           1..3000 and J = 3001-I
 *
 *   index_by_hand vector|matrix checked|unchecked prefix
 *
 * Each gathers into a freshly allocated block; "checked" tests every
 * index against its axis as the generated code does (below 0 or not below
 * the length stops with status 99), "unchecked" does not.  Times the work
 * with the clock the runtime's apl_sec reads (processor time in
 * milliseconds).  Prints "hand-written loop in ms N" and two elements of
 * the result, which keeps the work.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench_read.h"

#define BOUND(checked, x, n)                     \
    do {                                         \
        if ((checked) && ((x) < 0 || (n) <= (x))) \
            exit(99);                            \
    } while (0)

static double vector(const int *v, int n, const int *idx, int m, int checked)
{
    int *z = malloc((size_t)m * sizeof *z);
    if (z == NULL)
        exit(1);
    for (int u = 0; u < m; u++) {
        const int x = idx[u] - 1;
        BOUND(checked, x, n);
        z[u] = v[x];
    }
    const double kept = (double)z[m - 1] + (double)z[m / 2];
    free(z);
    return kept;
}

static double matrix(const int *a, int rows, int cols, const int *i, const int *j, int m, int checked)
{
    int *z = malloc((size_t)m * (size_t)m * sizeof *z);
    if (z == NULL)
        exit(1);
    for (int u = 0; u < m; u++) {
        const int r = i[u] - 1;
        BOUND(checked, r, rows);
        const int *row = a + (size_t)r * (size_t)cols;
        int *out = z + (size_t)u * (size_t)m;
        for (int w = 0; w < m; w++) {
            const int c = j[w] - 1;
            BOUND(checked, c, cols);
            out[w] = row[c];
        }
    }
    const double kept = (double)z[(size_t)m * (size_t)m - 1] + (double)z[(size_t)m * (size_t)m / 2];
    free(z);
    return kept;
}

int main(int argc, char **argv)
{
    if (argc != 4 || (strcmp(argv[1], "vector") != 0 && strcmp(argv[1], "matrix") != 0) ||
        (strcmp(argv[2], "checked") != 0 && strcmp(argv[2], "unchecked") != 0))
        return 2;
    const int is_vector = strcmp(argv[1], "vector") == 0;
    const int checked = strcmp(argv[2], "checked") == 0;
    char path[4096];
    int dims[2], n, m;
    snprintf(path, sizeof path, "%s.LEF", argv[3]);
    int *a = is_vector ? read_vector(path, 'I', &n) : read_array(path, 'I', 2, dims, &n);
    snprintf(path, sizeof path, "%s.RIG", argv[3]);
    int *idx = read_vector(path, 'I', &m);
    if (a == NULL || idx == NULL || m < 1)
        return 1;
    double kept;
    const int t1 = apl_sec();
    if (is_vector) {
        kept = vector(a, n, idx, m, checked);
    } else {
        int *j = malloc((size_t)m * sizeof *j);
        if (j == NULL)
            return 1;
        for (int w = 0; w < m; w++)
            j[w] = dims[1] + 1 - idx[w];
        kept = matrix(a, dims[0], dims[1], idx, j, m, checked);
        free(j);
    }
    const int t2 = apl_sec();
    printf("hand-written loop in ms %d\n", t2 - t1);
    printf("two elements: %g\n", kept);
    free(a);
    free(idx);
    return 0;
}
