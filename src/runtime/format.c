/* Numbers as text: whole vectors formatted into new text, one real trimmed
 * in place, reals and booleans printed, and boolean arguments read. */
#include "kav3lib.h"

#include <ctype.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* ---- growing text ------------------------------------------------------- */

enum { TEXT_STEP = 256 };

typedef struct {
    char *s;
    size_t len, cap;
    const char *owner; /* the name the failure messages give */
} Text;

static void text_start(Text *t, const char *owner)
{
    t->owner = owner;
    t->s = malloc(TEXT_STEP);
    if (t->s == NULL) {
        printf("malloc failed in %s\n", owner);
        exit(1);
    }
    t->cap = TEXT_STEP;
    t->len = 0;
    t->s[0] = '\0';
}

/* Appends k characters, growing by TEXT_STEP bytes while the text, the item
 * and the terminating zero would not fit. */
static void text_append(Text *t, const char *item, size_t k)
{
    while (t->len + k + 1 > t->cap) {
        size_t cap = t->cap + TEXT_STEP;
        char *s = realloc(t->s, cap);
        if (s == NULL) {
            printf("realloc failed in %s, n = %lld\n", t->owner, (long long)cap);
            exit(1);
        }
        t->s = s;
        t->cap = cap;
    }
    memcpy(t->s + t->len, item, k);
    t->len += k;
    t->s[t->len] = '\0';
}

static char *text_finish(Text *t)
{
    while (t->len > 0 && t->s[t->len - 1] == ' ')
        t->len--;
    t->s[t->len] = '\0';
    return t->s;
}

/* ---- a_fmtI --------------------------------------------------------------- */

char *a_fmtI(const int *data, int unused, int n)
{
    (void)unused;
    Text t;
    text_start(&t, "a_fmtD");
    for (int i = 0; i < n; i++) {
        char item[16];
        int k = snprintf(item, sizeof item, "%d ", data[i]);
        text_append(&t, item, (size_t)k);
    }
    return text_finish(&t);
}

/* ---- a_pack --------------------------------------------------------------- */

/* Removes trailing zeros after a decimal point in s[0 .. len), then the
 * point when it is left last; returns the new length. */
static size_t trim_fraction(const char *s, size_t len)
{
    if (memchr(s, '.', len) == NULL)
        return len;
    while (len > 0 && s[len - 1] == '0')
        len--;
    if (len > 0 && s[len - 1] == '.')
        len--;
    return len;
}

/* Trailing blanks go; an exponent loses its leading zeros, and an exponent
 * of zero goes with its "E"; the digits after a point lose their trailing
 * zeros and the point goes when left last; a number part left empty (or
 * blank) becomes "0".  The exponent closes the gap, then one blank is
 * appended. */
int a_pack(char *text, int unused)
{
    (void)unused;
    size_t len = strlen(text);
    while (len > 0 && text[len - 1] == ' ')
        len--;
    char *e = memchr(text, 'E', len);
    size_t m = trim_fraction(text, e != NULL ? (size_t)(e - text) : len);
    size_t lead = 0;
    while (lead < m && text[lead] == ' ')
        lead++;
    int zero = lead == m; /* nothing but blanks is left */
    size_t out = m + (size_t)zero;
    if (e != NULL) {
        const char *q = e + 1, *end = text + len;
        char sign = 0;
        if (q < end && (*q == '+' || *q == '-'))
            sign = *q++;
        while (q < end && *q == '0')
            q++;
        size_t digits = (size_t)(end - q);
        if (digits > 0) {
            /* The digits move first: "E" and the sign may land where the
             * old exponent was. */
            size_t at = out + 1 + (sign != 0);
            memmove(text + at, q, digits);
            text[out] = 'E';
            if (sign)
                text[out + 1] = sign;
            out = at + digits;
        }
    }
    if (zero)
        text[m] = '0';
    text[out] = ' ';
    text[out + 1] = '\0';
    return (int)out;
}

/* ---- a_fmtD --------------------------------------------------------------- */

/* The work area of one item.  An item is written in fixed form only when
 * that form of |x| takes at most FIXED_MAX characters: with a sign, the two
 * characters a_pack may add and the terminating zero it fits the area.
 * Longer fixed forms (at 16 digits: magnitudes of 1e69 and above) are
 * written in exponent form with digits significant digits instead. */
enum { AREA = 80, FIXED_MAX = AREA - 4, EXPONENT_DECIMALS_MAX = 60 };

/* log10 |x| truncated toward zero, exactly, for finite |x| >= 1e-5.  (A
 * rounded logarithm can land on the next integer just below a power of ten
 * and cost a digit.)  For |x| >= 1: the number of integer digits less one;
 * below 1: minus the number of zeros between the point and the first
 * significant digit (no double below 1 is itself a power of ten). */
static int decimal_exponent(double ax)
{
    if (ax >= 1.0)
        return snprintf(NULL, 0, "%.0f", floor(ax)) - 1;
    char digits[64];
    snprintf(digits, sizeof digits, "%.40f", ax);
    int zeros = 0;
    while (digits[2 + zeros] == '0')
        zeros++;
    return -zeros;
}

static int clamp(long long v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : (int)v;
}

static void format_real(char *area, double x, int digits)
{
    if (isnan(x)) {
        strcpy(area, "nan ");
        return;
    }
    if (isinf(x)) {
        strcpy(area, x < 0 ? "-inf " : "inf ");
        return;
    }
    double ax = fabs(x);
    if (ax < 1e-5) {
        /* The width only adds leading blanks, which are skipped. */
        snprintf(area, AREA, "%*E", clamp(digits, 0, 40), x);
    } else {
        int d = decimal_exponent(ax);
        long long precision = ax >= 1.0 ? (long long)digits - 1 - d : (long long)digits - d;
        /* A negative precision stands for six decimals, as in printf. */
        int p = precision < 0 ? 6 : clamp(precision, 0, AREA);
        if (snprintf(NULL, 0, "%.*f", p, ax) <= FIXED_MAX)
            snprintf(area, AREA, "%-14.*f", p, x);
        else
            snprintf(area, AREA, "%.*E", clamp((long long)digits - 1, 0, EXPONENT_DECIMALS_MAX), x);
    }
    a_pack(area, 0);
}

char *a_fmtD(const double *data, int digits, int n)
{
    Text t;
    text_start(&t, "a_formatD");
    for (int i = 0; i < n; i++) {
        char area[AREA];
        format_real(area, data[i], digits);
        const char *item = area;
        while (*item == ' ')
            item++;
        text_append(&t, item, strlen(item));
    }
    return text_finish(&t);
}

/* ---- a_prtD0 -------------------------------------------------------------- */

/* Removes the trailing zeros of a fixed-form text and then its point. */
static void print_fixed(char *s)
{
    s[trim_fraction(s, strlen(s))] = '\0';
    printf("%s ", s);
}

/* Splits an exponent-form text at its "e" and prints the mantissa without
 * trailing zeros, keeping one digit after its point. */
static void print_exponent(char *s)
{
    char *e = strchr(s, 'e');
    size_t m = (size_t)(e - s);
    char mantissa[32];
    memcpy(mantissa, s, m);
    while (m > 2 && mantissa[m - 1] == '0' && mantissa[m - 2] != '.')
        m--;
    mantissa[m] = '\0';
    printf("%s%s ", mantissa, e);
}

void a_prtD0(double x)
{
    if (isnan(x)) {
        printf("nan ");
        return;
    }
    if (isinf(x)) {
        printf(x < 0 ? "-inf " : "inf ");
        return;
    }
    char probe[32], s[48];
    snprintf(probe, sizeof probe, "%.*E", 7, x);
    char *E = strchr(probe, 'E');
    int e = atoi(E + 1);
    int neg = x < 0;
    if (e > 6) {
        snprintf(s, sizeof s, "%*.*e", 11 + neg + (e >= 100), 6, x);
        print_exponent(s);
    } else if (e >= 1) {
        snprintf(s, sizeof s, "%#*.*f", 8 + neg, 6 - e, x);
        print_fixed(s);
    } else {
        int k = 0;
        while (E - k - 1 > probe && E[-k - 1] == '0')
            k++;
        if (-e > k && -e > 6) {
            snprintf(s, sizeof s, "%*.*e", 12 + neg, 6, x);
            print_exponent(s);
        } else {
            /* -e is at most 7 here (k <= 7), so the text stays short. */
            snprintf(s, sizeof s, "%*.*f", 8 - e + neg, 6 - e, x);
            print_fixed(s);
        }
    }
}

/* ---- prntbool ------------------------------------------------------------- */

static void print_bits(uint32_t word, int count)
{
    char line[2 * 32];
    for (int i = 0; i < count; i++) {
        line[2 * i] = ' ';
        line[2 * i + 1] = (word >> (31 - i)) & 1u ? '1' : '0';
    }
    fwrite(line, 1, (size_t)(2 * count), stdout);
}

void prntbool(const int *bits, int n)
{
    if (n <= 0)
        return;
    int full = n / 32, rest = n % 32;
    for (int w = 0; w < full; w++) {
        print_bits((uint32_t)bits[w], 32);
        putchar('\n');
    }
    if (rest > 0)
        print_bits((uint32_t)bits[full], rest);
}

/* ---- passparmb ------------------------------------------------------------ */

/* Reads one value as fscanf " %d" would (blanks, a sign, digits, the first
 * other character left in the stream) and returns it when it is 0 or 1;
 * anything else ends the program.  pos counts from 0. */
static uint32_t read_bit(FILE *stream, int pos, int n)
{
    int c;
    do
        c = getc(stream);
    while (c != EOF && isspace(c));
    if (c == EOF) {
        printf("Boolean input: the file ended after %d of %d values.\n", pos, n);
        exit(1);
    }
    int negative = c == '-';
    if (c == '+' || c == '-')
        c = getc(stream);
    if (c == EOF || !isdigit(c)) {
        printf("Boolean input: value %d of %d is not a number.\n", pos + 1, n);
        exit(1);
    }
    int value = 0; /* 0, 1, or 2 for anything larger */
    while (c != EOF && isdigit(c)) {
        value = value * 10 + (c - '0');
        if (value > 2)
            value = 2;
        c = getc(stream);
    }
    if (c != EOF)
        ungetc(c, stream);
    if (value > 1 || (negative && value != 0)) {
        printf("Boolean input: value %d of %d is not 0 or 1.\n", pos + 1, n);
        exit(1);
    }
    return (uint32_t)value;
}

void passparmb(FILE *stream, int n, int *dst)
{
    uint32_t word = 0;
    for (int i = 0; i < n; i++) {
        int bit = i % 32;
        if (bit == 0)
            word = 0;
        word |= read_bit(stream, i, n) << (31 - bit);
        if (bit == 31 || i == n - 1)
            dst[i / 32] = (int)word;
    }
}
