#!/bin/sh
# Times the generated programs of Z<-+/M (along the last axis) and Z<-+/.M
# (along the first) on integer and real matrices of 2000 by 5000 (10^7
# elements, lengths open: a heap descriptor), and of Z<-+\V on 10^7
# integers, against hand-written C loops over the same argument files.
# +/M is timed against two loops: one that sums each row from its first
# element, and one that sums it from its last, in the order of the
# language's reduction, which the generated loop follows.
# Both are compiled by the same cc with -O2 and time their own loops with
# the runtime's millisecond clock; each runs ten times (the machine's
# timings spread widely) and the best time is kept.  Run by hand, not a
# test:
#     bench/bench_axis.sh [build]
. "$(dirname "$0")/bench_common.sh"
"$cc" -O2 -std=c11 "$src/bench/axis_by_hand.c" -o by_hand
rows=2000
cols=5000

# compile NAME TYPE BODY RANK: the workspace of Z<-NAME M, one argument
# of open lengths and the given rank, compiled into ./NAME.
compile() {
    lengths=$([ "$4" = 1 ] && echo "-1" || echo "-1 -1")
    cat > ws.vuk <<WS
@.Z<-$1 M
$3
@.
&LPARM C 1 $((${#1} + 2))
'$1 $2'
&
&RPARM I 1 $(($4 + 2))
1 $4 $lengths
&
WS
    "$build/kavc" ws.vuk > kavc.out || { cat kavc.out; exit 1; }
    "$cc" -O2 -std=c11 -I"$src/src/runtime" "$1.c" "$build/libkav3.a" -lm -o "$1"
}

# data PREFIX TYPE RANK: values from -500 to 499 (the integer sums stay
# well inside an int), in a matrix of $rows by $cols or a vector of $n.
data() {
    awk -v n="$n" -v t="$2" -v rank="$3" -v rows="$rows" -v cols="$cols" 'BEGIN {
        if (rank == 1) printf "%s 1 %d\n", t, n; else printf "%s 2 %d %d\n", t, rows, cols
        for (i = 0; i < n; i++) {
            v = (i * 13) % 1000 - 500
            if (t == "E") printf "%.2f\n", v / 4; else printf "%d\n", v
        }
    }' > "$1.RIG"
}

for type in I E; do
    name=$([ $type = I ] && echo integer || echo real)
    compile LAST $type 'Z<-+/M' 2
    compile FIRST $type 'Z<-+/.M' 2
    data LAST $type 2
    cp LAST.RIG FIRST.RIG
    report "+/M of $rows by $cols $name elements" "./LAST LAST" "./by_hand $type last LAST"
    report "  against rows summed right to left" "./LAST LAST" "./by_hand $type rightleft LAST"
    report "+/.M of $rows by $cols $name elements" "./FIRST FIRST" "./by_hand $type first FIRST"
done

compile SCAN I 'Z<-+\M' 1
data SCAN I 1
report "+\\V of $n integer elements" "./SCAN SCAN" "./by_hand I scan SCAN"
