/* Fixture of the packed-boolean tests: plain bit access to packed words
 * (32 per word, most significant first), exact-size word arrays, and a
 * small generator whose seed each test sets with BITREF_SEED. */
#ifndef KAV_TEST_BITREF_H
#define KAV_TEST_BITREF_H

#include <stdlib.h>

#define CANARY 0x5A5A5A5A
#define GUARD 2

static const int lengths[] = {0, 1, 31, 32, 33, 63, 64, 65, 95, 96, 97, 200, 257, 1000};
#define NLEN ((int)(sizeof lengths / sizeof lengths[0]))

static unsigned rng = BITREF_SEED;
static inline unsigned rnd(void)
{
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    return rng;
}

static inline unsigned *W(int *p) { return (unsigned *)p; }

static inline int getb(const int *w, long long p)
{
    return (int)((((const unsigned *)w)[p >> 5] >> (31 - (p & 31))) & 1u);
}

static inline void setb(int *w, long long p, int v)
{
    unsigned m = 0x80000000u >> (p & 31);
    if (v)
        W(w)[p >> 5] |= m;
    else
        W(w)[p >> 5] &= ~m;
}

/* The k leading bits of a word set. */
static inline unsigned lead(int k) { return k <= 0 ? 0u : k >= 32 ? ~0u : ~0u << (32 - k); }

static inline int words_for(long long bits) { return (int)((bits + 31) / 32); }

/* An exact-size array of nwords (at least one) words filled with v. */
static inline int *words_of(int nwords, int v)
{
    if (nwords < 1)
        nwords = 1;
    int *p = malloc(sizeof(int) * (size_t)nwords);
    for (int i = 0; i < nwords; i++)
        p[i] = v;
    return p;
}

#endif
