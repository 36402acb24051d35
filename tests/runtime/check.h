/* Assertions for the runtime's C tests: each failure prints its own
 * expression with the wanted and the actual value. */
#ifndef KAV_TEST_CHECK_H
#define KAV_TEST_CHECK_H

#include <stdio.h>

static int check_failures;

#define ASSERT(want, expr)                                                          \
    do {                                                                            \
        long long want_ = (long long)(want), got_ = (long long)(expr);              \
        if (want_ != got_) {                                                        \
            printf("%s:%d: %s => %lld, want %lld\n", __FILE__, __LINE__, #expr, got_, \
                   want_);                                                          \
            check_failures++;                                                       \
        }                                                                           \
    } while (0)

#define CHECK_DONE() (check_failures == 0 ? (printf("OK\n"), 0) : 1)

#endif
