/* Reversal of vectors, of the rows of an array and of blocks inside planes,
 * and first-axis rotation of a matrix by one amount per column.  The four
 * members of each family differ only in element types. */
#include "kav3lib.h"

#include <limits.h>
#include <stdint.h>

/* ---- reversal ------------------------------------------------------------ */

#define REVERSE_VECTOR(name, DT, ST)                                                    \
    void name(DT *dst, const ST *src, int n)                                            \
    {                                                                                   \
        for (int k = 0; k < n; k++)                                                     \
            dst[k] = (DT)src[n - 1 - k];                                                \
    }

REVERSE_VECTOR(breversi, int, int)
REVERSE_VECTOR(breversd, double, double)
REVERSE_VECTOR(breversc, char, char)
REVERSE_VECTOR(breversm, double, int)

/* Offsets are formed in long long: base + lastoffset may pass INT_MAX for
 * large arrays even when every element offset is representable. */
#define REVERSE_ROWS(name, DT, ST)                                                      \
    void name(DT *dst, const ST *src, int lastoffset, int base, int pairs,              \
              int rowlength, int odd)                                                   \
    {                                                                                   \
        for (int r = 0; r < pairs; r++) {                                               \
            long long lo = (long long)base + (long long)r * rowlength;                  \
            long long hi = (long long)base + lastoffset - (long long)r * rowlength;     \
            for (int k = 0; k < rowlength; k++) {                                       \
                dst[lo + k] = (DT)src[hi + k];                                          \
                dst[hi + k] = (DT)src[lo + k];                                          \
            }                                                                           \
        }                                                                               \
        if (odd != 0 && pairs >= 0) {                                                   \
            long long mid = (long long)base + (long long)pairs * rowlength;             \
            for (int k = 0; k < rowlength; k++)                                         \
                dst[mid + k] = (DT)src[mid + k];                                        \
        }                                                                               \
    }

REVERSE_ROWS(reversi, int, int)
REVERSE_ROWS(reversd, double, double)
REVERSE_ROWS(reversc, char, char)
REVERSE_ROWS(reversm, double, int)

#define REVERSE_BLOCKS(name, DT, ST)                                                    \
    void name(DT *dst, const ST *src, int planesize, int axislength, int planes,        \
              int blocklength)                                                          \
    {                                                                                   \
        for (int p = 0; p < planes; p++) {                                              \
            long long plane = (long long)p * planesize;                                 \
            for (int b = 0; b < axislength; b++) {                                      \
                DT *d = dst + plane + (long long)b * blocklength;                       \
                long long from = (long long)(axislength - 1 - b) * blocklength;         \
                const ST *s = src + plane + from;                                       \
                for (int k = 0; k < blocklength; k++)                                   \
                    d[k] = (DT)s[k];                                                    \
            }                                                                           \
        }                                                                               \
    }

REVERSE_BLOCKS(areversi, int, int)
REVERSE_BLOCKS(areversd, double, double)
REVERSE_BLOCKS(areversc, char, char)
REVERSE_BLOCKS(areversm, double, int)

/* ---- first-axis rotation --------------------------------------------------- */

/* The first source row of a column rotated by a, in 0 .. rows - 1.  The
 * amount is reduced without negating it, so INT_MIN needs no special case:
 * a negative remainder is the same rotation as remainder + rows. */
static int first_row(int a, int rows)
{
    int r = a % rows;
    return r < 0 ? r + rows : r;
}

/* Column j is written as two straight runs stepping by cols: result rows
 * 0 .. rows - r - 1 from source rows r on, then the rest from source row 0. */
#define ROTATE_COLUMNS(name, DT, ST)                                                    \
    static void name(DT *dst, const int *amounts, const ST *src, int rows, int cols)    \
    {                                                                                   \
        long long step = cols, end = rows * step;                                       \
        for (int j = 0; j < cols; j++) {                                                \
            long long split = first_row(amounts[j], rows) * step;                       \
            long long dp = j;                                                           \
            for (long long sp = j + split; sp < end; sp += step, dp += step)            \
                dst[dp] = (DT)src[sp];                                                  \
            for (long long sp = j; sp < split; sp += step, dp += step)                  \
                dst[dp] = (DT)src[sp];                                                  \
        }                                                                               \
    }

ROTATE_COLUMNS(rotate_int, int, int)
ROTATE_COLUMNS(rotate_double, double, double)
ROTATE_COLUMNS(rotate_char, char, char)
ROTATE_COLUMNS(rotate_int_to_double, double, int)

_Static_assert(sizeof(int) == 4 && UINT_MAX == 0xffffffffu, "packed booleans need 32-bit ints");

/* Bit p of a packed stream, most significant bit of each word first.  The
 * words are int objects read and written through unsigned int, which the
 * aliasing rules allow. */
static int bit_at(const unsigned *w, long long p)
{
    return (int)(((uint32_t)w[p >> 5] >> (31 - (p & 31))) & 1u);
}

static void set_bit(unsigned *w, long long p)
{
    w[p >> 5] |= (uint32_t)0x80000000u >> (p & 31);
}

/* Packed form: element (i, j) is bit i x cols + j; only 1 bits are written. */
static void rotate_bits(int *dst, const int *amounts, const int *src, int rows, int cols)
{
    unsigned *d = (unsigned *)dst;
    const unsigned *s = (const unsigned *)src;
    long long step = cols, end = rows * step;
    for (int j = 0; j < cols; j++) {
        long long split = first_row(amounts[j], rows) * step;
        long long dp = j;
        for (long long sp = j + split; sp < end; sp += step, dp += step)
            if (bit_at(s, sp))
                set_bit(d, dp);
        for (long long sp = j; sp < split; sp += step, dp += step)
            if (bit_at(s, sp))
                set_bit(d, dp);
    }
}

void rotatfxi(int *dst, const int *amounts, const int *src, int isint, int rows, int cols)
{
    if (rows <= 0 || cols <= 0)
        return;
    if (isint)
        rotate_int(dst, amounts, src, rows, cols);
    else
        rotate_bits(dst, amounts, src, rows, cols);
}

void rotatfxd(double *dst, const int *amounts, const double *src, int rows, int cols)
{
    if (rows > 0 && cols > 0)
        rotate_double(dst, amounts, src, rows, cols);
}

void rotatfxc(char *dst, const int *amounts, const char *src, int rows, int cols)
{
    if (rows > 0 && cols > 0)
        rotate_char(dst, amounts, src, rows, cols);
}

void rotatfxm(double *dst, const int *amounts, const int *src, int rows, int cols)
{
    if (rows > 0 && cols > 0)
        rotate_int_to_double(dst, amounts, src, rows, cols);
}
