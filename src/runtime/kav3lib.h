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
/* The scratch buffers of the four types (boolean words, integers, reals,
 * characters): the file-level arrays they start in, the pointers v4 to v7
 * through which the program reaches them, and their capacities in
 * elements (bits for the boolean buffer).  Only a_sgrow reads them. */
extern int bvbf[], ivbf[];
extern double evbf[];
extern char cvbf[];
extern int *v4, *v5;
extern double *v6;
extern char *v7;
extern int bvbfcap, ivbfcap, evbfcap, cvbfcap;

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
/* Prints the failed-allocation line and ends the program with status 1. */
void heap_exhausted(void);
/* a x b, for the element count of a result made from lengths or counts;
 * a product outside the int range stops the program as heap_exhausted. */
int countmul(int a, int b);
/* Grows the scratch buffer of type code `type` (0 boolean, 1 integer,
 * 2 real, 3 character) to hold at least `count` elements, and at least
 * twice its capacity: its pointer (v4 + type) moves to the new block, the
 * elements of the old capacity are kept, and the capacity becomes the new
 * block's.  Pointers into the old block are no longer valid.  A buffer
 * still in its file-level array is copied out of it; no memory ends the
 * program as amalloc does.  Nothing happens when the buffer holds count
 * elements already. */
void a_sgrow(int type, int count);
/* Bytes needed by n elements of the given type code (0 for other codes). */
int TotalBytes(int type, int n);
/* fopen that ends the program with status 1 when the file cannot be opened. */
FILE *a_fopen(const char *path, const char *mode);
/* Processor time in milliseconds; subtract two readings to time a run. */
int apl_sec(void);

/* ---- matrix products of inner products ------------------------------- */

/* Z[r*zs + c] = sum over k < inner of L[r*ls + k] * R[k*rs + c], for r below
 * rows and c below cols (0 when inner is 0): the integer product, and the
 * real products of real and real, int and int, int and real, real and int
 * arguments (kavmacros.h picks the real one by the argument types). */
void matmulI(int rows, int inner, int cols, const int *L, int ls, const int *R, int rs, int *Z,
             int zs);
void matmulE(int rows, int inner, int cols, const double *L, int ls, const double *R, int rs,
             double *Z, int zs);
void matmulEii(int rows, int inner, int cols, const int *L, int ls, const int *R, int rs, double *Z,
               int zs);
void matmulEid(int rows, int inner, int cols, const int *L, int ls, const double *R, int rs,
               double *Z, int zs);
void matmulEdi(int rows, int inner, int cols, const double *L, int ls, const int *R, int rs,
               double *Z, int zs);

/* ==== packed booleans: unpacking, bit moves and fills, and the
 * reductions, scans and searches that read them without unpacking.
 *
 * Bit position p of a packed vector is bit 31 - p mod 32 of word p / 32
 * (most significant bit first); a vector of n bits fills (n + 31) / 32
 * words and its bits after the last one are zero.  A position given as
 * (word, bit) means 32 x word + bit, bit 0 to 31.  Negative counts act as
 * 0.  Destination and source never overlap.  Nothing is allocated.
 */

/* ---- unpacking ---------------------------------------------------------- */

/* dst[offset + k] = bit k of src (0 or 1), k below n. */
void boolcvi(int *dst, const int *src, int offset, int n);
/* dst[offset + k] = bit k of src (0.0 or 1.0), k below n. */
void boolcvd(double *dst, const int *src, int offset, int n);
/* dst[k] = bit start + k of src, k below n; position is not read. */
void boolcv1i(int *dst, const int *src, int position, int start, int n);
/* dst[k] = bit start + k of src as 0.0 or 1.0; position is not read. */
void boolcv1d(double *dst, const int *src, int position, int start, int n);

/* ---- moves and fills ---------------------------------------------------- */

/* dst bits 0 to n - 1 = src bits start to start + n - 1 (from bit 0 when
 * start < 0); writes exactly (n + 31) / 32 words, tail bits zero. */
void bitsmove(int *dst, const int *src, int n, int start);
/* The first n bits of src go to dst from (word, bit) on: for bit > 0 they
 * are ORed into dst[word] (zero there from bit on), later words assigned;
 * bit 0 copies whole words.  The tail of the last word written is zero and
 * no word after it is touched. */
void bitsmov0(int *dst, const int *src, int word, int n, int bit);
/* As bitsmov0 with the n bits complemented. */
void bitsmovc(int *dst, const int *src, int word, int n, int bit);
/* As bitsmov0 with n copies of one bit: pattern 0 or all ones. */
void bitsmovs(int *dst, int pattern, int word, int n, int bit);
/* Appends the n bits of src from (word, bit) at the cursor (qw, qi) of dst
 * and advances the cursor by n: bits before the cursor are kept, the bits
 * of the cursor word from qi on are replaced, later words assigned, no word
 * after the one holding the last bit is touched; n = 0 changes nothing. */
void bitsmov1(int *dst, const int *src, int word, int bit, int n);
/* Sets n bits to 1 from (word, bit) on: ORed into dst[word] for bit > 0,
 * later words assigned (tail of the last one zero). */
void copybits1(int *dst, int bit, int word, int n);
/* Sets dst bits 0 to n - 1 to 1, the tail of the last word zero; returns
 * n / 32. */
int all1s(int *dst, int n);
/* dst bit k = src bit k mod m for k below n, tail zero (reshape); an empty
 * src (m < 1) gives n zero bits. */
void wrapmove(int *dst, const int *src, int n, int m);

/* ---- counts and reductions ---------------------------------------------- */

/* Number of 1 bits among bits 0 to n - 1. */
int no_of_ones(int n, const int *bits);
/* acc + the number of 1 bits among the first k bits of word (acc for
 * k < 1, the whole word for k > 32). */
int count3b0(int word, int k, int acc);
/* acc + the number of 1 bits of word. */
int count32b(int word, int acc);
/* Number of 1 bits of the n-bit vector; 0 when n < 1. */
int breduct0(const int *bits, int n);
/* dst[i] = number of 1 bits in row i of the rows x cols bit stream. */
void breductv(int *dst, const int *src, int rows, int cols);
/* ORs bit i of dst when row i of the rows x cols stream holds a 1 (an empty
 * row gives 0); the second argument is not read. */
void aplbit0(int *dst, int unused, int rows, int cols, const int *src);
/* ORs bit i of dst when row i is all ones (an empty row gives 1). */
void aplbit1(int rows, int cols, int *dst, const int *src);
/* ORs bit j of dst when column j of the rows x cols stream holds a 1 (no
 * rows gives 0). */
void aplbit2(int cols, int rows, int *dst, const int *src);
/* ORs bit j of dst when column j is all ones (no rows gives 1). */
void aplbit3(int cols, int rows, int *dst, const int *src);

/* ---- scans -------------------------------------------------------------- */

/* dst[k] = number of 1 bits among bits 0 to k, k below n. */
void bscan0(int *dst, const int *src, int n);
/* ORs into dst bit k the parity of src bits 0 to k, k below count; n is
 * not read. */
void gscan20v(int *dst, const int *src, int count, int n);
/* The parity scan of each row of cols bits of a stream of total bits
 * (total / cols rows), ORed into dst at the same positions; the parity
 * starts at 0 in every row. */
void gscan20m(int *dst, const int *src, int total, int cols);
/* Parity scan of the first n bits of *word from the parity *parity (0 or
 * nonzero for 1): step s with running parity 1 sets bit bit + s of
 * dst[dstword + wordoffset]; then *word is shifted left by n and *parity is
 * the final parity (0 or 1).  bit + n must not exceed 32. */
void bscan20(int *dst, int *word, unsigned *parity, int dstword, int n, int bit,
             int wordoffset);

/* ---- searches ------------------------------------------------------------- */

/* origin + position of the first 0 bit among n bits, origin + n if none. */
int findfst0(const int *bits, int n, int origin);
/* origin + position of the first 1 bit among n bits, origin + n if none. */
int findfst1(const int *bits, int n, int origin);
/* 1 when value (0 or 1) occurs among the n bits, else 0. */
int membsp0b(int value, const int *bits, int n);
/* Index-of into a one-element boolean left argument holding first (nonzero
 * counts as 1): dst[k] = origin when right bit k equals it, else origin + 1. */
void bol1idxof(int *dst, int first, const int *right, int n, int origin);
/* Index-of of booleans: dst[k] = p1 when right bit k is 1, else p0, p0 and
 * p1 being origin + the position of the first 0 and of the first 1 in left
 * (origin + nleft when absent). */
void boolidxof(int *dst, const int *left, const int *right, int nleft, int nright,
               int origin);

/* ==== take of vectors and matrices, reversal and first-axis
 * rotation.
 *
 * Type letters: i int, d double, c char, m int source into a double result.
 * Destination and source never overlap.  Nothing is allocated.
 */

/* ---- take ------------------------------------------------------------ */

/* dst gets k elements of the n-element src: for sign >= 0 the first ones,
 * followed by fill when k > n; for sign < 0 the last ones, preceded by fill
 * when k > n.  Fill is 0 (takei), 0.0 (taked, takem) or a blank (takec). */
void takei(int *dst, const int *src, int k, int n, int sign);
void taked(double *dst, const double *src, int k, int n, int sign);
void takec(char *dst, const char *src, int k, int n, int sign);
void takem(double *dst, const int *src, int k, int n, int sign);

/* Take of a rows x cols matrix into an R x C result, R = dims[2] and
 * C = dims[3]: result (i, j) is source (i + rowshift, j) when counts[0] < 0,
 * else (i, j), and likewise for the column with colshift and counts[1];
 * positions outside the source are fill.  rowshift is rows - R, colshift
 * cols - C.  Result rows are dststrides[0] elements apart, source rows
 * srcstrides[0]. */
void tak2i(int *dst, const int *counts, const int *src, int rows, int cols, int rowshift,
           int colshift, const int *dims, const int *dststrides, const int *srcstrides);
void tak2d(double *dst, const int *counts, const double *src, int rows, int cols, int rowshift,
           int colshift, const int *dims, const int *dststrides, const int *srcstrides);
void tak2c(char *dst, const int *counts, const char *src, int rows, int cols, int rowshift,
           int colshift, const int *dims, const int *dststrides, const int *srcstrides);
void tak2m(double *dst, const int *counts, const int *src, int rows, int cols, int rowshift,
           int colshift, const int *dims, const int *dststrides, const int *srcstrides);

/* ---- reversal ---------------------------------------------------------- */

/* dst[k] = src[n - 1 - k] for k below n. */
void breversi(int *dst, const int *src, int n);
void breversd(double *dst, const double *src, int n);
void breversc(char *dst, const char *src, int n);
void breversm(double *dst, const int *src, int n);

/* For r below pairs, the rows of rowlength elements at base + r x rowlength
 * and at base + lastoffset - r x rowlength go crosswise from src into dst;
 * when odd is nonzero the middle row at base + pairs x rowlength is copied. */
void reversi(int *dst, const int *src, int lastoffset, int base, int pairs, int rowlength,
             int odd);
void reversd(double *dst, const double *src, int lastoffset, int base, int pairs, int rowlength,
             int odd);
void reversc(char *dst, const char *src, int lastoffset, int base, int pairs, int rowlength,
             int odd);
void reversm(double *dst, const int *src, int lastoffset, int base, int pairs, int rowlength,
             int odd);

/* In each of the planes (plane p at element p x planesize) the order of the
 * axislength blocks of blocklength elements is reversed. */
void areversi(int *dst, const int *src, int planesize, int axislength, int planes,
              int blocklength);
void areversd(double *dst, const double *src, int planesize, int axislength, int planes,
              int blocklength);
void areversc(char *dst, const char *src, int planesize, int axislength, int planes,
              int blocklength);
void areversm(double *dst, const int *src, int planesize, int axislength, int planes,
              int blocklength);

/* ---- first-axis rotation ------------------------------------------------ */

/* Rotates column j of the rows x cols matrix src by amounts[j]: result row i
 * is source row (i + amounts[j]) mod rows.  isint nonzero: int elements;
 * isint 0: packed booleans, element (i, j) being bit i x cols + j of one
 * stream, whose 1 bits are ORed into dst (the caller zeroes it).  Nothing is
 * done when rows or cols is not positive. */
void rotatfxi(int *dst, const int *amounts, const int *src, int isint, int rows, int cols);
/* The same for double, char, and int source into a double result. */
void rotatfxd(double *dst, const int *amounts, const double *src, int rows, int cols);
void rotatfxc(char *dst, const int *amounts, const char *src, int rows, int cols);
void rotatfxm(double *dst, const int *amounts, const int *src, int rows, int cols);

/* ==== membership and index-of, grade and the sorting family.
 *
 * Type letters of the searches: i int, d double, c char; n an int left and
 * a double right argument, m a double left and an int right argument (the
 * int side is converted to double before it is compared).  Equality is
 * exact, but for the reals (d, n, m) of membership and index-of, which are
 * equal within the tolerance (tol_equal); -0.0 equals 0.0; a NaN equals
 * nothing, itself included.
 * Membership results are packed booleans, most significant bit first, tail
 * bits zero.  Negative lengths act as 0.
 */

/* Relative tolerance of real equality, the value of the generated files'
 * QDCT: a and b are equal when a == b, or when both are finite and
 * |a - b| <= KAV_TOLERANCE * max(|a|, |b|). */
#define KAV_TOLERANCE 1e-13
/* That equality, as generated code writes it: a NaN equals nothing, an
 * infinity only itself. */
int tol_equal(double a, double b);

/* ---- membership: bit i of dst = A[i] occurs in B; (nA + 31) / 32 words --
 * membspd, membspn and membspm find A[i] where tol_equal(A[i], B[k]) for
 * some k; membspi and membspc where A[i] == B[k]. */

/* int A in int B. */
void membspi(int *dst, const int *A, int nA, const int *B, int nB);
/* double A in double B. */
void membspd(int *dst, const double *A, int nA, const double *B, int nB);
/* int A in double B. */
void membspn(int *dst, const int *A, int nA, const double *B, int nB);
/* double A in int B. */
void membspm(int *dst, const double *A, int nA, const int *B, int nB);
/* char A in char B. */
void membspc(int *dst, const char *A, int nA, const char *B, int nB);

/* ---- index-of: dst[j] = origin + the first i with A[i] equal to B[j],
 * else origin + nA; nB results.  The real forms (d, n, m) take the first i
 * with tol_equal(A[i], B[j]), through their tables as by a plain search -- */

/* int A, int B. */
void idxofi(int *dst, const int *A, int nA, const int *B, int nB, int origin);
/* double A, double B. */
void idxofd(int *dst, const double *A, int nA, const double *B, int nB, int origin);
/* int A, double B. */
void idxofn(int *dst, const int *A, int nA, const double *B, int nB, int origin);
/* double A, int B. */
void idxofm(int *dst, const double *A, int nA, const int *B, int nB, int origin);
/* char A, char B. */
void idxofc(int *dst, const char *A, int nA, const char *B, int nB, int origin);

/* ---- grade and sorting --------------------------------------------------- */

/* dst gets the n positions origin .. origin + n - 1 ordering data (type 0
 * packed booleans, 1 int, 2 double) ascending, or descending for dir -1;
 * equal keys stay in ascending position order in both directions, and NaNs
 * rank above every number.  Type 3 prints a message and exits with status
 * 1; other types give the positions in order (reversed for dir -1). */
void a_grade(const void *data, int type, int *dst, int origin, int n, int dir);
/* Heap sort of n int keys ascending, positions moved along; n < 2 is a no-op. */
void sortI(int n, int *keys, int *positions);
/* The same for double keys (NaNs end up last). */
void sortD(int n, double *keys, int *positions);
/* 1 when data[positions[i] - origin] == data[positions[j] - origin]. */
int compeqI(const int *data, const int *positions, int origin, int i, int j);
/* The same for doubles (exact equality). */
int compeqD(const double *data, const int *positions, int origin, int i, int j);
/* 1 when data[i] <= data[j]; the last argument is ignored. */
int compupI(const int *data, int i, int j, int unused);
/* 1 when data[i] <= data[j]; 0 for an unordered pair. */
int compupD(const double *data, int i, int j, int unused);
/* 1 when data[i] <= data[j] as signed bytes. */
int compupC(const char *data, int i, int j, int unused);
/* 1 when data[i] > data[j]. */
int compdnI(const int *data, int i, int j, int unused);
/* 1 when data[i] > data[j]; 0 for an unordered pair. */
int compdnD(const double *data, int i, int j, int unused);
/* 1 when data[i] > data[j] as signed bytes. */
int compdnC(const char *data, int i, int j, int unused);
/* qsort comparison of two ints: -1, 0 or 1. */
int qcompIndx(const void *a, const void *b);
/* Exchanges elements i and j (width bytes each) of data and positions[i]
 * with positions[j]. */
void swap(void *data, int *positions, int i, int j, int width);

/* ==== factorial, binomial, matrix inverse, random draws,
 * number formatting and printing, and boolean argument input.
 *
 * Numeric failures end the program with status 99, allocation and input
 * failures with status 1; every message is one line on standard output.
 */

/* ---- factorial and binomial ------------------------------------------ */

/* n! as a double (infinity beyond the double range); n < 0 prints the
 * domain message and gives NaN. */
double efac(int n);
/* n! as an int for 0 <= n <= 12; any other n prints its message and ends
 * the program with status 99. */
int ifac(int n);
/* b! / (a! (b - a)!) as a double: 0 when a > b; a negative argument prints
 * the domain message and gives NaN. */
double ebin(int a, int b);

/* ---- matrix inverse (n <= 100) --------------------------------------- */

/* Replaces the n x n row-major a by its LU decomposition with implicit
 * partial pivoting; pivots[j] is the row exchanged with row j, parity is
 * +1.0 or -1.0.  A singular matrix ("Singular matrix") and n above 100
 * end the program with status 99. */
void ludcmp(double *a, int n, int *pivots, double *parity);
/* With a and pivots from ludcmp, replaces b by the solution of A x = b. */
void lubksb(const double *a, int n, const int *pivots, double *b);
/* Writes the inverse of the n x n row-major a into y; a is left as it is
 * (y may be a itself).  n < 1 does nothing. */
void mat_inverse(const double *a, double *y, int n);

/* ---- random draws ----------------------------------------------------- */

/* A pseudo-random int uniform in 0 .. n-1 for n >= 1, from a generator
 * seeded with 16807 at program start; 0 (and no draw) for n <= 0. */
int randomn(int n);

/* ---- number texts and printing ---------------------------------------- */

/* The n ints in "%d" form, single blanks between; new malloc'd text. */
char *a_fmtI(const int *data, int unused, int n);
/* The n doubles with digits significant digits, trimmed, single blanks
 * between (inf, -inf and nan for values that are not finite); new malloc'd
 * text. */
char *a_fmtD(const double *data, int digits, int n);
/* Trims the formatted number in text in place and appends one blank
 * (text needs room for two more characters); returns the length before the
 * blank. */
int a_pack(char *text, int unused);
/* Prints x with 7 significant digits and one blank on standard output. */
void a_prtD0(double x);
/* Prints n packed booleans as " 1" / " 0", a newline after each full 32. */
void prntbool(const int *bits, int n);
/* Reads n values 0 or 1 from stream and packs them into (n+31)/32 words of
 * dst, first value in the top bit, tail bits zero; a missing or other value
 * ends the program with status 1. */
void passparmb(FILE *stream, int n, int *dst);

/* ==== function texts: the text of a defined function as a character
 * matrix, one row per line (the header first), as wide as its longest
 * line.
 *
 * A generated file holds the texts as an array of entries and points
 * ftable at it (ftot the last index) before it calls query_len.
 */
struct ftext_entry {
    const char *name;                /* the function's name, NUL-terminated */
    int nlines;                      /* its lines, the header included */
    const char *const *lines;        /* each NUL-terminated */
    void (*cpy)(char *dst, int width);  /* writes the text found last */
};
extern const struct ftext_entry *ftable;
extern int ftot;
/* Finds the first entry 0 .. ftot whose name is the `length` characters
 * of name, whole (a name that is only a prefix of it does not match).
 * Found: cad[2] its line count, cad[3] its longest line's length, cad[1]
 * their product; returns the index.  Not found: cad[1] to cad[3] 0,
 * returns -1. */
int query_len(const char *name, int length, int *cad);
/* Writes each line of the entry the last query_len found into its row of
 * width characters of dst, cut to width and blank-filled; nothing when
 * that query_len found none. */
void ftext_cpy(char *dst, int width);

#ifdef __cplusplus
}
#endif

#endif /* KAV3LIB_H */
