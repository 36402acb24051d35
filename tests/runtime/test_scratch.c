/* Growth of the scratch buffers: the buffer moves to a block that holds
 * the count and at least twice the old capacity, keeps what it held, and
 * leaves its file-level array alone; no memory stops the run. */
#include <string.h>
#include <sys/resource.h>

#include "check.h"
#include "child.h"
#include "kav3lib.h"

char *heap;
int r15;
int th;

/* Small buffers, as a generated file declares them (main() gives the
 * integer and real buffers blocks of their own). */
int bvbf[2], ivbf[4];
double evbf[4];
char cvbf[4];
int *v4 = bvbf, *v5;
double *v6;
char *v7 = cvbf;
int bvbfcap = 64, ivbfcap = 4, evbfcap = 4, cvbfcap = 4;

static void test_counts_that_fit_change_nothing(void)
{
    int *before = v5;
    a_sgrow(1, 4);
    a_sgrow(1, 0);
    ASSERT(1, v5 == before);
    ASSERT(4, ivbfcap);
}

static void test_growth_keeps_the_elements(void)
{
    for (int i = 0; i < 4; ++i)
        v5[i] = 10 + i;
    /* One more than the capacity: twice the capacity. */
    a_sgrow(1, 5);
    ASSERT(8, ivbfcap);
    for (int i = 0; i < 4; ++i)
        ASSERT(10 + i, v5[i]);
    v5[7] = 17;
    /* Far beyond twice: the count itself. */
    a_sgrow(1, 1000);
    ASSERT(1000, ivbfcap);
    ASSERT(17, v5[7]);
    v5[999] = 1;
    ASSERT(13, v5[3]);

    v6[3] = 2.5;
    a_sgrow(2, 6);
    ASSERT(8, evbfcap);
    ASSERT(1, v6[3] == 2.5);
    v6[7] = 1;
}

/* The boolean buffer counts bits and starts in its array, which keeps its
 * words; the character buffer the same in bytes. */
static void test_buffers_in_their_arrays_are_copied_out(void)
{
    bvbf[0] = 0x12345678;
    bvbf[1] = -1;
    a_sgrow(0, 65);
    ASSERT(1, v4 != bvbf);
    ASSERT(128, bvbfcap);
    ASSERT(0x12345678, v4[0]);
    ASSERT(-1, v4[1]);
    v4[3] = 7;
    bvbf[0] = 0;
    ASSERT(0x12345678, v4[0]);
    a_sgrow(0, 129);
    ASSERT(256, bvbfcap);
    ASSERT(7, v4[3]);
    ASSERT(-1, v4[1]);

    memcpy(cvbf, "abcd", 4);
    a_sgrow(3, 9);
    ASSERT(1, v7 != cvbf);
    ASSERT(9, cvbfcap);
    ASSERT(0, memcmp(v7, "abcd", 4));
    v7[8] = 'z';
}

#ifndef __SANITIZE_ADDRESS__
/* A real buffer of INT_MAX elements (16 GiB) in an address space of 1 GiB. */
static void grow_beyond_memory(void)
{
    struct rlimit limit = {1 << 30, 1 << 30};
    setrlimit(RLIMIT_AS, &limit);
    a_sgrow(2, 2147483647);
}

static void test_no_memory_stops_the_run(void)
{
    char out[256];
    ASSERT(1, in_child(grow_beyond_memory, out, sizeof out));
    ASSERT(0, strcmp(out, "* insufficient memery to allocate. *\n"));
}
#else
/* The sanitizer reserves more address space than any limit leaves. */
static void test_no_memory_stops_the_run(void) {}
#endif

int main(void)
{
    v5 = amalloc(4 * sizeof *v5);
    v6 = amalloc(4 * sizeof *v6);
    test_counts_that_fit_change_nothing();
    test_growth_keeps_the_elements();
    test_buffers_in_their_arrays_are_copied_out();
    test_no_memory_stops_the_run();
    free(v4);
    free(v5);
    free(v6);
    free(v7);
    return CHECK_DONE();
}
