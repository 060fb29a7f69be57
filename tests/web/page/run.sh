#!/usr/bin/env bash
# Runs one of the page's tests (a node script beside this one) in Debian's headless chromium, driven
# by puppeteer-core from scripts/webdeps.sh's cache, on a copy of the site taken at the start (a
# rebuild of the site during the run would mix two builds).
# Usage: run.sh TEST SITE-DIR NATIVE-BUILD [ARGS...]   (TEST: title, input, settings, errors, audio, replay, phone, offline)
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 TEST SITE-DIR NATIVE-BUILD [ARGS...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
test=$1 site=$2 native=$3
shift 3
[ -f "$here/$test.cjs" ] || { echo "no test $test in $here" >&2; exit 2; }
[ -f "$site/dorvel.js" ] || { echo "no site in $site (dorvel.js missing): build the web game first" >&2; exit 1; }
[ -x "$native/dorvel" ] && [ -x "$native/shell_xvfb_reference" ] \
  || { echo "no native game or shell_xvfb_reference in $native" >&2; exit 1; }
modules=$("$here/../../../scripts/webdeps.sh" --browser | tail -n 1)
copy=$(mktemp -d /tmp/dorvel-web-site-XXXXXX)
trap 'rm -rf "$copy"' EXIT
trap 'exit 143' TERM INT
cp -r "$site/." "$copy/"
NODE_PATH="$modules" node "$here/$test.cjs" "$copy" "$native" "$@"
