/* Run-time matrix products of generated programs: Z (rows x cols) is the
 * product of L (rows x inner) and R (inner x cols), row-major, each with
 * its own row stride.  The inner loop runs along a row of R and of Z, so
 * both are read and written in storage order. */
#include "kav3lib.h"


void matmulI(int rows, int inner, int cols, const int *L, int lstride, const int *R, int rstride,
             int *Z, int zstride)
{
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
