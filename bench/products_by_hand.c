/* The hand-written counterparts of the generated programs of Z<-A.:*B
 * (integer vectors), Z<-M+:*V and Z<-M-:*V (a real matrix and a real
 * vector): reads the argument files that the generated program reads
 * (prefix.LEF and prefix.RIG), then times, with the clock the runtime's
 * apl_sec reads (processor time in milliseconds), the loops that build
 * the result in a freshly allocated block.  Minus-times folds each row
 * from its last element, as the language defines it.
 *
 *   products_by_hand outer|plustimes|minustimes prefix
 *
 * Prints "hand-written loop in ms N" and a checksum of the result, which
 * keeps the work.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench_read.h"

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const int outer = strcmp(argv[1], "outer") == 0;
    const int minus = strcmp(argv[1], "minustimes") == 0;
    const char type = outer ? 'I' : 'E';
    char path[4096];
    int dims[2], n, m, length;
    snprintf(path, sizeof path, "%s.LEF", argv[2]);
    void *a = read_array(path, type, outer ? 1 : 2, dims, &n);
    snprintf(path, sizeof path, "%s.RIG", argv[2]);
    void *b = read_array(path, type, 1, &length, &m);
    if (a == NULL || b == NULL || (!outer && length != dims[1]))
        return 1;
    double check = 0;
    const int t1 = apl_sec();
    int t2;
    if (outer) {
        const int *x = a, *y = b;
        int *z = malloc((size_t)n * m * sizeof(int));
        for (int i = 0; i < n; i++)
            for (int j = 0; j < m; j++)
                z[(size_t)i * m + j] = x[i] * y[j];
        t2 = apl_sec();
        for (size_t k = 0; k < (size_t)n * m; k += 1000)
            check += z[k];
        free(z);
    } else {
        const double *x = a, *y = b;
        const int rows = dims[0], cols = dims[1];
        double *z = malloc((size_t)rows * sizeof(double));
        for (int i = 0; i < rows; i++) {
            const double *row = x + (size_t)i * cols;
            double s = 0;
            if (minus) {
                for (int j = cols - 1; j >= 0; j--)
                    s = row[j] * y[j] - s;
            } else {
                for (int j = 0; j < cols; j++)
                    s += row[j] * y[j];
            }
            z[i] = s;
        }
        t2 = apl_sec();
        for (int i = 0; i < rows; i++)
            check += z[i];
        free(z);
    }
    printf("hand-written loop in ms %d\nchecksum %g\n", t2 - t1, check);
    free(a);
    free(b);
    return 0;
}
