#!/bin/sh
# Times the generated program of an indexed assignment against a
# hand-written scatter over the same argument files:
#     W<-X then W[I]<-X   I and X integer vectors of 10^7 elements of open
#                         length, I random in 1..10^7
# the hand scatter into a freshly allocated copy of X, with the same bound
# test as the generated code.  Both are compiled by the same cc with -O2
# and time their own work with the runtime's millisecond clock; each runs
# five times and the best time is kept.  Run by hand, not a test:
#     bench/bench_index_assign.sh [build]
. "$(dirname "$0")/bench_common.sh"
runs=5
"$cc" -O2 -std=c11 "$src/bench/index_assign_by_hand.c" -o by_hand
awk -v n="$n" 'BEGIN { srand(47); printf "I 1 %d\n", n; for (i = 0; i < n; i++) print 1 + int(rand() * n) }' > ASSIGN.LEF
awk -v n="$n" 'BEGIN { printf "I 1 %d\n", n; for (i = 0; i < n; i++) print (i * 7) % 1000 }' > ASSIGN.RIG
cat > ws.vuk <<WS
@.Z<-A ASSIGN B
W<-B
W[A]<-B
Z<-W[1]
@.
&LPARM C 1 9
'ASSIGN II'
&
&RPARM I 1 5
1 1 -1 1 -1
&
WS
"$build/kavc" ws.vuk > kavc.out || { cat kavc.out; exit 1; }
"$cc" -O2 -std=c11 -I"$src/src/runtime" ASSIGN.c "$build/libkav3.a" -lm -o generated
report "W[I]<-X" "./generated ASSIGN" "./by_hand ASSIGN"
