/* Grade, the heap sorts and the comparison helpers: hand-worked cases, and
 * grades of random data with many ties against a reference stable sort. */
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "check.h"
#include "child.h"
#include "kav3lib.h"

/* Checks a_grade, which writes the positions that would put data in order, along with the sorts,
   comparisons and swap. Small cases have answers worked by hand; larger random ones are compared
   with ref_grade, a slow insertion sort that keeps ties in position order. The sorts are judged by
   their properties instead: ordered keys, and positions that still lead back to the original data.
   Many output arrays have a spare element holding -9, which reveals a write past the end. */
char *heap;
int r15;
int th;

/* A fixed starting value gives the same keys on each run, so a failure can be repeated. It must
   not be zero, because the shifts and exclusive-ors below would then yield zero forever. */
static uint64_t rng = 0x9e3779b97f4a7c15u;
static uint32_t next_rand(void)
{
    rng ^= rng << 13;
    rng ^= rng >> 7;
    rng ^= rng << 17;
    /* Takes bits 16 to 47 of the 64-bit state. */
    return (uint32_t)(rng >> 16);
}

/* ---- reference: a stable insertion sort of positions ------------------------ */

/* Rank of a real: NaN above every number. */
static int real_before(double a, double b)
{
    /* Only NaN differs from itself. Testing a first makes two NaNs equal, neither before the
       other, which the reference sort needs to leave them in position order. */
    if (a != a)
        return 0;
    if (b != b)
        return 1;
    return a < b;
}

/* want[k] = origin + the position of the k-th element in the stable order:
 * ascending, or descending for down, equal keys in position order. */
static void ref_grade(int type, const void *data, int n, int origin, int down, int *want)
{
    /* Inserts one position at a time into the sorted front part of want. For 3 1 3 2, descending
       with origin 1, want grows as 1, then 1 2, then 1 3 2, then 1 3 4 2. */
    for (int k = 0; k < n; k++) {
        int p = k, m = k;
        for (; m > 0; m--) {
            /* Entries already placed include the origin, so it is taken off before they index
               data. */
            int q = want[m - 1] - origin, before;
            if (type == 1) {
                int x = ((const int *)data)[p], y = ((const int *)data)[q];
                before = down ? x > y : x < y;
            } else {
                double x = ((const double *)data)[p], y = ((const double *)data)[q];
                /* Descending order swaps the arguments instead of negating the result, so equal
                   keys still count as not before. It also puts NaNs first. */
                before = down ? real_before(y, x) : real_before(x, y);
            }
            /* Stops at the first key that is equal or already in order. Moving past equal keys
               would reverse ties. */
            if (!before)
                break;
            want[m] = want[m - 1];
        }
        want[m] = origin + p;
    }
}

/* ---- hand-worked cases --------------------------------------------------- */

static void test_cases(void)
{
    static const int i3132[] = {3, 1, 3, 2}, i555[] = {5, 5, 5}, i7[] = {7};
    static const double d[] = {2.5, -1, 2.5, 0}, d1[] = {4.0};
    /* Ties keep ascending positions in both directions, so a descending result is not simply the
       ascending one reversed: three equal keys give 0 1 2 either way. */
    static const struct {
        int type;
        const void *data;
        int n, origin, dir;
        int want[4];
    } cases[] = {
        {1, i3132, 4, 1, 1, {2, 4, 1, 3}},
        {1, i3132, 4, 1, -1, {1, 3, 4, 2}},
        {1, i3132, 4, 0, 0, {1, 3, 0, 2}}, /* any dir other than -1 is up */
        {1, i555, 3, 0, -1, {0, 1, 2}},
        {1, i555, 3, 1, 1, {1, 2, 3}},
        {1, i7, 1, 1, -1, {1}},
        {1, i7, 1, 0, 1, {0}},
        {2, d1, 1, 1, 1, {1}},
        {2, d, 4, 0, 1, {1, 3, 0, 2}},
        {2, d, 4, 0, -1, {0, 2, 3, 1}},
        {2, d, 4, 1, -1, {1, 3, 4, 2}},
    };
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; c++) {
        /* One element longer than the longest case. No valid position is negative, so -9 cannot be
           mistaken for a result. */
        int dst[5] = {-9, -9, -9, -9, -9};
        a_grade(cases[c].data, cases[c].type, dst, cases[c].origin, cases[c].n, cases[c].dir);
        for (int k = 0; k < cases[c].n; k++)
            ASSERT(cases[c].want[k], dst[k]);
        ASSERT(-9, dst[cases[c].n]);
    }
    /* No elements: nothing is written. */
    int dst[2] = {-9, -9};
    a_grade(i3132, 1, dst, 1, 0, 1);
    a_grade(d, 2, dst, 1, 0, -1);
    ASSERT(-9, dst[0]);
}

/* Zeros of both signs are equal keys; NaNs rank above every number. */
static void test_real_specials(void)
{
    double nan = NAN;
    const double x[] = {0.0, nan, -0.0, -INFINITY, nan, 1.0, 0.0, INFINITY};
    int up[8], down[8];
    a_grade(x, 2, up, 0, 8, 1);
    a_grade(x, 2, down, 0, 8, -1);
    /* The three zeros at 0, 2 and 6 stay in that order whatever their sign, and so do the NaNs at
       1 and 4, in both directions. */
    static const int want_up[] = {3, 0, 2, 6, 5, 7, 1, 4};
    static const int want_down[] = {1, 4, 7, 5, 0, 2, 6, 3};
    for (int k = 0; k < 8; k++) {
        ASSERT(want_up[k], up[k]);
        ASSERT(want_down[k], down[k]);
    }
}

static void grade_chars(void)
{
    int dst[3];
    /* Type 3 marks character data, for which a_grade must print its message and end with status 1. */
    a_grade("cab", 3, dst, 0, 3, 1);
}

static void test_char_refused(void)
{
    char out[128];
    ASSERT(1, in_child(grade_chars, out, sizeof out));
    ASSERT_STR("Character type grade not defined\n", out);
}

/* ---- stability against the reference -------------------------------------- */

static void test_stable_random(void)
{
    enum { MAXN = 3000 };
    static const int lengths[] = {2, 3, 5, 16, 17, 100, 777, MAXN};
    /* dst has room for the guard element even at the greatest length. */
    static int ikeys[MAXN], dst[MAXN + 1], want[MAXN];
    static double dkeys[MAXN];
    for (size_t l = 0; l < sizeof lengths / sizeof lengths[0]; l++)
        for (int trial = 0; trial < 4; trial++) {
            int n = lengths[l];
            /* Few distinct values: long runs of ties; trial 3 spreads them. */
            uint32_t spread = trial == 3 ? 1000000u : trial == 0 ? 2u : 11u;
            for (int k = 0; k < n; k++) {
                /* Centres the keys on zero: a spread of 2 gives -1 and 0, and 11 gives -5 to 5. */
                int v = (int)(next_rand() % spread) - (int)(spread / 2);
                /* In trial 1 every fifth key is an extreme, INT_MAX at even positions and INT_MIN
                   at odd ones. Comparing by subtraction would overflow on these. */
                ikeys[k] = trial == 1 && k % 5 == 0 ? (k % 2 ? INT_MIN : INT_MAX) : v;
                dkeys[k] = v * 0.5;
                /* Positions that are multiples of 21 get NaN, and other multiples of 7 get -0.0,
                   which must tie with the 0.0 made from v = 0. */
                if (trial == 1 && k % 7 == 0)
                    dkeys[k] = k % 3 == 0 ? NAN : -0.0;
            }
            for (int type = 1; type <= 2; type++)
                for (int down = 0; down < 2; down++) {
                    /* Trial and direction together choose the origin, so each direction is run
                       with both origins. */
                    int origin = (trial + down) & 1;
                    const void *data = type == 1 ? (const void *)ikeys : (const void *)dkeys;
                    dst[n] = -9;
                    a_grade(data, type, dst, origin, n, down ? -1 : 1);
                    ref_grade(type, data, n, origin, down, want);
                    /* Counts the wrong entries first, so a bad grade gives one failure with its
                       settings instead of up to 3000. */
                    int bad = 0;
                    for (int k = 0; k < n; k++)
                        bad += dst[k] != want[k];
                    if (bad)
                        printf("type %d n %d trial %d down %d: %d wrong\n", type, n, trial,
                               down, bad);
                    ASSERT(0, bad);
                    ASSERT(-9, dst[n]);
                }
        }
}

/* Booleans grade their bit values. */
static void test_boolean(void)
{
    /* Lengths on both sides of the 32-bit word boundary, plus some that end inside a word. */
    static const int lengths[] = {2, 3, 31, 32, 33, 64, 100};
    for (size_t l = 0; l < sizeof lengths / sizeof lengths[0]; l++)
        for (int trial = 0; trial < 3; trial++) {
            int n = lengths[l], bits[4] = {0}, vals[100], dst[101], want[100];
            for (int k = 0; k < n; k++) {
                /* All ones in trial 0, so the grade must leave positions in order; then every
                   third bit, then random bits. */
                vals[k] = trial == 0 ? 1 : trial == 1 ? k % 3 == 1 : (int)(next_rand() & 1);
                /* Position k goes to word k / 32, counted from the highest bit: k = 33 sets
                   0x40000000 in word 1. */
                if (vals[k])
                    bits[k / 32] = (int)((uint32_t)bits[k / 32] | 0x80000000u >> (k % 32));
            }
            for (int down = 0; down < 2; down++) {
                dst[n] = -9;
                a_grade(bits, 0, dst, down, n, down ? -1 : 1);
                /* The reference grades the unpacked values as integers, with the same origin,
                   which here equals down. */
                ref_grade(1, vals, n, down, down, want);
                for (int k = 0; k < n; k++)
                    ASSERT(want[k], dst[k]);
                ASSERT(-9, dst[n]);
            }
        }
    int one = (int)0x80000000u, dst[2] = {-9, -9};
    a_grade(&one, 0, dst, 1, 1, 1);
    ASSERT(1, dst[0]);
    ASSERT(-9, dst[1]);
}

/* ---- heap sorts ------------------------------------------------------------- */

static void test_sorts(void)
{
    /* The sorts rearrange keys and positions together. The order of positions among equal keys is
       not checked, so these tests do not require stability. */
    enum { N = 500 };
    static const int lengths[] = {2, 3, 4, 7, 64, N};
    for (size_t l = 0; l < sizeof lengths / sizeof lengths[0]; l++) {
        int n = lengths[l], keys[N], orig[N], pos[N];
        double dk[N], dorig[N];
        for (int k = 0; k < n; k++) {
            orig[k] = keys[k] = (int)(next_rand() % 50) - 25;
            /* Every ninth real, starting at 4, is NaN; the others are multiples of 0.25 that
               repeat often. */
            dorig[k] = dk[k] = k % 9 == 4 ? NAN : (int)(next_rand() % 50) * 0.25;
            pos[k] = k;
        }
        sortI(n, keys, pos);
        int bad = 0, seen[N] = {0};
        for (int k = 0; k < n; k++) {
            bad += keys[k] != orig[pos[k]] || (k > 0 && keys[k - 1] > keys[k]);
            /* Counts each position, because with repeated keys a duplicated position could still
               lead to a matching key. */
            seen[pos[k]]++;
        }
        for (int k = 0; k < n; k++)
            bad += seen[k] != 1;
        ASSERT(0, bad);

        for (int k = 0; k < n; k++)
            pos[k] = k, seen[k] = 0;
        sortD(n, dk, pos);
        for (int k = 0; k < n; k++) {
            double want = dorig[pos[k]];
            /* NaN never equals itself, so a pair of NaNs has to be accepted separately. */
            bad += !(dk[k] == want || (dk[k] != dk[k] && want != want));
            /* A key that ranks before its left neighbour is out of order. This also requires the
               NaNs to gather at the end. */
            bad += k > 0 && real_before(dk[k], dk[k - 1]);
            seen[pos[k]]++;
        }
        for (int k = 0; k < n; k++)
            bad += seen[k] != 1;
        ASSERT(0, bad);
    }
    /* Fewer than two elements: untouched. */
    int k1[1] = {5}, p1[1] = {9};
    double d1[1] = {5.0};
    sortI(1, k1, p1);
    sortI(0, k1, p1);
    sortD(1, d1, p1);
    sortD(0, d1, p1);
    ASSERT(5, k1[0]);
    ASSERT(9, p1[0]);
    ASSERT_REAL(5.0, d1[0]);
}

/* ---- comparisons and swap ---------------------------------------------------- */

static void test_comparisons(void)
{
    static const int iv[] = {3, 3, -7, INT_MIN, INT_MAX};
    static const double dv[] = {1.5, 1.5, -0.0, 0.0, NAN, -2.0};
    static const char cv[] = {'a', (char)0x80, (char)0xff, 'a', 0};
    static const int pos[] = {1, 2, 4, 3, 5}; /* origin 1 */
    /* The ascending integer and real comparisons accept ties, while the descending ones are
       strict. Any comparison with NaN gives 0, even NaN with itself. Indices i and j select
       elements of iv, dv or cv. */
    static const struct {
        int which, i, j, want;
    } cases[] = {
        /* 0 compupI, 1 compdnI, 2 compupD, 3 compdnD, 4 compupC, 5 compdnC */
        {0, 0, 1, 1}, {0, 2, 0, 1}, {0, 0, 2, 0}, {0, 3, 4, 1}, {0, 4, 3, 0},
        {1, 0, 1, 0}, {1, 0, 2, 1}, {1, 4, 3, 1}, {1, 3, 4, 0},
        {2, 0, 1, 1}, {2, 2, 3, 1}, {2, 3, 2, 1}, {2, 4, 0, 0}, {2, 0, 4, 0}, {2, 4, 4, 0},
        {2, 5, 2, 1}, {2, 2, 5, 0},
        {3, 0, 1, 0}, {3, 3, 2, 0}, {3, 4, 0, 0}, {3, 0, 4, 0}, {3, 0, 5, 1},
        /* characters as signed bytes: 0x80 is -128, 0xff is -1 */
        {4, 1, 0, 1}, {4, 0, 1, 0}, {4, 2, 4, 1}, {4, 4, 2, 0}, {4, 1, 2, 1}, {4, 0, 3, 1},
        {5, 0, 1, 1}, {5, 1, 0, 0}, {5, 4, 2, 1}, {5, 2, 1, 1}, {5, 0, 3, 0},
    };
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; c++) {
        int i = cases[c].i, j = cases[c].j, got;
        switch (cases[c].which) {
        case 0: got = compupI(iv, i, j, 99); break;
        case 1: got = compdnI(iv, i, j, 99); break;
        case 2: got = compupD(dv, i, j, 99); break;
        case 3: got = compdnD(dv, i, j, 99); break;
        case 4: got = compupC(cv, i, j, 99); break;
        default: got = compdnC(cv, i, j, 99); break;
        }
        /* Names the failing row, since all rows share the one ASSERT below. */
        if (got != cases[c].want)
            printf("comparison case %zu\n", c);
        ASSERT(cases[c].want, got);
    }
    /* Equality through a position vector in origin 1. */
    ASSERT(1, compeqI(iv, pos, 1, 0, 0));
    /* Positions 1 and 2 less the origin are elements 0 and 1, both 3, so they are equal. */
    ASSERT(1, compeqI(iv, (const int[]){1, 2}, 1, 0, 1));
    ASSERT(0, compeqI(iv, pos, 1, 0, 2));
    ASSERT(1, compeqD(dv, (const int[]){3, 4}, 1, 0, 1)); /* -0.0 and 0.0 */
    ASSERT(0, compeqD(dv, (const int[]){5, 5}, 1, 0, 1)); /* NaN */
    ASSERT(1, compeqD(dv, (const int[]){0, 1}, 0, 0, 1));

    /* The extremes need a true comparison: INT_MIN minus INT_MAX would wrap to 1 in 32 bits and
       give the wrong sign. */
    static const int q[][3] = {{1, 2, -1}, {2, 1, 1}, {5, 5, 0}, {INT_MIN, INT_MAX, -1},
                               {INT_MAX, INT_MIN, 1}, {-1, INT_MAX, -1}};
    for (size_t c = 0; c < sizeof q / sizeof q[0]; c++)
        ASSERT(q[c][2], qcompIndx(&q[c][0], &q[c][1]));
}

static void test_swap(void)
{
    /* The positions carry over from one swap to the next: 10 11 12 becomes 12 11 10, then 11 12
       10, then 11 10 12. The last argument of swap is the element size in bytes. */
    int p[3] = {10, 11, 12};
    char c[4] = "xyz";
    swap(c, p, 0, 2, 1);
    ASSERT_STR("zyx", c);
    ASSERT(12, p[0]);
    ASSERT(10, p[2]);
    int iv[3] = {1, 2, 3};
    swap(iv, p, 1, 0, 4);
    ASSERT(2, iv[0]);
    ASSERT(1, iv[1]);
    ASSERT(3, iv[2]);
    ASSERT(11, p[0]);
    ASSERT(12, p[1]);
    double d[3] = {1.5, -2.5, 4.0};
    swap(d, p, 2, 1, 8);
    ASSERT_REAL(1.5, d[0]);
    ASSERT_REAL(4.0, d[1]);
    ASSERT_REAL(-2.5, d[2]);
    ASSERT(10, p[1]);
    ASSERT(12, p[2]);
    /* Swapping an element with itself must leave both arrays as they were. */
    swap(d, p, 1, 1, 8);
    ASSERT_REAL(4.0, d[1]);
    ASSERT(10, p[1]);
}

/* The random tests draw from one shared generator, so changing their order or number of draws
   changes the keys that later tests get. */
int main(void)
{
    test_cases();
    test_real_specials();
    test_char_refused();
    test_stable_random();
    test_boolean();
    test_sorts();
    test_comparisons();
    test_swap();
    return CHECK_DONE();
}
