/* The hand-written counterparts of three generated programs on two real
 * vectors X and Y (LARGE.LEF and LARGE.RIG: a type letter, the rank 1,
 * the length, then the values):
 *
 *   twice  R<-+/(X*2)+Y
 *   dot    R<-+/X*Y
 *   diff   Z<-(X*Y)-X%Y+1 then R<-+/Z
 *
 * each in two forms: "store" builds the intermediate value into a freshly
 * allocated block and then sums the block, the work the generated program
 * does with its scratch buffer or its variable; "fused" sums in the same
 * loop that computes the elements.  Times the work with the clock the
 * runtime's apl_sec reads (processor time in milliseconds).
 *
 *   large_by_hand twice|dot|diff store|fused prefix
 *
 * Prints "hand-written loop in ms N" and the sum, which keeps the work.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench_read.h"

static double element(const char *what, double x, double y)
{
    if (strcmp(what, "twice") == 0)
        return x * 2 + y;
    if (strcmp(what, "dot") == 0)
        return x * y;
    return x * y - x / (y + 1);
}

int main(int argc, char **argv)
{
    if (argc != 4 || (strcmp(argv[1], "twice") != 0 && strcmp(argv[1], "dot") != 0 && strcmp(argv[1], "diff") != 0) ||
        (strcmp(argv[2], "store") != 0 && strcmp(argv[2], "fused") != 0))
        return 2;
    char path[4096];
    int n, m;
    snprintf(path, sizeof path, "%s.LEF", argv[3]);
    double *x = read_vector(path, 'E', &n);
    snprintf(path, sizeof path, "%s.RIG", argv[3]);
    double *y = read_vector(path, 'E', &m);
    if (x == NULL || y == NULL || n != m)
        return 1;
    /* The element function is chosen once, outside the timed loops. */
    const int kind = strcmp(argv[1], "twice") == 0 ? 0 : strcmp(argv[1], "dot") == 0 ? 1 : 2;
    const int fused = strcmp(argv[2], "fused") == 0;
    double sum = 0;
    const int t1 = apl_sec();
#define LOOPS(EXPR)                                         \
    do {                                                    \
        if (fused) {                                        \
            for (int i = n - 1; i >= 0; i--)                \
                sum += (EXPR);                              \
        } else {                                            \
            double *z = malloc((size_t)n * sizeof *z);      \
            if (z == NULL)                                  \
                return 1;                                   \
            for (int i = 0; i < n; i++)                     \
                z[i] = (EXPR);                              \
            for (int i = n - 1; i >= 0; i--)                \
                sum += z[i];                                \
            free(z);                                        \
        }                                                   \
    } while (0)
    if (kind == 0)
        LOOPS(x[i] * 2 + y[i]);
    else if (kind == 1)
        LOOPS(x[i] * y[i]);
    else
        LOOPS(x[i] * y[i] - x[i] / (y[i] + 1));
    const int t2 = apl_sec();
    printf("hand-written loop in ms %d\n", t2 - t1);
    printf("sum %.17g (element 0: %g)\n", sum, element(argv[1], x[0], y[0]));
    free(x);
    free(y);
    return 0;
}
