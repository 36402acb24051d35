/* kavmacros.h -- macros and descriptor types of generated KAV programs.
 *
 * Every generated C file includes this header after kav3lib.h.  It holds
 * the array descriptors, the heap reservation statements, the run-time
 * error stops and the small arithmetic helpers the emitted code is written
 * in.  The macros name the generated program's own globals (r0, r15, heap,
 * new_v, cad0), which its file head declares; the file head also defines
 * lf1, QDRL and minn, so they are not defined here.
 */
#ifndef KAVMACROS_H
#define KAVMACROS_H

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "kav3lib.h"

/* Every generated program declares the same working set of registers,
 * pointers and labels, and most programs use only a few of them: the
 * warnings about unused variables, parameters and labels say nothing about
 * a program and are off from here on.  So is the warning about misleading
 * indentation: the generated lines keep fixed indentations of their own
 * (a loop body through an element pointer stands one column deeper than
 * its loop, as does the count line of the next store), which say nothing
 * about which statement a loop guards.  The lines of the comparisons and
 * the logical functions keep their fixed shapes too: a shift by a sum or
 * difference and a test joined by "|" without inner parentheses, a store
 * guarded by an "if" with a further statement on its line, and X=X of an
 * integer scalar, which compares a value with itself; the warnings about
 * parentheses, indentation and self-comparison say nothing about them.  The
 * byte cursors of rotate, pTarg and pSrc, are file-level pointers that may
 * still point into a function's fixed-size local array when it returns; each
 * use sets them again first, so the warning about dangling pointers says
 * nothing about them either.  No other warning is touched. */
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wunused-variable"
#pragma clang diagnostic ignored "-Wunused-label"
#pragma clang diagnostic ignored "-Wunused-parameter"
#if __has_warning("-Wunused-but-set-variable")
#pragma clang diagnostic ignored "-Wunused-but-set-variable"
#endif
#if __has_warning("-Wmisleading-indentation")
#pragma clang diagnostic ignored "-Wmisleading-indentation"
#endif
#pragma clang diagnostic ignored "-Wparentheses"
#pragma clang diagnostic ignored "-Wtautological-compare"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-label"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmisleading-indentation"
#pragma GCC diagnostic ignored "-Wparentheses"
#pragma GCC diagnostic ignored "-Wtautological-compare"
#if __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
#endif

/* Descriptor of a vector whose length is open at compile time.  maxl is the
 * capacity in elements, -1 for a variable without a value; reall the
 * element count. */
typedef struct {
    char *valp;
    int maxl;
    int reall;
} STOFM2;

/* Descriptor of an array: the same fields and the lengths of up to seven
 * axes, the first axis in dims[0]. */
typedef struct {
    char *valp;
    int maxl;
    int reall;
    int dims[7];
} STOFM3;

/* The heap top lowered by a reservation of `bytes`.  The heap never spans
 * more than INT_MAX bytes, so a reservation that would take the top below
 * -INT_MAX cannot be met: it ends the program as a failed allocation does. */
static inline int heap_lower(int top, long long bytes)
{
    long long lowered = (long long)top - bytes;
    if (lowered < -(long long)INT_MAX)
        heap_exhausted();
    return (int)lowered;
}

/* Heap reservation for r0 elements of type 0..3 below the heap top: r15 is
 * lowered by the block's bytes (whole words for booleans, 8-byte aligned
 * for reals, a multiple of 4 for characters), the heap grows when r15 falls
 * below 0, and the block starts at &heap[r15]. */
#define inchp0 { r15 = heap_lower(r15, (((long long)r0 + 31) >> 5) * 4); if (r15 < 0) alloc(0); }
#define inchp1 { r15 = heap_lower(r15, (long long)r0 * 4); if (r15 < 0) alloc(1); }
#define inchp2 { r15 = heap_lower(r15, (long long)r0 * 8); r15 &= ~7; if (r15 < 0) alloc(2); }
#define inchp3 { r15 = heap_lower(r15, ((long long)r0 + 3) & ~3LL); if (r15 < 0) alloc(3); }

/* Binds descriptor x to a block for r0 elements when it has none (maxl -1)
 * or its capacity is too small (reservation r), and sets its element count
 * in any case.  The test of maxl itself lets the C compiler see that a
 * descriptor without a value always leaves with a block. */
#define INCHEAPP3(x, r)                                                         \
    do {                                                                        \
        new_v = ((x).maxl < 0 || r0 > (x).maxl);                                \
        if (new_v) {                                                            \
            (x).maxl = r0;                                                      \
            r;                                                                  \
            (x).valp = &heap[r15];                                              \
        }                                                                       \
        (x).reall = r0;                                                         \
    } while (0)

/* Like INCHEAPP3, but leaves the block in cad0 (the descriptor's own block
 * when it is large enough) and runs s, which points the result pointer at
 * it; the descriptor itself is bound once the elements are computed.  A
 * descriptor that never had a block (maxl -1) gets a null valp first, so
 * that no path reads it unset. */
#define INCHEAPPH(x, r, s)                                                      \
    do {                                                                        \
        if ((x).maxl < 0)                                                       \
            (x).valp = 0;                                                       \
        new_v = (r0 > (x).maxl);                                                \
        if (new_v) {                                                            \
            (x).maxl = r0;                                                      \
            r;                                                                  \
            cad0 = &heap[r15];                                                  \
        } else {                                                                \
            cad0 = (x).valp;                                                    \
        }                                                                       \
        s;                                                                      \
    } while (0)

/* Run-time stops: a length, index or domain error of a node and
 * statement (a domain error is a value outside what the primitive takes:
 * a mask holding 2, a negative length, a real index that is not whole), a
 * value too large for the scratch buffer it is stored into, and a branch
 * to a line that does not exist; each names the place in the generated
 * file and ends the program with status 99. */
#define NODESTOP(what, node, line)                                              \
    do {                                                                        \
        printf(" " what " at %d line %d. (in %s line %d)\n", (int)(node),        \
               (int)(line), __FILE__, __LINE__);                                \
        exit(99);                                                               \
    } while (0)
#define LEMSG(node, line) NODESTOP("length error", node, line)
#define IDMSG(node, line) NODESTOP("index error", node, line)
#define DOMSG(node, line) NODESTOP("domain error", node, line)
#define BFMSG(node, line) NODESTOP("buffer overflow", node, line)
#define msline()                                                                \
    do {                                                                        \
        printf("one KAV line is missing. (stop at %s, line %d).\n", __FILE__,    \
               __LINE__);                                                       \
        exit(99);                                                               \
    } while (0)

/* Bit masks of packed booleans: the word with only its most significant
 * bit set, the all-ones word, and the mask of a bit position in a word. */
#define lfb ((unsigned int)0x80000000u)
#define alf ((unsigned int)0xffffffffu)
#define msk 31

/* The identity of the min reduction, the counterpart of the file head's
 * minn. */
#define maxn 7.237005577332262e75
#define pi 3.141592653589793

#define max(a, b) ((a) > (b) ? (a) : (b))
#define min(a, b) ((a) < (b) ? (a) : (b))
#define sig(x) ((x) > 0 ? 1 : ((x) < 0 ? -1 : 0))

/* A real stored as an integer: moved 1e-13 away from zero, then cut toward
 * zero, so that a value a rounding error below a whole number (2.9999999999999996)
 * becomes that number while any other keeps C's truncation (-2.5 gives -2).
 * x is evaluated once. */
static inline int rtoi(double x)
{
    return (int)(x < 0 ? x - 1e-13 : x + 1e-13);
}

/* Residue of b modulo a: 0 .. a-1 for a > 0, a+1 .. 0 for a < 0, b itself
 * for a = 0. */
static inline int imod(int a, int b)
{
    if (a == 0)
        return b;
    if (a == -1)
        return 0; /* also keeps INT_MIN % -1 from overflowing */
    int r = b % a;
    if (r != 0 && ((r < 0) != (a < 0)))
        r += a;
    return r;
}

/* The same for reals, with the comparison tolerance: a quotient within
 * 1e-13 of a whole number, relative to its size, leaves residue 0; the
 * floor takes the same tolerance, so a quotient just below a large whole
 * number is that number. */
static inline double gmod(double a, double b)
{
    if (a == 0)
        return b;
    double q = b / a;
    double tol = 1e-13 * (fabs(q) > 1 ? fabs(q) : 1);
    double f = floor(q + tol);
    if (fabs(q - f) <= tol)
        return 0.0;
    return b - a * f;
}

/* The real matrix product takes integer or real arguments alike. */
#define matmulE(rows, inner, cols, L, ls, R, rs, Z, zs)                         \
    _Generic((L), int *: _Generic((R), int *: matmulEii, default: matmulEid),   \
             default: _Generic((R), int *: matmulEdi, default: matmulE))(       \
        rows, inner, cols, L, ls, R, rs, Z, zs)

#endif /* KAVMACROS_H */
