#!/bin/sh
# Times the generated programs of an outer product A.:*B of 1000 by 10000
# integers (10^7 results), and of the inner products M+:*V (the matrix
# product call) and M-:*V (element loops) with M a real matrix of 2000 by
# 5000 (10^7 elements) and V of 5000 reals, all of open lengths, against
# hand-written C loops over the same argument files.  Both are compiled by
# the same cc with -O2 and time their own loops with the runtime's
# millisecond clock; each runs ten times (the machine's timings spread
# widely) and the best time is kept.  Run by hand, not a test:
#     bench/bench_products.sh [build]
. "$(dirname "$0")/bench_common.sh"
"$cc" -O2 -std=c11 "$src/bench/products_by_hand.c" -o by_hand

# compile NAME TYPES BODY LEFT-RANK: Z<-A NAME B, the left argument of
# the given rank and the right one a vector, all lengths open.
compile() {
    left=$([ "$4" = 1 ] && echo "1 -1" || echo "2 -1 -1")
    cat > ws.vuk <<WS
@.Z<-A $1 B
$3
@.
&LPARM C 1 $((${#1} + 3))
'$1 $2'
&
&RPARM I 1 $(($4 + 4))
1 $left 1 -1
&
WS
    "$build/kavc" ws.vuk > kavc.out || { cat kavc.out; exit 1; }
    "$cc" -O2 -std=c11 -I"$src/src/runtime" "$1.c" "$build/libkav3.a" -lm -o "$1"
}

# data FILE TYPE SHAPE...: values from -500 to 499 (integers), or those
# divided by 64 (reals), in row-major order.
data() {
    file=$1
    type=$2
    shift 2
    awk -v t="$type" -v shape="$*" 'BEGIN {
        rank = split(shape, len, " ")
        count = 1
        for (k = 1; k <= rank; k++) count *= len[k]
        printf "%s %d %s\n", t, rank, shape
        for (i = 0; i < count; i++) {
            v = (i * 13) % 1000 - 500
            if (t == "E") printf "%.6f\n", v / 64; else printf "%d\n", v
        }
    }' > "$file"
}

compile OUTER II 'Z<-A.:*B' 1
data OUTER.LEF I 1000
data OUTER.RIG I 10000
report "A.:*B of 1000 by 10000 integers" "./OUTER OUTER" "./by_hand outer OUTER"

data INNER.LEF E 2000 5000
data INNER.RIG E 5000
compile PLUS EE 'Z<-A+:*B' 2
cp INNER.LEF PLUS.LEF
cp INNER.RIG PLUS.RIG
report "M+:*V of 2000 by 5000 reals" "./PLUS PLUS" "./by_hand plustimes PLUS"
compile MINUS EE 'Z<-A-:*B' 2
cp INNER.LEF MINUS.LEF
cp INNER.RIG MINUS.RIG
report "M-:*V of 2000 by 5000 reals" "./MINUS MINUS" "./by_hand minustimes MINUS"
