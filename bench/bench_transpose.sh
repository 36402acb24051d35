#!/bin/sh
# Times the generated programs of transpose against hand-written C loops
# over the same argument files, M of 3000 by 3000 of open lengths (a heap
# descriptor):
#     Z<-&.M, Z<-2 1&.M   M of integers and of reals, against
#                         for (i=0;i<c;i++) for (j=0;j<r;j++) z[i*r+j]=m[j*c+i];
#                         into a freshly allocated block
#     Z<-&.M              M of packed booleans, against the same loops
#                         over bits
# Both are compiled by the same cc with -O2 and time their own work with
# the runtime's millisecond clock; each runs ten times and the best time
# is kept.  Run by hand, not a test:
#     bench/bench_transpose.sh [build]
. "$(dirname "$0")/bench_common.sh"
"$cc" -O2 -std=c11 "$src/bench/transpose_by_hand.c" -o by_hand
rows=3000
cols=3000

for type in I E B; do
    awk -v r=$rows -v c=$cols -v t=$type 'BEGIN {
        printf "%s 2 %d %d\n", t, r, c
        for (i = 0; i < r * c; i++) {
            v = (i * 13) % 1000 - 500
            if (t == "E") printf "%.2f\n", v / 4
            else if (t == "B") printf "%d\n", (i * 7 + int(i / 5)) % 3 == 0
            else printf "%d\n", v
        }
    }' > TRANSP.RIG
    name=$(case $type in I) echo integer ;; E) echo real ;; B) echo boolean ;; esac)
    for statement in 'Z<-&.M' 'Z<-2 1&.M'; do
        [ $type = B ] && [ "$statement" != 'Z<-&.M' ] && continue
        cat > ws.vuk <<WS
@.Z<-TRANSP M
$statement
@.
&LPARM C 1 8
'TRANSP $type'
&
&RPARM I 1 4
1 2 -1 -1
&
WS
        "$build/kavc" ws.vuk > kavc.out || { cat kavc.out; exit 1; }
        "$cc" -O2 -std=c11 -I"$src/src/runtime" TRANSP.c "$build/libkav3.a" -lm -o generated
        report "$statement, $name M of $rows by $cols" "./generated TRANSP" "./by_hand $type TRANSP"
    done
done
