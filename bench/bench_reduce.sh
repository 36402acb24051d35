#!/bin/sh
# Times the generated program of Z<-+/V on integer and on real vectors of
# 10^7 elements of open length (a heap descriptor) against a hand-written
# C summing loop over the same argument file, and Z<-A<B of two real
# vectors of 10^7 elements into packed booleans against a hand-written
# packing loop.  Both are compiled by the same cc with -O2 and time their
# own loop with the runtime's millisecond clock; each runs ten times (the
# machine's timings spread widely) and the best time is kept.  Run by
# hand, not a test:
#     bench/bench_reduce.sh [build]
. "$(dirname "$0")/bench_common.sh"
"$cc" -O2 -std=c11 "$src/bench/reduce_by_hand.c" -o by_hand

for type in I E; do
    cat > ws.vuk <<WS
@.Z<-SUM V
Z<-+/V
@.
&LPARM C 1 5
'SUM $type'
&
&RPARM I 1 3
1 1 -1
&
WS
    "$build/kavc" ws.vuk > kavc.out || { cat kavc.out; exit 1; }
    "$cc" -O2 -std=c11 -I"$src/src/runtime" SUM.c "$build/libkav3.a" -lm -o generated
    # Values from -500 to 499: the integer sum stays well inside an int.
    awk -v n="$n" -v t="$type" 'BEGIN {
        printf "%s 1 %d\n", t, n
        for (i = 0; i < n; i++) {
            v = (i * 13) % 1000 - 500
            if (t == "E") printf "%.2f\n", v / 4; else printf "%d\n", v
        }
    }' > SUM.RIG
    name=$([ $type = I ] && echo integer || echo real)
    report "+/V of $n $name elements" "./generated SUM" "./by_hand $type SUM"
done

# A<B of two real vectors of 10^7 elements into packed booleans against a
# hand-written packing loop.
"$cc" -O2 -std=c11 "$src/bench/compare_by_hand.c" -o compare_by_hand
cat > ws.vuk <<WS
@.Z<-A LESS B
Z<-A<B
@.
&LPARM C 1 7
'LESS EE'
&
&RPARM I 1 5
1 1 -1 1 -1
&
WS
"$build/kavc" ws.vuk > kavc.out || { cat kavc.out; exit 1; }
"$cc" -O2 -std=c11 -I"$src/src/runtime" LESS.c "$build/libkav3.a" -lm -o generated
for side in LEF RIG; do
    awk -v n="$n" -v s="$side" 'BEGIN {
        printf "E 1 %d\n", n
        for (i = 0; i < n; i++)
            printf "%.2f\n", ((i * (s == "LEF" ? 7 : 13)) % 1000 - 500) / 4
    }' > "LESS.$side"
done
report "A<B of $n real elements" "./generated LESS" "./compare_by_hand LESS"
