#!/bin/sh
# Times the generated programs of catenate against hand-written C over the
# same argument files:
#     Z<-A,B   A and B integer, and real, vectors of 5x10^6 elements of
#              open length: two copy loops into the result's block
#     Z<-A,B   A and B boolean vectors of 5x10^6+1 and 5x10^6 bits: the
#              left words, then the right bits at an offset of one bit
#              (bitsmov0)
# against one loop per operand into a freshly allocated block, and for the
# bits a loop that shifts each right word into two result words.  All are
# compiled by the same cc with -O2 and time their own work with the
# runtime's millisecond clock; each runs five times and the best time is
# kept.  Run by hand, not a test:
#     bench/bench_catenate.sh [build]
. "$(dirname "$0")/bench_common.sh"
runs=5
half=$((n / 2))
"$cc" -O2 -std=c11 -I"$src/bench" "$src/bench/catenate_by_hand.c" -o by_hand

for type in I E B; do
    cat > ws.vuk <<WS
@.Z<-A CAT B
Z<-A,B
@.
&LPARM C 1 6
'CAT $type$type'
&
&RPARM I 1 5
1 1 -1 1 -1
&
WS
    "$build/kavc" ws.vuk > kavc.out || { cat kavc.out; exit 1; }
    "$cc" -O2 -std=c11 -I"$src/src/runtime" CAT.c "$build/libkav3.a" -lm -o generated
    m=$half
    [ $type = B ] && m=$((half + 1))
    for side in LEF RIG; do
        awk -v m="$m" -v t="$type" -v s="$side" 'BEGIN {
            printf "%s 1 %d\n", t, m
            for (i = 0; i < m; i++) {
                v = (i * 13 + (s == "RIG")) % 1000 - 500
                if (t == "E") printf "%.2f\n", v / 4
                else if (t == "B") printf "%d\n", (v % 3 == 0)
                else printf "%d\n", v
            }
        }' > CAT.$side
        m=$half
    done
    name=$([ $type = I ] && echo integer || ([ $type = E ] && echo real || echo boolean))
    report "Z<-A,B, $name vectors of $(head -1 CAT.LEF | cut -d' ' -f3) and $half" "./generated CAT" "./by_hand $type CAT"
done
