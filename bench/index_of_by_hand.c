/* The hand-written counterpart of the generated index-of program
 * Z<-A!B on two integer vectors (PREFIX.LEF and PREFIX.RIG: the type
 * letter I, the rank 1, the length, then the values), in origin 1: a
 * linear-probing hash table of A that keeps the first position of each
 * value, then one probe per element of B into a freshly allocated block.
 *
 *   index_of_by_hand prefix
 *
 * Times the work with the clock the runtime's apl_sec reads (processor
 * time in milliseconds).  Prints "hand-written loop in ms N" and the sum
 * of the positions, which keeps the work.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "bench_read.h"

typedef struct {
    int value;
    int pos; /* -1: a free slot */
} slot;

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    char path[4096];
    int na, nb;
    snprintf(path, sizeof path, "%s.LEF", argv[1]);
    const int *a = read_vector(path, 'I', &na);
    snprintf(path, sizeof path, "%s.RIG", argv[1]);
    const int *b = read_vector(path, 'I', &nb);
    if (a == NULL || b == NULL)
        return 1;
    const int t1 = apl_sec();
    uint32_t mask = 1;
    while (mask <= 2u * (uint32_t)na)
        mask <<= 1;
    mask -= 1;
    slot *t = malloc(((size_t)mask + 1) * sizeof *t);
    int *z = malloc((size_t)nb * sizeof *z);
    if (t == NULL || z == NULL)
        return 1;
    for (size_t s = 0; s <= mask; s++)
        t[s].pos = -1;
    for (int i = 0; i < na; i++) {
        uint32_t s = ((uint32_t)a[i] * 0x9e3779b1u) & mask;
        while (t[s].pos >= 0 && t[s].value != a[i])
            s = (s + 1) & mask;
        if (t[s].pos < 0) {
            t[s].value = a[i];
            t[s].pos = i;
        }
    }
    for (int j = 0; j < nb; j++) {
        uint32_t s = ((uint32_t)b[j] * 0x9e3779b1u) & mask;
        while (t[s].pos >= 0 && t[s].value != b[j])
            s = (s + 1) & mask;
        z[j] = 1 + (t[s].pos >= 0 ? t[s].pos : na);
    }
    const int t2 = apl_sec();
    long long sum = 0;
    for (int j = 0; j < nb; j++)
        sum += z[j];
    printf("hand-written loop in ms %d\n", t2 - t1);
    printf("sum of the positions: %lld\n", sum);
    free(t);
    free(z);
    return 0;
}
