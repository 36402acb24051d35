#!/bin/sh
# Times the generated program of Z<-+/V on integer and on real vectors of
# 10^7 elements of open length (a heap descriptor) against a hand-written
# C summing loop over the same argument file.  Both are compiled by the
# same cc with -O2 and time their own loop with the runtime's millisecond
# clock; each runs five times and the best time is kept.  Run by hand,
# not a test:
#     bench/bench_reduce.sh [build]
set -e
build=$(cd "${1:-build}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
cc=${CC:-cc}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
n=10000000
runs=5
"$cc" -O2 -std=c11 "$src/bench/reduce_by_hand.c" -o by_hand

best() { sort -n | head -1; }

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
    gen_ms=$(for r in $(seq $runs); do ./generated SUM | sed -n 's/^ *execution time in ms //p'; done | best)
    hand_ms=$(for r in $(seq $runs); do ./by_hand $type SUM | sed -n 's/^hand-written loop in ms //p'; done | best)
    ratio=$(awk -v g="$gen_ms" -v h="$hand_ms" 'BEGIN { if (h == 0) h = 1; printf "%.2f", g / h }')
    name=$([ $type = I ] && echo integer || echo real)
    echo "+/V of $n $name elements: generated $gen_ms ms, hand-written $hand_ms ms, ratio $ratio"
done

# A<B of two real vectors into packed booleans against a hand-written
# packing loop goes here once the comparison generator is on main.
