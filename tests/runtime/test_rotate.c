/* Reversals and first-axis rotation, against hand-worked cases and plain
 * reference implementations for every form. */
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"
#include "kav3lib.h"

/* Checks the library's reversal and rotation routines in two ways: small cases with hand-worked
   results, and sweeps over many shapes that compare each output element with an index formula.
   Four macros generate a property function per routine from its destination type, source type,
   element generator and sentinel value, so the integer-to-double forms share the code of the plain
   ones. Each generated function fills a source, surrounds the destination with guards, calls the
   routine, counts mismatches and asserts once that the count is zero. The packed boolean rotation
   is checked separately, against the int form on the same bits. The rotation sweep draws its
   amounts and bits from one generator with a fixed seed, so a failure repeats on the next run. */
char *heap;
int r15;
int th;

/* Guard elements on both sides of every destination; they must survive. */
enum { G = 3 };

/* The state must never be zero, since the shifts and exclusive ors in rng would then yield zero
   for ever. A fixed nonzero start gives the same sequence in every run. */
static uint32_t rng_state = 2463534242u;

static uint32_t rng(void)
{
    /* The unsigned 32-bit type matters here: left shifts drop their high bits and the right shift
       brings in zeros. Each step is invertible, so a nonzero state stays nonzero. */
    rng_state ^= rng_state << 13;
    rng_state ^= rng_state >> 17;
    rng_state ^= rng_state << 5;
    return rng_state;
}

/* Source element i of each form: distinct, full range for the ints. */
static int int_value(int i) { return i % 2 ? INT_MIN + i : 1000 + 7 * i; }
/* Steps of 1.25 from 0.5 are exact in binary, so the property functions can compare with != and
   need no tolerance. The sentinel -77.5 would need i = 62.4 and so is never an element. */
static double real_value(int i) { return 0.5 + i * -1.25; }
/* Letters repeat every 26 elements, so the char forms cannot notice an element displaced by a
   multiple of 26; the int and real forms can. The sentinel '#' lies outside the letters. */
static char char_value(int i) { return (char)('a' + i % 26); }

/* ---- vector reversal --------------------------------------------------- */

static void test_vector_cases(void)
{
    int d[3] = {-1, -1, -1};
    static const int one[1] = {42};
    breversi(d, one, 1);
    ASSERT(42, d[0]);
    ASSERT(-1, d[1]);
    /* With a count of 0 even the first destination element must keep its -1. */
    breversi(d + 1, one, 0);
    ASSERT(-1, d[1]);
    /* Five characters plus the terminator fill the array. The reversal is told to write five, so
       the string comparison relies on the terminator left by this initializer. */
    char c[6] = "#####";
    breversc(c, "abcde", 5);
    ASSERT_STR("edcba", c);
}

/* The routine writes at dst + G, leaving G sentinels on each side. For n = 3 the array has 9
   elements, and dst[3], dst[4], dst[5] must hold src[2], src[1], src[0]. The source gets at least
   one element so that n = 0 does not ask malloc for zero bytes. The cast to DT converts an int
   source element before it is compared with a double result. */
#define VECTOR_PROPERTY(fn, DT, ST, VALUE, SENT)                                        \
    static void property_##fn(int n)                                                    \
    {                                                                                   \
        ST *src = malloc(sizeof(ST) * (size_t)(n > 0 ? n : 1));                         \
        DT *dst = malloc(sizeof(DT) * (size_t)(n + 2 * G));                             \
        for (int i = 0; i < n; i++)                                                     \
            src[i] = VALUE(i);                                                          \
        for (int i = 0; i < n + 2 * G; i++)                                             \
            dst[i] = SENT;                                                              \
        fn(dst + G, src, n);                                                            \
        int bad = 0;                                                                    \
        for (int i = 0; i < n; i++)                                                     \
            bad += dst[G + i] != (DT)src[n - 1 - i];                                    \
        for (int i = 0; i < G; i++)                                                     \
            bad += dst[i] != SENT || dst[G + n + i] != SENT;                            \
        if (bad)                                                                        \
            printf(#fn " n=%d\n", n);                                                   \
        ASSERT(0, bad);                                                                 \
        free(src);                                                                      \
        free(dst);                                                                      \
    }

/* Each line defines a function named property_ plus the routine name. Only breversm has differing
   types: it reads ints and writes doubles. */
VECTOR_PROPERTY(breversi, int, int, int_value, -77)
VECTOR_PROPERTY(breversd, double, double, real_value, -77.5)
VECTOR_PROPERTY(breversc, char, char, char_value, '#')
VECTOR_PROPERTY(breversm, double, int, int_value, -77.5)

static void test_vector_property(void)
{
    /* The lengths include the empty vector, a single element, and both even counts and odd ones,
       where the middle element stays in place. */
    for (int n = 0; n <= 9; n++) {
        property_breversi(n);
        property_breversd(n);
        property_breversc(n);
        property_breversm(n);
    }
}

/* ---- first-axis reversal ----------------------------------------------- */

static void test_rows_cases(void)
{
    /* Row r of the source is {10r, 10r + 1}. */
    int src[10], dst[10];
    for (int r = 0; r < 5; r++) {
        src[2 * r] = 10 * r;
        src[2 * r + 1] = 10 * r + 1;
    }
    /* want[r] is the source row expected in destination row r. pairs is rows / 2 and odd is rows %
       2, so 5 rows give 2 and 1. Entries left out of want are zero and are not looked at. */
    static const struct {
        int rows, pairs, odd;
        int want[5];
    } cases[] = {
        {5, 2, 1, {4, 3, 2, 1, 0}},
        {4, 2, 0, {3, 2, 1, 0}},
        {1, 0, 1, {0}},
        {2, 1, 0, {1, 0}},
    };
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; c++) {
        for (int i = 0; i < 10; i++)
            dst[i] = -1;
        /* The third argument is the element offset of the last row: 5 rows of 2 elements give 2 *
           4 = 8. The fourth is the offset of the first row, here 0. */
        reversi(dst, src, 2 * (cases[c].rows - 1), 0, cases[c].pairs, 2, cases[c].odd);
        for (int r = 0; r < 5; r++) {
            /* Rows at or beyond the case's row count must still hold the -1 written before the
               call, so a short case also shows that the routine stops in time. */
            int want = r < cases[c].rows ? 10 * cases[c].want[r] : -1;
            ASSERT(want, dst[2 * r]);
            ASSERT(r < cases[c].rows ? want + 1 : -1, dst[2 * r + 1]);
        }
    }
}

/* Rows of rowlength elements from offset base, with the arguments the
 * generated code computes from the row count: last-row offset, pairs and
 * the odd flag.  Everything outside the rows stays untouched. */
#define ROWS_PROPERTY(fn, DT, ST, VALUE, SENT)                                          \
    static void property_##fn(int rows, int rowlength, int base)                        \
    {                                                                                   \
        int len = base + rows * rowlength;                                              \
        ST *src = malloc(sizeof(ST) * (size_t)(len > 0 ? len : 1));                     \
        DT *dst = malloc(sizeof(DT) * (size_t)(len + 2 * G));                           \
        for (int i = 0; i < len; i++)                                                   \
            src[i] = VALUE(i);                                                          \
        for (int i = 0; i < len + 2 * G; i++)                                           \
            dst[i] = SENT;                                                              \
        unsigned tl = (unsigned)rows;                                                   \
        tl <<= 31;                                                                      \
        tl >>= 31;                                                                      \
        fn(dst + G, src, rowlength * (rows - 1), base, rows >> 1, rowlength, (int)tl);  \
        int bad = 0;                                                                    \
        for (int i = 0; i < base; i++)                                                  \
            bad += dst[G + i] != SENT;                                                  \
        for (int r = 0; r < rows; r++)                                                  \
            for (int k = 0; k < rowlength; k++)                                         \
                bad += dst[G + base + r * rowlength + k] !=                             \
                       (DT)src[base + (rows - 1 - r) * rowlength + k];                  \
        for (int i = 0; i < G; i++)                                                     \
            bad += dst[i] != SENT || dst[G + len + i] != SENT;                          \
        if (bad)                                                                        \
            printf(#fn " rows=%d rowlength=%d base=%d\n", rows, rowlength, base);       \
        ASSERT(0, bad);                                                                 \
        free(src);                                                                      \
        free(dst);                                                                      \
    }

/* The shift pair in the macro keeps the lowest bit of the row count: 5 gives 1, 4 gives 0. With no
   rows the last-row offset becomes -rowlength while pairs and the odd flag are both 0, and the
   routine must then write nothing in spite of the negative offset. */
ROWS_PROPERTY(reversi, int, int, int_value, -77)
ROWS_PROPERTY(reversd, double, double, real_value, -77.5)
ROWS_PROPERTY(reversc, char, char, char_value, '#')
ROWS_PROPERTY(reversm, double, int, int_value, -77.5)

static void test_rows_property(void)
{
    /* The base takes the values 0 and 3 only. With 3, the elements ahead of the first row must
       keep their sentinels, which catches a routine that ignores the base. */
    for (int rows = 0; rows <= 7; rows++)
        for (int rowlength = 0; rowlength <= 3; rowlength++)
            for (int base = 0; base <= 3; base += 3) {
                property_reversi(rows, rowlength, base);
                property_reversd(rows, rowlength, base);
                property_reversc(rows, rowlength, base);
                property_reversm(rows, rowlength, base);
            }
}

/* ---- inner-axis reversal ----------------------------------------------- */

static void test_blocks_cases(void)
{
    /* Two planes of three blocks of two: each plane reversed on its own. */
    int src[12], dst[12];
    for (int i = 0; i < 12; i++)
        src[i] = i;
    /* The arguments after the arrays are plane size 6, blocks per plane 3, planes 2 and block
       length 2. Plane size must equal the product of blocks per plane and block length. */
    areversi(dst, src, 6, 3, 2, 2);
    static const int want[12] = {4, 5, 2, 3, 0, 1, 10, 11, 8, 9, 6, 7};
    for (int i = 0; i < 12; i++)
        ASSERT(want[i], dst[i]);
}

/* Only the order of blocks within a plane changes; elements inside a block keep their order. With
   2 planes of 3 blocks of 2, p = 1, b = 0, k = 1 compares result element 6 + 0 + 1 = 7 with source
   element 6 + 4 + 1 = 11. If any dimension is zero the result is empty and only the guards are
   compared. */
#define BLOCKS_PROPERTY(fn, DT, ST, VALUE, SENT)                                        \
    static void property_##fn(int planes, int axislength, int blocklength)              \
    {                                                                                   \
        int planesize = axislength * blocklength, len = planes * planesize;             \
        ST *src = malloc(sizeof(ST) * (size_t)(len > 0 ? len : 1));                     \
        DT *dst = malloc(sizeof(DT) * (size_t)(len + 2 * G));                           \
        for (int i = 0; i < len; i++)                                                   \
            src[i] = VALUE(i);                                                          \
        for (int i = 0; i < len + 2 * G; i++)                                           \
            dst[i] = SENT;                                                              \
        fn(dst + G, src, planesize, axislength, planes, blocklength);                   \
        int bad = 0;                                                                    \
        for (int p = 0; p < planes; p++)                                                \
            for (int b = 0; b < axislength; b++)                                        \
                for (int k = 0; k < blocklength; k++)                                   \
                    bad += dst[G + p * planesize + b * blocklength + k] !=              \
                           (DT)src[p * planesize + (axislength - 1 - b) * blocklength + k]; \
        for (int i = 0; i < G; i++)                                                     \
            bad += dst[i] != SENT || dst[G + len + i] != SENT;                          \
        if (bad)                                                                        \
            printf(#fn " planes=%d axis=%d block=%d\n", planes, axislength, blocklength); \
        ASSERT(0, bad);                                                                 \
        free(src);                                                                      \
        free(dst);                                                                      \
    }

BLOCKS_PROPERTY(areversi, int, int, int_value, -77)
BLOCKS_PROPERTY(areversd, double, double, real_value, -77.5)
BLOCKS_PROPERTY(areversc, char, char, char_value, '#')
BLOCKS_PROPERTY(areversm, double, int, int_value, -77.5)

static void test_blocks_property(void)
{
    /* Each dimension starts at zero, so empty results arise from a missing plane, axis or block as
       well as from combinations of them. */
    for (int planes = 0; planes <= 3; planes++)
        for (int axis = 0; axis <= 5; axis++)
            for (int block = 0; block <= 3; block++) {
                property_areversi(planes, axis, block);
                property_areversd(planes, axis, block);
                property_areversc(planes, axis, block);
                property_areversm(planes, axis, block);
            }
}

/* ---- first-axis rotation ----------------------------------------------- */

static void test_rotate_cases(void)
{
    /* A 3 x 2 matrix: column 0 moves up one row, column 1 down one row. */
    static const int src[6] = {0, 1, 2, 3, 4, 5};
    /* amounts holds one entry per column. Multiples of the 3 rows, such as 3, -3 and 6, leave a
       column unchanged. In the last case -2 acts as 1, so column 1 takes source rows 1, 2, 0 and
       reads 3, 5, 1. */
    static const struct {
        int amounts[2];
        int want[6];
    } cases[] = {
        {{1, -1}, {2, 5, 4, 1, 0, 3}},
        {{3, 0}, {0, 1, 2, 3, 4, 5}},
        {{-3, 6}, {0, 1, 2, 3, 4, 5}},
        {{2, -2}, {4, 3, 0, 5, 2, 1}},
    };
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; c++) {
        int dst[6];
        /* The argument after the source selects the element form: 1 means one int per element, 0
           means bits packed into words, as property_packed uses it. */
        rotatfxi(dst, cases[c].amounts, src, 1, 3, 2);
        for (int i = 0; i < 6; i++)
            ASSERT(cases[c].want[i], dst[i]);
    }

    /* The first source row of a one-column rotation, the extreme amounts
     * reduced by hand: 2^31 leaves 2 mod 3, 3 mod 5, 2 mod 7, 0 mod 4. */
    static const struct {
        /* first is the source row that arrives in row 0, which is the amount modulo rows taken as
           nonnegative. For 7 rows and INT_MIN, 2^31 leaves 2, so -2 becomes 5. */
        int rows, amount, first;
    } firsts[] = {
        {3, INT_MIN, 1}, {3, INT_MAX, 1}, {5, INT_MIN, 2}, {5, INT_MAX, 2},
        {7, INT_MIN, 5}, {7, INT_MAX, 1}, {4, INT_MIN, 0}, {4, INT_MAX, 3},
        {4, -1, 3},      {4, -4, 0},      {4, 9, 1},       {4, -9, 3},
        {1, INT_MIN, 0}, {1, 5, 0},
    };
    for (size_t c = 0; c < sizeof firsts / sizeof firsts[0]; c++) {
        int col[7], out[7];
        int rows = firsts[c].rows;
        for (int i = 0; i < rows; i++)
            col[i] = i;
        /* With one column the address of the single amount serves as the whole amounts array. Both
           buffers hold 7 elements, the largest row count in the table; a taller case needs larger
           buffers. */
        rotatfxi(out, &firsts[c].amount, col, 1, rows, 1);
        /* The other rows follow cyclically from the first: 7 rows starting at 5 give 5, 6, 0, 1,
           2, 3, 4. */
        for (int i = 0; i < rows; i++)
            ASSERT((firsts[c].first + i) % rows, out[i]);
    }

    /* No rows or no columns: nothing is read or written. */
    int dst[4] = {-1, -1, -1, -1};
    static const int amounts[3] = {1, 2, 3};
    static const int many[3] = {INT_MIN, 0, 1};
    /* Reducing an amount modulo zero rows would divide by zero, so the empty case has to be
       settled before any reduction. Both element forms are tried. */
    rotatfxi(dst, amounts, src, 1, 0, 3);
    rotatfxi(dst, amounts, src, 0, 0, 3);
    rotatfxi(dst, many, src, 1, 3, 0);
    rotatfxi(dst, many, src, 0, 3, 0);
    double dd[1] = {-1};
    char dc[1] = {'#'};
    /* The null source makes the point that an empty shape must not read any element, whichever
       dimension is zero. */
    rotatfxd(dd, amounts, NULL, 0, 3);
    rotatfxc(dc, amounts, NULL, 3, 0);
    rotatfxm(dd, amounts, NULL, 0, 0);
    for (int i = 0; i < 4; i++)
        ASSERT(-1, dst[i]);
    ASSERT_REAL(-1, dd[0]);
    ASSERT('#', dc[0]);
}

/* Result (i, j) of a rotation by amount a: source row (i + a) mod rows. */
static int rotated_row(int i, int a, int rows)
{
    /* C's remainder takes the sign of the dividend, so it is shifted up by rows and reduced again.
       For a = -1 and rows = 4 this gives -1 + 4 = 3, and result row 1 then comes from (1 + 3) % 4
       = 0. */
    long long r = ((long long)a % rows + rows) % rows;
    return (int)((i + r) % rows);
}

/* Rows and columns must both be at least 1 here, because the source allocation has no minimum size
   and rotated_row divides by rows. amounts must supply cols entries. Each column is checked with
   its own amount. */
#define ROTATE_PROPERTY(fn, DT, ST, VALUE, SENT)                                        \
    static void property_##fn(const int *amounts, int rows, int cols)                   \
    {                                                                                   \
        int len = rows * cols;                                                          \
        ST *src = malloc(sizeof(ST) * (size_t)len);                                     \
        DT *dst = malloc(sizeof(DT) * (size_t)(len + 2 * G));                           \
        for (int i = 0; i < len; i++)                                                   \
            src[i] = VALUE(i);                                                          \
        for (int i = 0; i < len + 2 * G; i++)                                           \
            dst[i] = SENT;                                                              \
        fn(dst + G, amounts, src, rows, cols);                                          \
        int bad = 0;                                                                    \
        for (int i = 0; i < rows; i++)                                                  \
            for (int j = 0; j < cols; j++)                                              \
                bad += dst[G + i * cols + j] !=                                         \
                       (DT)src[rotated_row(i, amounts[j], rows) * cols + j];            \
        for (int i = 0; i < G; i++)                                                     \
            bad += dst[i] != SENT || dst[G + len + i] != SENT;                          \
        if (bad)                                                                        \
            printf(#fn " rows=%d cols=%d\n", rows, cols);                               \
        ASSERT(0, bad);                                                                 \
        free(src);                                                                      \
        free(dst);                                                                      \
    }

/* The macro calls its routine with five arguments, while rotatfxi takes a sixth to select the
   element form. This wrapper fixes it at one int per element. */
static void rotatfx_int(int *dst, const int *amounts, const int *src, int rows, int cols)
{
    rotatfxi(dst, amounts, src, 1, rows, cols);
}

ROTATE_PROPERTY(rotatfx_int, int, int, int_value, -77)
ROTATE_PROPERTY(rotatfxd, double, double, real_value, -77.5)
ROTATE_PROPERTY(rotatfxc, char, char, char_value, '#')
ROTATE_PROPERTY(rotatfxm, double, int, int_value, -77.5)

static int get_bit(const int *w, int p)
{
    /* Bit 0 is the most significant bit of the first word: p = 33 is word 1, shifted right by 30.
       The unsigned conversion keeps a word with its top bit set from being shifted as a negative
       number. */
    return (int)(((uint32_t)w[p / 32] >> (31 - p % 32)) & 1u);
}

/* A random boolean matrix rotated in the packed form matches the int form
 * on the same bits; the stream's tail bits stay zero and the word after
 * the stream is not touched. */
static void property_packed(const int *amounts, int rows, int cols)
{
    /* Rows follow each other without padding, so a row may begin inside a word. 3 rows of 45
       columns are 135 bits in 5 words, which leaves 25 tail bits. */
    int n = rows * cols, words = (n + 31) / 32;
    int *bits = malloc(sizeof(int) * (size_t)n);
    int *ints = malloc(sizeof(int) * (size_t)n);
    /* The bits are set by or-ing them in, so the words must start at zero; this also leaves the
       source's tail bits zero. */
    int *packed = calloc((size_t)words, sizeof(int));
    int *out = malloc(sizeof(int) * (size_t)(words + 1));
    for (int p = 0; p < n; p++) {
        bits[p] = (int)(rng() & 1u);
        /* Places bit p where get_bit looks for it, counting from the top of the word. */
        if (bits[p])
            packed[p / 32] = (int)((uint32_t)packed[p / 32] | (0x80000000u >> (p % 32)));
    }
    memset(out, 0, sizeof(int) * (size_t)words);
    /* One extra word past the stream serves as the guard; its pattern is compared after the call. */
    out[words] = 0x5a5a5a5a;
    rotatfxi(ints, amounts, bits, 1, rows, cols);
    rotatfxi(out, amounts, packed, 0, rows, cols);
    int bad = 0;
    for (int p = 0; p < n; p++)
        bad += get_bit(out, p) != ints[p];
    /* Bits from n to the end of the last word must read zero. When n is a multiple of 32 there are
       none and the loop does not run. */
    for (int p = n; p < 32 * words; p++)
        bad += get_bit(out, p);
    bad += out[words] != 0x5a5a5a5a;
    /* The int form itself against the reference, on 0/1 elements. */
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++)
            bad += ints[i * cols + j] != bits[rotated_row(i, amounts[j], rows) * cols + j];
    if (bad)
        printf("packed rows=%d cols=%d\n", rows, cols);
    ASSERT(0, bad);
    free(bits);
    free(ints);
    free(packed);
    free(out);
}

/* An amount of each interesting kind for a matrix of the given rows. */
static int random_amount(int rows)
{
    /* Drawn before the switch makes its own draw, so every call uses at least two numbers, even
       where k plays no part. */
    int k = (int)(rng() % 4);
    switch (rng() % 10) {
    case 0: return 0;
    /* Whole turns, from none to three, which must leave the column as it is; the next case does
       the same backwards. */
    case 1: return k * rows;
    case 2: return -k * rows;
    /* Just over one full turn: for 5 rows this is 6 to 9, which reduces to 1 to 4. */
    case 3: return rows + 1 + k;
    case 4: return -(rows + 1 + k);
    case 5: return INT_MIN;
    case 6: return INT_MAX;
    /* Small amounts of either sign: for 5 rows the draw is 0 to 15 and 15 / 2 = 7 is taken off,
       giving -7 to 8. The conversion to int comes before the subtraction, which would otherwise
       wrap in unsigned arithmetic. */
    case 7: return (int)(rng() % (uint32_t)(3 * rows + 1)) - 3 * rows / 2;
    /* Between -1 and -rows, so the full backward turn is included. */
    case 8: return -1 - (int)(rng() % (uint32_t)rows);
    /* Large amounts from -1000000000 to 999999999. The draw stays below 2^31 and so fits an int
       before the subtraction. */
    default: return (int)(rng() % 2000000000u) - 1000000000;
    }
}

static void test_rotate_property(void)
{
    /* The widths 31, 32 and 33 lie around the 32-bit word of the packed form, and 64 fills whole
       words. The largest, 70, is also the size of the amounts array below, so a wider entry needs
       that array enlarged. */
    static const int widths[] = {1, 2, 5, 31, 32, 33, 45, 64, 70};
    for (int round = 0; round < 40; round++)
        for (int rows = 1; rows <= 9; rows++)
            for (size_t w = 0; w < sizeof widths / sizeof widths[0]; w++) {
                int cols = widths[w];
                int amounts[70];
                for (int j = 0; j < cols; j++)
                    amounts[j] = random_amount(rows);
                /* All five checks receive the same amounts for a given shape, so a failure in one
                   form alone points to that form and not to the amounts. */
                property_rotatfx_int(amounts, rows, cols);
                property_rotatfxd(amounts, rows, cols);
                property_rotatfxc(amounts, rows, cols);
                property_rotatfxm(amounts, rows, cols);
                property_packed(amounts, rows, cols);
            }
}

int main(void)
{
    test_vector_cases();
    test_vector_property();
    test_rows_cases();
    test_rows_property();
    test_blocks_cases();
    test_blocks_property();
    test_rotate_cases();
    /* Only this sweep draws from rng, so reordering the other tests does not change the amounts
       and bits it uses. */
    test_rotate_property();
    return CHECK_DONE();
}
