/* Membership and index-of: hand-worked cases, and every routine against a
 * plain reference on both sides of the direct/hashed thresholds, with data
 * full of repeats, zeros of both signs, NaNs and the values a table could
 * mistake for its free marks. */
#include <float.h>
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

char *heap;
int r15;
int th;

static int bit(const int *w, int k)
{
    return (int)(((uint32_t)w[k / 32] >> (31 - k % 32)) & 1u);
}

static uint64_t rng = 88172645463325252u;
static uint32_t next_rand(void)
{
    rng ^= rng << 13;
    rng ^= rng >> 7;
    rng ^= rng << 17;
    return (uint32_t)(rng >> 16);
}

/* ---- the ten routines behind one interface --------------------------------
 * Element types: 1 int, 2 double, 3 char. */

enum { TI = 1, TD = 2, TC = 3 };

static const struct routine {
    const char *name;
    int ta, tb;
} routines[] = {
    {"i", TI, TI}, {"d", TD, TD}, {"n", TI, TD}, {"m", TD, TI}, {"c", TC, TC},
};
enum { NROUTINES = sizeof routines / sizeof routines[0] };

static void call_member(int r, int *dst, const void *A, int nA, const void *B, int nB)
{
    switch (r) {
    case 0: membspi(dst, A, nA, B, nB); break;
    case 1: membspd(dst, A, nA, B, nB); break;
    case 2: membspn(dst, A, nA, B, nB); break;
    case 3: membspm(dst, A, nA, B, nB); break;
    default: membspc(dst, A, nA, B, nB); break;
    }
}

static void call_index(int r, int *dst, const void *A, int nA, const void *B, int nB, int origin)
{
    switch (r) {
    case 0: idxofi(dst, A, nA, B, nB, origin); break;
    case 1: idxofd(dst, A, nA, B, nB, origin); break;
    case 2: idxofn(dst, A, nA, B, nB, origin); break;
    case 3: idxofm(dst, A, nA, B, nB, origin); break;
    default: idxofc(dst, A, nA, B, nB, origin); break;
    }
}

/* Element k as the value compared: ints and reals as doubles (exact for
 * every int), characters by their unsigned code. */
static double value(int type, const void *p, int k)
{
    if (type == TI)
        return ((const int *)p)[k];
    if (type == TD)
        return ((const double *)p)[k];
    return ((const unsigned char *)p)[k];
}

static int ref_find(int ta, const void *A, int nA, int tb, const void *B, int j)
{
    double b = value(tb, B, j);
    for (int i = 0; i < nA; i++)
        if (value(ta, A, i) == b)
            return i;
    return nA;
}

/* 1 when element i of A is a member of B: by tol_equal when a side is
 * real, else exactly. */
static int ref_member(int ta, const void *A, int i, int tb, const void *B, int nB)
{
    double a = value(ta, A, i);
    for (int k = 0; k < nB; k++) {
        double b = value(tb, B, k);
        if (ta == TD || tb == TD ? tol_equal(a, b) : a == b)
            return 1;
    }
    return 0;
}

/* Checks membership of A in B against the reference: every bit, the zero
 * tail, and the word after the result left alone. */
static int check_member(int r, const void *A, int nA, const void *B, int nB)
{
    int words = (nA + 31) / 32;
    int *dst = malloc((size_t)(words + 1) * sizeof *dst);
    for (int k = 0; k <= words; k++)
        dst[k] = 0x5a5a5a5a;
    call_member(r, dst, A, nA, B, nB);
    int bad = 0;
    for (int i = 0; i < nA; i++)
        bad += bit(dst, i) != ref_member(routines[r].ta, A, i, routines[r].tb, B, nB);
    for (int i = nA; i < 32 * words; i++)
        bad += bit(dst, i);
    bad += dst[words] != 0x5a5a5a5a;
    free(dst);
    return bad;
}

/* Index-of compares reals tolerantly, through the one equality. */
static int ref_index(int ta, const void *A, int nA, int tb, const void *B, int j)
{
    if (ta != TD && tb != TD)
        return ref_find(ta, A, nA, tb, B, j);
    double b = value(tb, B, j);
    for (int i = 0; i < nA; i++)
        if (tol_equal(value(ta, A, i), b))
            return i;
    return nA;
}

static int check_index(int r, const void *A, int nA, const void *B, int nB, int origin)
{
    int *dst = malloc((size_t)(nB + 1) * sizeof *dst);
    dst[nB] = -77;
    call_index(r, dst, A, nA, B, nB, origin);
    int bad = 0;
    for (int j = 0; j < nB; j++)
        bad += dst[j] != origin + ref_index(routines[r].ta, A, nA, routines[r].tb, B, j);
    bad += dst[nB] != -77;
    free(dst);
    return bad;
}

/* ---- hand-worked cases ---------------------------------------------------- */

static void test_cases(void)
{
    int w[3];
    static const int a1[] = {0, 1, 2}, b1[] = {5, 0};
    membspi(w, a1, 3, b1, 2);
    ASSERT(1, bit(w, 0));
    ASSERT(0, bit(w, 1));
    ASSERT(0, bit(w, 2));
    ASSERT(0, w[0] & 0x1fffffff);

    int d[3];
    static const int a2[] = {5, 0, 5}, b2[] = {5, 0, 7};
    idxofi(d, a2, 3, b2, 3, 1);
    ASSERT(1, d[0]);
    ASSERT(2, d[1]);
    ASSERT(4, d[2]);

    static const int n2[] = {2, 3};
    static const double r2[] = {2.0, 2.5};
    membspn(w, n2, 2, r2, 2);
    ASSERT(1, bit(w, 0));
    ASSERT(0, bit(w, 1));

    /* Empty right argument of membership: all-zero words. */
    static const struct {
        int r, nA;
    } empty[] = {{0, 5}, {0, 40}, {1, 33}, {2, 64}, {3, 1}, {4, 70}};
    static const int ai[70];
    static const double ad[70];
    static const char ac[70];
    for (size_t c = 0; c < sizeof empty / sizeof empty[0]; c++) {
        int z[3] = {-1, -1, -1};
        const void *A = routines[empty[c].r].ta == TI ? (const void *)ai
                        : routines[empty[c].r].ta == TD ? (const void *)ad
                                                        : (const void *)ac;
        call_member(empty[c].r, z, A, empty[c].nA, A, 0);
        for (int k = 0; k < (empty[c].nA + 31) / 32; k++)
            ASSERT(0, z[k]);
    }
    /* Empty left argument of index-of: the origin everywhere. */
    for (int r = 0; r < NROUTINES; r++)
        for (int origin = 0; origin < 2; origin++) {
            int z[40];
            const void *B = routines[r].tb == TI ? (const void *)ai
                            : routines[r].tb == TD ? (const void *)ad
                                                   : (const void *)ac;
            call_index(r, z, B, 0, B, 40, origin);
            for (int j = 0; j < 40; j++)
                ASSERT(origin, z[j]);
        }
}

/* A hashed index-of keeps the first position of every repeated value. */
static void test_first_position(void)
{
    enum { N = 1000 };
    static int A[N], B[N];
    static double dA[N], dB[N];
    for (int i = 0; i < N; i++) {
        A[i] = (i * 7) % 50 - 25; /* each value 20 times */
        dA[i] = A[i] * 0.5;
        B[i] = i % 60 - 25;
        dB[i] = B[i] * 0.5;
    }
    int *d = malloc(N * sizeof *d);
    idxofi(d, A, N, B, N, 1);
    for (int j = 0; j < N; j++) {
        int want = N;
        for (int i = N - 1; i >= 0; i--)
            if (A[i] == B[j])
                want = i;
        ASSERT(want + 1, d[j]);
    }
    idxofd(d, dA, N, dB, N, 0);
    for (int j = 0; j < N; j++)
        ASSERT(ref_find(TD, dA, N, TD, dB, j), d[j]);
    free(d);
}

/* 3000 reals on each side: every element of A that occurs in B is found,
 * whatever the order of the values. */
static void test_reals_3000(void)
{
    enum { N = 3000 };
    double *A = malloc(N * sizeof *A), *B = malloc(N * sizeof *B);
    int w[(N + 31) / 32];
    for (int i = 0; i < N; i++) {
        B[i] = (i * 1237 % N) * 0.25 - 100.0; /* a permutation */
        A[i] = (N - 1 - i) * 0.25 - 100.0 + (i % 3 == 0 ? 0.125 : 0.0);
    }
    membspd(w, A, N, B, N);
    for (int i = 0; i < N; i++)
        ASSERT(i % 3 != 0, bit(w, i));
    free(A);
    free(B);
}

/* 600 x 600 characters: character 10 (the table's free mark) and 0 are
 * present only when the searched argument holds them; codes 128 to 255
 * behave like the others. */
static void test_chars_600(void)
{
    enum { N = 600 };
    char A[N], B[N];
    int w[(N + 31) / 32], d[N];
    for (int pass = 0; pass < 4; pass++) {
        int with10 = pass & 1, with0 = pass >> 1;
        for (int i = 0; i < N; i++) {
            A[i] = (char)(unsigned char)(i % 256);
            unsigned c = 128 + (unsigned)i % 128; /* high codes only */
            if (i == 599 && with10)
                c = 10;
            if (i == 598 && with0)
                c = 0;
            B[i] = (char)(unsigned char)c;
        }
        membspc(w, A, N, B, N);
        for (int i = 0; i < N; i++) {
            int code = i % 256;
            int want = code >= 128 || (code == 10 && with10) || (code == 0 && with0);
            ASSERT(want, bit(w, i));
        }
        /* The same sets searched the other way round with index-of. */
        idxofc(d, B, N, A, N, 0);
        for (int j = 0; j < N; j++) {
            int code = j % 256;
            int want = code >= 128 ? code - 128
                       : code == 10 && with10 ? 599
                       : code == 0 && with0   ? 598
                                              : N;
            ASSERT(want, d[j]);
        }
    }
}

/* Hashed membership with 64 elements on the left and 40 on the right: the
 * second word holds the last 32 results. */
static void test_second_word(void)
{
    int A[64], B[40], w[3] = {0, 0, -1};
    for (int i = 0; i < 64; i++)
        A[i] = i * 3;
    for (int i = 0; i < 40; i++)
        B[i] = 189 - 3 * i; /* 189 .. 72: A[24] .. A[63] */
    membspi(w, A, 64, B, 40);
    ASSERT(0x000000ff, w[0]);
    ASSERT(-1, w[1]);
    ASSERT(-1, w[2]);
}

/* Hashed membership where every element of A is found before B is all in
 * the table (each is B's first element): 64 and 40 results, and the word
 * after them left alone. */
static void test_found_before_b_is_hashed(void)
{
    int A[64], B[40];
    for (int i = 0; i < 64; i++)
        A[i] = 7;
    for (int i = 0; i < 40; i++)
        B[i] = 7 + i;
    int w[3] = {0, 0, 0x5a5a5a5a};
    membspi(w, A, 64, B, 40);
    ASSERT(-1, w[0]);
    ASSERT(-1, w[1]);
    ASSERT(0x5a5a5a5a, w[2]);
    A[39] = 3; /* not in B: the rest is searched in the full table */
    w[1] = 0x5a5a5a5a;
    w[2] = 0x5a5a5a5a;
    membspi(w, A, 40, B, 40);
    ASSERT(-1, w[0]);
    ASSERT((int)0xfe000000u, w[1]);
    ASSERT(0x5a5a5a5a, w[2]);
}

/* ---- property checks ------------------------------------------------------- */

/* Value pools: the table's marks, zeros, extremes, values sharing a home
 * slot; ints and reals overlap so the mixed forms find matches. */
static const int int_pool[] = {
    0, -2147483647, INT_MIN, INT_MAX, 1, -1, 2, 17, 31, 32, 33, 64, 96, 1024, -32, 65536,
    0x7fff0000, -1000000, 5, 7,
};
static double real_pool[24];
static const unsigned char char_pool[] = {0, 10, 128, 200, 255, 127, 1, 9, 11, 'a', 'b', ' ', 129,
                                          254, 0x8a};

static void init_real_pool(void)
{
    static const double fixed[] = {
        0.0, 7.662478e+53, 1.5, 2.0, 2.5, -2147483647.0, 32.0, 1.0, -1.0, 0.1, 1e300,
        4.9e-324, 2147483647.0, 17.0, -1000000.0, 65536.0, 3.0000000001, 96.0,
    };
    size_t k = 0;
    for (; k < sizeof fixed / sizeof fixed[0]; k++)
        real_pool[k] = fixed[k];
    real_pool[k++] = -0.0;
    real_pool[k++] = -7.662478e+53;
    real_pool[k++] = NAN;
    real_pool[k++] = INFINITY;
    real_pool[k++] = -INFINITY;
    real_pool[k++] = -2.5;
}

static int pool_size(int type)
{
    return type == TI ? (int)(sizeof int_pool / sizeof int_pool[0])
           : type == TD ? (int)(sizeof real_pool / sizeof real_pool[0])
                        : (int)sizeof char_pool;
}

/* Fills n elements of the given type.  narrow: values from the pool only
 * (many repeats), minus the pool entries flagged in excluded; otherwise a
 * pool value now and then among widely spread random values. */
static void fill(int type, void *p, int n, int narrow, uint32_t excluded)
{
    int np = pool_size(type);
    for (int k = 0; k < n; k++) {
        int pick = -1;
        if (narrow || next_rand() % 4 == 0) {
            for (int tries = 0; tries < 64 && pick < 0; tries++) {
                int c = (int)(next_rand() % (uint32_t)np);
                if (!(excluded >> (c % 32) & 1u))
                    pick = c;
            }
            if (pick < 0)
                pick = np - 1;
        }
        uint32_t r = next_rand();
        if (type == TI)
            ((int *)p)[k] = pick >= 0 ? int_pool[pick] : (int)(r % 20001) - 10000;
        else if (type == TD)
            ((double *)p)[k] = pick >= 0 ? real_pool[pick]
                               : r % 2 ? (double)((int)(r % 2001) - 1000)
                                       : (int)(r % 20001) / 7.0 - 1000.0;
        else
            ((char *)p)[k] = (char)(pick >= 0 ? char_pool[pick] : (unsigned char)(r % 256));
    }
}

/* Length pairs on both sides of the thresholds: numeric membership and
 * int index-of hash above 1023, the others above 511; a length of 1 always
 * searches directly; left lengths 0, 1, 31, 32, 33, 64 cover bit packing. */
static const int sizes[][2] = {
    {31, 33}, {32, 32}, {33, 31}, {7, 73}, {8, 64}, {15, 34}, {16, 32}, {2, 511}, {2, 512},
    {1, 2000}, {2000, 1}, {64, 15}, {64, 16}, {31, 40}, {33, 40}, {64, 40}, {0, 50}, {1, 50},
    {32, 50}, {32, 31}, {64, 8}, {33, 16}, {50, 0}, {31, 0}, {1, 1}, {500, 700}, {700, 300},
    {200, 200},
};

static void test_against_reference(void)
{
    enum { MAXN = 2000, TRIALS = 6 };
    void *A = malloc(MAXN * sizeof(double)), *B = malloc(MAXN * sizeof(double));
    for (int r = 0; r < NROUTINES; r++)
        for (size_t s = 0; s < sizeof sizes / sizeof sizes[0]; s++)
            for (int t = 0; t < TRIALS; t++) {
                int nA = sizes[s][0], nB = sizes[s][1];
                int narrow = t % 3 != 2;
                /* The side that is searched lacks some pool values. */
                uint32_t excl = t == 0 ? 0 : next_rand() & next_rand();
                fill(routines[r].ta, A, nA, narrow, 0);
                fill(routines[r].tb, B, nB, narrow, excl);
                int bad = check_member(r, A, nA, B, nB);
                if (bad)
                    printf("membsp%s %d x %d trial %d: %d wrong\n", routines[r].name, nA, nB, t,
                           bad);
                ASSERT(0, bad);
                /* Index-of searches A: exchange the roles. */
                fill(routines[r].ta, A, nA, narrow, excl);
                fill(routines[r].tb, B, nB, narrow, 0);
                bad = check_index(r, A, nA, B, nB, t & 1);
                if (bad)
                    printf("idxof%s %d x %d trial %d: %d wrong\n", routines[r].name, nA, nB, t,
                           bad);
                ASSERT(0, bad);
            }
    free(A);
    free(B);
}

/* A mark value stored in the table is still found, and never reported
 * when absent: hashed searches in tables that lack one pool value each. */
static void test_each_pool_value(void)
{
    enum { N = 64, M = 40 };
    double A[N], B[N];
    for (int r = 0; r < NROUTINES; r++) {
        int ta = routines[r].ta, tb = routines[r].tb;
        for (int c = 0; c < pool_size(tb); c++) {
            fill(ta, A, N, 1, 0);
            fill(tb, B, M, 1, 1u << c);
            ASSERT(0, check_member(r, A, N, B, M));
            fill(tb, B, M, 0, 1u << c); /* mostly values outside the pool */
            ASSERT(0, check_member(r, A, N, B, M));
        }
        for (int c = 0; c < pool_size(ta); c++) {
            fill(ta, A, M, 1, 1u << c);
            fill(tb, B, N, 1, 0);
            ASSERT(0, check_index(r, A, M, B, N, 1));
            fill(ta, A, M, 0, 1u << c);
            ASSERT(0, check_index(r, A, M, B, N, 0));
        }
    }
}

/* When no mask of the table is large enough, the table grows instead of
 * filling up: with every mask set to 31, a thousand distinct values. */
static void tiny_masks(void)
{
    int saved_z[20], saved_s[20];
    memcpy(saved_z, dvz, sizeof dvz);
    memcpy(saved_s, dvs, sizeof dvs);
    for (int k = 0; k < 20; k++)
        dvz[k] = dvs[k] = 31;
    enum { N = 1000 };
    static int A[N], B[N];
    static double dA[N], dB[N];
    for (int i = 0; i < N; i++) {
        A[i] = i * 32 + 1;
        B[i] = (N - 1 - i) * 32 + 1 + (i % 2);
        dA[i] = A[i] + 0.5;
        dB[i] = B[i] + 0.5;
    }
    int bad = check_member(0, A, N, B, N) + check_index(0, A, N, B, N, 1) +
              check_member(1, dA, N, dB, N) + check_index(1, dA, N, dB, N, 0) +
              check_member(2, A, N, dB, N) + check_index(3, dA, N, B, N, 0);
    memcpy(dvz, saved_z, sizeof dvz);
    memcpy(dvs, saved_s, sizeof dvs);
    printf("%d\n", bad);
}

static void test_no_full_table(void)
{
    char out[64];
    ASSERT(0, in_child(tiny_masks, out, sizeof out));
    ASSERT_STR("0\n", out);
}

/* Values that share their home slot: whole-number reals (equal low words)
 * and ints that are multiples of 4096.  The results stay right and the
 * searches stay fast (the child is stopped after 10 s). */
static void clustered(void)
{
    enum { N = 200000, H = N / 2 };
    int *ia = malloc(N * sizeof *ia), *ib = malloc(H * sizeof *ib);
    double *da = malloc(N * sizeof *da), *db = malloc(H * sizeof *db);
    int *w = malloc((N / 32 + 1) * sizeof *w), *d = malloc(N * sizeof *d);
    int bad = 0;
    for (int i = 0; i < N; i++) {
        ia[i] = i;
        da[i] = i;
    }
    for (int j = 0; j < H; j++) { /* the even numbers, in scattered order */
        ib[j] = (int)(2 * ((j * 7919LL) % H));
        db[j] = ib[j];
    }
    membspn(w, ia, N, db, H);
    for (int i = 0; i < N; i++)
        bad += bit(w, i) != (i % 2 == 0);
    membspd(w, da, N, db, H);
    for (int i = 0; i < N; i++)
        bad += bit(w, i) != (i % 2 == 0);
    membspm(w, da, N, ib, H);
    for (int i = 0; i < N; i++)
        bad += bit(w, i) != (i % 2 == 0);
    idxofd(d, da, N, db, H, 1);
    for (int j = 0; j < H; j++)
        bad += d[j] != ib[j] + 1;
    idxofn(d, ia, N, db, H, 0);
    for (int j = 0; j < H; j++)
        bad += d[j] != ib[j];
    idxofm(d, da, N, ib, H, 0);
    for (int j = 0; j < H; j++)
        bad += d[j] != ib[j];
    /* Each multiple of 4096 five times over; index-of keeps the first. */
    for (int i = 0; i < N; i++)
        ia[i] = (i % (N / 5)) * 4096;
    for (int j = 0; j < H; j++)
        ib[j] = (int)((j * 7919LL) % H) * 2 * 4096;
    idxofi(d, ia, N, ib, H, 0);
    for (int j = 0; j < H; j++) {
        int k = ib[j] / 4096;
        bad += d[j] != (k < N / 5 ? k : N);
    }
    membspi(w, ia, N, ib, H);
    for (int i = 0; i < N; i++)
        bad += bit(w, i) != (i % (N / 5) % 2 == 0);
    free(ia);
    free(ib);
    free(da);
    free(db);
    free(w);
    free(d);
    printf("%d\n", bad);
}

static void test_clustered(void)
{
    char out[64];
    ASSERT(0, in_child(clustered, out, sizeof out));
    ASSERT_STR("0\n", out);
}

/* Negative lengths act as empty arguments. */
static void test_negative_lengths(void)
{
    int A[40] = {0}, w[2] = {-1, -1}, d[2] = {-1, -1};
    membspi(w, A, 40, A, -5);
    ASSERT(0, w[0]);
    ASSERT(0, w[1]);
    idxofi(d, A, -3, A, 2, 1);
    ASSERT(1, d[0]);
    ASSERT(1, d[1]);
}

/* The equality every tolerant search shares: relative to the larger
 * magnitude, symmetric, never true of a NaN; an infinity equals only
 * itself (its tolerance, infinite too, covers no finite value). */
static void test_tolerant_equality(void)
{
    static const struct {
        double a, b;
        int equal;
    } rows[] = {
        {0.1 + 0.2, 0.3, 1},
        {1.0, 1.0 + 1e-12, 0},
        {1.0, 1.0 + 5e-14, 1},
        {-1e300, -1e300 * (1 + 5e-14), 1},
        {1e-300, 2e-300, 0},
        {0.0, -0.0, 1},
        {0.0, 1e-320, 0},
        {NAN, NAN, 0},
        {NAN, 1.0, 0},
        {INFINITY, INFINITY, 1},
        {-INFINITY, -INFINITY, 1},
        {INFINITY, -INFINITY, 0},
        {INFINITY, 5.0, 0},
        {INFINITY, 1e308, 0},
        {-INFINITY, -1e308, 0},
        {INFINITY, 0.0, 0},
        {INFINITY, NAN, 0},
        {1e308, -1e308, 0}, /* the difference overflows */
        {DBL_MAX, DBL_MAX * (1 - 5e-14), 1},
        {1.0, -1.0, 0},
    };
    for (size_t k = 0; k < sizeof rows / sizeof rows[0]; k++) {
        ASSERT(rows[k].equal, tol_equal(rows[k].a, rows[k].b));
        ASSERT(rows[k].equal, tol_equal(rows[k].b, rows[k].a));
    }
}

/* Tolerant index-of of reals, worked by hand, searched directly and through
 * the table: the left values stand first, 600 far-off fillers after them
 * make the search hashed, and the last filler, sought first, has the
 * table hold every value.  Positions in origin 0; -1 stands for not found
 * (the left count). */
static void test_tolerant_index(void)
{
    enum { MAXA = 4, FILL = 600 };
    static const struct {
        const char *what;
        int nA;
        double A[MAXA];
        double b;
        int want;
    } rows[] = {
        {"0.1+0.2 is found at 0.3", 1, {0.3}, 0.1 + 0.2, 0},
        {"1 is not found at 1+1e-12", 1, {1.0 + 1e-12}, 1.0, -1},
        {"a value beside a power of two, the other side", 2, {1.0 - 4e-14, 1.0 + 4e-14}, 1.0 + 4e-14, 0},
        {"the power of two itself", 2, {1.0 + 4e-14, 1.0 - 4e-14}, 1.0, 0},
        /* 1-6e-14 and 1+6e-14 differ by 1.2e-13: each equals 1, not the
         * other. */
        {"the first equal one, not the exact one", 4, {5.0, 1.0 + 6e-14, 1.0 - 6e-14, 1.0}, 1.0, 1},
        {"no value stands for another", 4, {5.0, 1.0 + 6e-14, 1.0 - 6e-14, 1.0}, 1.0 - 6e-14, 2},
        {"-0.0 is 0", 3, {1e-320, -0.0, 0.0}, 0.0, 1},
        {"a tiny value is not 0", 3, {0.0, 1e-320, 0.0}, 1e-320, 1},
        {"the sign counts", 2, {-2.0, 2.0}, 2.0 * (1 + 5e-14), 1},
        {"large magnitudes", 2, {-1e300, 1e300 * (1 + 5e-14)}, 1e300, 1},
        {"a NaN is found nowhere", 2, {NAN, 1.0}, NAN, -1},
        {"past a NaN", 2, {NAN, 1.0}, 1.0, 1},
        {"an infinity is found at itself", 3, {5.0, -INFINITY, INFINITY}, INFINITY, 2},
        {"a finite value not at an infinity", 3, {INFINITY, -INFINITY, 5.0}, 5.0, 2},
        {"an infinity not at a finite value", 3, {5.0, 1e308, 0.0}, INFINITY, -1},
        {"0 not at an infinity", 2, {INFINITY, 0.0}, 0.0, 1},
    };
    double A[MAXA + FILL], B[2];
    int d[2];
    for (size_t k = 0; k < sizeof rows / sizeof rows[0]; k++)
        for (int hashed = 0; hashed < 2; hashed++) {
            const int nA = rows[k].nA + (hashed ? FILL : 0);
            for (int i = 0; i < nA; i++)
                A[i] = i < rows[k].nA ? rows[k].A[i] : 1000.0 + i;
            /* The last filler first: the table then holds all of A. */
            B[0] = 1000.0 + nA - 1;
            B[1] = rows[k].b;
            idxofd(d, A, nA, B, 2, 0);
            const int want = rows[k].want < 0 ? nA : rows[k].want;
            if (d[1] != want)
                printf("%s (%s): %d, not %d\n", rows[k].what, hashed ? "hashed" : "direct", d[1], want);
            ASSERT(hashed ? nA - 1 : nA, d[0]);
            ASSERT(want, d[1]);
        }
    /* The mixed forms: an int among reals, a real among ints. */
    static const int ia[] = {3, 1, 2};
    static const double db[] = {1.0 + 5e-14, 2.0 - 3e-13, 3.0};
    idxofn(d, ia, 3, db, 2, 1);
    ASSERT(2, d[0]);
    ASSERT(4, d[1]);
    static const double da[] = {7.0, 2.0 + 1e-13};
    static const int ib[] = {2, 7};
    idxofm(d, da, 2, ib, 2, 0);
    ASSERT(1, d[0]);
    ASSERT(0, d[1]);
}

/* Clusters of distinct reals within the tolerance of each other (and some
 * just outside it), on both sides of a power of two and of zero, searched
 * directly and through the table: every result is the first tolerantly
 * equal position. */
static void test_tolerant_clusters(void)
{
    static const double bases[] = {1.0, 0.3, 1024.0, -7.5, 1e-200, 3e250, -1.0};
    static const int sizes_t[][2] = {{20, 20}, {700, 700}, {3000, 500}};
    enum { MAXN = 3000 };
    double *A = malloc(MAXN * sizeof *A), *B = malloc(MAXN * sizeof *B);
    int *iA = malloc(MAXN * sizeof *iA);
    for (size_t s = 0; s < sizeof sizes_t / sizeof sizes_t[0]; s++) {
        const int nA = sizes_t[s][0], nB = sizes_t[s][1];
        for (int pass = 0; pass < 4; pass++) {
            for (int i = 0; i < nA; i++) {
                double base = bases[next_rand() % (sizeof bases / sizeof bases[0])];
                A[i] = base * (1.0 + ((int)(next_rand() % 13) - 6) * 3e-14);
                iA[i] = (int)(next_rand() % 9) - 4;
            }
            for (int j = 0; j < nB; j++) {
                double base = bases[next_rand() % (sizeof bases / sizeof bases[0])];
                B[j] = base * (1.0 + ((int)(next_rand() % 17) - 8) * 3e-14);
                if (pass == 3 && j % 5 == 0)
                    B[j] = (int)(next_rand() % 9) - 4 + ((int)(next_rand() % 5) - 2) * 2e-13;
            }
            int bad = check_index(1, A, nA, B, nB, pass & 1) + check_index(2, iA, nA, B, nB, 0);
            if (bad)
                printf("tolerant clusters %d x %d pass %d: %d wrong\n", nA, nB, pass, bad);
            ASSERT(0, bad);
        }
    }
    free(A);
    free(B);
    free(iA);
}

/* Tolerant membership of reals, each row searched directly (B alone) and
 * past the direct limit (B among 1100 values far from x, x twice on the
 * left): a neighbour within the tolerance on either side is found, one
 * just outside it is not, whatever lies beyond. */
static void test_tolerant_membership(void)
{
    enum { MAXB = 4, FILL = 1100 };
    static const struct {
        double x;
        int n;
        double b[MAXB];
        int want;
    } rows[] = {
        {0.3, 1, {0.1 + 0.2}, 1},                      /* above x */
        {0.1 + 0.2, 1, {0.3}, 1},                      /* below x */
        {1.0, 2, {1.0 - 5e-14, 7.0}, 1},
        {1.0, 2, {-3.0, 1.0 + 5e-14}, 1},
        {1.0, 2, {1.0 - 2e-13, 1.0 + 2e-13}, 0},       /* both sides just outside */
        {1.0, 4, {0.5, 1.0 - 2e-13, 1.0 + 5e-14, 1.5}, 1}, /* the far one of two */
        {-1.0, 1, {-1.0 - 5e-14}, 1},
        {-1.0, 2, {1.0, 1.0 - 5e-14}, 0},              /* the other sign */
        {1e300, 1, {1e300 * (1 - 5e-14)}, 1},
        {0.0, 1, {-0.0}, 1},
        {-0.0, 2, {0.0, 3.0}, 1},
        {0.0, 1, {1e-320}, 0},                         /* nothing is within 0's tolerance */
        {1.0, 2, {NAN, 1.0}, 1},
        {1.0, 1, {NAN}, 0},
        {NAN, 2, {NAN, 1.0}, 0},
        {2.0, 0, {0}, 0},
        {2.0, 1, {2.0}, 1},
        {INFINITY, 2, {5.0, 6.0}, 0},
        {INFINITY, 2, {-INFINITY, 1e308}, 0},
        {INFINITY, 2, {5.0, INFINITY}, 1},
        {-INFINITY, 3, {INFINITY, -1e308, -INFINITY}, 1},
        {5.0, 2, {INFINITY, -INFINITY}, 0},
        {0.0, 2, {INFINITY, 1.0}, 0},
    };
    static double B[MAXB + FILL];
    for (size_t r = 0; r < sizeof rows / sizeof rows[0]; r++) {
        double A[2] = {rows[r].x, rows[r].x};
        int w[1] = {-1};
        membspd(w, A, 1, rows[r].b, rows[r].n);
        ASSERT(rows[r].want, bit(w, 0));
        for (int k = 0; k < FILL; k++)
            B[k] = (k % 2 ? 1000.0 : -1000.0) - k * 0.37;
        memcpy(B + FILL, rows[r].b, sizeof rows[r].b);
        membspd(w, A, 2, B, FILL + rows[r].n);
        ASSERT(rows[r].want, bit(w, 0));
        ASSERT(rows[r].want, bit(w, 1));
    }
    /* An integer beside reals, and a real beside integers. */
    static double E[FILL + 1];
    static int I[FILL + 1];
    for (int k = 0; k < FILL; k++) {
        E[k] = 5000.5 + k;
        I[k] = 5000 + k;
    }
    int w[1];
    static const int ia[2] = {3, 4};
    E[FILL] = 3.0000000000001; /* within 3e-13 of 3 */
    membspn(w, ia, 2, E, FILL + 1);
    ASSERT(1, bit(w, 0));
    ASSERT(0, bit(w, 1));
    membspn(w, ia, 1, E + FILL, 1);
    ASSERT(1, bit(w, 0));
    static const double da[2] = {3.9999999999999, 4.5};
    I[FILL] = 4;
    membspm(w, da, 2, I, FILL + 1);
    ASSERT(1, bit(w, 0));
    ASSERT(0, bit(w, 1));
    membspm(w, da, 1, I + FILL, 1);
    ASSERT(1, bit(w, 0));
}

int main(void)
{
    init_real_pool();
    test_tolerant_equality();
    test_tolerant_membership();
    test_cases();
    test_first_position();
    test_reals_3000();
    test_chars_600();
    test_second_word();
    test_found_before_b_is_hashed();
    test_against_reference();
    test_each_pool_value();
    test_no_full_table();
    test_clustered();
    test_negative_lengths();
    test_tolerant_index();
    test_tolerant_clusters();
    return CHECK_DONE();
}
