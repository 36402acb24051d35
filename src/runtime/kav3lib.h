/* kav3lib.h -- the array runtime library of the KAV compiler.
 *
 * One set of plain C routines over raw element arrays, shared by the
 * compiler itself, by its compile-time evaluation of constants and by every
 * generated program, which calls them by name.  The names, parameter orders
 * and results declared here are part of the compiler's output contract.
 *
 * Element storage: type 0 boolean, packed 32 to an int word, most
 * significant bit first, the bits after the last element zero; type 1 int;
 * type 2 double; type 3 char.  Other arrays are contiguous and row-major.
 * No routine allocates its result array unless it says so.
 *
 * The program that links the library defines `heap`, `r15` and `th`
 * (generated programs declare them among their runtime globals; the
 * compiler defines them in its driver).
 */
#ifndef KAV3LIB_H
#define KAV3LIB_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- globals defined by the program that links the library ---------- */

/* Base of the work heap.  Reservations lower r15 and take heap + r15. */
extern char *heap;
/* Heap top offset; the heap fills downward from its end. */
extern int r15;
/* Offset of an overlap copy below the heap top (see alloc(4)). */
extern int th;

/* ---- globals defined by the library ---------------------------------- */

/* Word and bit position of the write cursor of the bit-stream appender. */
extern int qw, qi;
/* 0! to 12!. */
extern int fact[13];
/* Hash masks 2^(k+5)-1, k = 0..19: dvz for integer, dvs for real tables. */
extern int dvz[20];
extern int dvs[20];
/* Right shift per real hash-table size. */
extern int sfr[20];
/* The "free" mark of the two special slots of real hash tables. */
extern double Hflt;

/* ---- allocation, files and timing ------------------------------------ */

/* A new block of size bytes; a negative size or no memory ends the
 * program with status 1. */
void *amalloc(int size);
/* A new zero-filled block of count x size bytes; failures as amalloc. */
void *acalloc(int count, int size);
/* Extends the heap after a reservation drove r15 (type 0..3) or th (4)
 * below zero; afterwards heap + r15 (heap + th) addresses usable storage
 * for the pending reservation, and every r15 value saved earlier still
 * addresses storage inside the heap.  Blocks taken before stay put. */
void alloc(int type);
/* Bytes needed by n elements of the given type code (0 for other codes). */
int TotalBytes(int type, int n);
/* fopen that ends the program with status 1 when the file cannot be opened. */
FILE *a_fopen(const char *path, const char *mode);
/* Processor time in milliseconds; subtract two readings to time a run. */
int apl_sec(void);

#ifdef __cplusplus
}
#endif

#endif /* KAV3LIB_H */
