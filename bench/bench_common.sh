# What the benchmark scripts share; sourced with the build folder as $1.
# Sets build, src, cc, n (10^7 elements) and runs (10), works in a fresh
# directory removed at exit, and gives best (the least of the numbers
# read), ratio_of G H (G / H with two decimals, H taken as 1 when 0) and
# report LABEL GENERATED HAND, which runs the two commands (a program and
# its arguments each) $runs times and prints their best times and ratio.
set -e
build=$(cd "${1:-build}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
cc=${CC:-cc}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
n=10000000
runs=10

best() { sort -n | head -1; }
ratio_of() { awk -v g="$1" -v h="$2" 'BEGIN { if (h == 0) h = 1; printf "%.2f", g / h }'; }

report() {
    gen_ms=$(for r in $(seq $runs); do $2 | sed -n 's/^ *execution time in ms //p'; done | best)
    hand_ms=$(for r in $(seq $runs); do $3 | sed -n 's/^hand-written loop in ms //p'; done | best)
    echo "$1: generated $gen_ms ms, hand-written $hand_ms ms, ratio $(ratio_of "$gen_ms" "$hand_ms")"
}
