#!/bin/sh
# Times the generated programs of three statements on two real vectors of
# 10^7 elements of open length, far beyond the scratch buffers' 163840,
# so that the buffers grow once per run:
#     R<-+/(X*2)+Y      R<-+/X*Y      Z<-(X*Y)-X%Y+1 then R<-+/Z
# Each is set against two hand-written C loops over the same argument
# files: one that stores the intermediate value into a freshly allocated
# block and sums the block (the same work as the generated program), and
# one fused loop that sums as it computes.  All are compiled by the same
# cc with -O2 and time their own work with the runtime's millisecond
# clock; each runs five times and the best time is kept.  Run by hand,
# not a test:
#     bench/bench_large.sh [build]
. "$(dirname "$0")/bench_common.sh"
runs=5
"$cc" -O2 -std=c11 "$src/bench/large_by_hand.c" -o by_hand

for side in LEF RIG; do
    awk -v n="$n" -v s="$side" 'BEGIN {
        printf "E 1 %d\n", n
        for (i = 0; i < n; i++)
            printf "%.2f\n", ((i * (s == "LEF" ? 7 : 13)) % 1000) / 4 + (s == "RIG" ? 1 : 0)
    }' > "LARGE.$side"
done

statements() {
    case $1 in
    twice) echo 'R<-+/(X*2)+Y' ;;
    dot) echo 'R<-+/X*Y' ;;
    diff) printf '%s\n%s\n' 'Z<-(X*Y)-X%Y+1' 'R<-+/Z' ;;
    esac
}

for what in twice dot diff; do
    {
        echo '@.R<-X LARGE Y'
        statements $what
        echo '@.'
        printf '&LPARM C 1 8\n%s\n&\n&RPARM I 1 5\n1 1 -1 1 -1\n&\n' "'LARGE EE'"
    } > ws.vuk
    "$build/kavc" ws.vuk > kavc.out || { cat kavc.out; exit 1; }
    "$cc" -O2 -std=c11 -I"$src/src/runtime" LARGE.c "$build/libkav3.a" -lm -o generated
    label=$(statements $what | tr '\n' ' ')
    report "$label against a stored intermediate" "./generated LARGE" "./by_hand $what store LARGE"
    report "$label against a fused loop" "./generated LARGE" "./by_hand $what fused LARGE"
done
