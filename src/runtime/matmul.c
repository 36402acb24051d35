/* Run-time matrix products of generated programs: Z (rows x cols) is the
 * product of L (rows x inner) and R (inner x cols), row-major, each with
 * its own row stride.  The inner loop runs along a row of R and of Z, so
 * both are read and written in storage order.  A product with one column
 * (a matrix times a vector) sums each row of L in a local accumulator
 * instead, in the same order, so that the sum stays in a register. */
#include "kav3lib.h"

void matmulI(int rows, int inner, int cols, const int *L, int lstride, const int *R, int rstride,
             int *Z, int zstride)
{
    if (cols == 1) {
        for (int r = 0; r < rows; r++) {
            const int *l = L + (long)r * lstride;
            unsigned sum = 0;
            for (int k = 0; k < inner; k++)
                sum += (unsigned)l[k] * (unsigned)R[(long)k * rstride];
            Z[(long)r * zstride] = (int)sum;
        }
        return;
    }
    for (int r = 0; r < rows; r++) {
        int *z = Z + (long)r * zstride;
        /* Sums wrap around like the element loops' int arithmetic, without
         * signed overflow. */
        for (int c = 0; c < cols; c++)
            z[c] = 0;
        for (int k = 0; k < inner; k++) {
            unsigned a = (unsigned)L[(long)r * lstride + k];
            const int *row = R + (long)k * rstride;
            for (int c = 0; c < cols; c++)
                z[c] = (int)((unsigned)z[c] + a * (unsigned)row[c]);
        }
    }
}

#define MATMUL_REAL(name, LT, RT)                                                       \
    void name(int rows, int inner, int cols, const LT *L, int lstride, const RT *R,     \
              int rstride, double *Z, int zstride)                                      \
    {                                                                                   \
        if (cols == 1) {                                                                \
            for (int r = 0; r < rows; r++) {                                            \
                const LT *l = L + (long)r * lstride;                                    \
                double sum = 0.0;                                                       \
                for (int k = 0; k < inner; k++)                                         \
                    sum += (double)l[k] * (double)R[(long)k * rstride];                 \
                Z[(long)r * zstride] = sum;                                             \
            }                                                                           \
            return;                                                                     \
        }                                                                               \
        for (int r = 0; r < rows; r++) {                                                \
            double *z = Z + (long)r * zstride;                                          \
            for (int c = 0; c < cols; c++)                                              \
                z[c] = 0.0;                                                             \
            for (int k = 0; k < inner; k++) {                                           \
                double a = (double)L[(long)r * lstride + k];                            \
                const RT *row = R + (long)k * rstride;                                  \
                for (int c = 0; c < cols; c++)                                          \
                    z[c] += a * (double)row[c];                                         \
            }                                                                           \
        }                                                                               \
    }

MATMUL_REAL(matmulE, double, double)
MATMUL_REAL(matmulEii, int, int)
MATMUL_REAL(matmulEid, int, double)
MATMUL_REAL(matmulEdi, double, int)
