/* The hand-written counterpart of the generated program of Z<-+/V: reads
 * the argument file that the generated program reads (SUM.RIG: a type
 * letter, the rank 1, the length, then the values), then times, with the
 * clock the runtime's apl_sec reads (processor time in milliseconds), one
 * summing loop over the elements.
 *
 *   reduce_by_hand I|E prefix
 *
 * Prints "hand-written loop in ms N" and the sum, which keeps the work.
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
    int n;
    snprintf(path, sizeof path, "%s.RIG", argv[2]);
    void *v = read_vector(path, type, &n);
    if (v == NULL)
        return 1;
    const int t1 = apl_sec();
    int t2;
    /* The same loop on either element type. */
#define SUM(T, FORMAT)                                                        \
    do {                                                                      \
        const T *x = v;                                                       \
        T sum = 0;                                                            \
        for (int i = 0; i < n; i++)                                           \
            sum += x[i];                                                      \
        t2 = apl_sec();                                                       \
        printf("hand-written loop in ms %d\nsum " FORMAT "\n", t2 - t1, sum); \
    } while (0)
    if (type == 'I')
        SUM(int, "%d");
    else
        SUM(double, "%g");
    free(v);
    return 0;
}
