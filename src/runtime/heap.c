/* Allocation, the work heap's growth, files and timing; the library's
 * shared tables. */
#include "kav3lib.h"

#include <limits.h>
#include <stdlib.h>
#include <time.h>

int qw, qi;
int fact[13] = {1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880,
                3628800, 39916800, 479001600};
int dvz[20] = {31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383,
               32767, 65535, 131071, 262143, 524287, 1048575, 2097151,
               4194303, 8388607, 16777215};
int dvs[20] = {31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383,
               32767, 65535, 131071, 262143, 524287, 1048575, 2097151,
               4194303, 8388607, 16777215};
int sfr[20] = {18, 17, 16, 15, 14, 13, 13, 12, 11, 10,
               9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
double Hflt = 7.662478e+53;

/* The heap every program starts with (HEAPSIZE of the generated file). */
enum { INITIAL_HEAP_BYTES = 104857600, MIN_GROWTH = 100000 };

static void out_of_memory(void)
{
    printf("* insufficient memery to allocate. *\n");
    exit(1);
}

void heap_exhausted(void) { out_of_memory(); }

/* A count too large for an int could never be reserved: the program stops
 * as when the memory cannot be had, before the count is used. */
int countmul(int a, int b)
{
    long long product = (long long)a * b;
    if (product > INT_MAX || product < INT_MIN)
        out_of_memory();
    return (int)product;
}

static void negative_size(void)
{
    printf("* size negative in allocate. *\n");
    exit(1);
}

void *amalloc(int size)
{
    if (size < 0)
        negative_size();
    void *p = malloc(size > 0 ? (size_t)size : 1);
    if (p == NULL)
        out_of_memory();
    return p;
}

void *acalloc(int count, int size)
{
    if (count < 0 || size < 0)
        negative_size();
    void *p = calloc(count > 0 ? (size_t)count : 1, size > 0 ? (size_t)size : 1);
    if (p == NULL)
        out_of_memory();
    return p;
}

/* Bytes of the current heap block that offsets 0 .. span address. */
static long long heap_span = INITIAL_HEAP_BYTES;
/* Blocks the heap outgrew; they stay allocated for the pointers into them.
 * Spans at least double per growth and must fit an int, so few are made. */
static char *outgrown[64];
static int outgrown_count;

/* Heap growth.  Storage handed out before stays where it is: the old block
 * is never freed or moved, since the program holds pointers into it.  The
 * new block has `below` fresh bytes under a copy of the old offset range:
 * heap becomes the new block's start and r15 (and th for an overlap copy)
 * move up by `below`, so the pending reservation, which runs from the
 * offset upward to at most the old span, lies inside the new block.  A
 * saved r15 from before the growth is at most the old span, so restoring
 * it addresses storage in the new block too; everything between belongs to
 * reservations made after that save, which the restore releases anyway. */
void alloc(int type)
{
    long long need = type == 4 ? -(long long)th : -(long long)r15;
    if (need < 0)
        need = 0;
    long long below = (need > MIN_GROWTH ? need : MIN_GROWTH) + heap_span;
    below = (below + 7) & ~7LL;
    long long total = below + heap_span;
    if (total > INT_MAX)
        out_of_memory();
    char *block = malloc((size_t)total);
    if (block == NULL || outgrown_count == (int)(sizeof outgrown / sizeof outgrown[0]))
        out_of_memory();
    outgrown[outgrown_count++] = heap;
    heap = block;
    r15 += (int)below;
    if (type == 4)
        th += (int)below;
    heap_span = total;
    printf("*** Heap space increased. ***\n");
}

int TotalBytes(int type, int n)
{
    long long k = n;
    switch (type) {
    case 0: return (int)((k + 7) / 8);
    case 1: return (int)(4 * k);
    case 2: return (int)(8 * k);
    case 3: return n;
    default: return 0;
    }
}

FILE *a_fopen(const char *path, const char *mode)
{
    FILE *f = fopen(path, mode);
    if (f == NULL) {
        printf("Could not open file %s\n", path);
        exit(1);
    }
    return f;
}

int apl_sec(void)
{
    return (int)((long long)clock() * 1000 / CLOCKS_PER_SEC);
}
