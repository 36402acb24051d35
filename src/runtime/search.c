/* Membership and index-of of int, double and char vectors.
 *
 * Small arguments are compared directly.  Large ones go through an open
 * hash table built lazily from the searched argument (B for membership, A
 * for index-of): its elements are inserted in order only while a sought
 * value is still missing, so a search that succeeds early never hashes the
 * rest, and the first occurrence of a repeated value is the one kept.
 * The membership of reals is tolerant and searches a sorted copy of B
 * instead (see there).
 *
 * Numeric tables hold every nonzero value in slots 0 .. mask, where 0 marks
 * a free slot; the value 0 (or 0.0 and -0.0) lives in a separate zero slot.
 * So no stored value can be taken for a free mark, and no free mark for a
 * value.  NaNs are never stored and never found.  The mask is the first
 * entry of dvz (int) or dvs (double) above twice the searched length; past
 * the last entry the next powers of two are used, so the load stays below
 * one half and every probe ends at a free slot.
 *
 * The home slot of an int is its low bits, that of a double bits of its
 * low word; values that agree there (whole-number reals, multiples of a
 * large power of two) all probe from the same few slots, and the cost
 * grows with the square of their count.  A table whose probes run far
 * longer than a spread table's is therefore rehashed once with home slots
 * that mix every bit of the value.
 *
 * The character table keeps an occupancy flag per slot beside the codes.
 */
#include "kav3lib.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* Largest mask a numeric table grows to: 2^31 slots always keep a free one,
 * since at most 2^31 - 1 values can be stored. */
#define MASK_CAP 0x7fffffffu
/* Probe steps of the numeric and of the character tables. */
#define PROBE 17u
#define CPROBE 119u

static void *table_alloc(size_t count, size_t size, int zeroed)
{
    void *p = NULL;
    if (count <= SIZE_MAX / size)
        p = zeroed ? calloc(count, size) : malloc(count * size);
    if (p == NULL) {
        printf("* insufficient memery to allocate. *\n");
        exit(1);
    }
    return p;
}

/* The mask of a table searched by n values, and its real-hash shift. */
static uint32_t choose_mask(const int *masks, int n, int *shift)
{
    long long twice = 2LL * n;
    for (int k = 0; k < 20; k++)
        if (masks[k] > twice) {
            *shift = sfr[k];
            return (uint32_t)masks[k];
        }
    uint32_t m = (uint32_t)masks[19];
    while (m < MASK_CAP && (long long)m <= twice)
        m = 2 * m + 1;
    *shift = sfr[19];
    return m;
}

/* origin + k with wrap-around instead of overflow. */
static inline int add_pos(int origin, int k)
{
    return (int)((unsigned)origin + (unsigned)k);
}

static inline void put_word(int *dst, int k, uint32_t w)
{
    memcpy(dst + k, &w, sizeof w);
}

/* Sets bit i (counted from the top of word 0) of the packed dst. */
static inline void or_bit(int *dst, int i)
{
    uint32_t w;
    memcpy(&w, dst + (i >> 5), sizeof w);
    put_word(dst, i >> 5, w | 0x80000000u >> (i & 31));
}

/* True when the product of the lengths is at most limit or either is 1:
 * then a direct search costs no more than building a table. */
static inline int small(int nA, int nB, long long limit)
{
    return (long long)nA * nB <= limit || nA == 1 || nB == 1;
}

/* The tolerant part fails unless both values are finite: an infinite
 * difference less an infinite bound, like a difference of two infinities,
 * is a NaN. */
int tol_equal(double a, double b)
{
    return a == b || fabs(a - b) - KAV_TOLERANCE * fmax(fabs(a), fabs(b)) <= 0;
}

/* ---- hashing ----------------------------------------------------------- */

/* Home slot of a double: its low 32 bits as a signed int, shifted right
 * arithmetically, masked. */
static inline uint32_t real_home(double x, int shift, uint32_t mask)
{
    uint64_t bits;
    memcpy(&bits, &x, sizeof bits);
    uint32_t lo = (uint32_t)bits;
    uint32_t h = (lo & 0x80000000u) ? ~(~lo >> shift) : lo >> shift;
    return h & mask;
}

/* Home slots that mix every bit of the value, for tables whose values pile
 * up on few home slots (whole-number reals share their low 32 bits, ints
 * that are multiples of a large power of two share their low bits). */
static inline uint32_t int_mixed_home(uint32_t v, int bits)
{
    return (v * 0x9e3779b1u) >> (32 - bits);
}

static inline uint32_t real_mixed_home(double x, int bits)
{
    uint64_t u;
    memcpy(&u, &x, sizeof u);
    return (uint32_t)((u * 0x9e3779b97f4a7c15u) >> (64 - bits));
}

/* Searches and insertions fetch the home slot of the element this far
 * ahead, so that the table's cache misses overlap. */
enum { AHEAD = 16 };
#if defined(__GNUC__)
#define PREFETCH(p) __builtin_prefetch(p)
#else
#define PREFETCH(p) ((void)0)
#endif

/* Probe steps a search may take on average before the table switches to
 * the mixed home slots; a well-spread table at load below one half needs
 * about two. */
enum { PROBE_CREDIT = 8, PROBE_SLACK = 4096 };

typedef struct {
    uint32_t v;
    int pos;
} ipair;

typedef struct {
    double v;
    int pos;
} rpair;

/* A numeric table: slots 0 .. mask of SLOT, whose value (KEY) is 0 when
 * free.  credit counts the probe steps still allowed before the values are
 * rehashed with the mixed home slots. */
#define NUM_TABLE_TYPE(P, SLOT)                                                      \
    typedef struct {                                                                 \
        SLOT *t;                                                                     \
        uint32_t mask;                                                               \
        int shift, bits, mixed;                                                      \
        long long credit;                                                            \
    } P;                                                                             \
    static void P##_open(P *h, const int *masks, int n)                              \
    {                                                                                \
        h->mask = choose_mask(masks, n, &h->shift);                                  \
        h->bits = 0;                                                                 \
        while (h->bits < 32 && (h->mask >> h->bits) != 0)                            \
            h->bits++;                                                               \
        h->mixed = 0;                                                                \
        h->credit = PROBE_SLACK;                                                     \
        h->t = table_alloc((size_t)h->mask + 1, sizeof(SLOT), 1);                    \
    }                                                                                \
    static void P##_remix(P *h);

/* Probe for x (nonzero, not NaN); *slot gets the slot holding it (result 1)
 * or the free slot where the probe ended (result 0). */
#define NUM_TABLE_FIND(P, KT, KEY, HOME, MIXED_HOME)                                 \
    static inline int P##_find(P *h, KT x, uint32_t *slot)                           \
    {                                                                                \
        if (h->credit < 0 && !h->mixed)                                              \
            P##_remix(h);                                                            \
        uint32_t s = h->mixed ? MIXED_HOME(x, h->bits) : HOME;                       \
        h->credit += PROBE_CREDIT;                                                   \
        for (;;) {                                                                   \
            KT y = KEY(h->t[s]);                                                     \
            if (y == x) {                                                            \
                *slot = s;                                                           \
                return 1;                                                            \
            }                                                                        \
            if (y == 0) {                                                            \
                *slot = s;                                                           \
                return 0;                                                            \
            }                                                                        \
            s = (s + PROBE) & h->mask;                                               \
            h->credit--;                                                             \
        }                                                                            \
    }

/* Starts fetching the home slot of x. */
#define NUM_TABLE_PREFETCH(P, KT, HOME, MIXED_HOME)                                  \
    static inline void P##_prefetch(const P *h, KT x)                                \
    {                                                                                \
        PREFETCH(&h->t[h->mixed ? MIXED_HOME(x, h->bits) : HOME]);                   \
    }

/* Rehashes every stored value (with its position) by the mixed home slots. */
#define NUM_TABLE_REMIX(P, SLOT, KEY)                                                \
    static void P##_remix(P *h)                                                      \
    {                                                                                \
        SLOT *old = h->t;                                                            \
        h->t = table_alloc((size_t)h->mask + 1, sizeof(SLOT), 1);                    \
        h->mixed = 1;                                                                \
        for (size_t k = 0; k <= h->mask; k++)                                        \
            if (KEY(old[k]) != 0) {                                                  \
                uint32_t s;                                                          \
                P##_find(h, KEY(old[k]), &s);                                        \
                h->t[s] = old[k];                                                    \
            }                                                                        \
        free(old);                                                                   \
    }

#define PLAIN_KEY(e) (e)
#define PAIR_KEY(e) ((e).v)
#define INT_HOME (x & h->mask)
#define REAL_HOME real_home(x, h->shift, h->mask)

NUM_TABLE_TYPE(iset_tab, uint32_t)
NUM_TABLE_FIND(iset_tab, uint32_t, PLAIN_KEY, INT_HOME, int_mixed_home)
NUM_TABLE_PREFETCH(iset_tab, uint32_t, INT_HOME, int_mixed_home)
NUM_TABLE_REMIX(iset_tab, uint32_t, PLAIN_KEY)

NUM_TABLE_TYPE(imap_tab, ipair)
NUM_TABLE_FIND(imap_tab, uint32_t, PAIR_KEY, INT_HOME, int_mixed_home)
NUM_TABLE_PREFETCH(imap_tab, uint32_t, INT_HOME, int_mixed_home)
NUM_TABLE_REMIX(imap_tab, ipair, PAIR_KEY)

/* Character table: the code's slot, probing by 119 past slots taken by
 * other codes. */
typedef struct {
    unsigned char used[256];
    unsigned char code[256];
    int pos[256];
} ctable;

static inline int char_find(const ctable *t, unsigned c, unsigned *slot)
{
    unsigned s = c;
    while (t->used[s]) {
        if (t->code[s] == c) {
            *slot = s;
            return 1;
        }
        s = (s + CPROBE) & 255u;
    }
    *slot = s;
    return 0;
}

/* ---- membership ---------------------------------------------------------- */

/* Packs bit expression BIT (which may use i) for i below nA into dst. */
#define GATHER_BITS(dst, nA, BIT)                                                    \
    do {                                                                             \
        uint32_t w_ = 0;                                                             \
        for (int i = 0; i < (nA); i++) {                                             \
            w_ = (w_ << 1) | (uint32_t)(BIT);                                        \
            if ((i & 31) == 31) {                                                    \
                put_word((dst), i >> 5, w_);                                         \
                w_ = 0;                                                              \
            }                                                                        \
        }                                                                            \
        if ((nA) & 31)                                                               \
            put_word((dst), (nA) >> 5, w_ << (32 - ((nA) & 31)));                    \
    } while (0)

/* 1 when a occurs among the n elements of B (compared as KT). */
#define DIRECT_MEMBER(name, TA, TB, KT)                                              \
    static inline int name(TA a, const TB *B, int n)                                 \
    {                                                                                \
        KT x = (KT)a;                                                                \
        for (int k = 0; k < n; k++)                                                  \
            if ((KT)B[k] == x)                                                       \
                return 1;                                                            \
        return 0;                                                                    \
    }

DIRECT_MEMBER(member_ii, int, int, int)
DIRECT_MEMBER(member_cc, char, char, char)

/* Lazily built set of the int values of B. */
typedef struct {
    iset_tab tab;
    int zero;    /* 0 is among the inserted values */
    int next, n; /* B[next] .. B[n - 1] are not inserted yet */
    const int *B;
} iset;

static inline int iset_has(iset *h, uint32_t a)
{
    uint32_t s;
    int hit = a == 0 ? h->zero : iset_tab_find(&h->tab, a, &s);
    while (!hit && h->next < h->n) {
        if (h->next + AHEAD < h->n)
            iset_tab_prefetch(&h->tab, (uint32_t)h->B[h->next + AHEAD]);
        uint32_t b = (uint32_t)h->B[h->next++];
        if (b == 0)
            h->zero = 1;
        else if (!iset_tab_find(&h->tab, b, &s))
            h->tab.t[s] = b;
        hit = b == a;
    }
    return hit;
}

/* The same for characters. */
typedef struct {
    ctable t;
    int next, n;
    const char *B;
} cset;

static inline int cset_has(cset *h, unsigned a)
{
    unsigned s;
    int hit = char_find(&h->t, a, &s);
    while (!hit && h->next < h->n) {
        unsigned b = (unsigned char)h->B[h->next++];
        if (!char_find(&h->t, b, &s)) {
            h->t.used[s] = 1;
            h->t.code[s] = (unsigned char)b;
        }
        hit = b == a;
    }
    return hit;
}

/* The rest of A from element i on, once every element of B is in the
 * table: the same probes as iset_has with the table's state held in
 * locals, so that the stores into dst do not make the compiler reload it.
 * w holds the bits of the elements before i in their word. */
static void iset_probe_rest(iset *h, int *dst, const int *A, int i, int nA, uint32_t w)
{
    const uint32_t mask = h->tab.mask;
    const int bits = h->tab.bits, zero = h->zero;
    uint32_t *t = h->tab.t;
    int mixed = h->tab.mixed;
    long long credit = h->tab.credit;
    /* The words from element i on start as the bits so far, then zeros;
     * each element found sets its bit (a store only on a hit is cheaper
     * than shifting every bit into a word). */
    if (i < nA || (i & 31))
        put_word(dst, i >> 5, (i & 31) ? w << (32 - (i & 31)) : 0);
    for (int k = (i >> 5) + 1; k < (nA + 31) >> 5; k++)
        put_word(dst, k, 0);
    for (; i < nA; i++) {
        if (credit < 0 && !mixed) {
            h->tab.credit = credit;
            iset_tab_remix(&h->tab);
            t = h->tab.t;
            mixed = 1;
        }
        if (i + AHEAD < nA) {
            uint32_t y = (uint32_t)A[i + AHEAD];
            PREFETCH(&t[mixed ? int_mixed_home(y, bits) : y & mask]);
        }
        uint32_t x = (uint32_t)A[i];
        uint32_t hit = (uint32_t)zero;
        if (x != 0) {
            uint32_t s = mixed ? int_mixed_home(x, bits) : x & mask;
            credit += PROBE_CREDIT;
            uint32_t y;
            while ((y = t[s]) != x && y != 0) {
                s = (s + PROBE) & mask;
                credit--;
            }
            hit = y != 0;
        }
        if (hit)
            or_bit(dst, i);
    }
}

void membspi(int *dst, const int *A, int nA, const int *B, int nB)
{
    if (nA < 0)
        nA = 0;
    if (nB < 0)
        nB = 0;
    if (small(nA, nB, 1023)) {
        GATHER_BITS(dst, nA, member_ii(A[i], B, nB));
        return;
    }
    iset h = {0};
    iset_tab_open(&h.tab, dvz, nB);
    h.n = nB;
    h.B = B;
    /* While part of B is not yet in the table. */
    int i = 0;
    uint32_t w = 0;
    for (; i < nA && h.next < h.n; i++) {
        if (i + AHEAD < nA)
            iset_tab_prefetch(&h.tab, (uint32_t)A[i + AHEAD]);
        w = (w << 1) | (uint32_t)iset_has(&h, (uint32_t)A[i]);
        if ((i & 31) == 31) {
            put_word(dst, i >> 5, w);
            w = 0;
        }
    }
    iset_probe_rest(&h, dst, A, i, nA, w);
    free(h.tab.t);
}

/* ---- tolerant membership of reals --------------------------------------
 *
 * A pair with a real side is equal by tol_equal.  For a fixed x,
 * |x - b| - KAV_TOLERANCE * max(|x|, |b|) grows as b moves away from x on
 * either side, so when some element of B equals x, one of the two nearest
 * to it on each side does.  Large arguments therefore search a sorted copy
 * of B without its NaNs (which equal nothing) and test the two elements
 * around the place of x; an infinity equals only itself, which sorts next
 * to it. */

/* 1 when a equals some of the n elements of B. */
#define TOLERANT_MEMBER(name, TA, TB)                                                \
    static inline int name(TA a, const TB *B, int n)                                 \
    {                                                                                \
        for (int k = 0; k < n; k++)                                                  \
            if (tol_equal((double)a, (double)B[k]))                                  \
                return 1;                                                            \
        return 0;                                                                    \
    }

TOLERANT_MEMBER(member_dd, double, double)
TOLERANT_MEMBER(member_id, int, double)
TOLERANT_MEMBER(member_di, double, int)

static int compare_reals(const void *p, const void *q)
{
    double a = *(const double *)p, b = *(const double *)q;
    return (a > b) - (a < b);
}

/* The elements of B, NaNs left out, in ascending order. */
typedef struct {
    double *v;
    int n;
} sorted_reals;

#define SORTED_COPY(name, TB)                                                        \
    static sorted_reals name(const TB *B, int nB)                                    \
    {                                                                                \
        sorted_reals s = {table_alloc((size_t)nB, sizeof(double), 0), 0};            \
        for (int k = 0; k < nB; k++) {                                               \
            double b = (double)B[k];                                                 \
            if (b == b)                                                              \
                s.v[s.n++] = b;                                                      \
        }                                                                            \
        qsort(s.v, (size_t)s.n, sizeof(double), compare_reals);                      \
        return s;                                                                    \
    }

SORTED_COPY(sorted_of_reals, double)
SORTED_COPY(sorted_of_ints, int)

static inline int sorted_has(const sorted_reals *s, double x)
{
    const double *v = s->v;
    int n = s->n;
    if (n == 0 || x != x)
        return 0;
    /* p: the first place whose element is not below x (n when none). */
    const double *base = v;
    for (int len = n; len > 1; len -= len >> 1)
        base = base[len >> 1] < x ? base + (len >> 1) : base;
    int p = (int)(base - v) + (*base < x);
    return (p < n && tol_equal(x, v[p])) || (p > 0 && tol_equal(x, v[p - 1]));
}

/* The real and mixed forms: TA, TB the element types, SORTED the sorted
 * copy of B, DIRECT the direct membership test. */
#define MEMBER_REAL(name, TA, TB, SORTED, DIRECT)                                    \
    void name(int *dst, const TA *A, int nA, const TB *B, int nB)                    \
    {                                                                                \
        if (nA < 0)                                                                  \
            nA = 0;                                                                  \
        if (nB < 0)                                                                  \
            nB = 0;                                                                  \
        if (small(nA, nB, 1023)) {                                                   \
            GATHER_BITS(dst, nA, DIRECT(A[i], B, nB));                               \
            return;                                                                  \
        }                                                                            \
        sorted_reals s = SORTED(B, nB);                                              \
        GATHER_BITS(dst, nA, sorted_has(&s, (double)A[i]));                          \
        free(s.v);                                                                   \
    }

MEMBER_REAL(membspd, double, double, sorted_of_reals, member_dd)
MEMBER_REAL(membspn, int, double, sorted_of_reals, member_id)
MEMBER_REAL(membspm, double, int, sorted_of_ints, member_di)

void membspc(int *dst, const char *A, int nA, const char *B, int nB)
{
    if (nA < 0)
        nA = 0;
    if (nB < 0)
        nB = 0;
    if (small(nA, nB, 511)) {
        GATHER_BITS(dst, nA, member_cc(A[i], B, nB));
        return;
    }
    cset h;
    memset(h.t.used, 0, sizeof h.t.used);
    h.next = 0;
    h.n = nB;
    h.B = B;
    GATHER_BITS(dst, nA, cset_has(&h, (unsigned char)A[i]));
}

/* ---- index-of ------------------------------------------------------------ */

/* origin + the first position of b among the n elements of A, compared as
 * KT; origin + n when there is none. */
#define DIRECT_INDEX(name, TA, TB, KT)                                               \
    static inline int name(const TA *A, int n, TB b, int origin)                     \
    {                                                                                \
        KT x = (KT)b;                                                                \
        int k = 0;                                                                   \
        while (k < n && (KT)A[k] != x)                                               \
            k++;                                                                     \
        return add_pos(origin, k);                                                   \
    }

DIRECT_INDEX(index_ii, int, int, int)
DIRECT_INDEX(index_cc, char, char, char)

/* The same for reals, tolerantly: origin + the first k with A[k] within
 * the tolerance of b. */
#define TOLERANT_INDEX(name, TA, TB)                                                 \
    static inline int name(const TA *A, int n, TB b, int origin)                     \
    {                                                                                \
        double x = (double)b;                                                        \
        int k = 0;                                                                   \
        while (k < n && !tol_equal((double)A[k], x))                                 \
            k++;                                                                     \
        return add_pos(origin, k);                                                   \
    }

TOLERANT_INDEX(index_dd, double, double)
TOLERANT_INDEX(index_id, int, double)
TOLERANT_INDEX(index_di, double, int)

/* The pages of a new table stay mapped to the zero page until written:
 * a probe that reads a slot first faults twice on its page, on the read
 * and on the first write.  Writing one byte of each page first faults
 * each once, in order. */
static void touch_pages(void *p, size_t bytes)
{
    volatile unsigned char *b = p;
    for (size_t k = 0; k < bytes; k += 4096)
        b[k] = 0;
}

/* Lazily built map from the int values of A to their first positions. */
typedef struct {
    imap_tab tab;
    int haszero, zeropos;
    int next, n, origin; /* A[next] .. A[n - 1] are not inserted yet */
    const int *A;
} imap;

static inline int imap_pos(imap *h, uint32_t b)
{
    uint32_t s;
    if (b == 0) {
        if (h->haszero)
            return h->zeropos;
    } else if (imap_tab_find(&h->tab, b, &s))
        return h->tab.t[s].pos;
    while (h->next < h->n) {
        if (h->next + AHEAD < h->n)
            imap_tab_prefetch(&h->tab, (uint32_t)h->A[h->next + AHEAD]);
        uint32_t a = (uint32_t)h->A[h->next];
        int p = add_pos(h->origin, h->next++);
        if (a == 0) {
            if (!h->haszero) {
                h->haszero = 1;
                h->zeropos = p;
            }
        } else if (!imap_tab_find(&h->tab, a, &s)) {
            h->tab.t[s].v = a;
            h->tab.t[s].pos = p;
        }
        if (a == b)
            return p;
    }
    return add_pos(h->origin, h->n);
}

/* Tolerant map of the real values of A to their first positions.  The bit
 * patterns of two reals of one sign within the tolerance, read as
 * integers, differ by fewer than 2^10 (the tolerance is about 900 units in
 * the last place), so with their low 11 bits cut (the key) they are equal
 * or neighbours: every distinct nonzero
 * finite value is kept under its key, and a search walks the chains of
 * the sought key and of its two neighbours, taking the first position of
 * a tolerantly equal value there.  Tolerance is not transitive, so no
 * value stands for another.  Beside the table are the first positions of
 * the values the test treats apart: 0 equals only 0, an infinity only
 * itself; a NaN equals nothing.  Values are inserted lazily, in order,
 * while a sought value is still missing. */
typedef struct {
    rpair *t; /* slots 0 .. mask, v 0 when free */
    uint32_t mask;
    int bits;
    int zero, posinf, neginf; /* first positions among the inserted, -1 none */
    int next, n;                      /* A[next] .. A[n - 1] are not inserted yet */
} tmap;

enum { KEY_CUT = 11 };

/* The magnitude's bits cut by KEY_CUT, then the sign: the neighbours of a
 * key are key - 2 and key + 2. */
static inline uint64_t tol_key(double x)
{
    uint64_t u;
    memcpy(&u, &x, sizeof u);
    return ((u & 0x7fffffffffffffffu) >> KEY_CUT) << 1 | u >> 63;
}

static inline uint32_t tmap_home(const tmap *h, uint64_t key)
{
    return (uint32_t)((key * 0x9e3779b97f4a7c15u) >> (64 - h->bits)) & h->mask;
}

static void tmap_open(tmap *h, int n)
{
    int shift;
    h->mask = choose_mask(dvs, n, &shift);
    h->bits = 0;
    while (h->bits < 32 && (h->mask >> h->bits) != 0)
        h->bits++;
    h->t = table_alloc((size_t)h->mask + 1, sizeof(rpair), 1);
    touch_pages(h->t, ((size_t)h->mask + 1) * sizeof(rpair));
    h->zero = h->posinf = h->neginf = -1;
    h->next = 0;
    h->n = n;
}

/* The first position, or best, of a value tolerantly equal to b in the
 * chain that starts at the home slot of key. */
static inline int tmap_chain(const tmap *h, uint64_t key, double b, int best)
{
    for (uint32_t s = tmap_home(h, key);; s = (s + 1) & h->mask) {
        const rpair *e = &h->t[s];
        if (e->v == 0.0)
            return best;
        if ((best < 0 || e->pos < best) && tol_equal(e->v, b))
            best = e->pos;
    }
}

/* The first position of a value tolerantly equal to b (not a NaN) among
 * the inserted ones, -1 none. */
static inline int tmap_known(const tmap *h, double b)
{
    if (b == 0.0)
        return h->zero;
    if (isinf(b))
        return b > 0 ? h->posinf : h->neginf;
    const uint64_t k = tol_key(b);
    int best = tmap_chain(h, k, b, -1);
    best = tmap_chain(h, k - 2, b, best);
    return tmap_chain(h, k + 2, b, best);
}

/* Inserts a at position p; a value already held keeps its first position. */
static inline void tmap_insert(tmap *h, double a, int p)
{
    if (a != a)
        return;
    int *first = a == 0.0 ? &h->zero : !isinf(a) ? NULL : a > 0 ? &h->posinf : &h->neginf;
    if (first != NULL) {
        if (*first < 0)
            *first = p;
        return;
    }
    uint32_t s = tmap_home(h, tol_key(a));
    while (h->t[s].v != 0.0) {
        if (h->t[s].v == a)
            return;
        s = (s + 1) & h->mask;
    }
    h->t[s].v = a;
    h->t[s].pos = p;
}

/* The first position of b in A (of element type TA), or n. */
#define TOLERANT_POS(name, TA)                                                       \
    static int name(tmap *h, const TA *A, double b)                                  \
    {                                                                                \
        if (b != b)                                                                  \
            return h->n;                                                             \
        const int p = tmap_known(h, b);                                              \
        if (p >= 0)                                                                  \
            return p;                                                                \
        while (h->next < h->n) {                                                     \
            const int i = h->next++;                                                 \
            const double a = (double)A[i];                                           \
            tmap_insert(h, a, i);                                                    \
            if (tol_equal(a, b))                                                     \
                return i;                                                            \
        }                                                                            \
        return h->n;                                                                 \
    }

TOLERANT_POS(dmap_pos, double)
TOLERANT_POS(nmap_pos, int)

/* The same for characters. */
typedef struct {
    ctable t;
    int next, n, origin;
    const char *A;
} cmap;

static inline int cmap_pos(cmap *h, unsigned b)
{
    unsigned s;
    if (char_find(&h->t, b, &s))
        return h->t.pos[s];
    while (h->next < h->n) {
        unsigned a = (unsigned char)h->A[h->next];
        int p = add_pos(h->origin, h->next++);
        if (!char_find(&h->t, a, &s)) {
            h->t.used[s] = 1;
            h->t.code[s] = (unsigned char)a;
            h->t.pos[s] = p;
        }
        if (a == b)
            return p;
    }
    return add_pos(h->origin, h->n);
}

void idxofi(int *dst, const int *A, int nA, const int *B, int nB, int origin)
{
    if (nA < 0)
        nA = 0;
    if (small(nA, nB, 1023)) {
        for (int j = 0; j < nB; j++)
            dst[j] = index_ii(A, nA, B[j], origin);
        return;
    }
    imap h = {0};
    imap_tab_open(&h.tab, dvz, nA);
    touch_pages(h.tab.t, ((size_t)h.tab.mask + 1) * sizeof *h.tab.t);
    h.n = nA;
    h.origin = origin;
    h.A = A;
    for (int j = 0; j < nB; j++) {
        if (j + AHEAD < nB)
            imap_tab_prefetch(&h.tab, (uint32_t)B[j + AHEAD]);
        dst[j] = imap_pos(&h, (uint32_t)B[j]);
    }
    free(h.tab.t);
}

/* The double and mixed forms. */
#define INDEX_REAL(name, TA, TB, POS, DIRECT)                                        \
    void name(int *dst, const TA *A, int nA, const TB *B, int nB, int origin)        \
    {                                                                                \
        if (nA < 0)                                                                  \
            nA = 0;                                                                  \
        if (small(nA, nB, 511)) {                                                    \
            for (int j = 0; j < nB; j++)                                             \
                dst[j] = DIRECT(A, nA, B[j], origin);                                \
            return;                                                                  \
        }                                                                            \
        tmap h;                                                                      \
        tmap_open(&h, nA);                                                           \
        for (int j = 0; j < nB; j++)                                                 \
            dst[j] = add_pos(origin, POS(&h, A, (double)B[j]));                      \
        free(h.t);                                                                   \
    }

INDEX_REAL(idxofd, double, double, dmap_pos, index_dd)
INDEX_REAL(idxofn, int, double, nmap_pos, index_id)
INDEX_REAL(idxofm, double, int, dmap_pos, index_di)

void idxofc(int *dst, const char *A, int nA, const char *B, int nB, int origin)
{
    if (nA < 0)
        nA = 0;
    if (small(nA, nB, 511)) {
        for (int j = 0; j < nB; j++)
            dst[j] = index_cc(A, nA, B[j], origin);
        return;
    }
    cmap h;
    memset(h.t.used, 0, sizeof h.t.used);
    h.next = 0;
    h.n = nA;
    h.origin = origin;
    h.A = A;
    for (int j = 0; j < nB; j++)
        dst[j] = cmap_pos(&h, (unsigned char)B[j]);
}
