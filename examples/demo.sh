#!/bin/sh
# Compiles the example workspace plus.vuk in a scratch directory and shows
# kavc's output and exit status.  The back end does not yet write a whole
# program: the run ends where the compiler stops today, with the status it
# gives, and the demo itself succeeds whatever that status is.
set -e
kavc=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/plus.vuk" "$work/"
cd "$work"
echo "\$ kavc plus.vuk"
status=0
"$kavc" plus.vuk || status=$?
echo "\$ echo \$?"
echo "$status"
