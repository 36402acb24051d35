#!/bin/sh
# Times the generated program of index-of against hand-written C over the
# same argument files:
#     Z<-A!B   A and B integer vectors of 10^6 elements of open length, A
#              10^6 distinct values drawn at random from 0 .. 2x10^6-1 (the
#              first half of a random permutation), B random in that range,
#              so that about half of B is found
# against a linear-probing hash table of A keeping first positions, probed
# once per element of B into a freshly allocated block.  Both are compiled
# by the same cc with -O2 and time their own work with the runtime's
# millisecond clock; each runs five times and the best time is kept.  Run
# by hand, not a test:
#     bench/bench_index_of.sh [build]
. "$(dirname "$0")/bench_common.sh"
runs=5
m=1000000
"$cc" -O2 -std=c11 -I"$src/bench" "$src/bench/index_of_by_hand.c" -o by_hand

cat > ws.vuk <<WS
@.Z<-A INDEXOF B
Z<-A!B
@.
&LPARM C 1 10
'INDEXOF II'
&
&RPARM I 1 5
1 1 -1 1 -1
&
WS
"$build/kavc" ws.vuk > kavc.out || { cat kavc.out; exit 1; }
"$cc" -O2 -std=c11 -I"$src/src/runtime" INDEXOF.c "$build/libkav3.a" -lm -o generated
awk -v m="$m" 'BEGIN {
    srand(44)
    r = 2 * m
    for (i = 0; i < r; i++) p[i] = i
    for (i = r - 1; i > 0; i--) { k = int(rand() * (i + 1)); t = p[i]; p[i] = p[k]; p[k] = t }
    printf "I 1 %d\n", m > "INDEXOF.LEF"
    for (i = 0; i < m; i++) print p[i] > "INDEXOF.LEF"
    printf "I 1 %d\n", m > "INDEXOF.RIG"
    for (i = 0; i < m; i++) print int(rand() * r) > "INDEXOF.RIG"
}'
report "Z<-A!B, integer A and B of $m" "./generated INDEXOF" "./by_hand INDEXOF"
