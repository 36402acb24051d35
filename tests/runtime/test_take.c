/* Take of vectors and matrices, against hand-worked cases and against a
 * plain element-by-element reference for every form. */
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"
#include "kav3lib.h"

/* Checks the vector takes (takei, taked, takec, takem) and the matrix takes (tak2i, tak2d, tak2c,
   tak2m) in two ways. Literal cases pin down results worked out by hand, then property functions
   stamped out by macros sweep many sizes and signs against the index maps vector_source and
   axis_source. Those maps say which source element belongs at a result position, or -1 where fill
   belongs. Destinations start out holding a marker value, so a write outside the result shows up
   as well as a wrong element. */
char *heap;
int r15;
int th;

/* Guard elements on both sides of every destination; they must survive. */
enum { G = 3 };

/* Source position of result element i of a vector take, or -1 for fill. */
static long long vector_source(int i, int k, int n, int sign)
{
    /* A negative sign aligns the ends of source and result, and any other sign, 0 included, aligns
       their starts. With n = 3 and k = 5, a negative sign maps i = 0 to -2, which is fill, and i =
       2 to source element 0. The sum is taken in long long so that it cannot overflow int. */
    long long s = sign < 0 ? (long long)i + n - k : i;
    return s >= 0 && s < n && i < k ? s : -1;
}

/* Source position (row or column) of result position i along one axis,
 * or -1 for fill. */
static long long axis_source(int i, int count, int shift, int extent)
{
    /* The shift is the source extent minus the result extent and counts only when the take is from
       the end. Going from 2 rows to 4 gives shift -2, so result rows 0 and 1 are fill and row 2 is
       source row 0. */
    long long s = count < 0 ? (long long)i + shift : i;
    return s >= 0 && s < extent ? s : -1;
}

/* Runs the vector forms on small inputs whose results are written out, independently of
   vector_source, so a mistake in that reference cannot hide one in the library. */
static void test_vector_cases(void)
{
    static const int src[3] = {7, 8, 9};
    static const struct {
        int k, sign;
        /* Only the first k entries are compared. Entries left out of an initializer are 0, and for
           k = 0 the list is not consulted at all. */
        int want[6];
    } cases[] = {
        {5, -1, {0, 0, 7, 8, 9}},
        {5, 1, {7, 8, 9, 0, 0}},
        {5, 0, {7, 8, 9, 0, 0}},
        {2, -1, {8, 9}},
        {2, 1, {7, 8}},
        {3, -1, {7, 8, 9}},
        {3, 1, {7, 8, 9}},
        {4, -1, {0, 7, 8, 9}},
        {0, 1, {0}},
        {0, -1, {0}},
    };
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; c++) {
        /* Six slots, the longest result that fits, with G guards on either side. */
        int dst[6 + 2 * G];
        for (int i = 0; i < 6 + 2 * G; i++)
            dst[i] = -5;
        takei(dst + G, src, cases[c].k, 3, cases[c].sign);
        /* Runs on past the six slots through the rear guards, so everything from position k onward
           must still hold -5. The front guards are checked separately below. */
        for (int i = 0; i < 6 + G; i++)
            ASSERT(i < cases[c].k ? cases[c].want[i] : -5, dst[G + i]);
        for (int i = 0; i < G; i++)
            ASSERT(-5, dst[i]);
    }

    /* Characters are padded with blanks on either side. */
    char s[16];
    memset(s, '#', sizeof s);
    takec(s, "ab", 5, 2, 1);
    /* Comparing six bytes for a five-character result includes the '#' behind it, which must
       survive: no terminating zero may be written. */
    ASSERT(0, memcmp(s, "ab   #", 6));
    memset(s, '#', sizeof s);
    takec(s, "ab", 5, 2, -1);
    ASSERT(0, memcmp(s, "   ab#", 6));
    memset(s, '#', sizeof s);
    /* A take from the end that is shorter than the source drops the leading characters, here n - k
       = 2 of them. */
    takec(s, "abcd", 2, 4, -1);
    ASSERT(0, memcmp(s, "cd#", 3));

    /* Reals pad with 0.0; the mixed form converts every copied element. */
    double d[4] = {-1, -1, -1, -1};
    static const double ds[2] = {1.5, -2.25};
    /* One fill element comes first, then both reals. d[3] lies past the result and must keep its
       -1. */
    taked(d, ds, 3, 2, -1);
    ASSERT_REAL(0.0, d[0]);
    ASSERT_REAL(1.5, d[1]);
    ASSERT_REAL(-2.25, d[2]);
    ASSERT_REAL(-1, d[3]);
    /* Both int extremes have an exact double value, so the conversion can be compared for
       equality. */
    static const int ms[2] = {INT_MIN, INT_MAX};
    /* d is not reset first: d[2] still holds -2.25 from the call above, so finding 0.0 there
       proves that the fill was written. */
    takem(d, ms, 3, 2, 1);
    ASSERT_REAL(-2147483648.0, d[0]);
    ASSERT_REAL(2147483647.0, d[1]);
    ASSERT_REAL(0.0, d[2]);
}

/* Source element i of each form: distinct, never equal to the fill. */
static int int_value(int i) { return i % 2 ? INT_MIN + i : 1000 + 7 * i; }
/* Multiples of 0.25, hence exact in binary and comparable with !=. The steps of 1.25 from 0.5 pass
   over both 0.0 and the marker -77.5. */
static double real_value(int i) { return 0.5 + i * -1.25; }
/* Lowercase letters only, so neither the blank fill nor the '#' marker occurs. The letters repeat
   with period 26: index 26 gives 'a' again. */
static char char_value(int i) { return (char)('a' + i % 26); }

/* Vector take of every form for k below, at and above n, each sign, with
 * the source sized exactly so that a read past its end is caught. */
#define VECTOR_PROPERTY(fn, DT, ST, VALUE, FILL, SENT)                                  \
    static void property_##fn(int k, int n, int sign)                                   \
    {                                                                                   \
        ST *src = malloc(sizeof(ST) * (size_t)(n > 0 ? n : 1));                         \
        DT *dst = malloc(sizeof(DT) * (size_t)(k + 2 * G));                             \
        for (int i = 0; i < n; i++)                                                     \
            src[i] = VALUE(i);                                                          \
        for (int i = 0; i < k + 2 * G; i++)                                             \
            dst[i] = SENT;                                                              \
        fn(dst + G, src, k, n, sign);                                                   \
        int bad = 0;                                                                    \
        for (int i = 0; i < k; i++) {                                                   \
            long long s = vector_source(i, k, n, sign);                                 \
            DT want = s < 0 ? (DT)FILL : (DT)src[s];                                    \
            bad += dst[G + i] != want;                                                  \
        }                                                                               \
        for (int i = 0; i < G; i++)                                                     \
            bad += dst[i] != SENT || dst[G + k + i] != SENT;                            \
        if (bad)                                                                        \
            printf(#fn " k=%d n=%d sign=%d\n", k, n, sign);                             \
        ASSERT(0, bad);                                                                 \
        free(src);                                                                      \
        free(dst);                                                                      \
    }

/* Each line defines one property function. The marker given last must differ from the fill and
   from every source value, or an element left unwritten could pass for a correct one. In the mixed
   form DT and ST differ, and the expected value is the int cast to double. */
VECTOR_PROPERTY(takei, int, int, int_value, 0, -77)
VECTOR_PROPERTY(taked, double, double, real_value, 0.0, -77.5)
VECTOR_PROPERTY(takec, char, char, char_value, ' ', '#')
VECTOR_PROPERTY(takem, double, int, int_value, 0.0, -77.5)

static void test_vector_property(void)
{
    static const int lengths[] = {0, 1, 2, 5, 33};
    /* Only the sign may matter, not the size. INT_MIN is included because it has no int negation,
       and 0 must behave like a positive sign. */
    static const int signs[] = {INT_MIN, -3, -1, 0, 1, 5, INT_MAX};
    for (size_t a = 0; a < sizeof lengths / sizeof lengths[0]; a++) {
        int n = lengths[a];
        /* Lengths just below, at and above n cover cutting, plain copying and filling. With n = 0
           every result element is fill. */
        const int ks[] = {0, n - 1, n, n + 1, n + 7};
        for (size_t b = 0; b < sizeof ks / sizeof ks[0]; b++) {
            /* n - 1 is -1 for an empty source. The property functions need k >= 0, since they size
               the destination from it. */
            if (ks[b] < 0)
                continue;
            for (size_t c = 0; c < sizeof signs / sizeof signs[0]; c++) {
                property_takei(ks[b], n, signs[c]);
                property_taked(ks[b], n, signs[c]);
                property_takec(ks[b], n, signs[c]);
                property_takem(ks[b], n, signs[c]);
            }
        }
    }
}

/* Each case gives the matrices in row order without gaps, so the strides equal the column counts.
   The expected values are literals and do not go through axis_source. */
static void test_matrix_cases(void)
{
    static const struct {
        /* count0 and count1 carry the take direction in their signs and R and C in their
           magnitudes. */
        int rows, cols, R, C, count0, count1;
        int src[6];
        int want[9];
    } cases[] = {
        /* Both counts negative, more rows and fewer columns: two fill rows,
         * then the last two columns of each source row. */
        {2, 3, 4, 2, -4, -2, {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 2, 3, 5, 6}},
        /* Negative row count with fewer rows: the last rows. */
        {3, 2, 2, 2, -2, 2, {1, 2, 3, 4, 5, 6}, {3, 4, 5, 6}},
        /* Positive counts past the source: fill after the data. */
        {2, 2, 3, 3, 3, 3, {1, 2, 3, 4}, {1, 2, 0, 3, 4, 0, 0, 0, 0}},
        /* Positive rows, negative columns past the source: fill in front. */
        {2, 2, 2, 4, 2, -4, {1, 2, 3, 4}, {0, 0, 1, 2, 0, 0, 3, 4}},
        /* Negative rows past the source, positive columns cut. */
        {1, 3, 2, 2, -2, 2, {1, 2, 3}, {0, 0, 1, 2}},
    };
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; c++) {
        int dst[9];
        for (int i = 0; i < 9; i++)
            dst[i] = -9;
        int counts[2] = {cases[c].count0, cases[c].count1};
        /* The result extents travel in dims[2] and dims[3]. The source slots are 0 here, whereas
           the property functions fill them with rows and cols; the result must be right either
           way. */
        int dims[4] = {0, 0, cases[c].R, cases[c].C};
        int ds[1] = {cases[c].C}, ss[1] = {cases[c].cols};
        /* The two shifts are passed whatever the signs, and must be ignored along an axis with a
           positive count. In the first case they are -2 and 1, so result row 2, column 0 comes
           from source row 0, column 1, which holds 2. */
        tak2i(dst, counts, cases[c].src, cases[c].rows, cases[c].cols,
              cases[c].rows - cases[c].R, cases[c].cols - cases[c].C, dims, ds, ss);
        /* Elements from n on must keep -9. The first case has n = 8, leaving dst[8] as a guard,
           while the 3 by 3 case fills the whole array. */
        int n = cases[c].R * cases[c].C;
        for (int i = 0; i < 9; i++)
            ASSERT(i < n ? cases[c].want[i] : -9, dst[i]);
    }

    /* The real form with a negative row count and fewer rows. */
    static const double dsrc[6] = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5};
    double d[4];
    int counts[2] = {-2, 2}, dims[4] = {0, 0, 2, 2}, two[1] = {2};
    /* The row shift is 3 - 2 = 1, so copying starts at source row 1, whose first element is 3.5.
       Source and result are both two wide and share one stride array. */
    tak2d(d, counts, dsrc, 3, 2, 1, 0, dims, two, two);
    ASSERT_REAL(3.5, d[0]);
    ASSERT_REAL(4.5, d[1]);
    ASSERT_REAL(5.5, d[2]);
    ASSERT_REAL(6.5, d[3]);

    /* Characters pad with blanks; the mixed form converts. */
    char ch[9];
    int c3[2] = {3, -3}, dims3[4] = {0, 0, 3, 3}, three[1] = {3};
    /* Both shifts are -1, but only the column count is negative: a blank goes in front of each
       row, while the missing row comes last, giving " ab", " cd" and three blanks. */
    tak2c(ch, c3, "abcd", 2, 2, -1, -1, dims3, three, two);
    ASSERT(0, memcmp(ch, " ab cd   ", 9));
    static const int isrc[1] = {INT_MIN};
    double m[4];
    int c2[2] = {-2, -2};
    /* With both counts negative the single source element lands in the last corner, m[3]. The
       source has one row, which starts at offset 0 whatever the stride. */
    tak2m(m, c2, isrc, 1, 1, -1, -1, dims, two, two);
    ASSERT_REAL(0.0, m[0]);
    ASSERT_REAL(0.0, m[1]);
    ASSERT_REAL(0.0, m[2]);
    ASSERT_REAL(-2147483648.0, m[3]);
}

/* Matrix take of every form, both strides wider than the rows: each result
 * row's C elements follow the reference, the gap after them and the guards
 * stay as they were. */
#define MATRIX_PROPERTY(fn, DT, ST, VALUE, FILL, SENT)                                  \
    static void property_##fn(int rows, int cols, int R, int C, int neg0, int neg1)     \
    {                                                                                   \
        int sstride = cols + 3, dstride = C + 2;                                        \
        int srclen = rows * sstride, dstlen = R * dstride + 2 * G;                      \
        ST *src = malloc(sizeof(ST) * (size_t)(srclen > 0 ? srclen : 1));               \
        DT *dst = malloc(sizeof(DT) * (size_t)dstlen);                                  \
        for (int i = 0; i < srclen; i++)                                                \
            src[i] = VALUE(i);                                                          \
        for (int i = 0; i < dstlen; i++)                                                \
            dst[i] = SENT;                                                              \
        int counts[2] = {neg0 ? -R : R, neg1 ? -C : C};                                 \
        int dims[4] = {rows, cols, R, C};                                               \
        int ds[2] = {dstride, 1}, ss[2] = {sstride, 1};                                 \
        fn(dst + G, counts, src, rows, cols, rows - R, cols - C, dims, ds, ss);         \
        int bad = 0;                                                                    \
        for (int i = 0; i < R; i++)                                                     \
            for (int j = 0; j < dstride; j++) {                                         \
                long long si = axis_source(i, counts[0], rows - R, rows);               \
                long long sj = axis_source(j, counts[1], cols - C, cols);               \
                DT want = j >= C ? (DT)SENT                                             \
                          : si < 0 || sj < 0 ? (DT)FILL                                 \
                                             : (DT)src[si * sstride + sj];              \
                bad += dst[G + i * dstride + j] != want;                                \
            }                                                                           \
        for (int i = 0; i < G; i++)                                                     \
            bad += dst[i] != SENT || dst[dstlen - 1 - i] != SENT;                       \
        if (bad)                                                                        \
            printf(#fn " rows=%d cols=%d R=%d C=%d signs %d %d\n", rows, cols, R, C,    \
                   counts[0], counts[1]);                                               \
        ASSERT(0, bad);                                                                 \
        free(src);                                                                      \
        free(dst);                                                                      \
    }

/* The gaps between source rows hold ordinary values, so stepping by cols instead of the stride
   gives a mismatch. For rows 3, cols 4, R 5, C 3 and both counts negative, the strides are 7 and 5
   and the shifts -2 and 1: result row 2, column 0 sits at dst[G + 10] and must equal src[1]. */
MATRIX_PROPERTY(tak2i, int, int, int_value, 0, -77)
MATRIX_PROPERTY(tak2d, double, double, real_value, 0.0, -77.5)
MATRIX_PROPERTY(tak2c, char, char, char_value, ' ', '#')
MATRIX_PROPERTY(tak2m, double, int, int_value, 0.0, -77.5)

static void test_matrix_property(void)
{
    /* Extent 0 makes sources without rows or without columns, where the whole result must be fill. */
    static const int extents[] = {0, 1, 3, 4};
    for (size_t a = 0; a < sizeof extents / sizeof extents[0]; a++)
        for (size_t b = 0; b < sizeof extents / sizeof extents[0]; b++) {
            int rows = extents[a], cols = extents[b];
            /* One less, equal, two more and none. For small extents some of these coincide, which
               merely repeats a combination. */
            const int Rs[] = {rows - 1, rows, rows + 2, 0};
            const int Cs[] = {cols - 1, cols, cols + 2, 0};
            for (int x = 0; x < 4; x++)
                for (int y = 0; y < 4; y++) {
                    /* An extent of 0 yields -1 here, which would give a negative result size. */
                    if (Rs[x] < 0 || Cs[y] < 0)
                        continue;
                    for (int signs = 0; signs < 4; signs++) {
                        /* Bit 0 takes rows from the end and bit 1 columns, so signs = 2 means rows
                           from the start and columns from the end. An extent of 0 stays 0 when
                           negated and counts as positive. */
                        int n0 = signs & 1, n1 = signs >> 1;
                        property_tak2i(rows, cols, Rs[x], Cs[y], n0, n1);
                        property_tak2d(rows, cols, Rs[x], Cs[y], n0, n1);
                        property_tak2c(rows, cols, Rs[x], Cs[y], n0, n1);
                        property_tak2m(rows, cols, Rs[x], Cs[y], n0, n1);
                    }
                }
        }
}

/* The tests share no data, each working on buffers of its own, so their order is free. */
int main(void)
{
    test_vector_cases();
    test_vector_property();
    test_matrix_cases();
    test_matrix_property();
    return CHECK_DONE();
}
