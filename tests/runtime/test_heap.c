/* Allocation, heap growth, files and the library's tables. */
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "check.h"
#include "child.h"
#include "kav3lib.h"

char *heap;
int r15;
int th;

static void malloc_negative(void) { amalloc(-1); }
static void calloc_negative(void) { acalloc(-1, 4); }
static void open_missing(void) { a_fopen("no/such/file.txt", "r"); }

static void test_failures(void)
{
    char out[256];
    ASSERT(1, in_child(malloc_negative, out, sizeof out));
    ASSERT(0, strcmp(out, "* size negative in allocate. *\n"));
    ASSERT(1, in_child(calloc_negative, out, sizeof out));
    ASSERT(0, strcmp(out, "* size negative in allocate. *\n"));
    ASSERT(1, in_child(open_missing, out, sizeof out));
    ASSERT(0, strcmp(out, "Could not open file no/such/file.txt\n"));
}

/* Counts multiplied from lengths: a product that fits an int comes back,
 * one that does not stops the run as a failed allocation, including one
 * whose 32-bit wrap-around would look like a small positive count. */
static int factor_a, factor_b;
static void multiply_factors(void) { countmul(factor_a, factor_b); }

static void test_count_products(void)
{
    static const struct { int a, b, want; } fits[] = {
        {3, 5, 15},
        {0, INT_MAX, 0},
        {INT_MAX, 0, 0},
        {INT_MAX, 1, INT_MAX},
        {46340, 46340, 2147395600},
        {65536, 32767, 2147418112},
    };
    for (size_t k = 0; k < sizeof fits / sizeof fits[0]; ++k)
        ASSERT(fits[k].want, countmul(fits[k].a, fits[k].b));

    static const struct { int a, b; } too_large[] = {
        {46341, 46341},      /* 2147488281 */
        {65536, 32768},      /* 2^31, one past the largest int */
        {INT_MAX, 2},
        {INT_MAX, INT_MAX},  /* wraps to 1 in 32 bits */
    };
    char out[256];
    for (size_t k = 0; k < sizeof too_large / sizeof too_large[0]; ++k) {
        factor_a = too_large[k].a;
        factor_b = too_large[k].b;
        ASSERT(1, in_child(multiply_factors, out, sizeof out));
        ASSERT(0, strcmp(out, "* insufficient memery to allocate. *\n"));
    }
}

static void test_total_bytes(void)
{
    ASSERT(2, TotalBytes(0, 9));
    ASSERT(0, TotalBytes(0, 0));
    ASSERT(1, TotalBytes(0, 8));
    ASSERT(12, TotalBytes(1, 3));
    ASSERT(24, TotalBytes(2, 3));
    ASSERT(3, TotalBytes(3, 3));
    ASSERT(0, TotalBytes(5, 3));
    ASSERT(0, TotalBytes(4, 3));
}

static void test_tables(void)
{
    ASSERT(1, fact[0]);
    ASSERT(479001600, fact[12]);
    for (int k = 0; k < 20; k++) {
        ASSERT((1 << (k + 5)) - 1, dvz[k]);
        ASSERT((1 << (k + 5)) - 1, dvs[k]);
    }
    ASSERT(18, sfr[0]);
    ASSERT(13, sfr[5]);
    ASSERT(13, sfr[6]);
    ASSERT(0, sfr[19]);
    ASSERT(1, Hflt == 7.662478e+53);
    int *z = acalloc(100, 4);
    int sum = 0;
    for (int i = 0; i < 100; i++)
        sum |= z[i];
    ASSERT(0, sum);
    free(z);
}

/* A reservation of 5000 bytes drives r15 below zero; after alloc the
 * pending block, the storage taken before and every restored r15 stay
 * usable, and nothing taken before moves. */
static void test_growth_keeps_storage(void)
{
    enum { HEAPSIZE = 104857600 };
    heap = amalloc(HEAPSIZE);
    char *first = heap;
    r15 = HEAPSIZE;
    /* Fill the heap down to 1000 bytes from its start. */
    r15 -= HEAPSIZE - 1000;
    char *old_block = heap + r15;
    memset(old_block, 'o', 64);
    int saved = r15;

    r15 -= 5000; /* the pending reservation */
    if (r15 < 0)
        alloc(1);
    ASSERT(1, r15 >= 0);
    ASSERT(1, heap != first);
    char *pending = heap + r15;
    memset(pending, 'p', 5000); /* the whole pending block is usable */
    ASSERT('o', old_block[63]); /* earlier storage is where it was */

    /* Restoring the r15 saved before the growth addresses storage in the new
     * heap; reserving below it again does not touch the old block. */
    r15 = saved;
    r15 -= 900;
    memset(heap + r15, 'n', 900);
    ASSERT('o', old_block[0]);

    /* An overlap copy that does not fit below r15: th goes negative. */
    int before = r15;
    int r1 = 300000;
    th = r15 - r1;
    if (th < 0)
        alloc(4);
    ASSERT(1, th >= 0);
    memset(heap + th, 'c', r1);
    ASSERT(r1, r15 - th);
    ASSERT(1, r15 >= before);
    /* A growth from a reservation far beyond what remains. */
    r15 = 16;
    r15 -= 3000000;
    if (r15 < 0)
        alloc(2);
    ASSERT(1, r15 >= 0);
    memset(heap + r15, 'q', 3000000);
    ASSERT('o', old_block[10]);
    /* Earlier blocks stay allocated: the program holds pointers into them. */
    free(heap);
}

int main(void)
{
    test_failures();
    test_count_products();
    test_total_bytes();
    test_tables();
    test_growth_keeps_storage();
    return CHECK_DONE();
}
