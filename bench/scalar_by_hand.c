/* The hand-written counterpart of the generated program of
 * Z<-A+B*A-B: reads the two argument files that the generated program
 * reads (PLUS.LEF and PLUS.RIG: a type letter, the rank 1, the length,
 * then the values), then times, with the clock the runtime's apl_sec
 * reads (processor time in milliseconds), a freshly allocated result block
 * and one loop over the elements.
 *
 *   scalar_by_hand I|E prefix
 *
 * Prints "hand-written loop in ms N" and a checksum that keeps the work.
 */
#include <stdio.h>
#include <stdlib.h>

#include "bench_read.h"

int main(int argc, char **argv)
{
    if (argc != 3 || (argv[1][0] != 'I' && argv[1][0] != 'E'))
        return 2;
    const char type = argv[1][0];
    char path[4096];
    int n, m;
    snprintf(path, sizeof path, "%s.LEF", argv[2]);
    void *a = read_vector(path, type, &n);
    snprintf(path, sizeof path, "%s.RIG", argv[2]);
    void *b = read_vector(path, type, &m);
    if (a == NULL || b == NULL || n != m)
        return 1;
    double sum = 0;
    const int t1 = apl_sec();
    int t2;
    /* The same loop on either element type. */
#define CHAIN(T)                                        \
    do {                                                \
        const T *x = a, *y = b;                         \
        T *z = malloc((size_t)n * sizeof *z);           \
        if (z == NULL)                                  \
            return 1;                                   \
        for (int i = 0; i < n; i++)                     \
            z[i] = x[i] + y[i] * (x[i] - y[i]);         \
        t2 = apl_sec();                                 \
        for (int i = 0; i < n; i += 4099)               \
            sum += z[i];                                \
        free(z);                                        \
    } while (0)
    if (type == 'I')
        CHAIN(int);
    else
        CHAIN(double);
    printf("hand-written loop in ms %d\n", t2 - t1);
    printf("checksum %g\n", sum);
    free(a);
    free(b);
    return 0;
}
