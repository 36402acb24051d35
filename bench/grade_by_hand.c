/* The hand-written counterparts of the generated grade programs on a real
 * vector V (PREFIX.RIG: the type letter E, the rank 1, the length, then
 * the values):
 *
 *   up      Z<-<V: a stable merge sort of the positions 1 .. n by their
 *           keys, ascending, into a freshly allocated block
 *   down    Z<->V: the same, descending, equal keys in position order
 *   runtime Z<-<V: one call of the runtime's a_grade into a freshly
 *           allocated block (what the generated program adds to it is the
 *           generator's own overhead)
 *
 *   grade_by_hand up|down|runtime prefix
 *
 * Times the work with the clock the runtime's apl_sec reads (processor
 * time in milliseconds).  Prints "hand-written loop in ms N" and two
 * elements of the result, which keep the work.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench_read.h"
#include "kav3lib.h"

/* Whether key a goes before key b: ascending, or descending for down;
 * equal keys never do, so the merge keeps them in position order. */
static int before(double a, double b, int down) { return down ? a > b : a < b; }

/* Sorts pos[0 .. n-1] by key[pos - 1], stable, with tmp of n ints. */
static void merge_sort(int *pos, int *tmp, int n, const double *key, int down)
{
    for (int width = 1; width < n; width *= 2) {
        for (int lo = 0; lo < n; lo += 2 * width) {
            int mid = lo + width < n ? lo + width : n;
            int hi = lo + 2 * width < n ? lo + 2 * width : n;
            int i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                tmp[k++] = before(key[pos[j] - 1], key[pos[i] - 1], down) ? pos[j++] : pos[i++];
            while (i < mid)
                tmp[k++] = pos[i++];
            while (j < hi)
                tmp[k++] = pos[j++];
        }
        int *t = pos;
        pos = tmp;
        tmp = t;
        memcpy(tmp, pos, (size_t)n * sizeof *pos);
    }
}

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const char *mode = argv[1];
    const int down = strcmp(mode, "down") == 0;
    const int runtime = strcmp(mode, "runtime") == 0;
    if (!down && !runtime && strcmp(mode, "up") != 0)
        return 2;
    char path[4096];
    int n;
    snprintf(path, sizeof path, "%s.RIG", argv[2]);
    double *v = read_vector(path, 'E', &n);
    if (v == NULL || n < 1)
        return 1;
    const int t1 = apl_sec();
    int *z = malloc((size_t)n * sizeof *z);
    if (z == NULL)
        return 1;
    if (runtime) {
        a_grade(v, 2, z, 1, n, 1);
    } else {
        int *tmp = malloc((size_t)n * sizeof *tmp);
        if (tmp == NULL)
            return 1;
        for (int i = 0; i < n; i++)
            z[i] = i + 1;
        merge_sort(z, tmp, n, v, down);
        free(tmp);
    }
    const int t2 = apl_sec();
    printf("hand-written loop in ms %d\n", t2 - t1);
    printf("%d %d\n", z[0], z[n / 2]);
    free(z);
    free(v);
    return 0;
}
