#!/bin/sh
# Times the generated programs of reshape against hand-written C loops
# over the same argument files:
#     Z<-2000 5000#V   V an integer and a real vector of 10^7 elements of
#                      open length: the plain copy
#     Z<-10000000#V    V an integer and a real vector of 7 elements of
#                      open length: the cyclic repetition
# each against one loop into a freshly allocated block (for the cycle, a
# loop whose source index wraps at the end of V).  All are compiled by the
# same cc with -O2 and time their own work with the runtime's millisecond
# clock; each runs five times and the best time is kept.  Run by hand,
# not a test:
#     bench/bench_reshape.sh [build]
. "$(dirname "$0")/bench_common.sh"
runs=5
"$cc" -O2 -std=c11 "$src/bench/reshape_by_hand.c" -o by_hand

for what in plain cycle; do
    case $what in
    plain) statement='Z<-2000 5000#V'; m=$n ;;
    cycle) statement='Z<-10000000#V'; m=7 ;;
    esac
    for type in I E; do
        cat > ws.vuk <<WS
@.Z<-RESHAPE V
$statement
@.
&LPARM C 1 9
'RESHAPE $type'
&
&RPARM I 1 3
1 1 -1
&
WS
        "$build/kavc" ws.vuk > kavc.out || { cat kavc.out; exit 1; }
        "$cc" -O2 -std=c11 -I"$src/src/runtime" RESHAPE.c "$build/libkav3.a" -lm -o generated
        awk -v m="$m" -v t="$type" 'BEGIN {
            printf "%s 1 %d\n", t, m
            for (i = 0; i < m; i++) {
                v = (i * 13) % 1000 - 500
                if (t == "E") printf "%.2f\n", v / 4; else printf "%d\n", v
            }
        }' > RESHAPE.RIG
        name=$([ $type = I ] && echo integer || echo real)
        report "$statement, $name V of $m" "./generated RESHAPE" "./by_hand $what $type RESHAPE"
    done
done
