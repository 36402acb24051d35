/* Times membership, index-of and grade on large vectors and prints the
 * processor time per element in nanoseconds.
 *
 *   bench_runtime [count]     (default 1000000 elements per argument)
 *
 * Each argument is random; about half of the searched values occur in the
 * other argument.  Every routine runs until it has used at least 0.2 s. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "kav3lib.h"

/* Fills three pairs of random arrays, integers, reals and characters, and passes them to the
   runtime's search and grade routines. main allocates and fills the arrays before the first
   time_it call. Argument-free wrappers reach them through file-level variables, so one timing loop
   can take any routine as a function pointer. All the wrappers write to the same out array, so
   each run overwrites the last. */
char *heap;
int r15;
int th;

static uint64_t rng = 0x2545f4914f6cdd1du;
/* Xorshift step: the state must never be zero, because shifts and xors would keep it zero. */
static uint32_t next_rand(void)
{
    rng ^= rng << 13;
    rng ^= rng >> 7;
    rng ^= rng << 17;
    return (uint32_t)(rng >> 16);
}

static int n;
static int *ia, *ib, *out;
static double *da, *db;
static char *ca, *cb;
/* Gathers one result element per run; printing it at the end keeps the results in use. */
static long long sink;

static void run_membspi(void) { membspi(out, ia, n, ib, n); }
static void run_membspd(void) { membspd(out, da, n, db, n); }
static void run_membspc(void) { membspc(out, ca, n, cb, n); }
static void run_idxofi(void) { idxofi(out, ia, n, ib, n, 0); }
static void run_idxofd(void) { idxofd(out, da, n, db, n, 0); }
static void run_idxofc(void) { idxofc(out, ca, n, cb, n, 0); }
static void run_grade_int(void) { a_grade(ia, 1, out, 0, n, 1); }
static void run_grade_real(void) { a_grade(da, 2, out, 0, n, -1); }

static void time_it(const char *name, void (*f)(void))
{
    long reps = 0;
    clock_t start = clock(), now;
    do {
        f();
        /* The index stays below n, even for n = 1, where it is always 0. */
        sink += out[reps % (n / 32 + 1)];
        reps++;
        now = clock();
    } while ((double)(now - start) < 0.2 * CLOCKS_PER_SEC);
    /* For example, 0.25 s over 10 runs of 1000000 elements gives 25 ns. */
    double ns = (double)(now - start) / CLOCKS_PER_SEC * 1e9 / ((double)reps * n);
    printf("%-12s %8.1f ns/element  (%ld runs)\n", name, ns, reps);
}

int main(int argc, char **argv)
{
    /* Text that is not a number becomes 0 and ends in the usage message. */
    n = argc > 1 ? atoi(argv[1]) : 1000000;
    if (n < 1) {
        printf("usage: bench_runtime [count]\n");
        return 1;
    }
    ia = malloc((size_t)n * sizeof *ia);
    ib = malloc((size_t)n * sizeof *ib);
    out = malloc((size_t)n * sizeof *out);
    da = malloc((size_t)n * sizeof *da);
    db = malloc((size_t)n * sizeof *db);
    ca = malloc((size_t)n);
    cb = malloc((size_t)n);
    if (!ia || !ib || !out || !da || !db || !ca || !cb) {
        printf("out of memory\n");
        return 1;
    }
    uint32_t range = 2u * (uint32_t)n;
    for (int k = 0; k < n; k++) {
        ia[k] = (int)(next_rand() % range);
        ib[k] = (int)(next_rand() % range);
        /* reals whose low-order bits vary */
        da[k] = (next_rand() % range) * 0.7071067811865476;
        /* Both arrays use the same factor, so equal draws give identical doubles. */
        db[k] = (next_rand() % range) * 0.7071067811865476;
        ca[k] = (char)(next_rand() & 255);
        /* Values stop at 127, so about half of ca has no match here. */
        cb[k] = (char)(next_rand() & 127);
    }
    printf("%d elements per argument\n", n);
    time_it("membspi", run_membspi);
    time_it("membspd", run_membspd);
    time_it("membspc", run_membspc);
    time_it("idxofi", run_idxofi);
    time_it("idxofd", run_idxofd);
    time_it("idxofc", run_idxofc);
    time_it("grade int", run_grade_int);
    time_it("grade real", run_grade_real);
    printf("(checksum %lld)\n", sink);
    return 0;
}
