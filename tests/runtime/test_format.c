/* Number texts, printing of reals and booleans, and boolean input. */
#include <float.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "check.h"
#include "child.h"
#include "kav3lib.h"

/* Checks the library's text routines against fixed expected strings: integer and real lists, the
   trimming of a number text, printed reals and booleans, and boolean input. Formatters that return
   text are called directly, and the caller frees the result. Routines that print, or that must
   refuse bad input, run through in_child, which gathers their output in a buffer and returns a
   status to compare. Functions handed to in_child take no arguments, so their inputs go through
   file-level statics that must be set just before the call. */
char *heap;
int r15;
int th;

/* ---- a_fmtI --------------------------------------------------------------- */

static void test_fmt_int(void)
{
    /* A count of zero or less must give an empty text even though v holds a value. The two
       extremes check that INT_MIN keeps its sign and all ten digits. */
    static const struct {
        int v[4];
        int n;
        const char *want;
    } cases[] = {
        {{1, -2, 30}, 3, "1 -2 30"},
        {{23}, 1, "23"},
        {{0, 0}, 2, "0 0"},
        {{INT_MIN, INT_MAX}, 2, "-2147483648 2147483647"},
        {{5}, 0, ""},
        {{5}, -3, ""},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        char *s = a_fmtI(cases[i].v, 16, cases[i].n);
        ASSERT_STR(cases[i].want, s);
        free(s);
    }
    /* 300 items of 12 characters: the text grows well past 256 bytes. */
    int v[300];
    /* The first item has 11 characters and the other 299 have 12 with their leading blank, 3599 in
       all, so the closing zero fits. */
    char want[300 * 12 + 1] = "";
    for (int i = 0; i < 300; i++) {
        v[i] = -1000000000 - i;
        char item[16];
        /* Only the first item goes without the separating blank, which keeps the text free of a
           leading or trailing one. */
        snprintf(item, sizeof item, i ? " -%d" : "-%d", 1000000000 + i);
        strcat(want, item);
    }
    char *s = a_fmtI(v, 0, 300);
    ASSERT_STR(want, s);
    free(s);
}

/* ---- a_fmtD --------------------------------------------------------------- */

/* where: a line number, or the index of a table case. */
static void check_fmtD(double x, int digits, const char *want, int where)
{
    /* Formats a list of one, so the address of the parameter serves as the array. */
    char *s = a_fmtD(&x, digits, 1);
    if (strcmp(s, want) != 0) {
        /* Seventeen significant digits identify a double exactly, so the message shows which value
           failed even where shorter output would look the same. */
        printf("%s (%d): a_fmtD(%.17g, %d) => \"%s\", want \"%s\"\n", __FILE__, where, x, digits,
               s, want);
        check_failures++;
    }
    free(s);
}

/* The digit count means significant digits: 3.14159265358979 at ten gives 3.141592654. The stored
   2/3 is slightly below the true fraction, about 0.66666666666666663, so it ends in 7 at ten
   digits but in 6 at sixteen. A failure reports the row's index, so inserting a row shifts the
   numbers of those after it. */
static const struct fmt_case {
    double x;
    int digits;
    const char *want;
} fmt_cases[] = {
    /* Ten digits. */
    {123.456, 10, "123.456"},
    {-123.456, 10, "-123.456"},
    {1234567890, 10, "1234567890"},
    {1000000000, 10, "1000000000"}, /* no point: the zeros stay */
    {-1000000000, 10, "-1000000000"},
    {12345678901.0, 10, "12345678901"}, /* more digits than asked: all integer digits */
    {0, 10, "0"},
    {0.000002, 10, "2E-6"},
    {-0.000002, 10, "-2E-6"},
    {0.5, 10, "0.5"},
    {-0.5, 10, "-0.5"},
    {-2, 10, "-2"},
    {3.14159265358979, 10, "3.141592654"},
    {2.0 / 3.0, 10, "0.6666666667"},
    {0.000012345678, 10, "0.000012345678"},
    {9999999999.4, 10, "9999999999"},
    {0.99999999996, 10, "1"},
    {1e-5, 10, "0.00001"},
    {1.5e-7, 10, "1.5E-7"},
    {1.23456789e-6, 10, "1.234568E-6"}, /* below 1e-5: six decimals */
    {9.99999999e-6, 10, "1E-5"},
    /* Sixteen digits. */
    {3e9, 16, "3000000000"},
    {5, 16, "5"},
    {2.5, 16, "2.5"},
    {-0.25, 16, "-0.25"},
    {1.0 / 3.0, 16, "0.3333333333333333"},
    {2.0 / 3.0, 16, "0.6666666666666666"},
    {-2.0 / 3.0, 16, "-0.6666666666666666"},
    {123456789.123456789, 16, "123456789.1234568"},
    {1234567890123456.0, 16, "1234567890123456"},
    {2147483648.0, 16, "2147483648"},
    {1e20, 16, "100000000000000000000"},
    {-1e20, 16, "-100000000000000000000"},
    {1e23, 16, "99999999999999991611392"}, /* the double nearest 1e23 */
    /* Near powers of ten. */
    {0.1, 16, "0.1"},
    {0.01, 16, "0.01"},
    {0.001, 16, "0.001"},
    {0.0001, 16, "0.0001"},
    {1e-5, 16, "0.00001"},
    {1, 16, "1"},
    {10, 16, "10"},
    {1000, 16, "1000"},
    {1e15, 16, "1000000000000000"},
    {999.9999999999999, 16, "999.9999999999999"},
    {0.09999999999999999, 16, "0.09999999999999999"},
    {0.9999999999999999, 16, "0.9999999999999999"},
    {9999999999999998.0, 16, "9999999999999998"},
    /* Below 1e-5. */
    {1e-7, 16, "1E-7"},
    {-2.5e-6, 16, "-2.5E-6"},
    {1e-10, 16, "1E-10"},
    {1e-300, 16, "1E-300"},
    {-1.25e-100, 16, "-1.25E-100"},
    {5e-324, 16, "4.940656E-324"},
    {0, 16, "0"},
    /* Too long for the fixed form: exponent form with the digits asked. */
    {1e69, 16, "1E+69"},
    {1e71, 16, "1E+71"},
    {-1e71, 16, "-1E+71"},
    {1.5e300, 16, "1.5E+300"},
    {1e300, 16, "1E+300"},
    {-1e300, 16, "-1E+300"},
    {DBL_MAX, 16, "1.797693134862316E+308"},
    {1e300, 10, "1E+300"},
    {1.2345678901234e200, 10, "1.23456789E+200"},
    /* Not finite. */
    {HUGE_VAL, 16, "inf"},
    {-HUGE_VAL, 16, "-inf"},
    {NAN, 16, "nan"},
    {HUGE_VAL, 10, "inf"},
    /* Odd digit counts. */
    {0.5, 1, "0.5"},
    {123, 1, "123"},
    {3.5, -5, "3.5"},
    {2e-6, -5, "2E-6"},
    {0.5, 1000, "5E-1"},
};

/* Table rows pass their index as the place to report, while the long cases pass their source line. */
static void test_fmt_real(void)
{
    for (size_t i = 0; i < sizeof fmt_cases / sizeof fmt_cases[0]; i++)
        check_fmtD(fmt_cases[i].x, fmt_cases[i].digits, fmt_cases[i].want, (int)i);

    /* The longest fixed forms: 69 integer digits (the exact values of the
     * doubles 5e68 and 1e68, which is a little below 10^68). */
    check_fmtD(5e68, 16,
               "500000000000000036265718190764617563079187204823260977759105077739520",
               __LINE__);
    /* The sign comes on top of the 69 digits, making this the longest fixed text here at 70
       characters. In the table 1e69 already takes the exponent form. */
    check_fmtD(-5e68, 16,
               "-500000000000000036265718190764617563079187204823260977759105077739520",
               __LINE__);
    check_fmtD(1e68, 16, "99999999999999995280522225138166806691251291352861698530421623488512",
               __LINE__);
    char *s;

    /* Huge digit counts stay inside the work area. */
    double thousandth = 0.001;
    /* The wanted text is the exact decimal value of the double nearest 0.001. Its digits run out
       after 58, so a larger count must add nothing. */
    s = a_fmtD(&thousandth, INT_MAX, 1);
    ASSERT_STR("1.000000000000000020816681711721685132943093776702880859375E-3", s);
    free(s);
    /* A negative count must not cut the value to one digit, just as 3.5 with -5 stays 3.5 in the
       table. */
    s = a_fmtD(&thousandth, INT_MIN, 1);
    ASSERT_STR("0.001", s);
    free(s);
}

static void test_fmt_real_lists(void)
{
    /* Mixes fixed, exponent and non-finite items to show that each picks its own form and that
       single blanks separate them. */
    double v[] = {1, 2.5, -0.25, 0, 1e-7, HUGE_VAL, NAN, 1e300};
    char *s = a_fmtD(v, 16, 8);
    ASSERT_STR("1 2.5 -0.25 0 1E-7 inf nan 1E+300", s);
    free(s);
    s = a_fmtD(v, 16, 0);
    ASSERT_STR("", s);
    free(s);
    /* With a negative count there are no items, so the null data pointer must not be followed. */
    s = a_fmtD(NULL, 16, -1);
    ASSERT_STR("", s);
    free(s);
    /* 200 items of 10 characters and 20 of 19: the text grows past 256
     * bytes many times. */
    double w[220];
    /* Each short item takes 11 bytes with its blank and each long one 20. The last byte is for the
       closing zero. */
    char want[200 * 11 + 20 * 20 + 1] = "";
    for (int i = 0; i < 200; i++) {
        w[i] = 123456.789;
        strcat(want, i ? " 123456.789" : "123456.789");
    }
    for (int i = 200; i < 220; i++) {
        w[i] = -2.0 / 3.0;
        strcat(want, " -0.6666666666666666");
    }
    s = a_fmtD(w, 16, 220);
    ASSERT_STR(want, s);
    free(s);
}

/* ---- a_pack --------------------------------------------------------------- */

static void test_pack(void)
{
    /* Trailing zeros of the fraction go, and so does a point left bare. The exponent loses its
       leading zeros, and an exponent of zero disappears unless digits follow: E+00 is dropped but
       E+05 becomes E+5. Zeros of a whole number such as 100 stay. Leading blanks survive before a
       number, but an all-blank text becomes a plain 0. */
    static const struct {
        const char *in, *want;
    } cases[] = {
        {"2.000000E+05", "2E+5 "},
        {"1.250000E-12", "1.25E-12 "},
        {"  3.500", "  3.5 "},
        {"1.234567E-12", "1.234567E-12 "},
        {"0.000000E+00", "0 "},
        {"-2.500000E-06", "-2.5E-6 "},
        {"1.000000E+300", "1E+300 "},
        {"    1.500000E-07", "    1.5E-7 "},
        {"5.E+00", "5 "},
        {".000E+05", "0E+5 "},
        {"100", "100 "},
        {"100.000", "100 "},
        {"1000000000    ", "1000000000 "},
        {"12.3400   ", "12.34 "},
        {"-0.5000", "-0.5 "},
        {"0.000", "0 "},
        {"   ", "0 "},
        {"", "0 "},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        /* The text is edited in place, so it needs a writable copy with room to grow: the empty
           string becomes a zero and a blank. */
        char text[40];
        strcpy(text, cases[i].in);
        int len = a_pack(text, 0);
        ASSERT_STR(cases[i].want, text);
        /* The returned length leaves out the final blank: "2E+5 " has five characters and gives 4. */
        ASSERT((int)strlen(cases[i].want) - 1, len);
    }
}

/* ---- a_prtD0 -------------------------------------------------------------- */

static double print_value;
/* Passes the value on from print_value, since in_child calls a function without arguments. */
static void print_one(void) { a_prtD0(print_value); }

/* At most seven significant digits are wanted, with a blank after each number. The value itself
   picks the form, not its rounded text: 9999999.6 prints as 10000000, while 1e7 prints as 1.0e+07.
   At the small end 2e-7 stays fixed but 1.5e-7 takes an exponent. Unlike a_fmtD, the exponent has
   a small e and at least two digits, and a whole mantissa keeps its .0. */
static const struct {
    double x;
    const char *want;
} prt_cases[] = {
    {3.14159265, "3.141593 "},
    {100, "100 "},
    {0, "0 "},
    {0.0000001, "0.0000001 "},
    {0.00000015, "1.5e-07 "},
    {12345678, "1.234568e+07 "},
    {-0.5, "-0.5 "},
    {1e-7, "0.0000001 "},
    {1234567, "1234567 "},
    {5, "5 "},
    {12.5, "12.5 "},
    {0.001, "0.001 "},
    {1e7, "1.0e+07 "},
    {1.5e-8, "1.5e-08 "},
    {-3.25, "-3.25 "},
    {0.1, "0.1 "},
    {1.0 / 3.0, "0.3333333 "},
    {-0.00012345, "-0.00012345 "},
    {2e-7, "0.0000002 "},
    {1e-8, "1.0e-08 "},
    {1.2345678e-7, "1.234568e-07 "},
    {1000000, "1000000 "},
    {2500000, "2500000 "},
    {999999.96, "1000000 "},
    {9999999.6, "10000000 "},
    {-12345678, "-1.234568e+07 "},
    {-1e7, "-1.0e+07 "},
    /* Three-digit exponents, both signs of value and exponent. */
    {1e100, "1.0e+100 "},
    {-2.5e150, "-2.5e+150 "},
    {1.25e-100, "1.25e-100 "},
    {-1e-200, "-1.0e-200 "},
    {DBL_MAX, "1.797693e+308 "},
    {5e-324, "4.940656e-324 "},
    {HUGE_VAL, "inf "},
    {-HUGE_VAL, "-inf "},
    {NAN, "nan "},
};

static void test_print_real(void)
{
    char out[64];
    for (size_t i = 0; i < sizeof prt_cases / sizeof prt_cases[0]; i++) {
        /* Must be set before in_child runs, because print_one reads it then. */
        print_value = prt_cases[i].x;
        ASSERT(0, in_child(print_one, out, sizeof out));
        if (strcmp(out, prt_cases[i].want) != 0) {
            printf("%s: a_prtD0(%.17g) printed \"%s\", want \"%s\"\n", __FILE__, prt_cases[i].x, out,
                   prt_cases[i].want);
            check_failures++;
        }
    }
}

/* ---- prntbool ------------------------------------------------------------- */

/* " 1" or " 0" for each character of a 0/1 string. */
static void items(char *dst, const char *bits)
{
    /* Writes two bytes for each digit and then the closing zero, so 32 digits need 65 bytes in
       dst. */
    for (; *bits; bits++) {
        *dst++ = ' ';
        *dst++ = *bits;
    }
    *dst = 0;
}

/* Bits are packed 32 to a word, the first value in the highest bit. Both variables carry the
   arguments of prntbool into print_bools. */
static int bool_words[3];
static int bool_count;
static void print_bools(void) { prntbool(bool_words, bool_count); }

static void test_print_bool(void)
{
    /* 0xF0000001, 0x80000000, then a word that must not be read. */
    bool_words[0] = (int)0xF0000001u;
    bool_words[1] = (int)0x80000000u;
    /* All ones, so reading one word too many would show up as extra 1s in the output. */
    bool_words[2] = -1;
    const char *w0 = "11110000000000000000000000000001";
    const char *w1 = "10000000000000000000000000000000";
    char line0[80], line1[80], want[256], out[256];
    items(line0, w0);
    items(line1, w1);

    /* The counts sit around the word boundary. A newline follows each full group of 32: none at
       31, one at 32, then one more item on a new line at 33, and two newlines at 64. */
    static const int counts[] = {0, 31, 32, 33, 64};
    for (size_t i = 0; i < sizeof counts / sizeof counts[0]; i++) {
        int n = counts[i];
        if (n == 0)
            strcpy(want, "");
        else if (n == 31)
            items(want, "1111000000000000000000000000000"); /* 31 leading bits, no newline */
        else if (n == 32)
            snprintf(want, sizeof want, "%s\n", line0);
        else if (n == 33)
            snprintf(want, sizeof want, "%s\n 1", line0);
        else
            snprintf(want, sizeof want, "%s\n%s\n", line0, line1);
        bool_count = n;
        ASSERT(0, in_child(print_bools, out, sizeof out));
        ASSERT_STR(want, out);
    }
}

/* ---- passparmb ------------------------------------------------------------ */

static FILE *stream_of(const char *text)
{
    /* The rewind is needed because C requires repositioning between writing and reading one
       stream. The caller closes the stream, which also removes the temporary file. */
    FILE *f = tmpfile();
    fputs(text, f);
    rewind(f);
    return f;
}

static void test_read_bools(void)
{
    /* 40 values: the second word holds values 33 to 40 in its top 8 bits
     * and zeros below, whatever it held before. */
    const char *text = "1 0 1 1 0 0 0 0  0 0 0 0 0 0 0 0\n"
                       "0 0 0 0 0 0 0 0\t0 0 0 0 0 0 0 1\n"
                       "1 0 1 0 1 0 1 1 -0 +1 7";
    FILE *f = stream_of(text);
    /* Filled with ones so that bits left uncleared in the second word, or any write to the third,
       can be seen. */
    int dst[3] = {-1, -1, -1};
    passparmb(f, 40, dst);
    /* Values 1 0 1 1 make the top digit B, and the 32nd value, a 1, lands in the lowest bit. */
    ASSERT((int)0xB0000001u, dst[0]);
    ASSERT((int)0xAB000000u, dst[1]);
    ASSERT(-1, dst[2]); /* untouched */
    /* Exactly the values were consumed: the rest is still there. */
    int v = 0;
    /* Reading goes on at the 41st value, so the three left over must come out in order. */
    ASSERT(1, fscanf(f, " %d", &v));
    ASSERT(0, v);
    ASSERT(1, fscanf(f, " %d", &v));
    ASSERT(1, v);
    ASSERT(1, fscanf(f, " %d", &v));
    ASSERT(7, v);
    fclose(f);

    f = stream_of("1");
    dst[0] = 12345;
    passparmb(f, 0, dst); /* nothing read, nothing written */
    ASSERT(12345, dst[0]);
    /* Reads the same stream again: the 1 is still there only if the call for zero values consumed
       nothing. */
    passparmb(f, 1, dst);
    ASSERT((int)0x80000000u, dst[0]);
    fclose(f);

    /* A sign is read as " %d" reads it. */
    f = stream_of("-0 +1");
    passparmb(f, 2, dst);
    ASSERT((int)0x40000000u, dst[0]);
    fclose(f);

    /* 32 ones: one full word. */
    char ones[64 + 1] = "";
    /* Adds 64 characters, which with the closing zero fill the array exactly. */
    for (int i = 0; i < 32; i++)
        strcat(ones, "1 ");
    f = stream_of(ones);
    passparmb(f, 32, dst);
    ASSERT(-1, dst[0]);
    fclose(f);
}

/* Input text and count for read_bad, set for each case before in_child runs. */
static const char *bad_text;
static int bad_count;
static void read_bad(void)
{
    int dst[2] = {0, 0};
    FILE *f = stream_of(bad_text);
    passparmb(f, bad_count, dst);
    /* Reached only if passparmb accepts the input. The extra text would then break the comparison
       with the expected message. */
    printf("returned\n");
}

static void test_read_bools_bad(void)
{
    /* Positions in the messages count from 1, while the end-of-file message gives how many values
       were read. "10" is one number, not a 1 followed by a 0, and a number too long for an int is
       still reported as not 0 or 1. */
    static const struct {
        const char *text;
        int n;
        const char *want;
    } cases[] = {
        {"1 0 1", 5, "Boolean input: the file ended after 3 of 5 values.\n"},
        {"", 1, "Boolean input: the file ended after 0 of 1 values.\n"},
        {"1 2 0", 3, "Boolean input: value 2 of 3 is not 0 or 1.\n"},
        {"0 3", 2, "Boolean input: value 2 of 2 is not 0 or 1.\n"},
        {"-1", 1, "Boolean input: value 1 of 1 is not 0 or 1.\n"},
        {"10", 1, "Boolean input: value 1 of 1 is not 0 or 1.\n"},
        {"1 99999999999999999999999", 2, "Boolean input: value 2 of 2 is not 0 or 1.\n"},
        {"1 x", 2, "Boolean input: value 2 of 2 is not a number.\n"},
        {"0 -", 2, "Boolean input: value 2 of 2 is not a number.\n"},
    };
    char out[256];
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        bad_text = cases[i].text;
        bad_count = cases[i].n;
        /* Each refusal must give status 1, and the message must be the whole output. */
        ASSERT(1, in_child(read_bad, out, sizeof out));
        ASSERT_STR(cases[i].want, out);
    }
}

int main(void)
{
    test_fmt_int();
    test_fmt_real();
    test_fmt_real_lists();
    test_pack();
    test_print_real();
    test_print_bool();
    test_read_bools();
    test_read_bools_bad();
    return CHECK_DONE();
}
