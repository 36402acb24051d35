#!/bin/sh
# Times the generated programs of membership against hand-written C over
# the same argument files:
#     Z<-A?B   A of 10^7 integers, B of 1000 distinct integers (both of
#              open length): the runtime's hashed membspi, against an
#              open-addressing hash set of B probed for each element of A
#     Z<-A?B   the same with reals: the tolerant membspd, against a sorted
#              copy of B, bisection and the test of the two neighbours
# each packing 32 results into a word of a freshly allocated block.  One
# element of A in nine is found.  All are compiled by the same cc with
# -O2 and time their own work with the runtime's millisecond clock; each
# runs ten times and the best time is kept.  Run by hand, not a test:
#     bench/bench_member.sh [build]
. "$(dirname "$0")/bench_common.sh"
"$cc" -O2 -std=c11 "$src/bench/member_by_hand.c" -lm -o by_hand

for type in I E; do
    cat > ws.vuk <<WS
@.Z<-A MEMBER B
Z<-A?B
@.
&LPARM C 1 9
'MEMBER $type$type'
&
&RPARM I 1 5
1 1 -1 1 -1
&
WS
    "$build/kavc" ws.vuk > kavc.out || { cat kavc.out; exit 1; }
    "$cc" -O2 -std=c11 -I"$src/src/runtime" MEMBER.c "$build/libkav3.a" -lm -o generated
    # B: 3k for k < 1000 (reals: 0.75k); A: values spread over 0 .. 8999.
    awk -v n="$n" -v t="$type" 'BEGIN {
        printf "%s 1 %d\n", t, n
        for (i = 0; i < n; i++) {
            v = (i * 7919) % 9000
            if (t == "E") printf "%.2f\n", v / 4; else printf "%d\n", v
        }
    }' > MEMBER.LEF
    awk -v t="$type" 'BEGIN {
        printf "%s 1 1000\n", t
        for (k = 0; k < 1000; k++)
            if (t == "E") printf "%.2f\n", 0.75 * k; else printf "%d\n", 3 * k
    }' > MEMBER.RIG
    name=$([ $type = I ] && echo integers || echo reals)
    report "Z<-A?B, $name, A of $n, B of 1000" "./generated MEMBER" "./by_hand $type MEMBER"
done
