#!/bin/sh
# Times the generated program of compress against a hand-written C loop
# over the same argument files:
#     Z<-L/R   L a boolean vector and R an integer vector of 10^7 elements,
#              both of open length
# for three masks: half of the bits set by a fixed pseudo-random pattern,
# all bits set, and alternating bits.  The hand-written loop copies R's
# element wherever L's bit is 1 into a freshly allocated block.  Both are
# compiled by the same cc with -O2 and time their own work with the
# runtime's millisecond clock; each runs ten times and the best time is
# kept.  Run by hand, not a test:
#     bench/bench_compress.sh [build]
. "$(dirname "$0")/bench_common.sh"
"$cc" -O2 -std=c11 "$src/bench/compress_by_hand.c" -o by_hand

cat > ws.vuk <<WS
@.Z<-L COMPRESS R
Z<-L/R
@.
&LPARM C 1 11
'COMPRESS BI'
&
&RPARM I 1 5
1 1 -1 1 -1
&
WS
"$build/kavc" ws.vuk > kavc.out || { cat kavc.out; exit 1; }
"$cc" -O2 -std=c11 -I"$src/src/runtime" COMPRESS.c "$build/libkav3.a" -lm -o generated
awk -v n="$n" 'BEGIN {
    printf "I 1 %d\n", n
    for (i = 0; i < n; i++) printf "%d\n", (i * 7) % 1000 - 500
}' > COMPRESS.RIG

for pattern in random all-ones alternating; do
    # The random bits: the top bit of a 32-bit linear congruential
    # sequence (exact in awk's doubles), about half of them 1.
    awk -v n="$n" -v p="$pattern" 'BEGIN {
        printf "B 1 %d\n", n
        x = 12345
        for (i = 0; i < n; i++) {
            if (p == "random") { x = (x * 69069 + 1) % 4294967296; b = x >= 2147483648 }
            else if (p == "all-ones") b = 1
            else b = i % 2 == 0
            printf "%d\n", b
        }
    }' > COMPRESS.LEF
    report "Z<-L/R, $pattern mask" "./generated COMPRESS" "./by_hand COMPRESS"
done
