#!/bin/sh
# Times the generated programs of reverse and rotate against hand-written
# C into a freshly allocated block over the same argument files:
#     Z<-$V, Z<-3$V          V an integer and a real vector of 10^7
#                            elements of open length
#     Z<-$M, Z<-$.M, Z<-1$M, Z<-1$.M, Z<-K$.M
#                            M an integer and a real 3000 x 3000 matrix of
#                            open lengths, K 3000 counts (rotatfx)
#     Z<-1$B, Z<-$B          B 10^7 packed bits (the ratios only: the
#                            reverse of packed bits goes through bracket
#                            indexing by design)
# All are compiled by the same cc
# with -O2 and time their own work with the runtime's millisecond clock;
# each runs ten times and the best time is kept.  Run by hand, not a test:
#     bench/bench_revrot.sh [build]
. "$(dirname "$0")/bench_common.sh"
"$cc" -O2 -std=c11 -I"$src/bench" "$src/bench/revrot_by_hand.c" -o by_hand

# compile NAME TYPES STATEMENT: the program REVROT of the statement.
compile() {
    if [ ${#2} -eq 2 ]; then header='Z<-K REVROT V'; lparm="C 1 9"; else header='Z<-REVROT V'; lparm="C 1 8"; fi
    cat > ws.vuk <<WS
@.$header
$3
@.
&LPARM $lparm
'REVROT $2'
&
&RPARM I 1 $4
$5
&
WS
    "$build/kavc" ws.vuk > kavc.out || { cat kavc.out; exit 1; }
    "$cc" -O2 -std=c11 -I"$src/src/runtime" REVROT.c "$build/libkav3.a" -lm -o generated
}

# vector TYPE: V of 10^7 elements, (i x 13) mod 1000 - 500 (quarters for reals)
vector() {
    awk -v n="$n" -v t="$1" 'BEGIN {
        printf "%s 1 %d\n", t, n
        for (i = 0; i < n; i++) {
            v = (i * 13) % 1000 - 500
            if (t == "E") printf "%.2f\n", v / 4; else printf "%d\n", v
        }
    }' > REVROT.RIG
}

matrix() {
    awk -v t="$1" 'BEGIN {
        printf "%s 2 3000 3000\n", t
        for (i = 0; i < 9000000; i++) {
            v = (i * 7) % 1000 - 500
            if (t == "E") printf "%.2f\n", v / 4; else printf "%d\n", v
        }
    }' > REVROT.RIG
}

for type in I E; do
    name=$([ $type = I ] && echo integer || echo real)
    vector $type
    compile rev "$type" 'Z<-$V' 3 "1 1 -1"
    report "\$V, $name V of $n" "./generated REVROT" "./by_hand rev $type REVROT"
    compile rot "$type" 'Z<-3$V' 3 "1 1 -1"
    report "3\$V, $name V of $n" "./generated REVROT" "./by_hand rot $type REVROT"
    matrix $type
    awk 'BEGIN { print "I 1 3000"; for (j = 0; j < 3000; j++) print (j * 37) % 5001 - 2500 }' > REVROT.LEF
    compile mrev "$type" 'Z<-$V' 4 "1 2 -1 -1"
    report "\$M, $name 3000x3000" "./generated REVROT" "./by_hand mrev $type REVROT"
    compile mrevf "$type" 'Z<-$.V' 4 "1 2 -1 -1"
    report "\$.M, $name 3000x3000" "./generated REVROT" "./by_hand mrevf $type REVROT"
    compile mrot "$type" 'Z<-1$V' 4 "1 2 -1 -1"
    report "1\$M, $name 3000x3000" "./generated REVROT" "./by_hand mrot $type REVROT"
    compile mrotf "$type" 'Z<-1$.V' 4 "1 2 -1 -1"
    report "1\$.M, $name 3000x3000" "./generated REVROT" "./by_hand mrotf $type REVROT"
    compile mrotk "I$type" 'Z<-K$.V' 6 "1 1 -1 2 -1 -1"
    report "K\$.M, $name 3000x3000" "./generated REVROT" "./by_hand mrotk $type REVROT"
done

for letter in B I; do
    awk -v n="$n" -v t="$letter" 'BEGIN {
        printf "%s 1 %d\n", t, n
        for (i = 0; i < n; i++) print (i % 7 == 0 || i % 11 == 3) ? 1 : 0
    }' > "$([ $letter = B ] && echo REVROT || echo HAND).RIG"
done
compile brot B 'Z<-1$V' 3 "1 1 -1"
report "1\$B, $n bits (ratio only)" "./generated REVROT" "./by_hand brot B HAND"
compile brev B 'Z<-$V' 3 "1 1 -1"
report "\$B, $n bits (ratio only)" "./generated REVROT" "./by_hand brev B HAND"
