#!/bin/sh
# Times the generated programs of take and drop against hand-written C
# loops over the same argument files:
#     Z<-_9999999^.V   V an integer vector of 10^7 elements of open
#                      length: the element loops of a constant count
#     Z<-N^.V          the same count from an argument file: takei
#     Z<-1!.V          the copy loops of a drop
#     X<-_1 _1!.M      M a 3000 by 3000 integer matrix of open lengths:
#     Z<-2998 2998^.X  the inner block, as two statements into variables
#     Z<-L^.M          L the counts 2999 _2999 from a file: tak2i
# each against loops into a freshly allocated block.  All are compiled by
# the same cc with -O2 and time their own work with the runtime's
# millisecond clock; each runs five times and the best time is kept.  Run
# by hand, not a test:
#     bench/bench_takedrop.sh [build]
. "$(dirname "$0")/bench_common.sh"
runs=5
"$cc" -O2 -std=c11 -I"$src/bench" "$src/bench/takedrop_by_hand.c" -o by_hand

awk -v n="$n" 'BEGIN { printf "I 1 %d\n", n; for (i = 0; i < n; i++) printf "%d\n", (i * 13) % 1000 - 500 }' > V.RIG
awk 'BEGIN { printf "I 2 3000 3000\n"; for (i = 0; i < 9000000; i++) printf "%d\n", (i * 7) % 1000 }' > M.RIG

# One program: its statements, its argument types, its shapes; the left
# file and the right file; the label and the hand-written mode.
bench() {
    cat > ws.vuk <<WS
@.Z<-A TAKEDROP B
$1
@.
&LPARM C 1 11
'TAKEDROP $2'
&
&RPARM I 1 $(echo "$3" | wc -w)
$3
&
WS
    "$build/kavc" ws.vuk > kavc.out || { cat kavc.out; exit 1; }
    "$cc" -O2 -std=c11 -I"$src/src/runtime" TAKEDROP.c "$build/libkav3.a" -lm -o generated
    printf '%b' "$4" > TAKEDROP.LEF
    cp "$5" TAKEDROP.RIG
    report "$6" "./generated TAKEDROP" "./by_hand $7 TAKEDROP"
}

bench 'Z<-_9999999^.B' II '1 0 1 -1' 'I 0\n-9999999\n' V.RIG '_9999999^.V, V of 10^7 integers' take
bench 'Z<-A^.B' II '1 0 1 -1' 'I 0\n-9999999\n' V.RIG 'N^.V with N = _9999999 from a file' take
bench 'Z<-1!.B' II '1 0 1 -1' 'I 0\n0\n' V.RIG '1!.V, V of 10^7 integers' drop
bench 'X<-_1 _1!.B
Z<-2998 2998^.X' II '1 0 2 -1 -1' 'I 0\n0\n' M.RIG '2998 2998^._1 _1!.M, M of 3000 by 3000' inner
bench 'Z<-A^.B' II '1 1 2 2 -1 -1' 'I 1 2\n2999 -2999\n' M.RIG 'L^.M with L = 2999 _2999 from a file' mtake
