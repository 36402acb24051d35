/* Packed-boolean unpacking, bit moves and fills, checked against plain
 * unpacked references (arrays of 0/1 ints) at every bit offset and at
 * lengths around word boundaries.  Destinations carry canary words where the
 * contract lets the routine leave words alone, and every array is allocated
 * to its exact size so the sanitizers see any stray access. */
#include <stdlib.h>
#include <string.h>

#include "check.h"
#define BITREF_SEED 0x2545F491u
#include "bitref.h"
#include "kav3lib.h"

char *heap;
int r15;
int th;

/* A packed vector of `bits` random bits (tail zero), exactly sized; the
 * bits also go to ref when it is not NULL. */
static int *random_bits(long long bits, int *ref)
{
    int *p = words_of(words_for(bits), 0);
    for (long long k = 0; k < bits; k++) {
        int b = (int)(rnd() >> 31);
        setb(p, k, b);
        if (ref)
            ref[k] = b;
    }
    return p;
}

/* Checks a destination after a move of n bits to position at: bits [at,
 * at + n) equal want[], the words before at's word equal before[], the bits
 * of at's word before at equal those of before[], the bits after the run up
 * to the end of its last word are zero, and every later word is unchanged.
 * Returns the number of mismatches found. */
static int check_run(const int *dst, const int *before, int nwords, long long at, long long n,
                     const int *want)
{
    int bad = 0;
    long long first = at >> 5;
    long long last = n > 0 ? (at + n - 1) >> 5 : -1;
    for (long long w = 0; w < nwords; w++) {
        if (w < first || w > last) { /* for n = 0 that is every word */
            bad += dst[w] != before[w];
            continue;
        }
        for (long long p = w * 32; p < w * 32 + 32; p++) {
            int got = getb(dst, p);
            int exp = p < at ? getb(before, p) : p < at + n ? want[p - at] : 0;
            bad += got != exp;
        }
    }
    return bad;
}

/* ---- edge cases --------------------------------------------------------- */

static void edge_bitsmove_negative_start(void)
{
    int src[2] = {0x12345678, (int)0xC0000001u};
    int *dst = words_of(3, CANARY);
    bitsmove(dst, src, 33, -1);
    ASSERT(0x12345678, dst[0]);
    ASSERT(0x80000000u, W(dst)[1]);
    ASSERT(CANARY, dst[2]);
    free(dst);
}

static void edge_bitsmove_one_word(void)
{
    int src[2] = {0x12345678, (int)0x9ABCDEF0u};
    int *dst = words_of(2, CANARY);
    bitsmove(dst, src, 32, 5);
    ASSERT(0x468ACF13u, W(dst)[0]);
    ASSERT(CANARY, dst[1]);
    free(dst);
}

static void edge_bitsmov1_cursor(void)
{
    int src[2] = {-1, -1};
    int *dst = words_of(3, 0);
    dst[2] = CANARY;
    qw = 0;
    qi = 7;
    bitsmov1(dst, src, 0, 7, 40);
    ASSERT(1, qw);
    ASSERT(15, qi);
    ASSERT(0x01FFFFFFu, W(dst)[0]);
    ASSERT(0xFFFE0000u, W(dst)[1]);
    ASSERT(CANARY, dst[2]);
    free(dst);
}

static void edge_bitsmovs_one_bit(void)
{
    int *dst = words_of(2, 0);
    dst[1] = CANARY;
    bitsmovs(dst, (int)0xffffffffu, 0, 1, 3);
    ASSERT(0x10000000u, W(dst)[0]);
    ASSERT(CANARY, dst[1]);
    free(dst);
}

static void edge_wrapmove_48(void)
{
    int src[2] = {0, 0};
    setb(src, 39, 1);
    int *dst = words_of(words_for(200), CANARY);
    wrapmove(dst, src, 200, 48);
    ASSERT(getb(src, 39), getb(dst, 135));
    for (int k = 0; k < 200; k++)
        ASSERT(k % 48 == 39, getb(dst, k));
    ASSERT(0, W(dst)[6] & ~lead(200 - 192));
    free(dst);
}

static void edge_all1s_35(void)
{
    int *dst = words_of(3, CANARY);
    ASSERT(1, all1s(dst, 35));
    ASSERT(0xFFFFFFFFu, W(dst)[0]);
    ASSERT(0xE0000000u, W(dst)[1]);
    ASSERT(CANARY, dst[2]);
    free(dst);
}

static void edge_copybits1_straddle(void)
{
    int *dst = words_of(3, CANARY);
    dst[0] = 0x12345670; /* bits 30 and 31 zero */
    copybits1(dst, 30, 0, 3);
    ASSERT(0x12345673, dst[0]);
    ASSERT(0x80000000u, W(dst)[1]);
    ASSERT(CANARY, dst[2]);
    free(dst);
}

static void edge_boolcv1i_37(void)
{
    int *src = random_bits(128, NULL);
    int *dst = words_of(71, CANARY);
    boolcv1i(dst, src, 37, 37, 70);
    for (int k = 0; k < 70; k++)
        ASSERT(getb(src, 37 + k), dst[k]);
    ASSERT(CANARY, dst[70]);
    free(src);
    free(dst);
}

static const struct {
    const char *name;
    void (*run)(void);
} edges[] = {
    {"bitsmove start -1, n 33", edge_bitsmove_negative_start},
    {"bitsmove start 5, n 32", edge_bitsmove_one_word},
    {"bitsmov1 cursor bit 7, start bit 7, n 40", edge_bitsmov1_cursor},
    {"bitsmovs ones, bit 3, n 1", edge_bitsmovs_one_bit},
    {"wrapmove m 48, n 200", edge_wrapmove_48},
    {"all1s 35", edge_all1s_35},
    {"copybits1 offset 30, n 3", edge_copybits1_straddle},
    {"boolcv1i start 37, n 70", edge_boolcv1i_37},
};

static void test_edges(void)
{
    for (size_t i = 0; i < sizeof edges / sizeof edges[0]; i++) {
        int before = check_failures;
        edges[i].run();
        if (check_failures != before)
            printf("  in edge case: %s\n", edges[i].name);
    }
}

/* ---- appending at (word, bit) ------------------------------------------- */

enum { MOV0, MOVC, MOVS0, MOVS1, ONES };
static const char *const kind_names[] = {"bitsmov0", "bitsmovc", "bitsmovs 0", "bitsmovs 1",
                                         "copybits1"};

/* Every offset 0-31 at words 0 and 3, every length: the first word keeps its
 * bits before the offset (and is zero from it on, as the contract asks; at
 * offset 0 it holds garbage, since whole words are copied), the words after
 * the run hold canaries that must survive. */
static void test_appenders(void)
{
    static int ref[1000], want[1000];
    for (int kind = MOV0; kind <= ONES; kind++)
        for (int word = 0; word <= 3; word += 3)
            for (int bit = 0; bit < 32; bit++)
                for (int li = 0; li < NLEN; li++) {
                    int n = lengths[li];
                    int *src = random_bits(n, ref);
                    int nw = word + words_for(bit + n) + GUARD;
                    int *dst = words_of(nw, CANARY);
                    if (bit > 0)
                        W(dst)[word] = (unsigned)CANARY & lead(bit);
                    int *before = words_of(nw, 0);
                    memcpy(before, dst, sizeof(int) * (size_t)nw);
                    for (int k = 0; k < n; k++)
                        want[k] = kind == MOV0    ? ref[k]
                                  : kind == MOVC  ? !ref[k]
                                  : kind == MOVS0 ? 0
                                                  : 1;
                    switch (kind) {
                    case MOV0: bitsmov0(dst, src, word, n, bit); break;
                    case MOVC: bitsmovc(dst, src, word, n, bit); break;
                    case MOVS0: bitsmovs(dst, 0, word, n, bit); break;
                    case MOVS1: bitsmovs(dst, (int)0xffffffffu, word, n, bit); break;
                    default: copybits1(dst, bit, word, n); break;
                    }
                    int bad = check_run(dst, before, nw, 32LL * word + bit, n, want);
                    if (bad)
                        printf("%s word %d bit %d n %d: %d wrong bits\n", kind_names[kind],
                               word, bit, n, bad);
                    ASSERT(0, bad);
                    free(src);
                    free(dst);
                    free(before);
                }
}

/* The packed outer products of logical functions write row k of the result
 * (a copy of R, its complement, or ones) at bit k x |R| for each bit of L, in
 * increasing order, into a cleared result, as the generated code does. */
static void outer(int code, const int *L, int nl, const int *R, int nr, int *Z)
{
    for (int v = 0; v < words_for((long long)nl * nr); v++)
        Z[v] = 0;
    for (int u = 0; u < nl; u++) {
        int j = u * nr, i = j & 31;
        j >>= 5;
        int l = getb(L, u);
        /* what the row is: 0 zeros, 1 copy, 2 complement, 3 ones */
        static const int rows[22][2] = {[12] = {1, 3}, [13] = {0, 1}, [16] = {1, 0},
                                        [17] = {3, 1}, [18] = {2, 3}, [19] = {0, 2},
                                        [20] = {1, 2}, [21] = {2, 1}};
        switch (rows[code][l]) {
        case 1: bitsmov0(Z, R, j, nr, i); break;
        case 2: bitsmovc(Z, R, j, nr, i); break;
        case 3: copybits1(Z, i, j, nr); break;
        default: break;
        }
    }
}

static int apply(int code, int a, int b)
{
    switch (code) {
    case 12: return a | b;
    case 13: return a & b;
    case 16: return a < b;
    case 17: return a <= b;
    case 18: return a >= b;
    case 19: return a > b;
    case 20: return a != b;
    default: return a == b;
    }
}

static const int codes[] = {12, 13, 16, 17, 18, 19, 20, 21};

static void test_outer_products(void)
{
    /* L = 1 0, R = 0 1 1 */
    static const struct {
        int code;
        unsigned want;
    } six[] = {
        {12, 0xEC000000u}, /* 1 1 1 0 1 1 */
        {13, 0x60000000u}, /* 0 1 1 0 0 0 */
        {16, 0x0C000000u}, /* 0 0 0 0 1 1 */
        {17, 0x7C000000u}, /* 0 1 1 1 1 1 */
        {18, 0xF0000000u}, /* 1 1 1 1 0 0 */
        {19, 0x80000000u}, /* 1 0 0 0 0 0 */
        {20, 0x8C000000u}, /* 1 0 0 0 1 1 */
        {21, 0x70000000u}, /* 0 1 1 1 0 0 */
    };
    int L[1] = {(int)0x80000000u}, R[1] = {0x60000000}, Z[1];
    for (size_t c = 0; c < sizeof six / sizeof six[0]; c++) {
        outer(six[c].code, L, 2, R, 3, Z);
        ASSERT(six[c].want, W(Z)[0]);
    }

    static int lref[70], rref[70];
    static const int lens[] = {2, 3, 31, 32, 33, 45, 64, 70};
    for (size_t c = 0; c < sizeof codes / sizeof codes[0]; c++)
        for (size_t a = 0; a < sizeof lens / sizeof lens[0]; a++)
            for (size_t b = 0; b < sizeof lens / sizeof lens[0]; b++) {
                int nl = lens[a], nr = lens[b];
                int *Lb = random_bits(nl, lref), *Rb = random_bits(nr, rref);
                int nz = words_for((long long)nl * nr);
                int *Zb = words_of(nz, 0);
                outer(codes[c], Lb, nl, Rb, nr, Zb);
                int bad = 0;
                for (long long p = 0; p < 32LL * nz; p++) {
                    int exp = p < (long long)nl * nr
                                  ? apply(codes[c], lref[p / nr], rref[p % nr])
                                  : 0;
                    bad += getb(Zb, p) != exp;
                }
                if (bad)
                    printf("outer product %d, %d x %d: %d wrong bits\n", codes[c], nl, nr, bad);
                ASSERT(0, bad);
                free(Lb);
                free(Rb);
                free(Zb);
            }
}

/* ---- the stream appender ------------------------------------------------ */

/* Every cursor bit and source bit 0-31 at two word offsets each, every
 * length.  The cursor word is zero from the cursor on as the contract asks
 * or, in the dirty runs, full of canary bits that the move must replace. */
static void test_bitsmov1(void)
{
    static int ref[1100];
    for (int dirty = 0; dirty <= 1; dirty++)
        for (int qw0 = 0; qw0 <= 2; qw0 += 2)
            for (int qi0 = 0; qi0 < 32; qi0++)
                for (int sw = 0; sw <= 1; sw++)
                    for (int si = 0; si < 32; si++)
                        for (int li = 0; li < NLEN; li++) {
                            int n = lengths[li];
                            long long sbits = 32LL * sw + si + n;
                            int *src = random_bits(sbits, ref);
                            int nw = qw0 + words_for(qi0 + n) + GUARD;
                            int *dst = words_of(nw, CANARY);
                            if (!dirty)
                                W(dst)[qw0] = (unsigned)CANARY & lead(qi0);
                            int *before = words_of(nw, 0);
                            memcpy(before, dst, sizeof(int) * (size_t)nw);
                            qw = qw0;
                            qi = qi0;
                            bitsmov1(dst, src, sw, si, n);
                            long long at = 32LL * qw0 + qi0, end = at + n;
                            ASSERT(end >> 5, qw);
                            ASSERT(end & 31, qi);
                            int bad;
                            if (n == 0)
                                bad = memcmp(dst, before, sizeof(int) * (size_t)nw) != 0;
                            else
                                bad = check_run(dst, before, nw, at, n, ref + 32 * sw + si);
                            if (bad)
                                printf("bitsmov1 dirty %d cursor %d.%d source %d.%d n %d: %d "
                                       "wrong bits\n",
                                       dirty, qw0, qi0, sw, si, n, bad);
                            ASSERT(0, bad);
                            free(src);
                            free(dst);
                            free(before);
                        }
}

/* A run of appends builds one stream, as the rotate and take code does: the
 * destination starts full of canaries, since every append replaces the
 * cursor word from the cursor on. */
static void test_bitsmov1_sequence(void)
{
    enum { SRCBITS = 700, MAXOUT = 4000 };
    static int sref[SRCBITS], want[MAXOUT];
    for (int trial = 0; trial < 200; trial++) {
        int *src = random_bits(SRCBITS, sref);
        int *dst = words_of(words_for(MAXOUT), CANARY);
        int total = 0;
        qw = qi = 0;
        for (int step = 0; step < 12; step++) {
            int from = (int)(rnd() % 300), n = (int)(rnd() % 300);
            if (step % 4 == 3)
                n = (int)(rnd() % 3); /* short and empty runs */
            bitsmov1(dst, src, from >> 5, from & 31, n);
            for (int k = 0; k < n; k++)
                want[total + k] = sref[from + k];
            total += n;
            ASSERT(total >> 5, qw);
            ASSERT(total & 31, qi);
        }
        int bad = 0;
        for (int p = 0; p < total; p++)
            bad += getb(dst, p) != want[p];
        if (total & 31)
            bad += (W(dst)[total >> 5] & ~lead(total & 31)) != 0;
        for (int w = words_for(total); w < words_for(MAXOUT); w++)
            bad += dst[w] != CANARY;
        ASSERT(0, bad);
        free(src);
        free(dst);
    }
}

/* ---- whole-vector moves ------------------------------------------------- */

static void test_bitsmove(void)
{
    static int ref[1200];
    static const int starts[] = {-1,  -7,  0,   1,   2,   3,   4,   5,   6,   7,   8,
                                 9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,
                                 20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,
                                 31,  32,  45,  64,  100, 127};
    for (size_t s = 0; s < sizeof starts / sizeof starts[0]; s++)
        for (int li = 0; li < NLEN; li++) {
            int n = lengths[li], start = starts[s];
            int from = start < 0 ? 0 : start;
            int *src = random_bits((long long)from + n, ref);
            int nw = words_for(n) + GUARD;
            int *dst = words_of(nw, CANARY);
            int *before = words_of(nw, CANARY);
            bitsmove(dst, src, n, start);
            int bad = check_run(dst, before, nw, 0, n, ref + from);
            if (bad)
                printf("bitsmove start %d n %d: %d wrong bits\n", start, n, bad);
            ASSERT(0, bad);
            free(src);
            free(dst);
            free(before);
        }
}

static void test_wrapmove(void)
{
    static int ref[100], want[2000];
    static const int periods[] = {0, 1, 2, 3, 5, 31, 32, 33, 48, 63, 64, 65, 100};
    static const int fills[] = {0, 1, 2, 31, 32, 33, 63, 64, 65, 95, 96, 97, 200, 257, 1000, 2000};
    for (size_t a = 0; a < sizeof periods / sizeof periods[0]; a++)
        for (size_t b = 0; b < sizeof fills / sizeof fills[0]; b++) {
            int m = periods[a], n = fills[b];
            int *src = random_bits(m, ref);
            for (int k = 0; k < n; k++)
                want[k] = m > 0 ? ref[k % m] : 0;
            int nw = words_for(n) + GUARD;
            int *dst = words_of(nw, CANARY);
            int *before = words_of(nw, CANARY);
            wrapmove(dst, src, n, m);
            int bad = check_run(dst, before, nw, 0, n, want);
            if (bad)
                printf("wrapmove m %d n %d: %d wrong bits\n", m, n, bad);
            ASSERT(0, bad);
            free(src);
            free(dst);
            free(before);
        }
}

static void test_all1s(void)
{
    static int want[1000];
    for (int k = 0; k < 1000; k++)
        want[k] = 1;
    for (int li = 0; li < NLEN; li++) {
        int n = lengths[li];
        int nw = words_for(n) + GUARD;
        int *dst = words_of(nw, CANARY);
        int *before = words_of(nw, CANARY);
        ASSERT(n / 32, all1s(dst, n));
        ASSERT(0, check_run(dst, before, nw, 0, n, want));
        free(dst);
        free(before);
    }
}

/* ---- unpacking ---------------------------------------------------------- */

static void test_unpack(void)
{
    static int ref[1100];
    for (int offset = 0; offset <= 5; offset += 5)
        for (int li = 0; li < NLEN; li++) {
            int n = lengths[li];
            int *src = random_bits(n, ref);
            int *zi = words_of(offset + n + 1, -7);
            double *zd = malloc(sizeof(double) * (size_t)(offset + n + 1));
            for (int k = 0; k < offset + n + 1; k++)
                zd[k] = -7.25;
            boolcvi(zi, src, offset, n);
            boolcvd(zd, src, offset, n);
            int bad = 0;
            for (int k = 0; k < offset + n + 1; k++) {
                int in = k >= offset && k < offset + n;
                bad += zi[k] != (in ? ref[k - offset] : -7);
                bad += zd[k] != (in ? (double)ref[k - offset] : -7.25);
            }
            if (bad)
                printf("boolcvi/boolcvd offset %d n %d: %d wrong\n", offset, n, bad);
            ASSERT(0, bad);
            free(src);
            free(zi);
            free(zd);
        }

    /* From any start: the position argument is not read. */
    for (int word = 0; word <= 2; word += 2)
        for (int bit = 0; bit < 32; bit++)
            for (int li = 0; li < NLEN; li++) {
                int n = lengths[li], start = 32 * word + bit;
                int *src = random_bits((long long)start + n, ref);
                int *zi = words_of(n + 1, -7);
                double *zd = malloc(sizeof(double) * (size_t)(n + 1));
                for (int k = 0; k <= n; k++)
                    zd[k] = -7.25;
                boolcv1i(zi, src, start + 17, start, n);
                boolcv1d(zd, src, -1, start, n);
                int bad = (zi[n] != -7) + (zd[n] != -7.25);
                for (int k = 0; k < n; k++)
                    bad += (zi[k] != ref[start + k]) + (zd[k] != (double)ref[start + k]);
                if (bad)
                    printf("boolcv1i/boolcv1d start %d n %d: %d wrong\n", start, n, bad);
                ASSERT(0, bad);
                free(src);
                free(zi);
                free(zd);
            }
}

int main(void)
{
    test_edges();
    test_appenders();
    test_outer_products();
    test_bitsmov1();
    test_bitsmov1_sequence();
    test_bitsmove();
    test_wrapmove();
    test_all1s();
    test_unpack();
    return CHECK_DONE();
}
