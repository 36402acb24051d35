/* probe.c -- prints chosen globals of a generated KAV program when it ends.
 *
 * Linked with a generated program, so that a test sees the values its
 * stores left in file-level variables (the ones the file head declares),
 * without any change to the generated file.  The variables are chosen
 * when the two are compiled, by one define whose value is a list of items
 * written without blanks:
 *
 *   -DKAV_PROBE=PROBE_INT(v23)PROBE_REALS(v24,3)PROBE_VEC(v25,1)
 *
 *   PROBE_INT(x)  PROBE_REAL(x)  PROBE_CHAR(x)      a scalar of type int
 *                                                   (also boolean), double, char
 *   PROBE_INTS(x,n)  PROBE_REALS(x,n)  PROBE_CHARS(x,n)
 *                                                   a fixed-size array of n elements
 *   PROBE_BOOLS(x,n)                                a fixed-size array of n packed booleans
 *   PROBE_VEC(x,t)                                  a vector descriptor (STOFM2) of type t
 *   PROBE_ARR(x,t,r)                                an array descriptor (STOFM3) of type t
 *                                                   and rank r
 *
 * (t: 0 boolean, 1 integer, 2 real, 3 character).  Each item prints one
 * line, in the order given, after everything the program printed:
 *
 *   v23: 5                   scalar
 *   v24: 1.5 2 -0.25         array elements, blank-separated
 *   v26: 'ab\n'              characters, C escapes for the unprintable
 *   v25: [3] 1 2 3           descriptor: its count, then its elements
 *   v27: [6] 2 3: 1 2 ...    array descriptor: count, dims, elements
 *   v28: no value            descriptor whose block is not set
 *
 * Reals print with the fewest of 15, 16 or 17 significant digits that
 * read back as the same double (0.1, 2.9999999999999996).
 *
 * When: at exit (a constructor registers the handler with atexit), so a
 * run-time stop (exit 99) prints too.  A normal end of a generated
 * program frees the heap that descriptors point into before it exits; when
 * linked with -Wl,--wrap=free the probe prints just before the heap block
 * is freed instead, so that no descriptor is read after its block has
 * gone.  Without that option it must only be given items that do not live
 * in the heap (scalars and fixed-size arrays).  It prints once. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kavmacros.h"

#ifndef KAV_PROBE
#define KAV_PROBE
#endif

/* ---- the declarations of the chosen globals ----------------------------- */
#define PROBE_INT(x) extern int x;
#define PROBE_REAL(x) extern double x;
#define PROBE_CHAR(x) extern char x;
#define PROBE_INTS(x, n) extern int x[];
#define PROBE_REALS(x, n) extern double x[];
#define PROBE_CHARS(x, n) extern char x[];
#define PROBE_BOOLS(x, n) extern int x[];
#define PROBE_VEC(x, t) extern STOFM2 x;
#define PROBE_ARR(x, t, r) extern STOFM3 x;
KAV_PROBE
#undef PROBE_INT
#undef PROBE_REAL
#undef PROBE_CHAR
#undef PROBE_INTS
#undef PROBE_REALS
#undef PROBE_CHARS
#undef PROBE_BOOLS
#undef PROBE_VEC
#undef PROBE_ARR

extern char *heap;

/* ---- printing ------------------------------------------------------------ */
/* Which helpers the items use depends on the items. */
#define PROBE_HELPER static __attribute__((unused))

PROBE_HELPER void probe_real(double x)
{
    char text[40];
    for (int digits = 15; digits <= 17; digits++) {
        snprintf(text, sizeof text, "%.*g", digits, x);
        if (strtod(text, NULL) == x)
            break;
    }
    printf(" %s", text);
}

PROBE_HELPER void probe_chars(const char *p, int n)
{
    printf(" '");
    for (int i = 0; i < n; i++) {
        unsigned char c = (unsigned char)p[i];
        if (c == '\\' || c == '\'')
            printf("\\%c", c);
        else if (c == '\n')
            printf("\\n");
        else if (c == '\t')
            printf("\\t");
        else if (c < 32 || c >= 127)
            printf("\\%03o", c);
        else
            putchar(c);
    }
    printf("'");
}

/* n elements of type t from block p. */
PROBE_HELPER void probe_elements(int t, const void *p, int n)
{
    if (t == 3) {
        probe_chars(p, n);
        return;
    }
    for (int i = 0; i < n; i++) {
        if (t == 0)
            printf(" %u", ((const unsigned int *)p)[i >> 5] >> (31 - (i & 31)) & 1u);
        else if (t == 1)
            printf(" %d", ((const int *)p)[i]);
        else
            probe_real(((const double *)p)[i]);
    }
}

/* A descriptor's count, its dims (rank r, none for a vector), elements. */
PROBE_HELPER void probe_descriptor(const char *name, int t, const char *valp, int reall, const int *dims, int r)
{
    printf("%s:", name);
    if (valp == NULL || reall < 0) {
        printf(" no value\n");
        return;
    }
    printf(" [%d]", reall);
    for (int i = 0; i < r; i++)
        printf(" %d", dims[i]);
    if (r > 0)
        printf(":");
    probe_elements(t, valp, reall);
    printf("\n");
}

static void probe_print(void)
{
#define PROBE_INT(x) printf(#x ": %d\n", x);
#define PROBE_REAL(x) printf(#x ":"), probe_real(x), printf("\n");
#define PROBE_CHAR(x) printf(#x ":"), probe_chars(&x, 1), printf("\n");
#define PROBE_INTS(x, n) printf(#x ":"), probe_elements(1, x, n), printf("\n");
#define PROBE_REALS(x, n) printf(#x ":"), probe_elements(2, x, n), printf("\n");
#define PROBE_CHARS(x, n) printf(#x ":"), probe_elements(3, x, n), printf("\n");
#define PROBE_BOOLS(x, n) printf(#x ":"), probe_elements(0, x, n), printf("\n");
#define PROBE_VEC(x, t) probe_descriptor(#x, t, x.valp, x.reall, NULL, 0);
#define PROBE_ARR(x, t, r) probe_descriptor(#x, t, x.valp, x.reall, x.dims, r);
    KAV_PROBE
    fflush(stdout);
}

static int probe_done;

static void probe_once(void)
{
    if (probe_done)
        return;
    probe_done = 1;
    probe_print();
}

__attribute__((constructor)) static void probe_register(void) { atexit(probe_once); }

/* With -Wl,--wrap=free every free of the program comes here first; the
 * heap's is the last act of a normal end. */
extern void __real_free(void *p) __attribute__((weak));
void __wrap_free(void *p);
void __wrap_free(void *p)
{
    if (p != NULL && p == heap)
        probe_once();
    __real_free(p);
}
