/* Growth of the scratch buffers, in which the generated program builds
 * the values that have no variable of their own.  Kept apart from the
 * heap routines: only a program that grows a buffer links this file and
 * the buffer globals it reads. */
#include "kav3lib.h"

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* Bytes of n elements of the buffer of the given type code. */
static long long buffer_bytes(int type, long long n)
{
    switch (type) {
    case 0: return 4 * ((n + 31) / 32);
    case 1: return 4 * n;
    case 2: return 8 * n;
    default: return n;
    }
}

/* Moves a buffer to a block of `bytes`, keeping its first `kept` bytes. */
static void *moved(void *buf, const void *initial, long long bytes, long long kept)
{
    if ((unsigned long long)bytes > SIZE_MAX)
        heap_exhausted();
    void *block;
    if (buf == initial) {
        block = malloc((size_t)bytes);
        if (block != NULL && kept > 0)
            memcpy(block, buf, (size_t)kept);
    } else {
        block = realloc(buf, (size_t)bytes);
    }
    if (block == NULL)
        heap_exhausted();
    return block;
}

void a_sgrow(int type, int count)
{
    int *capacity = type == 0 ? &bvbfcap : type == 1 ? &ivbfcap : type == 2 ? &evbfcap : &cvbfcap;
    if (count <= *capacity)
        return;
    long long grown = 2LL * *capacity;
    if (grown < count)
        grown = count;
    if (grown > INT_MAX)
        grown = INT_MAX;
    const long long bytes = buffer_bytes(type, grown);
    const long long kept = buffer_bytes(type, *capacity);
    switch (type) {
    case 0: v4 = moved(v4, bvbf, bytes, kept); break;
    case 1: v5 = moved(v5, ivbf, bytes, kept); break;
    case 2: v6 = moved(v6, evbf, bytes, kept); break;
    default: v7 = moved(v7, cvbf, bytes, kept); break;
    }
    *capacity = (int)grown;
}
