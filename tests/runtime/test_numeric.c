/* Factorial, binomial, the matrix inverse and random draws. */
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

/* Runs this test program afresh with one argument; returns its stdout. */
static int run_self(const char *arg, char *out, int outlen)
{
    int fd;
    pid_t pid = fork_piped(&fd);
    if (pid < 0)
        return -1;
    if (pid == 0) {
        execl("/proc/self/exe", "test_numeric", arg, (char *)NULL);
        _exit(127);
    }
    return wait_child(pid, fd, out, outlen);
}

static const char *DOMAIN = "Domain error in monadic ! fn.\n";

/* ---- factorial ------------------------------------------------------- */

static void test_efac(void)
{
    /* n! exactly while a double holds it (22! = 2^19 x an odd number below
     * 2^53; 23! is the first that does not fit). */
    uint64_t f = 1;
    for (int n = 0; n <= 20; n++) {
        if (n > 0)
            f *= (uint64_t)n;
        ASSERT_REAL((double)f, efac(n));
    }
    ASSERT_REAL(6227020800.0, efac(13));
    ASSERT_REAL(51090942171709440000.0, efac(21));
    ASSERT_REAL(1124000727777607680000.0, efac(22));
    /* 170! is the largest factorial below the double limit. */
    ASSERT_NEAR(1.0, efac(170) / 7.257415615307994e306, 1e-14);
    ASSERT(1, isinf(efac(171)) && efac(171) > 0);
    ASSERT(1, isinf(efac(INT_MAX))); /* and it returns at once */
}

static double child_result;
static void efac_negative(void) { printf("%s\n", isnan(efac(-1)) ? "NaN" : "number"); }
static void ebin_negative_left(void) { printf("%s\n", isnan(ebin(-1, 5)) ? "NaN" : "number"); }
static void ebin_negative_right(void) { printf("%s\n", isnan(ebin(2, -3)) ? "NaN" : "number"); }
static void ifac_13(void) { child_result = ifac(13); }
static void ifac_minus1(void) { child_result = ifac(-1); }
static void ifac_intmin(void) { child_result = ifac(INT_MIN); }

static void test_domain_errors(void)
{
    char want[128], out[256];
    snprintf(want, sizeof want, "%sNaN\n", DOMAIN);
    void (*nan_cases[])(void) = {efac_negative, ebin_negative_left, ebin_negative_right};
    for (int i = 0; i < 3; i++) {
        ASSERT(0, in_child(nan_cases[i], out, sizeof out));
        ASSERT_STR(want, out);
    }
    ASSERT(99, in_child(ifac_13, out, sizeof out));
    ASSERT_STR("Change the result type of ifac fn(!A) to floating ponit.\n", out);
    ASSERT(99, in_child(ifac_minus1, out, sizeof out));
    ASSERT_STR(DOMAIN, out);
    ASSERT(99, in_child(ifac_intmin, out, sizeof out));
    ASSERT_STR(DOMAIN, out);
}

static void test_ifac(void)
{
    int f = 1;
    for (int n = 0; n <= 12; n++) {
        if (n > 0)
            f *= n;
        ASSERT(f, ifac(n));
    }
}

/* ---- binomial -------------------------------------------------------- */

static void test_ebin_cases(void)
{
    static const struct {
        int a, b;
        double want;
    } cases[] = {
        {2, 5, 10},       {5, 2, 0},         {3, 3, 1},
        {0, 90, 1},       {0, 0, 1},         {0, 5, 1},
        {6, 12, 924},     {1, 13, 13},       {12, 13, 13},
        {2, 87, 3741},    {3, 100, 161700},  {85, 86, 86},
        {1, INT_MAX, 2147483647.0},          {2, 100000, 4999950000.0},
        {INT_MAX, INT_MAX, 1},               {INT_MAX, 5, 0},
        /* s = 23 is where dividing by a rounded 23! goes wrong. */
        {23, 46, 8233430727600.0},           {23, 54, 1085929983159840.0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        ASSERT_REAL(cases[i].want, ebin(cases[i].a, cases[i].b));
    /* 100 over 50 is about 1.0089134454556e29. */
    ASSERT_NEAR(1.0, ebin(50, 100) / 1.00891344545564193e29, 1e-14);
    /* Beyond the double range: infinity, at once. */
    ASSERT(1, isinf(ebin(1000000, 2000000)));
    ASSERT(1, isinf(ebin(600, 2000)));
}

/* Every coefficient with b up to 300 that is below 2^53 is exact (Pascal's
 * triangle in 64-bit integers, saturated far above 2^53). */
static void test_ebin_exact(void)
{
    enum { B = 300 };
    static uint64_t row[B + 1];
    const uint64_t big = UINT64_C(1) << 62, exact = UINT64_C(1) << 53;
    int wrong = 0, checked = 0;
    for (int b = 0; b <= B; b++) {
        for (int a = b; a >= 0; a--) {
            if (a == 0 || a == b)
                row[a] = 1;
            else {
                uint64_t s = row[a] + row[a - 1];
                row[a] = s > big ? big : s;
            }
        }
        for (int a = 0; a <= b + 1; a++) {
            double want = a > b ? 0.0 : (double)row[a];
            if (a <= b && row[a] >= exact)
                continue;
            checked++;
            if (ebin(a, b) != want) {
                if (wrong++ < 5)
                    printf("ebin(%d, %d) = %.17g, want %.17g\n", a, b, ebin(a, b), want);
            }
        }
    }
    ASSERT(0, wrong);
    ASSERT(1, checked > 7000);
}

/* ---- matrix inverse ---------------------------------------------------- */

/* A small generator of its own for the test matrices. */
static uint32_t test_seed = 12345u;
static double uniform(void) /* in [-1, 1) */
{
    test_seed = test_seed * 1103515245u + 12345u;
    return (double)(test_seed >> 8) / (double)(1u << 23) - 1.0;
}

/* Largest deviation of A Y from the identity. */
static double identity_error(const double *a, const double *y, int n)
{
    double worst = 0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            double s = 0;
            for (int k = 0; k < n; k++)
                s += a[i * n + k] * y[k * n + j];
            double d = fabs(s - (i == j ? 1.0 : 0.0));
            if (d > worst)
                worst = d;
        }
    return worst;
}

static void test_inverse_2x2(void)
{
    double a[4] = {4, 7, 2, 6}, y[4];
    mat_inverse(a, y, 2);
    ASSERT_NEAR(0.6, y[0], 1e-15);
    ASSERT_NEAR(-0.7, y[1], 1e-15);
    ASSERT_NEAR(-0.2, y[2], 1e-15);
    ASSERT_NEAR(0.4, y[3], 1e-15);
    ASSERT_REAL(4, a[0]); /* the argument is left as it was */
    ASSERT_REAL(7, a[1]);
    ASSERT_REAL(2, a[2]);
    ASSERT_REAL(6, a[3]);
    /* The result may replace the argument. */
    mat_inverse(a, a, 2);
    ASSERT_NEAR(0.6, a[0], 1e-15);
    ASSERT_NEAR(0.4, a[3], 1e-15);
}

/* Random matrices made diagonally dominant and then with their rows
 * shuffled, so that every column needs a row exchange to find its pivot. */
static void test_inverse_random(void)
{
    static const int orders[] = {1, 2, 3, 4, 7, 16, 33, 64, 99, 100};
    static double a[100 * 100], keep[100 * 100], y[100 * 100];
    for (size_t t = 0; t < sizeof orders / sizeof orders[0]; t++) {
        int n = orders[t];
        int perm[100];
        for (int i = 0; i < n; i++)
            perm[i] = i;
        for (int i = n - 1; i > 0; i--) {
            int j = (int)((uniform() + 1.0) / 2.0 * (i + 1));
            int s = perm[i];
            perm[i] = perm[j];
            perm[j] = s;
        }
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                a[perm[i] * n + j] = uniform() + (i == j ? n + 1.0 : 0.0);
        memcpy(keep, a, sizeof(double) * (size_t)(n * n));
        mat_inverse(a, y, n);
        double err = identity_error(a, y, n);
        if (!(err < 1e-12))
            printf("order %d: |A Y - I| = %g\n", n, err);
        ASSERT(1, err < 1e-12);
        ASSERT(0, memcmp(a, keep, sizeof(double) * (size_t)(n * n)));
    }
    /* General random matrices (no dominance) of order 100 as well. */
    for (int t = 0; t < 3; t++) {
        for (int i = 0; i < 100 * 100; i++)
            a[i] = uniform();
        mat_inverse(a, y, 100);
        ASSERT(1, identity_error(a, y, 100) < 1e-9);
    }
}

/* Nonsingular matrices with tiny entries or rows of very different size
 * are not mistaken for singular ones. */
static void test_inverse_scaled(void)
{
    double tiny[4] = {1e-200, 0, 0, 2e-200}, y[4];
    mat_inverse(tiny, y, 2);
    ASSERT_NEAR(1.0, y[0] * 1e-200, 1e-15);
    ASSERT_NEAR(1.0, y[3] * 2e-200, 1e-15);
    ASSERT_REAL(0, y[1]);
    /* Rows 1 1 and 1e-15 2e-15: the inverse is 2 -1e15 / -1 1e15. */
    double rows[4] = {1, 1, 1e-15, 2e-15};
    mat_inverse(rows, y, 2);
    ASSERT_NEAR(2.0, y[0], 1e-12);
    ASSERT_NEAR(-1.0, y[1] / 1e15, 1e-12);
    ASSERT_NEAR(-1.0, y[2], 1e-12);
    ASSERT_NEAR(1.0, y[3] / 1e15, 1e-12);
    /* Row 1 1 scaled by 1e20 over the row 1 2: determinant 1e20, inverse
     * 2e-20 -1 / -1e-20 1; the tolerance is measured in the rows' own
     * scale, not against the 1e20 above the pivot. */
    double big_row[4] = {1e20, 1e20, 1, 2};
    mat_inverse(big_row, y, 2);
    ASSERT_NEAR(2.0, y[0] / 1e-20, 1e-12);
    ASSERT_NEAR(-1.0, y[1], 1e-12);
    ASSERT_NEAR(-1.0, y[2] / 1e-20, 1e-12);
    ASSERT_NEAR(1.0, y[3], 1e-12);
    double none[1] = {42};
    mat_inverse(tiny, none, 0); /* order 0: nothing is written */
    ASSERT_REAL(42, none[0]);
}

static double sing_zero_row[] = {1, 2, 0, 0};
static double sing_zero_col[] = {0, 1, 0, 2};
static double sing_equal_rows[] = {1, 2, 3, 4, 5, 6, 1, 2, 3};
static double sing_rank2[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
static double sing_sum_row[] = {1, 1, 1, 1, 2, 3, 2, 3, 4};
static double sing_small[] = {1e-200, 2e-200, 3e-200, 2e-200, 4e-200, 6e-200, 1e-200, 0, 1e-200};
static double *sing_matrix;
static int sing_order;
static void invert_singular(void)
{
    double y[9];
    mat_inverse(sing_matrix, y, sing_order);
    printf("returned\n");
}

static void big_order(void)
{
    static double a[101 * 101], y[101 * 101];
    mat_inverse(a, y, 101);
    printf("returned\n");
}

static void test_inverse_failures(void)
{
    static const struct {
        double *a;
        int n;
    } cases[] = {
        {sing_zero_row, 2}, {sing_zero_col, 2}, {sing_equal_rows, 3},
        {sing_rank2, 3},    {sing_sum_row, 3},  {sing_small, 3},
    };
    char out[256];
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        sing_matrix = cases[i].a;
        sing_order = cases[i].n;
        ASSERT(99, in_child(invert_singular, out, sizeof out));
        ASSERT_STR("Singular matrix\n", out);
    }
    ASSERT(99, in_child(big_order, out, sizeof out));
    ASSERT_STR("The dimension is larger than 100\nIncrease NMAX in the library\n", out);
}

/* The decomposition and the solver on their own: a matrix whose first
 * column needs an exchange, its determinant, and two right-hand sides. */
static void test_lu(void)
{
    double swap[4] = {0, 1, 1, 0};
    int piv[3];
    double parity;
    ludcmp(swap, 2, piv, &parity);
    ASSERT_REAL(-1.0, parity);
    ASSERT(1, piv[0]);
    ASSERT(1, piv[1]);

    /* Equal candidates: the later row becomes the pivot. */
    double tie[4] = {1, 0, 1, 1};
    ludcmp(tie, 2, piv, &parity);
    ASSERT(1, piv[0]);
    ASSERT_REAL(-1.0, parity);

    /* Rows 1 2 0 / 0 6 10 / 4 0 1 (scales 1/2, 1/10, 1/4): column 0 takes
     * row 2; in column 1 the candidates are 6 (scaled 0.6) and 2 in the
     * row that moved down, scaled by its own 1/2 to 1.0, so row 2 again. */
    double moved[9] = {1, 2, 0, 0, 6, 10, 4, 0, 1};
    ludcmp(moved, 3, piv, &parity);
    ASSERT(2, piv[0]);
    ASSERT(2, piv[1]);
    ASSERT(2, piv[2]);
    ASSERT_NEAR(86.0, parity * moved[0] * moved[4] * moved[8], 1e-12);

    const double a0[9] = {2, 1, 1, 1, 3, 2, 1, 0, 0}; /* determinant -1 */
    double lu[9];
    memcpy(lu, a0, sizeof lu);
    ludcmp(lu, 3, piv, &parity);
    ASSERT_NEAR(-1.0, parity * lu[0] * lu[4] * lu[8], 1e-14);
    double b[3] = {7, 13, 1}; /* A (1 2 3) */
    lubksb(lu, 3, piv, b);
    ASSERT_NEAR(1.0, b[0], 1e-14);
    ASSERT_NEAR(2.0, b[1], 1e-14);
    ASSERT_NEAR(3.0, b[2], 1e-14);
    /* Leading zeros on the right-hand side: A x = (0 0 1) for x = (1 3 -5). */
    double c[3] = {0, 0, 1};
    lubksb(lu, 3, piv, c);
    ASSERT_NEAR(1.0, c[0], 1e-14);
    ASSERT_NEAR(3.0, c[1], 1e-14);
    ASSERT_NEAR(-5.0, c[2], 1e-14);
}

/* ---- random draws ---------------------------------------------------------- */

static void print_draws(void)
{
    for (int i = 0; i < 40; i++)
        printf("%d ", randomn(1000));
    printf("\n");
}

static void test_random_determinism(void)
{
    char one[512], two[512];
    ASSERT(0, run_self("draws", one, sizeof one));
    ASSERT(0, run_self("draws", two, sizeof two));
    ASSERT_STR(one, two);
    /* The sequence is not constant: most of 40 draws from 1000 differ. */
    int seen[1000] = {0}, distinct = 0;
    char *p = one;
    for (int i = 0; i < 40; i++) {
        long v = strtol(p, &p, 10);
        ASSERT(1, v >= 0 && v < 1000);
        if (v >= 0 && v < 1000 && !seen[v]++)
            distinct++;
    }
    ASSERT(1, distinct >= 35);
}

static void test_random_range(void)
{
    static const int ns[] = {1, 2, 3, 7, 10, 1000, 65536, 1 << 30, (1 << 30) + 1, INT_MAX};
    for (size_t t = 0; t < sizeof ns / sizeof ns[0]; t++) {
        int bad = 0;
        for (int i = 0; i < 2000; i++) {
            int r = randomn(ns[t]);
            bad += r < 0 || r >= ns[t];
        }
        ASSERT(0, bad);
    }
    ASSERT(0, randomn(0));
    ASSERT(0, randomn(-5));
    ASSERT(0, randomn(INT_MIN));
}

static void test_random_uniformity(void)
{
    /* Chi-square over 10 classes from 100000 draws: 9 degrees of freedom,
     * 27.88 is the 0.1 % point. */
    int count[10] = {0};
    for (int i = 0; i < 100000; i++)
        count[randomn(10)]++;
    double chi = 0;
    for (int k = 0; k < 10; k++)
        chi += (count[k] - 10000.0) * (count[k] - 10000.0) / 10000.0;
    ASSERT(1, chi < 27.88);
    /* No modulo bias: with n = 1.6e9, 2^32 = 2n + 1094967296; a plain
     * residue would put 76 % of draws below 1094967296 instead of 68.4 %. */
    int below = 0;
    for (int i = 0; i < 20000; i++)
        below += randomn(1600000000) < 1094967296;
    ASSERT_NEAR(1094967296.0 / 1600000000.0, below / 20000.0, 0.012);
    /* Both halves of a small range, and every value of 0..5, turn up. */
    int six[6] = {0};
    for (int i = 0; i < 600; i++)
        six[randomn(6)]++;
    for (int k = 0; k < 6; k++)
        ASSERT(1, six[k] > 60 && six[k] < 140);
}

int main(int argc, char **argv)
{
    if (argc == 2 && strcmp(argv[1], "draws") == 0) {
        print_draws();
        return 0;
    }
    test_efac();
    test_ifac();
    test_domain_errors();
    test_ebin_cases();
    test_ebin_exact();
    test_inverse_2x2();
    test_inverse_random();
    test_inverse_scaled();
    test_inverse_failures();
    test_lu();
    test_random_determinism();
    test_random_range();
    test_random_uniformity();
    return CHECK_DONE();
}
