#!/bin/sh
# Times the generated programs of grade against hand-written C over the
# same argument file, V a real vector of 10^6 elements of open length
# (pseudo-random values from a fixed seed, about 1% of them repeats of
# earlier ones):
#     Z<-<V   against a stable merge sort of the positions into a freshly
#             allocated block, and against one direct call of the
#             runtime's a_grade (the generator's own overhead)
#     Z<->V   against the same merge sort, descending
# All are compiled by the same cc with -O2 and time their own work with
# the runtime's millisecond clock; each runs five times and the best time
# is kept.  Run by hand, not a test:
#     bench/bench_grade.sh [build]
. "$(dirname "$0")/bench_common.sh"
runs=5
"$cc" -O2 -std=c11 -I"$src/src/runtime" "$src/bench/grade_by_hand.c" "$build/libkav3.a" -lm -o by_hand

awk 'BEGIN {
    srand(20261227)
    n = 1000000
    printf "E 1 %d\n", n
    for (i = 0; i < n; i++) {
        if (i > 0 && rand() < 0.01)
            v[i] = v[int(rand() * i)]
        else
            v[i] = sprintf("%.6f", rand() * 1000000 - 500000)
        print v[i]
    }
}' > GRADE.RIG

for statement in 'Z<-<V' 'Z<->V'; do
    cat > ws.vuk <<WS
@.Z<-GRADE V
$statement
@.
&LPARM C 1 7
'GRADE E'
&
&RPARM I 1 3
1 1 -1
&
WS
    "$build/kavc" ws.vuk > kavc.out || { cat kavc.out; exit 1; }
    "$cc" -O2 -std=c11 -I"$src/src/runtime" GRADE.c "$build/libkav3.a" -lm -o generated
    if [ "$statement" = 'Z<-<V' ]; then
        report "$statement, merge sort by hand" "./generated GRADE" "./by_hand up GRADE"
        report "$statement, a_grade called by hand" "./generated GRADE" "./by_hand runtime GRADE"
    else
        report "$statement, merge sort by hand" "./generated GRADE" "./by_hand down GRADE"
    fi
done
