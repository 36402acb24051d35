/* Factorial, binomial coefficients, the matrix inverse by LU decomposition,
 * and the random draws of roll and deal. */
#include "kav3lib.h"

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static const char domain_message[] = "Domain error in monadic ! fn.\n";

/* ---- factorial and binomial ------------------------------------------ */

/* n! for n >= 0 in extended precision; HUGE_VALL once the product leaves
 * the double range, which also bounds the loop for large n. */
static long double long_factorial(int n)
{
    if (n <= 12)
        return fact[n];
    long double p = fact[12];
    for (int k = 13; k <= n; k++) {
        p *= k;
        if (p > DBL_MAX)
            return HUGE_VALL;
    }
    return p;
}

/* The double nearest p, infinity when p is beyond the double range (the
 * conversion itself is only defined inside it). */
static double to_double(long double p)
{
    return p > DBL_MAX ? HUGE_VAL : (double)p;
}

double efac(int n)
{
    if (n < 0) {
        fputs(domain_message, stdout);
        return NAN;
    }
    return to_double(long_factorial(n));
}

int ifac(int n)
{
    if (n > 12) {
        printf("Change the result type of ifac fn(!A) to floating ponit.\n");
        exit(99);
    }
    if (n < 0) {
        fputs(domain_message, stdout);
        exit(99);
    }
    return fact[n];
}

double ebin(int a, int b)
{
    if (a < 0 || b < 0) {
        fputs(domain_message, stdout);
        return NAN;
    }
    if (a > b)
        return 0.0;
    if (a == b)
        return 1.0;
    if (b <= 12)
        return (double)(fact[b] / (fact[b - a] * fact[a]));
    int s = a < b - a ? a : b - a;
    int m = b - s;
    if (b <= 85) {
        /* At most 85!/42! (about 1e77): no overflow in extended precision.
         * s! stays in extended precision too, so that coefficients that a
         * double holds exactly come out exact. */
        long double p = 1;
        for (int k = m + 1; k <= b; k++)
            p *= k;
        return to_double(p / long_factorial(s));
    }
    if (s == 0)
        return 1.0;
    /* Every factor (m + k) / k is at least 2 (k <= s <= m), so the product
     * leaves the double range within about 1024 steps when it leaves it. */
    long double p = 1;
    for (int k = 1; k <= s; k++) {
        p *= (long double)(m + k) / k;
        if (p > DBL_MAX)
            return HUGE_VAL;
    }
    return to_double(p);
}

/* ---- LU decomposition and the inverse --------------------------------- */

enum { NMAX = 100 };

/* A pivot is negligible, and the matrix singular, when in the
 * row-equilibrated matrix (every row divided by its largest magnitude, the
 * scaling that the pivot choice uses) the pivot's magnitude is at most
 * PIVOT_TOLERANCE times the largest magnitude of its column:
 *     scale[p] * |u[j][j]| <= 1e-13 * max over i of scale[i] * |A[i][j]|,
 * A being the matrix given and p the pivot row.  A zero row, and a zero
 * pivot, are singular by this rule too. */
static const double PIVOT_TOLERANCE = 1e-13;

static void singular_matrix(void)
{
    printf("Singular matrix\n");
    exit(99);
}

static void order_too_large(void)
{
    printf("The dimension is larger than %d\n", NMAX);
    printf("Increase NMAX in the library\n");
    exit(99);
}

/* Crout's method, column by column: the entries above the diagonal are
 * finished first, then the candidates on and below it, of which the one
 * largest relative to its row's scale becomes the pivot. */
void ludcmp(double *a, int n, int *pivots, double *parity)
{
    double scale[NMAX], column[NMAX];
    *parity = 1.0;
    if (n > NMAX)
        order_too_large();
    for (int i = 0; i < n; i++) {
        double big = 0.0;
        for (int j = 0; j < n; j++) {
            double v = fabs(a[i * n + j]);
            if (v > big)
                big = v;
        }
        if (big == 0.0)
            singular_matrix();
        scale[i] = 1.0 / big;
    }
    for (int j = 0; j < n; j++) {
        double big = 0.0;
        for (int i = 0; i < n; i++) {
            double v = scale[i] * fabs(a[i * n + j]);
            if (v > big)
                big = v;
        }
        column[j] = big;
    }
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < j; i++) {
            double sum = a[i * n + j];
            for (int k = 0; k < i; k++)
                sum -= a[i * n + k] * a[k * n + j];
            a[i * n + j] = sum;
        }
        double big = 0.0;
        int p = j;
        for (int i = j; i < n; i++) {
            double sum = a[i * n + j];
            for (int k = 0; k < j; k++)
                sum -= a[i * n + k] * a[k * n + j];
            a[i * n + j] = sum;
            double v = scale[i] * fabs(sum);
            if (v >= big) { /* ties go to the later row */
                big = v;
                p = i;
            }
        }
        if (big <= PIVOT_TOLERANCE * column[j])
            singular_matrix();
        if (p != j) {
            for (int k = 0; k < n; k++) {
                double t = a[p * n + k];
                a[p * n + k] = a[j * n + k];
                a[j * n + k] = t;
            }
            *parity = -*parity;
            scale[p] = scale[j];
        }
        pivots[j] = p;
        double pivot = a[j * n + j];
        for (int i = j + 1; i < n; i++)
            a[i * n + j] /= pivot;
    }
}

/* Forward substitution through L (unit diagonal) applying the row
 * exchanges as it goes, then back substitution through U.  The forward
 * sums start at the first nonzero right-hand value: the terms before it
 * are zero. */
void lubksb(const double *a, int n, const int *pivots, double *b)
{
    int first = -1;
    for (int i = 0; i < n; i++) {
        int p = pivots[i];
        double sum = b[p];
        b[p] = b[i];
        if (first >= 0) {
            for (int k = first; k < i; k++)
                sum -= a[i * n + k] * b[k];
        } else if (sum != 0.0) {
            first = i;
        }
        b[i] = sum;
    }
    for (int i = n - 1; i >= 0; i--) {
        double sum = b[i];
        for (int k = i + 1; k < n; k++)
            sum -= a[i * n + k] * b[k];
        b[i] = sum / a[i * n + i];
    }
}

void mat_inverse(const double *a, double *y, int n)
{
    if (n > NMAX)
        order_too_large();
    if (n < 1)
        return;
    int pivots[NMAX];
    double col[NMAX];
    double parity;
    double *lu = amalloc(n * n * (int)sizeof(double));
    memcpy(lu, a, (size_t)n * (size_t)n * sizeof(double));
    ludcmp(lu, n, pivots, &parity);
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < n; i++)
            col[i] = i == j ? 1.0 : 0.0;
        lubksb(lu, n, pivots, col);
        for (int i = 0; i < n; i++)
            y[i * n + j] = col[i];
    }
    free(lu);
}

/* ---- random draws ------------------------------------------------------- */

/* A 64-bit xorshift generator whose state is scrambled by an odd
 * multiplier on output; the upper 32 bits of the product are used. */
static uint64_t random_state = 16807;

static uint32_t next_random(void)
{
    uint64_t x = random_state;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    random_state = x;
    return (uint32_t)((x * UINT64_C(0x2545F4914F6CDD1D)) >> 32);
}

/* Draws that fall into the incomplete last block of n values of the 2^32
 * possible ones are rejected, so every residue is equally likely. */
int randomn(int n)
{
    if (n <= 0)
        return 0;
    uint64_t range = UINT64_C(1) << 32;
    uint64_t limit = range - range % (uint64_t)n;
    uint32_t r;
    do
        r = next_random();
    while (r >= limit);
    return (int)(r % (uint32_t)n);
}
