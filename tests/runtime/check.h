/* Assertions for the runtime's C tests: each failure prints its own
 * expression with the wanted and the actual value. */
#ifndef KAV_TEST_CHECK_H
#define KAV_TEST_CHECK_H

#include <stdio.h>
#include <string.h>

/* Counts mismatches for the checking macros below, which add one and carry on instead of stopping,
   so one run can report several failures and a test still reaches its own cleanup. Being static,
   the count belongs to the source file that includes this header. A caller can compare it before
   and after a step to see whether that step failed, as test_edges does to name the case.
   CHECK_DONE turns the final count into the exit status, so it has to come after the last check. */
static int check_failures;

/* Each argument is evaluated once, so expr may be a call with side effects. Both sides widen to
   long long, which makes signedness matter: a word with only its top bit set is 2147483648 when
   read as unsigned but -2147483648 as int, and the two compare unequal. */
#define ASSERT(want, expr)                                                          \
    do {                                                                            \
        long long want_ = (long long)(want), got_ = (long long)(expr);              \
        if (want_ != got_) {                                                        \
            printf("%s:%d: %s => %lld, want %lld\n", __FILE__, __LINE__, #expr, got_, \
                   want_);                                                          \
            check_failures++;                                                       \
        }                                                                           \
    } while (0)

/* Exact equality of two doubles (NaN equals NaN). */
#define ASSERT_REAL(want, expr)                                                     \
    do {                                                                            \
        double want_ = (want), got_ = (expr);                                       \
        if (!(want_ == got_ || (want_ != want_ && got_ != got_))) {                 \
            printf("%s:%d: %s => %.17g, want %.17g\n", __FILE__, __LINE__, #expr,   \
                   got_, want_);                                                    \
            check_failures++;                                                       \
        }                                                                           \
    } while (0)

/* Equality within an absolute tolerance. */
#define ASSERT_NEAR(want, expr, tol)                                                \
    do {                                                                            \
        double want_ = (want), got_ = (expr);                                       \
        if (!(got_ - want_ <= (tol) && want_ - got_ <= (tol))) {                    \
            printf("%s:%d: %s => %.17g, want %.17g\n", __FILE__, __LINE__, #expr,   \
                   got_, want_);                                                    \
            check_failures++;                                                       \
        }                                                                           \
    } while (0)

/* Compares contents, not pointers; both arguments must be non-null, NUL-terminated strings. */
#define ASSERT_STR(want, expr)                                                      \
    do {                                                                            \
        const char *want_ = (want), *got_ = (expr);                                 \
        if (strcmp(want_, got_) != 0) {                                             \
            printf("%s:%d: %s => \"%s\", want \"%s\"\n", __FILE__, __LINE__, #expr, \
                   got_, want_);                                                    \
            check_failures++;                                                       \
        }                                                                           \
    } while (0)

/* Yields 1 instead of the count, since an exit status keeps only eight bits and 256 failures would
   read as 0. */
#define CHECK_DONE() (check_failures == 0 ? (printf("OK\n"), 0) : 1)

#endif
