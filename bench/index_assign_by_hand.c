/* The hand-written counterpart of the generated indexed-assignment
 * program (PREFIX.LEF the index vector I, PREFIX.RIG the value X; each a
 * type letter I, the rank, the length, then the values):
 *
 *   W<-X then W[I]<-X, I and X of 10^7 integers, I in origin 1
 *
 *   index_assign_by_hand prefix
 *
 * W is a freshly allocated copy of X; the scatter tests every index
 * against W's length as the generated code does (below 0 or not below the
 * length stops with status 99).  Times the work with the clock the
 * runtime's apl_sec reads (processor time in milliseconds).  Prints
 * "hand-written loop in ms N" and two elements of W, which keeps the work.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench_read.h"

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    char path[4096];
    int n, m;
    snprintf(path, sizeof path, "%s.LEF", argv[1]);
    int *idx = read_vector(path, 'I', &m);
    snprintf(path, sizeof path, "%s.RIG", argv[1]);
    int *x = read_vector(path, 'I', &n);
    if (idx == NULL || x == NULL || n < 1 || m != n)
        return 1;
    const int start = apl_sec();
    int *w = malloc((size_t)n * sizeof *w);
    if (w == NULL)
        return 1;
    memcpy(w, x, (size_t)n * sizeof *w);
    for (int u = 0; u < m; u++) {
        const int k = idx[u] - 1;
        if (k < 0 || n <= k)
            exit(99);
        w[k] = x[u];
    }
    const int took = apl_sec() - start;
    printf("hand-written loop in ms %d\n%d %d\n", took, w[0], w[n / 2]);
    free(w);
    return 0;
}
