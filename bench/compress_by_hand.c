/* The hand-written counterpart of the generated compress program
 * Z<-L/R: L a boolean vector (PREFIX.LEF: "B 1", its length, then its
 * elements 0 or 1), R an integer vector of as many elements (PREFIX.RIG).
 * L is packed 32 bits to an int word, the first element in the top bit,
 * as the generated program holds it; the timed loop walks the positions
 * and copies R's element where L's bit is 1 into a freshly allocated
 * block.
 *
 *   compress_by_hand prefix
 *
 * Times the work with the clock the runtime's apl_sec reads (processor
 * time in milliseconds).  Prints "hand-written loop in ms N" and the
 * count and one element of the result, which keeps the work.
 */
#include <stdio.h>
#include <stdlib.h>

#include "bench_read.h"

/* The packed words of a boolean vector file; its length goes to count. */
static unsigned *read_packed(const char *path, int *count)
{
    FILE *f = fopen(path, "r");
    char t;
    int r, m;
    if (f == NULL)
        return NULL;
    if (fscanf(f, " %c %d %d", &t, &r, &m) != 3 || t != 'B' || r != 1 || m < 1) {
        fclose(f);
        return NULL;
    }
    unsigned *w = calloc(((size_t)m + 31) / 32, sizeof *w);
    for (int k = 0; w != NULL && k < m; k++) {
        int b;
        if (fscanf(f, "%d", &b) != 1) {
            free(w);
            w = NULL;
        } else if (b != 0) {
            w[k >> 5] |= 0x80000000u >> (k & 31);
        }
    }
    fclose(f);
    *count = m;
    return w;
}

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    char path[4096];
    int m, n;
    snprintf(path, sizeof path, "%s.LEF", argv[1]);
    unsigned *L = read_packed(path, &m);
    snprintf(path, sizeof path, "%s.RIG", argv[1]);
    const int *R = read_vector(path, 'I', &n);
    if (L == NULL || R == NULL || n != m)
        return 1;
    const int t1 = apl_sec();
    int *z = malloc((size_t)m * sizeof *z);
    if (z == NULL)
        return 1;
    int i = 0;
    for (int k = 0; k < m; k++)
        if ((L[k >> 5] << (k & 31)) & 0x80000000u)
            z[i++] = R[k];
    const int t2 = apl_sec();
    printf("hand-written loop in ms %d\n", t2 - t1);
    printf("count %d, last element %d\n", i, i > 0 ? z[i - 1] : 0);
    free(z);
    free(L);
    free((void *)R);
    return 0;
}
