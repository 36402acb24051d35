#!/bin/sh
# Times kavc's front end (scan, parse, data flow) on generated workspaces:
# one main function of N two-block loops, for growing N.  Run by hand:
#     bench/bench_frontend.sh [build/kavc]
set -e
kavc=${1:-build/kavc}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for n in 100 250 500 1000; do
    awk -v n="$n" 'BEGIN {
        print "@.Z<-F N"; print "Z<-0"; print "A<-1"
        for (i = 0; i < n; i++) {
            printf "L%d:A<-A+%d\nM%d:Z<-Z+A\n->(A<%d)/L%d\n", i, i, i, i, i
        }
        print "Z<-A"; print "@."
        print "&LPARM C 1 3"; print "'"'"'F I'"'"'"; print "&"
        print "&RPARM I 1 2"; print "0 0"; print "&"
    }' > "$dir/ws.vuk"
    start=$(date +%s%N)
    "$kavc" "$dir/ws.vuk" > /dev/null
    end=$(date +%s%N)
    echo "$n loops ($((3 * n + 3)) lines): $(( (end - start) / 1000000 )) ms"
done
