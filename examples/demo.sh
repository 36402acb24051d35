#!/bin/sh
# Compiles the example workspace plus.vuk in a scratch directory, builds
# the C file kavc writes against the runtime library, and runs the
# program on the shipped argument files PLUS.LEF and PLUS.RIG, showing
# each command and its output as a user would see them.  CC names the C
# compiler (default cc) and CFLAGS adds options to it.
#     examples/demo.sh build/kavc
set -e
kavc=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
build=$(dirname "$kavc")
here=$(cd "$(dirname "$0")" && pwd)
runtime=$(cd "$here/../src/runtime" && pwd)
cc=${CC:-cc}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/plus.vuk" "$here/PLUS.LEF" "$here/PLUS.RIG" "$work/"
cd "$work"
echo "\$ kavc plus.vuk"
"$kavc" plus.vuk
echo "\$ cc -std=c11 -Wall -I src/runtime PLUS.c build/libkav3.a -lm -o plus"
"$cc" -std=c11 -Wall ${CFLAGS:-} -I "$runtime" PLUS.c "$build/libkav3.a" -lm -o plus
echo "\$ cat PLUS.LEF PLUS.RIG"
cat PLUS.LEF PLUS.RIG
echo "\$ ./plus"
./plus
