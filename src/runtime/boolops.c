/* Packed booleans read without unpacking: counts, row and column
 * reductions of bit-stream matrices, plus- and parity scans, the first 0 or
 * 1, membership and index-of.
 *
 * Runs of bits are read 32 at a time from any bit position (a row of a
 * matrix may start mid-word), and exactly the bits of the run are looked
 * at: the last partial word is masked, whatever its tail holds.  Packed
 * results are ORed into a destination the caller has zeroed.
 */
#include "kav3lib.h"

#include <limits.h>

_Static_assert(UINT_MAX == 0xffffffffu, "the packed layout needs a 32-bit unsigned int");

typedef unsigned int word_t;
typedef long long pos_t;

#define TOP 0x80000000u

static inline word_t lead(int k)
{
    return k <= 0 ? 0u : k >= 32 ? ~0u : ~0u << (32 - k);
}

static inline word_t ld(const int *p, pos_t i) { return ((const word_t *)p)[i]; }
static inline void st(int *p, pos_t i, word_t v) { ((word_t *)p)[i] = v; }
static inline int ones(word_t x) { return __builtin_popcount(x); }
/* Leading zero bits of a nonzero word. */
static inline int lz(word_t x) { return __builtin_clz(x); }

/* The k bits (1 to 32) of s from position pos on, left-aligned, the rest
 * zero; reads only the words holding them. */
static word_t fetch(const int *s, pos_t pos, int k)
{
    unsigned b = (unsigned)(pos & 31);
    pos_t w = pos >> 5;
    word_t x = ld(s, w) << b;
    if (b != 0 && b + (unsigned)k > 32)
        x |= ld(s, w + 1) >> (32 - b);
    return x & lead(k);
}

/* ORs the k left-aligned bits of x into dst from position pos on. */
static void or_bits(int *dst, pos_t pos, word_t x, int k)
{
    unsigned b = (unsigned)(pos & 31);
    pos_t w = pos >> 5;
    st(dst, w, ld(dst, w) | (x >> b));
    if (b != 0 && b + (unsigned)k > 32)
        st(dst, w + 1, ld(dst, w + 1) | (x << (32 - b)));
}

static void set_bit(int *dst, pos_t i)
{
    st(dst, i >> 5, ld(dst, i >> 5) | (TOP >> (i & 31)));
}

/* The length of the chunk that starts done bits into a run of len bits. */
static inline int chunk(pos_t len, pos_t done)
{
    return len - done < 32 ? (int)(len - done) : 32;
}

static pos_t count_run(const int *s, pos_t pos, pos_t len)
{
    pos_t c = 0;
    for (pos_t done = 0; done < len; done += 32) {
        int k = chunk(len, done);
        c += ones(fetch(s, pos + done, k));
    }
    return c;
}

static int any_one(const int *s, pos_t pos, pos_t len)
{
    for (pos_t done = 0; done < len; done += 32) {
        int k = chunk(len, done);
        if (fetch(s, pos + done, k) != 0)
            return 1;
    }
    return 0;
}

static int all_ones(const int *s, pos_t pos, pos_t len)
{
    for (pos_t done = 0; done < len; done += 32) {
        int k = chunk(len, done);
        if (fetch(s, pos + done, k) != lead(k))
            return 0;
    }
    return 1;
}

/* Position of the first bit among n that equals want (0 or 1), n when
 * there is none.  Words that hold no such bit are skipped whole. */
static pos_t first_bit(const int *bits, pos_t n, int want)
{
    word_t flip = want ? 0u : ~0u;
    pos_t full = n >> 5;
    for (pos_t w = 0; w < full; w++) {
        word_t x = ld(bits, w) ^ flip;
        if (x != 0)
            return w * 32 + lz(x);
    }
    int r = (int)(n & 31);
    if (r != 0) {
        word_t x = (ld(bits, full) ^ flip) & lead(r);
        if (x != 0)
            return full * 32 + lz(x);
    }
    return n;
}

/* ---- counts and reductions ---------------------------------------------- */

int no_of_ones(int n, const int *bits)
{
    return n > 0 ? (int)count_run(bits, 0, n) : 0;
}

int count3b0(int word, int k, int acc)
{
    return k < 1 ? acc : acc + ones((word_t)word & lead(k));
}

int count32b(int word, int acc)
{
    return acc + ones((word_t)word);
}

int breduct0(const int *bits, int n)
{
    return no_of_ones(n, bits);
}

void breductv(int *dst, const int *src, int rows, int cols)
{
    for (pos_t i = 0; i < rows; i++)
        dst[i] = cols > 0 ? (int)count_run(src, i * cols, cols) : 0;
}

void aplbit0(int *dst, int unused, int rows, int cols, const int *src)
{
    (void)unused;
    if (cols < 1)
        return;
    for (pos_t i = 0; i < rows; i++)
        if (any_one(src, i * cols, cols))
            set_bit(dst, i);
}

void aplbit1(int rows, int cols, int *dst, const int *src)
{
    for (pos_t i = 0; i < rows; i++)
        if (cols < 1 || all_ones(src, i * cols, cols))
            set_bit(dst, i);
}

/* Columns are reduced 32 at a time: the chunk of each row under result
 * word c0 / 32 is combined into an accumulator until it is decided. */
void aplbit2(int cols, int rows, int *dst, const int *src)
{
    if (rows < 1)
        return;
    for (pos_t c0 = 0; c0 < cols; c0 += 32) {
        int k = chunk(cols, c0);
        word_t acc = 0;
        for (pos_t r = 0; r < rows && acc != lead(k); r++)
            acc |= fetch(src, r * cols + c0, k);
        or_bits(dst, c0, acc, k);
    }
}

void aplbit3(int cols, int rows, int *dst, const int *src)
{
    for (pos_t c0 = 0; c0 < cols; c0 += 32) {
        int k = chunk(cols, c0);
        word_t acc = lead(k);
        for (pos_t r = 0; r < rows && acc != 0; r++)
            acc &= fetch(src, r * cols + c0, k);
        or_bits(dst, c0, acc, k);
    }
}

/* ---- scans -------------------------------------------------------------- */

void bscan0(int *dst, const int *src, int n)
{
    int c = 0;
    for (pos_t done = 0; done < n; done += 32) {
        int k = chunk(n, done);
        word_t x = fetch(src, done, k);
        for (int j = 0; j < k; j++, x <<= 1) {
            c += (x & TOP) != 0;
            dst[done + j] = c;
        }
    }
}

/* Bit j of the result (from the top) is the parity of bits 0 to j of x. */
static word_t prefix_parity(word_t x)
{
    x ^= x >> 1;
    x ^= x >> 2;
    x ^= x >> 4;
    x ^= x >> 8;
    x ^= x >> 16;
    return x;
}

/* ORs the parity scan of the len bits of src from pos into dst at the same
 * positions, the parity starting at 0. */
static void scan_run(int *dst, const int *src, pos_t pos, pos_t len)
{
    word_t p = 0;
    for (pos_t done = 0; done < len; done += 32) {
        int k = chunk(len, done);
        word_t x = prefix_parity(fetch(src, pos + done, k));
        if (p)
            x = ~x;
        x &= lead(k);
        or_bits(dst, pos + done, x, k);
        p = (x >> (32 - k)) & 1u;
    }
}

void gscan20v(int *dst, const int *src, int count, int n)
{
    (void)n;
    scan_run(dst, src, 0, count);
}

void gscan20m(int *dst, const int *src, int total, int cols)
{
    if (cols < 1)
        return;
    pos_t rows = total / cols;
    for (pos_t r = 0; r < rows; r++)
        scan_run(dst, src, r * cols, cols);
}

void bscan20(int *dst, int *word, unsigned *parity, int dstword, int n, int bit,
             int wordoffset)
{
    if (n <= 0)
        return;
    if (n > 32)
        n = 32;
    word_t x = ld(word, 0);
    word_t p = *parity != 0;
    word_t set = 0;
    for (int s = 0; s < n; s++) {
        p ^= (x >> (31 - s)) & 1u;
        int at = bit + s;
        if (p && at >= 0 && at < 32)
            set |= TOP >> at;
    }
    if (set != 0) {
        pos_t w = (pos_t)dstword + wordoffset;
        st(dst, w, ld(dst, w) | set);
    }
    st(word, 0, n == 32 ? 0u : x << n);
    *parity = p;
}

/* ---- searches ------------------------------------------------------------- */

int findfst0(const int *bits, int n, int origin)
{
    return (int)(origin + (n > 0 ? first_bit(bits, n, 0) : 0));
}

int findfst1(const int *bits, int n, int origin)
{
    return (int)(origin + (n > 0 ? first_bit(bits, n, 1) : 0));
}

int membsp0b(int value, const int *bits, int n)
{
    if (n <= 0 || (value != 0 && value != 1))
        return 0;
    return first_bit(bits, n, value) < n;
}

void bol1idxof(int *dst, int first, const int *right, int n, int origin)
{
    word_t match = first != 0 ? TOP : 0u;
    for (pos_t done = 0; done < n; done += 32) {
        int k = chunk(n, done);
        word_t x = fetch(right, done, k);
        for (int j = 0; j < k; j++, x <<= 1)
            dst[done + j] = (x & TOP) == match ? origin : origin + 1;
    }
}

void boolidxof(int *dst, const int *left, const int *right, int nleft, int nright,
               int origin)
{
    int p0 = findfst0(left, nleft, origin);
    int p1 = findfst1(left, nleft, origin);
    for (pos_t done = 0; done < nright; done += 32) {
        int k = chunk(nright, done);
        word_t x = fetch(right, done, k);
        for (int j = 0; j < k; j++, x <<= 1)
            dst[done + j] = (x & TOP) ? p1 : p0;
    }
}
