/* Grade up and grade down, the heap sorts, and the comparison and exchange
 * helpers of generic sorting.
 *
 * A grade orders the positions so that the keys ascend (grade up) or
 * descend (grade down), equal keys keeping ascending position order in both
 * directions.  Reals compare exactly (-0.0 equals 0.0); a NaN ranks above
 * every number and NaNs are equal among themselves, so they come last in
 * grade up and first in grade down, in position order.  sortI and sortD are
 * plain heap sorts, not stable.
 */
#include "kav3lib.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#define LESS_PLAIN(a, b) ((a) < (b))
/* NaN above every number: a strict weak order over all doubles. */
#define LESS_NAN(a, b) ((a) < (b) || ((b) != (b) && (a) == (a)))

/* Heap sort of key[0 .. n-1] ascending, pos moved along.  Indices below are
 * 1-based (element x lives at key[x - 1]); all comparisons are strict. */
#define HEAPSORT(name, KT, LESS)                                                     \
    static void name(size_t n, KT *key, int *pos)                                    \
    {                                                                                \
        size_t l = n / 2 + 1, r = n, i, j;                                           \
        KT t;                                                                        \
        int tp;                                                                      \
        if (n < 2)                                                                   \
            return;                                                                  \
        for (;;) {                                                                   \
            if (l > 1) {                                                             \
                l--;                                                                 \
                t = key[l - 1];                                                      \
                tp = pos[l - 1];                                                     \
            } else {                                                                 \
                t = key[r - 1];                                                      \
                tp = pos[r - 1];                                                     \
                key[r - 1] = key[0];                                                 \
                pos[r - 1] = pos[0];                                                 \
                if (--r == 1) {                                                      \
                    key[0] = t;                                                      \
                    pos[0] = tp;                                                     \
                    return;                                                          \
                }                                                                    \
            }                                                                        \
            i = l;                                                                   \
            j = 2 * l;                                                               \
            while (j <= r) {                                                         \
                if (j < r && LESS(key[j - 1], key[j]))                               \
                    j++;                                                             \
                if (!LESS(t, key[j - 1]))                                            \
                    break;                                                           \
                key[i - 1] = key[j - 1];                                             \
                pos[i - 1] = pos[j - 1];                                             \
                i = j;                                                               \
                j = 2 * j;                                                           \
            }                                                                        \
            key[i - 1] = t;                                                          \
            pos[i - 1] = tp;                                                         \
        }                                                                            \
    }

HEAPSORT(heap_int, int, LESS_PLAIN)
HEAPSORT(heap_real, double, LESS_PLAIN)
HEAPSORT(heap_real_nan, double, LESS_NAN)

static int has_nan(const double *x, size_t n)
{
    for (size_t k = 0; k < n; k++)
        if (x[k] != x[k])
            return 1;
    return 0;
}

void sortI(int n, int *keys, int *positions)
{
    if (n >= 2)
        heap_int((size_t)n, keys, positions);
}

void sortD(int n, double *keys, int *positions)
{
    if (n < 2)
        return;
    if (has_nan(keys, (size_t)n))
        heap_real_nan((size_t)n, keys, positions);
    else
        heap_real((size_t)n, keys, positions);
}

/* ---- comparisons and exchange ------------------------------------------- */

int compeqI(const int *data, const int *positions, int origin, int i, int j)
{
    return data[positions[i] - origin] == data[positions[j] - origin];
}

int compeqD(const double *data, const int *positions, int origin, int i, int j)
{
    return data[positions[i] - origin] == data[positions[j] - origin];
}

/* A char as a signed byte, whatever the signedness of char. */
static inline int signed_byte(char c)
{
    int v = (unsigned char)c;
    return v > 127 ? v - 256 : v;
}

int compupI(const int *data, int i, int j, int unused)
{
    (void)unused;
    return data[i] <= data[j];
}

int compupD(const double *data, int i, int j, int unused)
{
    (void)unused;
    return data[i] <= data[j];
}

int compupC(const char *data, int i, int j, int unused)
{
    (void)unused;
    return signed_byte(data[i]) <= signed_byte(data[j]);
}

int compdnI(const int *data, int i, int j, int unused)
{
    (void)unused;
    return data[i] > data[j];
}

int compdnD(const double *data, int i, int j, int unused)
{
    (void)unused;
    return data[i] > data[j];
}

int compdnC(const char *data, int i, int j, int unused)
{
    (void)unused;
    return signed_byte(data[i]) > signed_byte(data[j]);
}

int qcompIndx(const void *a, const void *b)
{
    int x = *(const int *)a, y = *(const int *)b;
    return (x > y) - (x < y);
}

void swap(void *data, int *positions, int i, int j, int width)
{
    if (i == j)
        return;
    if (width > 0) {
        unsigned char *a = (unsigned char *)data + (size_t)i * (size_t)width;
        unsigned char *b = (unsigned char *)data + (size_t)j * (size_t)width;
        unsigned char t[8];
        for (int done = 0; done < width; done += 8) {
            size_t w = (size_t)(width - done < 8 ? width - done : 8);
            memcpy(t, a + done, w);
            memcpy(a + done, b + done, w);
            memcpy(b + done, t, w);
        }
    }
    int p = positions[i];
    positions[i] = positions[j];
    positions[j] = p;
}

/* ---- grade ------------------------------------------------------------------ */

/* A grade is the unique stable order of its keys, so it sorts order-keys
 * by a stable least-significant-digit radix sort instead of heap-sorting
 * and repairing the runs of equal keys afterwards: the same result at a
 * fraction of the cost.  An order-key is an unsigned integer that compares
 * as the key does in the grade's direction: for grade down its complement,
 * so ties keep ascending positions in both directions. */

enum { DIGIT_BITS = 11, BUCKETS = 1 << DIGIT_BITS, SMALL_GRADE = 32 };

static void *grade_alloc(size_t bytes)
{
    void *p = malloc(bytes ? bytes : 1);
    if (p == NULL) {
        printf("malloc failed in grade\n");
        exit(1);
    }
    return p;
}

static inline int add_pos(int origin, size_t k)
{
    return (int)((unsigned)origin + (unsigned)k);
}

/* Order-keys of ints: the sign bit flipped. */
static inline uint32_t int_order(int v)
{
    return (uint32_t)v ^ 0x80000000u;
}

/* Order-keys of doubles: -0.0 as 0.0, every NaN above +infinity. */
static inline uint64_t real_order(double x)
{
    uint64_t u;
    if (x != x)
        return UINT64_MAX;
    if (x == 0.0)
        x = 0.0;
    memcpy(&u, &x, sizeof u);
    return (u & 0x8000000000000000u) ? ~u : u | 0x8000000000000000u;
}

/* Stable sort of the pairs (key[k], pos[k]) by key, the keys of type KT;
 * tkey and tpos are scratch of n elements.  Returns the array that holds
 * the sorted positions (pos or tpos). */
#define RADIX_SORT(name, KT)                                                         \
    static int *name(KT *key, int *pos, KT *tkey, int *tpos, size_t n)               \
    {                                                                                \
        if (n <= SMALL_GRADE) {                                                      \
            for (size_t a = 1; a < n; a++) {                                         \
                KT k = key[a];                                                       \
                int p = pos[a];                                                      \
                size_t b = a;                                                        \
                for (; b > 0 && key[b - 1] > k; b--) {                               \
                    key[b] = key[b - 1];                                             \
                    pos[b] = pos[b - 1];                                             \
                }                                                                    \
                key[b] = k;                                                          \
                pos[b] = p;                                                          \
            }                                                                        \
            return pos;                                                              \
        }                                                                            \
        enum { DIGITS = (8 * sizeof(KT) + DIGIT_BITS - 1) / DIGIT_BITS };            \
        size_t(*count)[BUCKETS] = grade_alloc(DIGITS * sizeof *count);               \
        memset(count, 0, DIGITS * sizeof *count);                                    \
        for (size_t k = 0; k < n; k++)                                               \
            for (int d = 0; d < DIGITS; d++)                                         \
                count[d][(key[k] >> (d * DIGIT_BITS)) & (BUCKETS - 1)]++;            \
        for (int d = 0; d < DIGITS; d++) {                                           \
            size_t *c = count[d];                                                    \
            int shift = d * DIGIT_BITS;                                              \
            /* A digit that all keys share leaves the order as it is. */             \
            if (c[(key[0] >> shift) & (BUCKETS - 1)] == n)                           \
                continue;                                                            \
            size_t sum = 0;                                                          \
            for (int b = 0; b < BUCKETS; b++) {                                      \
                size_t t = c[b];                                                     \
                c[b] = sum;                                                          \
                sum += t;                                                            \
            }                                                                        \
            for (size_t k = 0; k < n; k++) {                                         \
                size_t at = c[(key[k] >> shift) & (BUCKETS - 1)]++;                  \
                tkey[at] = key[k];                                                   \
                tpos[at] = pos[k];                                                   \
            }                                                                        \
            KT *sk = key;                                                            \
            key = tkey;                                                              \
            tkey = sk;                                                               \
            int *sp = pos;                                                           \
            pos = tpos;                                                              \
            tpos = sp;                                                               \
        }                                                                            \
        free(count);                                                                 \
        return pos;                                                                  \
    }

RADIX_SORT(radix_sort32, uint32_t)
RADIX_SORT(radix_sort64, uint64_t)

/* Booleans: the positions of the 0s then those of the 1s (grade up), or the
 * 1s then the 0s (grade down), each group in position order. */
static void grade_bool(const void *data, int *dst, int origin, size_t n, int down)
{
    const unsigned char *bytes = data;
    size_t ones = 0;
    for (size_t k = 0; k < n; k += 32) {
        uint32_t w;
        memcpy(&w, bytes + 4 * (k / 32), sizeof w);
        if (n - k < 32)
            w &= ~(0xffffffffu >> (n - k)); /* only the bits of elements */
        for (; w; w &= w - 1)
            ones++;
    }
    size_t zi = down ? ones : 0, oi = down ? 0 : n - ones;
    for (size_t k = 0; k < n; k += 32) {
        uint32_t w;
        memcpy(&w, bytes + 4 * (k / 32), sizeof w);
        size_t m = n - k < 32 ? n - k : 32;
        for (size_t b = 0; b < m; b++, w <<= 1) {
            if (w & 0x80000000u)
                dst[oi++] = add_pos(origin, k + b);
            else
                dst[zi++] = add_pos(origin, k + b);
        }
    }
}

void a_grade(const void *data, int type, int *dst, int origin, int n, int dir)
{
    if (n <= 0)
        return;
    if (n == 1) {
        dst[0] = origin;
        return;
    }
    size_t len = (size_t)n;
    int down = dir == -1;
    if (type == 3) {
        printf("Character type grade not defined\n");
        exit(1);
    }
    if (type == 0) {
        grade_bool(data, dst, origin, len, down);
        return;
    }
    for (size_t k = 0; k < len; k++)
        dst[k] = add_pos(origin, k);
    if (type != 1 && type != 2) {
        /* No ordering for other type codes: the positions as they are. */
        if (down)
            for (size_t a = 0, b = len - 1; a < b; a++, b--) {
                int t = dst[a];
                dst[a] = dst[b];
                dst[b] = t;
            }
        return;
    }
    int *tpos = grade_alloc(len * sizeof *tpos), *sorted;
    if (type == 1) {
        const int *v = data;
        uint32_t flip = down ? UINT32_MAX : 0;
        uint32_t *key = grade_alloc(2 * len * sizeof *key);
        for (size_t k = 0; k < len; k++)
            key[k] = int_order(v[k]) ^ flip;
        sorted = radix_sort32(key, dst, key + len, tpos, len);
        free(key);
    } else {
        const double *v = data;
        uint64_t flip = down ? UINT64_MAX : 0;
        uint64_t *key = grade_alloc(2 * len * sizeof *key);
        for (size_t k = 0; k < len; k++)
            key[k] = real_order(v[k]) ^ flip;
        sorted = radix_sort64(key, dst, key + len, tpos, len);
        free(key);
    }
    if (sorted != dst)
        memcpy(dst, sorted, len * sizeof *dst);
    free(tpos);
}
