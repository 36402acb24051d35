#!/bin/sh
# Compiles the example workspace plus.vuk in a scratch directory.
set -e
kavc=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/plus.vuk" "$work/"
cd "$work"
echo "\$ kavc plus.vuk"
"$kavc" plus.vuk
