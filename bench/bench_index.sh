#!/bin/sh
# Times the generated programs of bracket indexing against hand-written C
# loops over the same argument files:
#     Z<-V[I]     V and I integer vectors of 10^7 elements of open length,
#                 I random in 1..10^7
#     Z<-M[I;J]   M a 3000 by 3000 integer matrix, I a random permutation
#                 of 1..3000 and J<-3001-I
# each against a gather into a freshly allocated block that makes the same
# bound test as the generated code, and against one that makes none.  All
# are compiled by the same cc with -O2 and time their own work with the
# runtime's millisecond clock; each runs five times and the best time is
# kept.  Run by hand, not a test:
#     bench/bench_index.sh [build]
. "$(dirname "$0")/bench_common.sh"
runs=5
"$cc" -O2 -std=c11 "$src/bench/index_by_hand.c" -o by_hand

for what in vector matrix; do
    case $what in
    vector)
        statement='Z<-A[B]'
        rparm='1 1 -1 1 -1'
        awk -v n="$n" 'BEGIN { printf "I 1 %d\n", n; for (i = 0; i < n; i++) print (i * 7) % 1000 }' > INDEX.LEF
        awk -v n="$n" 'BEGIN { srand(43); printf "I 1 %d\n", n; for (i = 0; i < n; i++) print 1 + int(rand() * n) }' > INDEX.RIG
        ;;
    matrix)
        statement='C<-3001-B
Z<-A[B;C]'
        rparm='1 2 -1 -1 1 -1'
        awk 'BEGIN { printf "I 2 3000 3000\n"; for (i = 0; i < 9000000; i++) print (i * 7) % 1000 }' > INDEX.LEF
        awk 'BEGIN { srand(45); for (i = 1; i <= 3000; i++) p[i] = i
                     for (i = 3000; i > 1; i--) { k = 1 + int(rand() * i); t = p[i]; p[i] = p[k]; p[k] = t }
                     printf "I 1 3000\n"; for (i = 1; i <= 3000; i++) print p[i] }' > INDEX.RIG
        ;;
    esac
    cat > ws.vuk <<WS
@.Z<-A INDEX B
$statement
@.
&LPARM C 1 8
'INDEX II'
&
&RPARM I 1 $(echo $rparm | wc -w)
$rparm
&
WS
    "$build/kavc" ws.vuk > kavc.out || { cat kavc.out; exit 1; }
    "$cc" -O2 -std=c11 -I"$src/src/runtime" INDEX.c "$build/libkav3.a" -lm -o generated
    report "$(echo "$statement" | tail -1), checked loop" "./generated INDEX" "./by_hand $what checked INDEX"
    report "$(echo "$statement" | tail -1), unchecked loop" "./generated INDEX" "./by_hand $what unchecked INDEX"
done
