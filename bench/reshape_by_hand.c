/* The hand-written counterparts of the generated reshape programs on a
 * vector V (PREFIX.RIG: a type letter, the rank 1, the length, then the
 * values):
 *
 *   plain  Z<-2000 5000#V with V of 10^7 elements: one copy loop into a
 *          freshly allocated block of 10^7 elements
 *   cycle  Z<-10000000#V with V of 7 elements: one loop into a freshly
 *          allocated block, its source index wrapping at the end of V
 *
 *   reshape_by_hand plain|cycle I|E prefix
 *
 * Times the work with the clock the runtime's apl_sec reads (processor
 * time in milliseconds).  Prints "hand-written loop in ms N" and one
 * element of the result, which keeps the work.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench_read.h"

#define COPY(T, SRC, M, N, CYCLE)                                 \
    do {                                                          \
        T *z = malloc((size_t)(N) * sizeof *z);                   \
        if (z == NULL)                                            \
            return 1;                                             \
        if (CYCLE) {                                              \
            int j = 0;                                            \
            for (int i = 0; i < (N); i++) {                       \
                z[i] = (SRC)[j];                                  \
                if (++j == (M))                                   \
                    j = 0;                                        \
            }                                                     \
        } else {                                                  \
            for (int i = 0; i < (N); i++)                         \
                z[i] = (SRC)[i];                                  \
        }                                                         \
        last = (double)z[(N) - 1] + (double)z[(N) / 2];           \
        free(z);                                                  \
    } while (0)

int main(int argc, char **argv)
{
    if (argc != 4 || (strcmp(argv[1], "plain") != 0 && strcmp(argv[1], "cycle") != 0) ||
        (strcmp(argv[2], "I") != 0 && strcmp(argv[2], "E") != 0))
        return 2;
    const int cycle = strcmp(argv[1], "cycle") == 0;
    const char type = argv[2][0];
    char path[4096];
    int m;
    snprintf(path, sizeof path, "%s.RIG", argv[3]);
    void *v = read_vector(path, type, &m);
    if (v == NULL || m < 1)
        return 1;
    const int n = 10000000;
    double last = 0;
    const int t1 = apl_sec();
    if (type == 'I')
        COPY(int, (const int *)v, m, n, cycle);
    else
        COPY(double, (const double *)v, m, n, cycle);
    const int t2 = apl_sec();
    printf("hand-written loop in ms %d\n", t2 - t1);
    printf("elements %d and %d: %g\n", n / 2, n - 1, last);
    free(v);
    return 0;
}
