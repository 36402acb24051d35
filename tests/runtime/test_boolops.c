/* Packed-boolean counts, reductions, scans and searches, checked against
 * plain unpacked references (arrays of 0/1 ints) for lengths around word
 * boundaries and for bit-stream matrices whose rows start mid-word.  Arrays
 * are allocated to their exact size; packed results are followed by canary
 * words that must survive. */
#include <stdlib.h>
#include <string.h>

#include "check.h"
/* Defined ahead of bitref.h because a macro is visible to a header only if it exists before the
   include. */
#define BITREF_SEED 0x9E3779B9u
#include "bitref.h"
#include "kav3lib.h"

char *heap;
int r15;
int th;

/* Packs ref[0..n) into an exact-size array; the tail bits of the last word
 * are zero, or ones when tail_ones is set. */
static int *pack(const int *ref, long long n, int tail_ones)
{
    int nw = words_for(n);
    int *p = words_of(nw, 0);
    /* The loop covers whole words rather than n bits, so every tail bit gets a definite value. For
       n = 33 in two words, bits 33 to 63 take tail_ones. */
    for (long long k = 0; k < 32LL * nw; k++)
        setb(p, k, k < n ? ref[k] : tail_ones);
    return p;
}

/* Bit generators: each fills ref with n bits of one kind. */
enum { RANDOM, ZEROS, ONES, SPARSE, DENSE, NMODES };
/* Indexed by the enum above, so a new mode needs its name at the same position, ahead of NMODES. */
static const char *const mode_names[] = {"random", "zeros", "ones", "sparse", "dense"};

static void fill(int *ref, long long n, int mode)
{
    for (long long k = 0; k < n; k++) {
        /* One number is drawn per bit in every mode, even ZEROS and ONES, so a fill of n bits
           advances the generator by n whatever the mode. */
        unsigned r = rnd();
        /* RANDOM takes the top bit of the draw. SPARSE sets about one bit in 64, and DENSE is its
           complement, clearing about one in 64. */
        ref[k] = mode == RANDOM   ? (int)(r >> 31)
                 : mode == ZEROS  ? 0
                 : mode == ONES   ? 1
                 : mode == SPARSE ? (r % 64) == 0
                                  : (r % 64) != 0;
    }
}

/* A packed result zeroed for count bits, followed by GUARD canary words. */
static int *result_words(long long count)
{
    int nw = words_for(count) + GUARD;
    int *p = words_of(nw, 0);
    /* The canaries start directly after the last word that count bits need, so a write even one
       word too far changes one of them. */
    for (int w = words_for(count); w < nw; w++)
        p[w] = CANARY;
    return p;
}

/* Mismatches of a packed result against want[0..count): its bits, zero tail
 * bits and intact guard words. */
static int check_packed(const int *z, const int *want, long long count)
{
    int bad = 0, nw = words_for(count);
    /* Bits from count up to the end of the last word are compared with 0, so a result with the
       right bits but a dirty tail still counts as wrong. */
    for (long long p = 0; p < 32LL * nw; p++)
        bad += getb(z, p) != (p < count ? want[p] : 0);
    for (int w = nw; w < nw + GUARD; w++)
        bad += z[w] != CANARY;
    return bad;
}

/* ---- edge cases --------------------------------------------------------- */

static void edge_findfst(void)
{
    int zeros[3] = {0, 0, 0};
    /* A failed search gives origin plus length, here 1 + 70 = 71. */
    ASSERT(71, findfst1(zeros, 70, 1));
    /* The first word is all ones, so the only 0 among the 33 bits is bit 32, the first bit of the
       second word: position 32 with origin 0 and 33 with origin 1. */
    int bits[2] = {-1, 0};
    ASSERT(32, findfst0(bits, 33, 0));
    ASSERT(33, findfst0(bits, 33, 1));
}

static void edge_membsp0b(void)
{
    /* Bit 0 is the most significant bit of a word, so the single 0 here is the very first element.
       The other 39 are ones, 31 in the first word and 8 at the top of the second. */
    int holds0[2] = {0x7FFFFFFF, (int)0xFF000000u};
    ASSERT(1, membsp0b(0, holds0, 40));
    int none[2] = {-1, (int)0xFF000000u}; /* the zero tail holds no elements */
    ASSERT(0, membsp0b(0, none, 40));
}

static void edge_rows_of_32(void)
{
    int m[3] = {1, 0, (int)0x80000000u}; /* the last bit, nothing, the first bit */
    /* The counts start at -1 so that the 0 expected for the empty middle row has to be written,
       not merely left in place. */
    int z[2] = {0, CANARY}, counts[4] = {-1, -1, -1, CANARY};
    aplbit0(z, 1, 3, 32, m);
    /* The rows reduce to 1, 0, 1, packed from the top bit down: binary 101 followed by zeros is
       0xA0000000. */
    ASSERT(0xA0000000u, W(z)[0]);
    ASSERT(CANARY, z[1]);
    breductv(counts, m, 3, 32);
    ASSERT(1, counts[0]);
    ASSERT(0, counts[1]);
    ASSERT(1, counts[2]);
    ASSERT(CANARY, counts[3]);
}

static void edge_gscan20m_rows(void)
{
    /* Row 0 has its first bit set, row 1 none, row 2 only its last: a parity
     * that ran on from row 0 would fill row 1 with ones. */
    int m[4] = {0, 0, 0, 0};
    setb(m, 0, 1);
    setb(m, 119, 1);
    int z[5] = {0, 0, 0, 0, CANARY};
    /* Row 0 becomes forty ones: all of word 0 and the top 8 bits of word 1. Row 1, bits 40 to 79,
       stays 0. Row 2 sets only bit 119, which is bit 23 of word 3, and 0x80000000 >> 23 is
       0x00000100. */
    gscan20m(z, m, 120, 40);
    ASSERT(0xFFFFFFFFu, W(z)[0]);
    ASSERT(0xFF000000u, W(z)[1]);
    ASSERT(0, z[2]);
    ASSERT(0x00000100u, W(z)[3]);
    ASSERT(CANARY, z[4]);
}

static void edge_no_rows(void)
{
    int m[1] = {0};
    int z[3] = {0, 0, CANARY};
    /* With no rows, the column-wise "and" is 1 for each of the 40 columns, giving 32 ones and then
       8, while the "or" below gives 0. The 24 tail bits stay 0 in both cases. */
    aplbit3(40, 0, z, m);
    ASSERT(0xFFFFFFFFu, W(z)[0]);
    ASSERT(0xFF000000u, W(z)[1]);
    ASSERT(CANARY, z[2]);
    int y[3] = {0, 0, CANARY};
    aplbit2(40, 0, y, m);
    ASSERT(0, y[0]);
    ASSERT(0, y[1]);
    ASSERT(CANARY, y[2]);
}

static void edge_bol1idxof(void)
{
    int right[1] = {(int)0xB0000000u}; /* 1 0 1 1 0 */
    int z[6] = {-9, -9, -9, -9, -9, -9};
    /* With a one-element left argument of 1 and origin 0, each 1 on the right is found at 0 and
       each 0 is not found, which gives 1. The sixth element of z must keep its -9. */
    bol1idxof(z, 1, right, 5, 0);
    static const int want[6] = {0, 1, 0, 0, 1, -9};
    for (int k = 0; k < 6; k++)
        ASSERT(want[k], z[k]);
}

static void edge_boolidxof(void)
{
    int left[1] = {(int)0xF8000000u}; /* 1 1 1 1 1 */
    int right[1] = {0x40000000};      /* 0 1 0 */
    int z[4] = {-9, -9, -9, -9};
    /* The left side has no 0, so looking up 0 gives origin plus left length, 1 + 5 = 6, while 1 is
       found at the first position, 1. */
    boolidxof(z, left, right, 5, 3, 1);
    ASSERT(6, z[0]);
    ASSERT(1, z[1]);
    ASSERT(6, z[2]);
    ASSERT(-9, z[3]);
}

/* The name is printed only when its case fails, so it should say enough to identify the inputs. */
static const struct {
    const char *name;
    void (*run)(void);
} edges[] = {
    {"findfst1 on 70 zeros, findfst0 with bit 32 the first 0", edge_findfst},
    {"membsp0b 0 on 40 bits", edge_membsp0b},
    {"aplbit0 and breductv on 3 rows of 32", edge_rows_of_32},
    {"gscan20m on 3 rows of 40", edge_gscan20m_rows},
    {"aplbit3 and aplbit2 with 0 rows", edge_no_rows},
    {"bol1idxof first 1 origin 0", edge_bol1idxof},
    {"boolidxof with an all-ones left", edge_boolidxof},
};

static void test_edges(void)
{
    for (size_t i = 0; i < sizeof edges / sizeof edges[0]; i++) {
        /* A case returns nothing, so a failure is noticed by comparing the failure counter before
           and after the run. */
        int before = check_failures;
        edges[i].run();
        if (check_failures != before)
            printf("  in edge case: %s\n", edges[i].name);
    }
}

/* ---- counts --------------------------------------------------------------- */

static void test_word_counts(void)
{
    /* Each expected value is acc plus the ones among the first k bits from the top. A k of 0 or
       less adds nothing, and a k above 32 counts the whole word. For 0xF0000001, k = 31 misses the
       lowest bit and gives 4, while k = 32 with acc 10 gives 15. */
    static const struct {
        unsigned word;
        int k, acc, want;
    } cases[] = {
        {0xFFFFFFFFu, 0, 7, 7},   {0xFFFFFFFFu, -3, 7, 7}, {0xFFFFFFFFu, 1, 0, 1},
        {0x7FFFFFFFu, 1, 0, 0},   {0xF0000001u, 4, 2, 6},  {0xF0000001u, 31, 0, 4},
        {0xF0000001u, 32, 10, 15}, {0x00000001u, 31, 0, 0}, {0x80000001u, 40, 0, 2},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        ASSERT(cases[i].want, count3b0((int)cases[i].word, cases[i].k, cases[i].acc));
    ASSERT(32 + 5, count32b(-1, 5));
    ASSERT(0, count32b(0, 0));
    ASSERT(3, count32b((int)0x80010001u, 0));
}

static void test_counts(void)
{
    /* Holds one int per bit, so no entry of lengths may exceed 1000. The same limit applies to the
       other 1000-element arrays below. */
    static int ref[1000];
    for (int mode = 0; mode < NMODES; mode++)
        for (int li = 0; li < NLEN; li++) {
            int n = lengths[li], want = 0;
            fill(ref, n, mode);
            for (int k = 0; k < n; k++)
                want += ref[k];
            /* The two copies differ only in their tail bits. breduct0 is checked on the
               zero-tailed copy alone, no_of_ones on both. */
            int *clean = pack(ref, n, 0), *dirty = pack(ref, n, 1);
            ASSERT(want, breduct0(clean, n));
            ASSERT(want, no_of_ones(n, clean));
            /* exactly n bits are examined */
            ASSERT(want, no_of_ones(n, dirty));
            free(clean);
            free(dirty);
        }
    /* The word is all ones, so reading it at all for a zero or negative length would give a count
       other than 0. */
    int one[1] = {-1};
    ASSERT(0, no_of_ones(0, one));
    ASSERT(0, no_of_ones(-5, one));
    ASSERT(0, breduct0(one, 0));
    ASSERT(0, breduct0(one, -1));
}

/* ---- searches ------------------------------------------------------------- */

/* n bits of the other value with one bit of the wanted value at t (none
 * when t < 0) and random bits after it. */
static void plant(int *ref, int n, int want, int t)
{
    /* A negative t fills the array with the other value, the "not found" case. The random bits
       after t check that the first match is reported, not a later one. */
    for (int k = 0; k < n; k++)
        ref[k] = k < t || t < 0 ? !want : k == t ? want : (int)(rnd() >> 31);
}

static void test_searches(void)
{
    static int ref[1000];
    for (int li = 0; li < NLEN; li++) {
        int n = lengths[li];
        /* For small n some spots coincide or lie past the end. The latter are skipped below, and
           for n = 0 only the negative spots remain. */
        int spots[] = {-1, 0, 1, 30, 31, 32, 33, 64, n - 1, n / 2, (int)(rnd() % 1000)};
        for (size_t s = 0; s < sizeof spots / sizeof spots[0]; s++) {
            int t = spots[s];
            if (t >= n)
                continue;
            for (int want = 0; want <= 1; want++) {
                plant(ref, n, want, t);
                /* Only the n bits count: the tail holds the other value
                 * and then the value searched for. */
                int *bits = pack(ref, n, 0);
                /* The first tail bit is the other value and the next one is want, alternating from
                   there. A search that runs past n therefore meets a false match instead of
                   reporting "not found". */
                for (long long k = n; k < 32LL * words_for(n); k++)
                    setb(bits, k, (k - n) & 1 ? want : !want);
                int *zero_tail = pack(ref, n, 0);
                for (int origin = 0; origin <= 1; origin++) {
                    /* For n = 33 and t = 32 with origin 1 this is 33. Without a match it is origin
                       + n, here 34. */
                    int pos = origin + (t < 0 ? n : t);
                    ASSERT(pos, want ? findfst1(bits, n, origin) : findfst0(bits, n, origin));
                }
                ASSERT(t >= 0, membsp0b(want, zero_tail, n));
                /* An element that is neither 0 nor 1 is a member of no bit vector, so 2 and -1
                   must give 0 rather than be reduced to a bit. */
                ASSERT(0, membsp0b(2, zero_tail, n));
                ASSERT(0, membsp0b(-1, zero_tail, n));
                free(bits);
                free(zero_tail);
            }
        }
    }
    /* With no elements the searches return just the origin and membership is 0, although the word
       passed holds a 0 bit. */
    int one[1] = {0};
    ASSERT(1, findfst0(one, 0, 1));
    ASSERT(0, findfst1(one, 0, 0));
    ASSERT(0, membsp0b(0, one, 0));
}

static void test_index_of(void)
{
    static int lref[1000], rref[1000];
    for (int li = 0; li < NLEN; li++)
        for (int ri = 0; ri < NLEN; ri += 3)
            for (int mode = 0; mode < NMODES; mode++)
                for (int origin = 0; origin <= 1; origin++) {
                    int nl = lengths[li], nr = lengths[ri];
                    fill(lref, nl, mode);
                    fill(rref, nr, RANDOM);
                    /* p0 and p1 are the expected results for a 0 and a 1 on the right. Both start
                       at the "not found" value, origin plus left length. */
                    int p0 = origin + nl, p1 = origin + nl;
                    /* Walking backwards lets the earliest occurrence overwrite later ones. For
                       left 1 1 0 with origin 1, p0 becomes 3, and p1 becomes 2 and then 1. */
                    for (int k = nl - 1; k >= 0; k--)
                        *(lref[k] ? &p1 : &p0) = origin + k;
                    int *left = pack(lref, nl, 0), *right = pack(rref, nr, 0);
                    /* The extra element keeps its -9 unless a function writes past nr results. It
                       is checked after each of the two calls that use z. */
                    int *z = words_of(nr + 1, -9);
                    boolidxof(z, left, right, nl, nr, origin);
                    int bad = z[nr] != -9;
                    for (int k = 0; k < nr; k++)
                        bad += z[k] != (rref[k] ? p1 : p0);
                    if (bad)
                        printf("boolidxof %s left %d, right %d, origin %d: %d wrong\n",
                               mode_names[mode], nl, nr, origin, bad);
                    ASSERT(0, bad);
                    /* The first two mode numbers double as the two possible left elements, so each
                       value is tested once per pair of lengths and origin. The left vector plays
                       no part here. */
                    if (mode <= 1) {
                        int first = mode; /* 0, then 1 */
                        bol1idxof(z, first, right, nr, origin);
                        bad = z[nr] != -9;
                        for (int k = 0; k < nr; k++)
                            bad += z[k] != (rref[k] == first ? origin : origin + 1);
                        ASSERT(0, bad);
                    }
                    free(left);
                    free(right);
                    free(z);
                }

    /* A one-element left vector handed over as its packed word (the bit at
     * the top) means 1. */
    int right[1] = {(int)0xB0000000u}; /* 1 0 1 1 0 */
    int z[5];
    /* The results match those for a left element of 1: with origin 1, a 1 gives 1 and a 0 gives 2. */
    bol1idxof(z, (int)0x80000000u, right, 5, 1);
    static const int want[5] = {1, 2, 1, 1, 2};
    for (int k = 0; k < 5; k++)
        ASSERT(want[k], z[k]);
}

/* ---- scans -------------------------------------------------------------- */

static void test_vector_scans(void)
{
    static int ref[1000], want[1000];
    for (int mode = 0; mode < NMODES; mode++)
        for (int li = 0; li < NLEN; li++) {
            int n = lengths[li];
            fill(ref, n, mode);
            int *src = pack(ref, n, 0);
            int *counts = words_of(n + 1, -9);
            bscan0(counts, src, n);
            int bad = counts[n] != -9, c = 0;
            for (int k = 0; k < n; k++) {
                c += ref[k];
                bad += counts[k] != c;
            }
            ASSERT(0, bad);

            /* Running parity: each result bit is the exclusive or of all bits so far, so 1 0 1 1
               gives 1 1 0 1. */
            int p = 0;
            for (int k = 0; k < n; k++)
                want[k] = p ^= ref[k];
            int *z = result_words(n);
            /* The expected bits do not depend on the last argument, so an arbitrary value is
               passed. */
            gscan20v(z, src, n, -12345);
            bad = check_packed(z, want, n);
            if (bad)
                printf("gscan20v %s n %d: %d wrong\n", mode_names[mode], n, bad);
            ASSERT(0, bad);
            free(src);
            free(counts);
            free(z);
        }
}

/* bscan20 on one word: every start bit and length that fits. */
static void test_bscan20(void)
{
    for (int bit = 0; bit < 32; bit++)
        for (int n = 0; bit + n <= 32; n++)
            for (int parity0 = 0; parity0 <= 1; parity0++) {
                unsigned x = rnd();
                int word = (int)x;
                unsigned parity = (unsigned)parity0;
                /* Word 2 is the only one that may change. It starts with random bits already set,
                   because the results are to be merged by "or" and must not clear them. */
                int dst[4] = {CANARY, CANARY, (int)(rnd() & 0x0F0F0F0Fu), CANARY};
                unsigned old2 = (unsigned)dst[2], set = 0, p = (unsigned)parity0;
                for (int s = 0; s < n; s++) {
                    /* Source bits are taken from the top of the word, while results land from
                       position bit onward. The parity starts from the value passed in, not from 0. */
                    p ^= (x >> (31 - s)) & 1u;
                    if (p)
                        set |= 0x80000000u >> (bit + s);
                }
                bscan20(dst, &word, &parity, 1, n, bit, 1);
                ASSERT(old2 | set, W(dst)[2]);
                ASSERT(CANARY, dst[0]);
                ASSERT(CANARY, dst[1]);
                ASSERT(CANARY, dst[3]);
                /* The source word comes back shifted left past the n bits consumed, and the parity
                   holds the last running value. A 32-bit shift by 32 is undefined in C, hence the
                   separate case for n == 32. */
                ASSERT(n == 32 ? 0u : x << n, (unsigned)word);
                ASSERT(p, parity);
            }
}

/* ---- matrices ------------------------------------------------------------- */

static const int row_counts[] = {0, 1, 2, 3, 7};
/* The largest entries here and in row_counts fix the sizes of arrays in test_matrices: 97 columns
   for cany and call, 7 rows for any and all, and both for MAXBITS. */
static const int col_counts[] = {0, 1, 5, 31, 32, 33, 40, 63, 64, 65, 97};

/* Row and column reductions and the row-wise parity scan of rows x cols bit
 * streams of every bit mode; half the runs OR into a result that already
 * holds bits, which must stay. */
static void test_matrices(void)
{
    /* The most that can be used is 7 * 97 = 679 bits plus 96 extra, 775 in all, which fits in 776. */
    enum { MAXBITS = 8 * 97 }; /* rows x cols and fewer than cols extra bits */
    static int m[MAXBITS], pre[MAXBITS], want[MAXBITS];
    for (size_t a = 0; a < sizeof row_counts / sizeof row_counts[0]; a++)
        for (size_t b = 0; b < sizeof col_counts / sizeof col_counts[0]; b++)
            for (int mode = 0; mode < NMODES; mode++)
                for (int preset = 0; preset <= 1; preset++) {
                    int rows = row_counts[a], cols = col_counts[b];
                    fill(m, (long long)rows * cols, mode);
                    int *src = pack(m, (long long)rows * cols, 0);
                    char what[80];
                    snprintf(what, sizeof what, "%d x %d %s%s", rows, cols, mode_names[mode],
                             preset ? " preset" : "");

                    /* per row: or, and, count */
                    fill(pre, rows, preset ? RANDOM : ZEROS);
                    int *z0 = result_words(rows), *z1 = result_words(rows);
                    /* Existing bits are set one by one after the result was zeroed, so the tail
                       bits stay 0 as check_packed requires. */
                    for (int i = 0; i < rows; i++) {
                        setb(z0, i, pre[i]);
                        setb(z1, i, pre[i]);
                    }
                    aplbit0(z0, 1, rows, cols, src);
                    aplbit1(rows, cols, z1, src);
                    int *counts = words_of(rows + 1, -9);
                    breductv(counts, src, rows, cols);
                    int bad0 = 0, bad1 = 0, badc = counts[rows] != -9;
                    int any[7], all[7];
                    for (int i = 0; i < rows; i++) {
                        int c = 0;
                        for (int j = 0; j < cols; j++)
                            c += m[i * cols + j];
                        any[i] = pre[i] | (c > 0);
                        /* With no columns c and cols are both 0, so the "and" of an empty row is 1
                           while its "or" is 0. */
                        all[i] = pre[i] | (c == cols);
                        badc += counts[i] != c;
                    }
                    bad0 = check_packed(z0, any, rows);
                    bad1 = check_packed(z1, all, rows);
                    if (bad0 || bad1 || badc)
                        printf("rows of %s: aplbit0 %d, aplbit1 %d, breductv %d wrong\n", what,
                               bad0, bad1, badc);
                    ASSERT(0, bad0 + bad1 + badc);

                    /* per column: or, and */
                    fill(pre, cols, preset ? RANDOM : ZEROS);
                    int *z2 = result_words(cols), *z3 = result_words(cols);
                    for (int j = 0; j < cols; j++) {
                        setb(z2, j, pre[j]);
                        setb(z3, j, pre[j]);
                    }
                    aplbit2(cols, rows, z2, src);
                    aplbit3(cols, rows, z3, src);
                    static int cany[97], call[97];
                    for (int j = 0; j < cols; j++) {
                        int c = 0;
                        for (int i = 0; i < rows; i++)
                            c += m[i * cols + j];
                        cany[j] = pre[j] | (c > 0);
                        call[j] = pre[j] | (c == rows);
                    }
                    int bad2 = check_packed(z2, cany, cols), bad3 = check_packed(z3, call, cols);
                    if (bad2 || bad3)
                        printf("columns of %s: aplbit2 %d, aplbit3 %d wrong\n", what, bad2, bad3);
                    ASSERT(0, bad2 + bad3);

                    /* parity scan per row; a few extra bits beyond the last
                     * whole row are not a row */
                    int extra = cols > 1 && preset ? (int)(rnd() % (unsigned)cols) : 0;
                    long long total = (long long)rows * cols + extra;
                    /* The extra bits are ones in the source but 0 in the expected result, so
                       scanning them as a short row, or copying them, would show up. */
                    for (long long k = rows * cols; k < total; k++)
                        m[k] = 1;
                    /* Packed anew because src holds only the whole rows and has no room guaranteed
                       for the extra bits. */
                    int *src2 = pack(m, total, 0);
                    for (int i = 0; i < rows; i++) {
                        /* The parity restarts at 0 for every row, so nothing carries over from the
                           row before, even when both share a word. */
                        int p = 0;
                        for (int j = 0; j < cols; j++)
                            want[i * cols + j] = p ^= m[i * cols + j];
                    }
                    for (long long k = rows * cols; k < total; k++)
                        want[k] = 0;
                    int *zs = result_words(total);
                    gscan20m(zs, src2, (int)total, cols);
                    int bads = check_packed(zs, want, total);
                    if (bads)
                        printf("gscan20m %s (+%d): %d wrong\n", what, extra, bads);
                    ASSERT(0, bads);

                    free(src);
                    free(src2);
                    free(z0);
                    free(z1);
                    free(z2);
                    free(z3);
                    free(zs);
                    free(counts);
                }
}

/* The tests draw from the same rnd() sequence, so reordering them or adding draws to one changes
   the random data that later ones see. */
int main(void)
{
    test_edges();
    test_word_counts();
    test_counts();
    test_searches();
    test_index_of();
    test_vector_scans();
    test_bscan20();
    test_matrices();
    return CHECK_DONE();
}
