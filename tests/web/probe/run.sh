#!/usr/bin/env bash
# Runs the web library probe (built by build.sh into PROBE-DIR) in Debian's headless chromium,
# driven by puppeteer-core from scripts/webdeps.sh's cache.
# Usage: run.sh PROBE-DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 PROBE-DIR" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
modules=$("$here/../../../scripts/webdeps.sh" --browser | tail -n 1)
NODE_PATH="$modules" exec node "$here/run.cjs" "$1"
