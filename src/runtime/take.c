/* Take of vectors and matrices: a prefix or suffix of the source, padded
 * with fill where the count exceeds the source's extent.  The four members
 * of each family differ only in element types and fill. */
#include "kav3lib.h"

/* Vector take.  Negative lengths are treated as empty. */
#define TAKE_VECTOR(name, DT, ST, FILL)                                                 \
    void name(DT *dst, const ST *src, int k, int n, int sign)                           \
    {                                                                                   \
        if (n < 0)                                                                      \
            n = 0;                                                                      \
        if (k <= 0)                                                                     \
            return;                                                                     \
        if (sign >= 0) {                                                                \
            int m = k < n ? k : n;                                                      \
            for (int i = 0; i < m; i++)                                                 \
                dst[i] = (DT)src[i];                                                    \
            for (int i = m; i < k; i++)                                                 \
                dst[i] = FILL;                                                          \
        } else if (k > n) {                                                             \
            int f = k - n;                                                              \
            for (int i = 0; i < f; i++)                                                 \
                dst[i] = FILL;                                                          \
            for (int i = 0; i < n; i++)                                                 \
                dst[f + i] = (DT)src[i];                                                \
        } else {                                                                        \
            const ST *s = src + (n - k);                                                \
            for (int i = 0; i < k; i++)                                                 \
                dst[i] = (DT)s[i];                                                      \
        }                                                                               \
    }

/* Exactly k elements are written, or none when k <= 0, so k is the magnitude of the count and only
   sign picks the end; a sign of 0 takes a prefix. With n = 3 and k = 5, a prefix copies to
   dst[0..2] and fills 3 and 4, while a suffix has f = 2, fills 0 and 1 and copies to 2..4. With n
   = 3 and k = 2, a suffix reads from src + 1. Clamping n to 0 matters: a negative n would make m
   negative and start the fill loop before dst. The takem instance widens int elements to double as
   it copies. */
TAKE_VECTOR(takei, int, int, 0)
TAKE_VECTOR(taked, double, double, 0.0)
TAKE_VECTOR(takec, char, char, ' ')
TAKE_VECTOR(takem, double, int, 0.0)

/* Matrix take.  Result (i, j) comes from source (i + rs, j + cs), where rs
 * and cs are the shifts of the axes with a negative count and 0 otherwise;
 * every position outside the source is fill.  The index arithmetic is done
 * in long long, so no combination of extents and shifts overflows. */
#define TAKE_MATRIX(name, DT, ST, FILL)                                                 \
    void name(DT *dst, const int *counts, const ST *src, int rows, int cols,            \
              int rowshift, int colshift, const int *dims, const int *dststrides,       \
              const int *srcstrides)                                                    \
    {                                                                                   \
        int R = dims[2], C = dims[3];                                                   \
        long long rs = counts[0] < 0 ? rowshift : 0;                                    \
        long long cs = counts[1] < 0 ? colshift : 0;                                    \
        long long ds = dststrides[0], ss = srcstrides[0];                               \
        if (R <= 0 || C <= 0)                                                           \
            return;                                                                     \
        /* Result columns lo .. hi - 1 are copied, the others filled. */                \
        long long lo = cs < 0 ? -cs : 0;                                                \
        long long hi = (long long)cols - cs;                                            \
        if (hi > C)                                                                     \
            hi = C;                                                                     \
        if (lo > C)                                                                     \
            lo = C;                                                                     \
        if (hi < lo)                                                                    \
            hi = lo;                                                                    \
        for (int i = 0; i < R; i++) {                                                   \
            DT *d = dst + i * ds;                                                       \
            long long si = i + rs;                                                      \
            if (si < 0 || si >= rows) {                                                 \
                for (int j = 0; j < C; j++)                                             \
                    d[j] = FILL;                                                        \
                continue;                                                               \
            }                                                                           \
            const ST *s = src + si * ss;                                                \
            for (long long j = 0; j < lo; j++)                                          \
                d[j] = FILL;                                                            \
            for (long long j = lo; j < hi; j++)                                         \
                d[j] = (DT)s[j + cs];                                                   \
            for (long long j = hi; j < C; j++)                                          \
                d[j] = FILL;                                                            \
        }                                                                               \
    }

TAKE_MATRIX(tak2i, int, int, 0)
TAKE_MATRIX(tak2d, double, double, 0.0)
TAKE_MATRIX(tak2c, char, char, ' ')
TAKE_MATRIX(tak2m, double, int, 0.0)
