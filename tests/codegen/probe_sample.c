/* A hand-written stand-in for a generated program, for the probe's test:
 * file-level variables as the file head declares them, descriptors whose
 * blocks live in the heap, and the two ways a generated program ends: a
 * normal end that frees the heap and exits 0, and a run-time stop
 * (argument "stop") that exits 99 with the heap still in place. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kav3lib.h"
#include "kavmacros.h"

int r0, r15, new_v, th;
char *heap, *cad0;

int v18;
double v19;
char v20;
int v21[3];
double v22[4];
char v23[5];
int v24[2];
STOFM2 v25, v26, v27;
STOFM3 v28;

int main(int argc, char **argv)
{
    heap = (char *)amalloc(4096);
    r15 = 4096;
    v18 = -7;
    v19 = 2.9999999999999996;
    v20 = '\'';
    v21[0] = 1, v21[1] = -2, v21[2] = 30;
    v22[0] = 0.1, v22[1] = -2.5, v22[2] = 1e20, v22[3] = 1.0 / 3;
    memcpy(v23, "a\\b\nc", 5);
    v24[0] = (int)0xA0000001u, v24[1] = (int)0x80000000u; /* 40 bits: 1 0 1 0 ... 1 at 31, 1 at 32 */
    v25.maxl = v26.maxl = v27.maxl = v28.maxl = -1;
    r0 = 3;
    INCHEAPP3(v25, inchp1);
    ((int *)v25.valp)[0] = 4, ((int *)v25.valp)[1] = 5, ((int *)v25.valp)[2] = -6;
    r0 = 6;
    INCHEAPP3(v28, inchp2);
    v28.dims[0] = 2, v28.dims[1] = 3;
    for (int i = 0; i < 6; i++)
        ((double *)v28.valp)[i] = i * 0.5;
    r0 = 0;
    INCHEAPP3(v26, inchp3);
    r0 = 3;
    INCHEAPP3(v27, inchp0);
    ((int *)v27.valp)[0] = (int)0x60000000u;
    printf("the program's own output\n");
    if (argc > 1 && strcmp(argv[1], "stop") == 0)
        LEMSG(12, 3);
    free(heap);
    exit(0);
}
