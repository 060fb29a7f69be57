#!/usr/bin/env bash
# Runs one of the page's tests (a node script beside this one) in Debian's headless chromium, driven
# by puppeteer-core from scripts/webdeps.sh's cache.
# Usage: run.sh TEST SITE-DIR [NATIVE-BUILD]   (TEST: title, input, replay, audio, settings, errors)
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 TEST SITE-DIR [NATIVE-BUILD]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
test=$1
shift
[ -f "$here/$test.cjs" ] || { echo "no test $test in $here" >&2; exit 2; }
[ -f "$1/dorvel.js" ] || { echo "no site in $1 (dorvel.js missing): build the web game first" >&2; exit 1; }
modules=$("$here/../../../scripts/webdeps.sh" --browser | tail -n 1)
NODE_PATH="$modules" exec node "$here/$test.cjs" "$@"
