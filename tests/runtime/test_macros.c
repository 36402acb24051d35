/* The descriptor types, macros and matrix products that generated programs
 * are written in.  The globals below are those a generated file head
 * declares. */
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "check.h"
#include "child.h"
#include "kav3lib.h"
#include "kavmacros.h"

char *heap;
int r15;
int th;
int r0, new_v;
char *cad0;
int *p0;
double *p2;

enum { HEAPSIZE = 1 << 20 };

static void test_reservations(void)
{
    heap = amalloc(HEAPSIZE);
    r15 = HEAPSIZE;
    STOFM2 v;
    v.maxl = -1;
    /* Reservation sizes by type: words of bits, ints, 8-aligned reals,
     * characters rounded up to 4. */
    r0 = 33;
    inchp0;
    ASSERT(HEAPSIZE - 8, r15);
    r0 = 3;
    inchp1;
    ASSERT(HEAPSIZE - 20, r15);
    r0 = 1;
    inchp2;
    ASSERT(HEAPSIZE - 32, r15);
    r0 = 5;
    inchp3;
    ASSERT(HEAPSIZE - 40, r15);
    ASSERT(0, r15 & 3);

    /* A descriptor without a value gets a block; a smaller count reuses it. */
    r0 = 10;
    INCHEAPP3(v, inchp1);
    ASSERT(1, new_v);
    ASSERT(10, v.maxl);
    ASSERT(10, v.reall);
    ASSERT(1, v.valp == &heap[r15]);
    int top = r15;
    char *block = v.valp;
    r0 = 4;
    INCHEAPP3(v, inchp1);
    ASSERT(0, new_v);
    ASSERT(top, r15);
    ASSERT(1, v.valp == block);
    ASSERT(10, v.maxl);
    ASSERT(4, v.reall);

    /* INCHEAPPH leaves the block in cad0 and the descriptor unbound. */
    STOFM3 w;
    w.maxl = -1;
    w.valp = NULL;
    w.reall = 0;
    r0 = 6;
    INCHEAPPH(w, inchp2, p2 = (double *)cad0);
    ASSERT(1, new_v);
    ASSERT(1, cad0 == &heap[r15]);
    ASSERT(1, (char *)p2 == cad0);
    ASSERT(0, (long)(r15 & 7));
    ASSERT(1, w.valp == NULL);
    ASSERT(0, w.reall);
    w.valp = cad0;
    r0 = 2;
    INCHEAPPH(w, inchp2, p2 = (double *)cad0);
    ASSERT(0, new_v);
    ASSERT(1, cad0 == w.valp);
    free(heap);
}

/* The stop names the line of its own call; both stand on one line here. */
static void length_error(void) { LEMSG(12, 3); } static const int length_error_line = __LINE__;
static void index_error(void)
{
    IDMSG(7, 1);
}
/* 600 million ints are more bytes than the heap can ever span. */
static void huge_reservation(void)
{
    r0 = 600000000;
    inchp1;
}

static void domain_error(void) { DOMSG(5, 9); } static const int domain_error_line = __LINE__;
static void buffer_overflow(void) { BFMSG(40, 2); } static const int buffer_overflow_line = __LINE__;
static void missing_line(void)
{
    msline();
}

static void test_stops(void)
{
    char out[256], want[256];
    ASSERT(99, in_child(length_error, out, sizeof out));
    snprintf(want, sizeof want, " length error at 12 line 3. (in %s line %d)\n", __FILE__, length_error_line);
    ASSERT_STR(want, out);
    ASSERT(99, in_child(index_error, out, sizeof out));
    ASSERT(0, strncmp(out, " index error at 7 line 1. (in ", 30));
    ASSERT(99, in_child(domain_error, out, sizeof out));
    snprintf(want, sizeof want, " domain error at 5 line 9. (in %s line %d)\n", __FILE__, domain_error_line);
    ASSERT_STR(want, out);
    ASSERT(1, in_child(huge_reservation, out, sizeof out));
    ASSERT_STR("* insufficient memery to allocate. *\n", out);
    ASSERT(99, in_child(buffer_overflow, out, sizeof out));
    snprintf(want, sizeof want, " buffer overflow at 40 line 2. (in %s line %d)\n", __FILE__, buffer_overflow_line);
    ASSERT_STR(want, out);
    ASSERT(99, in_child(missing_line, out, sizeof out));
    ASSERT(0, strncmp(out, "one KAV line is missing. (stop at ", 34));
}

static void test_arithmetic(void)
{
    const int residues[][3] = {{3, 7, 1}, {3, -7, 2}, {-3, 7, -2}, {-3, -7, -1}, {0, 5, 5},
                               {5, 0, 0}, {-1, -2147483647 - 1, 0}, {1, 9, 0}, {4, -8, 0}};
    for (size_t i = 0; i < sizeof residues / sizeof residues[0]; i++)
        ASSERT(residues[i][2], imod(residues[i][0], residues[i][1]));
    /* A real stored as an integer: within 1e-13 of a whole number it is
     * that number, otherwise C's truncation toward zero. */
    ASSERT(3, rtoi(2.9999999999999996));
    ASSERT(-3, rtoi(-2.9999999999999996));
    ASSERT(-2, rtoi(-2.5));
    ASSERT(2, rtoi(2.9999));
    ASSERT(0, rtoi(-0.5));
    ASSERT(7, rtoi(7.0));
    ASSERT_REAL(0.5, gmod(1.0, 2.5));
    ASSERT_REAL(1.5, gmod(2.0, -0.5));
    ASSERT_REAL(0.0, gmod(0.1, 0.3)); /* 3 within tolerance */
    ASSERT_REAL(-1.0, gmod(-3.0, 5.0));
    ASSERT_REAL(4.5, gmod(0.0, 4.5));
    /* 1 / 0.004716981132075748 is 211.99999999998758: 212 within the
     * tolerance relative to its size, though 1.2e-11 below it. */
    ASSERT_REAL(0.0, gmod(0.004716981132075748, 1.0));
    ASSERT_REAL(0.0, gmod(-0.004716981132075748, 1.0));
    ASSERT(1, sig(2.5));
    ASSERT(-1, sig(-3));
    ASSERT(0, sig(0.0));
    ASSERT(7, max(3, 7));
    ASSERT_REAL(-1.5, min(-1.5, 2.0));
    ASSERT(0x80000000u, lfb >> 0);
    ASSERT(1, lfb >> 31);
    ASSERT(0xffffffffu, alf);
    ASSERT(0x00ffffffu, alf >> 8);
    ASSERT(31, msk);
    ASSERT_REAL(-7.237005577332262e75, -maxn);
    ASSERT_NEAR(3.14159265358979, pi, 1e-14);
}

static void test_matrix_products(void)
{
    /* (2 x 3) times (3 x 2), with strides equal to the row lengths. */
    int a[] = {1, 2, 3, 4, 5, 6};
    int b[] = {7, 8, 9, 10, 11, 12};
    int z[4];
    matmulI(2, 3, 2, a, 3, b, 2, z, 2);
    ASSERT(58, z[0]);
    ASSERT(64, z[1]);
    ASSERT(139, z[2]);
    ASSERT(154, z[3]);
    double ad[] = {0.5, 1, 1.5, 2, 2.5, 3};
    double bd[] = {7, 8, 9, 10, 11, 12};
    double zd[4];
    int *ai = a, *bi = b;
    double *adp = ad, *bdp = bd;
    matmulE(2, 3, 2, adp, 3, bdp, 2, zd, 2);
    ASSERT_REAL(29.0, zd[0]);
    ASSERT_REAL(77.0, zd[3]);
    matmulE(2, 3, 2, ai, 3, bi, 2, zd, 2);
    ASSERT_REAL(154.0, zd[3]);
    matmulE(2, 3, 2, ai, 3, bdp, 2, zd, 2);
    ASSERT_REAL(139.0, zd[2]);
    matmulE(2, 3, 2, adp, 3, bi, 2, zd, 2);
    ASSERT_REAL(32.0, zd[1]);
    /* No inner elements: zeros. */
    z[0] = z[1] = 5;
    matmulI(1, 0, 2, a, 0, b, 2, z, 2);
    ASSERT(0, z[0]);
    ASSERT(0, z[1]);
    /* One column (a matrix times a vector), with row strides: (1 2 3;4 5 6)
     * times 7 9 11 is 58 139; the real forms sum the rows in order. */
    int col[] = {7, 0, 9, 0, 11, 0};
    z[0] = z[2] = -1;
    matmulI(2, 3, 1, a, 3, col, 2, z, 2);
    ASSERT(58, z[0]);
    ASSERT(139, z[2]);
    double cold[] = {7, 9, 11};
    matmulE(2, 3, 1, adp, 3, cold, 1, zd, 1);
    ASSERT_REAL(29.0, zd[0]);
    ASSERT_REAL(69.5, zd[1]);
    matmulE(2, 3, 1, ai, 3, col, 2, zd, 1);
    ASSERT_REAL(139.0, zd[1]);
    /* Integer sums wrap instead of overflowing. */
    int big[] = {2147483647, 2};
    int one[] = {1, 1};
    matmulI(1, 2, 1, big, 2, one, 1, z, 1);
    ASSERT(-2147483647, z[0]);
}

int main(void)
{
    test_reservations();
    test_stops();
    test_arithmetic();
    test_matrix_products();
    return CHECK_DONE();
}
