/* Packed booleans: unpacking into numbers, moving and filling runs of bits.
 *
 * Every move is one writer (put) fed by a bit stream: the words of an array
 * read from some bit position, or one pattern word repeated.  The writer
 * composes each destination word from at most two source words, so it works
 * a word at a time at any pair of bit offsets, reads only the source words
 * that hold bits of the run and writes only the destination words that do.
 * All bit work is on unsigned 32-bit words; positions are long long, so
 * 32 x word + bit never overflows.
 */
#include "kav3lib.h"

#include <limits.h>
#include <stddef.h>

_Static_assert(UINT_MAX == 0xffffffffu, "the packed layout needs a 32-bit unsigned int");

typedef unsigned int word_t;
typedef long long pos_t;

/* The k leading bits of a word set, k from 0 to 32. */
static inline word_t lead(int k)
{
    return k <= 0 ? 0u : k >= 32 ? ~0u : ~0u << (32 - k);
}

/* Words are read and written as unsigned int, which may alias int. */
static inline word_t ld(const int *p, pos_t i) { return ((const word_t *)p)[i]; }
static inline void st(int *p, pos_t i, word_t v) { ((word_t *)p)[i] = v; }

/* A source of bits: the words of an array, or (words NULL) the pattern word
 * repeated; every bit read is XORed with flip. */
typedef struct {
    const int *words;
    word_t pattern;
    word_t flip;
} stream;

/* The k bits (1 to 32) of s from position pos on, left-aligned, the rest of
 * the word zero.  Touches s->words only in the words holding those bits. */
static word_t fetch(const stream *s, pos_t pos, int k)
{
    unsigned b = (unsigned)(pos & 31);
    word_t x;
    if (s->words == NULL) {
        x = b ? (s->pattern << b) | (s->pattern >> (32 - b)) : s->pattern;
    } else {
        pos_t w = pos >> 5;
        x = ld(s->words, w) << b;
        if (b != 0 && b + (unsigned)k > 32)
            x |= ld(s->words, w + 1) >> (32 - b);
    }
    return (x ^ s->flip) & lead(k);
}

/* Writes n >= 1 bits of s, from position spos on, to dst from position dpos
 * on.  The first word keeps its bits before dpos and either ORs the run in
 * (or_first) or has all its bits from dpos on replaced; the later words are
 * assigned whole, so the bits after the run are zero in its last word.  No
 * word after the one holding the last bit of the run is touched. */
static void put(int *dst, pos_t dpos, const stream *s, pos_t spos, pos_t n, int or_first)
{
    pos_t w = dpos >> 5;
    int b = (int)(dpos & 31);
    int k = n < 32 - b ? (int)n : 32 - b;
    word_t x = fetch(s, spos, k) >> b;
    word_t old = ld(dst, w);
    st(dst, w, or_first ? old | x : (old & lead(b)) | x);
    for (pos_t done = k; done < n; done += 32) {
        k = n - done < 32 ? (int)(n - done) : 32;
        st(dst, ++w, fetch(s, spos + done, k));
    }
}

/* ---- unpacking ---------------------------------------------------------- */

#define UNPACK(name, T, ONE, ZERO)                                                      \
    static void name(T *out, const int *src, pos_t start, int n)                        \
    {                                                                                   \
        stream s = {src, 0, 0};                                                         \
        for (pos_t done = 0; done < n; done += 32) {                                    \
            int k = n - done < 32 ? (int)(n - done) : 32;                               \
            word_t x = fetch(&s, start + done, k);                                      \
            for (int j = 0; j < k; j++, x <<= 1)                                        \
                out[done + j] = (x & 0x80000000u) ? ONE : ZERO;                         \
        }                                                                               \
    }

UNPACK(unpack_int, int, 1, 0)
UNPACK(unpack_real, double, 1.0, 0.0)

void boolcvi(int *dst, const int *src, int offset, int n)
{
    if (n > 0)
        unpack_int(dst + offset, src, 0, n);
}

void boolcvd(double *dst, const int *src, int offset, int n)
{
    if (n > 0)
        unpack_real(dst + offset, src, 0, n);
}

void boolcv1i(int *dst, const int *src, int position, int start, int n)
{
    (void)position;
    if (n > 0)
        unpack_int(dst, src, start, n);
}

void boolcv1d(double *dst, const int *src, int position, int start, int n)
{
    (void)position;
    if (n > 0)
        unpack_real(dst, src, start, n);
}

/* ---- moves and fills ---------------------------------------------------- */

void bitsmove(int *dst, const int *src, int n, int start)
{
    if (n <= 0)
        return;
    stream s = {src, 0, 0};
    put(dst, 0, &s, start < 0 ? 0 : start, n, 0);
}

/* The appenders at (word, bit): ORed into a first word entered mid-word,
 * whole words from a word boundary. */
static void append_at(int *dst, int word, int bit, const stream *s, int n)
{
    if (n <= 0)
        return;
    pos_t at = (pos_t)word * 32 + bit;
    put(dst, at, s, 0, n, (at & 31) != 0);
}

void bitsmov0(int *dst, const int *src, int word, int n, int bit)
{
    stream s = {src, 0, 0};
    append_at(dst, word, bit, &s, n);
}

void bitsmovc(int *dst, const int *src, int word, int n, int bit)
{
    stream s = {src, 0, ~0u};
    append_at(dst, word, bit, &s, n);
}

void bitsmovs(int *dst, int pattern, int word, int n, int bit)
{
    stream s = {NULL, (word_t)pattern, 0};
    append_at(dst, word, bit, &s, n);
}

void copybits1(int *dst, int bit, int word, int n)
{
    stream s = {NULL, ~0u, 0};
    append_at(dst, word, bit, &s, n);
}

void bitsmov1(int *dst, const int *src, int word, int bit, int n)
{
    if (n <= 0)
        return;
    pos_t at = (pos_t)qw * 32 + qi;
    stream s = {src, 0, 0};
    /* Replacing the cursor word from qi on (rather than ORing into it) keeps
     * the result right also where the caller did not clear that word. */
    put(dst, at, &s, (pos_t)word * 32 + bit, n, 0);
    at += n;
    qw = (int)(at >> 5);
    qi = (int)(at & 31);
}

int all1s(int *dst, int n)
{
    if (n > 0) {
        stream ones = {NULL, ~0u, 0};
        put(dst, 0, &ones, 0, n, 0);
    }
    return n / 32;
}

void wrapmove(int *dst, const int *src, int n, int m)
{
    if (n <= 0)
        return;
    if (m < 1) {
        /* Reshaping an empty vector gives fill elements: zeros. */
        stream zeros = {NULL, 0, 0};
        put(dst, 0, &zeros, 0, n, 0);
        return;
    }
    stream s = {src, 0, 0};
    pos_t len = m < n ? m : n;
    put(dst, 0, &s, 0, len, 0);
    /* The filled prefix holds whole periods, so copying it on behind itself
     * continues the cycle; doubling it takes about n / 32 word writes in all.
     * The copy reads bits below len and writes bits from len on, keeping the
     * bits below len of the word it starts in, so it never reads what it
     * wrote. */
    stream d = {dst, 0, 0};
    while (len < n) {
        pos_t more = len < n - len ? len : n - len;
        put(dst, len, &d, 0, more, 0);
        len += more;
    }
}
