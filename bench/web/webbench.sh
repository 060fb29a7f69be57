#!/usr/bin/env bash
# The web build's benchmark: the page in Debian's headless chromium against the native game
# (webbench.cjs), on a copy of the site taken at the start. Prints the figures and ratios; exit code 1
# when a target is missed.
# Usage: bench/web/webbench.sh SITE-DIR NATIVE-BUILD
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 SITE-DIR NATIVE-BUILD" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
compgen -G "$1/dorvel.*.js" >/dev/null || { echo "no site in $1 (its dorvel.<hash>.js missing)" >&2; exit 2; }
[ -x "$2/dorvel" ] || { echo "no native game in $2 (dorvel missing)" >&2; exit 2; }
modules=$("$here/../../scripts/webdeps.sh" --browser | tail -n 1)
copy=$(mktemp -d /tmp/dorvel-web-site-XXXXXX)
trap 'rm -rf "$copy"' EXIT
trap 'exit 143' TERM INT
cp -r "$1/." "$copy/"
NODE_PATH="$modules" node "$here/webbench.cjs" "$copy" "$2"
