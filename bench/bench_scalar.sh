#!/bin/sh
# Times the generated program of a fused chain of scalar functions,
# Z<-A+B*A-B on integer and on real vectors of 10^7 elements of open
# length (heap descriptors), against a hand-written C loop doing the same
# work on the same argument files.  Both are compiled by the same cc with
# -O2 and time their own loop with the runtime's millisecond clock; each
# runs ten times (the machine's timings spread widely) and the best time
# is kept.  Run by hand, not a test:
#     bench/bench_scalar.sh [build]
. "$(dirname "$0")/bench_common.sh"
"$cc" -O2 -std=c11 "$src/bench/scalar_by_hand.c" -o by_hand

for type in I E; do
    cat > ws.vuk <<WS
@.Z<-A PLUS B
Z<-A+B*A-B
@.
&LPARM C 1 7
'PLUS $type$type'
&
&RPARM I 1 5
1 1 -1 1 -1
&
WS
    "$build/kavc" ws.vuk > kavc.out || { cat kavc.out; exit 1; }
    "$cc" -O2 -std=c11 -I"$src/src/runtime" PLUS.c "$build/libkav3.a" -lm -o generated
    for side in LEF RIG; do
        awk -v n="$n" -v t="$type" -v s="$side" 'BEGIN {
            printf "%s 1 %d\n", t, n
            for (i = 0; i < n; i++) {
                v = (i * (s == "LEF" ? 7 : 13)) % 1000 - 500
                if (t == "E") printf "%.2f\n", v / 4; else printf "%d\n", v
            }
        }' > "PLUS.$side"
    done
    name=$([ $type = I ] && echo integer || echo real)
    report "$name vectors of $n" "./generated PLUS" "./by_hand $type PLUS"
done
