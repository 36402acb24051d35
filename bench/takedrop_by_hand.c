/* The hand-written counterparts of the generated take and drop programs
 * (PREFIX.LEF: the count or counts, PREFIX.RIG: the operand; each a type
 * letter, the rank, the lengths, then the values):
 *
 *   take   Z<-K^.V, V a vector of integers: the last or first |K| of V
 *          with fill, K from the left file
 *   drop   Z<-1!.V: the copy of V from its second element
 *   inner  X<-_1 _1!.M then Z<-2998 2998^.X, M a 3000 by 3000 integer
 *          matrix: two copies of row blocks, each into a fresh block
 *   mtake  Z<-L^.M with the two counts L from the left file
 *
 *   takedrop_by_hand take|drop|inner|mtake prefix
 *
 * Every result goes into a freshly allocated block.  Times the work with
 * the clock the runtime's apl_sec reads (processor time in milliseconds).
 * Prints "hand-written loop in ms N" and one element of the result, which
 * keeps the work.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench_read.h"

/* Z has k elements: the first (k >= 0) or last |k| of the n of v, with
 * zero fill where |k| > n. */
static int *take_vector(const int *v, int n, int k)
{
    const int a = k < 0 ? -k : k;
    int *z = malloc((size_t)(a > 0 ? a : 1) * sizeof *z);
    if (z == NULL)
        return NULL;
    if (k >= 0) {
        const int c = a < n ? a : n;
        for (int i = 0; i < c; i++)
            z[i] = v[i];
        for (int i = c; i < a; i++)
            z[i] = 0;
    } else if (a > n) {
        for (int i = 0; i < a - n; i++)
            z[i] = 0;
        for (int i = 0; i < n; i++)
            z[a - n + i] = v[i];
    } else {
        for (int i = 0; i < a; i++)
            z[i] = v[n - a + i];
    }
    return z;
}

/* The r by c block of the rows by cols matrix m from (r0, c0), where the
 * block lies inside m; into a fresh block. */
static int *block(const int *m, int cols, int r0, int c0, int r, int c)
{
    int *z = malloc((size_t)r * (size_t)c * sizeof *z);
    if (z == NULL)
        return NULL;
    for (int i = 0; i < r; i++) {
        const int *s = m + (size_t)(r0 + i) * cols + c0;
        int *d = z + (size_t)i * c;
        for (int j = 0; j < c; j++)
            d[j] = s[j];
    }
    return z;
}

/* Take of a matrix by two counts whose magnitudes do not pass the lengths. */
static int *take_matrix(const int *m, int rows, int cols, int k0, int k1)
{
    const int r = k0 < 0 ? -k0 : k0, c = k1 < 0 ? -k1 : k1;
    if (r > rows || c > cols)
        return NULL;
    return block(m, cols, k0 < 0 ? rows - r : 0, k1 < 0 ? cols - c : 0, r, c);
}

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const char *what = argv[1];
    char path[4096];
    int dims[2], count, lcount, ldims[1];
    snprintf(path, sizeof path, "%s.LEF", argv[2]);
    const int vector = strcmp(what, "take") == 0 || strcmp(what, "drop") == 0;
    int *l = strcmp(what, "inner") == 0 ? NULL : read_array(path, 'I', vector ? 0 : 1, ldims, &lcount);
    snprintf(path, sizeof path, "%s.RIG", argv[2]);
    int *v = read_array(path, 'I', vector ? 1 : 2, dims, &count);
    if (v == NULL || (l == NULL && strcmp(what, "inner") != 0))
        return 1;
    int *z = NULL;
    long long zn = 0;
    const int t1 = apl_sec();
    if (strcmp(what, "take") == 0) {
        z = take_vector(v, count, l[0]);
        zn = l[0] < 0 ? -(long long)l[0] : l[0];
    } else if (strcmp(what, "drop") == 0) {
        z = block(v, count, 0, 1, 1, count - 1);
        zn = count - 1;
    } else if (strcmp(what, "inner") == 0) {
        int *x = block(v, dims[1], 0, 0, dims[0] - 1, dims[1] - 1);
        z = x == NULL ? NULL : block(x, dims[1] - 1, 0, 0, 2998, 2998);
        free(x);
        zn = 2998LL * 2998;
    } else if (strcmp(what, "mtake") == 0) {
        z = take_matrix(v, dims[0], dims[1], l[0], l[1]);
        zn = (long long)(l[0] < 0 ? -l[0] : l[0]) * (l[1] < 0 ? -l[1] : l[1]);
    } else {
        return 2;
    }
    const int t2 = apl_sec();
    if (z == NULL)
        return 1;
    printf("hand-written loop in ms %d\n", t2 - t1);
    printf("elements 0 and %lld: %d %d\n", zn - 1, z[0], z[zn - 1]);
    free(z);
    free(v);
    free(l);
    return 0;
}
