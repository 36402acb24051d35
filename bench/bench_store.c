/* Times the store of an integer vector of 10^7 elements into a real
 * variable: the lines the compiler's store routine emits (BENCHSTORE.c,
 * written at build time by store_bench_gen) against a hand-written C loop
 * that converts into a freshly allocated block.  Both are compiled by the
 * same cc with -O2.  Each runs five times (seven with an argument of 7 and
 * so on), each run on a freshly allocated block; the best time of each is
 * kept and the ratio generated / hand-written printed.
 *
 *   bench_store [runs]
 */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "kav3lib.h"
#include "kavmacros.h"

enum { Count = 10000000, HeapBytes = 104857600 /* HEAPSIZE of the file head */ };

/* The generated file's globals that the harness sets or reads. */
extern char *heap;
extern int r15;
extern STOFM2 v18, v19;
void store_generated(void);

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* The hand-written counterpart: a fresh block, one conversion loop. */
static double *store_by_hand(const int *a, int n)
{
    double *z = malloc((size_t)n * sizeof *z);
    if (z == NULL)
        return NULL;
    for (int i = 0; i < n; i++)
        z[i] = a[i];
    return z;
}

static int check(const double *z, const int *a, int n)
{
    for (int i = 0; i < n; i += 9973)
        if (z[i] != a[i])
            return 0;
    return z[n - 1] == a[n - 1];
}

int main(int argc, char **argv)
{
    int runs = argc > 1 ? atoi(argv[1]) : 5;
    if (runs < 5)
        runs = 5;
    int *a = malloc((size_t)Count * sizeof *a);
    if (a == NULL)
        return 1;
    for (int i = 0; i < Count; i++)
        a[i] = i * 7 - Count;
    v18.valp = (char *)a;
    v18.maxl = v18.reall = Count;

    double best_generated = 1e30, best_hand = 1e30;
    for (int r = 0; r < runs; r++) {
        /* As at the start of a generated program: a fresh heap, a target
         * without a value. */
        heap = (char *)amalloc(HeapBytes);
        r15 = HeapBytes;
        v19.maxl = -1;
        double t0 = now_ms();
        store_generated();
        double t1 = now_ms();
        if (!check((double *)v19.valp, a, Count) || v19.reall != Count) {
            printf("generated store wrong\n");
            return 1;
        }
        free(heap);
        if (t1 - t0 < best_generated)
            best_generated = t1 - t0;

        t0 = now_ms();
        double *z = store_by_hand(a, Count);
        t1 = now_ms();
        if (z == NULL || !check(z, a, Count)) {
            printf("hand-written store wrong\n");
            return 1;
        }
        free(z);
        if (t1 - t0 < best_hand)
            best_hand = t1 - t0;
    }
    printf("store of %d integers into a real variable, best of %d runs\n", Count, runs);
    printf("generated    %8.2f ms\n", best_generated);
    printf("hand-written %8.2f ms\n", best_hand);
    printf("ratio        %8.3f\n", best_generated / best_hand);
    free(a);
    return 0;
}
